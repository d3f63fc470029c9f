// The readers of "SkillDesc.txt", "SkillTable.txt" and the key files, served from an in-memory
// pack, and the dump "test.txt".
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/base/LocaleService.h"
#include "client/player/PythonSkill.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicSubImage.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/TempFolder.h"

namespace {

using SSkillRecord = CPythonSkill::SSkillRecord;

// A "SkillDesc.txt" line of the given number of fields, the named columns filled.
std::string DescLine(size_t fieldCount, const std::map<size_t, std::string>& columns) {
    std::string line;
    for (size_t column = 0; column < fieldCount; ++column) {
        if (column > 0) line += '\t';
        auto found = columns.find(column);
        if (found != columns.end()) line += found->second;
    }
    return line + "\n";
}

// A "SkillTable.txt" line of 27 fields; the last holds a mark unless it is asked to be empty,
// which leaves the line one field short.
std::string TableLine(const std::map<size_t, std::string>& columns, bool emptyLastField = false) {
    std::map<size_t, std::string> filled = columns;
    if (!emptyLastField && !filled.count(26)) filled[26] = "x";
    return DescLine(27, filled);
}

class SkillFilesTest : public ::testing::Test {
protected:
    SkillFilesTest() {
        m_resources.RegisterResourceFactory("sub", [](const char* name) { return new CGraphicSubImage(name); });
        LocaleService_ForceSetLocale("europe", "locale/europe");
    }
    ~SkillFilesTest() override {
        m_skills.ClearSkillTable();
        m_packs.reset();
        m_resources.__DestroyResourceMap();
        LocaleService_ForceSetLocale("dorn", "locale/dorn");
    }

    void Serve(const testsupport::PackedFiles::TEntries& entries) {
        m_packs.reset();  // one pack manager at a time
        m_packs = std::make_unique<testsupport::PackedFiles>(entries);
        ASSERT_TRUE(m_packs->IsReady());
    }

    const SSkillRecord* Record(uint32_t index) {
        SSkillRecord* record = nullptr;
        return m_skills.GetSkillData(index, &record) ? record : nullptr;
    }

    // The image the resource manager holds under the name.
    static const CGraphicImage* Icon(const char* fileName) { return CGraphicImage::Find(fileName); }

