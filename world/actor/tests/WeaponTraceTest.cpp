// The weapon trace's curve, its colours and its drawing on the recording device.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/base/Timer.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "world/actor/WeaponTrace.h"

namespace {

using STraceVertex = CWeaponTrace::STraceVertex;

// A trace whose samples the test places: base points on the x axis, tips 100 above them.
class PlacedTrace : public CWeaponTrace {
public:
    void Place(const std::vector<std::pair<float, float>>& agesAndX) {
        m_baseSamples.clear();
        m_tipSamples.clear();
        for (const auto& [age, x] : agesAndX) {
            m_baseSamples.push_back(SSample{age, D3DXVECTOR3(x, 0.0f, 0.0f)});
            m_tipSamples.push_back(SSample{age, D3DXVECTOR3(x, 0.0f, 100.0f)});
        }
    }
};

TEST(WeaponTraceCurveTest, TheCurvePassesThroughTheSamplesAtHandComputedPoints) {
    PlacedTrace trace;
    // x = 0, 3, 0 at 0, 0.03 and 0.06 s: the tangents are 150, 0 and -150, so each segment
    // is 150 t - 55555.6 t^3 from its end's side, and 2.0625 halfway along either.
    trace.Place({{0.0f, 0.0f}, {0.03f, 3.0f}, {0.06f, 0.0f}});
    ASSERT_TRUE(trace.BuildVertex());
    const std::vector<STraceVertex>& strip = trace.GetVertices();
    ASSERT_GE(strip.size(), 2u * 20);
    struct Case {
        size_t step;
        float x;
    };
    const Case cases[] = {{0, 0.0f}, {5, 2.0625f}, {10, 3.0f}, {15, 2.0625f}, {1, 0.4485f}};
    for (const Case& c : cases) {
        const STraceVertex& tip = strip[2 * c.step];
        const STraceVertex& base = strip[2 * c.step + 1];
        EXPECT_NEAR(base.position.x, c.x, 1e-3f) << c.step;
        EXPECT_NEAR(tip.position.x, c.x, 1e-3f) << c.step;
        EXPECT_FLOAT_EQ(tip.position.z, 100.0f) << c.step;
        EXPECT_FLOAT_EQ(base.u, c.step * 0.003f / 0.18f);
        EXPECT_EQ(tip.v, 0.0f);
        EXPECT_EQ(base.v, 1.0f);
    }
}

TEST(WeaponTraceCurveTest, StripLengthFollowsTheOldestSampleAndTheLifetime) {
    PlacedTrace trace;
    struct Case {
        std::vector<std::pair<float, float>> samples;
        size_t vertices;
    };
    const Case cases[] = {
        {{{0.0f, 0.0f}}, 0},                      // one pair: no curve
        {{{0.0f, 0.0f}, {0.002f, 1.0f}}, 2},      // a step never fits
        {{{0.0f, 0.0f}, {0.017f, 1.0f}}, 2 * 6},  // 0 to 0.015
        {{{0.2f, 0.0f}, {0.25f, 1.0f}}, 2 * 17},  // from the newest, old as it is, to the oldest
    };
    for (const Case& c : cases) {
        trace.Place(c.samples);
        EXPECT_EQ(trace.BuildVertex(), c.samples.size() >= 2) << c.samples.size();
        EXPECT_EQ(trace.GetVertices().size(), c.vertices) << c.samples.size();
    }
    // Two samples make a straight line between them.
    trace.Place({{0.0f, 0.0f}, {0.016f, 5.0f}});
    ASSERT_TRUE(trace.BuildVertex());
    ASSERT_EQ(trace.GetVertices().size(), 2u * 6);
    EXPECT_NEAR(trace.GetVertices()[2 * 3 + 1].position.x, 2.8125f, 1e-4f);
}

TEST(WeaponTraceCurveTest, TheTipFadesFromThirtyPercentToClearAtHalfItsLifetime) {
    struct Case {
        float d;
        DWORD alpha;
    };
    const Case cases[] = {{-1.0f, 77}, {0.0f, 77}, {0.25f, 32}, {0.5f, 0}, {0.7f, 0}, {2.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(CWeaponTrace::GetTipAlpha(c.d), c.alpha) << c.d;

    PlacedTrace trace;
    trace.Place({{0.0f, 0.0f}, {0.1f, 1.0f}});
    ASSERT_TRUE(trace.BuildVertex());
    const std::vector<STraceVertex>& strip = trace.GetVertices();
    EXPECT_EQ(strip[0].color, 0x4D4DCCFFu);    // the newest tip
    EXPECT_EQ(strip[1].color, 0x004DCCFFu);    // every base point is clear
    EXPECT_EQ(strip[2 * 30].color >> 24, 0u);  // 0.09 s: half the lifetime
}

class WeaponTraceRenderTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    }

    // The trace drawn inside a scene; its draws.
    std::vector<const RecordedCall*> RenderDraws(CWeaponTrace& trace) {
        Device().ClearCalls();
        EXPECT_TRUE(CScreen::Begin());
        trace.Render();
        CScreen::End();
        return Device().CallsOf(D3DCall::DrawPrimitiveUP);
    }
};

TEST_F(WeaponTraceRenderTest, TheStripIsDrawnWithItsStatesThenEveryStateIsPutBackButLighting) {
    PlacedTrace trace;
    trace.Place({{0.0f, 0.0f}, {0.017f, 1.0f}});
    CStateManager& states = CStateManager::Instance();
    // States the trace changes, set to values it never uses.
    const D3DRENDERSTATETYPE renderStates[] = {
        D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE,
        D3DRS_ALPHAREF, D3DRS_ALPHAFUNC,        D3DRS_ZENABLE,  D3DRS_ZFUNC,     D3DRS_ZWRITEENABLE};
    for (D3DRENDERSTATETYPE state : renderStates) states.SetRenderState(state, 7);
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    states.SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1.0f, 2.0f, 3.0f);
    states.SetTransform(D3DTS_WORLD, &world);
    states.SetVertexShader(D3DFVF_XYZ);

