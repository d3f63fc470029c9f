// The swept-sphere and ground-plane capsule tests.
#include <gtest/gtest.h>

#include <string>

#include "world/actor/CollisionDetection.h"

namespace {

// The sphere moved from lastPosition to position during the step, and the path between the two
// ends counts as well as the ends.
SMovingSphere Sweep(D3DXVECTOR3 last, D3DXVECTOR3 current, float radius) {
    SMovingSphere sphere;
    sphere.lastPosition = last;
    sphere.position = current;
    sphere.radius = radius;
    return sphere;
}

// A sweep of zero length, so only the sphere at the one point is tested.
SMovingSphere Still(D3DXVECTOR3 at, float radius) { return Sweep(at, at, radius); }

TEST(CollisionDetectionTest, SweptSpheres) {
    struct Case {
        const char* name;
        SMovingSphere a;
        SMovingSphere b;
        bool meet;
    };
    const Case cases[] = {
        {"apart", Still({0, 0, 0}, 10), Still({25, 0, 0}, 10), false},
        {"touching", Still({0, 0, 0}, 10), Still({20, 0, 0}, 10), true},
        {"overlapping in z only", Still({0, 0, 0}, 10), Still({0, 0, 30}, 10), false},
        {"sweeps through the other", Sweep({-100, 0, 0}, {100, 0, 0}, 5), Still({0, 3, 0}, 5), true},
        {"paths cross", Sweep({-50, -50, 0}, {50, 50, 0}, 2), Sweep({-50, 50, 0}, {50, -50, 0}, 2), true},
        {"parallel passes", Sweep({0, 0, 0}, {100, 0, 0}, 5), Sweep({0, 11, 0}, {100, 11, 0}, 5), false},
        {"stops short", Sweep({-100, 0, 0}, {-30, 0, 0}, 10), Still({0, 0, 0}, 10), false},
        {"zero radii on one point", Still({7, 7, 7}, 0), Still({7, 7, 7}, 0), true},
    };
    // Each case runs in both argument orders, so the answer must not depend on which sphere comes
    // first.
    for (const Case& c : cases) {
        EXPECT_EQ(DetectCollisionDynamicSphere(c.a, c.b), c.meet) << c.name;
        EXPECT_EQ(DetectCollisionDynamicSphere(c.b, c.a), c.meet) << c.name << " (swapped)";
    }
}

// The segment and the sphere are compared with z dropped. Beside the blade the sphere is 15 from x
// = 0 against radii 10 + 6 = 16, so it meets. At 17 aside it misses, and y = 117 lies 17 past the
// tip at y = 100.
TEST(CollisionDetectionTest, CapsulesMeetInTheGroundPlane) {
    struct Case {
        const char* name;
        D3DXVECTOR3 start;
        D3DXVECTOR3 end;
        float radius;
        SMovingSphere sphere;
        bool meet;
    };
    const Case cases[] = {
        {"beside the blade", {0, 0, 100}, {0, 100, 100}, 10, Still({15, 50, 0}, 6), true},
        {"heights do not count", {0, 0, 500}, {0, 100, 500}, 10, Still({15, 50, -500}, 6), true},
        {"too far aside", {0, 0, 0}, {0, 100, 0}, 10, Still({17, 50, 0}, 6), false},
        {"past the tip", {0, 0, 0}, {0, 100, 0}, 10, Still({0, 117, 0}, 6), false},
        {"sweeps across", {0, 0, 0}, {0, 100, 0}, 1, Sweep({-50, 50, 0}, {50, 50, 0}, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectCollisionCapsuleSphere(c.start, c.end, c.radius, c.sphere), c.meet) << c.name;
}

// The distance stays squared: offsets of 3 and 4 give 25, and 800 gives 640000.
TEST(CollisionDetectionTest, SquaredDistance) {
    EXPECT_FLOAT_EQ(GetSquaredDistance({1, 2, 3}, {4, 6, 3}), 25.0f);
    EXPECT_FLOAT_EQ(GetSquaredDistance({0, 0, 0}, {800, 0, 0}), 640000.0f);
}

// The rows fix the edges. Race 101 is exempt when dead or an NPC. Races 34099, 30007, 20101 and
// 20299 are exempt, but 34100, 30008 and 20300 are not. Races such as 9001 are exempt only on the
// listed maps, whose names must match case for case.
TEST(CollisionDetectionTest, ExemptionsFromBlockingByMapRaceAndState) {
    struct Case {
        const char* map;
        uint32_t race;
        bool dead;
        bool npc;
        bool exempt;
    };
    const Case cases[] = {
        {"", 0, false, false, false},  // a player on an ordinary map blocks
        {"torva2_map_duel", 0, false, false, true},
        {"torva2_map_duel", 7, false, false, true},
        {"torva2_map_duel", 8, false, false, false},
        {"torva2_map_a1", 9001, false, false, true},
        {"torva2_map_a1", 9007, false, false, false},
        {"torva2_map_b3", 20011, false, false, true},
        {"", 9001, false, false, false},  // the guards block elsewhere
        {"season2/torva2_map_skipia_dungeon_02", 34051, false, false, true},
        {"season1/torva2_map_oxevent", 3, false, false, true},
        {"season1/torva2_map_oxevent", 9001, false, false, false},
        {"TORVA2_MAP_DUEL", 0, false, false, false},  // names compare exactly
        {"", 101, true, false, true},
        {"", 101, false, true, true},
        {"", 34099, false, false, true},
        {"", 34100, false, false, false},
        {"", 30007, false, false, true},
        {"", 30008, false, false, false},
        {"", 20101, false, false, true},
        {"", 20299, false, false, true},
        {"", 20300, false, false, false},
    };
    // Every input goes into the failure message, since many rows share an expected value and only
    // their inputs tell them apart.
    for (const Case& c : cases) {
        EXPECT_EQ(IsExemptFromBlocking(c.map, c.race, c.dead, c.npc), c.exempt)
            << "'" << c.map << "' race " << c.race << " dead " << c.dead << " npc " << c.npc;
    }
}

}  // namespace