    testsupport::ErrorStreamCapture m_errors;
    CResourceManager m_resources;
    std::unique_ptr<testsupport::PackedFiles> m_packs;
    CPythonSkill m_skills;
};

// Each case loads its two files and checks the record of one index.
struct SFileCase {
    const char* name;
    std::string desc;
    std::string table;
    uint32_t index;
    std::function<void(const SSkillRecord&)> check;
};

TEST_F(SkillFilesTest, WrittenFilesMakeTheirRecords) {
    const SFileCase cases[] = {
        {"type as written gives the type but no icon folder",
         DescLine(13, {{0, "3"}, {1, "Warrior"}, {2, "Slash"}, {12, "slash"}}), "", 3,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.type, CPythonSkill::SKILL_TYPE_ACTIVE);
             EXPECT_EQ(r.grades[0].iconImage, nullptr);
         }},
        {"an active skill gets graded icons",
         DescLine(13, {{0, "3"}, {1, "WARRIOR"}, {2, "Slash"}, {4, "Slash II"}, {12, "slash"}}), "", 3,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.grades[0].iconImage, Icon("d:/dorn work/ui/skill/warrior/slash_01.sub"));
             EXPECT_EQ(r.grades[2].iconImage, Icon("d:/dorn work/ui/skill/warrior/slash_03.sub"));
             EXPECT_EQ(r.iconImage, nullptr);
             EXPECT_EQ(r.grades[1].name, "Slash");
             EXPECT_EQ(r.grades[2].name, "Slash II");
         }},
        {"a support skill gets one icon for itself and its grades",
         DescLine(13, {{0, "4"}, {1, "SUPPORT"}, {2, "Aid"}, {12, "aid"}}), "", 4,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.iconImage, Icon("d:/dorn work/ui/skill/common/support/aid.sub"));
             EXPECT_EQ(r.grades[2].iconImage, r.iconImage);
             EXPECT_EQ(r.type, CPythonSkill::SKILL_TYPE_SUPPORT);
         }},
        {"skill 130 has graded support icons whatever its type",
         DescLine(13, {{0, "130"}, {1, "HORSE"}, {2, "Call"}, {12, "call"}}), "", 130,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.grades[1].iconImage, Icon("d:/dorn work/ui/skill/common/support/call_02.sub"));
         }},
        // A line's empty last field is no field, so an empty column 13 needs a column 14.
        {"an empty motion column", DescLine(15, {{0, "6"}, {1, "SURA"}, {2, "x"}, {14, "0"}}), "", 6,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.noMotion, 1u);
             EXPECT_EQ(r.motionIndex, 0);
         }},
        {"a 13-field line leaves the flag", DescLine(13, {{0, "6"}, {1, "SURA"}, {2, "x"}}), "", 6,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.noMotion, 0u);
             EXPECT_EQ(r.motionIndex, 0);
         }},
        {"two grades with their own motion",
         DescLine(15, {{0, "7"}, {1, "SHAMAN"}, {2, "x"}, {13, "60"}, {14, "2"}}), "", 7,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.grades[0].motionIndex, 60);
             EXPECT_EQ(r.grades[1].motionIndex, 85);
             EXPECT_EQ(r.grades[2].motionIndex, 60);
             EXPECT_EQ(r.grades[3].motionIndex, 60);
         }},
        {"a negative grade-motion count gives no grade its own motion",
         DescLine(15, {{0, "7"}, {1, "SHAMAN"}, {2, "x"}, {13, "60"}, {14, "-3"}}), "", 7,
         [](const SSkillRecord& r) {
             for (const auto& grade : r.grades) EXPECT_EQ(grade.motionIndex, 60);
         }},
        {"an empty max level follows a level limit above 1",
         DescLine(29, {{0, "8"}, {1, "active"}, {2, "x"}, {26, "30"}, {28, "end"}}), "", 8,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.levelLimit, 30);
             EXPECT_EQ(r.maxLevel, 30);
         }},
        {"an empty max level with a level limit of 1 is 20",
         DescLine(29, {{0, "8"}, {1, "active"}, {2, "x"}, {26, "1"}, {28, "end"}}), "", 8,
         [](const SSkillRecord& r) { EXPECT_EQ(r.maxLevel, 20); }},
        {"lists with quotes, runs of bars and unknown names",
         DescLine(12, {{0, "9"}, {1, "ASSASSIN"}, {2, "x"}, {10, "NEED_TARGET||\"TOGGLE\"|NOPE"},
                       {11, "DOUBLE_SWORD|BOW|CLUB"}}),
         "", 9,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.attributes, CPythonSkill::SKILL_ATTRIBUTE_NEED_TARGET | CPythonSkill::SKILL_ATTRIBUTE_TOGGLE);
             EXPECT_EQ(r.needWeapons, CPythonSkill::SKILL_NEED_WEAPON_DAGGER | CPythonSkill::SKILL_NEED_WEAPON_BOW);
         }},
        {"an unknown type keeps the half-filled record",
         DescLine(13, {{0, "10"}, {1, "KNIGHT"}, {2, "x"}, {12, "k"}}), "", 10,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.name, "");
             EXPECT_EQ(r.type, CPythonSkill::SKILL_TYPE_ACTIVE);
         }},
        {"a second line appends affects and keeps the first's conditions only when it has none",
         DescLine(20, {{0, "11"}, {1, "active"}, {2, "x"}, {6, "c1"}, {17, "A %.0f"}, {18, "k"}}) +
             DescLine(20, {{0, "11"}, {1, "active"}, {2, "y"}, {17, "B"}, {19, "k*2"}}),
         "", 11,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.name, "y");
             EXPECT_TRUE(r.conditions.empty());
             ASSERT_EQ(r.affects.size(), 2u);
             EXPECT_EQ(r.affects[0].minFormula, "k");
             EXPECT_EQ(r.affects[1].minFormula, "");
             EXPECT_EQ(r.affects[1].maxFormula, "k*2");
         }},
        // "SkillTable.txt" over records made above.
        {"attack and random terms read both ends of their range",
         DescLine(20, {{0, "5"}, {1, "active"}, {2, "x"}, {17, "D"}, {18, "old"}}),
         TableLine({{0, "5"}, {7, "atk*2+number(1,5)"}, {8, "10+k"}, {9, "k*60"}, {10, "2"}, {11, "k*3"}, {25, "300"}}),
         5,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.affects[0].minFormula, "minatk*2+min(1,5)");
             EXPECT_EQ(r.affects[0].maxFormula, "maxatk*2+max(1,5)");
             EXPECT_EQ(r.needSPFormula, "10+k");
             EXPECT_EQ(r.durationFormula, "k*60");
             EXPECT_EQ(r.continuationSPFormula, "2");
             EXPECT_EQ(r.coolTimeFormula, "k*3");
             EXPECT_EQ(r.range, 300u);
         }},
        {"skill 1's values are tripled", DescLine(20, {{0, "1"}, {1, "active"}, {2, "x"}, {17, "D"}}),
         TableLine({{0, "1"}, {7, "mwep*2"}}), 1,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.affects[0].minFormula, "minmwep*2* 3");
             EXPECT_EQ(r.affects[0].maxFormula, "maxmwep*2* 3");
         }},
        {"a formula without those terms is the minimum alone",
         DescLine(20, {{0, "5"}, {1, "active"}, {2, "x"}, {17, "D"}, {18, "a"}, {19, "b"}}),
         TableLine({{0, "5"}, {7, "k*3"}}), 5,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.affects[0].minFormula, "k*3");
             EXPECT_EQ(r.affects[0].maxFormula, "");
         }},
        {"skill 34 keeps its formulas",
         DescLine(20, {{0, "34"}, {1, "active"}, {2, "x"}, {17, "D"}, {18, "a"}, {19, "b"}}),
         TableLine({{0, "34"}, {7, "atk"}}), 34, [](const SSkillRecord& r) { EXPECT_EQ(r.affects[0].minFormula, "a"); }},
        {"skills 151 to 157 keep their formulas",
         DescLine(20, {{0, "151"}, {1, "active"}, {2, "x"}, {17, "D"}, {18, "a"}}) +
             DescLine(20, {{0, "157"}, {1, "active"}, {2, "x"}, {17, "D"}, {18, "a"}}) +
             DescLine(20, {{0, "158"}, {1, "active"}, {2, "x"}, {17, "D"}, {18, "a"}}),
         TableLine({{0, "151"}, {7, "atk"}}) + TableLine({{0, "157"}, {7, "atk"}}) + TableLine({{0, "158"}, {7, "atk"}}),
         157,
         [](const SSkillRecord& r) { EXPECT_EQ(r.affects[0].minFormula, "a"); }},
        {"a line whose last field is empty has 26 fields and is skipped",
         DescLine(20, {{0, "5"}, {1, "active"}, {2, "x"}, {17, "D"}, {18, "old"}}),
         TableLine({{0, "5"}, {7, "k"}, {11, "k*3"}}, true), 5,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.affects[0].minFormula, "old");
             EXPECT_EQ(r.coolTimeFormula, "");
         }},
        {"levels: a max level above 1, a level limit only over one above 1",
         DescLine(28, {{0, "12"}, {1, "active"}, {2, "x"}, {26, "1"}, {27, "10"}}) +
             DescLine(28, {{0, "13"}, {1, "active"}, {2, "x"}, {26, "5"}, {27, "10"}}),
         TableLine({{0, "12"}, {4, "1"}, {5, "40"}, {9, "old"}}) + TableLine({{0, "12"}, {4, "30"}}) +
             TableLine({{0, "13"}, {5, "40"}}),
         12,
         [](const SSkillRecord& r) {
             EXPECT_EQ(r.maxLevel, 30);
             EXPECT_EQ(r.levelLimit, 1);
             EXPECT_EQ(r.durationFormula, "");  // the second line's empty duration
         }},
    };
    for (const SFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_skills.ClearSkillTable();
        EXPECT_TRUE(m_skills.RegisterSkillDescFromMemory(c.desc.data(), c.desc.size()));
        EXPECT_TRUE(m_skills.RegisterSkillTableFromMemory("SkillTable.txt", c.table.data(), c.table.size()));
        const SSkillRecord* record = Record(c.index);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->index, c.index);
        c.check(*record);
    }
    EXPECT_EQ(Record(13)->levelLimit, 40);
}

