/*
 * Loads the tab-separated pet skill table into a map keyed by skill index and keeps the three slot
 * assignments beside it. RegisterSkillPet fetches the file's bytes through the pack manager and
 * hands them to RegisterSkillPetFromMemory. That function splits each line on tabs and passes each
 * line of at least six fields to ReadLine, which fills or overwrites the record for that line's
 * index. Slots hold plain indices that are never checked against the table, and GetSkillData turns
 * an index into a pointer to its record.
 */
#include "client/player/PythonSkillPet.h"

#include <cstdio>
#include <vector>

#include "engine/base/MappedFile.h"
#include "engine/base/MemoryTextFileLoader.h"
#include "engine/base/NumberText.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/GraphicImage.h"

namespace {

enum EPetSkillColumn : size_t {
    COLUMN_INDEX = 0,
    COLUMN_NAME = 1,
    COLUMN_ICON = 2,
    COLUMN_TYPE = 3,
    COLUMN_DESCRIPTION = 4,
    COLUMN_VALUE = 5,
    COLUMN_COUNT = 6,
};

// The 64-bit result is cut to 32 bits, so a field of -1 is stored as 4294967295.
uint32_t ToU32(const std::string& text) { return static_cast<uint32_t>(StringToInt64(text)); }

}  // namespace

bool CPythonSkillPet::FindSkillType(const std::string& name, uint8_t& type) {
    static const struct {
        const char* name;
        uint8_t type;
    } kTypes[] = {{"EMPTY", PET_SKILL_TYPE_EMPTY}, {"PASSIVE", PET_SKILL_TYPE_PASSIVE}, {"AUTO", PET_SKILL_TYPE_AUTO}};
    for (const auto& entry : kTypes) {
        if (name == entry.name) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

bool CPythonSkillPet::RegisterSkillPet(const char* fileName) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    CMappedFile file;
    const void* data = nullptr;
    if (!packs || !fileName || !packs->Get(file, fileName, &data)) return false;
    return RegisterSkillPetFromMemory(data, file.Size());
}

bool CPythonSkillPet::RegisterSkillPetFromMemory(const void* data, size_t size) {
    CMemoryTextFileLoader lines;
    lines.Bind(size, data);
    std::vector<std::string> tokens;
    // The last line is never read: a file ending in a line break has an empty one there.
    for (size_t line = 0; line + 1 < lines.GetLineCount(); ++line) {
        // A short line stops the load at once, but the records from the lines before it stay in
        // the map.
        if (!lines.SplitLine(line, tokens, "\t") || tokens.size() < COLUMN_COUNT) return false;
        ReadLine(tokens);
    }
    return true;
}

void CPythonSkillPet::ReadLine(const std::vector<std::string>& tokens) {
    const uint32_t index = ToU32(tokens[COLUMN_INDEX]);
    // Index 0 has no record.
    if (index == 0) return;
    // operator[] creates the record on first sight. A repeated index overwrites the same record,
    // so the later line wins.
    SPetSkillRecord& record = m_records[index];
    record.index = index;
    record.name = tokens[COLUMN_NAME];
    char iconFileName[ICON_NAME_SIZE];
    // For an icon field "fire" the path is UI_FOLDER followed by "skill/pet/fire.sub". snprintf
    // cuts anything past 64 characters.
    std::snprintf(iconFileName, sizeof iconFileName, "%sskill/pet/%s.sub", UI_FOLDER, tokens[COLUMN_ICON].c_str());
    record.iconFileName = iconFileName;
    // An unknown type name leaves type as it was: EMPTY for a new record, or the earlier line's
    // value for a repeated index.
    FindSkillType(tokens[COLUMN_TYPE], record.type);
    record.description = tokens[COLUMN_DESCRIPTION];
    record.value = ToU32(tokens[COLUMN_VALUE]);
    record.iconImage = CGraphicImage::Find(iconFileName);
}

bool CPythonSkillPet::SetSkillSlot(size_t slot, uint32_t index) {
    // Slot 3 or higher is refused.
    if (slot >= SLOT_COUNT) return false;
    // Any index is accepted, including one with no record.
    m_slots[slot] = index;
    return true;
}

bool CPythonSkillPet::GetSkillIndexBySlot(size_t slot, uint32_t& index) const {
    if (slot >= SLOT_COUNT) return false;
    index = m_slots[slot];
    return true;
}

bool CPythonSkillPet::GetSkillData(uint32_t index, const SPetSkillRecord** record) const {
    const auto found = m_records.find(index);
    if (found == m_records.end()) return false;
    *record = &found->second;
    return true;
}
