// The weapon trace's sampling of a weapon, its curve, its colours and its drawing on the
// recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/PackedFiles.h"
#include "tools/model/ModelWriter.h"
#include "world/actor/WeaponTrace.h"

namespace {

using STraceVertex = CWeaponTrace::STraceVertex;

// A trace whose samples the test places: base points on the x axis, tips 100 above them.
class PlacedTrace : public CWeaponTrace {
public:
    // Empties both sample queues, then pushes one base and one tip sample per pair in the given
    // order. The first pair becomes the front of each queue, which the sampler treats as the
    // newest (it holds age 0 there), so callers list ages rising from the front.
    void Place(const std::vector<std::pair<float, float>>& agesAndX) {
        m_baseSamples.clear();
        m_tipSamples.clear();
        for (const auto& [age, x] : agesAndX) {
            m_baseSamples.push_back(SSample{age, D3DXVECTOR3(x, 0.0f, 0.0f)});
            m_tipSamples.push_back(SSample{age, D3DXVECTOR3(x, 0.0f, 100.0f)});
        }
    }
};

// Vertices come in pairs, the tip at the even index and the base at the odd one, one pair per
// 0.003 s of age. Step 10 is age 0.03, the middle sample, so x = 3. Step 5 is 0.015: 150·0.015 −
// 55555.6·0.015³ = 2.25 − 0.1875 = 2.0625. Step 1 is 0.003: 0.45 − 0.0015 = 0.4485.
TEST(WeaponTraceCurveTest, TheCurvePassesThroughTheSamplesAtHandComputedPoints) {
    PlacedTrace trace;
    // x = 0, 3, 0 at 0, 0.03 and 0.06 s: the tangents are 150, 0 and -150, so each segment
    // is 150 t - 55555.6 t^3 from its end's side, and 2.0625 halfway along either.
    trace.Place({{0.0f, 0.0f}, {0.03f, 3.0f}, {0.06f, 0.0f}});
    ASSERT_TRUE(trace.BuildVertex());
    const std::vector<STraceVertex>& strip = trace.GetVertices();
    // Twenty pairs cover age 0 to 0.057 s, so the highest index read here, 2·15 + 1, is in range.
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
        // u is the pair's age over 0.18 s, the lifetime, so it runs from 0 at the newest pair and
        // reaches 1 only at a full lifetime.
        EXPECT_FLOAT_EQ(base.u, c.step * 0.003f / 0.18f);
        // v is 0 along the tip edge and 1 along the base edge, for every pair.
        EXPECT_EQ(tip.v, 0.0f);
        EXPECT_EQ(base.v, 1.0f);
    }
}

// One pair is emitted for each 0.003 s step from the newest sample's age up to the oldest. For
// example, 0 to 0.017 gives steps 0, 0.003, …, 0.015, six pairs. From 0.2 to 0.25 it gives 0.2 …
// 0.248, seventeen pairs.
TEST(WeaponTraceCurveTest, StripLengthFollowsTheOldestSampleAndTheLifetime) {
    // The same trace is placed again for each case, so each build must replace the previous strip
    // rather than append to it.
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
        // BuildVertex succeeds with any two or more samples, even when only the first pair fits.
        // It fails, with an empty strip, for a single sample.
        EXPECT_EQ(trace.BuildVertex(), c.samples.size() >= 2) << c.samples.size();
        EXPECT_EQ(trace.GetVertices().size(), c.vertices) << c.samples.size();
    }
    // Two samples make a straight line between them.
    trace.Place({{0.0f, 0.0f}, {0.016f, 5.0f}});
    ASSERT_TRUE(trace.BuildVertex());
    ASSERT_EQ(trace.GetVertices().size(), 2u * 6);
    // Index 2·3 + 1 is the base of the fourth pair, at age 0.009. Linear between the two samples,
    // that gives 5 · 0.009 / 0.016 = 2.8125.
    EXPECT_NEAR(trace.GetVertices()[2 * 3 + 1].position.x, 2.8125f, 1e-4f);
}

