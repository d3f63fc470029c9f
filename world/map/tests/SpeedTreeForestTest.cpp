// The tree forest on the recording device: main trees by key and their instances, who deletes
// what (an instance an actor holds outlives the map's Clear), wind, bounds and collision, the
// leaf buffers, the grouping of draws by type, the parts that are skipped, the single-tree
// passes, and the failures of loading, computing and making instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Hash.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "world/actor/ActorInstance.h"
#include "world/map/SpeedTreeForestDirectX8.h"
#include "world/map/tests/TerrainFixture.h"

namespace {

// The pine and the elm are served the same frondless bytes and differ only in folder, so any
// difference between them comes from the textures their folders hold.
constexpr const char* kPine = "tree/pine.spt";  // without fronds
constexpr const char* kPalm = "tree/palm.spt";  // with fronds
constexpr const char* kElm = "bare/elm.spt";    // in a folder without textures
constexpr uint32_t kPineKey = 1001;             // a property CRC
constexpr uint32_t kPalmKey = 2002;
constexpr uint32_t kElmKey = 3003;

// Bytes of a tree file whose tree has fronds, or has none.
std::string TreeBytes(bool withFronds) {
    // Tries "tree file 0", "tree file 1" and so on, up to 500 names, and returns the first one the
    // runtime both loads and computes whose frond count matches the request. It returns an empty
    // string if none of the 500 matches, which SetUp rejects.
    for (int i = 0; i < 500; ++i) {
        const std::string bytes = "tree file " + std::to_string(i);
        CSpeedTreeRT tree;
        if (!tree.LoadTree(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())) ||
            !tree.Compute(nullptr, 1, true))
            continue;
        CSpeedTreeRT::SGeometry geometry;
        tree.GetGeometry(geometry, CSpeedTreeRT::kFrondGeometry, -1, 0);
        // A tree counts as having fronds only with more than one frond vertex, so a count of 0 or
        // 1 means no fronds.
        if ((geometry.fronds.vertexCount > 1) == withFronds) return bytes;
    }
    return {};
}

// The key an actor's tree is made under is the case CRC32 of its file name, which is what the
// actor test computes as well. Using it here puts a map tree and an actor tree of the same file
// under different keys.
uint32_t ActorKey(const char* fileName) { return GetCaseCRC32(fileName, std::char_traits<char>::length(fileName)); }

class SpeedTreeForestTest : public maptest::TerrainFixture {
protected:
    // Pine and elm get the frondless bytes and the palm gets the frond bytes. Textures exist only
    // under tree/, so the elm's bare/ folder has none.
    void SetUp() override {
        TerrainFixture::SetUp();
        const std::string withoutFronds = TreeBytes(false), withFronds = TreeBytes(true);
        ASSERT_FALSE(withoutFronds.empty());
        ASSERT_FALSE(withFronds.empty());
        maptool::CMapFiles files;
        files.Add(kPine, std::vector<uint8_t>(withoutFronds.begin(), withoutFronds.end()));
        files.Add(kPalm, std::vector<uint8_t>(withFronds.begin(), withFronds.end()));
        files.Add(kElm, std::vector<uint8_t>(withoutFronds.begin(), withoutFronds.end()));
        files.Add("tree/branch.dds", maptool::EncodeDds32(maptool::MakeCheckerImage(8, 4, 0xFF603010, 0xFF805020)));
        files.Add("tree/composite.dds", maptool::EncodeDds32(maptool::MakeCheckerImage(16, 4, 0xFF20A020, 0)));
        ASSERT_NO_FATAL_FAILURE(Serve(files));

        // The culling and camera managers are made before the forest, and so exist before any
        // instance is created.
        m_culling = std::make_unique<CCullingManager>();
        m_cameras = std::make_unique<CCameraManager>();
        CScreen::SetPerspective(40.0f, 4.0f / 3.0f, 100.0f, 50000.0f);
        CScreen::SetEyeCamera(0.0f, -3000.0f, 800.0f, 0.0f, 0.0f, 500.0f, 0.0f, 0.0f, 1.0f);
        m_forest = std::make_unique<CSpeedTreeForestDirectX8>();
        m_forest->SetRenderingDevice(CGraphicBase::Device);
        // Clearing here means BuffersMade and the device counts in each test see only what that
        // test creates, not what setup did.
        Device().ClearCalls();
    }

    // The forest goes first so that its trees release their buffers and collision shapes while the
    // device and collision system still exist. The runtime's static settings that tests change,
    // the forced leaf count and the self-shadow stage, are then put back before the next test.
    void TearDown() override {
        m_forest.reset();
        CBaseCollisionInstance::DestroySystem();
        CSpeedTreeRT::ForceLeafCount(-1);
        CSpeedTreeWrapper::SetSelfShadowStage(true);
        m_cameras.reset();
        m_culling.reset();
        TerrainFixture::TearDown();
    }

    CStateManager& States() { return CStateManager::Instance(); }

    // The forest drawn in a scene, and the calls it made.
    std::vector<RecordedCall> Render(uint32_t flags = CSpeedTreeForestDirectX8::kRenderAll) {
        Device().ClearCalls();
        EXPECT_TRUE(States().BeginScene());
        m_forest->Render(flags);
        States().EndScene();
        return Device().Calls();
    }