TEST_F(SkillFilesTest, FilesAreReadThroughThePacksAndBadLinesAreTold) {
    const std::string desc = DescLine(3, {{0, "1"}, {1, "active"}, {2, "first"}}) + "0\tactive\tx\n6\n\t\n" +
                             DescLine(3, {{0, "7"}, {1, "knight"}, {2, "x"}}) +
                             DescLine(15, {{0, "2"}, {1, "active"}, {2, "Big"}, {14, "5"}}) +
                             DescLine(3, {{0, "3"}, {1, "active"}, {2, "after"}});
    Serve({{"locale/europe/skilldesc.txt", desc}, {"locale/europe/skilltable.txt", TableLine({{0, "1"}})}});
    EXPECT_FALSE(m_skills.RegisterSkillDesc("locale/europe/SkillDesc.txt"));
    EXPECT_NE(Record(1), nullptr);
    EXPECT_NE(Record(2), nullptr);  // made before its count was read
    EXPECT_EQ(Record(3), nullptr);
    EXPECT_TRUE(m_skills.RegisterSkillTable("locale/europe/SkillTable.txt"));
    EXPECT_FALSE(m_skills.RegisterSkillDesc("locale/europe/missing.txt"));
    EXPECT_FALSE(m_skills.RegisterSkillTable("locale/europe/missing.txt"));

    const std::string errors = m_errors.Text();
    for (const char* line :
         {"SkillDesc.line(2).NO_INDEX_ERROR", "SkillDesc.line(3).NO_JOB_ERROR", "SkillDesc.line(4).NO_INDEX_ERROR",
          "CPythonSkill::RegisterSkillDesc(dwSkillIndex=7, strType=knight).STRANGE_SKILL_TYPE",
          // "Big[5] exceeds the grade limit [4]." in code page 949
          "Big[5] \xb0\xa1 \xb5\xee\xb1\xde \xc1\xa6\xc7\xd1[4]\xc0\xbb"})
        EXPECT_NE(errors.find(line), std::string::npos) << line;
}

