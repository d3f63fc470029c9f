// The actor's render modes on the recording device: the states around the model's passes, the
// material colour, the alpha fade and the shadow-map walk along the horse chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "world/actor/tests/ActorScene.h"

namespace actorscene {
namespace {

using Access = ActorInstanceTestAccess;

class ActorRenderTest : public ActorScene {
protected:
    // Each test starts from an actor that is fully opaque, shown and posed by one frame.
    void SetUp() override {
        ActorScene::SetUp();
        // A fatal failure in the scene set-up leaves m_actor null, and every test then stops at
        // once.
        if (HasFatalFailure()) return;
        m_actor = &MakeActor();
        m_actor->SetAlphaValue(1.0f);
        m_actor->Show();
        Frame(*m_actor);
    }

    // Everything one render records.
    std::vector<std::string> Record(CActorInstance& actor) {
        // The calls are described before End, so End's own calls are not part of the record.
        EXPECT_TRUE(CScreen::Begin());
        Device().ClearCalls();
        actor.Render();
        const std::vector<std::string> calls = Device().Describe();
        CScreen::End();
        return calls;
    }
    std::vector<const RecordedCall*> Draws(CActorInstance& actor) {
        // The indexed draws are taken from the recording that Record leaves on the device.
        Record(actor);
        return Device().CallsOf(D3DCall::DrawIndexedPrimitive);
    }
    std::vector<const RecordedCall*> ShadowDraws(CActorInstance& actor) {
        EXPECT_TRUE(CScreen::Begin());
        Device().ClearCalls();
        actor.RenderToShadowMap();
        CScreen::End();
        return Device().CallsOf(D3DCall::DrawIndexedPrimitive);
    }
    // Where the fade has got to after the milliseconds.
    void Fade(uint32_t milliseconds) {
        // The clock moves first and the update then advances any running alpha blend.
        AdvanceClock(milliseconds);
        m_actor->Update();
    }

