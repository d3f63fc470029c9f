// Running effects over a recording device: binding, liveness by real elapsed time, stopping,
// the culling sphere, the one set of draw states and the return to the pool.
#include <gtest/gtest.h>

#include <string>

#include "engine/effect/EffectMeshInstance.h"
#include "engine/effect/LightInstance.h"
#include "engine/effect/ParticleSystemInstance.h"
#include "engine/effect/tests/EffectManagerScene.h"
#include "engine/graphics/SpherePack.h"

namespace {

using namespace effecttest;

SParticleGroup Particles(float cycle, float life, bool loop = false, float rate = 20.0f) {
    SParticleGroup group;
    group.cycleSeconds = cycle;
    group.lifeSeconds = life;
    group.cycleLoop = loop;
    group.ratePerSecond = rate;
    return group;
}

class EffectInstanceTest : public EffectManagerScene {
protected:
    testsupport::PackedFiles::TEntries EffectFiles() const override {
        return {
            // A light, a mesh that ends after 0.2 s and particles born for 0.3 s living 0.4 s;
            // in the file the light comes first, the mesh last.
            {"fx/all.mse", EffectScript(LightGroup(0.1f) + ParticleGroup(Particles(0.3f, 0.4f)) +
                                            MeshGroup("square.mde") + ParticleGroup(Particles(0.1f, 0.1f)),
                                        40.0f, "0 0 10")},
            {"fx/mesh-and-particles.mse", EffectScript(MeshGroup("square.mde") + ParticleGroup(Particles(0.3f, 0.4f)))},
            {"fx/loop.mse", EffectScript(ParticleGroup(Particles(0.5f, 0.5f, true)))},
            {"fx/flat.mse", EffectScript(ParticleGroup(Particles(1.0f, 1.0f)))},
        };
    }
    void TearDown() override {
        CEffectInstance::Delete(m_instance);
        m_instance = nullptr;
        EffectManagerScene::TearDown();
    }

    CEffectInstance& Run(const char* name) {
        CEffectData* data = nullptr;
        EXPECT_TRUE(m_effects->GetEffectData(Id(name), &data));
        CEffectInstance::Delete(m_instance);
        m_instance = CEffectInstance::New();
        m_instance->BindEffectData(data);
        return *m_instance;
    }
    // Steps of the game clock (16 and 17 ms by turns), then the instance's object update.
    void Frame(int clockSteps = 1) {
        for (int i = 0; i < clockSteps; ++i) m_timer.Advance();
        m_instance->Update();
    }
    int32_t LiveParticles() const {
        int32_t live = 0;
        for (uint32_t i = 0; i < m_instance->GetParticleSystemCount(); ++i)
            live += m_instance->GetParticleSystem(i)->GetLiveCount();
        return live;
    }