// d is the age as a share of the lifetime. 77 is 0.3 of 255 rounded up. Negative d is held at that
// value, and from d = 0.5 upward the alpha stays 0.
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
    // The alpha 0x4D (77) sits over the trail's RGB 4DCCFF, so only the alpha byte changes along
    // the strip.
    EXPECT_EQ(strip[0].color, 0x4D4DCCFFu);    // the newest tip
    EXPECT_EQ(strip[1].color, 0x004DCCFFu);    // every base point is clear
    // Pair 30 is age 30 · 0.003 = 0.09 s, which gives d = 0.5.
    EXPECT_EQ(strip[2 * 30].color >> 24, 0u);  // 0.09 s: half the lifetime
}

class WeaponTraceRenderTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        // Render tests need the recording device; without it the draw calls and states checked
        // below are not captured.
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    }

    // The trace drawn inside a scene; its draws.
    std::vector<const RecordedCall*> RenderDraws(CWeaponTrace& trace) {
        // Clearing first makes the returned draws belong to this Render alone. Render is called
        // between Begin and End, as it would be inside a frame.
        Device().ClearCalls();
        EXPECT_TRUE(CScreen::Begin());
        trace.Render();
        CScreen::End();
        return Device().CallsOf(D3DCall::DrawPrimitiveUP);
    }
};

// Each render state the trace touches is preset to 7, a value it never sets. A state that matches
// afterwards was therefore set by the trace, and a 7 after the draw was restored by it.
TEST_F(WeaponTraceRenderTest, TheStripIsDrawnWithItsStatesThenEveryStateIsPutBackButLighting) {
    PlacedTrace trace;
    trace.Place({{0.0f, 0.0f}, {0.017f, 1.0f}});
    CStateManager& states = CStateManager::Instance();
    // States the trace changes, set to values it never uses.
    const D3DRENDERSTATETYPE renderStates[] = {
        D3DRS_CULLMODE, D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE,
        D3DRS_ALPHAREF, D3DRS_ALPHAFUNC,        D3DRS_ZENABLE,  D3DRS_ZFUNC,     D3DRS_ZWRITEENABLE};
    for (D3DRENDERSTATETYPE state : renderStates) states.SetRenderState(state, 7);
    // These stage values differ from what the trace sets, so the recorded draw shows the trace's
    // own values rather than leftovers.
    states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    states.SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1.0f, 2.0f, 3.0f);
    states.SetTransform(D3DTS_WORLD, &world);
    // A plain XYZ format is set beforehand, so the draw's vertex format must come from the trace
    // itself.
    states.SetVertexShader(D3DFVF_XYZ);

    for (bool texture : {false, true}) {
        // Texture mode is switched on only before the second pass and is never turned off, so the
        // passes cover plain colour and then texture.
        if (texture) trace.UseTexture();
        const std::vector<const RecordedCall*> draws = RenderDraws(trace);
        ASSERT_EQ(draws.size(), 1u);
        const RecordedCall& draw = *draws[0];
        EXPECT_EQ(draw.args[0], DWORD{D3DPT_TRIANGLESTRIP});
        // Six pairs give twelve strip vertices, and a triangle strip of n vertices draws n − 2
        // triangles.
        EXPECT_EQ(draw.args[1], DWORD{12 - 2});
        EXPECT_EQ(draw.stride, sizeof(STraceVertex));
        // 24 bytes is xyz (12) + diffuse (4) + one uv pair (8), matching the vertex format checked
        // next.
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
        // Which argument stage 0 selects is the only difference between the two modes. Stage 1 is
        // disabled in both.
        const DWORD op = texture ? D3DTOP_SELECTARG2 : D3DTOP_SELECTARG1;
        EXPECT_EQ(state.stageStates[0][D3DTSS_COLOROP], op);
        EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAOP], op);
        EXPECT_EQ(state.stageStates[0][D3DTSS_COLORARG1], DWORD{D3DTA_DIFFUSE});
        EXPECT_EQ(state.stageStates[0][D3DTSS_ALPHAARG2], DWORD{D3DTA_TEXTURE});
        EXPECT_EQ(state.stageStates[1][D3DTSS_COLOROP], DWORD{D3DTOP_DISABLE});
        EXPECT_EQ(state.stageStates[1][D3DTSS_ALPHAOP], DWORD{D3DTOP_DISABLE});
        // No texture is bound on either stage in either pass.
        EXPECT_EQ(state.textures[0], nullptr);
        EXPECT_EQ(state.textures[1], nullptr);
        const auto worldTransform = state.transforms.find(D3DTS_WORLD);
        // The world transform is checked only if the draw recorded one. When it did, it must be
        // identity and not the translation set above.
        if (worldTransform != state.transforms.end()) {
            EXPECT_EQ(worldTransform->second._41, 0.0f);  // identity
        }

        for (D3DRENDERSTATETYPE renderState : renderStates) EXPECT_EQ(states.GetRenderState(renderState), 7u);
        // Lighting is the exception: it comes back TRUE, not the FALSE set before. It is reset to
        // FALSE so the next pass, and the check at the end, start from FALSE again.
        EXPECT_EQ(states.GetRenderState(D3DRS_LIGHTING), DWORD{TRUE});
        states.SetRenderState(D3DRS_LIGHTING, FALSE);
        D3DXMATRIX after;
        states.GetTransform(D3DTS_WORLD, &after);
        // The world translation set earlier is back after the draw.
        EXPECT_EQ(after._42, 2.0f);
    }
    // One pair draws nothing, and touches nothing.
    trace.Place({{0.0f, 0.0f}});
    EXPECT_TRUE(RenderDraws(trace).empty());
    // With nothing to draw, lighting stays FALSE, so the trace changes states only when it
    // actually draws a strip.
    EXPECT_EQ(states.GetRenderState(D3DRS_LIGHTING), DWORD{FALSE});
}

