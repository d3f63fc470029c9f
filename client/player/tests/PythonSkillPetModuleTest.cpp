// The "petskill" module from Python 2.7 scripts.
#include <gtest/gtest.h>

#include <string>

#include "client/player/PythonSkillPet.h"
#include "client/player/PythonSkillPetModule.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicSubImage.h"
#include "engine/script/ScriptHandle.h"
#include "tests/support/ScriptHost.h"

using testsupport::ScriptHost;

namespace {

// One pet skill is read from memory: index 1, with the icon field bite, type PASSIVE and value 25.
// Its text ends in line breaks, so the record line is read. The script helper call turns a
// TypeError into the string 'TypeError', so a whole tuple of calls evaluates even when some are
// refused.
class PetSkillModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        resources.RegisterResourceFactory("sub", [](const char* name) { return new CGraphicSubImage(name); });
        const std::string file = "1\tBite\tbite\tPASSIVE\td\t25\n\n";
        ASSERT_TRUE(pets.RegisterSkillPetFromMemory(file.data(), file.size()));
        ASSERT_TRUE(
            host.Run("import petskill as p\n"
                     "def call(f, *a):\n"
                     "    try:\n"
                     "        return f(*a)\n"
                     "    except TypeError:\n"
                     "        return 'TypeError'\n"));
    }
    void TearDown() override {
        // The handles the scripts got name the images only while the resource manager holds them.
        for (const char* name :
             {"d:/dorn work/ui/skill/pet/bite.sub", "d:/dorn work/ui/pet/skill_button/skill_enable_button.sub"})
            CScriptHandleTable::RemoveObject(CGraphicImage::Find(name));
        // The table is cleared before the resource map goes, since the record holds its icon
        // image.
        pets.ClearSkillPetTable();
        resources.__DestroyResourceMap();
    }

    CResourceManager resources;
    CPythonSkillPet pets;
    ScriptHost host{initpetskill};
};

TEST_F(PetSkillModuleTest, Slots) {
    // Slots start at 0. Setting slots 0 and 2 returns 0, and the reads give back 11 and 12.
    EXPECT_EQ(host.Eval("(call(p.GetSkillbySlot, 2), call(p.SetSkillSlot, 0, 11), call(p.SetSkillSlot, 2, 12), "
                        "call(p.GetSkillbySlot, 0), call(p.GetSkillbySlot, 2))"),
              "(0, 0, 0, 11, 12)");
    // Outside the three slots, negative included, nothing is read or written.
    EXPECT_EQ(host.Eval("(call(p.GetSkillbySlot, 3), call(p.GetSkillbySlot, -1), call(p.SetSkillSlot, 3, 1), "
                        "call(p.SetSkillSlot, -1, 1), call(p.SetSkillSlot, 1), call(p.GetSkillbySlot, 'x'))"),
              "('TypeError', 'TypeError', 'TypeError', 'TypeError', 'TypeError', 'TypeError')");
    // Slot 1, untouched by the scripts, still reads 0 from the C++ side.
    uint32_t index = 0;
    EXPECT_TRUE(pets.GetSkillIndexBySlot(1, index));
    EXPECT_EQ(index, 0u);
}

TEST_F(PetSkillModuleTest, Icons) {
    // The expected numbers are the handles of skill 1's icon and of the empty-slot button image.
    // int() strips the long suffix from the script's values, and skill 2, never read, gives 0.
    const std::string bite =
        std::to_string(CScriptHandleTable::Add(CGraphicImage::Find("d:/dorn work/ui/skill/pet/bite.sub")));
    const std::string empty = std::to_string(
        CScriptHandleTable::Add(CGraphicImage::Find("d:/dorn work/ui/pet/skill_button/skill_enable_button.sub")));
    EXPECT_EQ(host.Eval("(int(p.GetIconImage(1)), p.GetIconImage(2), int(p.GetEmptySkill()), call(p.GetIconImage))"),
              "(" + bite + ", 0, " + empty + ", 'TypeError')");
    // A nonzero handle shows the empty-slot image exists, so the comparison above is not between
    // two zeros.
    EXPECT_NE(empty, "0");
}

}  // namespace
