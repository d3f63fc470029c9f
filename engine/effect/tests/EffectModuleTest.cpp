// The module "effect" from Python 2.7 scripts, over the effect manager of a recording scene.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/effect/EffectModule.h"
#include "engine/effect/tests/EffectManagerScene.h"
#include "tests/support/ScriptHost.h"

namespace {

using namespace effecttest;

// Fixture over EffectManagerScene: a test calls Start with no hooks or with those from Hooks, then
// drives the "effect" module through Eval and Run while checking the manager in m_effects.
class EffectModuleTest : public EffectManagerScene {
protected:
    // The packs hold one effect script, fx/one.mse, a particle group with every default key; the
    // tests register and create effects by this name.
    testsupport::PackedFiles::TEntries EffectFiles() const override {
        return {{"fx/one.mse", EffectScript(ParticleGroup(SParticleGroup{}))}};
    }
    void TearDown() override {
        // The interpreter, whose module was made under the hooks, is dropped before the hooks are
        // cleared and before the scene is torn down, the reverse of the order Start sets them up
        // in.
        m_host.reset();
        SetEffectModuleHooks({});
        EffectManagerScene::TearDown();
    }

    // The interpreter with the module made under the hooks, and "effect" imported.
    void Start(SEffectModuleHooks hooks) {
        // The hooks must be in place before the host is made: the first test shows that without
        // them the module offers neither CreateEffect nor RegisterIndexedFlyData.
        SetEffectModuleHooks(std::move(hooks));
        m_host = std::make_unique<testsupport::ScriptHost>(
            std::initializer_list<testsupport::ScriptHost::ModuleInit>{initeffect});
        // A fatal assertion here only returns from Start, so every test wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(m_host->IsReady());
        ASSERT_TRUE(m_host->Run("import effect\n"));
    }
    // An empty optional from the host becomes "<raised>", so an expectation of "None" separates a
    // call that returned None from one that gave no value.
    std::string Eval(const std::string& expression) { return m_host->Eval(expression).value_or("<raised>"); }

    // What the hooks were asked.
    std::optional<D3DXVECTOR3> m_selected;
    // One tuple per call of the fly-data hook, in call order.
    std::vector<std::tuple<uint32_t, uint8_t, std::string>> m_flyData;
    SEffectModuleHooks Hooks() {
        SEffectModuleHooks hooks;
        hooks.selectedCharacterPosition = [this](D3DXVECTOR3& position) {
            // While m_selected is empty the hook reports failure, which is how a test plays "no
            // character selected".
            if (!m_selected) return false;
            position = *m_selected;
            return true;
        };
        hooks.registerIndexedFlyData = [this](uint32_t index, uint8_t type, const char* name) {
            // The name is copied into a std::string here, so the record does not depend on the
            // pointer outliving the call.
            m_flyData.emplace_back(index, type, name);
        };
        return hooks;
    }

