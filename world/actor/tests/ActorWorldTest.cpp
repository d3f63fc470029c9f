// The world seams: what the actors see with and without registered implementations.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "world/actor/ActorWorld.h"

namespace {

// Collides only where x exceeds 100, so the probes at 101 and 99 fall on either side; constructing
// one is all the test does before ActorWorld answers with it.
class CFakePhysicsWorld : public IPhysicsWorld {
public:
    bool isPhysicalCollision(const D3DXVECTOR3& point) override { return point.x > 100.0f; }
};

// Blocks only the cell (1, -2), the one cell the tests probe.
class CFakeBackground : public IBackground {
public:
    bool IsBlock(int x, int y) override { return x == 1 && y == -2; }
};

// Each probe here would hit a registered fake, so false and empty answers show the defaults with
// no physics world, background or object manager.
TEST(ActorWorldTest, NothingRegisteredBlocksNothing) {
    EXPECT_FALSE(ActorWorld::IsPhysicalCollision(D3DXVECTOR3(1000.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(ActorWorld::IsBlock(1, -2));
    EXPECT_EQ(ActorWorld::GetWarpMapName(), "");
    EXPECT_EQ(IObjectManager::GetObjectManager(), nullptr);
}

TEST(ActorWorldTest, RegisteredWhileTheyLive) {
    {
        CFakeBackground background;
        auto first = std::make_unique<CFakePhysicsWorld>();
        EXPECT_TRUE(ActorWorld::IsPhysicalCollision(D3DXVECTOR3(101.0f, 0.0f, 0.0f)));
        EXPECT_FALSE(ActorWorld::IsPhysicalCollision(D3DXVECTOR3(99.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(ActorWorld::IsBlock(1, -2));
        // A second world takes over; when the first goes, the second stays registered.
        auto second = std::make_unique<CFakePhysicsWorld>();
        first.reset();
        EXPECT_EQ(IPhysicsWorld::GetPhysicsWorld(), second.get());
        second.reset();
        EXPECT_EQ(IPhysicsWorld::GetPhysicsWorld(), nullptr);
    }
    // The background's scope has ended, so the same cell no longer blocks.
    EXPECT_FALSE(ActorWorld::IsBlock(1, -2));
    ActorWorld::SetWarpMapNameQuery([] { return std::string("torva2_map_a1"); });
    EXPECT_EQ(ActorWorld::GetWarpMapName(), "torva2_map_a1");
    // A null query brings the name back to empty.
    ActorWorld::SetWarpMapNameQuery(nullptr);
    EXPECT_EQ(ActorWorld::GetWarpMapName(), "");
}

}  // namespace
