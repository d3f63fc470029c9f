// The effect manager over a recording device and the recording sound system: registration with
// reload and cache, index allocation, creation by id and by name, selection, the frame's
// update, sound step and sorted draw, the texture swap and the statistics line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/effect/EffectMeshInstance.h"
#include "engine/effect/EffectMeshScript.h"
#include "engine/effect/LightData.h"
#include "engine/effect/LightInstance.h"
#include "engine/effect/ParticleInstance.h"
#include "engine/effect/ParticleSystemData.h"
#include "engine/effect/ParticleSystemInstance.h"
#include "engine/effect/tests/EffectManagerScene.h"

namespace {

using namespace effecttest;

// Builds one particle group that draws the given space-separated texture names. The cycle and life
// default to one second each; the "short" script passes 0.1 s for both so that its effect ends
// within a few frames.
SParticleGroup WithTextures(const std::string& textures, float cycle = 1.0f, float life = 1.0f) {
    SParticleGroup group;
    group.textures = textures;
    group.cycleSeconds = cycle;
    group.lifeSeconds = life;
    return group;
}

// The manager with its index counter in reach.
class IndexedEffectManager : public CEffectManager {
public:
    // Lets a test set the counter straight to kMaxIndex, so the wrap of GetEmptyIndex can be
    // reached without handing out that many indexes first.
    void SetIndexCounter(uint32_t value) { m_indexCounter = value; }
};

class EffectManagerTest : public EffectManagerScene {
protected:
    // Each entry pairs a path with the text served for it. The "digits" script has a
    // single-texture particle group, a two-texture particle group and a light group. The ".mss"
    // entry is where the boom script's sound list gets its single sound, at 0.1 s.
    testsupport::PackedFiles::TEntries EffectFiles() const override {
        return {
            {"fx/one.mse", EffectScript(ParticleGroup(WithTextures("1.tga")))},
            {"fx/two.mse", EffectScript(ParticleGroup(WithTextures("2.tga")))},
            {"fx/short.mse", EffectScript(ParticleGroup(WithTextures("0.tga", 0.1f, 0.1f)))},
            {"fx/digits.mse", EffectScript(ParticleGroup(WithTextures("0.tga")) +
                                           ParticleGroup(WithTextures("1.tga 2.tga")) + LightGroup(5.0f))},
            {"d:/dorn work/fx/boom.mse", EffectScript(ParticleGroup(WithTextures("0.tga")))},
            {"sound/fx/boom.mss", "sounddatacount 1\nsounddata00 0.1 \"sound/a.wav\"\n"},
        };
    }
    // When the scene's own setup failed fatally, nothing more is built. The old manager is
    // destroyed before the subclass is constructed, so the two never exist together.
    void SetUp() override {
        EffectManagerScene::SetUp();
        if (HasFatalFailure()) return;
        m_effects.reset();
        m_effects = std::make_unique<IndexedEffectManager>();
    }
    // This static_cast is valid only because SetUp always installs an IndexedEffectManager.
    IndexedEffectManager& Indexed() { return static_cast<IndexedEffectManager&>(*m_effects); }

