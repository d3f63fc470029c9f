// Seeds of the skill file target. Each sits behind the target's selector byte: the reader
// (modulo 3: 0 "SkillDesc.txt", 1 "SkillTable.txt", 2 a key file) plus 3 times the locale mode
// (1 the maker's locale, whose table keeps the affect formulas). The files are written as the locale's data
// has them and the ways they go wrong.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/SeedCorpora.h"

namespace {

using testsupport::SeedBytes;

SeedBytes Selected(uint8_t reader, uint8_t mode, std::string_view file) {
    const uint8_t selector[] = {static_cast<uint8_t>(reader + 3 * mode)};
    return testsupport::Join({selector, testsupport::Bytes(file)});
}

// A "SkillDesc.txt" line of every column: attributes and weapons with a quoted name and an
// unknown one, icon, motion, two grade motions, both loop formulas, three affects, levels.
constexpr std::string_view kFullDescLine =
    "3\tWARRIOR\tSlash\tSlash+\t\tCuts.\tcond a\t\tcond c\t\tATTACK_SKILL|\"MELEE_ATTACK\"||NOPE\tSWORD|ARROW|"
    "CLUB\tslash\t60\t2\t1+k\tk/10\tDamage %.0f-%.0f\tatk*2\tatk*3\tSpeed %d%% %s %n\tk\t\t%.1f%%\tlv*0.5\t"
    "ar\t5\t\n";

void WriteSkillFiles(testsupport::SeedCorpora& seeds) {
    seeds.Add("SkillFiles", "empty", SeedBytes{});
    seeds.Add("SkillFiles", "desc_full", Selected(0, 0, kFullDescLine));
    // Short lines, an empty motion column, no index, one field, a tab alone, an unknown type,
    // a negative grade-motion count, the support skill's own icons, a quote left open and,
    // last, a grade-motion count past four, which ends the file.
    seeds.Add("SkillFiles", "desc_edges",
              Selected(0, 0,
                       "4\tSUPPORT\tAid\n5\tGUILD\tBanner\t\t\t\t\t\t\t\t\t\t\t\n0\tWARRIOR\tx\n6\n\t\n"
                       "7\tKNIGHT\ty\n8\tSURA\tz\t\t\t\t\t\t\t\t\t\tz\t70\t-3\n"
                       "130\tnone\tHorse Call\t\t\t\t\t\t\t\t\"TOGGLE|x\t\tcall\t1\t4\n"
                       "9\tSHAMAN\tw\t\t\t\t\t\t\t\t\t\tw\t5\t5\n10\tSHAMAN\tafter\n"));
    // Lines of 27 fields over the fixed records: a random and attack formula, a magic one, one
    // without either for a kept skill, one whose last field is empty (26 fields), one for an
    // index without a record and one of too many fields.
    const std::string table =
        "5\t\t\t\t30\t40\t\tatk*2+number(1,5)\t10+k\t60\t2\tk*3\t\t\t\t\t\t\t\t\t\t\t\t\t\t300\tx\n"
        "1\t\t\t\t1\t\t\tmwep*2\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx\n"
        "34\t\t\t\t\t\t\tk*9\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx\n"
        "151\t\t\t\t\t\t\tnumber(1,2)\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n"
        "99\t\t\t\t\t\t\tk\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx\n"
        "1\t\t\t\t\t\t\tk\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tx\textra\n";
    seeds.Add("SkillFiles", "table", Selected(1, 0, table));
    seeds.Add("SkillFiles", "table_kalumen", Selected(1, 1, table));
    // A key file of every key in the locale's code page, one with plain keys and a grade list
    // of four values, and one of an unknown type.
    seeds.Add("SkillFiles", "key_full",
              Selected(2, 0,
                       "type\tWarrior\nlist attribute\n{\n\tNEED_TARGET\n\tPASSIVE\n\tNOPE\n}\n"
                       "list needweapon\n{\n\tBOW\n}\n949name\t\"Arrow Rain\"\n949description\t\"Many.\"\n"
                       "iconfilename\t\"skill/x/rain.sub\"\nlist 949conditiondata\n{\n\t\"a\"\n\t\"b\"\n}\n"
                       "list 949affectdata\n{\n\t\"Hit %.0f\"\n\tk\n\tk*2\n\t\"Rest\"\n}\n"
                       "list 949gradedata\n{\n\tg0\n\ta.sub\n\tg1\n\tb.sub\n\tg2\n\tc.sub\n}\n"
                       "cooltimeformula\t\"10-k\"\ntargetcountformula\t3\nmotionloopcountformula\t2\n"
                       "needspformula\t\"k*2\"\ncontinuationspformula\t1\nrange\t1500\nmaxlevel\t40\n"
                       "leveluppoint\t2\nmotionindex\t70\nmotionindexforme\t71\n"));
    seeds.Add("SkillFiles", "key_plain_name_short_grades",
              Selected(2, 0,
                       "type\tsupport\nname\tplain\niconfilename\ti.sub\n"
                       "list 949gradedata\n{\n\tg0\n\ta.sub\n\tg1\n\tb.sub\n}\n"));
    seeds.Add("SkillFiles", "key_unknown_type", Selected(2, 0, "type\tknight\n949name\tx\niconfilename\ti\n"));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, WriteSkillFiles); }
