// The swept-sphere and ground-plane capsule tests.
#include <gtest/gtest.h>

#include "world/actor/CollisionDetection.h"

namespace {

SMovingSphere Sweep(D3DXVECTOR3 last, D3DXVECTOR3 current, float radius) {
    SMovingSphere sphere;
    sphere.lastPosition = last;
    sphere.position = current;
    sphere.radius = radius;
    return sphere;
}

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
    for (const Case& c : cases) {
        EXPECT_EQ(DetectCollisionDynamicSphere(c.a, c.b), c.meet) << c.name;
        EXPECT_EQ(DetectCollisionDynamicSphere(c.b, c.a), c.meet) << c.name << " (swapped)";
    }
}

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

TEST(CollisionDetectionTest, SquaredDistance) {
    EXPECT_FLOAT_EQ(GetSquaredDistance({1, 2, 3}, {4, 6, 3}), 25.0f);
    EXPECT_FLOAT_EQ(GetSquaredDistance({0, 0, 0}, {800, 0, 0}), 640000.0f);
}

}  // namespace
