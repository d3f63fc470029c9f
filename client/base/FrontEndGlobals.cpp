/*
 * Keeps the front end's program-wide settings in one function-local record that is built on first
 * use. SetDefaultFontName derives the plain and italic font file names and raises the changed
 * flag. GetDefaultFontResource then fetches both fonts again through ReloadDefaultFonts, which
 * holds one reference on each until ReleaseDefaultFont or the next reload. The guild symbol names,
 * the slot-to-window table and the square root do not touch the fonts.
 */
#include "client/base/FrontEndGlobals.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicText.h"

namespace {

struct SFrontEnd {
    std::string defaultFontFileName;
    std::string italicFontFileName;
    bool fontNameChanged = false;
    std::string guildSymbolPath = "mark/10/";
    CGraphicText* defaultFont = nullptr;  // one reference held on each
    CGraphicText* italicFont = nullptr;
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
    // Example: "Face:12" gives "Face:12.fnt" and "Face:12i.fnt"; "Face" gives "Face.fnt" for both.
    values.italicFontFileName = base + (base.find(':') != std::string::npos ? "i" : "") + ".fnt";
    values.fontNameChanged = true;
}

const std::string& GetDefaultFontFileName() { return FrontEnd().defaultFontFileName; }
const std::string& GetDefaultItalicFontFileName() { return FrontEnd().italicFontFileName; }
bool IsDefaultFontNameChanged() { return FrontEnd().fontNameChanged; }

namespace {

// The font resource of the name with one reference taken, null when the name gives none.
CGraphicText* TakeFont(const std::string& fileName) {
    CResourceManager* resources = CResourceManager::InstancePtr();
    if (!resources || fileName.empty()) return nullptr;
    CResource* resource = resources->GetResourcePointer(fileName.c_str());
    if (!resource || !resource->IsType(CGraphicText::Type())) return nullptr;
    auto* font = static_cast<CGraphicText*>(resource);
    font->AddReference();
    return font;
}

// The caller's argument takes the new font's reference before the old one is released here, so
// reloading the same resource never drops its count to zero in between.
void Replace(CGraphicText*& held, CGraphicText* font) {
    if (held) held->Release();
    held = font;
}

}  // namespace

CGraphicText* GetDefaultFontResource() {
    SFrontEnd& values = FrontEnd();
    // While the name gives no font the pointer stays null, so every call asks the resource manager
    // again.
    if (!values.defaultFont || values.fontNameChanged) ReloadDefaultFonts();
    return values.defaultFont;
}

void ReloadDefaultFonts() {
    SFrontEnd& values = FrontEnd();
    values.fontNameChanged = false;
    Replace(values.defaultFont, TakeFont(values.defaultFontFileName));
    Replace(values.italicFont, TakeFont(values.italicFontFileName));
}

void ForgetDefaultFont() {
    SFrontEnd& values = FrontEnd();
    // The pointers are dropped without Release, so the references they carried are not given back.
    values.defaultFont = nullptr;
    values.italicFont = nullptr;
}

void ReleaseDefaultFont() {
    SFrontEnd& values = FrontEnd();
    Replace(values.defaultFont, nullptr);
    Replace(values.italicFont, nullptr);
}

void SetGuildSymbolPath(const char* name) {
    FrontEnd().guildSymbolPath = std::string("mark/") + (name ? name : "") + "/";
}

const std::string& GetGuildSymbolPath() { return FrontEnd().guildSymbolPath; }

std::string GetGuildSymbolFileName(uint32_t guildId) {
    char digits[16];
    // Example: guild 7 gives "007" and guild 1234 gives "1234". Sixteen bytes hold all ten digits
    // of any 32-bit value, so nothing is cut.
    std::snprintf(digits, sizeof(digits), "%03u", guildId);
    return FrontEnd().guildSymbolPath + digits + ".jpg";
}

uint8_t SlotTypeToInvenType(uint8_t slotType) {
    // Slot types past the table fall to window 0 instead of reading beyond it.
    return slotType < std::size(kInvenTypeOfSlotType) ? kInvenTypeOfSlotType[slotType] : 0;
}

float SquareRoot(float value) { return std::sqrt(value); }