    CActorInstance* m_actor = nullptr;
};

TEST_F(ActorRenderTest, ABlendedActorAtFullAlphaDrawsExactlyLikeANormalOne) {
    Record(*m_actor);  // the states the first render leaves behind are the same for both
    const std::vector<std::string> normal = Record(*m_actor);
    ASSERT_FALSE(Device().CallsOf(D3DCall::DrawIndexedPrimitive).empty());
    m_actor->SetBlendRenderMode();
    // Blend mode at alpha 1 must issue exactly the same call list as the normal mode.
    EXPECT_EQ(Record(*m_actor), normal);
}

TEST_F(ActorRenderTest, EachModeSetsItsStatesAroundTheDrawsAndPutsThemBack) {
    CStateManager& states = CStateManager::Instance();
    // Non-default states are set first, so the checks can tell restored states from defaults.
    states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    states.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // This add colour packs to 0xFF8040FF: red 0x80, green 0x40, blue 0xFF, and an alpha byte of
    // FF although the alpha given is 0.1.
    m_actor->SetAddColor(D3DXCOLOR(0.5f, 0.25f, 1.0f, 0.1f));
    struct Case {
        uint32_t mode;
        float alpha;
        // A textureFactor of 0 means the case does not check the factor.
        DWORD blend, textureFactor, stage1Color, stage0Alpha;
    };
    const Case cases[] = {
        {CActorInstance::RENDER_MODE_NORMAL, 1.0f, FALSE, 0, D3DTOP_SELECTARG2, D3DTOP_MODULATE},
        {CActorInstance::RENDER_MODE_BLEND, 0.5f, TRUE, 0x80FFFFFF, D3DTOP_DISABLE, D3DTOP_SELECTARG2},
        {CActorInstance::RENDER_MODE_ADD, 1.0f, FALSE, 0xFF8040FF, D3DTOP_ADD, D3DTOP_MODULATE},
        {CActorInstance::RENDER_MODE_MODULATE, 1.0f, FALSE, 0xFF8040FF, D3DTOP_MODULATE, D3DTOP_MODULATE},
    };
    for (const Case& c : cases) {
        Access::SetRenderMode(*m_actor, c.mode);
        m_actor->SetAlphaValue(c.alpha);
        const std::vector<const RecordedCall*> draws = Draws(*m_actor);
        ASSERT_FALSE(draws.empty()) << c.mode;
        const DeviceState& state = *draws.front()->state;
        // Every mode draws with culling off.
        EXPECT_EQ(state.renderStates[D3DRS_CULLMODE], DWORD{D3DCULL_NONE}) << c.mode;
        EXPECT_EQ(state.renderStates[D3DRS_ALPHABLENDENABLE], c.blend) << c.mode;
        if (c.textureFactor) {
            EXPECT_EQ(state.renderStates[D3DRS_TEXTUREFACTOR], c.textureFactor) << c.mode;
        }
        EXPECT_EQ(state.stageStates[1][D3DTSS_COLOROP], c.stage1Color) << c.mode;
        EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAOP], c.stage0Alpha) << c.mode;
        EXPECT_EQ(state.material.Diffuse.r, 1.0f) << c.mode;
        // Afterwards: the cull mode and blending as they were, stage 1 where the mode saved it.
        EXPECT_EQ(states.GetRenderState(D3DRS_CULLMODE), DWORD{D3DCULL_CW}) << c.mode;
        EXPECT_EQ(states.GetRenderState(D3DRS_ALPHABLENDENABLE), DWORD{FALSE}) << c.mode;
        // Only the modes from ADD upward are checked for stage 1 being put back, which relies on
        // the mode values' order.
        if (c.mode >= CActorInstance::RENDER_MODE_ADD) {
            EXPECT_EQ(Device().State().stageStates[1][D3DTSS_COLOROP], DWORD{D3DTOP_SELECTARG2}) << c.mode;
        }
        // Stage 1 is reset between cases, so that one mode's leftover cannot decide the next case.
        states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    }
    // The normal mode draws its alpha-tested pass with the test on.
    Access::SetRenderMode(*m_actor, CActorInstance::RENDER_MODE_NORMAL);
    m_actor->SetAlphaValue(1.0f);
    bool alphaTested = false;
    for (const RecordedCall* draw : Draws(*m_actor))
        alphaTested |= draw->state->renderStates[D3DRS_ALPHATESTENABLE] == TRUE &&
                       draw->state->renderStates[D3DRS_ALPHAFUNC] == D3DCMP_GREATER;
    // An alpha-tested pass, with the test on and GREATER as the function, appears exactly when the
    // actor has a blend thing.
    EXPECT_EQ(alphaTested, m_actor->HaveBlendThing());
}

