// What loading the monster table costs against the work it cannot avoid: a generated
// "mob_proto" of 5,000 records (the bytes the client does not read filled with varied values,
// so the block compresses about as real tables do) in an in-memory pack. Side by side in every
// iteration: the load (LoadNonPlayerData, then Clear to start again), and the reference, which
// reads the same file through the packs and deciphers and decompresses its block. The ratio
// "decode/load" is the reference's time over the load's; 0.5 means the load takes twice as long.
// Run: build/client/player/client_player_mob_proto_benchmark (flags as Google Benchmark's).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/player/PythonNonPlayer.h"
#include "engine/base/Constants.h"
#include "engine/base/LZObject.h"
#include "engine/base/MappedFile.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/SideBySide.h"
#include "tools/tables/MobProtoWriter.h"

namespace {

constexpr uint32_t kRecordCount = 5000;
constexpr const char* kTableName = "locale/bench/mob_proto";
constexpr size_t kHeaderSize = 12;

// The records: the client's fields as a table has them, the other bytes small numbers that
// repeat from record to record the way monster data does.
std::string MakeTable() {
    std::vector<uint8_t> bytes;
    uint32_t state = 12345;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (uint32_t i = 0; i < kRecordCount; ++i) {
        tablestool::SMobRecord record;
        record.vnum = 101 + i;
        record.name = "Monster " + std::to_string(i);
        record.rank = static_cast<uint8_t>(i % 6);
        record.level = static_cast<uint8_t>(1 + i % 120);
        record.exp = 50 * (i % 300);
        record.maxHP = 100 + 17 * (i % 997);
        record.damageMin = 10 + i % 90;
        record.damageMax = 20 + i % 180;
        record.clickEventType = static_cast<uint8_t>(i % 5);
        record.tintColor = i % 40 == 0 ? 0xFF00FF00 : 0;
        std::vector<uint8_t> encoded = tablestool::EncodeMobRecord(record);
        for (size_t at : {4, 5, 6, 7, 8, 110, 111, 120, 121, 150, 151, 160, 170, 230, 231, 240})
            encoded[at] = static_cast<uint8_t>((next() >> 24) % 16);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    const std::vector<uint8_t> file = tablestool::WriteMobProtoFile(bytes, kRecordCount);
    return std::string(file.begin(), file.end());
}

struct World {
    CLZO lzo;
    std::unique_ptr<testsupport::PackedFiles> packs;
    CPythonNonPlayer table;
    size_t fileSize = 0;

    World() {
        const std::string file = MakeTable();
        fileSize = file.size();
        packs = std::make_unique<testsupport::PackedFiles>(testsupport::PackedFiles::TEntries{{kTableName, file}});
        if (!packs->IsReady() || !table.LoadNonPlayerData(kTableName) || table.GetRecordCount() != kRecordCount) {
            std::fprintf(stderr, "cannot load the generated table\n");
            std::exit(1);
        }
        table.Clear();
        std::printf("mob_proto of %u records: %zu bytes, %u decoded\n", kRecordCount, fileSize,
                    kRecordCount * static_cast<unsigned>(TMobTable::kRecordSize));
    }
};

World& GetWorld() {
    static World* world = new World;  // lives to the end of the program
    return *world;
}

void BM_LoadAgainstDecode(benchmark::State& state) {
    World& world = GetWorld();
    const auto load = [&] {
        const bool loaded = world.table.LoadNonPlayerData(kTableName);
        world.table.Clear();
        return loaded;
    };
    const auto decode = [&] {
        CMappedFile file;
        const void* data = nullptr;
        if (!world.packs->Manager().Get(file, kTableName, &data) || file.Size() < kHeaderSize) return false;
        LZObject object;
        const bool decoded = CLZO::Decompress(object, static_cast<const uint8_t*>(data) + kHeaderSize,
                                              file.Size() - kHeaderSize, constants::kMobProtoKey);
        benchmark::DoNotOptimize(object.GetBuffer());
        return decoded;
    };
    load();
    decode();
    testsupport::SideBySide sides(testsupport::SideBySideClock::Cpu, {"load", "decode"}, world.fileSize);
    for (auto _ : state) sides.RunEach(state, {load, decode});
    sides.Report(state, {{"decode/load", 0, 1}});
}

BENCHMARK(BM_LoadAgainstDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSideBySideBenchmarks(argc, argv, 15); }
