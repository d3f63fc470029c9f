/*
 * Builds the background's test environment over the terrain fixture. SetUp installs a manual
 * millisecond clock and a non-real-time timer. It then creates culling, cameras (only when none
 * exist), lights and effects, serves the background files, and creates the background last.
 * TearDown releases the background first, then the managers and the static pools. It restores the
 * clock source before handing back to the terrain fixture. WarpTo initialises the background and
 * then warps it.
 */
#pragma once
// The background over a recording device, serving the files of BackgroundFiles.h. Effects,
// cameras, culling and lights exist; the clock moves only when asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/character/PythonBackground.h"
#include "client/character/tests/BackgroundFiles.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "engine/effect/LightInstance.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/LightManager.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThingInstance.h"
#include "platform/os/Clock.h"
#include "world/map/SnowEnvironment.h"
#include "world/map/tests/MapFixture.h"

namespace backgroundtest {

class BackgroundFixture : public maptest::TerrainFixture {
protected:
    void SetUp() override {
        TerrainFixture::SetUp();
        // If the base setup failed fatally, nothing else is built; TearDown checks each manager
        // before using it.
        if (HasFatalFailure()) return;
        // Time is read from m_milliseconds, so a test advances the clock by assigning it.
        os::SetMillisecondSource([this] { return m_milliseconds; });
        m_timer.SetRealTimeMode(false);
        m_culling = std::make_unique<CCullingManager>();
        // A program that has its cameras (the application's) keeps them.
        if (!CCameraManager::InstancePtr()) m_cameras = std::make_unique<CCameraManager>();
        m_lights = std::make_unique<CLightManager>();
        m_lights->Initialize();
        m_effects = std::make_unique<CEffectManager>();
        // The files are served before the background is constructed.
        Serve(BackgroundFiles());
        m_background = std::make_unique<CPythonBackground>();
    }

    void TearDown() override {
        // The background goes first, while the effect, light and culling managers still exist.
        m_background.reset();
        // Effects are destroyed explicitly before their manager is released.
        if (m_effects) m_effects->Destroy();
        m_effects.reset();
        CEffectInstance::DestroySystem();
        CLightInstance::DestroySystem();
        CEffectData::DestroySystem();
        if (m_lights) m_lights->Destroy();
        m_lights.reset();
        m_cameras.reset();
        m_culling.reset();
        CSnowParticle::DestroyPool();
        CTextFileLoader::DestroySystem();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
        // The installed source captures this fixture, so it is removed before the fixture goes
        // away.
        os::SetMillisecondSource(nullptr);
        TerrainFixture::TearDown();
    }

    // The background initialised and warped to a global position.
    CPythonBackground& WarpTo(uint32_t x, uint32_t y) {
        m_background->Initialize();
        m_background->Warp(x, y);
        return *m_background;
    }

    CMapOutdoor& Map() { return *m_background->GetMapOutdoor(); }

    // The clock starts at 1000 ms, not 0.
    uint32_t m_milliseconds = 1000;
    CTimer m_timer;
    std::unique_ptr<CCullingManager> m_culling;
    std::unique_ptr<CCameraManager> m_cameras;
    std::unique_ptr<CLightManager> m_lights;
    std::unique_ptr<CEffectManager> m_effects;
    std::unique_ptr<CPythonBackground> m_background;
};

}  // namespace backgroundtest
