// What the ground items cost per frame: 500 landed items (a sword plate on one bone, on the
// recording device) scattered over a 2,000-unit square, and CPythonItem::Update with a pick
// ray that misses them all, so every item is updated and ray-tested. The reference is the
// picking work alone: the same 500 ray-box tests against the items' boxes and world matrices.
// The summary gives one update in microseconds, its share of a 60 fps frame (the aim is below
// 5 %) and the reference's time over the update's.
// Run: build/client/player/client_player_ground_item_benchmark
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/player/PythonItem.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/GraphicCollisionObject.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"
#include "platform/d3d8/RecordingDevice.h"
#include "tests/support/MedianReporter.h"
#include "tests/support/PackedFiles.h"
#include "tools/model/ModelWriter.h"
#include "world/actor/ItemManager.h"
#include "world/actor/tests/ItemProtoBuilder.h"

namespace {

// This one count drives the item creation, the count check, the reference matrices and the number
// in the summary.
constexpr int kItems = 500;
constexpr uint32_t kVnum = 10;
// This is 16666.7 microseconds, so an update of 500 microseconds prints as 3.00 %.
constexpr double kFrameBudgetMicroseconds = 1e6 / 60.0;
const char* const kModelFile = "d:/dorn work/bench/sword.gr2";

// Builds in memory a one-bone model: a 4 by 30 quad in the y = 0 plane, drawn as two triangles.
// Its bone box, (-2,-1,0) to (2,1,30), is the same box BM_RayBoxReference tests.
std::string SwordBytes() {
    gr::Skeleton skeleton;
    skeleton.name = "sword";
    gr::Bone grip;
    grip.name = "grip";
    grip.parentIndex = gr::NoParentBone;
    skeleton.bones = {grip};
    modeltool::ComputeInverseWorldRest(skeleton);
    modeltool::SMesh mesh;
    mesh.name = "blade";
    mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member;
    for (const D3DXVECTOR3& at :
         {D3DXVECTOR3(-2, 0, 0), D3DXVECTOR3(2, 0, 0), D3DXVECTOR3(-2, 0, 30), D3DXVECTOR3(2, 0, 30)}) {
        gr::Vertex vertex;
        vertex.position = at;
        vertex.normal = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
        mesh.vertices.push_back(vertex);
    }
    mesh.indices = {0, 1, 2, 2, 1, 3};
    mesh.boneBindings = {{"grip", {-2, -1, 0}, {2, 1, 30}}};
    mesh.materials = {0};
    mesh.triangleGroups = {{0, 0, 2}};
    modeltool::SModelFile file;
    file.materials = {{"blade", {}, {}, {}}};
    file.skeletons = {skeleton};
    file.meshes = {mesh};
    file.models = {{"sword", 0, {0}}};
    const std::vector<uint8_t> bytes = modeltool::WriteModelFile(file);
    return std::string(bytes.begin(), bytes.end());
}

struct World {
    D3DPtr<RecordingDevice> device;
    std::unique_ptr<CStateManager> states;
    CTimer timer;
    CResourceManager resources;
    std::unique_ptr<testsupport::PackedFiles> packs;
    CItemManager items;
    CPythonItem ground;
    std::vector<D3DXMATRIX> matrices;

