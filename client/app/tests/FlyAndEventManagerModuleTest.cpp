/*
 * Runs the fly and eventMgr script modules through a ScriptHost over a FlyingScene with one
 * projectile script. The fly test creates an instance aimed far down −y. It then steps the scene's
 * timer and calls fly.Update from script until no instance is left. The eventMgr test checks that
 * a three-number Update sets the event manager's centre with y flipped. Malformed calls return
 * None and leave that centre as it was.
 */
#include <gtest/gtest.h>

#include "client/app/EventManagerModule.h"
#include "client/app/FlyModule.h"
#include "tests/support/ScriptHost.h"
#include "world/actor/GameEventManager.h"
#include "world/actor/tests/FlyingScene.h"

namespace {

using testsupport::ScriptHost;

// One short-range projectile and the two modules.
class FlyAndEventManagerModuleTest : public flytest::FlyingScene {
protected:
    testsupport::PackedFiles::TEntries Files() const override {
        return {{"fly/short.msf", flytest::FlyScript(1000, 500)}};
    }

    // The host is built with both module init functions, which makes "import fly" and "import
    // eventMgr" resolvable inside Run and Eval.
    ScriptHost host{initfly, initeventMgr};
};

TEST_F(FlyAndEventManagerModuleTest, FlyUpdateMovesTheProjectilesUntilTheyEnd) {
    ASSERT_TRUE(m_flying.RegisterFlyingData("fly/short.msf"));
    ASSERT_NE(m_flying.CreateFlyingInstanceFlyTarget(Id("fly/short.msf"), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                                     CFlyTarget(D3DXVECTOR3(0.0f, -100000.0f, 0.0f)), false),
              nullptr);
    ASSERT_TRUE(host.Run("import fly\n"));
    // 500 units at 1000 a second: gone within 40 steps of the clock, each one update.
    for (int i = 0; i < 40 && m_flying.GetInstanceCount() > 0; ++i) {
        m_timer.Advance();
        ASSERT_TRUE(host.Run("fly.Update()\n"));
    }
    EXPECT_EQ(m_flying.GetInstanceCount(), 0u);
    // With no instance left, both calls still succeed and return None.
    EXPECT_EQ(host.Eval("(fly.Update(), fly.Render())"), "(None, None)");
}

TEST_F(FlyAndEventManagerModuleTest, EventManagerUpdateSetsTheCentreBadArgumentsGiveNone) {
    CGameEventManager events;
    // The manager keeps world positions: y negated.
    ASSERT_TRUE(host.Run("import eventMgr\neventMgr.Update(1.5, -2.0, 3.0)\n"));
    EXPECT_EQ(events.GetCenterPosition(), D3DXVECTOR3(1.5f, 2.0f, 3.0f));
    // Each malformed call (too few arguments, a string argument, no arguments) returns None, and
    // the centre checked below stays unchanged.
    EXPECT_EQ(host.Eval("(eventMgr.Update(1.0, 2.0), eventMgr.Update('x', 1.0, 2.0), eventMgr.Update())"),
              "(None, None, None)");
    EXPECT_EQ(events.GetCenterPosition(), D3DXVECTOR3(1.5f, 2.0f, 3.0f));
}

}  // namespace