    // Uses a zero rotation. It returns whatever index the manager hands out, which is nonzero even
    // for an id with no registered data.
    uint32_t Create(const std::string& name, const D3DXVECTOR3& position = {0.0f, 0.0f, 0.0f}) {
        return m_effects->CreateEffect(Id(name), position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    }
    // Records a failure and returns null when the name's id has no registered data.
    CEffectData* Data(const std::string& name) {
        CEffectData* data = nullptr;
        EXPECT_TRUE(m_effects->GetEffectData(Id(name), &data));
        return data;
    }
    // The texture of stage 0 at each draw of a render.
    std::vector<IDirect3DBaseTexture8*> DrawnTextures() {
        // Clearing first leaves only this render's calls in Draws().
        Device().ClearCalls();
        m_effects->Render();
        std::vector<IDirect3DBaseTexture8*> textures;
        for (const RecordedCall* draw : Draws()) textures.push_back(draw->state->textures[0]);
        return textures;
    }
    // Maps a digit i to the texture the scene loaded for "fx/<i>.tga".
    IDirect3DBaseTexture8* Texture(int i) { return TextureOf("fx/" + std::to_string(i) + ".tga"); }
};

TEST_F(EffectManagerTest, ANameIsLoadedOnceUnlessReloadedAndAReloadKeepsRunningEffectsValid) {
    const uint32_t created = CEffectData::GetPoolCreatedCount();
    // Registration folds both case and backslashes, so the later lookup by "fx/one.mse" finds this
    // data. The pool count then shows that registering the same name again builds no second data
    // object.
    ASSERT_TRUE(m_effects->RegisterEffect("FX\\One.mse"));
    CEffectData* first = Data("fx/one.mse");
    EXPECT_TRUE(m_effects->RegisterEffect("fx/one.mse"));
    EXPECT_EQ(Data("fx/one.mse"), first);
    EXPECT_EQ(CEffectData::GetPoolCreatedCount(), created + 1);
    EXPECT_EQ(m_effects->GetEffectDataCount(), 1u);

    // Effects of the old data: one of the manager's and one of a caller's own.
    const uint32_t running = Create("fx/one.mse");
    CEffectInstance* own = nullptr;
    m_effects->CreateUnregisteredEffectInstance(Id("fx/one.mse"), &own);
    ASSERT_NE(own, nullptr);

    // The second argument forces a reload: a new data object takes the id, while the registry
    // still holds one entry.
    ASSERT_TRUE(m_effects->RegisterEffect("fx/one.mse", true));
    CEffectData* second = Data("fx/one.mse");
    EXPECT_NE(second, first);
    EXPECT_EQ(m_effects->GetEffectDataCount(), 1u);
    // The old data stays whole while its effects run: they keep updating and drawing.
    EXPECT_EQ(first->GetFileName(), "fx/one.mse");
    ASSERT_EQ(first->ParticleCount(), 1u);
    // After ten frames, both the manager's effect and the caller's own instance still run on the
    // replaced data, so that data must not have been returned to its pool.
    Step(10);
    own->Update();
    EXPECT_TRUE(m_effects->IsAliveEffect(running));
    EXPECT_EQ(m_effects->GetEffectInstance(running)->GetEffectData(), first);
    EXPECT_FALSE(DrawnTextures().empty());
    // A caller's own instance is destroyed through the manager once; a null pointer is refused.
    EXPECT_TRUE(m_effects->DestroyUnregisteredEffectInstance(own));
    EXPECT_FALSE(m_effects->DestroyUnregisteredEffectInstance(nullptr));

    // New effects run on the new data.
    EXPECT_EQ(m_effects->GetEffectInstance(Create("fx/one.mse"))->GetEffectData(), second);
}

TEST_F(EffectManagerTest, TheCacheFlagKeepsExactlyOnePrebuiltInstanceThatIsNeverDrawn) {
    // The third argument builds a cached instance. Registering again, with or without reload,
    // keeps that same instance and builds none. Cached instances are not counted among the
    // manager's instances and draw nothing.
    ASSERT_TRUE(m_effects->RegisterEffect("fx/one.mse", false, true));
    CEffectInstance* cached = m_effects->GetCachedInstance(Id("fx/one.mse"));
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->GetEffectData(), Data("fx/one.mse"));
    const uint32_t instances = CEffectInstance::GetPoolCreatedCount();
    ASSERT_TRUE(m_effects->RegisterEffect("fx/one.mse", false, true));
    ASSERT_TRUE(m_effects->RegisterEffect("fx/one.mse", true, true));
    EXPECT_EQ(m_effects->GetCachedInstance(Id("fx/one.mse")), cached);
    EXPECT_EQ(CEffectInstance::GetPoolCreatedCount(), instances);
    EXPECT_EQ(m_effects->GetInstanceCount(), 0u);
    Step();
    EXPECT_TRUE(DrawnTextures().empty());

