// What loading the item table costs per record beyond decoding its block. The table is a
// generated "item_proto" of 30,000 records (names shared by five records each, every fiftieth a
// range record) in an in-memory pack that holds icons for a tenth of them, so the icon
// fallbacks run as they do on real data. The reference reads the file and decodes its block;
// the load does that and builds the items. At the end the difference is printed per record (the
// median of the repetitions when there are several).
// Run: build/world/actor/world_actor_item_table_benchmark --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Constants.h"
#include "engine/base/LZObject.h"
#include "engine/base/MappedFile.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/model/GraphicThing.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PackedFiles.h"
#include "world/actor/ItemManager.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace {

constexpr uint32_t kRecordCount = 30000;
constexpr const char* kTableName = "locale/bench/item_proto";

struct World {
    CLZO lzo;
    CResourceManager resources;
    std::unique_ptr<testsupport::PackedFiles> packs;
    CItemManager items;

    World() {
        resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        resources.RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
        std::vector<SItemTable> records;
        testsupport::PackedFiles::TEntries entries;
        for (uint32_t i = 0; i < kRecordCount; ++i) {
            const uint32_t vnum = 100 + i;
            SItemTable record = itemtest::MakeRecord(vnum, "item name " + std::to_string(i / 5), i % 50 == 0 ? 5 : 0);
            record.bType = static_cast<uint8_t>(i % 30);
            record.alValues[0] = static_cast<int32_t>(i);
            records.push_back(record);
            if (vnum % 10 == 0) {
                char icon[32];
                std::snprintf(icon, sizeof icon, "icon/item/%05u.tga", vnum);
                entries.emplace_back(icon, "icon");
            }
        }
        entries.emplace_back(kTableName, itemtest::MakeItemProto(records));
        packs = std::make_unique<testsupport::PackedFiles>(entries);
        if (!packs->IsReady() || !items.LoadItemTable(kTableName) || items.GetItemCount() != kRecordCount) {
            std::fprintf(stderr, "cannot load the generated table\n");
            std::exit(1);
        }
        items.Destroy();
    }

    ~World() {
        items.Destroy();
        CItemData::DestroyPool();
        resources.__DestroyResourceMap();
    }
};

std::unique_ptr<World> g_world;

World& GetWorld() {
    if (!g_world) g_world = std::make_unique<World>();
    return *g_world;
}

void BM_DecodeItemTableBlock(benchmark::State& state) {
    World& world = GetWorld();
    for (auto _ : state) {
        CMappedFile file;
        const void* data = nullptr;
        if (!world.packs->Manager().Get(file, kTableName, &data)) state.SkipWithError("no table");
        // The current form's header is 20 bytes; the block follows it.
        LZObject object;
        const uint8_t* block = static_cast<const uint8_t*>(data) + 20;
        if (!CLZO::Decompress(object, block, file.Size() - 20, constants::kItemProtoKey))
            state.SkipWithError("cannot decode");
        benchmark::DoNotOptimize(object.GetBuffer());
    }
}

void BM_LoadItemTable(benchmark::State& state) {
    World& world = GetWorld();
    for (auto _ : state) {
        if (!world.items.LoadItemTable(kTableName)) state.SkipWithError("load failed");
        state.PauseTiming();
        world.items.Destroy();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_DecodeItemTableBlock)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadItemTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the runs as usual, then the load's cost beyond the decode per record, in real time and
// in the processor time of the process (steadier on a busy machine).
class PerRecordReporter : public CMedianReporter {
public:
    void Finalize() override {
        CMedianReporter::Finalize();
        const STimes decode = Median("BM_DecodeItemTableBlock"), load = Median("BM_LoadItemTable");
        if (decode.real <= 0 || load.real <= 0) return;
        const double perRecord = 1e-3 / kRecordCount;  // nanoseconds a table to microseconds a record
        std::printf(
            "item table load beyond the decode: %.3f us per record real, %.3f us processor (load %.2f ms, decode "
            "%.2f ms real, %u records; load = %.2f x decode)\n",
            (load.real - decode.real) * perRecord, (load.cpu - decode.cpu) * perRecord, load.real / 1e6,
            decode.real / 1e6, kRecordCount, load.real / decode.real);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    PerRecordReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_world.reset();
    return 0;
}
