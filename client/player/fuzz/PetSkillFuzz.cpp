// The reader of "pet_skill.txt": the input is the file. What loads is then asked for as the
// module asks: every record and the slots.
#include <cstddef>
#include <cstdint>

#include "client/player/PythonSkillPet.h"
#include "engine/base/fuzz/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    CPythonSkillPet pets;
    pets.RegisterSkillPetFromMemory(data, size);
    const CPythonSkillPet::SPetSkillRecord* record = nullptr;
    for (uint32_t index = 0; index < 4; ++index) pets.GetSkillData(index, &record);
    uint32_t slot = 0;
    for (size_t i = 0; i <= CPythonSkillPet::SLOT_COUNT; ++i) pets.GetSkillIndexBySlot(i, slot);
    return 0;
}
