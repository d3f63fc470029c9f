#pragma once
// The effect scene with what running effects reach besides: a culling manager, the sound
// manager over the recording sound system (the sound fixture's files are in the packs) and
// the effect manager. The game clock moves in fixed steps only when a test steps it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "engine/effect/tests/EffectFiles.h"
#include "engine/effect/tests/EffectMeshWriter.h"
#include "engine/effect/tests/EffectScene.h"
#include "engine/graphics/CullingManager.h"
#include "engine/sound/SoundData.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/tests/SoundFixture.h"
#include "platform/sound/Sound.h"

namespace effecttest {

class EffectManagerScene : public EffectScene {
protected:
    // The packs' files besides the sounds and a two-frame square mesh fx/square.mde.
    virtual testsupport::PackedFiles::TEntries EffectFiles() const { return {}; }

    testsupport::PackedFiles::TEntries Files() const override {
        testsupport::PackedFiles::TEntries files = soundtest::SoundEntries();
        SMeshFile square;
        square.meshes = {SquareMesh("fx/3.tga", {0.0f, 1.0f})};
        files.push_back({"fx/square.mde", AsString(WriteEffectMesh(square))});
        for (auto& entry : EffectFiles()) files.push_back(entry);
        return files;
    }

    void SetUp() override {
        EffectScene::SetUp();
        if (HasFatalFailure()) return;
        m_culling = std::make_unique<CCullingManager>();
        sound::SetSystem(&m_soundSystem);
        CSoundData::SetPackMode();
        m_sounds = std::make_unique<CSoundManager>();
        ASSERT_TRUE(m_sounds->Create());
        m_soundSystem.ClearCalls();
        m_effects = std::make_unique<CEffectManager>();
        // The clock's seconds follow its milliseconds from its first step on.
        m_timer.Advance();
    }
    void TearDown() override {
        // Everything pooled goes before the scene, so nothing outlives what it points at.
        if (m_effects) m_effects->Destroy();
        m_effects.reset();
        CEffectInstance::DestroySystem();
        CEffectData::DestroySystem();
        if (m_sounds) m_sounds->Destroy();
        m_sounds.reset();
        sound::SetSystem(nullptr);
        m_culling.reset();
        EffectScene::TearDown();
    }

    // Frames of the game clock (16 and 17 ms by turns), each with the manager's update.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            m_timer.Advance();
            m_effects->Update();
        }
    }
    uint32_t Id(const std::string& name) {
        uint32_t id = 0;
        EXPECT_TRUE(m_effects->RegisterEffect2(name.c_str(), &id));
        return id;
    }

    std::unique_ptr<CCullingManager> m_culling;
    sound::RecordingSystem m_soundSystem;
    std::unique_ptr<CSoundManager> m_sounds;
    std::unique_ptr<CEffectManager> m_effects;
};

}  // namespace effecttest