    for (bool texture : {false, true}) {
        if (texture) trace.UseTexture();
        const std::vector<const RecordedCall*> draws = RenderDraws(trace);
        ASSERT_EQ(draws.size(), 1u);
        const RecordedCall& draw = *draws[0];
        EXPECT_EQ(draw.args[0], DWORD{D3DPT_TRIANGLESTRIP});
        EXPECT_EQ(draw.args[1], DWORD{12 - 2});
        EXPECT_EQ(draw.stride, sizeof(STraceVertex));
        EXPECT_EQ(sizeof(STraceVertex), 24u);
        const DeviceState& state = *draw.state;
        EXPECT_EQ(state.vertexShader, DWORD{D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1});
        EXPECT_EQ(state.renderStates[D3DRS_CULLMODE], DWORD{D3DCULL_NONE});
        EXPECT_EQ(state.renderStates[D3DRS_ALPHABLENDENABLE], DWORD{TRUE});
        EXPECT_EQ(state.renderStates[D3DRS_SRCBLEND], DWORD{D3DBLEND_SRCALPHA});
        EXPECT_EQ(state.renderStates[D3DRS_DESTBLEND], DWORD{D3DBLEND_INVSRCALPHA});
        EXPECT_EQ(state.renderStates[D3DRS_ALPHATESTENABLE], DWORD{FALSE});
        EXPECT_EQ(state.renderStates[D3DRS_ALPHAREF], DWORD{0x11});
        EXPECT_EQ(state.renderStates[D3DRS_ALPHAFUNC], DWORD{D3DCMP_GREATER});
        EXPECT_EQ(state.renderStates[D3DRS_ZFUNC], DWORD{D3DCMP_LESSEQUAL});
        EXPECT_EQ(state.renderStates[D3DRS_ZWRITEENABLE], DWORD{FALSE});
        EXPECT_EQ(state.renderStates[D3DRS_LIGHTING], DWORD{FALSE});
        const DWORD op = texture ? D3DTOP_SELECTARG2 : D3DTOP_SELECTARG1;
        EXPECT_EQ(state.stageStates[0][D3DTSS_COLOROP], op);
        EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAOP], op);
        EXPECT_EQ(state.stageStates[0][D3DTSS_COLORARG1], DWORD{D3DTA_DIFFUSE});
        EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAARG2], DWORD{D3DTA_TEXTURE});
        EXPECT_EQ(state.stageStates[1][D3DTSS_COLOROP], DWORD{D3DTOP_DISABLE});
        EXPECT_EQ(state.stageStates[1][D3DTSS_ALPHAOP], DWORD{D3DTOP_DISABLE});
        EXPECT_EQ(state.textures[0], nullptr);
        EXPECT_EQ(state.textures[1], nullptr);
        const auto worldTransform = state.transforms.find(D3DTS_WORLD);
        if (worldTransform != state.transforms.end()) {
            EXPECT_EQ(worldTransform->second._41, 0.0f);  // identity
        }

        for (D3DRENDERSTATETYPE renderState : renderStates) EXPECT_EQ(states.GetRenderState(renderState), 7u);
        EXPECT_EQ(states.GetRenderState(D3DRS_LIGHTING), DWORD{TRUE});
        states.SetRenderState(D3DRS_LIGHTING, FALSE);
        D3DXMATRIX after;
        states.GetTransform(D3DTS_WORLD, &after);
        EXPECT_EQ(after._42, 2.0f);
    }
    // One pair draws nothing, and touches nothing.
    trace.Place({{0.0f, 0.0f}});
    EXPECT_TRUE(RenderDraws(trace).empty());
    EXPECT_EQ(states.GetRenderState(D3DRS_LIGHTING), DWORD{FALSE});
}

}  // namespace
