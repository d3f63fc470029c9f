// Three patches of a bumpy ridge side by side on the OpenGL device, drawn at levels of detail
// 0, 1 and 2, lit by a sun low in the east and seen at a slant from above. The ground must be
// closed: no background shows where the terrain lies, on the patches or on their seams (a level
// that dropped a border vertex would open a crack there). The slope facing the sun must be
// brighter than the one facing away. The frame is saved as build/terrain-patches.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PngWriter.h"
#include "tools/map/MapWriter.h"
#include "world/map/Terrain.h"
#include "world/map/TerrainIndexBuffers.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr DWORD kBackground = 0xFFFF00FF;
constexpr int kPatches = 3;

// The ridge along y: rising from vertex column 0 to 24, falling to 48, with the odd rows raised
// and lowered in turn, so that a patch border drawn without its odd vertices would leave a
// crack seen from either side.
uint16_t RidgeHeight(int x, int y) {
    const int ridge = 3000 - std::abs(x - 24) * 125;
    const int bump = (y % 2 == 0) ? 0 : (y % 4 == 1) ? 400 : -400;
    return static_cast<uint16_t>(2000 + ridge + bump);
}

float Luminance(DWORD pixel) {
    return 0.299f * ((pixel >> 16) & 0xFF) + 0.587f * ((pixel >> 8) & 0xFF) + 0.114f * (pixel & 0xFF);
}

using TerrainGLTest = graphicstest::GLScreenTest;

