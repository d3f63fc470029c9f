#pragma once
// What the projectile tests share: fly scripts and their effects served from an in-memory pack,
// a fixed-step game clock, the effect manager, the culling manager's sphere tree and the flying
// manager, with recording fakes of the event handler, a target and the ground.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Random.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/CullingManager.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"
#include "world/actor/FlyTarget.h"
#include "world/actor/FlyTerrain.h"
#include "world/actor/FlyTrace.h"
#include "world/actor/FlyingData.h"
#include "world/actor/FlyingInstance.h"
#include "world/actor/FlyingManager.h"
#include "world/actor/MotionEvent.h"

namespace flytest {

// An effect with no elements: enough to be registered and to run.
inline std::string EmptyEffect() { return "boundingsphereradius 0\nboundingsphereposition 0 0 0\n"; }

// A fly script of the velocity and range with further lines.
inline std::string FlyScript(float velocity, float range, const std::string& more = "") {
    return "InitialVelocity " + std::to_string(velocity) + "\nRange " + std::to_string(range) + "\n" + more;
}

// Every outcome the handler was told, in order.
class RecordingFlyHandler : public IFlyEventHandler {
public:
    void OnShoot(uint32_t skill) override { calls.push_back("shoot " + std::to_string(skill)); }
    void OnExplodingOutOfRange() override { calls.push_back("range"); }
    void OnExplodingAtBackground() override { calls.push_back("background"); }
    void OnExplodingAtAnotherTarget(uint32_t skill, uint32_t vid) override {
        calls.push_back("another " + std::to_string(skill) + " " + std::to_string(vid));
    }
    void OnExplodingAtTarget(uint32_t skill) override { calls.push_back("target " + std::to_string(skill)); }

    std::vector<std::string> calls;
};

class FakeTarget : public IFlyTargetableObject {
public:
    explicit FakeTarget(const D3DXVECTOR3& at) : position(at) {}
    void GetFlyTargetPosition(D3DXVECTOR3& out) override { out = position; }
    void OnShootDamage() override { ++damage; }

    D3DXVECTOR3 position;
    int damage = 0;
};

// Flat ground at a height.
class FlatTerrain : public IFlyTerrain {
public:
    explicit FlatTerrain(float ground) : height(ground) {}
    float GetTerrainHeight(float x, float y) override {
        queries.emplace_back(x, y);
        return height;
    }

    float height;
    std::vector<std::pair<float, float>> queries;
};

class FlyingScene : public ::testing::Test {
protected:
    // The files of the pack.
    virtual testsupport::PackedFiles::TEntries Files() const = 0;

    void SetUp() override {
        m_packs = std::make_unique<testsupport::PackedFiles>(Files());
        ASSERT_TRUE(m_packs->IsReady());
        m_timer.SetRealTimeMode(false);
        m_timer.Advance();
        SetRandomSeed(12345);
    }
    void TearDown() override {
        m_flying.Destroy();
        CFlyingInstance::DestroyPool();
        CFlyingData::DestroyPool();
        CFlyTrace::DestroyPool();
        m_effects.Destroy();
        CEffectInstance::DestroySystem();
        CEffectData::DestroySystem();
        CTextFileLoader::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
    }

    // The clock moves one fixed step, then every projectile flies one frame.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            m_timer.Advance();
            m_flying.Update();
        }
    }
    static uint32_t Id(const std::string& name) { return NMotionEvent::GetFileNameID(name); }

    testsupport::ErrorStreamCapture m_errors;
    std::unique_ptr<testsupport::PackedFiles> m_packs;
    CTimer m_timer;
    CEffectManager m_effects;
    CCullingManager m_culling;
    CFlyingManager m_flying;
};

}  // namespace flytest