TEST_F(ActorRenderTest, TheMaterialTakesTheActorsColourThenWhite) {
    // The colour's bytes are read as alpha, red, green, blue: red 0x33, green 0x66, blue 0x99.
    m_actor->SetMaterialColor(0x12336699);  // the alpha byte stays 0xFF
    const std::vector<const RecordedCall*> draws = Draws(*m_actor);
    ASSERT_FALSE(draws.empty());
    const D3DCOLORVALUE& diffuse = draws.front()->state->material.Diffuse;
    EXPECT_FLOAT_EQ(diffuse.r, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(diffuse.g, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(diffuse.b, 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(diffuse.a, 1.0f);
    D3DMATERIAL8 after;
    // After the render the state manager's material is white again.
    CStateManager::Instance().GetMaterial(&after);
    EXPECT_EQ(after.Diffuse.r, 1.0f);
    EXPECT_EQ(after.Diffuse.b, 1.0f);
}

TEST_F(ActorRenderTest, ModesOutsideTheFourSetOnlyTheMaterialAndTheCullMode) {
    Access::SetRenderMode(*m_actor, 7);
    for (const std::string& call : Record(*m_actor)) {
        // rfind with position 0 tests whether the call description starts with SetMaterial.
        const bool allowed = call.rfind("SetMaterial", 0) == 0 || call.find("(CULLMODE,") != std::string::npos;
        EXPECT_TRUE(allowed) << call;
    }
    EXPECT_TRUE(Device().CallsOf(D3DCall::DrawIndexedPrimitive).empty());
}

TEST_F(ActorRenderTest, AFadeOutPassesHalfAlphaAtHalfTimeThenDrawsNothing) {
    // Fades to 0 over one second, so after 500 ms the alpha is 0.5 and the factor's alpha byte is
    // 0x80.
    m_actor->BlendAlphaValue(0.0f, 1.0f);
    Fade(500);
    EXPECT_FLOAT_EQ(m_actor->GetAlphaValue(), 0.5f);
    EXPECT_EQ(Access::GetRenderMode(*m_actor), uint32_t{CActorInstance::RENDER_MODE_BLEND});
    const std::vector<const RecordedCall*> draws = Draws(*m_actor);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.front()->state->renderStates[D3DRS_TEXTUREFACTOR], 0x80FFFFFFu);
    // 600 ms more runs past the end: the alpha stops at 0, the mode stays blend and no draw is
    // issued.
    Fade(600);
    EXPECT_EQ(m_actor->GetAlphaValue(), 0.0f);
    EXPECT_EQ(Access::GetRenderMode(*m_actor), uint32_t{CActorInstance::RENDER_MODE_BLEND});
    EXPECT_TRUE(Draws(*m_actor).empty());
}

TEST_F(ActorRenderTest, AFadeInEndsInTheSavedModeOrTheOneSetMeanwhile) {
    using TSet = void (*)(CActorInstance&);
    const TSet add = [](CActorInstance& actor) { actor.SetAddRenderMode(); };
    const TSet modulate = [](CActorInstance& actor) { actor.SetModulateRenderMode(); };
    const TSet restore = [](CActorInstance& actor) { actor.RestoreRenderMode(); };
    struct Case {
        TSet before;
        TSet during;
        uint32_t mode;
    };
    // The mode set before the fade is the one restored at its end, unless another mode is set
    // during the fade; the last call wins.
    const Case cases[] = {
        {add, nullptr, CActorInstance::RENDER_MODE_ADD},
        {restore, nullptr, CActorInstance::RENDER_MODE_NORMAL},
        {restore, modulate, CActorInstance::RENDER_MODE_MODULATE},
        {modulate, restore, CActorInstance::RENDER_MODE_NORMAL},
        {modulate, add, CActorInstance::RENDER_MODE_ADD},
    };
    for (const Case& c : cases) {
        // The same actor serves every case, so each case starts from the mode the previous case
        // left.
        c.before(*m_actor);
        m_actor->SetAlphaValue(0.0f);
        m_actor->BlendAlphaValue(1.0f, 1.0f);
        Fade(250);
        EXPECT_EQ(Access::GetRenderMode(*m_actor), uint32_t{CActorInstance::RENDER_MODE_BLEND});
        // A quarter of the way through the one-second fade in, the alpha is 0.25 and the mode is
        // blend.
        EXPECT_FLOAT_EQ(m_actor->GetAlphaValue(), 0.25f);
        if (c.during) c.during(*m_actor);
        Fade(1000);
        EXPECT_EQ(Access::GetRenderMode(*m_actor), c.mode);
        EXPECT_EQ(m_actor->GetAlphaValue(), 1.0f);
        Fade(100);  // the fade has ended
        EXPECT_EQ(Access::GetRenderMode(*m_actor), c.mode);
    }
}

TEST_F(ActorRenderTest, AFadingActorCastsNoShadowNorDoesItsHorse) {
    CActorInstance& horse = MakeActor(kRace, CActorInstance::INSTANCE_TYPE_NPC);
    horse.SetAlphaValue(1.0f);
    horse.Show();
    m_actor->SetMount(&horse);
    Frame(horse);
    const size_t alone = ShadowDraws(horse).size();
    ASSERT_GT(alone, 0u);
    const size_t both = ShadowDraws(*m_actor).size();
    // The rider's shadow pass also draws the horse, which doubles the count.
    EXPECT_EQ(both, 2 * alone);
    struct Case {
        float riderAlpha, horseAlpha;
        size_t draws;
    };
    // A rider at 0.4 casts nothing, not even its horse's shadow, while 0.5 still casts. A horse at
    // 0.4 drops only its own draws.
    const Case cases[] = {{0.4f, 1.0f, 0}, {0.5f, 1.0f, both}, {1.0f, 0.4f, both - alone}, {0.4f, 0.4f, 0}};
    for (const Case& c : cases) {
        m_actor->SetBlendRenderMode();
        horse.SetBlendRenderMode();
        m_actor->SetAlphaValue(c.riderAlpha);
        horse.SetAlphaValue(c.horseAlpha);
        EXPECT_EQ(ShadowDraws(*m_actor).size(), c.draws) << c.riderAlpha << " " << c.horseAlpha;
    }
    // Other modes cast shadows whatever the alpha.
    m_actor->SetAddRenderMode();
    m_actor->SetAlphaValue(0.0f);
    // Restoring puts the horse back in the normal mode.
    horse.RestoreRenderMode();
    EXPECT_EQ(ShadowDraws(*m_actor).size(), both);
}

TEST_F(ActorRenderTest, DirectionLinesPointAlongTheAdvancingAndTheCurrentRotation) {
    m_actor->SetPixelPosition(D3DXVECTOR3(10.0f, -20.0f, 0.0f));
    m_actor->SetRotation(90.0f);
    m_actor->SetAdvancingRotation(180.0f);
    Frame(*m_actor);
    CActorInstance::ShowDirectionLine(true);
    Record(*m_actor);
    CActorInstance::ShowDirectionLine(false);
    struct Point {
        float x, y, z;
        uint32_t color;
    };
    std::vector<Point> ends;
    // Collects the end points of every line in the order they were drawn.
    for (const RecordedCall* line : Device().CallsOf(D3DCall::DrawPrimitive))
        for (const Point& point : line->Vertices<Point>()) ends.push_back(point);
    // Two lines of two points each: the advancing rotation first, then the current one.
    ASSERT_EQ(ends.size(), 4u);
    // -y turned by 180 degrees is +y; by 90 degrees, +x.
    EXPECT_NEAR(ends[1].y - ends[0].y, 200.0f, 1e-3f);
    EXPECT_NEAR(ends[3].x - ends[2].x, 200.0f, 1e-3f);
    // The lines start at the actor's position with y negated, which gives (10, 20).
    EXPECT_NEAR(ends[0].x, 10.0f, 1e-3f);
    EXPECT_NEAR(ends[0].y, 20.0f, 1e-3f);
    // Yellow marks the advancing line and cyan the current one.
    EXPECT_EQ(ends[0].color, 0xFFFFFF00u);
    EXPECT_EQ(ends[2].color, 0xFF00FFFFu);
}

TEST_F(ActorRenderTest, TheCollisionDrawingColoursEachSphereByItsKind) {
    struct Point {
        float x, y, z;
        uint32_t color;
    };
    // The refresh builds the sphere lists that the collision drawing walks.
    m_actor->RefreshActorInstance();
    Frame(*m_actor);
    CStateManager& states = CStateManager::Instance();
    // The z test is turned on, so the checks can see it turned off during the lines and put back
    // afterwards.
    states.SetRenderState(D3DRS_ZENABLE, TRUE);
    for (bool shown : {true, false}) {
        if (shown)
            m_actor->Show();
        else
            m_actor->Hide();
        EXPECT_TRUE(CScreen::Begin());
        Device().ClearCalls();
        m_actor->RenderCollisionData();
        CScreen::End();
        // Each circle is 50 lines: the bounding sphere, the defending sphere, the body sphere.
        const std::vector<const RecordedCall*> lines = Device().CallsOf(D3DCall::DrawPrimitive);
        ASSERT_EQ(lines.size(), 3u * 50) << shown;
        std::vector<uint32_t> colors;
        for (size_t circle = 0; circle < 3; ++circle) {
            const std::vector<Point> ends = lines[circle * 50]->Vertices<Point>();
            ASSERT_FALSE(ends.empty());
            colors.push_back(ends[0].color);
            EXPECT_EQ(lines[circle * 50]->state->renderStates[D3DRS_ZENABLE], DWORD{FALSE});
            EXPECT_EQ(lines[circle * 50]->state->renderStates[D3DRS_LIGHTING], DWORD{FALSE});
        }
        // The bounding sphere is yellow while shown and red while hidden; the defending sphere is
        // blue and the body sphere green.
        const std::vector<uint32_t> expected = {shown ? 0xFFFFFF00u : 0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u};
        EXPECT_EQ(colors, expected) << shown;
        EXPECT_EQ(states.GetRenderState(D3DRS_ZENABLE), DWORD{TRUE});
    }
}

}  // namespace
}  // namespace actorscene
