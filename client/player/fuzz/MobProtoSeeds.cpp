// Seeds of the monster table target, written with the table writer, behind the target's selector
// byte (even: a whole file; odd: a count and decoded records that the target packs itself).
// Files: a table of three records (a duplicate vnum, a name filling its field, a tint), a count
// past and below its records, a block of 257 bytes, files cut inside the header and inside the
// block, a wrong fourcc, a block made with another key, and the empty input. Records: the same
// records with their count, a count past them and 257 bytes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/support/SeedCorpora.h"
#include "tools/tables/MobProtoWriter.h"

namespace {

using tablestool::SMobRecord;
using testsupport::SeedBytes;

SeedBytes File(std::span<const uint8_t> file) {
    const uint8_t selector[] = {0};
    return testsupport::Join({selector, file});
}

SeedBytes Records(uint32_t count, std::span<const uint8_t> records) {
    const uint8_t selector[] = {1};
    return testsupport::Join({selector, testsupport::LE32(count), records});
}

void WriteSeeds(testsupport::SeedCorpora& seeds) {
    seeds.Add("MobProto", "empty", SeedBytes{});
    SMobRecord wolf{.vnum = 101, .name = "Wolf", .rank = 2, .level = 12, .maxHP = 800, .clickEventType = 1};
    SMobRecord boss{.vnum = 2493, .name = std::string(30, 'B'), .rank = 5, .tintColor = 0xFF00FF00};
    SMobRecord again{.vnum = 101, .name = "Wolf again", .type = 2};
    const std::vector<uint8_t> table = tablestool::WriteMobProto({wolf, boss, again});
    seeds.Add("MobProto", "table", File(table));

    std::vector<uint8_t> records;
    for (const SMobRecord& record : {wolf, boss}) {
        const std::vector<uint8_t> bytes = tablestool::EncodeMobRecord(record);
        records.insert(records.end(), bytes.begin(), bytes.end());
    }
    seeds.Add("MobProto", "count_past_records", File(tablestool::WriteMobProtoFile(records, 3)));
    seeds.Add("MobProto", "count_below_records", File(tablestool::WriteMobProtoFile(records, 1)));
    std::vector<uint8_t> odd = records;
    odd.resize(257);
    seeds.Add("MobProto", "block_of_257", File(tablestool::WriteMobProtoFile(odd, 1)));
    seeds.Add("MobProto", "cut_in_header", File(std::span(table).first(9)));
    seeds.Add("MobProto", "cut_in_block", File(std::span(table).first(table.size() - 5)));
    std::vector<uint8_t> fourCC = table;
    fourCC[0] = 'X';
    seeds.Add("MobProto", "wrong_fourcc", File(fourCC));
    const uint8_t otherKey[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe,
                                  0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    seeds.Add("MobProto", "other_key", File(tablestool::WriteMobProtoFile(records, 2, otherKey)));
    seeds.Add("MobProto", "records", Records(2, records));
    seeds.Add("MobProto", "records_count_past", Records(3, records));
    seeds.Add("MobProto", "records_257_bytes", Records(1, odd));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, WriteSeeds); }