TEST_F(TerrainGLTest, PatchesOfEveryLevelCloseTheGroundAndTheSunnySlopeIsBrighter) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    CTerrainPatch::SetSoftwareTiling(false);
    {
        maptool::SSectorData sector;
        for (int y = -1; y <= 129; ++y)
            for (int x = -1; x <= 129; ++x) sector.Height(x, y) = RidgeHeight(x, y);
        auto terrain = std::make_unique<CTerrain>();
        terrain->SetSectorCoordinate(0, 0);
        terrain->CopyMapSettings(128, 1.0f);
        ASSERT_TRUE(terrain->ReadHeightMap(maptool::EncodeHeightMap(sector), "height.raw"));
        terrain->CalculateNormals();
        terrain->CalculateAllPatches();
        CTerrainIndexBuffers indexBuffers;
        indexBuffers.Build();

        float minZ = 1e9f, maxZ = -1e9f;
        for (int p = 0; p < kPatches; ++p) {
            minZ = std::min(minZ, terrain->GetPatch(p, 0)->GetMinZ());
            maxZ = std::max(maxZ, terrain->GetPatch(p, 0)->GetMaxZ());
        }

        CStateManager& states = CStateManager::Instance();
        D3DXMATRIX view, projection, identity;
        // Above the west end, a little to the south, so the seams are seen from the side.
        const D3DXVECTOR3 eye(0.0f, -1600.0f - 2500.0f, 17000.0f), at(4800.0f, -1600.0f, 3000.0f), up(0, 0, 1);
        D3DXMatrixLookAtRH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovRH(&projection, D3DX_PI / 5, static_cast<float>(kWidth) / kHeight, 100.0f, 50000.0f);
        D3DXMatrixIdentity(&identity);
        states.SetTransform(D3DTS_WORLD, &identity);
        states.SetTransform(D3DTS_VIEW, &view);
        states.SetTransform(D3DTS_PROJECTION, &projection);

        D3DLIGHT8 sun{};
        sun.Type = D3DLIGHT_DIRECTIONAL;
        sun.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        sun.Direction = {-1.0f, 0.0f, -0.6f};  // from the east (+x), low
        states.SetLight(0, &sun);
        CGraphicBase::Device->LightEnable(0, TRUE);
        D3DMATERIAL8 material{};
        material.Diffuse = {0.55f, 0.75f, 0.35f, 1.0f};
        material.Ambient = {0.55f, 0.75f, 0.35f, 1.0f};
        states.SetMaterial(&material);
        states.SetRenderState(D3DRS_LIGHTING, TRUE);
        states.SetRenderState(D3DRS_AMBIENT, 0xFF303030);
        states.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        states.SetRenderState(D3DRS_FOGENABLE, FALSE);
        states.SetTexture(0, nullptr);
        states.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        states.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);

        CScreen::SetClearColor(1.0f, 0.0f, 1.0f);
        ASSERT_TRUE(CScreen::Begin());
        CScreen::Clear();
        states.SetVertexShader(CTerrainPatch::kTerrainFVF);
        for (int p = 0; p < kPatches; ++p) {
            const uint32_t level = static_cast<uint32_t>(p);
            CGraphicVertexBuffer* vertices = terrain->GetPatch(p, 0)->GetTerrainVertexBuffer();
            ASSERT_FALSE(vertices->IsEmpty());
            states.SetStreamSource(0, vertices->GetD3DVertexBuffer(), sizeof(SHardwareTerrainVertex));
            states.SetIndices(indexBuffers.GetIndexBuffer(level)->GetD3DIndexBuffer(), 0);
            const uint32_t count = indexBuffers.GetIndexCount(level);
            const UINT primitives = level == 0 ? count - 2 : count / 3;
            ASSERT_EQ(states.DrawIndexedPrimitive(CTerrainIndexBuffers::GetPrimitiveType(level), 0,
                                                  CTerrainPatch::kVertexCount, 0, primitives),
                      D3D_OK);
        }
        CScreen::End();
        CScreen::Show();
        UINT width = 0, height = 0;
        std::vector<DWORD> frame;
        ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &frame));
        ASSERT_EQ(width, static_cast<UINT>(kWidth));
        ASSERT_EQ(height, static_cast<UINT>(kHeight));
        EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/terrain-patches.png", kWidth, kHeight,
                                          std::vector<uint32_t>(frame.begin(), frame.end())));

        // A pixel whose ray enters the box over the patches through its top and leaves it through
        // its bottom must meet the ground; a margin keeps pixels on the footprint's edge out.
        D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        const float margin = 80.0f;
        auto onFootprint = [&](const D3DXVECTOR3& point) {
            return point.x > margin && point.x < kPatches * 3200.0f - margin && point.y < -margin &&
                   point.y > -3200.0f + margin;
        };
        auto atHeight = [&](int px, int py, float z) {
            D3DXVECTOR3 nearPoint, farPoint;
            const D3DXVECTOR3 screenNear(px + 0.5f, py + 0.5f, 0.0f), screenFar(px + 0.5f, py + 0.5f, 1.0f);
            D3DXVec3Unproject(&nearPoint, &screenNear, &viewport, &projection, &view, &identity);
            D3DXVec3Unproject(&farPoint, &screenFar, &viewport, &projection, &view, &identity);
            const float t = (z - nearPoint.z) / (farPoint.z - nearPoint.z);
            return nearPoint + (farPoint - nearPoint) * t;
        };
        int inside = 0, holes = 0, backgroundOutside = 0;
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                const DWORD pixel = frame[py * kWidth + px];
                if (onFootprint(atHeight(px, py, maxZ + 1.0f)) && onFootprint(atHeight(px, py, minZ - 1.0f))) {
                    ++inside;
                    if (pixel == kBackground) ++holes;
                } else if (pixel == kBackground) {
                    ++backgroundOutside;
                }
            }
        }
        EXPECT_GT(inside, kWidth * kHeight / 10);
        EXPECT_EQ(holes, 0);
        EXPECT_GT(backgroundOutside, 0);

        // The slope falling towards the sun (vertex column 40) against the one rising away from
        // it (column 8), each averaged over a few pixels round the projected ground point.
        auto brightness = [&](int column) {
            const D3DXVECTOR3 ground(column * 200.0f, -8 * 200.0f, RidgeHeight(column, 8));
            D3DXVECTOR3 screen;
            D3DXVec3Project(&screen, &ground, &viewport, &projection, &view, &identity);
            float sum = 0.0f;
            int count = 0;
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const int x = static_cast<int>(screen.x) + dx, y = static_cast<int>(screen.y) + dy;
                    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                    sum += Luminance(frame[y * kWidth + x]);
                    ++count;
                }
            return count ? sum / count : 0.0f;
        };
        const float sunny = brightness(40), shaded = brightness(8);
        EXPECT_GT(sunny, shaded + 40.0f) << "sunny " << sunny << ", shaded " << shaded;

        indexBuffers.Destroy();
        terrain.reset();
    }
    CTerrainPatch::SetSoftwareTiling(true);
}

}  // namespace
