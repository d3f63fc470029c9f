// A dungeon block on the OpenGL device, seen from above, drawn with the stages the area's dungeon
// pass sets: stage 0 takes the diffuse texture through set 0, stage 1 multiplies the light map in
// through set 1. The light map is dark on its left half and white on its right, and set 1 runs
// across the floor, so the left half of the floor shows the diffuse colour darkened and the right
// half shows it as it is (were stage 1 reading set 0, both halves would match). The frame is
// saved as build/dungeon-block.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/GraphicThing.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"
#include "tools/map/MapWriter.h"
#include "world/map/DungeonBlock.h"
#include "world/map/tests/DungeonBlockFiles.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr int kTolerance = 6;  // 8-bit steps
constexpr DWORD kDiffuse = 0xFFC08040;
constexpr DWORD kDark = 0xFF404040;

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// 8 x 8 texels: `left` on the left half, `right` on the right one.
std::string Dds(DWORD left, DWORD right) {
    maptool::SImage image;
    image.width = image.height = 8;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) image.pixels.push_back(x < 4 ? left : right);
    return Text(maptool::EncodeDds32(image));
}

bool Near(DWORD pixel, DWORD expected) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > kTolerance) return false;
    }
    return true;
}

// Each channel of the colour times the light's, as the stage multiplies them.
DWORD Modulate(DWORD colour, DWORD light) {
    DWORD result = 0;
    for (int shift : {16, 8, 0}) {
        const DWORD c = (colour >> shift) & 0xFF, l = (light >> shift) & 0xFF;
        result |= ((c * l + 127) / 255) << shift;
    }
    return result;
}

using DungeonBlockGLTest = graphicstest::GLScreenTest;

TEST_F(DungeonBlockGLTest, ADarkLightMapTexelDarkensTheDiffuseTexture) {
    dungeontest::SBlockOptions options;
    options.count = 1;
    testsupport::PackedFiles files({
        {"dungeon/block.gr2", Text(modeltool::WriteModelFile(dungeontest::BlockFile(options)))},
        {"dungeon/d0.dds", Dds(kDiffuse, kDiffuse)},
        {"dungeon/light.dds", Dds(kDark, 0xFFFFFFFF)},
    });
    ASSERT_TRUE(files.IsReady());
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    {
        CResourceManager resources;
        resources.RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        CCameraManager cameras;
        CGraphicThing::CurrentModelFolder.clear();

        CDungeonBlock* block = CDungeonBlock::New();
        ASSERT_TRUE(block->Load("dungeon/block.gr2"));
        block->SetPosition(0.0f, 0.0f, 0.0f);
        block->Update();

        // From 100 above the floor's middle, looking down.
        CScreen::SetPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 10.0f, 1000.0f);
        CScreen::SetEyeCamera(0, 0, 100, 0, 0, 0, 0, 1, 0);
        CScreen::SetClearColor(0, 0, 0);
        ASSERT_TRUE(CScreen::Begin());
        CScreen::Clear();
        CStateManager& states = CStateManager::Instance();
        states.SetRenderState(D3DRS_LIGHTING, FALSE);
        states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // The dungeon pass's stages: the diffuse texture, then times the light map.
        states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        states.SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        states.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        states.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        states.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        block->Render();
        states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        CScreen::End();
        CScreen::Show();
        UINT width = 0, height = 0;
        std::vector<DWORD> shown;
        ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &shown));
        ASSERT_EQ(width, static_cast<UINT>(kWidth));
        std::vector<uint32_t> picture(shown.begin(), shown.end());
        EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/dungeon-block.png", kWidth, kHeight, picture));

        const D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        auto pixelAt = [&](float x, float y) {
            D3DXVECTOR3 screen;
            const D3DXVECTOR3 world(x, y, 0.0f);
            D3DXVec3Project(&screen, &world, &viewport, &CGraphicBase::ProjectionMatrix, &CGraphicBase::ViewMatrix,
                            &CGraphicBase::IdentityMatrix);
            const int px = std::clamp(static_cast<int>(screen.x), 0, kWidth - 1);
            const int py = std::clamp(static_cast<int>(screen.y), 0, kHeight - 1);
            return shown[static_cast<size_t>(py) * kWidth + px] & 0xFFFFFF;
        };
        const struct {
            float x, y;
            DWORD expected;
        } probes[] = {
            {-25.0f, 10.0f, Modulate(kDiffuse, kDark)},  // set 1 at u = 0.25: the dark texels
            {-35.0f, -20.0f, Modulate(kDiffuse, kDark)},
            {25.0f, 10.0f, kDiffuse & 0xFFFFFF},  // u = 0.75: white texels leave the diffuse colour
            {35.0f, -20.0f, kDiffuse & 0xFFFFFF},
            {65.0f, 0.0f, 0x000000},  // beside the floor
        };
        for (const auto& probe : probes) {
            const DWORD pixel = pixelAt(probe.x, probe.y);
            EXPECT_TRUE(Near(pixel, probe.expected))
                << probe.x << "," << probe.y << " shows " << std::hex << pixel << ", not " << probe.expected;
        }

        CDungeonBlock::Delete(block);
        CDungeonBlock::DestroySystem();
        CGraphicImageInstance::DestroySystem();
        resources.__DestroyDeletingResourceMap();
        resources.__DestroyResourceMap();
    }
}

}  // namespace
