// Seeds of the monster table target, written with the table writer: a table of three records
// (a duplicate vnum, a name filling its field, a tint), a count past and below its records, a
// block of 257 bytes, files cut inside the header and inside the block, a wrong fourcc, a block
// made with another key, and the empty input.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/SeedCorpora.h"
#include "tools/tables/MobProtoWriter.h"

namespace {

using tablestool::SMobRecord;

void WriteSeeds(testsupport::SeedCorpora& seeds) {
    seeds.Add("MobProto", "empty", testsupport::SeedBytes{});
    SMobRecord wolf{.vnum = 101, .name = "Wolf", .rank = 2, .level = 12, .maxHP = 800, .clickEventType = 1};
    SMobRecord boss{.vnum = 2493, .name = std::string(30, 'B'), .rank = 5, .tintColor = 0xFF00FF00};
    SMobRecord again{.vnum = 101, .name = "Wolf again", .type = 2};
    const std::vector<uint8_t> table = tablestool::WriteMobProto({wolf, boss, again});
    seeds.Add("MobProto", "table", table);

    std::vector<uint8_t> records;
    for (const SMobRecord& record : {wolf, boss}) {
        const std::vector<uint8_t> bytes = tablestool::EncodeMobRecord(record);
        records.insert(records.end(), bytes.begin(), bytes.end());
    }
    seeds.Add("MobProto", "count_past_records", tablestool::WriteMobProtoFile(records, 3));
    seeds.Add("MobProto", "count_below_records", tablestool::WriteMobProtoFile(records, 1));
    std::vector<uint8_t> odd = records;
    odd.resize(257);
    seeds.Add("MobProto", "block_of_257", tablestool::WriteMobProtoFile(odd, 1));
    seeds.Add("MobProto", "cut_in_header", std::vector<uint8_t>(table.begin(), table.begin() + 9));
    seeds.Add("MobProto", "cut_in_block", std::vector<uint8_t>(table.begin(), table.end() - 5));
    std::vector<uint8_t> fourCC = table;
    fourCC[0] = 'X';
    seeds.Add("MobProto", "wrong_fourcc", fourCC);
    const uint8_t otherKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe,
                                  0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    seeds.Add("MobProto", "other_key", tablestool::WriteMobProtoFile(records, 2, otherKey));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, WriteSeeds); }
