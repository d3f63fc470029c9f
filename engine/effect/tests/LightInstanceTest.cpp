// Effect lights: the light element's keys and range curve, and the running light element,
// which owns one light of the light manager from binding until it ends.
#include <gtest/gtest.h>

#include <string>

#include "engine/effect/EffectData.h"
#include "engine/effect/LightData.h"
#include "engine/effect/LightInstance.h"
#include "engine/effect/tests/EffectScene.h"

namespace {

// All six keys the light loader requires, so each script below differs only in its extra keys. The
// partial script leaves diffusecolor out and keeps the keys after it.
const std::string kRequired =
    "ambientcolor 0.1 0.2 0.3 1\ndiffusecolor 1 0.5 0.25 1\nmaxrange 300\nattenuation0 0.5\nattenuation1 0.25\n"
    "attenuation2 0.125\n";

// Wraps keys in a light group, the block the effect loader turns into one light element.
std::string Light(const std::string& keys) { return "group light\n{\n" + keys + "}\n"; }

class LightInstanceTest : public effecttest::EffectScene {
protected:
    testsupport::PackedFiles::TEntries Files() const override {
        return {
            {"fx/range.mse", Light(kRequired + "timeeventrange 0 0 1 1\n")},
            {"fx/negative.mse", Light(kRequired + "timeeventrange 0 -1 1 1\n")},
            {"fx/three.mse", Light(kRequired + "loopflag 1\nloopcount 3\nduration 0.5\n")},
            {"fx/endless.mse", Light(kRequired + "loopflag 1\nduration 0.5\n")},
            {"fx/once.mse",
             Light(kRequired +
                   "duration 0.5\ntimeeventposition 0 MOVING_TYPE_DIRECT 10 0 0 1 MOVING_TYPE_DIRECT 10 20 0\n")},
            {"fx/partial.mse", Light("duration 2\nloopflag 1\nambientcolor 1 1 1 1\nmaxrange 50\n")},
        };
    }
    // The instance is deleted before the effect data because the light data it is bound to belongs
    // to that effect.
    void TearDown() override {
        CLightInstance::Delete(m_instance);
        m_instance = nullptr;
        CEffectData::Delete(m_effect);
        m_effect = nullptr;
        EffectScene::TearDown();
    }

    // Each call deletes the previous effect, so a light reference from an earlier call must not be
    // used after the next call.
    const CLightData& Load(const char* script) {
        CEffectData::Delete(m_effect);
        m_effect = CEffectData::New();
        EXPECT_TRUE(m_effect->LoadScript(script));
        EXPECT_EQ(m_effect->LightCount(), 1u);
        return *m_effect->LightAt(0);
    }
    // BindData comes last, after the matrix is set; binding is what registers the light with the
    // manager.
    CLightInstance& Run(const char* script, const D3DXMATRIX* matrix = nullptr) {
        const CLightData& data = Load(script);
        CLightInstance::Delete(m_instance);
        m_instance = CLightInstance::New();
        m_instance->Initialize();
        m_instance->SetGlobalMatrixPointer(matrix);
        m_instance->BindData(&data);
        return *m_instance;
    }
    // The record the light manager holds under id, or null when no light has that id.
    const D3DLIGHT8* Registered(uint32_t id) {
        CLight* light = nullptr;
        return m_lights->GetLight(id, &light) ? &light->GetLightData() : nullptr;
    }

