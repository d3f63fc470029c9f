// Actors knocked back and sliding: the knock-back's path tested against a world that blocks
// chosen cells, the ease-out slide added to the frame's movement on the game clock, and the
// hit-stop that holds it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/base/Timer.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/model/GraphicThingInstance.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/ActorWorld.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceManager.h"

namespace {

// Blocks the 100-unit cells it is given.
class CCellWorld : public IPhysicsWorld {
public:
    explicit CCellWorld(std::set<std::pair<int, int>> blocked) : m_blocked(std::move(blocked)) {}
    bool isPhysicalCollision(const D3DXVECTOR3& point) override {
        ++m_asked;
        const std::pair<int, int> cell(static_cast<int>(std::floor(point.x / 100.0f)),
                                       static_cast<int>(std::floor(point.y / 100.0f)));
        return m_blocked.count(cell) != 0;
    }
    std::set<std::pair<int, int>> m_blocked;
    int m_asked = 0;
};

// A player standing at (50, 50), on the fixed-step game clock.
class ActorPushTest : public ::testing::Test {
protected:
    ActorPushTest() {
        m_timer.SetRealTimeMode(false);
        m_races.CreateRace(0);
        EXPECT_TRUE(m_actor.SetRace(0));
        m_actor.SetPixelPosition(D3DXVECTOR3(50.0f, -50.0f, 0.0f));
        m_actor.Transform();
    }
    ~ActorPushTest() override {
        m_actor.Destroy();
        m_races.Destroy();
        CRaceData::DestroyPool();
        CGraphicThingInstance::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
    }

    // The frame's order as far as the push goes: the slide joins the movement, the transform
    // applies it.
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) {
            m_timer.Advance();
            m_actor.UpdatePushPhysics();
            m_actor.Transform();
        }
    }
    D3DXVECTOR3 Position() const {
        D3DXVECTOR3 position;
        m_actor.GetPosition(&position);
        return position;
    }

    CTimer m_timer;
    CCameraManager m_cameras;
    CRaceManager m_races;
    CActorInstance m_actor;
};

TEST_F(ActorPushTest, AKnockBackGoesOnlyWhereTheWorldLetsItsWholePathGo) {
    struct Case {
        const char* what;
        bool world;
        std::set<std::pair<int, int>> blocked;
        bool resists;
        bool pushed;
    };
    const Case cases[] = {
        {"a clear path", true, {{1, 0}}, false, true},
        {"a blocked cell halfway", true, {{0, 1}}, false, false},
        {"standing in a blocked cell", true, {{0, 0}}, false, false},
        {"no world to test against", false, {}, false, false},
        {"an actor that resists falls", true, {}, true, false},
    };
    for (const Case& c : cases) {
        std::optional<CCellWorld> world;
        if (c.world) world.emplace(c.blocked);
        m_actor.ResetPhysics();
        m_actor.SetResistFallen(c.resists);
        // Pixel (50, -250) is the world point (50, 250).
        m_actor.KnockBackToPosition(50.0f, -250.0f);
        EXPECT_EQ(m_actor.IsPushing(), c.pushed) << c.what;
        D3DXVECTOR3 blending;
        m_actor.GetBlendingPosition(&blending);
        EXPECT_FLOAT_EQ(blending.y, c.pushed ? 250.0f : 50.0f) << c.what;
        EXPECT_FLOAT_EQ(blending.x, 50.0f) << c.what;
        if (world && c.pushed) {
            EXPECT_EQ(world->m_asked, 100) << c.what << ": every point of the path";
        }
    }
}

TEST_F(ActorPushTest, ABlockedKnockBackAlsoEndsTheRunningPush) {
    CCellWorld world(std::set<std::pair<int, int>>{{0, 1}});
    m_actor.SlideToPosition(D3DXVECTOR3(150.0f, 50.0f, 0.0f), 1.0f);
    ASSERT_TRUE(m_actor.IsPushing());
    m_actor.KnockBackToPosition(50.0f, -250.0f);
    EXPECT_FALSE(m_actor.IsPushing());
    RunFrames(30);
    EXPECT_FLOAT_EQ(Position().x, 50.0f);
}

TEST_F(ActorPushTest, TheKnockBackSlidesToItsEndInASecondAndStops) {
    CCellWorld world(std::set<std::pair<int, int>>{});
    m_actor.KnockBackToPosition(50.0f, -250.0f);
    RunFrames(1);
    EXPECT_TRUE(m_actor.IsResistingMovement());
    float lastY = Position().y;
    for (int frame = 0; frame < 30; ++frame) {
        RunFrames(1);
        EXPECT_GT(Position().y, lastY) << frame;
        lastY = Position().y;
    }
    // Half a second in, an ease-out has covered three quarters of the way.
    EXPECT_NEAR(Position().y, 50.0f + 0.75f * 200.0f, 4.0f);
    RunFrames(30);
    RunFrames(10);
    EXPECT_FALSE(m_actor.IsPushing());
    EXPECT_FALSE(m_actor.IsResistingMovement());
    // The last partial frame of the ease-out is not moved: within a step of the end.
    EXPECT_NEAR(Position().y, 250.0f, 7.0f);
    EXPECT_FLOAT_EQ(Position().x, 50.0f);
    EXPECT_FLOAT_EQ(m_actor.GetPixelPositionRef().y, -Position().y);
    const float end = Position().y;
    RunFrames(10);
    EXPECT_EQ(Position().y, end) << "nothing moves once it has stopped";
}

TEST_F(ActorPushTest, AHitStopHoldsTheSlide) {
    m_actor.SlideToPosition(D3DXVECTOR3(50.0f, 250.0f, 0.0f), 1.0f);
    m_actor.SetMotionDelay(0.2f);
    // The push moves by the model's last frame time, so the stop shows from the next frame.
    RunFrames(1);
    const float held = Position().y;
    RunFrames(10);  // 165 ms more
    EXPECT_FLOAT_EQ(Position().y, held);
    EXPECT_TRUE(m_actor.IsPushing());
    RunFrames(10);
    EXPECT_GT(Position().y, held);
}

}  // namespace
