/*
 * Tests CStateManager against a RecordingDevice, which records each D3D8 call it receives so tests
 * can count, describe or make those calls fail. For each test the fixture builds a fresh device
 * and manager, then clears the calls made during construction, so each test sees only its own
 * device traffic. Log lines go to a temporary file, and the fixture counts its newlines. The tests
 * cover skipping unchanged values, save and restore, transforms held back until a scene begins,
 * draw forwarding and observation, index range checks, and the exact call sequence of the default
 * state.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/graphics/StateManager.h"
#include "platform/d3d8/RecordingDevice.h"

namespace {

// Builds a uniform scale matrix whose _11 identifies which matrix arrived. For example,
// Scaled(3.0f) reads back with _11 == 3.
D3DMATRIX Scaled(float s) {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = s;
    m._44 = 1.0f;
    return m;
}

class StateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is routed into this file so ErrorLines can count what the manager reports.
        m_errors = std::tmpfile();
        SetErrorStream(m_errors);
        // Building the manager sends its default state to the device, so those calls are cleared
        // afterwards and every count starts at zero.
        m_device.Reset(RecordingDevice::Create());
        m_manager = std::make_unique<CStateManager>(m_device.Get());
        m_device->ClearCalls();
    }
    void TearDown() override {
        // The manager is destroyed while the error stream is still attached, so anything logged
        // during destruction still lands in the open file.
        m_manager.reset();
        SetErrorStream(nullptr);
        std::fclose(m_errors);
    }

    RecordingDevice& Device() { return *m_device.Get(); }
    CStateManager& Manager() { return *m_manager; }

    // Counts every newline written so far, reading from the start because writes leave the
    // position at the end. It then moves back to the end so later log lines append after the
    // counted ones.
    int ErrorLines() const {
        int lines = 0;
        std::rewind(m_errors);
        for (int c; (c = std::fgetc(m_errors)) != EOF;) lines += c == '\n';
        std::fseek(m_errors, 0, SEEK_END);
        return lines;
    }

    // One reference to the device lives here; while the manager exists it holds another, as the
    // first test checks.
    D3DPtr<RecordingDevice> m_device;
    std::unique_ptr<CStateManager> m_manager;
    FILE* m_errors = nullptr;
};

TEST_F(StateManagerTest, IsTheSingletonAndHoldsAReferenceToTheDevice) {
    EXPECT_EQ(CStateManager::InstancePtr(), m_manager.get());
    // AddRef returns the new count: one for the fixture, one for the manager and one for this
    // call, which the next line gives back.
    EXPECT_EQ(Device().AddRef(), 3u) << "the test, the manager, and this call";
    Device().Release();
    m_manager.reset();
    // With the manager gone the count is one lower: the fixture plus this call.
    EXPECT_EQ(Device().AddRef(), 2u);
    Device().Release();
}

TEST_F(StateManagerTest, AnEqualValueMakesNoDeviceCall) {
    D3DPtr<IDirect3DVertexBuffer8> buffer;
    D3DPtr<IDirect3DIndexBuffer8> indices;
    D3DPtr<IDirect3DTexture8> texture;
    ASSERT_EQ(Device().CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, buffer.Receive()), D3D_OK);
    ASSERT_EQ(Device().CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, indices.Receive()), D3D_OK);
    ASSERT_EQ(Device().CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Receive()), D3D_OK);

    // Each case names the device call that a set should produce, so the loop can compare counts
    // for that call alone.
    struct Case {
        const char* name;
        D3DCall call;
        std::function<void()> set;
    } cases[] = {
        {"render state", D3DCall::SetRenderState, [&] { Manager().SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF102030); }},
        {"stage state", D3DCall::SetTextureStageState,
         [&] { Manager().SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD); }},
        {"texture", D3DCall::SetTexture, [&] { Manager().SetTexture(1, texture.Get()); }},
        {"vertex shader", D3DCall::SetVertexShader, [&] { Manager().SetVertexShader(0x142); }},
        {"pixel shader", D3DCall::SetPixelShader, [&] { Manager().SetPixelShader(0); }},
        {"stream", D3DCall::SetStreamSource, [&] { Manager().SetStreamSource(3, buffer.Get(), 16); }},
        {"indices", D3DCall::SetIndices, [&] { Manager().SetIndices(indices.Get(), 4); }},
    };
    Device().ClearCalls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        // The count after the first set may be zero when the value already matched the cache, as
        // with pixel shader 0 from the default state.
        const size_t first = Device().Count(c.call);
        c.set();
        EXPECT_EQ(Device().Count(c.call), first);
    }
    // The pixel shader was already 0: it never reached the device.
    EXPECT_EQ(Device().Count(D3DCall::SetPixelShader), 0u);
    // TEXTUREFACTOR is outside the default list, so its first set reaches the device once and the
    // equal second set adds nothing.
    EXPECT_EQ(Device().Count(D3DCall::SetRenderState), 1u);
}

// Shows that the cache compares the stride or base index as well as the buffer: the same buffer
// with stride 12 and then 16 is sent twice.
TEST_F(StateManagerTest, StreamAndIndexBufferCompareBothHalves) {
    D3DPtr<IDirect3DVertexBuffer8> buffer;
    ASSERT_EQ(Device().CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, buffer.Receive()), D3D_OK);
    Device().ClearCalls();
    Manager().SetStreamSource(0, buffer.Get(), 12);
    Manager().SetStreamSource(0, buffer.Get(), 16);
    // A null index buffer is still sent, because its base index of 5 differs from what the cache
    // holds.
    Manager().SetIndices(nullptr, 5);
    EXPECT_EQ(Device().Describe(), (std::vector<std::string>{"SetStreamSource(0, buffer, 12)",
                                                             "SetStreamSource(0, buffer, 16)", "SetIndices(null, 5)"}));
}

TEST_F(StateManagerTest, AfterTheDefaultStateAnyStateItDoesNotNameReachesTheDevice) {
    // Neither TEXTUREFACTOR nor stage 3's BORDERCOLOR is in the default list: even the value
    // the device happens to hold is sent.
    Manager().SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    Manager().SetTextureStageState(3, D3DTSS_BORDERCOLOR, 0);
    // The cache's "unknown" value itself is taken as known.
    Manager().SetRenderState(D3DRS_STENCILREF, CStateManager::kUnknownState);
    // The anisotropy limit was set on the device before the default state, which forgets it.
    Manager().SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 1);
    // Only three calls appear, because setting STENCILREF to kUnknownState produced none.
    EXPECT_EQ(Device().Describe(), (std::vector<std::string>{"SetRenderState(TEXTUREFACTOR, 0xFFFFFFFF)",
                                                             "SetTextureStageState(3, BORDERCOLOR, 0)",
                                                             "SetTextureStageState(0, MAXANISOTROPY, 1)"}));
    // FOGCOLOR comes from the default list (0xFF000000), so the cache reads it back. TWEENFACTOR
    // was never set and reads back as unknown.
    EXPECT_EQ(Manager().GetRenderState(D3DRS_FOGCOLOR), 0xFF000000u);
    EXPECT_EQ(Manager().GetRenderState(D3DRS_TWEENFACTOR), CStateManager::kUnknownState);
}

// Each save stores the current value before setting the new one. A second save before a restore
// therefore overwrites the stored slot with the first save's value.
TEST_F(StateManagerTest, SavingTwiceBeforeRestoringKeepsTheSecondValue) {
    Manager().SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Manager().SaveRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    Manager().RestoreRenderState(D3DRS_CULLMODE);
    // The default cull mode 2 was stored first, then replaced by NONE at the second save, so the
    // restore returns NONE.
    EXPECT_EQ(Manager().GetRenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(Device().State().renderStates[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_NONE));

    Manager().SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Manager().RestoreTextureStageState(0, D3DTSS_COLOROP);
    // After a single save the restore brings back the default stage 0 COLOROP of 4 from the golden
    // sequence.
    EXPECT_EQ(Device().State().stageStates[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));

    Manager().SaveVertexShader(0x142);
    Manager().SaveVertexShader(0x112);
    Manager().RestoreVertexShader();
    // The first save set 0x142, the second stored 0x142 and set 0x112, and the restore puts 0x142
    // back.
    EXPECT_EQ(Device().State().vertexShader, 0x142u);

    const D3DMATRIX doubled = Scaled(2.0f), tripled = Scaled(3.0f);
    Manager().SaveTransform(D3DTS_WORLD, &doubled);
    Manager().SaveTransform(D3DTS_WORLD, &tripled);
    Manager().RestoreTransform(D3DTS_WORLD);
    D3DMATRIX world;
    Manager().GetTransform(D3DTS_WORLD, &world);
    // A world scale of 2 shows the stored matrix came from the first save, not the tripled one and
    // not the default.
    EXPECT_EQ(world._11, 2.0f);
}

TEST_F(StateManagerTest, TransformsReachTheDeviceOnlyInsideAScene) {
    const D3DMATRIX world = Scaled(2.0f), view = Scaled(3.0f), texture = Scaled(4.0f);
    Manager().SetTransform(D3DTS_WORLD, &world);
    Manager().SetTransform(D3DTS_VIEW, &view);
    Manager().SetTransform(D3DTS_TEXTURE1, &texture);
    // Outside a scene SetTransform only updates the cache.
    EXPECT_EQ(Device().Count(D3DCall::SetTransform), 0u);

    // BeginScene flushes the cached transforms before starting the scene. Only WORLD, PROJECTION
    // and VIEW are sent, so TEXTURE1 stays in the cache even though it was set.
    ASSERT_TRUE(Manager().BeginScene());
    const std::vector<const RecordedCall*> sent = Device().CallsOf(D3DCall::SetTransform);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]->Arg(0), static_cast<DWORD>(D3DTS_WORLD));
    EXPECT_EQ(sent[0]->matrix._11, 2.0f);
    // PROJECTION is flushed even though this test never set it, and it goes out between WORLD and
    // VIEW.
    EXPECT_EQ(sent[1]->Arg(0), static_cast<DWORD>(D3DTS_PROJECTION));
    EXPECT_EQ(sent[2]->Arg(0), static_cast<DWORD>(D3DTS_VIEW));
    EXPECT_EQ(sent[2]->matrix._11, 3.0f);
    // The flush happens before the device's BeginScene, which is the last recorded call.
    EXPECT_EQ(Device().Calls().back().call, D3DCall::BeginScene);

    // Inside the scene every set is sent, equal or not.
    Manager().SetTransform(D3DTS_TEXTURE1, &texture);
    Manager().SetTransform(D3DTS_TEXTURE1, &texture);
    // Three flushed transforms plus the two equal TEXTURE1 sets give 5.
    EXPECT_EQ(Device().Count(D3DCall::SetTransform), 5u);
    Manager().EndScene();
    EXPECT_FALSE(Device().InScene());
    Manager().SetTransform(D3DTS_WORLD, &view);
    // After EndScene a set is again held in the cache, so the count stays at 5.
    EXPECT_EQ(Device().Count(D3DCall::SetTransform), 5u);
}

TEST_F(StateManagerTest, BeginScenePassesOnTheDeviceFailure) {
    // The device's next BeginScene returns D3DERR_INVALIDCALL, and the manager reports this as
    // false.
    Device().Script().FailNext(D3DCall::BeginScene, D3DERR_INVALIDCALL);
    EXPECT_FALSE(Manager().BeginScene());
}

// In D3D8, DrawPrimitiveUP unbinds stream 0 and DrawIndexedPrimitiveUP also unbinds the indices,
// so the manager must drop those cache entries or later equal sets would be skipped.
TEST_F(StateManagerTest, StreamZeroIsForgottenAfterADrawFromUserMemory) {
    D3DPtr<IDirect3DVertexBuffer8> buffer;
    D3DPtr<IDirect3DIndexBuffer8> indices;
    // 72 bytes fit the three 24-byte vertices of the array below, each six floats.
    ASSERT_EQ(Device().CreateVertexBuffer(72, 0, 0x142, D3DPOOL_MANAGED, buffer.Receive()), D3D_OK);
    ASSERT_EQ(Device().CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, indices.Receive()), D3D_OK);
    const float vertices[3][6] = {};
    const WORD triangle[] = {0, 1, 2};
    Manager().BeginScene();
    Manager().SetStreamSource(0, buffer.Get(), 24);
    Manager().SetIndices(indices.Get(), 0);
    EXPECT_EQ(Manager().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 24), D3D_OK);
    Device().ClearCalls();
    Manager().SetStreamSource(0, buffer.Get(), 24);
    Manager().SetIndices(indices.Get(), 0);
    // The plain user-memory draw leaves the index buffer bound, and cached.
    EXPECT_EQ(Device().Describe(), (std::vector<std::string>{"SetStreamSource(0, buffer, 24)"}));

    // After the indexed user-memory draw, both the stream and the indices were forgotten, so both
    // sets are sent again.
    EXPECT_EQ(Manager().DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, triangle, D3DFMT_INDEX16, vertices, 24),
              D3D_OK);
    Device().ClearCalls();
    Manager().SetStreamSource(0, buffer.Get(), 24);
    Manager().SetIndices(indices.Get(), 0);
    EXPECT_EQ(Device().Describe(),
              (std::vector<std::string>{"SetStreamSource(0, buffer, 24)", "SetIndices(buffer, 0)"}));
    Manager().EndScene();
}

TEST_F(StateManagerTest, DrawsForwardTheirResultsAndCountPrimitives) {
    Manager().BeginScene();
    // The device's failure is returned unchanged.
    EXPECT_EQ(Manager().DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL) << "no stream bound";
    const float vertices[4][6] = {};
    EXPECT_EQ(Manager().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, 24), D3D_OK);
    // The failed draw's 2 primitives are counted as well: 2 + 2 = 4.
    EXPECT_EQ(Manager().GetPrimitiveCount(), 4u);
    Manager().ResetPrimitiveCount();
    EXPECT_EQ(Manager().GetPrimitiveCount(), 0u);
    Manager().EndScene();
}

TEST_F(StateManagerTest, TheDrawObserverSeesEveryFormOfDrawWithItsArgumentsBeforeTheDevice) {
    std::vector<CStateManager::SDraw> seen;
    size_t callsBefore = 0;
    // The observer records how many device calls were made at each moment it runs, which lets the
    // test prove it runs before the draw.
    Manager().SetDrawObserver([&](const CStateManager::SDraw& draw) {
        seen.push_back(draw);
        callsBefore = Device().Calls().size();
    });
    Manager().BeginScene();
    Device().ClearCalls();
    const float vertices[4][6] = {};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    Manager().DrawPrimitive(D3DPT_TRIANGLESTRIP, 5, 2);
    Manager().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 9, 3);
    Manager().DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, 24);
    // At the third draw the observer sees only the two earlier draw calls, so it runs before this
    // draw reaches the device.
    EXPECT_EQ(callsBefore, 2u) << "seen before the device draws";
    Manager().DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, vertices, 24);
    // An empty function removes the observer, so the draw after it is not seen and four entries
    // remain.
    Manager().SetDrawObserver({});
    Manager().DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, 24);
    Manager().EndScene();

    ASSERT_EQ(seen.size(), 4u);
    const struct {
        D3DPRIMITIVETYPE type;
        UINT primitives;
        bool indexed;
        UINT startVertex, startIndex;
        const void *vertices, *indices;
    } expected[] = {{D3DPT_TRIANGLESTRIP, 2, false, 5, 0, nullptr, nullptr},
                    {D3DPT_TRIANGLELIST, 3, true, 0, 9, nullptr, nullptr},
                    {D3DPT_TRIANGLEFAN, 2, false, 0, 0, vertices, nullptr},
                    {D3DPT_TRIANGLELIST, 2, true, 0, 0, vertices, indices}};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].type, expected[i].type);
        EXPECT_EQ(seen[i].primitiveCount, expected[i].primitives);
        EXPECT_EQ(seen[i].indexed, expected[i].indexed);
        EXPECT_EQ(seen[i].startVertex, expected[i].startVertex);
        EXPECT_EQ(seen[i].startIndex, expected[i].startIndex);
        EXPECT_EQ(seen[i].vertices, expected[i].vertices);
        EXPECT_EQ(seen[i].indices, expected[i].indices);
        // A stride is reported only for draws from user memory and is 0 for buffer draws.
        EXPECT_EQ(seen[i].stride, expected[i].vertices ? 24u : 0u);
    }
}

// Unlike render states, an equal material is sent again (two SetMaterial calls), yet the getters
// still read back from the cache.
TEST_F(StateManagerTest, MaterialAndLightsAreSentEveryTimeAndCached) {
    D3DMATERIAL8 material{};
    material.Power = 8.0f;
    Manager().SetMaterial(&material);
    Manager().SetMaterial(&material);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_POINT;
    light.Range = 500.0f;
    Manager().SetLight(2, &light);
    EXPECT_EQ(Device().Count(D3DCall::SetMaterial), 2u);
    EXPECT_EQ(Device().Count(D3DCall::SetLight), 1u);
    D3DMATERIAL8 cachedMaterial;
    D3DLIGHT8 cachedLight;
    Manager().GetMaterial(&cachedMaterial);
    Manager().GetLight(2, &cachedLight);
    EXPECT_EQ(cachedMaterial.Power, 8.0f);
    EXPECT_EQ(cachedLight.Range, 500.0f);
}

// Each call uses the first index past a limit: render state 256, stage 8, stage state 128, texture
// stage 8, world matrix 44, stream 16, light 8. Vertex constants overflow at 90 + 7 > 96 and pixel
// constants at 8 + 1 > 8.
TEST_F(StateManagerTest, OutOfRangeIndexesAreIgnoredWithOneLogLine) {
    const D3DMATRIX m = Scaled(1.0f);
    const float constants[8][4] = {};
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_POINT;
    const std::function<void()> calls[] = {
        [&] { Manager().SetRenderState(static_cast<D3DRENDERSTATETYPE>(256), 1); },
        [&] { Manager().SaveRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1); },
        [&] { Manager().SetTextureStageState(8, D3DTSS_COLOROP, 1); },
        [&] { Manager().SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(128), 1); },
        [&] { Manager().SetTexture(8, nullptr); },
        [&] { Manager().SetTransform(D3DTS_WORLDMATRIX(44), &m); },
        [&] { Manager().SetStreamSource(16, nullptr, 0); },
        [&] { Manager().SetLight(8, &light); },
        [&] { Manager().SetVertexShaderConstant(90, constants, 7); },
        [&] { Manager().SetPixelShaderConstant(8, constants, 1); },
    };
    // The calls run inside a scene, so a valid transform would reach the device and an ignored one
    // is detectable.
    Manager().BeginScene();
    Device().ClearCalls();
    int expectedLines = 0;
    for (const auto& call : calls) {
        call();
        // Each rejected call adds exactly one log line, checked after every call.
        EXPECT_EQ(ErrorLines(), ++expectedLines);
    }
    EXPECT_TRUE(Device().Calls().empty());
    // The last valid slots still work.
    Manager().SetTransform(D3DTS_WORLDMATRIX(43), &m);
    // 89 + 7 = 96 exactly fills the vertex constant range, so this call is accepted.
    Manager().SetVertexShaderConstant(89, constants, 7);
    EXPECT_EQ(Device().Calls().size(), 2u);
    Manager().EndScene();
}

TEST_F(StateManagerTest, ConstructionPicksTheBestFiltersAndLimitsAnisotropy) {
    // The default manager is dropped first so that a new one can be built on a device with
    // anisotropic caps.
    m_manager.reset();
    D3DCAPS8 caps = RecordingDeviceCaps();
    caps.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC;
    caps.MaxAnisotropy = 16;
    m_device.Reset(RecordingDevice::Create(DefaultRecordingPresentParameters(), caps));
    m_manager = std::make_unique<CStateManager>(m_device.Get());
    const std::vector<const RecordedCall*> stageStates = Device().CallsOf(D3DCall::SetTextureStageState);
    // The first eight stage-state calls set MAXANISOTROPY to 4 on each stage, below the device's
    // limit of 16.
    for (DWORD stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(RecordingDevice::Describe(*stageStates[stage]),
                  "SetTextureStageState(" + std::to_string(stage) + ", MAXANISOTROPY, 4)");
    }
    Device().ClearCalls();
    // With anisotropic minification available, only MINFILTER changes on the given stage.
    Manager().SetBestFiltering(1);
    EXPECT_EQ(Device().Describe(), (std::vector<std::string>{"SetTextureStageState(1, MINFILTER, 3)"}))
        << "MAGFILTER and MIPFILTER stay linear";
}

// SetDefaultState sends this exact list in this order, ignoring what the cache holds.
TEST_F(StateManagerTest, DefaultStateGoldenSequence) {
    std::vector<std::string> expected = {
        "SetMaterial(D 1 1 1 1, A 1 1 1 1, S 0 0 0 0, E 0 0 0 0, P 0)",
        "SetRenderState(DIFFUSEMATERIALSOURCE, 0)",
        "SetRenderState(SPECULARMATERIALSOURCE, 0)",
        "SetRenderState(AMBIENTMATERIALSOURCE, 0)",
        "SetRenderState(EMISSIVEMATERIALSOURCE, 0)",
        "SetRenderState(LINEPATTERN, 0xFFFFFFFF)",
        "SetRenderState(LASTPIXEL, 0)",
        "SetRenderState(ALPHAREF, 1)",
        "SetRenderState(ALPHAFUNC, 7)",
        "SetRenderState(ZVISIBLE, 0)",
        "SetRenderState(FOGSTART, 0)",
        "SetRenderState(FOGEND, 0)",
        "SetRenderState(FOGDENSITY, 0)",
        "SetRenderState(EDGEANTIALIAS, 0)",
        "SetRenderState(ZBIAS, 0)",
        "SetRenderState(STENCILWRITEMASK, 0xFFFFFFFF)",
        "SetRenderState(AMBIENT, 0)",
        "SetRenderState(LOCALVIEWER, 0)",
        "SetRenderState(NORMALIZENORMALS, 0)",
        "SetRenderState(VERTEXBLEND, 0)",
        "SetRenderState(CLIPPLANEENABLE, 0)",
        "SetRenderState(SOFTWAREVERTEXPROCESSING, 0)",
        "SetRenderState(MULTISAMPLEANTIALIAS, 0)",
        "SetRenderState(MULTISAMPLEMASK, 0xFFFFFFFF)",
        "SetRenderState(INDEXEDVERTEXBLENDENABLE, 0)",
        "SetRenderState(COLORWRITEENABLE, 0xFFFFFFFF)",
        "SetRenderState(FILLMODE, 3)",
        "SetRenderState(SHADEMODE, 2)",
        "SetRenderState(CULLMODE, 2)",
        "SetRenderState(ALPHABLENDENABLE, 0)",
        "SetRenderState(BLENDOP, 1)",
        "SetRenderState(SRCBLEND, 5)",
        "SetRenderState(DESTBLEND, 6)",
        "SetRenderState(FOGENABLE, 0)",
        "SetRenderState(FOGCOLOR, 0xFF000000)",
        "SetRenderState(FOGTABLEMODE, 0)",
        "SetRenderState(FOGVERTEXMODE, 3)",
        "SetRenderState(RANGEFOGENABLE, 0)",
        "SetRenderState(ZENABLE, 1)",
        "SetRenderState(ZFUNC, 4)",
        "SetRenderState(ZWRITEENABLE, 1)",
        "SetRenderState(DITHERENABLE, 1)",
        "SetRenderState(STENCILENABLE, 0)",
        "SetRenderState(ALPHATESTENABLE, 0)",
        "SetRenderState(CLIPPING, 1)",
        "SetRenderState(LIGHTING, 0)",
        "SetRenderState(SPECULARENABLE, 0)",
        "SetRenderState(COLORVERTEX, 0)",
        "SetRenderState(WRAP0, 0)",
        "SetRenderState(WRAP1, 0)",
        "SetRenderState(WRAP2, 0)",
        "SetRenderState(WRAP3, 0)",
        "SetRenderState(WRAP4, 0)",
        "SetRenderState(WRAP5, 0)",
        "SetRenderState(WRAP6, 0)",
        "SetRenderState(WRAP7, 0)",
        "SetTextureStageState(0, COLOROP, 4)",
        "SetTextureStageState(0, COLORARG1, 2)",
        "SetTextureStageState(0, COLORARG2, 1)",
        "SetTextureStageState(0, ALPHAARG1, 2)",
        "SetTextureStageState(0, ALPHAARG2, 1)",
        "SetTextureStageState(0, ALPHAOP, 2)",
    };
    // Stages 1 to 7 each get the same six colour and alpha entries, which differ from stage 0's.
    for (int stage = 1; stage < 8; ++stage) {
        const std::string s = "SetTextureStageState(" + std::to_string(stage) + ", ";
        for (const char* entry :
             {"COLOROP, 1)", "COLORARG1, 2)", "COLORARG2, 0)", "ALPHAOP, 1)", "ALPHAARG1, 2)", "ALPHAARG2, 0)"})
            expected.push_back(s + entry);
    }
    // Each of the 8 stages gets its own number as TEXCOORDINDEX, linear filters, address mode 1,
    // no texture transform, and an unbound texture.
    for (int stage = 0; stage < 8; ++stage) {
        const std::string n = std::to_string(stage);
        const std::string s = "SetTextureStageState(" + n + ", ";
        for (const std::string& entry :
             {"TEXCOORDINDEX, " + n + ")", std::string("MINFILTER, 2)"), std::string("MAGFILTER, 2)"),
              std::string("MIPFILTER, 2)"), std::string("ADDRESSU, 1)"), std::string("ADDRESSV, 1)"),
              std::string("TEXTURETRANSFORMFLAGS, 0)")})
            expected.push_back(s + entry);
        expected.push_back("SetTexture(" + n + ", null)");
    }
    expected.push_back("SetPixelShader(0)");
    expected.push_back("SetVertexShader(2)");
    // The constant counts, 96 vertex and 8 pixel, match the range limits enforced in the
    // out-of-range test.
    expected.push_back("SetVertexShaderConstant(0, 96)");
    expected.push_back("SetPixelShaderConstant(0, 8)");

    // Whatever came before, the sequence is the same.
    Manager().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    Manager().SetVertexShader(0x142);
    Device().ClearCalls();
    Manager().SetDefaultState();
    EXPECT_EQ(Device().Describe(), expected);
    // SetDefaultState leaves the manager outside a scene.
    EXPECT_FALSE(Manager().IsInScene());
    D3DMATRIX projection;
    // No SetTransform appears in the sequence because it ran outside a scene, yet the cached
    // projection now holds 1 on its diagonal.
    Manager().GetTransform(D3DTS_PROJECTION, &projection);
    EXPECT_EQ(projection._11, 1.0f);
    EXPECT_EQ(projection._44, 1.0f);
}

}  // namespace