// A weapon from the model writer: a blade on a one-bone skeleton whose grip sits 5 units along
// +x, the blade's box reaching 30 units up from the grip; drawn on the recording device and
// sampled on the fixed-step game clock.
class WeaponTraceSamplingTest : public graphicstest::GraphicDeviceFixture {
protected:
    // A one-material file with a one-bone skeleton; ComputeInverseWorldRest fills the skeleton's
    // rest inverses before it is stored. The blade is a 2 × 30 quad in the grip bone's space, two
    // triangles, bound to "grip" with a box from (−1, 0, 0) to (1, 0, 30). The single model uses
    // skeleton 0 and mesh 0.
    static modeltool::SModelFile WeaponFile() {
        modeltool::SModelFile file;
        file.materials = {{"Steel", {}, {}, {}}};
        gr::Skeleton skeleton;
        skeleton.name = "weapon";
        gr::Bone grip;
        grip.name = "grip";
        grip.localTransform.position = D3DXVECTOR3(5.0f, 0.0f, 0.0f);
        skeleton.bones = {grip};
        modeltool::ComputeInverseWorldRest(skeleton);
        file.skeletons = {skeleton};
        modeltool::SMesh blade;
        blade.name = "blade";
        blade.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member;
        for (const auto& [x, z] : {std::pair{-1.0f, 0.0f}, {1.0f, 0.0f}, {-1.0f, 30.0f}, {1.0f, 30.0f}}) {
            gr::Vertex vertex;
            vertex.position = D3DXVECTOR3(x, 0.0f, z);
            vertex.normal = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
            blade.vertices.push_back(vertex);
        }
        blade.indices = {0, 1, 2, 2, 1, 3};
        blade.boneBindings = {{"grip", {-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 30.0f}}};
        blade.materials = {0};
        blade.triangleGroups = {{0, 0, 2}};
        file.meshes = {blade};
        file.models = {{"weapon", 0, {0}}};
        return file;
    }

    // Setup order: the recording device first, then the packed model file, a resource manager that
    // makes CGraphicThing for .gr2, the deform vertex pool, and a timer taken out of real time so
    // each Advance is one fixed step. The weapon instance then gets one model thing and one model
    // instance, and the trace is taken from its pool.
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        const std::vector<uint8_t> bytes = modeltool::WriteModelFile(WeaponFile());
        m_files = std::make_unique<testsupport::PackedFiles>(
            testsupport::PackedFiles::TEntries{{"item/weapon.gr2", std::string(bytes.begin(), bytes.end())}});
        ASSERT_TRUE(m_files->IsReady());
        m_resources = std::make_unique<CResourceManager>();
        m_resources->RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        CreateDeformVertexBufferPool();
        m_timer = std::make_unique<CTimer>();
        m_timer->SetRealTimeMode(false);