    // The pointers point into the calls vector, so they are valid only while that vector lives,
    // and they keep the order of the record.
    static std::vector<const RecordedCall*> Of(const std::vector<RecordedCall>& calls, D3DCall kind) {
        std::vector<const RecordedCall*> found;
        for (const RecordedCall& call : calls)
            if (call.call == kind) found.push_back(&call);
        return found;
    }

    // The lengths of the vertex buffers made in the format since the calls were last cleared.
    std::vector<DWORD> BuffersMade(DWORD format) {
        std::vector<DWORD> lengths;
        for (const RecordedCall* call : Device().CallsOf(D3DCall::CreateVertexBuffer))
            if (call->Arg(2) == format) lengths.push_back(call->Arg(0));
        return lengths;
    }

    std::unique_ptr<CCullingManager> m_culling;
    std::unique_ptr<CCameraManager> m_cameras;
    std::unique_ptr<CSpeedTreeForestDirectX8> m_forest;
};

TEST_F(SpeedTreeForestTest, PlacementsOfOneKeyShareAMainTreeAndAnActorsTreeOfTheSameFileIsAnotherType) {
    CSpeedTreeWrapper* first = m_forest->CreateInstance(100.0f, -200.0f, 0.0f, kPineKey, kPine);
    CSpeedTreeWrapper* second = m_forest->CreateInstance(900.0f, -200.0f, 0.0f, kPineKey, kPine);
    // This uses the same file as the pine but a different key, so it gets a main tree of its own
    // and not a third instance of the pine's.
    CSpeedTreeWrapper* actorTree = m_forest->CreateInstance(0.0f, 0.0f, 0.0f, ActorKey(kPine), kPine);
    ASSERT_TRUE(first && second && actorTree);

    CSpeedTreeWrapper* pine = m_forest->GetMainTree(kPineKey);
    ASSERT_NE(pine, nullptr);
    EXPECT_EQ(first->GetMainTree(), pine);
    EXPECT_EQ(second->GetMainTree(), pine);
    // The main tree lists its instances in the order they were created.
    EXPECT_EQ(pine->GetInstances(), (std::vector<CSpeedTreeWrapper*>{first, second}));
    EXPECT_NE(actorTree->GetMainTree(), pine);
    EXPECT_EQ(actorTree->GetMainTree(), m_forest->GetMainTree(ActorKey(kPine)));
    EXPECT_EQ(m_forest->GetTreeTypeCount(), 2u);
    // One set of buffers per type, none per instance.
    EXPECT_EQ(BuffersMade(CSpeedTreeWrapper::kBranchVertexFormat).size(), 2u);

    EXPECT_EQ(first->GetType(), 0x8AC9F7A6u);
    // Each instance is given a culling node when it is created.
    EXPECT_NE(first->GetCullingNode(), nullptr);
    EXPECT_EQ(first->GetPosition(), D3DXVECTOR3(100.0f, -200.0f, 0.0f));
}

TEST_F(SpeedTreeForestTest, DeletingAnInstanceKeepsItsMainTreeUntilClearWhichFreesItsBuffers) {
    // The baseline is taken before loading, so the increase that follows is due to the pine's main
    // tree alone.
    const UINT before = Device().LiveResourceCount();
    CSpeedTreeWrapper* tree = m_forest->CreateInstance(0.0f, 0.0f, 0.0f, kPineKey, kPine);
    ASSERT_NE(tree, nullptr);
    const UINT loaded = Device().LiveResourceCount();
    EXPECT_GT(loaded, before);

    // Deleting the last instance leaves the main tree and its buffers in place, and deleting a
    // null instance does nothing.
    m_forest->DeleteInstance(tree);
    m_forest->DeleteInstance(nullptr);
    EXPECT_NE(m_forest->GetMainTree(kPineKey), nullptr);
    EXPECT_TRUE(m_forest->GetMainTree(kPineKey)->GetInstances().empty());
    EXPECT_EQ(Device().LiveResourceCount(), loaded);

    // Only Clear drops the main tree from the key map and frees its device resources.
    m_forest->Clear();
    EXPECT_EQ(m_forest->GetMainTree(kPineKey), nullptr);
    EXPECT_EQ(m_forest->GetTreeTypeCount(), 0u);
    EXPECT_LT(Device().LiveResourceCount(), loaded);
}

