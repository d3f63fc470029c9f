// The reader of "pet_skill.txt", from bytes and through the packs, and the slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/player/PythonSkillPet.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicSubImage.h"
#include "tests/support/PackedFiles.h"

namespace {

using SPetSkillRecord = CPythonSkillPet::SPetSkillRecord;

// The resource factory is registered in the constructor. The destructor clears the table before
// the resource map, since records hold their icon images.
class PythonSkillPetTest : public ::testing::Test {
protected:
    PythonSkillPetTest() {
        m_resources.RegisterResourceFactory("sub", [](const char* name) { return new CGraphicSubImage(name); });
    }
    ~PythonSkillPetTest() override {
        m_pets.ClearSkillPetTable();
        m_resources.__DestroyResourceMap();
    }

    bool Read(const std::string& file) { return m_pets.RegisterSkillPetFromMemory(file.data(), file.size()); }
    // Null when no record has that index.
    const SPetSkillRecord* Record(uint32_t index) const {
        const SPetSkillRecord* record = nullptr;
        return m_pets.GetSkillData(index, &record) ? record : nullptr;
    }

    CResourceManager m_resources;
    CPythonSkillPet m_pets;
};

// A record line is read only once a line break ends it. A line with too few fields or an unclosed
// quote makes the read fail, keeping the records before it and dropping those after. Index 0 is
// passed over without failing.
TEST_F(PythonSkillPetTest, ReadsFiles) {
    const std::string bite = "1\tBite\tbite\tPASSIVE\tBites.\t25";
    const std::string heal = "2\tHeal\theal\tAUTO\tHeals.\t7";
    const struct {
        const char* name;
        std::string file;
        bool result;
        std::vector<uint32_t> indexes;
    } cases[] = {
        {"a final line break: both lines", bite + "\n" + heal + "\n", true, {1, 2}},
        {"no final line break: the last line unread", bite + "\n" + heal, true, {1}},
        {"one line alone is never read", bite, true, {}},
        {"an empty file", "", true, {}},
        {"two tabs in a row are one separator", "1\t\tBite\tbite\tPASSIVE\tBites.\t\t25\n", true, {1}},
        {"a short line stops, earlier records stay", bite + "\n3\tShort\tx\tAUTO\t1\n" + heal + "\n", false, {1}},
        {"an unclosed quote stops", bite + "\n4\t\"Open\tx\tAUTO\td\t1\n" + heal + "\n", false, {1}},
        {"index 0 is skipped", "0\tNone\tx\tAUTO\td\t1\n" + heal + "\n", true, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so the count and the lookups see only that case's records.
        m_pets.ClearSkillPetTable();
        EXPECT_EQ(Read(c.file), c.result);
        // The count equals the number of listed indexes, so no record beyond them was added.
        EXPECT_EQ(m_pets.GetRecordCount(), c.indexes.size());
        for (uint32_t index : c.indexes) EXPECT_NE(Record(index), nullptr) << index;
    }
}

TEST_F(PythonSkillPetTest, RecordFields) {
    // Both lines end in a break, so both are read, and the quoted description comes back without
    // its quotes.
    ASSERT_TRUE(Read("1\tBite\tbite\tPASSIVE\t\"Bites hard.\"\t25\n2\tHeal\theal\tauto\tHeals.\t7x\n"));
    const SPetSkillRecord* bite = Record(1);
    ASSERT_NE(bite, nullptr);
    EXPECT_EQ(bite->name, "Bite");
    // The icon field is turned into a full file name, with a fixed folder before it and the .sub
    // extension after it.
    EXPECT_EQ(bite->iconFileName, "d:/dorn work/ui/skill/pet/bite.sub");
    EXPECT_EQ(bite->type, CPythonSkillPet::PET_SKILL_TYPE_PASSIVE);
    EXPECT_EQ(bite->description, "Bites hard.");
    EXPECT_EQ(bite->value, 25u);
    // Reading the record also loaded the icon, which the resource manager now finds under that
    // name.
    EXPECT_EQ(bite->iconImage, CGraphicImage::Find("d:/dorn work/ui/skill/pet/bite.sub"));
    EXPECT_NE(bite->iconImage, nullptr);
    // "auto" in lower case is no type name; the value reads as far as it is a number.
    const SPetSkillRecord* heal = Record(2);
    ASSERT_NE(heal, nullptr);
    EXPECT_EQ(heal->type, CPythonSkillPet::PET_SKILL_TYPE_EMPTY);
    EXPECT_EQ(heal->value, 7u);
    // A record read again is updated in place; an unknown type keeps the type it had.
    ASSERT_TRUE(Read("1\tBite2\tbite\tWHAT\td\t3\n\n"));
    EXPECT_EQ(Record(1)->name, "Bite2");
    EXPECT_EQ(Record(1)->type, CPythonSkillPet::PET_SKILL_TYPE_PASSIVE);
}

// The icon field is 80 characters, and the whole built name, folder and extension included, is cut
// to 64.
TEST_F(PythonSkillPetTest, IconNamesAreCutTo64Characters) {
    ASSERT_TRUE(Read("1\ta\t" + std::string(80, 'i') + "\tAUTO\td\t1\n\n"));
    EXPECT_EQ(Record(1)->iconFileName.size(), 64u);
}

TEST_F(PythonSkillPetTest, ReadsThroughThePacks) {
    // The packed file's single line ends in a break, so index 5 is read. A name not in the packs
    // makes RegisterSkillPet return false.
    testsupport::PackedFiles packs{{{"locale/x/pet_skill.txt", "5\tA\ta\tAUTO\td\t1\n"}}};
    ASSERT_TRUE(packs.IsReady());
    EXPECT_TRUE(m_pets.RegisterSkillPet("locale/x/pet_skill.txt"));
    EXPECT_NE(Record(5), nullptr);
    EXPECT_FALSE(m_pets.RegisterSkillPet("locale/x/none.txt"));
}

// The three slots, 0 to 2, live apart from the record table. Slot 2 reads 0 at first, overwriting
// 99, and keeps 7 through ClearSkillPetTable. Slot 3 is refused for both reading and writing.
TEST_F(PythonSkillPetTest, SlotsAndClearing) {
    uint32_t index = 99;
    EXPECT_TRUE(m_pets.GetSkillIndexBySlot(2, index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(m_pets.SetSkillSlot(2, 7));
    EXPECT_FALSE(m_pets.SetSkillSlot(3, 8));
    EXPECT_FALSE(m_pets.GetSkillIndexBySlot(3, index));
    ASSERT_TRUE(Read("1\tBite\tbite\tPASSIVE\td\t25\n\n"));
    m_pets.ClearSkillPetTable();
    EXPECT_EQ(Record(1), nullptr);
    EXPECT_TRUE(m_pets.GetSkillIndexBySlot(2, index));
    EXPECT_EQ(index, 7u);
}

}  // namespace