    std::unique_ptr<testsupport::ScriptHost> m_host;
};

// Without hooks only the five methods listed are checked as callable; both constant groups must
// hold consecutive values from 0 in the order listed.
TEST_F(EffectModuleTest, WithoutHooksTheUpwardMethodsAreMissingAndTheConstantsAreThere) {
    ASSERT_NO_FATAL_FAILURE(Start({}));
    EXPECT_EQ(Eval("hasattr(effect, 'CreateEffect')"), "False");
    EXPECT_EQ(Eval("hasattr(effect, 'RegisterIndexedFlyData')"), "False");
    for (const char* method : {"RegisterEffect", "DeleteEffect", "SetPosition", "Update", "Render"})
        EXPECT_EQ(Eval(std::string("callable(effect.") + method + ")"), "True") << method;
    EXPECT_EQ(
        Eval("[effect.INDEX_FLY_TYPE_NORMAL, effect.INDEX_FLY_TYPE_FIRE_CRACKER, effect.INDEX_FLY_TYPE_AUTO_FIRE]"),
        "[0, 1, 2]");
    EXPECT_EQ(Eval("[effect.FLY_NONE, effect.FLY_EXP, effect.FLY_HP_MEDIUM, effect.FLY_HP_BIG, effect.FLY_SP_SMALL, "
                   "effect.FLY_SP_MEDIUM, effect.FLY_SP_BIG, effect.FLY_FIREWORK1, effect.FLY_FIREWORK2, "
                   "effect.FLY_FIREWORK3, effect.FLY_FIREWORK4, effect.FLY_FIREWORK5, effect.FLY_FIREWORK6, "
                   "effect.FLY_FIREWORK_XMAS, effect.FLY_CHAIN_LIGHTNING, effect.FLY_HP_SMALL, "
                   "effect.FLY_SKILL_MUYEONG]"),
              "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]");
}

TEST_F(EffectModuleTest, RegisterEffectTakesANameOnly) {
    ASSERT_NO_FATAL_FAILURE(Start({}));
    // An int name and a missing name both return None without registering anything.
    EXPECT_EQ(Eval("effect.RegisterEffect(12)"), "None");
    EXPECT_EQ(Eval("effect.RegisterEffect()"), "None");
    EXPECT_EQ(m_effects->GetEffectDataCount(), 0u);
    // Nothing is left pending for the script's next error check.
    EXPECT_TRUE(m_host->Run("x = 1\n"));
    // A name that differs only in case from the packed fx/one.mse still adds one effect data.
    EXPECT_EQ(Eval("effect.RegisterEffect('FX/One.mse')"), "None");
    EXPECT_EQ(m_effects->GetEffectDataCount(), 1u);
}

TEST_F(EffectModuleTest, SetPositionSelectsTheIndexAndMovesOnlyAnEffectItHolds) {
    ASSERT_NO_FATAL_FAILURE(Start({}));
    const uint32_t index =
        m_effects->CreateEffect(Id("fx/one.mse"), D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    CEffectInstance* effect = m_effects->GetEffectInstance(index);
    ASSERT_EQ(m_effects->GetSelectedEffectInstance(), effect);

    // Index + 7 names no instance: the selection becomes null and the created effect does not
    // move.
    EXPECT_EQ(Eval("effect.SetPosition(" + std::to_string(index + 7) + ", 1.0, 2.0, 3.0)"), "None");
    EXPECT_EQ(m_effects->GetSelectedEffectInstance(), nullptr);
    EXPECT_EQ(effect->GetPosition(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // A string as the y coordinate is rejected and the call returns None, still without moving the
    // effect.
    EXPECT_EQ(Eval("effect.SetPosition(" + std::to_string(index) + ", 1.0, 'far', 3.0)"), "None");
    EXPECT_EQ(effect->GetPosition(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));

    EXPECT_EQ(Eval("effect.SetPosition(" + std::to_string(index) + ", 1.0, 2.0, 3.0)"), "None");
    EXPECT_EQ(effect->GetPosition(), D3DXVECTOR3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(m_effects->GetSelectedEffectInstance(), effect);
}

TEST_F(EffectModuleTest, CreateEffectNeedsASelectedCharacterAndStandsAtItsPosition) {
    ASSERT_NO_FATAL_FAILURE(Start(Hooks()));
    m_effects->RegisterEffect("fx/one.mse");
    // With the hook reporting no selected character, CreateEffect answers 0 and creates no
    // instance.
    EXPECT_EQ(Eval("effect.CreateEffect('fx/one.mse')"), "0");
    EXPECT_EQ(m_effects->GetInstanceCount(), 0u);
    EXPECT_EQ(Eval("effect.CreateEffect(5)"), "None");

    m_selected = D3DXVECTOR3(100.0f, -200.0f, 30.0f);
    const std::string index = Eval("effect.CreateEffect('fx/one.mse')");
    ASSERT_NE(index, "0");
    CEffectInstance* effect = m_effects->GetEffectInstance(static_cast<uint32_t>(std::stoul(index)));
    ASSERT_NE(effect, nullptr);
    const D3DXMATRIX& placed = effect->GetGlobalMatrix();
    // The translation row _41.._43 of the global matrix holds the character's position, and _11
    // staying 1 shows the first diagonal entry is left alone.
    EXPECT_EQ(D3DXVECTOR3(placed._41, placed._42, placed._43), D3DXVECTOR3(100.0f, -200.0f, 30.0f));
    EXPECT_EQ(placed._11, 1.0f);

    // An unregistered name still answers a fresh index, whose effect never draws.
    const std::string missing = Eval("effect.CreateEffect('fx/none.mse')");
    EXPECT_NE(missing, "0");
    // The fresh index names no live effect.
    EXPECT_FALSE(m_effects->IsAliveEffect(static_cast<uint32_t>(std::stoul(missing))));

    EXPECT_EQ(Eval("effect.DeleteEffect(" + index + ")"), "None");
    // The unregistered name's index adds no instance, so deleting the one real effect leaves the
    // count at 0.
    EXPECT_EQ(m_effects->GetInstanceCount(), 0u);
}

TEST_F(EffectModuleTest, RegisterIndexedFlyDataReachesItsHook) {
    ASSERT_NO_FATAL_FAILURE(Start(Hooks()));
    EXPECT_EQ(Eval("effect.RegisterIndexedFlyData(effect.FLY_EXP, effect.INDEX_FLY_TYPE_AUTO_FIRE, 'fly/exp.msf')"),
              "None");
    EXPECT_EQ(Eval("effect.RegisterIndexedFlyData(1, 0)"), "None");
    ASSERT_EQ(m_flyData.size(), 1u);
    // Only the call with all three arguments reached the hook, with FLY_EXP as 1 and
    // INDEX_FLY_TYPE_AUTO_FIRE as 2; the call without a name returned None and was not recorded.
    EXPECT_EQ(m_flyData[0], std::make_tuple(1u, uint8_t{2}, std::string("fly/exp.msf")));
}

TEST_F(EffectModuleTest, UpdateAndRenderRunTheManagersFrame) {
    ASSERT_NO_FATAL_FAILURE(Start({}));
    const uint32_t index =
        m_effects->CreateEffect(Id("fx/one.mse"), D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // A deactivated instance is removed by the next Update once the clock has moved on.
    m_effects->DeactivateEffectInstance(index);
    m_timer.Advance();
    EXPECT_TRUE(m_host->Run("effect.Update()\n"));
    EXPECT_EQ(m_effects->GetInstanceCount(), 0u);

    m_effects->CreateEffect(Id("fx/one.mse"), D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // Twelve advanced frames give the new effect time to run before Render is checked for draws.
    for (int i = 0; i < 12; ++i) {
        m_timer.Advance();
        ASSERT_TRUE(m_host->Run("effect.Update()\n"));
    }
    // Earlier calls are cleared, so Draws sees only what Render issued.
    Device().ClearCalls();
    EXPECT_TRUE(m_host->Run("effect.Render()\n"));
    EXPECT_FALSE(Draws().empty());
}

}  // namespace
