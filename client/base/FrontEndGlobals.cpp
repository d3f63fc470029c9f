#include "client/base/FrontEndGlobals.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

struct SFrontEnd {
    std::string defaultFontFileName;
    std::string italicFontFileName;
    bool fontNameChanged = false;
    std::string guildSymbolPath = "mark/10/";
};

SFrontEnd& FrontEnd() {
    static SFrontEnd values;
    return values;
}

// Item windows of slot types 0 to 13; slot types from 14 on have none.
constexpr uint8_t kInvenTypeOfSlotType[14] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0};

}  // namespace

void SetDefaultFontName(const char* name) {
    const std::string base = name ? name : "";
    SFrontEnd& values = FrontEnd();
    values.defaultFontFileName = base + ".fnt";
    values.italicFontFileName = base + (base.find(':') != std::string::npos ? "i" : "") + ".fnt";
    values.fontNameChanged = true;
}

const std::string& GetDefaultFontFileName() { return FrontEnd().defaultFontFileName; }
const std::string& GetDefaultItalicFontFileName() { return FrontEnd().italicFontFileName; }
bool IsDefaultFontNameChanged() { return FrontEnd().fontNameChanged; }

// Fetching the fonts (through the resource manager, one reference held on each, the held ones
// released) clears the changed flag; forgetting and releasing the held default font at the
// application's creation and destruction go with them.

void SetGuildSymbolPath(const char* name) {
    FrontEnd().guildSymbolPath = std::string("mark/") + (name ? name : "") + "/";
}

const std::string& GetGuildSymbolPath() { return FrontEnd().guildSymbolPath; }

std::string GetGuildSymbolFileName(uint32_t guildId) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%03u", guildId);
    return FrontEnd().guildSymbolPath + digits + ".jpg";
}

uint8_t SlotTypeToInvenType(uint8_t slotType) {
    return slotType < std::size(kInvenTypeOfSlotType) ? kInvenTypeOfSlotType[slotType] : 0;
}

float SquareRoot(float value) { return std::sqrt(value); }