TEST_F(SkillFilesTest, TheMakersLocaleKeepsTheDescriptionFormulas) {
    LocaleService_ForceSetLocale("dorn", "locale/dorn");
    const std::string desc = DescLine(20, {{0, "5"}, {1, "active"}, {2, "x"}, {17, "D"}, {18, "old"}});
    const std::string table = TableLine({{0, "5"}, {7, "atk"}});
    ASSERT_TRUE(m_skills.RegisterSkillDescFromMemory(desc.data(), desc.size()));
    ASSERT_TRUE(m_skills.RegisterSkillTableFromMemory("SkillTable.txt", table.data(), table.size()));
    EXPECT_EQ(Record(5)->affects[0].minFormula, "old");
}

TEST_F(SkillFilesTest, KeyFilesAddNewSkillsOnly) {
    const std::string full =
        "type\tWarrior\nlist attribute\n{\n\tNEED_TARGET\n\tNOPE\n}\nlist needweapon\n{\n\tBOW\n}\n"
        "name\t\"plain\"\n949name\t\"Arrow Rain\"\n949description\t\"Many arrows.\"\n"
        "iconfilename\t\"skill/x/rain.sub\"\nlist conditiondata\n{\n\t\"a\"\n\t\"b\"\n}\n"
        "list 949affectdata\n{\n\t\"Hit %.0f\"\n\tk\n\tk*2\n\t\"Rest\"\n}\n"
        "list 949gradedata\n{\n\tg0\n\tg0.sub\n\tg1\n\tg1.sub\n}\n"
        "cooltimeformula\t\"10-k\"\nneedspformula\t\"k*2\"\nrange\t1500\nmaxlevel\t40\nleveluppoint\t2\n"
        "motionindex\t70\nmotionindexforme\t71\n";
    Serve({{"skill/rain.txt", full},
           {"skill/plain.txt", "type\tguild\nname\tPlain\niconfilename\tp.sub\n"},
           {"skill/no_type.txt", "name\tx\niconfilename\ti\n"},
           {"skill/bad_type.txt", "type\tknight\nname\tx\niconfilename\ti\n"},
           {"skill/no_name.txt", "type\tactive\niconfilename\ti\n"},
           {"skill/no_icon.txt", "type\tactive\nname\tx\n"}});
    ASSERT_TRUE(m_skills.RegisterSkill(200, "skill/rain.txt"));
    const SSkillRecord* rain = Record(200);
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->name, "Arrow Rain");
    EXPECT_EQ(rain->description, "Many arrows.");
    EXPECT_EQ(rain->attributes, CPythonSkill::SKILL_ATTRIBUTE_NEED_TARGET);
    EXPECT_EQ(rain->needWeapons, CPythonSkill::SKILL_NEED_WEAPON_BOW);
    EXPECT_EQ(rain->iconImage, Icon("d:/dorn work/ui/skill/x/rain.sub"));
    EXPECT_EQ(rain->conditions, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(rain->affects.size(), 1u);
    EXPECT_EQ(rain->affects[0].maxFormula, "k*2");
    EXPECT_EQ(rain->grades[1].name, "g1");
    EXPECT_EQ(rain->grades[1].iconImage, Icon("d:/dorn work/ui/g1.sub"));
    EXPECT_EQ(rain->grades[2].name, "");
    EXPECT_EQ(rain->GetSkillCoolTime(4.0f), 6u);
    EXPECT_EQ(rain->range, 1500u);
    EXPECT_EQ(rain->maxLevel, 40);
    EXPECT_EQ(rain->levelUpPoint, 2);
    EXPECT_EQ(rain->motionIndex, 70);
    EXPECT_EQ(rain->motionIndexForMe, 71);

    // Defaults where keys are missing; an index already there keeps its record.
    ASSERT_TRUE(m_skills.RegisterSkill(201, "skill/plain.txt"));
    EXPECT_EQ(Record(201)->maxLevel, 20);
    EXPECT_EQ(Record(201)->type, CPythonSkill::SKILL_TYPE_GUILD);
    EXPECT_TRUE(m_skills.RegisterSkill(200, "skill/plain.txt"));
    EXPECT_EQ(Record(200)->name, "Arrow Rain");

    for (const char* file :
         {"skill/no_type.txt", "skill/bad_type.txt", "skill/no_name.txt", "skill/no_icon.txt", "skill/missing.txt"})
        EXPECT_FALSE(m_skills.RegisterSkill(300, file)) << file;
    EXPECT_EQ(Record(300), nullptr);

    const std::string errors = m_errors.Text();
    for (const char* line :
         {"Strange Skill Attribute - CPythonSkill::RegisterSkill(dwSkillIndex=200, c_szFileName=skill/rain.txt)",
          "CPythonSkill::RegisterSkill(dwSkillIndex=200, c_szFileName=skill/rain.txt) - Strange Grade Data Count",
          "CPythonSkill::RegisterSkill(dwSkillIndex=300, c_szFileName=skill/no_type.txt) - Failed to find key [type]",
          "Strange Skill Type - CPythonSkill::RegisterSkill(dwSkillIndex=300, c_szFileName=skill/bad_type.txt)",
          "CPythonSkill::RegisterSkill(dwSkillIndex=300, c_szFileName=skill/no_name.txt) - Failed to find [949name]",
          "CPythonSkill::RegisterSkill(dwSkillIndex=300, c_szFileName=skill/no_icon.txt) - Failed to find "
          "[iconfilename]",
          "CPythonSkill::RegisterSkill(dwSkillIndex=300, c_szFileName=skill/missing.txt) - Failed to find file"})
        EXPECT_NE(errors.find(line), std::string::npos) << line;
}