        m_thing.SetPointer(m_resources->GetResourcePointer("item/weapon.gr2"));
        m_weapon = CGraphicThingInstance::New();
        m_weapon->ReserveModelThing(1);
        m_weapon->RegisterModelThing(0, static_cast<CGraphicThing*>(m_thing.GetPointer()));
        m_weapon->ReserveModelInstance(1);
        ASSERT_TRUE(m_weapon->SetModelInstance(0, 0, 0));
        m_trace = CWeaponTrace::New();
    }

    // Teardown runs in reverse: the trace goes back to its pool before the pool is destroyed, and
    // the weapon is deleted before the instance systems go. The thing reference is released before
    // the resource map is destroyed, and the resources go before the files that served them.
    void TearDown() override {
        CWeaponTrace::Delete(m_trace);
        CWeaponTrace::DestroyPool();
        CGraphicThingInstance::Delete(m_weapon);
        DestroyDeformVertexBufferPool();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
        m_thing.Release();
        if (m_resources) m_resources->__DestroyDeletingResourceMap();
        m_resources.reset();
        m_files.reset();
        m_timer.reset();
        GraphicDeviceFixture::TearDown();
    }

    // One frame: the clock steps (17 and 16 ms by turns), the actor moves, the trace updates.
    void Frame(float x, float lengthFactor = 1.0f) {
        // Advancing first gives Update elapsed time. An update with none takes no sample, as a
        // later test shows.
        m_timer->Advance();
        m_trace->SetPosition(x, 0.0f, 1.0f);
        m_trace->Update(lengthFactor);
    }

    std::unique_ptr<testsupport::PackedFiles> m_files;
    std::unique_ptr<CResourceManager> m_resources;
    std::unique_ptr<CTimer> m_timer;
    CReferencePointer<CResource> m_thing;
    CGraphicThingInstance* m_weapon = nullptr;
    CWeaponTrace* m_trace = nullptr;
};

TEST_F(WeaponTraceSamplingTest, TheWeaponLengthReachesTheFartherCornerOfItsBox) {
    // A null instance and index 3 are both refused, while index 0, the one model instance
    // reserved, is accepted.
    EXPECT_FALSE(m_trace->SetWeaponInstance(nullptr, 0));
    EXPECT_FALSE(m_trace->SetWeaponInstance(m_weapon, 3));
    ASSERT_TRUE(m_trace->SetWeaponInstance(m_weapon, 0));
    // From the grip (5, 0, 0) to the box's corners (4, 0, 0) and (6, 0, 30).
    EXPECT_NEAR(m_trace->GetWeaponLength(), std::sqrt(901.0f), 1e-3f);
}

