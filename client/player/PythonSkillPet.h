#pragma once
// The pet skill table, read from the locale's "pet_skill.txt", and the three pet skill slots
// the pet windows fill. Only the records' icon images are read back (by the "petskill" module).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Singleton.h"

class CGraphicImage;

class CPythonSkillPet : public CSingleton<CPythonSkillPet> {
public:
    enum EPetSkillType : uint8_t {
        PET_SKILL_TYPE_EMPTY = 0,
        PET_SKILL_TYPE_PASSIVE = 1,
        PET_SKILL_TYPE_AUTO = 2,
    };

    static constexpr size_t SLOT_COUNT = 3;
    // Where the icons live; the icon names are cut to 64 characters as the game always did.
    static constexpr const char* UI_FOLDER = "d:/dorn work/ui/";
    static constexpr size_t ICON_NAME_SIZE = 65;

    struct SPetSkillRecord {
        uint32_t index = 0;
        std::string name;
        std::string iconFileName;
        uint8_t type = PET_SKILL_TYPE_EMPTY;
        std::string description;
        uint32_t value = 0;
        CGraphicImage* iconImage = nullptr;  // held by the resource manager
    };

    CPythonSkillPet() = default;
    ~CPythonSkillPet() override = default;

    // Reads the file through the packs; false when it cannot be read or a line is empty,
    // holds an unclosed quote or fewer than six fields (the records read before stay).
    bool RegisterSkillPet(const char* fileName);
    bool RegisterSkillPetFromMemory(const void* data, size_t size);
    // Every record goes; the slots keep their values.
    void ClearSkillPetTable() { m_records.clear(); }

    // False for a slot past the last.
    bool SetSkillSlot(size_t slot, uint32_t index);
    bool GetSkillIndexBySlot(size_t slot, uint32_t& index) const;
    bool GetSkillData(uint32_t index, const SPetSkillRecord** record) const;
    size_t GetRecordCount() const { return m_records.size(); }

    // The type table's value for the exact name; false for any other text.
    static bool FindSkillType(const std::string& name, uint8_t& type);

private:
    // A line of at least six tokens; index 0 is skipped.
    void ReadLine(const std::vector<std::string>& tokens);

    uint32_t m_slots[SLOT_COUNT] = {};
    std::map<uint32_t, SPetSkillRecord> m_records;
};
