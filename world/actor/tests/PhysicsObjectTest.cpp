// The knock-back push: the ease-out slide and the simulated path against the world.
#include <gtest/gtest.h>

#include <vector>

#include "world/actor/ActorWorld.h"
#include "world/actor/PhysicsObject.h"

namespace {

// Blocks every point whose x is past the wall; counts the questions.
class CFakeWorld : public IPhysicsWorld {
public:
    explicit CFakeWorld(float wall) : m_wall(wall) {}
    bool isPhysicalCollision(const D3DXVECTOR3& point) override {
        ++m_asked;
        // The test is strictly greater, so a point exactly on the wall is still free.
        return point.x > m_wall;
    }
    float m_wall;
    int m_asked = 0;
};

// Keeps every actor it is asked to resolve, in call order, so tests can count the resolutions and
// check who was passed.
class CRecordingObjectManager : public IObjectManager {
public:
    void ResolveActorCollision(CActorInstance* actor) override { m_resolved.push_back(actor); }
    std::vector<CActorInstance*> m_resolved;
};

// One frame at 60 frames per second, about 0.0167 s.
constexpr float kFrame = 1.0f / 60.0f;

TEST(EaseOutInterpolationTest, SlowsToItsEndThenReportsNoMovement) {
    struct Case {
        float duration;
        int frames;  // until it stops
    };
    // 2 s at 1/60 s per frame gives 120 frames; the zero case stops after a single frame.
    const Case cases[] = {{2.0f, 120}, {0.0f, 1}};  // a duration of 0 runs as 0.01 s
    for (const Case& c : cases) {
        CEaseOutInterpolation ease;
        ASSERT_TRUE(ease.Setup(0.0f, 100.0f, c.duration));
        float moved = 0.0f;
        // Starts high so the first compared step is always smaller.
        float lastStep = 1e9f;
        int frames = 0;
        while (ease.isPlaying()) {
            ease.Interpolate(kFrame);
            // Only frames that leave the ease still playing are compared, so the final, possibly
            // shortened step is not checked; it still adds to moved.
            if (ease.isPlaying()) {
                EXPECT_LT(ease.GetChangingValue(), lastStep) << "eases out";
                lastStep = ease.GetChangingValue();
            }
            moved += ease.GetChangingValue();
            ++frames;
            ASSERT_LT(frames, 1000);
        }
        // Float steps of 1/60 may leave a sliver of time for one more frame.
        EXPECT_NEAR(frames, c.frames, 1) << c.duration;
        // With a duration of 0 only the frame count is checked, not the distance.
        if (c.duration > 0.0f) {
            EXPECT_NEAR(moved, 100.0f, 1.0f);
        }
        EXPECT_EQ(ease.GetChangingValue(), 0.0f);
    }
}

TEST(PhysicsObjectTest, AForceOfThreeSimulatesThirteenAndAHalfUnitsThenSlides) {
    CRecordingObjectManager manager;
    int ownerStorage = 0;  // only compared, never used as an actor
    CActorInstance* owner = reinterpret_cast<CActorInstance*>(&ownerStorage);
    CPhysicsObject physics;
    physics.SetActorInstance(owner);
    physics.SetDirection(D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    // A force of 3 along +x from the origin; the tests expect the simulated end 13.5 units away.
    physics.IncreaseExternalForce(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 3.0f);
    D3DXVECTOR3 offset;
    physics.GetLastPosition(&offset);
    EXPECT_NEAR(offset.x, 13.5f, 1e-3f);
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_TRUE(physics.IsPushing());
    // The push is handed to the manager once, with the owner, during IncreaseExternalForce and
    // before any Update.
    ASSERT_EQ(manager.m_resolved.size(), 1u);
    EXPECT_EQ(manager.m_resolved[0], owner);

    float moved = 0.0f;
    int frames = 0;
    // The 1000-frame cap ends the loop even if the push never stops.
    while (physics.IsPushing() && frames < 1000) {
        physics.Update(kFrame);
        moved += physics.GetXMovement();
        EXPECT_EQ(physics.GetYMovement(), 0.0f);
        ++frames;
    }
    EXPECT_NEAR(frames, 120, 1);  // 2 s
    EXPECT_NEAR(moved, 13.5f, 0.2f);
}

TEST(PhysicsObjectTest, ABlockedPathCancelsThePush) {
    struct Case {
        float wall;
        bool pushes;
    };
    // The path runs from x 0 to 13.5, so walls at 5 and 13 leave some point of it blocked, while a
    // wall at 14 lies past its end.
    const Case cases[] = {{5.0f, false}, {13.0f, false}, {14.0f, true}};
    for (const Case& c : cases) {
        CFakeWorld world(c.wall);
        CRecordingObjectManager manager;
        int ownerStorage = 0;
        CPhysicsObject physics;
        physics.SetActorInstance(reinterpret_cast<CActorInstance*>(&ownerStorage));
        physics.SetDirection(D3DXVECTOR3(1.0f, 0.0f, 0.0f));
        physics.IncreaseExternalForce(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 3.0f);
        EXPECT_EQ(physics.IsPushing(), c.pushes) << c.wall;
        // A cancelled push sends nothing to the manager.
        EXPECT_EQ(manager.m_resolved.size(), c.pushes ? 1u : 0u) << c.wall;
        D3DXVECTOR3 offset;
        physics.GetLastPosition(&offset);
        EXPECT_NEAR(offset.x, c.pushes ? 13.5f : 0.0f, 1e-3f) << c.wall;
        physics.Update(kFrame);
        if (!c.pushes) {
            EXPECT_EQ(physics.GetXMovement(), 0.0f);
        }
        // The world is asked about the path whether or not the push survives.
        EXPECT_GT(world.m_asked, 0);
    }
}

TEST(PhysicsObjectTest, WithoutAnOwnerNothingIsResolved) {
    CRecordingObjectManager manager;
    CPhysicsObject physics;
    // The direction is +y here, so the 13.5 offset lands on y.
    physics.SetDirection(D3DXVECTOR3(0.0f, 1.0f, 0.0f));
    physics.IncreaseExternalForce(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 3.0f);
    D3DXVECTOR3 offset;
    physics.GetLastPosition(&offset);
    EXPECT_NEAR(offset.y, 13.5f, 1e-3f);
    // With no SetActorInstance there is no owner to hand over.
    EXPECT_TRUE(manager.m_resolved.empty());
    // Initialize clears the push that was just set up.
    physics.Initialize();
    EXPECT_FALSE(physics.IsPushing());
}

}  // namespace
