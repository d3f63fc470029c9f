/*
 * Parses the sample server's settings text one line at a time into a SampleSettings that already
 * holds its defaults. Each line's first word picks a key, and ReadLine reads and range-checks that
 * key's values. ParseSampleSettings then rejects any word left over. Most keys replace their value
 * or list, so a repeated key keeps its last line. The first character line instead clears the
 * default characters, and later character lines append. A failing line stops the parse with its
 * 1-based number, leaving earlier lines already applied.
 */
#include "tools/sample-server/SampleSettings.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace sampleserver {
namespace {

constexpr size_t kMostCharacters = 4;
constexpr size_t kMostNameLength = 24;

// Wear flags and the equipment cells they fill.
struct SWearCell {
    uint32_t flag;
    uint16_t cell;
};
// The cell for a wear flag; the first flag in this order that an item carries decides its cell.
constexpr SWearCell kWearCells[] = {{1, kBodyCell},    {2, 181},  {4, 182}, {8, 183},
                                    {16, kWeaponCell}, {32, 185}, {64, 186}};

template <typename T>
bool ReadNumber(std::istringstream& words, T& value) {
    // Reads as long long and then checks the target range, so "300" for a uint8_t or "-1" for a
    // uint32_t fails instead of wrapping.
    long long number = 0;
    if (!(words >> number)) return false;
    if (number < static_cast<long long>(std::numeric_limits<T>::min()) ||
        number > static_cast<long long>(std::numeric_limits<T>::max()))
        return false;
    value = static_cast<T>(number);
    return true;
}

// Whether a word is left on the line.
bool MoreWords(std::istringstream& words) { return !(words >> std::ws).eof(); }

bool ReadName(std::istringstream& words, std::string& name) {
    // Names are single words of at most 24 characters.
    return static_cast<bool>(words >> name) && name.size() <= kMostNameLength;
}

bool ReadLine(const std::string& key, std::istringstream& words, SampleSettings& settings, bool& firstCharacter) {
    if (key == "login") return ReadName(words, settings.login);
    if (key == "password") return static_cast<bool>(words >> settings.password) && settings.password.size() <= 16;
    if (key == "empire") return ReadNumber(words, settings.empire) && settings.empire >= 1 && settings.empire <= 3;
    if (key == "channel") return ReadNumber(words, settings.channel);
    if (key == "start_rotation") return ReadNumber(words, settings.startRotation) && settings.startRotation < 360;
    if (key == "view_radius") return ReadNumber(words, settings.viewRadius) && settings.viewRadius > 0;
    if (key == "npc_step_milliseconds")
        return ReadNumber(words, settings.npcStepMilliseconds) && settings.npcStepMilliseconds > 0;
    if (key == "ping_milliseconds")
        return ReadNumber(words, settings.pingMilliseconds) && settings.pingMilliseconds > 0;
    if (key == "sequence_mode") {
        int on = 0;
        if (!ReadNumber(words, on) || (on != 0 && on != 1)) return false;
        settings.sequenceMode = on == 1;
        return true;
    }
    if (key == "character") {
        // firstCharacter lives for one parse, so the defaults are cleared only when the text has a
        // character line. A fifth character line fails.
        if (firstCharacter) settings.characters.clear();
        firstCharacter = false;
        SampleCharacter character;
        if (settings.characters.size() >= kMostCharacters || !ReadName(words, character.name) ||
            !ReadNumber(words, character.race) || !ReadNumber(words, character.level) ||
            !ReadNumber(words, character.x) || !ReadNumber(words, character.y))
            return false;
        settings.characters.push_back(character);
        return true;
    }
    if (key == "npc") return ReadName(words, settings.npcName) && ReadNumber(words, settings.npcRace);
    if (key == "npc_path") {
        settings.npcPath.clear();
        std::pair<int32_t, int32_t> point;
        // Reads x y pairs until a number fails. An odd count fails, and eof() rejects a stop at a
        // word that is not a number rather than at the line's end.
        while (ReadNumber(words, point.first)) {
            if (!ReadNumber(words, point.second)) return false;
            settings.npcPath.push_back(point);
        }
        return !settings.npcPath.empty() && words.eof();
    }
    if (key == "items") {
        settings.items.clear();
        uint32_t vnum = 0;
        // An items line with no numbers clears the list, and more than kMostItems vnums fails.
        while (MoreWords(words)) {
            if (!ReadNumber(words, vnum)) return false;
            settings.items.push_back(vnum);
        }
        return settings.items.size() <= kMostItems;
    }
    if (key == "quickslots") {
        settings.quickSlots.clear();
        SampleQuickSlot quickSlot;
        while (MoreWords(words)) {
            // Each pair is slot then cell. The slot must be below kQuickSlotCount, the cell below
            // kMostItems, and no slot may be named twice.
            if (!ReadNumber(words, quickSlot.slot) || !ReadNumber(words, quickSlot.cell) ||
                quickSlot.slot >= kQuickSlotCount || quickSlot.cell >= kMostItems)
                return false;
            for (const SampleQuickSlot& taken : settings.quickSlots)
                if (taken.slot == quickSlot.slot) return false;
            settings.quickSlots.push_back(quickSlot);
        }
        return true;
    }
    if (key == "wear") {
        settings.wear.clear();
        std::vector<uint16_t> cells;
        uint32_t vnum = 0;
        uint16_t cell = 0;
        while (MoreWords(words)) {
            // Each vnum must be a sample item with a known wear flag, and no two may fill the same
            // cell. Two body pieces fail, for example.
            if (!ReadNumber(words, vnum) || !SampleEquipmentCell(vnum, cell) ||
                std::find(cells.begin(), cells.end(), cell) != cells.end())
                return false;
            cells.push_back(cell);
            settings.wear.push_back(vnum);
        }
        return true;
    }
    // An unknown key fails the line.
    return false;
}

}  // namespace