    CEffectData* m_effect = nullptr;
    CLightInstance* m_instance = nullptr;
};

TEST_F(LightInstanceTest, TheRangeFollowsItsTableTimesTheMaximumAndNeverFallsBelowZero) {
    const CLightData& range = Load("fx/range.mse");
    // The range table is scaled by maxrange 300. At 0.5 the table gives 0.5, so the range is 150;
    // past the last key the table stays at 1, so the range is 300.
    EXPECT_FLOAT_EQ(range.GetRange(0.5f), 150.0f);
    EXPECT_FLOAT_EQ(range.GetRange(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(range.GetRange(2.0f), 300.0f);
    const CLightData& negative = Load("fx/negative.mse");
    EXPECT_FLOAT_EQ(negative.GetRange(0.0f), 0.0f);
    // At 0.25 the negative table gives -0.5, which becomes 0; at 0.75 it gives 0.5, so the range
    // is 150.
    EXPECT_FLOAT_EQ(negative.GetRange(0.25f), 0.0f);
    EXPECT_FLOAT_EQ(negative.GetRange(0.75f), 150.0f);
    const CLightData& fixed = Load("fx/three.mse");
    // Without a range table the range is maxrange itself.
    EXPECT_FLOAT_EQ(fixed.GetRange(0.3f), 300.0f);
}

TEST_F(LightInstanceTest, AMissingRequiredKeyKeepsTheDefaultsForTheRest) {
    const CLightData& light = Load("fx/partial.mse");
    EXPECT_FLOAT_EQ(light.GetDuration(), 2.0f);
    EXPECT_TRUE(light.GetLoopFlag());
    EXPECT_FLOAT_EQ(light.GetAmbientColor().r, 1.0f);
    // Loading stopped at the diffuse colour: it and the range keep their defaults.
    EXPECT_FLOAT_EQ(light.GetDiffuseColor().r, 0.0f);
    EXPECT_FLOAT_EQ(light.GetDiffuseColor().a, 1.0f);
    EXPECT_FLOAT_EQ(light.GetRange(0.0f), 300.0f);
    D3DLIGHT8 filled;
    light.FillLight(filled);
    EXPECT_EQ(filled.Type, D3DLIGHT_POINT);
    // The point type and an Attenuation1 of 0.1 are defaults, because the attenuation keys were
    // never read.
    EXPECT_FLOAT_EQ(filled.Attenuation1, 0.1f);
    EXPECT_NE(Errors().find("CLightData::LoadScript: required key diffusecolor missing"), std::string::npos);
}

TEST_F(LightInstanceTest, BindingRegistersAPointLightThatFollowsThePathAndThePlacement) {
    D3DXMATRIX placement;
    D3DXMatrixTranslation(&placement, 0.0f, 0.0f, 7.0f);
    CLightInstance& instance = Run("fx/once.mse", &placement);
    ASSERT_NE(instance.GetLightID(), 0u);
    ASSERT_EQ(m_lights->GetLightCount(), 1u);
    const D3DLIGHT8* light = Registered(instance.GetLightID());
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->Type, D3DLIGHT_POINT);
    // At binding the light sits at the path's first key, x 10.
    EXPECT_FLOAT_EQ(light->Position.x, 10.0f);
    EXPECT_FLOAT_EQ(light->Diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(light->Ambient.b, 0.3f);
    EXPECT_FLOAT_EQ(light->Range, 300.0f);
    EXPECT_FLOAT_EQ(light->Attenuation0, 0.5f);
    EXPECT_FLOAT_EQ(light->Attenuation2, 0.125f);

    ASSERT_TRUE(instance.Update(0.25f));
    light = Registered(instance.GetLightID());
    // The path keys are in seconds: 0.25 s into the 0-to-1 key span moves y a quarter of the way
    // to 20, so y is 5. The placement adds z 7.
    EXPECT_FLOAT_EQ(light->Position.y, 5.0f);
    EXPECT_FLOAT_EQ(light->Position.z, 7.0f);
    // No draw of its own: the light manager keeps the record.
    instance.Render();
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(Device().Count(D3DCall::SetLight), 0u);

    // Without a loop the light goes when the duration is reached.
    EXPECT_FALSE(instance.Update(0.25f));
    EXPECT_EQ(instance.GetLightID(), 0u);
    EXPECT_EQ(m_lights->GetLightCount(), 0u);
}

TEST_F(LightInstanceTest, ALoopCountOfThreeShinesForThreeDurationsAndZeroWithoutEnd) {
    CLightInstance& three = Run("fx/three.mse");
    int updates = 0;
    while (three.Update(0.125f)) ASSERT_LT(++updates, 100);
    // Three durations of 0.5 s in steps of 0.125 s: the twelfth step reaches the end.
    EXPECT_EQ(updates, 11);
    // A finished loop count reads back as 1, and the light is gone from the manager.
    EXPECT_EQ(three.GetLoopsLeft(), 1);
    EXPECT_EQ(m_lights->GetLightCount(), 0u);

    CLightInstance& endless = Run("fx/endless.mse");
    // 400 steps of 0.125 s are 50 s, far past any count, and the light stays.
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(endless.Update(0.125f)) << i;
    EXPECT_EQ(m_lights->GetLightCount(), 1u);
    // Deactivating the effect deletes the light at the next update.
    endless.SetDeactive();
    EXPECT_FALSE(endless.Update(0.125f));
    EXPECT_EQ(m_lights->GetLightCount(), 0u);
}

TEST_F(LightInstanceTest, DestroyingTheElementDeletesItsLightAndALostLightIsIgnored) {
    CLightInstance& instance = Run("fx/endless.mse");
    const uint32_t id = instance.GetLightID();
    // Deleting the light outside the element does not make Update fail.
    m_lights->DeleteLight(id);
    EXPECT_TRUE(instance.Update(0.125f));
    // Run deletes the earlier instance, so only the new element's light is registered.
    CLightInstance& again = Run("fx/endless.mse");
    EXPECT_EQ(m_lights->GetLightCount(), 1u);
    // Destroy deletes the light and clears the id at once, with no further update.
    again.Destroy();
    EXPECT_EQ(again.GetLightID(), 0u);
    EXPECT_EQ(m_lights->GetLightCount(), 0u);
}

}  // namespace
