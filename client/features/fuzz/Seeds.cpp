// Seeds of the fuzz targets of the features: insult word lists and texts (see
// InsultCheckerFuzz.cpp for the layout), hyperlink targets and atlas point files.
#include <string_view>

#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::literals;

void Write(testsupport::SeedCorpora& seeds) {
    seeds.Add("InsultChecker", "order",
              "\x00"
              "ab\nabc\naa\xFF"
              "xABCx aaa"sv);
    seeds.Add("InsultChecker", "cp949",
              "\x01"
              "ab\n\xB0\xA1\nq\xFF"
              "\xB0"
              "ab\xB0\xA1q"sv);
    seeds.Add("InsultChecker", "short_length",
              "\x03"
              "b\xFF"
              "abab\xB0"sv);
    seeds.Add("InsultChecker", "zero_inside",
              "\x00"
              "ab\n\n\xFF"
              "a\x00"
              "bab"sv);
    seeds.Add("Hyperlink", "item", "item:1:0:0:0:0:0"sv);
    seeds.Add("Hyperlink", "attributed", "item:1:0:0:0:0:0:5:100:6:-20:7"sv);
    seeds.Add("Hyperlink", "skill_book", "item:c47c:0:a:0:0:0"sv);
    seeds.Add("Hyperlink", "polymorph", "item:111d8:0:65:0:0:0"sv);
    seeds.Add("Hyperlink", "link", "link:abc"sv);
    seeds.Add("AtlasPointFile", "keys", "0\tNPC\t1000\t2000\tSmith\n1\tWARP\t5\t6\tGate\n5\tNPC\t1\t1\tNever\n"sv);
    seeds.Add("AtlasPointFile", "skipped",
              "0 MONSTER 1 1 Wolf\n1 NPC 1 1\n2 DRAGON 1 1 D\n3 NPC x -7.5 \"Old Man\"\nstart 4\nNPC 1\n2 n\nend\n"sv);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
