// The mini map's drawing on the recording device: the nine sector squares, an empty slot drawn
// in the texture factor, and every state the passes change for themselves put back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/features/PythonMiniMap.h"
#include "client/features/tests/MiniMapFakes.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GraphicDeviceFixture.h"

namespace {

using minimaptest::FakeCharacters;
using minimaptest::FakeWorld;

// Each test runs on a freshly created recording device. TearDown releases the textures the test
// made, then destroys the mini map before the device fixture tears down.
class PythonMiniMapRenderTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    }
    void TearDown() override {
        for (IDirect3DTexture8* texture : m_textures) texture->Release();
        m_miniMap.Destroy();
        GraphicDeviceFixture::TearDown();
    }

    FakeCharacters m_characters;
    FakeWorld m_world;
    CPythonMiniMap m_miniMap{m_characters, m_world};
    std::vector<IDirect3DTexture8*> m_textures;
};

TEST_F(PythonMiniMapRenderTest, NineSquaresAndTheSavedStatesPutBack) {
    RecordingDevice& device = Device();
    // Slots 0 to 7 get 4×4 textures that the fake world hands out. Slot 8 is left null, so one
    // square has no texture.
    for (uint8_t slot = 0; slot < 8; ++slot) {  // slot 8 stays empty
        IDirect3DTexture8* texture = nullptr;
        ASSERT_EQ(device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        m_textures.push_back(texture);
        m_world.textures[slot] = texture;
    }
    ASSERT_TRUE(m_miniMap.Create());
    m_characters.AddMain(1, 100.0f, 100.0f);
    // Shown and centred on the main character so that Render draws.
    m_miniMap.Show();
    m_miniMap.Update(100.0f, 100.0f);

    // States the passes change, set to values of the caller's own first.
    CStateManager& states = CStateManager::Instance();
    // The scene is opened before any caller state is set, and it stays open until the end of the
    // test.
    ASSERT_TRUE(states.BeginScene());
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 7.0f, 8.0f, 0.0f);
    states.SetTransform(D3DTS_WORLD, &world);
    D3DXMATRIX textureOne;
    D3DXMatrixScaling(&textureOne, 2.0f, 3.0f, 1.0f);
    states.SetTransform(D3DTS_TEXTURE1, &textureOne);
    states.SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678u);
    states.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    states.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    states.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    states.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    states.SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    struct SStage {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
    };
    const SStage saved[] = {{0, D3DTSS_MINFILTER}, {0, D3DTSS_MAGFILTER},     {0, D3DTSS_MIPFILTER},
                            {0, D3DTSS_ADDRESSU},  {0, D3DTSS_ADDRESSV},      {1, D3DTSS_ADDRESSU},
                            {1, D3DTSS_ADDRESSV},  {1, D3DTSS_TEXCOORDINDEX}, {1, D3DTSS_TEXTURETRANSFORMFLAGS}};
    // The caller's values are read straight from the device, so the comparison after Render looks
    // at what the device holds.
    std::vector<DWORD> before;
    for (const SStage& s : saved) {
        DWORD value = 0;
        device.GetTextureStageState(s.stage, s.type, &value);
        before.push_back(value);
    }

    // Clearing the log leaves only the calls Render makes for the checks below.
    device.ClearCalls();
    m_miniMap.Render(10.0f, 20.0f);

    const std::vector<const RecordedCall*> draws = device.CallsOf(D3DCall::DrawIndexedPrimitive);
    // In the D3D8 argument order (type, min index, vertex count, start index, primitive count),
    // square i uses vertices 4i to 4i+3 and six indices from 6i, drawn as two triangles. For i =
    // 2, that is vertices 8 to 11 and indices from 12.
    ASSERT_EQ(draws.size(), 9u);
    for (DWORD i = 0; i < 9; ++i)
        EXPECT_EQ(draws[i]->args, (std::vector<DWORD>{D3DPT_TRIANGLELIST, 4 * i, 4, 6 * i, 2})) << i;
    // The empty slot only is drawn with the texture factor, opaque black.
    size_t drawIndex = 0;
    std::vector<size_t> factorDraws;
    bool factor = false;
    DWORD factorColor = 0;
    // Walks the log in order. It tracks whether stage 0's first colour argument is the texture
    // factor at each draw. It also keeps each texture factor set before the ninth draw; once that
    // draw is counted, drawIndex is 9, so restoring the caller's 0x12345678 afterwards is not
    // mistaken for the square's colour.
    for (const RecordedCall& call : device.Calls()) {
        if (call.call == D3DCall::SetTextureStageState && call.args[0] == 0 && call.args[1] == D3DTSS_COLORARG1)
            factor = call.args[2] == D3DTA_TFACTOR;
        if (call.call == D3DCall::SetRenderState && call.args[0] == D3DRS_TEXTUREFACTOR && drawIndex < 9)
            factorColor = call.args[1];
        if (call.call != D3DCall::DrawIndexedPrimitive) continue;
        if (factor) factorDraws.push_back(drawIndex);
        ++drawIndex;
    }
    // Only draw 8, the square of the empty slot, runs with the texture factor as its colour.
    EXPECT_EQ(factorDraws, std::vector<size_t>{8});
    EXPECT_EQ(factorColor, 0xFF000000u);

    // Every saved stage state, the texture factor and both transforms must be back at the caller's
    // values after Render.
    for (size_t i = 0; i < std::size(saved); ++i) {
        DWORD value = 0;
        device.GetTextureStageState(saved[i].stage, saved[i].type, &value);
        EXPECT_EQ(value, before[i]) << saved[i].stage << "/" << saved[i].type;
    }
    DWORD textureFactor = 0;
    device.GetRenderState(D3DRS_TEXTUREFACTOR, &textureFactor);
    EXPECT_EQ(textureFactor, 0x12345678u);
    D3DMATRIX after;
    device.GetTransform(D3DTS_WORLD, &after);
    // _41 and _42 hold the translation part of the world matrix set above.
    EXPECT_EQ(after._41, 7.0f);
    EXPECT_EQ(after._42, 8.0f);
    device.GetTransform(D3DTS_TEXTURE1, &after);
    // The whole texture-1 matrix is compared byte for byte, not just its scale.
    EXPECT_EQ(std::memcmp(&after, &textureOne, sizeof after), 0);

    // Hidden, or with the map not ready, nothing is drawn.
    device.ClearCalls();
    // Hidden, and then shown again with the world not ready: neither Render call draws.
    m_miniMap.Hide();
    m_miniMap.Render(10.0f, 20.0f);
    m_miniMap.Show();
    m_world.ready = false;
    m_miniMap.Render(10.0f, 20.0f);
    EXPECT_EQ(device.Count(D3DCall::DrawIndexedPrimitive), 0u);
    states.EndScene();
}

}  // namespace