    CEffectInstance* m_instance = nullptr;
};

TEST_F(EffectInstanceTest, BindingMakesOneElementPerElementOfEachKindAndRegistersTheSphere) {
    CEffectInstance& effect = Run("fx/all.mse");
    EXPECT_EQ(effect.GetType(), 0x1CFA97C6u);
    EXPECT_TRUE(effect.IsAlive());
    ASSERT_EQ(effect.GetParticleSystemCount(), 2u);
    ASSERT_EQ(effect.GetMeshCount(), 1u);
    ASSERT_EQ(effect.GetLightCount(), 1u);
    EXPECT_EQ(m_lights->GetLightCount(), 1u);
    ASSERT_NE(effect.GetMesh(0)->GetEffectMesh(), nullptr);
    EXPECT_EQ(effect.GetParticleSystem(2), nullptr);
    ASSERT_NE(effect.GetCullingNode(), nullptr);
    EXPECT_FLOAT_EQ(effect.GetCullingNode()->GetRadius(), 40.0f);

    // A radius of 0 registers nothing.
    EXPECT_EQ(Run("fx/flat.mse").GetCullingNode(), nullptr);
}

TEST_F(EffectInstanceTest, TheSphereMovesWithTheGlobalMatrixNotWithThePosition) {
    CEffectInstance& effect = Run("fx/all.mse");
    D3DXMATRIX moved;
    D3DXMatrixRotationZ(&moved, 1.0f);
    moved._41 = 100.0f;
    moved._42 = -50.0f;
    moved._43 = 5.0f;
    effect.SetGlobalMatrix(moved);
    effect.SetPosition(1000.0f, 1000.0f, 1000.0f);
    D3DXVECTOR3 centre;
    float radius = 0.0f;
    effect.GetBoundingSphere(centre, radius);
    EXPECT_EQ(centre, D3DXVECTOR3(100.0f, -50.0f, 15.0f));
    EXPECT_FLOAT_EQ(radius, 40.0f);
    Frame();
    EXPECT_EQ(effect.GetCullingNode()->GetCentre(), D3DXVECTOR3(100.0f, -50.0f, 15.0f));
}

TEST_F(EffectInstanceTest, AnEffectDiesAtTheUpdateWhereItsLastElementEnds) {
    CEffectInstance& effect = Run("fx/mesh-and-particles.mse");
    bool meshEnded = false;
    int frames = 0;
    int32_t liveBefore = 0;
    for (; effect.IsAlive() && frames < 200; ++frames) {
        liveBefore = LiveParticles();
        Frame();
        meshEnded = meshEnded || !effect.GetMesh(0)->GetMeshAnimation().IsRunning(0);
        // While particles remain the effect lives, though the mesh has long ended.
        if (liveBefore > 0) {
            EXPECT_TRUE(effect.IsAlive());
        }
    }
    // It died at the first update that found its cycle over and no particle left.
    EXPECT_TRUE(meshEnded);
    EXPECT_EQ(liveBefore, 0);
    EXPECT_FALSE(effect.IsAlive());
    // Born until 0.3 s, living 0.4 s: the last dies by about 0.7 s of game time.
    EXPECT_GE(frames, 41);
    EXPECT_LE(frames, 45);
}

TEST_F(EffectInstanceTest, ElementsAdvanceByTheGameTimeBetweenUpdates) {
    const float start = m_timer.GetCurrentSecond();
    CEffectInstance& effect = Run("fx/loop.mse");
    Frame(1);
    const float first = m_timer.GetCurrentSecond() - start;
    EXPECT_NEAR(effect.GetParticleSystem(0)->GetLocalTime(), first, 1e-5f);
    // An update that comes late advances by what passed, not by one frame.
    Frame(12);
    EXPECT_NEAR(effect.GetParticleSystem(0)->GetLocalTime(), m_timer.GetCurrentSecond() - start, 1e-5f);
}

TEST_F(EffectInstanceTest, DeactivatingALoopingSystemLetsItsParticlesFinishThenTheEffectDies) {
    CEffectInstance& effect = Run("fx/loop.mse");
    for (int i = 0; i < 48; ++i) Frame();
    ASSERT_GT(LiveParticles(), 0);
    effect.Deactivate();
    int frames = 0;
    while (effect.IsAlive() && frames < 100) {
        const int32_t before = LiveParticles();
        Frame();
        ++frames;
        // No births after the stop; the effect lives until an update finds no particle.
        EXPECT_LE(LiveParticles(), before);
        EXPECT_EQ(effect.IsAlive(), before > 0);
    }
    EXPECT_FALSE(effect.IsAlive());
    EXPECT_LE(frames, 32);  // within a life of 0.5 s
}

TEST_F(EffectInstanceTest, DeactivateEndsMeshesAndLightsAtTheirNextUpdate) {
    CEffectInstance& effect = Run("fx/all.mse");
    Frame();
    ASSERT_NE(effect.GetLight(0)->GetLightID(), 0u);
    effect.Deactivate();
    for (uint32_t i = 0; i < 2; ++i) EXPECT_FALSE(effect.GetParticleSystem(i)->IsRunning());
    Frame();
    EXPECT_EQ(effect.GetLight(0)->GetLightID(), 0u);
    EXPECT_EQ(m_lights->GetLightCount(), 0u);
    EXPECT_FALSE(effect.GetMesh(0)->IsRunning());
}

TEST_F(EffectInstanceTest, DrawingSetsTheEffectStatesOnceAndRestoresThem) {
    CEffectInstance& effect = Run("fx/all.mse");
    CStateManager& states = CStateManager::Instance();
    states.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    states.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    states.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    states.SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    states.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    states.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    states.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    states.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    for (int i = 0; i < 5; ++i) Frame();
    Device().ClearCalls();

    ASSERT_TRUE(effect.Render());
    const auto draws = Draws();
    ASSERT_FALSE(draws.empty());
    // The particle quads and the mesh triangles all draw under the effect's states (the
    // element may change the blend factors of its own).
    for (const RecordedCall* draw : draws) {
        const DeviceState& state = *draw->state;
        EXPECT_EQ(state.renderStates[D3DRS_ALPHATESTENABLE], static_cast<DWORD>(FALSE));
        EXPECT_EQ(state.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));
        EXPECT_EQ(state.renderStates[D3DRS_ZWRITEENABLE], static_cast<DWORD>(FALSE));
        EXPECT_EQ(state.stageStates[0][D3DTSS_MAGFILTER], static_cast<DWORD>(D3DTEXF_NONE));
        EXPECT_EQ(state.stageStates[0][D3DTSS_MINFILTER], static_cast<DWORD>(D3DTEXF_NONE));
        EXPECT_EQ(state.stageStates[0][D3DTSS_COLORARG1], static_cast<DWORD>(D3DTA_TFACTOR));
        EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAARG2], static_cast<DWORD>(D3DTA_TEXTURE));
    }
    const DeviceState& after = Device().State();
    EXPECT_EQ(after.renderStates[D3DRS_ALPHABLENDENABLE], static_cast<DWORD>(FALSE));
    EXPECT_EQ(after.renderStates[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_ONE));
    EXPECT_EQ(after.renderStates[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_ZERO));
    EXPECT_EQ(after.renderStates[D3DRS_ALPHATESTENABLE], static_cast<DWORD>(TRUE));
    EXPECT_EQ(after.renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(after.renderStates[D3DRS_ZWRITEENABLE], static_cast<DWORD>(TRUE));
    EXPECT_EQ(after.stageStates[0][D3DTSS_MAGFILTER], static_cast<DWORD>(D3DTEXF_LINEAR));
    EXPECT_EQ(after.stageStates[0][D3DTSS_MINFILTER], static_cast<DWORD>(D3DTEXF_LINEAR));

    // Hidden, it draws nothing.
    Device().ClearCalls();
    effect.Hide();
    EXPECT_FALSE(effect.Render());
    EXPECT_TRUE(Draws().empty());
}

TEST_F(EffectInstanceTest, GoingBackToThePoolReleasesEverythingAndResetsThePlacement) {
    CEffectInstance& effect = Run("fx/all.mse");
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 5.0f, 6.0f, 7.0f);
    effect.SetGlobalMatrix(moved);
    effect.Hide();
    effect.UpdateSound();
    CEffectInstance* pointer = m_instance;
    CEffectInstance::Delete(m_instance);
    m_instance = nullptr;
    EXPECT_EQ(m_lights->GetLightCount(), 0u);

    // The pool hands the same object out again, as new.
    CEffectInstance* again = CEffectInstance::New();
    ASSERT_EQ(again, pointer);
    EXPECT_FALSE(again->IsAlive());
    EXPECT_TRUE(again->IsShow());
    EXPECT_EQ(again->GetCullingNode(), nullptr);
    EXPECT_EQ(again->GetEffectData(), nullptr);
    EXPECT_EQ(again->GetSoundFrame(), 0u);
    EXPECT_EQ(again->GetParticleSystemCount() + again->GetMeshCount() + again->GetLightCount(), 0u);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(again->GetGlobalMatrix(), identity);
    m_instance = again;
}

}  // namespace
