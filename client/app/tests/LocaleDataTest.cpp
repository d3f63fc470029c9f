/*
 * Tests LoadLocaleData on the "locale/x" files served from an in-memory pack, with the error
 * stream captured for the fixture's whole life. Serve builds the item, monster and skill files,
 * optionally without one, and must run before each load; the fixture owns the managers that the
 * load fills, although the load is given only the folder name. The first test seeds each manager
 * with earlier entries and checks that the load replaces them. The second removes each file in
 * turn and checks whether the load still succeeds, what error line it writes, and how far it got.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/app/LocaleData.h"
#include "client/player/PythonNonPlayer.h"
#include "client/player/PythonSkill.h"
#include "client/player/PythonSkillPet.h"
#include "engine/base/LZObject.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicSubImage.h"
#include "engine/model/GraphicThing.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"
#include "tools/tables/MobProtoWriter.h"
#include "world/actor/ItemManager.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace {

// Encodes the records with the monster table writer and returns the bytes as a string, because
// packed file entries take their contents as strings.
std::string MobProto(const std::vector<tablestool::SMobRecord>& records) {
    const std::vector<uint8_t> bytes = tablestool::WriteMobProto(records);
    return std::string(bytes.begin(), bytes.end());
}

// The item, monster and skill steps of a locale load, on the locale's files in a pack.
class LocaleDataTest : public ::testing::Test {
protected:
    // Lets the resource manager make objects for names ending in "gr2" and "sub", such as the
    // "sword.gr2" model the item list names.
    LocaleDataTest() {
        m_resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        m_resources.RegisterResourceFactory("sub", [](const char* name) { return new CGraphicSubImage(name); });
    }
    // Releases what the loads filled: the items, the shared item data pool and the resource map.
    // The members themselves are destroyed after this body runs.
    ~LocaleDataTest() override {
        m_items.Destroy();
        CItemData::DestroyPool();
        m_resources.__DestroyResourceMap();
    }

    // The item, monster and skill files of "locale/x", less the one named.
    void Serve(const std::string& without = "") {
        // Item 11 is both listed and described, while item 12 exists only in the proto. In the
        // skill table, the formula "k*2" follows the skill number and eleven tabs.
        testsupport::PackedFiles::TEntries entries = {
            {"locale/x/item_list.txt", "11\tWEAPON\ticon/sword.tga\tsword.gr2\n"},
            {"locale/x/item_proto",
             itemtest::MakeItemProto({itemtest::MakeRecord(11, "sword"), itemtest::MakeRecord(12, "bow")})},
            {"locale/x/itemdesc.txt", "11\tsword\t\"Long\"\tSharp\n"},
            {"locale/x/item_scale.txt", "11\tJOB_WARRIOR\tM\t200\t100\t100\t0\t0\t0\n"},
            {"locale/x/mob_proto", MobProto({{.vnum = 101, .name = "Wolf"}})},
            {"locale/x/SkillDesc.txt", "3\tactive\tSlash\n"},
            {"locale/x/SkillTable.txt", "3\t\t\t\t\t\t\t\t\t\t\tk*2\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx\n"},
            {"locale/x/pet_skill.txt", "4\tBite\tbite\tPASSIVE\td\t25\n"},
        };
        // With the default empty name, the path "locale/x/" matches no entry, so all eight files
        // are served.
        std::erase_if(entries, [&](const auto& entry) { return entry.first == "locale/x/" + without; });
        // Releases the previous pack first, so the old and new file sets are never alive at the
        // same time.
        m_packs.reset();
        m_packs = std::make_unique<testsupport::PackedFiles>(entries);
        // A fatal assertion here returns only from Serve, so the calling test goes on after it.
        ASSERT_TRUE(m_packs->IsReady());
    }
    // Null when the item manager does not know the vnum.
    CItemData* Item(uint32_t vnum) {
        CItemData* item = nullptr;
        return m_items.GetItemDataPointer(vnum, &item) ? item : nullptr;
    }

    testsupport::ErrorStreamCapture m_errors;
    CLZO m_lzo;
    CResourceManager m_resources;
    std::unique_ptr<testsupport::PackedFiles> m_packs;
    // These are the instances LoadLocaleData fills and the tests read, even though the load is not
    // handed them.
    CItemManager m_items;
    CPythonNonPlayer m_monsters;
    CPythonSkill m_skills;
    CPythonSkillPet m_petSkills;
};

// The seeded item 99, monster 102, skill 99 and pet skill 98 must all be gone after the load, so
// each table is emptied before it is filled.
TEST_F(LocaleDataTest, ItemFilesLoadInOrderAndListedItemsKeepTheirIconAndModel) {
    Serve();
    m_items.MakeItemData(99);  // from an earlier load
    const std::string earlier = MobProto({{.vnum = 102, .name = "Bear"}});
    ASSERT_TRUE(m_monsters.ReadNonPlayerData(earlier.data(), earlier.size(), "earlier"));
    const std::string oldSkills = "99\tactive\tOld\n";
    ASSERT_TRUE(m_skills.RegisterSkillDescFromMemory(oldSkills.data(), oldSkills.size()));
    const std::string oldPetSkills = "98\tOld\told\tAUTO\td\t1\n\n";
    ASSERT_TRUE(m_petSkills.RegisterSkillPetFromMemory(oldPetSkills.data(), oldPetSkills.size()));
    ASSERT_TRUE(LoadLocaleData("locale/x"));
    const CPythonSkillPet::SPetSkillRecord* petSkill = nullptr;
    EXPECT_FALSE(m_petSkills.GetSkillData(98, &petSkill));
    ASSERT_TRUE(m_petSkills.GetSkillData(4, &petSkill));
    EXPECT_EQ(petSkill->name, "Bite");
    EXPECT_EQ(Item(99), nullptr);
    EXPECT_EQ(m_monsters.GetTable(102), nullptr);
    EXPECT_STREQ(m_monsters.GetMonsterName(101), "Wolf");
    CPythonSkill::SSkillRecord* skill = nullptr;
    EXPECT_FALSE(m_skills.GetSkillData(99, &skill));
    ASSERT_TRUE(m_skills.GetSkillData(3, &skill));
    EXPECT_EQ(skill->name, "Slash");
    EXPECT_EQ(skill->coolTimeFormula, "k*2");
    ASSERT_NE(Item(11), nullptr);
    EXPECT_STREQ(Item(11)->GetIconFileName(), "icon/sword.tga");
    EXPECT_STREQ(Item(11)->GetModelFileName(), "sword.gr2");
    EXPECT_STREQ(Item(11)->GetName(), "sword");
    EXPECT_STREQ(Item(11)->GetDescription(), "Long");
    CItemData::SScale scale{};
    // The scale row's 200 reads as 2.0, so its numbers are hundredths.
    ASSERT_TRUE(Item(11)->GetItemScale(1, scale));
    EXPECT_FLOAT_EQ(scale.fScaleX, 2.0f);
    // Item 12 is in the proto but not in the list, so its icon name comes from the loader rather
    // than from the list.
    EXPECT_STREQ(Item(12)->GetIconFileName(), "icon/item/27995.tga");
    // A full load writes no line naming LoadLocaleData to the error stream.
    EXPECT_EQ(m_errors.Text().find("LoadLocaleData"), std::string::npos);
}

TEST_F(LocaleDataTest, OnlyTheItemAndMonsterTablesAndTheSkillFilesStopTheLoad) {
    struct Case {
        const char* missing;
        bool loads;
        const char* line;
    };
    // Each case gives the missing file, whether the load still succeeds, and the error line
    // expected. A null line means nothing new may appear on the error stream.
    const Case cases[] = {
        {"item_list.txt", true, "LoadLocaleData - LoadItemList(locale/x/item_list.txt) Error"},
        {"item_proto", false, "LoadLocaleData - LoadItemProto(locale/x/item_proto) Error"},
        {"SkillDesc.txt", false, "LoadLocaleData - RegisterSkillDesc(locale/x/SkillDesc.txt) Error"},
        {"SkillTable.txt", false, "LoadLocaleData - RegisterSkillTable(locale/x/SkillTable.txt) Error"},
        {"pet_skill.txt", false, "LoadLocaleData - RegisterSkillPet(locale/x/pet_skill.txt) Error"},
        // These two go to the general log, which stays closed.
        {"itemdesc.txt", true, nullptr},
        {"item_scale.txt", true, nullptr},
        {"mob_proto", false, "LoadLocaleData - LoadMobProto(locale/x/mob_proto) Error"},
    };
    for (const Case& c : cases) {
        Serve(c.missing);
        // Records the captured length so that only this round's output is compared.
        const size_t logged = m_errors.Text().size();
        // The managers persist across rounds, so each load must replace what the previous round
        // left.
        EXPECT_EQ(LoadLocaleData("locale/x"), c.loads) << c.missing;
        const std::string lines = m_errors.Text().substr(logged);
        if (c.line) {
            EXPECT_NE(lines.find(c.line), std::string::npos) << c.missing << ": " << lines;
        } else {
            EXPECT_EQ(lines, "") << c.missing;
        }
        // The scales come last: a load that stopped at the table has none.
        CItemData::SScale scale{};
        // Item 11 has its 2.0 scale only when the load succeeded and the scale file was present. A
        // missing item list still gives it, because the load goes on past that file.
        EXPECT_EQ(Item(11) && Item(11)->GetItemScale(1, scale) && scale.fScaleX == 2.0f,
                  c.loads && std::string(c.missing) != "item_scale.txt")
            << c.missing;
        // The monster table comes after the item table and is emptied first.
        EXPECT_EQ(m_monsters.GetTable(101) != nullptr,
                  std::string(c.missing) != "item_proto" && std::string(c.missing) != "mob_proto")
            << c.missing;
    }
}

}  // namespace
