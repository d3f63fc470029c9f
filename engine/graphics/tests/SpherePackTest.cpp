/*
 * Exercises a sphere tree with two levels: leaves go into a leaf tree, whose super spheres are
 * padded by a fixed slack and each mirrored by a companion in a root tree that points back to it
 * through its user data. New and moved spheres wait in queues that ProcessQueues drains one level
 * per pass, so two passes settle a new leaf. Queries (frustum, range, 2D point, ray) report
 * through a SpherePackCallback. The second half drives CCullingManager, which registers placed
 * objects as leaves and shows or hides them from the camera view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/Camera.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/SpherePack.h"
#include "engine/graphics/tests/ShapeTestSupport.h"
#include "engine/graphics/tests/TestObjectInstance.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

// Centres such as 266.667 come from averaging floats, so positions are compared within a
// hundredth.
constexpr float kTolerance = 1e-2f;

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, const std::string& what) {
    graphicstest::ExpectNear(actual, expected, what, kTolerance);
}

// One callback report; hit is filled only for ray hits.
struct Report {
    SpherePack* node;
    Frustum::ViewState state;
    D3DXVECTOR3 hit;
};

// Keeps every callback in arrival order; ray hits carry VS_PARTIAL only to fill the state field.
class Recorder : public SpherePackCallback {
public:
    void OnVisibility(const Frustum&, SpherePack* node, Frustum::ViewState state) override {
        reports.push_back({node, state, {}});
    }
    void OnRayHit(const D3DXVECTOR3&, const D3DXVECTOR3&, float, const D3DXVECTOR3& hit, SpherePack* node) override {
        reports.push_back({node, Frustum::VS_PARTIAL, hit});
    }
    void OnRange(const D3DXVECTOR3&, float, SpherePack* node, Frustum::ViewState state) override {
        reports.push_back({node, state, {}});
    }
    void OnPoint2D(const D3DXVECTOR3&, SpherePack* node, Frustum::ViewState state) override {
        reports.push_back({node, state, {}});
    }

    // A set, so duplicate reports collapse and arrival order is ignored.
    std::set<SpherePack*> Nodes() const {
        std::set<SpherePack*> nodes;
        for (const Report& report : reports) nodes.insert(report.node);
        return nodes;
    }
    // Returns the first report for the node, or null when it was never reported.
    const Report* Find(SpherePack* node) const {
        for (const Report& report : reports)
            if (report.node == node) return &report;
        return nullptr;
    }

    std::vector<Report> reports;
};

// The view volume x 0..1000, y 0..1000, z -1000..0 (an orthographic camera at the origin
// looking down -z).
Frustum BoxFrustum() {
    D3DXMATRIX projection;
    D3DXMatrixOrthoOffCenterRH(&projection, 0, 1000, 0, 1000, 0, 1000);
    Frustum frustum;
    // Planes come from the projection alone, so the view is the identity and the box is in world
    // space.
    frustum.BuildPlanes(projection);
    return frustum;
}

class SpherePackTest : public ::testing::Test {
protected:
    // The first argument sizes the pool (1 gives four nodes, 2 gives eight, as the pool tests
    // show); a 10-radius leaf gets a 410 super sphere, so the last argument is the 400 of slack.
    SpherePackTest() : factory(10, 6400, 1600, 400) {}

    // Leaves carry &tag as user data and go into the leaf tree; the default radius is 10.
    SpherePack* Leaf(float x, float y, float z, float radius = 10.0f) {
        return factory.CreateSphere(D3DXVECTOR3(x, y, z), radius, &tag, SPHERE_LEAF_TREE);
    }
    // New spheres take two passes to settle: the leaf first, then its super sphere's companion.
    void Settle() {
        factory.ProcessQueues();
        factory.ProcessQueues();
    }
    // Only valid for a leaf-tree super sphere, whose user data is its root-tree companion.
    static SpherePack* Companion(const SpherePack* super) { return static_cast<SpherePack*>(super->GetUserData()); }

    SpherePackFactory factory;
    int tag = 0;
};

// Before a pass the leaf sits straight under the leaf root; the first pass gives it a super sphere
// of 10 + 400 = 410 and a binding distance of 400, and the second places the companion under a
// root-tree super sphere of 410 + 400 = 810: four nodes in all.
TEST_F(SpherePackTest, ALoneObjectGetsItsOwnSuperSphereAndACompanion) {
    SpherePack* leaf = Leaf(100, 200, 300);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetParent(), factory.GetLeafTreeRoot());
    EXPECT_TRUE(leaf->IsQueuedForIntegration());
    EXPECT_EQ(leaf->GetUserData(), &tag);

    factory.ProcessQueues();
    SpherePack* super = leaf->GetParent();
    ASSERT_NE(super, factory.GetLeafTreeRoot());
    EXPECT_EQ(super->GetFlags() & (SPHERE_SUPER | SPHERE_LEAF_TREE), SPHERE_SUPER | SPHERE_LEAF_TREE);
    EXPECT_FALSE(leaf->IsQueuedForIntegration());
    ExpectNear(super->GetCentre(), {100, 200, 300}, "super centre");
    EXPECT_FLOAT_EQ(super->GetRadius(), 410.0f) << "radius plus the gravy";
    EXPECT_FLOAT_EQ(leaf->GetBindingDistanceSquared(), 400.0f * 400.0f);

    SpherePack* companion = Companion(super);
    ASSERT_NE(companion, nullptr);
    EXPECT_TRUE(companion->HasFlag(SPHERE_ROOT_TREE));
    EXPECT_EQ(companion->GetUserData(), super);
    EXPECT_EQ(companion->GetCentre(), super->GetCentre());
    EXPECT_EQ(companion->GetRadius(), super->GetRadius());
    EXPECT_TRUE(companion->IsQueuedForIntegration()) << "it waits for the next pass";
    EXPECT_EQ(factory.GetUsedCount(), 3u);

    factory.ProcessQueues();
    SpherePack* rootSuper = companion->GetParent();
    ASSERT_NE(rootSuper, factory.GetRootTreeRoot());
    EXPECT_EQ(rootSuper->GetFlags() & (SPHERE_SUPER | SPHERE_ROOT_TREE), SPHERE_SUPER | SPHERE_ROOT_TREE);
    EXPECT_FLOAT_EQ(rootSuper->GetRadius(), 810.0f);
    EXPECT_EQ(factory.GetUsedCount(), 4u);
}

// Adding b at 100 would fit a sphere of 50 + 10 + 400 = 460 around both, larger than 410, so the
// centre stays.
TEST_F(SpherePackTest, NearbyObjectsJoinAndGrowASuperSphereUpToTheLeafSize) {
    SpherePack* a = Leaf(0, 0, 0);
    Settle();
    SpherePack* super = a->GetParent();

    // Inside it: it joins, and the sphere cannot shrink around both (60 + gravy > 410).
    SpherePack* b = Leaf(100, 0, 0);
    factory.ProcessQueues();
    EXPECT_EQ(b->GetParent(), super);
    ExpectNear(super->GetCentre(), {0, 0, 0}, "kept");
    EXPECT_FLOAT_EQ(super->GetRadius(), 410.0f);

    // 300 beyond it: grown to 1110, then fitted around the three children's mean.
    SpherePack* c = Leaf(700, 0, 0);
    // Mean of 0, 100 and 700 is 266.667; the farthest child is 700 - 266.667 + 10 = 443.333 from
    // it, plus 400 slack gives 843.333, less than the 1110 it grew to.
    factory.ProcessQueues();
    EXPECT_EQ(c->GetParent(), super);
    EXPECT_EQ(super->GetChildCount(), 3u);
    ExpectNear(super->GetCentre(), {266.667f, 0, 0}, "mean of the children");
    EXPECT_NEAR(super->GetRadius(), 843.333f, kTolerance);
    ExpectNear(Companion(super)->GetCentre(), super->GetCentre(), "companion follows");
    EXPECT_EQ(Companion(super)->GetRadius(), super->GetRadius());

    // Growing to take this one would pass the leaf size.
    SpherePack* d = Leaf(5000, 0, 0);
    factory.ProcessQueues();
    EXPECT_NE(d->GetParent(), super);
    EXPECT_TRUE(d->GetParent()->HasFlag(SPHERE_SUPER));
}

// Within the 400 binding distance a move changes neither parent nor queues.
TEST_F(SpherePackTest, MovingWithinTheSlackChangesNothing_LeavingItReintegrates) {
    SpherePack* a = Leaf(0, 0, 0);
    Settle();
    SpherePack* super = a->GetParent();
    ASSERT_EQ(factory.GetUsedCount(), 4u);

    a->NewPos(D3DXVECTOR3(300, 0, 0));
    EXPECT_EQ(a->GetParent(), super);
    EXPECT_FALSE(a->IsQueuedForIntegration());
    EXPECT_FALSE(super->HasFlag(SPHERE_RECOMPUTE_QUEUED));

    // Past the binding distance (400): its emptied super sphere goes at once with its companion
    // and the root-tree super sphere above it.
    a->NewPos(D3DXVECTOR3(500, 0, 0));
    EXPECT_TRUE(a->IsQueuedForIntegration());
    // Only the leaf is left in use: its super sphere, the companion and the root-tree super sphere
    // were released in the move.
    EXPECT_EQ(factory.GetUsedCount(), 1u);
    Settle();
    ASSERT_NE(a->GetParent(), factory.GetLeafTreeRoot());
    ExpectNear(a->GetParent()->GetCentre(), {500, 0, 0}, "a super sphere where it went");
    EXPECT_EQ(factory.GetUsedCount(), 4u);
}

// b leaving a shared super sphere leaves a behind, so the super sphere is only queued for a
// recompute instead of being released.
TEST_F(SpherePackTest, ASuperSphereLeftByOneChildIsRecomputedAtTheNextPass) {
    SpherePack* a = Leaf(0, 0, 0);
    Settle();
    SpherePack* b = Leaf(100, 0, 0);
    factory.ProcessQueues();
    SpherePack* super = a->GetParent();
    ASSERT_EQ(b->GetParent(), super);

    b->NewPos(D3DXVECTOR3(600, 0, 0));
    EXPECT_TRUE(super->HasFlag(SPHERE_RECOMPUTE_QUEUED));
    EXPECT_EQ(super->GetChildCount(), 1u);
    // One pass both refits the super sphere around a alone and reintegrates b.
    factory.ProcessQueues();
    EXPECT_FALSE(super->HasFlag(SPHERE_RECOMPUTE_QUEUED));
    // Reintegrated into the same sphere, grown by 200 + gravy and fitted: centre 300, 310 + 400.
    EXPECT_EQ(b->GetParent(), super);
    ExpectNear(super->GetCentre(), {300, 0, 0}, "refitted");
    EXPECT_NEAR(super->GetRadius(), 710.0f, kTolerance);
}

// Radius 50 needs 50 + 400 = 450 > 410, so the recompute keeps 410; radius 5 needs 405, which is
// smaller, so it shrinks.
TEST_F(SpherePackTest, RecomputingShrinksButNeverGrowsASuperSphere) {
    SpherePack* a = Leaf(0, 0, 0);
    Settle();
    SpherePack* super = a->GetParent();

    a->NewPosRadius(D3DXVECTOR3(0, 0, 0), 50.0f);
    EXPECT_EQ(a->GetParent(), super) << "still within the slack";
    factory.ProcessQueues();
    EXPECT_FLOAT_EQ(super->GetRadius(), 410.0f) << "50 + gravy would need a larger sphere";

    a->NewPosRadius(D3DXVECTOR3(0, 0, 0), 5.0f);
    factory.ProcessQueues();
    EXPECT_FLOAT_EQ(super->GetRadius(), 405.0f);
    EXPECT_FLOAT_EQ(Companion(super)->GetRadius(), 405.0f) << "the companion stands for the same sphere";
}

// The leaf at x = 1000 with radius 10 straddles the box's x = 1000 face, so it is partial.
TEST_F(SpherePackTest, TheFrustumReportsChangesAndCrossingLeavesEveryFrame) {
    SpherePack* inside = Leaf(500, 500, -500);
    SpherePack* outside = Leaf(5000, 500, -500);
    SpherePack* crossing = Leaf(1000, 500, -500);
    Settle();
    const Frustum frustum = BoxFrustum();

    Recorder first;
    factory.FrustumTest(frustum, &first);
    ASSERT_EQ(first.reports.size(), 3u);
    EXPECT_EQ(first.Find(inside)->state, Frustum::VS_INSIDE);
    EXPECT_EQ(first.Find(outside)->state, Frustum::VS_OUTSIDE);
    EXPECT_EQ(first.Find(crossing)->state, Frustum::VS_PARTIAL);
    EXPECT_TRUE(outside->HasFlag(SPHERE_HIDDEN));

    // On an unchanged view, leaves whose state did not change are not reported again; partial ones
    // are reported on every test.
    Recorder second;
    factory.FrustumTest(frustum, &second);
    ASSERT_EQ(second.reports.size(), 1u);
    EXPECT_EQ(second.reports[0].node, crossing);
}

TEST_F(SpherePackTest, AnObjectMovedIntoAnUnchangedVisibleBranchIsReported) {
    SpherePack* visible = Leaf(500, 500, -500);
    SpherePack* wanderer = Leaf(500, 5000, -500);
    Settle();
    const Frustum frustum = BoxFrustum();
    Recorder before;
    factory.FrustumTest(frustum, &before);
    ASSERT_EQ(before.Find(wanderer)->state, Frustum::VS_OUTSIDE);
    // A second test on the same view leaves only changes to report in the test after the move.
    factory.FrustumTest(frustum, &before);

    // It joins the visible object's super sphere, whose branch was inside and stays inside.
    wanderer->NewPos(D3DXVECTOR3(520, 500, -500));
    factory.ProcessQueues();
    ASSERT_EQ(wanderer->GetParent(), visible->GetParent());
    Recorder after;
    factory.FrustumTest(frustum, &after);
    ASSERT_EQ(after.reports.size(), 1u);
    EXPECT_EQ(after.reports[0].node, wanderer);
    EXPECT_EQ(after.reports[0].state, Frustum::VS_INSIDE);
}

// Four leaves of radius 10: at the origin, at x = 100, at x = 3000, and above x = 100 at z = 500.
class SpherePackQueryTest : public SpherePackTest {
protected:
    void SetUp() override {
        origin = Leaf(0, 0, 0);
        near = Leaf(100, 0, 0);
        far = Leaf(3000, 0, 0);
        above = Leaf(100, 0, 500);
        Settle();
    }
    SpherePack *origin = nullptr, *near = nullptr, *far = nullptr, *above = nullptr;
};

// Range 50 from the origin holds the origin leaf whole (0 + 10 <= 50) and misses the leaf at 100
// (100 - 10 = 90 > 50).
TEST_F(SpherePackQueryTest, RangeQueriesReportTheSpheresTheyTouch) {
    Recorder small;
    factory.RangeTest(D3DXVECTOR3(0, 0, 0), 50, &small);
    EXPECT_EQ(small.Nodes(), std::set<SpherePack*>{origin});
    EXPECT_EQ(small.reports[0].state, Frustum::VS_INSIDE) << "wholly inside the range";

    Recorder between;
    // Both leaves are 50 from (50, 0, 0): they overlap the 45 range (40 < 45) but are not inside
    // it (60 > 45), so both are partial.
    factory.RangeTest(D3DXVECTOR3(50, 0, 0), 45, &between);
    EXPECT_EQ(between.Nodes(), (std::set<SpherePack*>{origin, near}));
    for (const Report& report : between.reports) EXPECT_EQ(report.state, Frustum::VS_PARTIAL);

    Recorder everything;
    factory.RangeTest(D3DXVECTOR3(0, 0, 0), 100000, &everything);
    EXPECT_EQ(everything.Nodes(), (std::set<SpherePack*>{origin, near, far, above}));
    for (const Report& report : everything.reports) EXPECT_EQ(report.state, Frustum::VS_INSIDE);
}

// Only x and y count: (100, 5) lies 5 from both leaves standing at (100, 0), whatever their
// heights.
TEST_F(SpherePackQueryTest, PointQueriesIgnoreHeight) {
    Recorder under;
    factory.PointTest2D(D3DXVECTOR3(100, 5, 9999), &under);
    EXPECT_EQ(under.Nodes(), (std::set<SpherePack*>{near, above}));
    Recorder nothing;
    factory.PointTest2D(D3DXVECTOR3(50, 0, 0), &nothing);
    EXPECT_TRUE(nothing.reports.empty());
}

// The second argument is the ray's vector: from -1000 it reaches x = 1000, so the leaf at 3000
// lies beyond it and the one at z = 500 off it.
TEST_F(SpherePackQueryTest, RayQueriesReportHitsWithinTheLength) {
    Recorder ray;
    factory.RayTest(D3DXVECTOR3(-1000, 0, 0), D3DXVECTOR3(2000, 0, 0), &ray);
    EXPECT_EQ(ray.Nodes(), (std::set<SpherePack*>{origin, near}));
    // The hit is where the ray enters the sphere, 10 before each centre.
    ExpectNear(ray.Find(origin)->hit, {-10, 0, 0}, "entry point");
    ExpectNear(ray.Find(near)->hit, {90, 0, 0}, "entry point");

    Recorder backwards;
    factory.RayTest(D3DXVECTOR3(-1000, 0, 0), D3DXVECTOR3(-2000, 0, 0), &backwards);
    EXPECT_TRUE(backwards.reports.empty());

    // A zero vector reports exactly the spheres holding the origin, at the origin.
    Recorder still;
    factory.RayTest(D3DXVECTOR3(105, 0, 0), D3DXVECTOR3(0, 0, 0), &still);
    ASSERT_EQ(still.Nodes(), std::set<SpherePack*>{near});
    ExpectNear(still.reports[0].hit, {105, 0, 0}, "the origin");
    Recorder none;
    factory.RayTest(D3DXVECTOR3(50, 0, 0), D3DXVECTOR3(0, 0, 0), &none);
    EXPECT_TRUE(none.reports.empty());
}

// A leaf released while still queued leaves its queue slot behind, and the pass integrates nothing
// for it.
TEST_F(SpherePackTest, ReleasedSpheresAreSkippedByTheQueues) {
    SpherePack* gone = Leaf(0, 0, 0);
    factory.ReleaseSphere(gone);
    EXPECT_EQ(factory.GetUsedCount(), 0u);
    factory.ProcessQueues();
    EXPECT_EQ(factory.GetUsedCount(), 0u) << "nothing integrated for it";

    // A super sphere queued for recompute and then emptied goes at once, and the pass skips it.
    SpherePack* a = Leaf(0, 0, 0);
    Settle();
    SpherePack* b = Leaf(100, 0, 0);
    factory.ProcessQueues();
    // b leaves the shared super sphere, queuing it for a recompute; releasing a then empties it.
    b->NewPos(D3DXVECTOR3(3000, 0, 0));
    factory.ReleaseSphere(a);
    EXPECT_EQ(factory.GetUsedCount(), 1u) << "only b, waiting";
    Settle();
    EXPECT_EQ(factory.GetUsedCount(), 4u);
    EXPECT_TRUE(b->GetParent()->HasFlag(SPHERE_SUPER));

    // Roots are never released.
    factory.ReleaseSphere(factory.GetLeafTreeRoot());
    EXPECT_TRUE(factory.GetLeafTreeRoot()->HasFlag(SPHERE_ROOT_NODE));
}

// Twenty create and release cycles in a six-slot queue; the kept leaf must still integrate and
// take the whole pool of four.
TEST(SpherePackPoolTest, ManyReleasedQueueSlotsDoNotOverrunTheQueue) {
    // Four nodes, queues of six slots; each create and release leaves a nulled slot behind.
    SpherePackFactory factory(1, 6400, 1600, 400);
    int tag = 0;
    for (int i = 0; i < 20; ++i)
        factory.ReleaseSphere(factory.CreateSphere(D3DXVECTOR3(0, 0, 0), 10, &tag, SPHERE_LEAF_TREE));
    SpherePack* kept = factory.CreateSphere(D3DXVECTOR3(0, 0, 0), 10, &tag, SPHERE_LEAF_TREE);
    factory.ProcessQueues();
    factory.ProcessQueues();
    EXPECT_TRUE(kept->GetParent()->HasFlag(SPHERE_SUPER));
    EXPECT_EQ(factory.GetUsedCount(), 4u);
}

// A ninth create fails with nothing free, and releasing all eight makes every node free again.
TEST(SpherePackPoolTest, TheWholePoolCanBeTakenAgainOnceReleased) {
    // Eight nodes: the first round takes untouched ones, the second released ones.
    SpherePackFactory factory(2, 6400, 1600, 400);
    int tag = 0;
    for (int round = 0; round < 2; ++round) {
        std::set<SpherePack*> taken;
        for (int i = 0; i < 8; ++i)
            taken.insert(factory.CreateSphere(D3DXVECTOR3(i * 10000.0f, 0, 0), 10, &tag, SPHERE_LEAF_TREE));
        EXPECT_EQ(taken.size(), 8u);
        EXPECT_FALSE(taken.count(nullptr));
        EXPECT_EQ(factory.GetFreeCount(), 0u);
        EXPECT_EQ(factory.CreateSphere(D3DXVECTOR3(0, 0, 0), 10, &tag, SPHERE_LEAF_TREE), nullptr);
        for (SpherePack* node : taken) factory.ReleaseSphere(node);
        EXPECT_EQ(factory.GetFreeCount(), 8u);
        EXPECT_EQ(factory.GetUsedCount(), 0u);
    }
}

// All four nodes go to leaves, so no create or integration finds a node; each failure is logged
// once, however often it recurs.
TEST(SpherePackPoolTest, ExhaustionKeepsEverySphereReachableAndLogsOnce) {
    testsupport::ErrorStreamCapture errors;
    SpherePackFactory factory(1, 6400, 1600, 400);
    int tag = 0;
    std::vector<SpherePack*> leaves;
    for (int i = 0; i < 4; ++i)
        leaves.push_back(factory.CreateSphere(D3DXVECTOR3(i * 10000.0f, 0, 0), 10, &tag, SPHERE_LEAF_TREE));
    EXPECT_EQ(factory.CreateSphere(D3DXVECTOR3(0, 0, 0), 10, &tag, SPHERE_LEAF_TREE), nullptr);
    EXPECT_EQ(factory.CreateSphere(D3DXVECTOR3(0, 0, 0), 10, &tag, SPHERE_LEAF_TREE), nullptr);

    // No node is left for any super sphere: all four stay under the leaf tree's root.
    factory.ProcessQueues();
    factory.ProcessQueues();
    for (SpherePack* leaf : leaves) EXPECT_EQ(leaf->GetParent(), factory.GetLeafTreeRoot());

    Recorder range;
    // Leaves still under the leaf root are found by every query: range, ray, point and frustum.
    factory.RangeTest(D3DXVECTOR3(0, 0, 0), 1e6f, &range);
    EXPECT_EQ(range.reports.size(), 4u);
    Recorder ray;
    factory.RayTest(D3DXVECTOR3(-100, 0, 0), D3DXVECTOR3(1e5f, 0, 0), &ray);
    EXPECT_EQ(ray.reports.size(), 4u);
    Recorder point;
    factory.PointTest2D(D3DXVECTOR3(10000, 0, 0), &point);
    EXPECT_EQ(point.Nodes(), std::set<SpherePack*>{leaves[1]});
    Recorder view;
    factory.FrustumTest(BoxFrustum(), &view);
    EXPECT_EQ(view.reports.size(), 4u);

    const std::string text = errors.Text();
    const auto count = [&text](const std::string& what) {
        size_t n = 0;
        // Advances one character past each match, so overlapping occurrences are counted too.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("SpherePackFactory::CreateSphere"), 1u) << text;
    EXPECT_EQ(count("SpherePackFactory::Integrate"), 1u) << text;

    // Once nodes are free again the one left is taken into the tree.
    for (int i = 0; i < 3; ++i) factory.ReleaseSphere(leaves[i]);
    factory.ProcessQueues();
    factory.ProcessQueues();
    EXPECT_TRUE(leaves[3]->GetParent()->HasFlag(SPHERE_SUPER));
    EXPECT_EQ(factory.GetUsedCount(), 4u);
    Recorder found;
    factory.RangeTest(D3DXVECTOR3(30000, 0, 0), 100, &found);
    EXPECT_EQ(found.Nodes(), std::set<SpherePack*>{leaves[3]});
}

// --- The culling manager over placed objects ---

using graphicstest::TestObjectInstance;

// Each test gets a fresh manager and camera; objects live in m_objects so their references stay
// valid while the vector grows.
class CullingManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<CCullingManager>();
        m_cameras = std::make_unique<CCameraManager>();
        // Looking from (0, -1000, 500) at the origin.
        CScreen::SetPerspective(44.0f, 4.0f / 3.0f, 10.0f, 5000.0f);
        // Eye at (0, -1000, 500) looking at the origin with z up; the far plane is 5000.
        CScreen::SetEyeCamera(0, -1000, 500, 0, 0, 0, 0, 0, 1);
    }
    void TearDown() override {
        // Objects are destroyed before the manager, since destroying an object gives its node back
        // to the manager's factory.
        m_objects.clear();
        m_manager.reset();
        m_cameras.reset();
        CBaseCollisionInstance::DestroySystem();
    }

    // RegisterBoundingSphere takes a culling node whose user data is the object itself.
    TestObjectInstance& Place(float x, float y, float z) {
        m_objects.push_back(std::make_unique<TestObjectInstance>());
        TestObjectInstance& object = *m_objects.back();
        object.sphereCentre = D3DXVECTOR3(x, y, z);
        object.RegisterBoundingSphere();
        return object;
    }
    // Two updates, matching the two passes a new leaf needs to settle.
    void Settle() {
        m_manager->Update();
        m_manager->Update();
    }

    std::unique_ptr<CCullingManager> m_manager;
    std::unique_ptr<CCameraManager> m_cameras;
    std::vector<std::unique_ptr<TestObjectInstance>> m_objects;
};

// The object at y = -3000 lies 2000 behind the eye, outside the view.
TEST_F(CullingManagerTest, TheViewShowsAndHidesObjects) {
    TestObjectInstance& inView = Place(0, 0, 0);
    TestObjectInstance& behind = Place(0, -3000, 0);
    ASSERT_NE(inView.GetCullingNode(), nullptr);
    EXPECT_EQ(inView.GetCullingNode()->GetUserData(), &inView);
    Settle();

    m_manager->Process();
    EXPECT_TRUE(inView.IsShow());
    EXPECT_FALSE(behind.IsShow());

    // Walking into view: the next update moves its node, the next frustum test shows it.
    behind.MoveTo(50, 0, 0);
    m_manager->Update();
    m_manager->Process();
    EXPECT_TRUE(behind.IsShow());

    // A script hiding a visible object is not overruled while nothing changes.
    inView.Hide();
    m_manager->Process();
    EXPECT_FALSE(inView.IsShow());
}

// The manager is itself a callback: range and ray queries add the objects they reach to its result
// list.
TEST_F(CullingManagerTest, TheManagersOwnCallbacksCollectObjects) {
    TestObjectInstance& a = Place(0, 0, 0);
    TestObjectInstance& b = Place(100, 0, 0);
    Place(5000, 0, 0);
    Settle();

    m_manager->GetSpherePackFactory().RangeTest(D3DXVECTOR3(50, 0, 0), 100, m_manager.get());
    std::vector<CGraphicObjectInstance*> found = m_manager->GetResultList();
    std::sort(found.begin(), found.end());
    std::vector<CGraphicObjectInstance*> expected = {&a, &b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);

    m_manager->ClearResultList();
    m_manager->GetSpherePackFactory().RayTest(D3DXVECTOR3(-500, 0, 0), D3DXVECTOR3(550, 0, 0), m_manager.get());
    EXPECT_EQ(m_manager->GetResultList(), std::vector<CGraphicObjectInstance*>{&a});

    m_manager->ClearResultList();
    m_manager->GetSpherePackFactory().PointTest2D(D3DXVECTOR3(0, 0, 0), m_manager.get());
    // A 2D point query adds nothing to the manager's list.
    EXPECT_TRUE(m_manager->GetResultList().empty()) << "point queries report nothing to it";
}

TEST_F(CullingManagerTest, AnObjectBeyondThePoolStaysUnregisteredAndShown) {
    // The singleton is the last manager made, so the first goes before the next is made.
    m_manager.reset();
    // A pool of one gives four nodes, so the fifth object is left without one.
    m_manager = std::make_unique<CCullingManager>(1);
    for (int i = 0; i < 4; ++i) EXPECT_NE(Place(i * 100.0f, 0, 0).GetCullingNode(), nullptr);
    TestObjectInstance& extra = Place(0, 0, 0);
    EXPECT_EQ(extra.GetCullingNode(), nullptr);
    extra.Update();
    m_manager->Update();
    m_manager->Process();
    // An object without a culling node is never hidden by the manager.
    EXPECT_TRUE(extra.IsShow());
}

// Two objects far apart use four nodes each: leaf, super sphere, companion and root-tree super
// sphere.
TEST_F(CullingManagerTest, ObjectsUnregisterWhenClearedOrDestroyed) {
    TestObjectInstance& a = Place(0, 0, 0);
    Place(20000, 0, 0);
    Settle();
    const SpherePackFactory& factory = m_manager->GetSpherePackFactory();
    ASSERT_EQ(factory.GetUsedCount(), 8u);

    // Clearing drops the leaf, and with its branch now empty, the other three nodes go too.
    a.Clear();
    EXPECT_EQ(a.GetCullingNode(), nullptr);
    EXPECT_EQ(factory.GetUsedCount(), 4u);

    // Registering again drops the earlier node first.
    a.RegisterBoundingSphere();
    a.RegisterBoundingSphere();
    EXPECT_EQ(factory.GetUsedCount(), 5u);

    // Destroying the objects unregisters them, returning every node.
    m_objects.clear();
    EXPECT_EQ(factory.GetUsedCount(), 0u);
}

}  // namespace