// For each quick slot's item, the cell is that item's index among the start items. An item that is
// not a start item leaves its quick slot out, so an item at index 3 for slot 0 gives {0, 3}.
std::vector<SampleQuickSlot> SampleStartQuickSlots() {
    std::vector<SampleQuickSlot> slots;
    const auto items = std::begin(worldtool::kSampleStartItems), end = std::end(worldtool::kSampleStartItems);
    for (size_t slot = 0; slot < std::size(worldtool::kSampleQuickSlotItems); ++slot) {
        const auto found = std::find(items, end, worldtool::kSampleQuickSlotItems[slot]);
        if (found != end) slots.push_back({static_cast<uint8_t>(slot), static_cast<uint8_t>(found - items)});
    }
    return slots;
}

bool SampleEquipmentCell(uint32_t vnum, uint16_t& cell) {
    // Only the first item with the vnum counts. It answers false when that item has none of the
    // table's flags, and false when no item has the vnum.
    for (const worldtool::SSampleItem& item : worldtool::kSampleItems) {
        if (item.vnum != vnum) continue;
        for (const SWearCell& wear : kWearCells) {
            if (!(item.wearFlags & wear.flag)) continue;
            cell = wear.cell;
            return true;
        }
        return false;
    }
    return false;
}

bool ParseSampleSettings(const std::string& text, SampleSettings& settings, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    bool firstCharacter = true;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::string key;
        // Blank lines and lines whose first word starts with "#" are skipped. key is non-empty
        // here, because the read succeeded.
        if (!(words >> key) || key[0] == '#') continue;
        if (!ReadLine(key, words, settings, firstCharacter)) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
        std::string rest;
        // ReadLine leaves any unread words in the stream; one more word fails the line.
        if (words >> rest) {
            error = "line " + std::to_string(number) + ": too many values in \"" + line + "\"";
            return false;
        }
    }
    return true;
}

bool LoadSampleSettings(const std::string& path, SampleSettings& settings, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    // The whole file is read into one string, so parsing is the same as for text passed directly.
    text << file.rdbuf();
    return ParseSampleSettings(text.str(), settings, error);
}

}  // namespace sampleserver