TEST_F(SkillFilesTest, TestWritesEveryRecordAsATabLine) {
    const std::string desc = DescLine(26, {{0, "3"},
                                           {1, "WARRIOR"},
                                           {2, "Slash"},
                                           {5, "Cuts."},
                                           {7, "c2"},
                                           {10, "TOGGLE|ATTACK_SKILL"},
                                           {11, "ARROW"},
                                           {13, "60"},
                                           {17, "A"},
                                           {18, "k"},
                                           {19, "k*2"},
                                           {23, "C"},
                                           {25, "9"}}) +
                             DescLine(3, {{0, "2"}, {1, "active"}, {2, "Two"}});
    ASSERT_TRUE(m_skills.RegisterSkillDescFromMemory(desc.data(), desc.size()));
    Serve({{"skill/k.txt", "type\tactive\nname\tKey\niconfilename\t\"skill/x/rain.sub\"\nmotionindexforme\t71\n"}});
    ASSERT_TRUE(m_skills.RegisterSkill(4, "skill/k.txt"));

    testsupport::TempFolder folder;
    {
        testsupport::ScopedCurrentFolder current(folder.Path());
        m_skills.Test();
    }
    EXPECT_EQ(folder.Read("test.txt"),
              "Two\t\t\t\t\t\t\t\t\t\t\t0\t\t\t\t\n"
              "Slash\t\t\tCuts.\tc2\t\t\t\tATTACK_SKILL|TOGGLE\tARROW|SWORD\t\t60\t\tA\tk\tk*2\tC\t\t9\t\n"
              "Key\t\t\t\t\t\t\t\t\t\train\t0\t71\t\t\t\n");
}

}  // namespace
