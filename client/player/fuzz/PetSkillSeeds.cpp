// Seeds of the pet skill target: "pet_skill.txt" files as the locale's data has them and the
// ways they go wrong.
#include "tests/support/SeedCorpora.h"

namespace {

using testsupport::Bytes;

void WritePetSkillFiles(testsupport::SeedCorpora& seeds) {
    seeds.Add("PetSkill", "empty", testsupport::SeedBytes{});
    seeds.Add("PetSkill", "two_records",
              Bytes("1\tBite\tbite\tPASSIVE\t\"Bites hard.\"\t25\n2\tHeal\theal\tAUTO\td\t7\n"));
    seeds.Add("PetSkill", "no_final_break", Bytes("1\tBite\tbite\tPASSIVE\td\t25\n2\tHeal\theal\tauto\td\t7"));
    seeds.Add("PetSkill", "double_tabs_index_0", Bytes("0\tx\tx\tEMPTY\td\t1\n3\t\tA\t\ta\tAUTO\td\t1\n\n"));
    seeds.Add("PetSkill", "short_line", Bytes("1\tBite\tbite\tPASSIVE\td\t25\n3\tShort\tx\n2\tH\th\tAUTO\td\t7\n"));
    seeds.Add("PetSkill", "open_quote", Bytes("4\t\"Open\tx\tAUTO\td\t1\n1\tB\tb\tAUTO\td\t2\n"));
    seeds.Add("PetSkill", "long_icon",
              Bytes("5\ta\tiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii\tAUTO\td\t1\n\n"));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, WritePetSkillFiles); }