    // The device is set up before the state manager and CGraphicBase::Device. The gr2 factory and
    // the packed model file are registered before the item data asks for its drop model.
    World() {
        device.Reset(RecordingDevice::Create());
        CGraphicBase::Device = device.Get();
        states = std::make_unique<CStateManager>(device.Get());
        CreateDeformVertexBufferPool();
        timer.SetRealTimeMode(false);
        resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        packs =
            std::make_unique<testsupport::PackedFiles>(testsupport::PackedFiles::TEntries{{kModelFile, SwordBytes()}});
        CItemData* item = items.MakeItemData(kVnum);
        item->SetDefaultItemData("d:/dorn work/bench/icon.tga", kModelFile);
        SItemTable table = itemtest::MakeRecord(kVnum, "sword");
        table.bType = CItemData::ITEM_TYPE_WEAPON;
        item->SetItemTableData(table);
        // A null drop model means the model failed to load, so every timing after this would be
        // meaningless.
        if (!item->GetDropModel()) Fail("the drop model does not load");

        // Dropped on a grid, then frames until every item has landed.
        for (int i = 0; i < kItems; ++i)
            ground.CreateItem(static_cast<uint32_t>(i + 1), kVnum, 0, static_cast<float>(i % 23) * 90.0f,
                              static_cast<float>(i / 23) * 90.0f, 0.0f);
        // IDs run 1..500 on a grid of 23 columns by 22 rows spaced 90 units apart. For example, i
        // = 499 gets column 16 and row 21, which is (1440, 1890). This check confirms that every
        // CreateItem added an item.
        if (ground.GetGroundItemCount() != kItems) Fail("the items are not on the ground");
        // Thirty advanced frames let the items land before anything is measured.
        for (int frame = 0; frame < 30; ++frame) {
            timer.Advance();
            ground.Update(POINT{0, 0});
        }
        // The pick ray passes above them all.
        CGraphicBase::PickRayOrigin = D3DXVECTOR3(-100.0f, 100.0f, 500.0f);
        CGraphicBase::PickRayDirection = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
        uint32_t picked = 0;
        ground.Update(POINT{0, 0});
        if (ground.GetPickedItemID(&picked)) Fail("the ray hits an item");
        // The transforms are taken after landing, in ID order, so the reference tests exactly the
        // boxes Update tests.
        for (int i = 0; i < kItems; ++i) matrices.push_back(ground.GetGroundItemModel(i + 1)->GetTransform());
    }

    // Items and item data are torn down before the pools and systems they use, and the packs
    // before the resource map. The device is detached last, after the state manager.
    ~World() {
        ground.Destroy();
        items.Destroy();
        CItemData::DestroyPool();
        DestroyDeformVertexBufferPool();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        packs.reset();
        resources.__DestroyResourceMap();
        CTextFileLoader::DestroySystem();
        states.reset();
        CGraphicBase::Device = nullptr;
    }

    // exit skips all destructors, including those of a World that is only half built.
    static void Fail(const char* what) {
        std::fprintf(stderr, "GroundItemBench: %s\n", what);
        std::exit(1);
    }
};

// A global because the benchmark functions take only their State. It is built after
// benchmark::Initialize has handled the command line.
std::unique_ptr<World> g_world;

void BM_GroundItemUpdate(benchmark::State& state) {
    for (auto _ : state) {
        g_world->timer.Advance();
        // The pick ray globals set in World stay unchanged, so every frame still misses all 500
        // items.
        g_world->ground.Update(POINT{400, 300});
        // Keeps the update's writes from being optimised away.
        benchmark::ClobberMemory();
    }
}

void BM_RayBoxReference(benchmark::State& state) {
    for (auto _ : state) {
        int hits = 0;
        for (const D3DXMATRIX& matrix : g_world->matrices) {
            float u = 0.0f, v = 0.0f, distance = 0.0f;
            // Each result is added into hits, which should stay 0 since the ray misses.
            hits += CGraphicCollisionObject::IntersectCube(matrix, -2.0f, -1.0f, 0.0f, 2.0f, 1.0f, 30.0f,
                                                           CGraphicBase::PickRayOrigin, CGraphicBase::PickRayDirection,
                                                           &u, &v, &distance);
        }
        benchmark::DoNotOptimize(hits);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The reporter takes the median of the five repetitions.
    benchmark::RegisterBenchmark("BM_GroundItemUpdate", BM_GroundItemUpdate)
        ->Repetitions(5)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RayBoxReference", BM_RayBoxReference)
        ->Repetitions(5)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    g_world = std::make_unique<World>();
    CMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Dividing by 1000 gives the microseconds the summary prints.
    const double update = reporter.Median("BM_GroundItemUpdate").cpu / 1e3;
    const double reference = reporter.Median("BM_RayBoxReference").cpu / 1e3;
    // When the update's time is 0, the summary is skipped, which avoids division by zero.
    if (update > 0.0)
        std::printf(
            "\nUpdate with picking over %d ground items: %.1f microseconds, %.2f %% of a 60 fps frame "
            "(aim: below 5 %%); ray-box tests alone / update: %.2f\n",
            kItems, update, update / kFrameBudgetMicroseconds * 100.0, reference / update);
    benchmark::Shutdown();
    // The world is destroyed only after the benchmark library has shut down.
    g_world.reset();
    return 0;
}