TEST_F(SpeedTreeForestTest, AnInstanceHeldOutsideTheMapSurvivesClearAndIsDeletedCleanlyLater) {
    CSpeedTreeWrapper* areaTree = m_forest->CreateInstance(0.0f, 0.0f, 0.0f, kPineKey, kPine);
    CSpeedTreeWrapper* actorTree = m_forest->CreateInstance(500.0f, 0.0f, 0.0f, kPineKey, kPine);
    ASSERT_TRUE(areaTree && actorTree);
    const UINT loaded = Device().LiveResourceCount();

    // The map goes: its area deletes its tree, then the forest is cleared; the actor stays.
    m_forest->DeleteInstance(areaTree);
    // The forest forgets the key, but the main tree's resources stay alive because actorTree still
    // refers to it, so the live count does not change.
    m_forest->Clear();
    EXPECT_EQ(m_forest->GetMainTree(kPineKey), nullptr);
    EXPECT_EQ(Device().LiveResourceCount(), loaded);

    // The actor's tree still moves and draws; a new map's tree of the key is a new type.
    m_forest->MoveInstance(actorTree, 700.0f, 50.0f, 10.0f);
    EXPECT_EQ(actorTree->GetPosition(), D3DXVECTOR3(700.0f, 50.0f, 10.0f));
    // Both collision shapes remain with the moved instance after the move.
    EXPECT_EQ(actorTree->GetCollisionInstanceCount(), 2u);
    std::vector<RecordedCall> calls = Render(CSpeedTreeForestDirectX8::kRenderBranches);
    // The released main tree still draws its remaining instance through the forest: one branch
    // draw.
    ASSERT_EQ(Of(calls, D3DCall::DrawIndexedPrimitive).size(), 1u);
    // After Clear the key is free again, so this creates a fresh main tree instead of reusing the
    // released one.
    CSpeedTreeWrapper* newTree = m_forest->CreateInstance(0.0f, 0.0f, 0.0f, kPineKey, kPine);
    ASSERT_NE(newTree, nullptr);
    EXPECT_NE(newTree->GetMainTree(), actorTree->GetMainTree());

    // The actor lets its tree go last: the released main tree goes with it.
    const UINT withNewMap = Device().LiveResourceCount();
    // Deleting the last instance of a released main tree frees that main tree's resources too, and
    // only newTree is left to draw.
    m_forest->DeleteInstance(actorTree);
    EXPECT_LT(Device().LiveResourceCount(), withNewMap);
    calls = Render(CSpeedTreeForestDirectX8::kRenderBranches);
    EXPECT_EQ(Of(calls, D3DCall::DrawIndexedPrimitive).size(), 1u);
}