// The rotation is in degrees: 90 turns the grip's +x offset onto +y.
TEST_F(WeaponTraceSamplingTest, SamplesFollowTheGripTurnedWithTheActorAndAgeOut) {
    ASSERT_TRUE(m_trace->SetWeaponInstance(m_weapon, 0));
    m_trace->SetRotation(90.0f);
    Frame(0.0f);  // sampling is off: nothing taken
    EXPECT_TRUE(m_trace->GetTipSamples().empty());
    m_trace->TurnOn();
    // Twenty sampled frames at x = 10, 20, …, 200 with a length factor of 0.5, which places the
    // tip at half the weapon's length.
    for (int i = 1; i <= 20; ++i) Frame(10.0f * i, 0.5f);

    const CWeaponTrace::TSampleQueue& base = m_trace->GetBaseSamples();
    const CWeaponTrace::TSampleQueue& tip = m_trace->GetTipSamples();
    // At 17 and 16 ms steps, the eleventh-newest sample is about 0.165 s old, within the 0.18 s
    // lifetime, and the twelfth about 0.182 s, past it. One sample beyond the lifetime is kept and
    // older ones are dropped, so 12 of the 20 remain.
    ASSERT_EQ(base.size(), 12u);
    ASSERT_EQ(tip.size(), 12u);
    EXPECT_EQ(base.front().age, 0.0f);
    EXPECT_LE(base[10].age, CWeaponTrace::kLifetime);
    EXPECT_GT(base[11].age, CWeaponTrace::kLifetime);
    // The grip turned a quarter round lies 5 along +y of the actor; the tip half the weapon's
    // length above it.
    const float half = std::sqrt(901.0f) / 2;
    EXPECT_NEAR(base.front().position.x, 200.0f, 1e-3f);
    EXPECT_NEAR(base.front().position.y, 5.0f, 1e-3f);
    EXPECT_NEAR(base.front().position.z, 1.0f, 1e-3f);
    EXPECT_NEAR(tip.front().position.x, 200.0f, 1e-3f);
    EXPECT_NEAR(tip.front().position.y, 5.0f, 1e-3f);
    EXPECT_NEAR(tip.front().position.z, 1.0f + half, 1e-3f);
    // The second sample is the previous frame's position, x = 190.
    EXPECT_NEAR(base[1].position.x, 190.0f, 1e-3f);

    // Off: what was taken ages out until one sample past the lifetime is left, and that draws
    // nothing.
    m_trace->TurnOff();
    // While off, frames only age the samples. Eleven steps push all but one past the lifetime, and
    // that last one remains.
    for (int i = 0; i < 11; ++i) Frame(0.0f);
    EXPECT_EQ(base.size(), 1u);
    EXPECT_EQ(tip.size(), 1u);
    // A single remaining sample builds nothing, so Render issues no draw.
    EXPECT_FALSE(m_trace->BuildVertex());
    Device().ClearCalls();
    ASSERT_TRUE(CScreen::Begin());
    m_trace->Render();
    CScreen::End();
    EXPECT_EQ(Device().Count(D3DCall::DrawPrimitiveUP), 0u);
}

TEST_F(WeaponTraceSamplingTest, AnUpdateWithoutElapsedTimeTakesNoSample) {
    ASSERT_TRUE(m_trace->SetWeaponInstance(m_weapon, 0));
    m_trace->TurnOn();
    Frame(0.0f);
    Frame(10.0f);
    // A second update in the same frame: no time has passed.
    m_trace->SetPosition(20.0f, 0.0f, 1.0f);
    m_trace->Update(1.0f);
    ASSERT_EQ(m_trace->GetTipSamples().size(), 2u);
    Frame(30.0f);
    ASSERT_TRUE(m_trace->BuildVertex());
    // The strip built after the skipped update has only finite positions.
    for (const CWeaponTrace::STraceVertex& vertex : m_trace->GetVertices()) {
        EXPECT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.z));
    }
    // Below the ground line nothing is sampled either.
    m_timer->Advance();
    m_trace->SetPosition(40.0f, 0.0f, 0.0f);
    m_trace->Update(1.0f);
    EXPECT_EQ(m_trace->GetTipSamples().size(), 3u);
}

TEST_F(WeaponTraceSamplingTest, ATraceBackFromThePoolIsEmptyAndForgetsItsWeapon) {
    ASSERT_TRUE(m_trace->SetWeaponInstance(m_weapon, 0));
    m_trace->TurnOn();
    m_trace->UseTexture();
    Frame(0.0f);
    Frame(10.0f);
    CWeaponTrace::Delete(m_trace);
    // After the round trip through the pool, the samples and texture mode are reset.
    m_trace = CWeaponTrace::New();  // the same object, cleared
    EXPECT_TRUE(m_trace->GetTipSamples().empty());
    EXPECT_FALSE(m_trace->IsTextureMode());
    m_trace->TurnOn();
    Frame(20.0f);
    // The weapon was forgotten too: sampling is on and time passes, yet no sample is taken.
    EXPECT_TRUE(m_trace->GetTipSamples().empty());  // no weapon
}

}  // namespace
