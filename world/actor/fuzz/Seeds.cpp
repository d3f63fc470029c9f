// Seeds of the world actor targets. The item files sit behind the item target's selector byte
// (0 "item_list.txt", 1 "item_proto", 2 "itemdesc.txt", 3 "item_scale.txt"); the tables are
// written with the tests' table builder, the text files as the item tools write them and the
// ways they go wrong.
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/SeedCorpora.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace {

using namespace std::string_view_literals;
using testsupport::SeedBytes;

SeedBytes Selected(uint8_t reader, std::string_view file) {
    const uint8_t selector[] = {reader};
    return testsupport::Join({selector, testsupport::Bytes(file)});
}

void WriteItemFiles(testsupport::SeedCorpora& seeds) {
    using namespace itemtest;
    seeds.Add("ItemFiles", "empty", SeedBytes{});
    // Lists of three, four and five fields, quotes, a quote left open, a vnum at the top.
    seeds.Add("ItemFiles", "list",
              Selected(0,
                       "10\tWEAPON\ticon/item/00010.tga\n11\tWEAPON\ticon/b.tga\td:/dorn work/item/b.gr2\n"
                       "12\tX\t\"a b\"\tc\td\n13\t\"open\n\t\t\n4294967295\tETC\tz.tga\n"));
    // Range records, two of one name, a name without its terminator.
    const std::vector<SItemTable> records = {MakeRecord(10, "sword", 9), MakeRecord(20, "sword"),
                                             MakeRecord(50300, "ring", 100),
                                             MakeRecord(60, "a name far longer than its twenty-five bytes")};
    const std::string current = MakeItemProto(records);
    seeds.Add("ItemFiles", "table_current", Selected(1, current));
    seeds.Add("ItemFiles", "table_older", Selected(1, MakeItemProto(records, EForm::TIPT)));
    seeds.Add("ItemFiles", "table_count_past_records", Selected(1, MakeItemProto(records, EForm::TIPX, nullptr, 1000)));
    seeds.Add("ItemFiles", "table_cut_data", Selected(1, std::string_view(current).substr(0, current.size() - 20)));
    // The header: fourcc, version, stride, count, then the data size (offset 16).
    seeds.Add("ItemFiles", "table_data_size_past_file", Selected(1, WithHeaderWord(current, 16, 0x7FFFFFFF)));
    seeds.Add("ItemFiles", "table_wrong_version", Selected(1, WithHeaderWord(current, 4, 2)));
    // Descriptions: quotes, an open quote, a short line, blank and tab-only lines.
    seeds.Add("ItemFiles", "desc",
              Selected(2, "1\tname\t\"quoted text\"\t\"summary\"\n1000\tx\t\"\t\n1000\n\n\t\t\t\t\t\n99\ta\tb\tc\n"));
    // Scales of several jobs and sexes, numbers out of range and not numbers, a short line, a
    // vnum at the top of the range, an unknown job and a field too many.
    seeds.Add("ItemFiles", "scale",
              Selected(3,
                       "1\tJOB_WARRIOR\tM\t100\t100\t100\t0\t0\t0\n1000\tJOB_SURA\tF\t1e40\t-5\tnan\t1.5\t2\t3\n"
                       "5\tJOB_SHAMAN\n4294967295\tJOB_ASSASSIN\tF\t1\t2\t3\t4\t5\t6\n"
                       "7\tOTHER\tX\t1\t1\t1\t1\t1\t1\textra\n"));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, WriteItemFiles); }