TEST_F(SpeedTreeForestTest, ActorsOfTreeRacesStandAsTreesOfTheForestThatMoveAndGoWithThem) {
    // The forest registers itself as the process-wide forest for actor trees while it exists.
    ASSERT_EQ(IActorTreeForest::GetActorTreeForest(), m_forest.get());
    const uint32_t key = GetCaseCRC32(kPine, std::string(kPine).size());
    {
        CActorInstance actor;
        // The actor's pixel y of -40 becomes a tree y of 40, so the y axis is flipped between the
        // two.
        actor.SetPixelPosition(D3DXVECTOR3(300.0f, -40.0f, 0.0f));
        actor.SetTree(kPine);
        CSpeedTreeWrapper* mainTree = m_forest->GetMainTree(key);
        ASSERT_NE(mainTree, nullptr);
        ASSERT_EQ(mainTree->GetInstances().size(), 1u);
        CSpeedTreeWrapper* tree = mainTree->GetInstances().front();
        EXPECT_EQ(tree->GetPosition(), D3DXVECTOR3(300.0f, 40.0f, 0.0f));
        EXPECT_EQ(tree->GetCollisionInstanceCount(), 2u);
        actor.SetPixelPosition(D3DXVECTOR3(600.0f, -40.0f, 5.0f));
        EXPECT_EQ(tree->GetPosition(), D3DXVECTOR3(600.0f, 40.0f, 5.0f));
        // Calling SetTree again replaces the tree, so the main tree still has exactly one
        // instance.
        actor.SetTree(kPine);  // a new tree in place of the old one
        EXPECT_EQ(mainTree->GetInstances().size(), 1u);
    }
    // Destroying the actor at the end of the scope deletes its tree from the main tree.
    EXPECT_TRUE(m_forest->GetMainTree(key)->GetInstances().empty());

    // What is not one of the forest's trees is neither moved nor deleted.
    CGraphicThingInstance thing;
    m_forest->MoveActorTree(&thing, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    m_forest->DeleteActorTree(&thing);
    m_forest->DeleteActorTree(nullptr);
    EXPECT_EQ(thing.GetPosition(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

TEST_F(SpeedTreeForestTest, TheSameWindStrengthTwiceTouchesNoInstance) {
    CSpeedTreeWrapper* tree = m_forest->CreateInstance(0.0f, 0.0f, 0.0f, kPineKey, kPine);
    ASSERT_NE(tree, nullptr);
    CSpeedTreeRT::SetTime(0.6f);  // the leaves lean well away from upright
    // Copies leaf layer 0's card corners: 12 floats per card, that is four corners of x, y and z.
    auto corners = [&] {
        CSpeedTreeRT::SGeometry geometry;
        tree->GetSpeedTree().GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry);
        const CSpeedTreeRT::SGeometry::SLeaf& layer = geometry.leaves[0];
        return std::vector<float>(layer.cardCorners, layer.cardCorners + 12 * layer.cardCount);
    };
    // A new tree rocks at strength 1 while the forest's strength starts at 0.
    const std::vector<float> rocking = corners();
    // The forest's strength is already 0, so setting 0 again changes nothing and the tree keeps
    // rocking at its own strength of 1.
    m_forest->SetWindStrength(0.0f);
    EXPECT_EQ(corners(), rocking);

    // A new value is passed on to every instance, so the cards move away from the strength-1
    // shape.
    m_forest->SetWindStrength(0.5f);
    const std::vector<float> gentle = corners();
    EXPECT_NE(gentle, rocking);
    tree->SetWindStrength(1.0f);
    // The same value as before does not reach the instance, so the strength of 1 set on the tree
    // itself survives.
    m_forest->SetWindStrength(0.5f);
    EXPECT_EQ(corners(), rocking);
    EXPECT_EQ(m_forest->GetWindStrength(), 0.5f);
}

TEST_F(SpeedTreeForestTest, BoundsFollowTheRuntimeBoxAndCollisionShapesStandAtTheTree) {
    CSpeedTreeWrapper* tree = m_forest->CreateInstance(100.0f, -200.0f, 50.0f, kPineKey, kPine);
    ASSERT_NE(tree, nullptr);
    const float* box = tree->GetTreeBoundingBox();
    // The box holds the minimum x, y, z at indices 0 to 2 and the maximum at 3 to 5.
    const float width = box[3] - box[0], depth = box[4] - box[1], height = box[5] - box[2];
    ASSERT_GT(height, 0.0f);

    D3DXVECTOR3 centre;
    float radius = 0.0f;
    tree->GetBoundingSphere(centre, radius);
    // The sphere's centre is half the box height above the tree's base point. Its radius is 0.9
    // times half the box diagonal: for a box of 3 by 4 by 12 the diagonal is 13, which gives 0.9 ×
    // 6.5 = 5.85.
    EXPECT_EQ(centre, D3DXVECTOR3(100.0f, -200.0f, 50.0f + height / 2.0f));
    EXPECT_FLOAT_EQ(radius, 0.9f * std::sqrt(width * width + depth * depth + height * height) / 2.0f);

    D3DXVECTOR3 minimum, maximum;
    tree->GetBoundBox(&minimum, &maximum);
    // The bound box is centred on the position across x and y, and runs from the base z up to the
    // base plus the height.
    EXPECT_FLOAT_EQ(minimum.x, 100.0f - width / 2);
    EXPECT_FLOAT_EQ(maximum.y, -200.0f + depth / 2);
    EXPECT_FLOAT_EQ(minimum.z, 50.0f);
    EXPECT_FLOAT_EQ(maximum.z, 50.0f + height);

    // Rebuilding with a null argument still leaves one shape for each of the runtime's two
    // collision objects.
    tree->UpdateCollisionData(nullptr);
    ASSERT_EQ(tree->GetCollisionInstanceCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        CSpeedTreeRT::ECollisionType type;
        float position[3], dimensions[3];
        ASSERT_TRUE(tree->GetSpeedTree().GetCollisionObject(i, type, position, dimensions));
        // Each runtime object is given relative to the tree, so its shape stands at the tree
        // position plus that offset. A sphere keeps dimensions[0] as its radius and a cylinder
        // keeps dimensions[1] as its height.
        const D3DXVECTOR3 placed(100.0f + position[0], -200.0f + position[1], 50.0f + position[2]);
        CBaseCollisionInstance* shape = tree->GetCollisionInstance(i);
        if (type == CSpeedTreeRT::CollisionSphere) {
            auto* sphere = dynamic_cast<CSphereCollisionInstance*>(shape);
            ASSERT_NE(sphere, nullptr);
            EXPECT_EQ(sphere->GetAttribute().centre, placed);
            EXPECT_EQ(sphere->GetAttribute().radius, dimensions[0]);
        } else {
            auto* cylinder = dynamic_cast<CCylinderCollisionInstance*>(shape);
            ASSERT_NE(cylinder, nullptr);
            EXPECT_EQ(cylinder->GetAttribute().centre, placed);
            EXPECT_EQ(cylinder->GetAttribute().height, dimensions[1]);
        }
    }
}

TEST_F(SpeedTreeForestTest, CollisionObjectsBecomeSpheresAndCylindersAndBoxesAreSkipped) {
    const float position[3] = {1.0f, 2.0f, 3.0f}, dimensions[3] = {4.0f, 5.0f, 6.0f};
    const struct {
        CSpeedTreeRT::ECollisionType type;
        bool converted;
        uint32_t record;
    } cases[] = {{CSpeedTreeRT::CollisionSphere, true, SCollisionShapeData::TYPE_SPHERE},
                 {CSpeedTreeRT::CollisionCylinder, true, SCollisionShapeData::TYPE_CYLINDER},
                 {CSpeedTreeRT::CollisionBox, false, 0}};
    // A box is refused with false; for it only the return value is checked, not the record.
    for (const auto& c : cases) {
        SCollisionShapeData record;
        ASSERT_EQ(CSpeedTreeWrapper::ConvertCollisionObject(c.type, position, dimensions, record), c.converted);
        if (!c.converted) continue;
        EXPECT_EQ(record.type, c.record);
        EXPECT_EQ(record.position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(record.dimensions, D3DXVECTOR3(4.0f, 5.0f, 6.0f));
    }
}

TEST_F(SpeedTreeForestTest, EachLeafLevelHasABufferOf144BytesALeafOfItsOwnLeaves) {
    CSpeedTreeWrapper* tree = m_forest->CreateInstance(0.0f, 0.0f, 0.0f, kPineKey, kPine);
    ASSERT_NE(tree, nullptr);
    std::vector<DWORD> expected;
    // Every leaf LOD level gets one buffer sized at 144 bytes per leaf, which is six vertices (two
    // triangles) of 24 bytes each.
    for (int32_t level = 0; level < tree->GetSpeedTree().GetNumLeafLodLevels(); ++level) {
        CSpeedTreeRT::SGeometry geometry;
        tree->GetSpeedTree().GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry, -1, -1, level);
        expected.push_back(144 * geometry.leaves[0].leafCount);
    }
    ASSERT_EQ(expected.size(), 3u);
    // Higher levels hold fewer leaves, so level 0's buffer is the largest.
    EXPECT_GT(expected[0], expected[2]);
    EXPECT_EQ(BuffersMade(CSpeedTreeWrapper::kLeafVertexFormat), expected);
    // Leaf buffers are dynamic and live in system memory, unlike whatever pool the branch buffers
    // use.
    for (const RecordedCall* call : Device().CallsOf(D3DCall::CreateVertexBuffer)) {
        if (call->Arg(2) != CSpeedTreeWrapper::kLeafVertexFormat) continue;
        EXPECT_TRUE(call->Arg(1) & D3DUSAGE_DYNAMIC);
        EXPECT_EQ(call->Arg(3), DWORD{D3DPOOL_SYSTEMMEM});
    }

    // The drawn leaves are the cards round their centres, moved to the tree.
    tree->SetPosition(1000.0f, 0.0f, 0.0f);
    const std::vector<RecordedCall> calls = Render(CSpeedTreeForestDirectX8::kRenderLeaves);
    const std::vector<const RecordedCall*> draws = Of(calls, D3DCall::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    CSpeedTreeRT::SGeometry geometry;
    tree->GetSpeedTree().GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry);
    const CSpeedTreeRT::SGeometry::SLeaf& layer = geometry.leaves[0];
    // Arg(2) of DrawPrimitive is the primitive count: two triangles per leaf.
    EXPECT_EQ(draws[0]->Arg(2), 2 * layer.leafCount);
    const auto vertices = draws[0]->Vertices<CSpeedTreeWrapper::SLeafVertex>();
    ASSERT_EQ(vertices.size(), 6u * layer.leafCount);
    // One middle leaf is checked. kLeafCorners maps each of its six vertices to one of the card's
    // four corners. The position is the leaf centre plus that corner, the colour is per leaf, and
    // u comes from 8 floats per card (four corners of u and v).
    const uint32_t leaf = layer.leafCount / 2;
    const float* corner = layer.cardCorners + 12 * layer.cards[leaf];
    for (uint32_t v = 0; v < 6; ++v) {
        const uint32_t c = CSpeedTreeWrapper::kLeafCorners[v];
        EXPECT_FLOAT_EQ(vertices[6 * leaf + v].x, layer.centers[3 * leaf] + corner[3 * c]);
        EXPECT_FLOAT_EQ(vertices[6 * leaf + v].z, layer.centers[3 * leaf + 2] + corner[3 * c + 2]);
        EXPECT_EQ(vertices[6 * leaf + v].color, layer.colors[leaf]);
        EXPECT_EQ(vertices[6 * leaf + v].u, layer.cardTexCoords[8 * layer.cards[leaf] + 2 * c]);
    }
    EXPECT_EQ(draws[0]->state->GetTransform(D3DTS_WORLD)._41, 1000.0f);
}

TEST_F(SpeedTreeForestTest, ALayerOfMoreThan1365LeavesHidesTheTreesLeavesThatFrame) {
    const struct {
        int32_t leaves;
        size_t draws;
    } cases[] = {{1365, 1}, {1366, 0}, {0, 0}};
    uint32_t key = 1;
    for (const auto& c : cases) {
        CSpeedTreeRT::ForceLeafCount(c.leaves);
        // Each case uses a new key, so every forced count gets a freshly loaded main tree and not
        // a cached one.
        CSpeedTreeWrapper* tree = m_forest->CreateInstance(0.0f, 0.0f, 0.0f, key++, kPine);
        ASSERT_NE(tree, nullptr) << c.leaves;
        const std::vector<RecordedCall> calls = Render(CSpeedTreeForestDirectX8::kRenderLeaves);
        const std::vector<const RecordedCall*> draws = Of(calls, D3DCall::DrawPrimitive);
        ASSERT_EQ(draws.size(), c.draws) << c.leaves;
        if (c.draws) {
            EXPECT_EQ(draws[0]->Arg(2), 2u * c.leaves);
        }
        m_forest->DeleteInstance(tree);
    }
}

TEST_F(SpeedTreeForestTest, BranchesWithAlphaTestValueZeroAreNotDrawn) {
    CSpeedTreeWrapper* tree = m_forest->CreateInstance(0.0f, 0.0f, 0.0f, kPineKey, kPine);
    ASSERT_NE(tree, nullptr);
    // SetupBranchForTreeType binds the type's textures and buffers, and the RenderBranches calls
    // below rely on that binding.
    ASSERT_TRUE(States().BeginScene());
    tree->SetupBranchForTreeType();
    Device().ClearCalls();
    // At the lowest detail the runtime shows billboards alone: its branches' value is 0.
    tree->GetSpeedTree().SetLodLevel(0.0f);
    tree->RenderBranches();
    EXPECT_EQ(Device().Count(D3DCall::DrawIndexedPrimitive), 0u);

    tree->GetSpeedTree().SetLodLevel(1.0f);
    tree->RenderBranches();
    States().EndScene();
    const RecordedCall* draw = Device().Last(D3DCall::DrawIndexedPrimitive);
    ASSERT_NE(draw, nullptr);
    CSpeedTreeRT::SGeometry geometry;
    tree->GetSpeedTree().GetGeometry(geometry, CSpeedTreeRT::kBranchGeometry);
    // In Direct3D 8's DrawIndexedPrimitive, Arg(2) is the vertex count and Arg(4) the primitive
    // count. A strip of n indices forms n − 2 triangles, so a strip of 10 gives 8.
    EXPECT_EQ(draw->Arg(0), DWORD{D3DPT_TRIANGLESTRIP});
    EXPECT_EQ(draw->Arg(2), geometry.branches.vertexCount);
    EXPECT_EQ(draw->Arg(4), geometry.branches.stripLengths[0] - 2);
    // The alpha reference is set to the branches' own alpha test value.
    EXPECT_EQ(draw->state->renderStates[D3DRS_ALPHAREF], static_cast<DWORD>(geometry.branches.alphaTestValue));
}

TEST_F(SpeedTreeForestTest, ATreeWithoutFrondsHasNoFrondBuffersAndDrawsNoFronds) {
    ASSERT_NE(m_forest->CreateInstance(0.0f, 0.0f, 0.0f, kPineKey, kPine), nullptr);
    // A tree without fronds makes only a branch buffer, so no frond pass has anything to draw.
    EXPECT_EQ(BuffersMade(CSpeedTreeWrapper::kBranchVertexFormat).size(), 1u);  // branches only
    EXPECT_TRUE(Of(Render(CSpeedTreeForestDirectX8::kRenderFronds), D3DCall::DrawIndexedPrimitive).empty());

    Device().ClearCalls();
    ASSERT_NE(m_forest->CreateInstance(0.0f, 0.0f, 0.0f, kPalmKey, kPalm), nullptr);
    // The palm adds two more branch-format buffers, one for branches and one for fronds.
    EXPECT_EQ(BuffersMade(CSpeedTreeWrapper::kBranchVertexFormat).size(), 2u);  // branches and fronds
    EXPECT_EQ(Of(Render(CSpeedTreeForestDirectX8::kRenderFronds), D3DCall::DrawIndexedPrimitive).size(), 1u);
}

TEST_F(SpeedTreeForestTest, TexturesAndBuffersAreBoundOncePerTypeThenEveryShownInstanceIsDrawn) {
    std::vector<CSpeedTreeWrapper*> pines, elms;
    // Pines and elms are created alternately, so any grouping in the draws comes from the forest
    // and not from the order of creation.
    for (int i = 0; i < 3; ++i) {
        pines.push_back(m_forest->CreateInstance(100.0f * i, 0.0f, 0.0f, kPineKey, kPine));
        elms.push_back(m_forest->CreateInstance(100.0f * i, 500.0f, 0.0f, kElmKey, kElm));
    }
    elms[1]->Hide();
    // These states are set before the render so the asserts at the end can show the forest put
    // them back.
    States().SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    States().SetRenderState(D3DRS_LIGHTING, TRUE);

    const std::vector<RecordedCall> calls = Render(CSpeedTreeForestDirectX8::kRenderBranches);
    // B: a binding (textures, stream, indices), D: a draw.
    std::string sequence;
    for (const RecordedCall& call : calls) {
        const bool binding = call.call == D3DCall::SetTexture || call.call == D3DCall::SetStreamSource ||
                             call.call == D3DCall::SetIndices;
        // Runs of consecutive binding calls collapse into a single B.
        if (binding && (sequence.empty() || sequence.back() != 'B')) sequence += 'B';
        if (call.call == D3DCall::DrawIndexedPrimitive) sequence += 'D';
    }
    // The pines are bound once and drawn three times, then the elms are bound once and drawn
    // twice, because the hidden elm is skipped.
    EXPECT_EQ(sequence, "BDDDBDD");

    const std::vector<const RecordedCall*> draws = Of(calls, D3DCall::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 5u);
    CSpeedTreeWrapper* drawn[] = {pines[0], pines[1], pines[2], elms[0], elms[2]};
    for (size_t i = 0; i < draws.size(); ++i) {
        const DeviceState& state = *draws[i]->state;
        // Translation _41/_42 and the position register must both carry the instance's own
        // position, in the same order as drawn[].
        EXPECT_EQ(state.GetTransform(D3DTS_WORLD)._41, drawn[i]->GetPosition().x) << i;
        EXPECT_EQ(state.GetTransform(D3DTS_WORLD)._42, drawn[i]->GetPosition().y) << i;
        EXPECT_EQ(state.vertexShaderConstants[CSpeedTreeWrapper::kPositionRegister][1], drawn[i]->GetPosition().y);
        EXPECT_EQ(state.vertexShader, CSpeedTreeWrapper::kBranchVertexFormat);
        EXPECT_EQ(state.renderStates[D3DRS_LIGHTING], DWORD{FALSE});
        EXPECT_EQ(state.renderStates[D3DRS_ALPHATESTENABLE], DWORD{TRUE});
        EXPECT_EQ(state.renderStates[D3DRS_ALPHAFUNC], DWORD{D3DCMP_GREATER});
        // During the draw the forest uses clockwise culling with lighting off, and it restores the
        // outer CCW and TRUE afterwards, as checked below.
        EXPECT_EQ(state.renderStates[D3DRS_CULLMODE], DWORD{D3DCULL_CW});
        EXPECT_EQ(state.stageStates[0][D3DTSS_COLOROP], DWORD{D3DTOP_MODULATE});
        EXPECT_EQ(state.stageStates[1][D3DTSS_COLORARG2], DWORD{D3DTA_CURRENT});
        EXPECT_EQ(state.streams[0].stride, sizeof(CSpeedTreeWrapper::SBranchVertex));
        // The pine's folder has the bark; the elm's has none.
        EXPECT_EQ(state.textures[0] != nullptr, i < 3) << i;
    }
    // Each type draws from its own vertex buffer.
    EXPECT_NE(draws[0]->state->streams[0].buffer, draws[3]->state->streams[0].buffer);
    EXPECT_EQ(States().GetRenderState(D3DRS_CULLMODE), DWORD{D3DCULL_CCW});
    EXPECT_EQ(States().GetRenderState(D3DRS_LIGHTING), DWORD{TRUE});
}

TEST_F(SpeedTreeForestTest, RenderUploadsCameraLightFogAndPositionConstants) {
    CSpeedTreeWrapper* tree = m_forest->CreateInstance(10.0f, 20.0f, 30.0f, kPineKey, kPine);
    ASSERT_NE(tree, nullptr);
    const float direction[3] = {0.0f, 0.6f, -0.8f}, ambient[4] = {0.1f, 0.2f, 0.3f, 1.0f},
                diffuse[4] = {0.7f, 0.8f, 0.9f, 1.0f};
    m_forest->SetLight(direction, ambient, diffuse);
    m_forest->SetFog(1000.0f, 3000.0f);
    const std::vector<RecordedCall> calls = Render(CSpeedTreeForestDirectX8::kRenderBranches);
    const RecordedCall* draw = Of(calls, D3DCall::DrawIndexedPrimitive).at(0);
    const auto& constants = draw->state->vertexShaderConstants;

    const D3DXMATRIX viewProjection = CGraphicBase::ViewMatrix * CGraphicBase::ProjectionMatrix;
    // The first four registers hold view × projection transposed: register row, component column
    // equals the matrix's element at column, row.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_FLOAT_EQ(constants[row][column], viewProjection.m[column][row]) << row << column;
    const float light[12] = {0.0f, 0.6f, -0.8f, 1.0f, 0.1f, 0.2f, 0.3f, 1.0f, 0.7f, 0.8f, 0.9f, 1.0f};
    // Registers 71 to 73 hold the direction, ambient and diffuse in that order, four floats each.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(constants[71 + i / 4][i % 4], light[i]) << i;
    EXPECT_EQ(constants[85][0], 1000.0f);
    EXPECT_EQ(constants[85][1], 3000.0f);
    // Register 85 holds fog start, fog end and 1 / (end − start), here 1 / (3000 − 1000) = 1/2000.
    EXPECT_FLOAT_EQ(constants[85][2], 1.0f / 2000.0f);
    // Register 52 holds the tree's position, so x is 10 and z is 30.
    EXPECT_EQ(constants[52][0], 10.0f);
    EXPECT_EQ(constants[52][2], 30.0f);
    EXPECT_EQ(m_forest->GetBranchVertexFormat(), 0x242u);
    EXPECT_EQ(m_forest->GetLeafVertexFormat(), 0x142u);
}

TEST_F(SpeedTreeForestTest, ASingleTreeDrawsItsPartsAndPutsItsStatesBack) {
    CSpeedTreeWrapper* tree = m_forest->CreateInstance(0.0f, 0.0f, 0.0f, kPalmKey, kPalm);
    ASSERT_NE(tree, nullptr);
    States().SetRenderState(D3DRS_FOGENABLE, TRUE);
    States().SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    States().SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);

    // Both single-tree passes are checked with the same outer states: fog on, CCW culling, stage 1
    // colour disabled.
    for (bool blocker : {false, true}) {
        Device().ClearCalls();
        ASSERT_TRUE(States().BeginScene());
        if (blocker)
            tree->RenderPCBlocker();
        else
            tree->Render();
        States().EndScene();
        // Branches and fronds as strips, the leaves as a list.
        EXPECT_EQ(Device().Count(D3DCall::DrawIndexedPrimitive), 2u) << blocker;
        const RecordedCall* leaves = Device().Last(D3DCall::DrawPrimitive);
        ASSERT_NE(leaves, nullptr);
        EXPECT_EQ(leaves->state->renderStates[D3DRS_FOGENABLE], DWORD{FALSE});
        // Only the blocker pass draws leaves with alpha blending and stage 1's alpha modulated.
        EXPECT_EQ(leaves->state->renderStates[D3DRS_ALPHABLENDENABLE], DWORD{blocker});
        EXPECT_EQ(leaves->state->stageStates[1][D3DTSS_ALPHAOP], DWORD{blocker ? D3DTOP_MODULATE : D3DTOP_DISABLE});
        EXPECT_EQ(States().GetRenderState(D3DRS_FOGENABLE), DWORD{TRUE});
        EXPECT_EQ(States().GetRenderState(D3DRS_CULLMODE), DWORD{D3DCULL_CCW});
        EXPECT_EQ(States().GetRenderState(D3DRS_ALPHABLENDENABLE), DWORD{FALSE});
        EXPECT_EQ(Device().State().stageStates[1][D3DTSS_COLOROP], DWORD{D3DTOP_DISABLE});
        // Afterwards stage 1's colour op is back to disabled. Its alpha op, however, is left at
        // SELECTARG1 after the blocker pass and stays disabled after the plain pass.
        EXPECT_EQ(Device().State().stageStates[1][D3DTSS_ALPHAOP], DWORD{blocker ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE});
    }
}

TEST_F(SpeedTreeForestTest, LoadComputeAndInstanceFailuresLogAndCreateNothing) {
    const struct {
        const char* name;
        const char* file;
        bool failRuntime;
        CSpeedTreeRT::ETestCall call;
        const char* logged;
        bool mainTreeKept;
    } cases[] = {
        {"missing file", "tree/none.spt", false, CSpeedTreeRT::ETestCall::LoadTree, "cannot read the tree file", false},
        {"load", kPine, true, CSpeedTreeRT::ETestCall::LoadTree, "SpeedTreeRT Error: ", false},
        {"compute", kPine, true, CSpeedTreeRT::ETestCall::Compute, "Fatal Error, cannot compute tree [", false},
        {"instance", kPine, true, CSpeedTreeRT::ETestCall::MakeInstance, "SpeedTreeRT Error: ", true},
    };
    uint32_t key = 1;
    for (const auto& c : cases) {
        // The search starts at the log's current length, so only text logged by this case can
        // match.
        const size_t logged = Errors().size();
        // FailNextCall makes only the next call of that kind fail, so each case fails just its own
        // step.
        if (c.failRuntime) CSpeedTreeRT::FailNextCall(c.call);
        EXPECT_EQ(m_forest->CreateInstance(0.0f, 0.0f, 0.0f, key, c.file), nullptr) << c.name;
        EXPECT_NE(Errors().find(c.logged, logged), std::string::npos) << c.name << ": " << Errors();
        EXPECT_EQ(m_forest->GetMainTree(key) != nullptr, c.mainTreeKept) << c.name;
        if (c.mainTreeKept) {
            EXPECT_TRUE(m_forest->GetMainTree(key)->GetInstances().empty());
        }
        // A new key per case keeps the main tree kept by the instance case apart from the other
        // cases.
        ++key;
    }
    // The one kept main tree has no instances, so a full render issues no indexed draws.
    EXPECT_TRUE(Of(Render(), D3DCall::DrawIndexedPrimitive).empty());
}

TEST_F(SpeedTreeForestTest, TexturesComeFromTheTreeFilesFolderWhateverItsLength) {
    const std::string withoutFronds = TreeBytes(false);
    // The folder name is 1100 characters long, and loading must still succeed.
    const std::string folder = std::string(1100, 'f') + "/";
    CSpeedTreeWrapper tree;
    ASSERT_TRUE(tree.LoadTree((folder + "long.spt").c_str(), reinterpret_cast<const uint8_t*>(withoutFronds.data()),
                              static_cast<uint32_t>(withoutFronds.size())));
    CSpeedTreeWrapper* instance = tree.MakeInstance();
    ASSERT_NE(instance, nullptr);
    // The instance is removed from its main tree before it is deleted, so the tree no longer lists
    // a freed pointer when it goes out of scope.
    tree.RemoveInstance(instance);
    delete instance;

    CSpeedTreeWrapper* pine = m_forest->CreateInstance(0.0f, 0.0f, 0.0f, kPineKey, kPine);
    ASSERT_NE(pine, nullptr);
    const std::vector<RecordedCall> calls = Render(CSpeedTreeForestDirectX8::kRenderLeaves);
    const RecordedCall* draw = Of(calls, D3DCall::DrawPrimitive).at(0);
    ASSERT_NE(draw->state->textures[0], nullptr);
    // The leaves use the composite of the pine's folder: a 16-texel-wide texture.
    CGraphicImage* composite = static_cast<CGraphicImage*>(m_resources->GetResourcePointer("tree/composite.dds"));
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(draw->state->textures[0], composite->GetTexturePointer()->GetD3DTexture());
}

}  // namespace