    uint32_t id = 0;
    // RegisterEffect2 reports the id through its pointer; without the cache flag no cached
    // instance exists.
    ASSERT_TRUE(m_effects->RegisterEffect2("fx/two.mse", &id));
    EXPECT_EQ(m_effects->GetCachedInstance(id), nullptr);
}

TEST_F(EffectManagerTest, AScriptThatCannotBeReadStaysUnregistered) {
    const uint32_t created = CEffectData::GetPoolCreatedCount();
    uint32_t id = 0;
    // The failed load logs the name it was given, and its id stays unknown; GetEffectData answers
    // false even with a null out pointer.
    EXPECT_FALSE(m_effects->RegisterEffect2("fx/Missing.mse", &id));
    EXPECT_NE(Errors().find("CEffectManager::RegisterEffect - LoadScript(fx/Missing.mse) Error"), std::string::npos);
    EXPECT_FALSE(m_effects->GetEffectData(id, nullptr));
    // The data went back to the pool: the next registration reuses it.
    ASSERT_TRUE(m_effects->RegisterEffect("fx/one.mse"));
    // Across the failure and this registration only one data object was ever created, so the
    // failed one was reused.
    EXPECT_EQ(CEffectData::GetPoolCreatedCount(), created + 1);
}

TEST_F(EffectManagerTest, CreatingAnUnregisteredEffectGivesAnIndexWithoutAnEffect) {
    const uint32_t first = Create("fx/one.mse");
    // Indexes start at 1. The unknown id below still takes the next index, 2, but makes no
    // instance and changes no selection.
    EXPECT_EQ(first, 1u);
    const uint32_t index = m_effects->CreateEffect(0x12345678u, D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(m_effects->IsAliveEffect(index));
    EXPECT_EQ(m_effects->GetInstanceCount(), 1u);
    EXPECT_EQ(m_effects->GetSelectedEffectInstance(), nullptr);
    // A caller's own instance of unknown data leaves its pointer as it was.
    CEffectInstance* own = reinterpret_cast<CEffectInstance*>(0x1);
    m_effects->CreateUnregisteredEffectInstance(0x12345678u, &own);
    EXPECT_EQ(own, reinterpret_cast<CEffectInstance*>(0x1));
}

// The rotation is given in degrees as (x, y, z) = (90, 0, 45). These become yaw π/2, pitch 0 and
// roll π/4, and the position fills the translation row.
TEST_F(EffectManagerTest, CreateEffectPlacesTheEffectByTheRotationInDegreesAndSelectsIt) {
    const uint32_t index =
        m_effects->CreateEffect(Id("fx/one.mse"), D3DXVECTOR3(10.0f, 20.0f, 30.0f), D3DXVECTOR3(90.0f, 0.0f, 45.0f));
    CEffectInstance* effect = m_effects->GetEffectInstance(index);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(m_effects->GetSelectedEffectInstance(), effect);
    D3DXMATRIX expected;
    D3DXMatrixRotationYawPitchRoll(&expected, D3DX_PI / 2.0f, 0.0f, D3DX_PI / 4.0f);
    expected._41 = 10.0f;
    expected._42 = 20.0f;
    expected._43 = 30.0f;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(effect->GetGlobalMatrix()(r, c), expected(r, c), 1e-6f);
}

TEST_F(EffectManagerTest, ByNameTheCaseIsFoldedButSeparatorsMustMatch) {
    ASSERT_TRUE(m_effects->RegisterEffect("fx/one.mse"));
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(m_effects->IsAliveEffect(m_effects->CreateEffectByName("FX/ONE.MSE", zero, zero)));
    // CreateEffectByName folds case but does not turn backslashes into slashes, so this name finds
    // no data and its index has no effect.
    EXPECT_FALSE(m_effects->IsAliveEffect(m_effects->CreateEffectByName("fx\\one.mse", zero, zero)));
}

TEST_F(EffectManagerTest, IndexesStepOverThoseInUseAndStartAgainPastTheLimit) {
    const uint32_t id = Id("fx/one.mse");
    m_effects->CreateEffectInstance(2, id);
    m_effects->CreateEffectInstance(3, id);
    // Trace: with 2 and 3 in use, the first call returns 1. The second steps over 2 and 3 to
    // return 4. The third returns 4 again, because nothing was created there.
    EXPECT_EQ(m_effects->GetEmptyIndex(), 1u);
    // The counter moves once per call, not up to the index handed out.
    EXPECT_EQ(m_effects->GetEmptyIndex(), 4u);
    EXPECT_EQ(m_effects->GetEmptyIndex(), 4u);

    Indexed().SetIndexCounter(CEffectManager::kMaxIndex);
    // At kMaxIndex the call hands out kMaxIndex itself; the next call starts again from the
    // bottom.
    EXPECT_EQ(m_effects->GetEmptyIndex(), CEffectManager::kMaxIndex);
    m_effects->CreateEffectInstance(1, id);
    EXPECT_EQ(m_effects->GetEmptyIndex(), 4u);  // 1 again, stepping over 1, 2 and 3

    // An index in use keeps its effect; no second one is made.
    CEffectInstance* held = m_effects->GetEffectInstance(1);
    const uint32_t instances = CEffectInstance::GetPoolCreatedCount();
    // An index already in use keeps its first instance, even when the new request names other
    // data. The count of 3 is indexes 1, 2 and 3.
    m_effects->CreateEffectInstance(1, Id("fx/two.mse"));
    EXPECT_EQ(m_effects->GetEffectInstance(1), held);
    EXPECT_EQ(CEffectInstance::GetPoolCreatedCount(), instances);
    EXPECT_EQ(m_effects->GetInstanceCount(), 3u);
}

TEST_F(EffectManagerTest, AnEffectThatEndedIsRemovedByTheUpdateThatFindsItDead) {
    const uint32_t index = Create("fx/short.mse");
    const uint32_t lasting = Create("fx/one.mse");
    int frames = 0;
    // The cap of 100 frames stops the loop if the short effect never ends. Until the update that
    // removes it, the effect must still report alive.
    while (m_effects->GetEffectInstance(index) && frames < 100) {
        EXPECT_TRUE(m_effects->IsAliveEffect(index));
        Step();
        ++frames;
    }
    EXPECT_LT(frames, 100);
    EXPECT_FALSE(m_effects->IsAliveEffect(index));
    // Once the update has removed the effect, destroying its index answers false.
    EXPECT_FALSE(m_effects->DestroyEffectInstance(index));
    // Only the lasting effect draws now.
    for (IDirect3DBaseTexture8* texture : DrawnTextures()) EXPECT_EQ(texture, Texture(1));
    EXPECT_TRUE(m_effects->IsAliveEffect(lasting));
}

TEST_F(EffectManagerTest, TheSelectionNeverOutlivesItsInstance) {
    const uint32_t id = Id("fx/one.mse");
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 100.0f, 0.0f, 0.0f);
    // Three ways an effect leaves the manager: an explicit destroy, clearing everything, and the
    // update that drops a deactivated effect. Each one must clear the selection.
    const std::vector<std::pair<const char*, std::function<void(uint32_t)>>> removals = {
        {"DestroyEffectInstance", [&](uint32_t index) { EXPECT_TRUE(m_effects->DestroyEffectInstance(index)); }},
        {"ClearInstances", [&](uint32_t) { m_effects->ClearInstances(); }},
        {"Update",
         [&](uint32_t index) {
             m_effects->DeactivateEffectInstance(index);
             for (int i = 0; i < 100 && m_effects->GetEffectInstance(index); ++i) Step();
         }},
    };
    for (const auto& [name, remove] : removals) {
        const uint32_t index = m_effects->CreateEffect(id, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        CEffectInstance* selected = m_effects->GetSelectedEffectInstance();
        ASSERT_NE(selected, nullptr) << name;
        remove(index);
        EXPECT_EQ(m_effects->GetSelectedEffectInstance(), nullptr) << name;
        // Another effect gets the pooled object; the old selection must not move or hide it.
        m_effects->CreateEffectInstance(index + 1000, id);
        CEffectInstance* other = m_effects->GetEffectInstance(index + 1000);
        ASSERT_EQ(other, selected) << name;
        m_effects->SetEffectInstanceGlobalMatrix(moved);
        m_effects->SetSelectedEffectPosition(D3DXVECTOR3(1, 2, 3));
        m_effects->HideSelectedEffect();
        EXPECT_EQ(other->GetGlobalMatrix()._41, 0.0f) << name;
        EXPECT_EQ(other->GetPosition(), D3DXVECTOR3(0, 0, 0)) << name;
        EXPECT_TRUE(other->IsShow()) << name;
        m_effects->ClearInstances();
    }
    // Selecting an index with no effect answers false.
    EXPECT_FALSE(m_effects->SelectEffectInstance(5));
}

TEST_F(EffectManagerTest, SelectedOperationsReachTheSelectedInstanceOnly) {
    const uint32_t a = Create("fx/one.mse");
    const uint32_t b = Create("fx/one.mse");
    ASSERT_TRUE(m_effects->SelectEffectInstance(a));
    // Hide and position act on a alone. Both effects share data and were created together, so a
    // holds exactly half the draws.
    m_effects->HideEffectInstance();
    m_effects->SetSelectedEffectPosition(D3DXVECTOR3(4, 5, 6));
    EXPECT_FALSE(m_effects->GetEffectInstance(a)->IsShow());
    EXPECT_TRUE(m_effects->GetEffectInstance(b)->IsShow());
    EXPECT_EQ(m_effects->GetEffectInstance(a)->GetPosition(), D3DXVECTOR3(4, 5, 6));
    // Hidden effects draw nothing; the position does not move the elements.
    Step(6);
    const size_t shown = DrawnTextures().size();
    m_effects->ShowEffectInstance();
    EXPECT_EQ(DrawnTextures().size(), 2 * shown);
}

TEST_F(EffectManagerTest, EffectsDrawGroupedByTheirData) {
    std::vector<uint32_t> indexes;
    // Four effects alternate between two data objects. After 18 frames the draws must form exactly
    // two runs, one per texture, ordered by comparing the data pointers.
    for (int i = 0; i < 4; ++i) indexes.push_back(Create(i % 2 ? "fx/two.mse" : "fx/one.mse"));
    Step(18);
    const std::vector<IDirect3DBaseTexture8*> textures = DrawnTextures();
    ASSERT_FALSE(textures.empty());
    // One run of each texture, in the order of the data's addresses.
    const bool oneFirst = Data("fx/one.mse") < Data("fx/two.mse");
    size_t runs = 1;
    for (size_t i = 1; i < textures.size(); ++i) runs += textures[i] != textures[i - 1];
    EXPECT_EQ(runs, 2u);
    EXPECT_EQ(textures.front(), oneFirst ? Texture(1) : Texture(2));
    // After the render, texture stage 1 is left unbound.
    EXPECT_EQ(Device().State().textures[1], nullptr);
}

TEST_F(EffectManagerTest, SetEffectTexturesReplacesSingleTexturesInScriptOrderForLaterEffects) {
    const uint32_t id = Id("fx/digits.mse");
    const uint32_t before = Create("fx/digits.mse");
    // The first element has a single texture and takes the first name, "fx/3.tga". The second
    // element has two textures and keeps both.
    m_effects->SetEffectTextures(id, {"fx/3.tga", "fx/0.tga", "fx/1.tga"});
    CEffectData* data = Data("fx/digits.mse");
    ASSERT_EQ(data->ParticleAt(0)->GetParticleData()->GetTextures().size(), 1u);
    EXPECT_EQ(data->ParticleAt(0)->GetParticleData()->GetTextures()[0], ImageResource("fx/3.tga"));
    // The animated element keeps its two frames.
    EXPECT_EQ(data->ParticleAt(1)->GetParticleData()->GetTextures().size(), 2u);

    // The running effect keeps the image it was bound with; a new one shows the new digit.
    const uint32_t after = Create("fx/digits.mse");
    // With "after" hidden, only "before" draws: it was bound before the swap, so it shows texture
    // 0 and never 3. The two are then swapped, and "after" alone must show 3.
    Step(18);
    ASSERT_TRUE(m_effects->SelectEffectInstance(after));
    m_effects->HideSelectedEffect();
    const std::vector<IDirect3DBaseTexture8*> old = DrawnTextures();
    EXPECT_NE(std::find(old.begin(), old.end(), Texture(0)), old.end());
    EXPECT_EQ(std::find(old.begin(), old.end(), Texture(3)), old.end());
    m_effects->ShowSelectedEffect();
    ASSERT_TRUE(m_effects->SelectEffectInstance(before));
    m_effects->HideSelectedEffect();
    const std::vector<IDirect3DBaseTexture8*> fresh = DrawnTextures();
    EXPECT_NE(std::find(fresh.begin(), fresh.end(), Texture(3)), fresh.end());

    // An unknown id changes nothing.
    m_effects->SetEffectTextures(0x12345678u, {"fx/2.tga"});
    EXPECT_EQ(data->ParticleAt(0)->GetParticleData()->GetTextures()[0], ImageResource("fx/3.tga"));
}

TEST_F(EffectManagerTest, TheSoundStepPlaysEachSoundAtItsFrameWhereTheEffectStands) {
    // The sound at 0.1 s becomes a frame count, which must be above zero so that the loop below
    // runs. Before that frame nothing starts. The next call starts it.
    const uint32_t index = Create("d:/dorn work/fx/boom.mse", D3DXVECTOR3(200.0f, 400.0f, -600.0f));
    const uint32_t silent = Create("fx/one.mse");
    const TSoundDataVector& sounds = Data("d:/dorn work/fx/boom.mse")->SoundList();
    ASSERT_EQ(sounds.size(), 1u);
    const uint32_t frame = sounds[0].frame;
    ASSERT_GT(frame, 0u);
    auto starts = [&] {
        uint32_t count = 0;
        // A call counts when it begins with "StartSample" (rfind at 0 acts as a starts-with test).
        for (const std::string& call : m_soundSystem.Calls()) count += call.rfind("StartSample", 0) == 0;
        return count;
    };
    for (uint32_t step = 0; step < frame; ++step) m_effects->UpdateSound();
    EXPECT_EQ(starts(), 0u);
    EXPECT_EQ(m_effects->GetEffectInstance(index)->GetSoundFrame(), frame);
    m_effects->UpdateSound();
    ASSERT_EQ(starts(), 1u);
    std::string started;
    for (const std::string& call : m_soundSystem.Calls())
        if (call.rfind("StartSample", 0) == 0) started = call;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // The sample handle is the number after the first space of the recorded call.
    const uint32_t handle = static_cast<uint32_t>(std::stoul(started.substr(started.find(' ') + 1)));
    m_soundSystem.GetSamplePosition(sound::Sample{handle}, &x, &y, &z);
    // Scaled by the sound scale (200), z turned for the audio library.
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 2.0f);
    EXPECT_FLOAT_EQ(z, 3.0f);
    for (int i = 0; i < 60; ++i) m_effects->UpdateSound();
    // The sound starts once only. The silent effect's sound frame still counts every call: frame
    // steps, then one, then 60.
    EXPECT_EQ(starts(), 1u);
    EXPECT_EQ(m_effects->GetEffectInstance(silent)->GetSoundFrame(), frame + 61);
}

TEST_F(EffectManagerTest, TheStatisticsLineCountsTheRegistryAndThePools) {
    Create("fx/one.mse");
    Create("fx/digits.mse");
    Step(6);
    std::string text = "X ";
    // ED and EI are the registered data (2) and the running instances (2). The pool figures are
    // each class's created count, read back in the same order.
    m_effects->AppendStatistics(text);
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "X Effect: Inst - ED 2, EI 2 Pool - PSI %u, MI %u, LI %u, PI %u, EI %u, ED %u, PSD %u, EM %u, LD %u",
                  CParticleSystemInstance::GetPoolCreatedCount(), CEffectMeshInstance::GetPoolCreatedCount(),
                  CLightInstance::GetPoolCreatedCount(), CParticleInstance::GetPoolCreatedCount(),
                  CEffectInstance::GetPoolCreatedCount(), CEffectData::GetPoolCreatedCount(),
                  CParticleSystemData::GetPoolCreatedCount(), CEffectMeshScript::GetPoolCreatedCount(),
                  CLightData::GetPoolCreatedCount());
    EXPECT_EQ(text, expected);
    // The two effects hold three particle groups in total, and the digits light group needs at
    // least one light instance.
    EXPECT_GE(CParticleSystemInstance::GetPoolCreatedCount(), 3u);
    EXPECT_GE(CLightInstance::GetPoolCreatedCount(), 1u);
}

TEST_F(EffectManagerTest, DestroyGivesEverythingBackAndForgetsTheSelection) {
    uint32_t cached = 0;
    // Covers a cached instance, a running effect, and data reloaded while that effect runs. The
    // digits light group adds the one light.
    ASSERT_TRUE(m_effects->RegisterEffect2("fx/one.mse", &cached, true));
    Create("fx/digits.mse");
    ASSERT_TRUE(m_effects->RegisterEffect("fx/digits.mse", true));
    ASSERT_EQ(m_lights->GetLightCount(), 1u);
    // Destroy must empty the registry, the instances, the cache and the selection, and remove the
    // lights the effects added.
    m_effects->Destroy();
    EXPECT_EQ(m_effects->GetEffectDataCount(), 0u);
    EXPECT_EQ(m_effects->GetInstanceCount(), 0u);
    EXPECT_EQ(m_effects->GetCachedInstance(cached), nullptr);
    EXPECT_EQ(m_effects->GetSelectedEffectInstance(), nullptr);
    EXPECT_EQ(m_lights->GetLightCount(), 0u);
    // The registry works again after it.
    EXPECT_TRUE(m_effects->IsAliveEffect(Create("fx/one.mse")));
}

}  // namespace
