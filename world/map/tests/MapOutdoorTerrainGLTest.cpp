// The terrain renderers on the OpenGL device over a 2 x 2 map written by the map writer: flat
// ground, single-colour 256 x 256 tiles (red west of x 26400, green east of it), a dark square
// in the shadow map, a pond, a guild area and a character shadow, under fog from 5000 to 10000.
// The camera stands 1500 units behind the centre of patch (8, 8), 2500 units up, looking north,
// so the frame's lower rows are the near band, its middle the fog band and the rows below the
// horizon the far band. The frames are saved as build/terrain-hardware.png (the ground alone),
// build/terrain-hardware-full.png (with water, guild area and character shadow) and
// build/terrain-software.png (the ground alone drawn with software tiling).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"
#include "tools/map/MapWriter.h"
#include "world/map/EnvironmentData.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"
#include "world/map/Terrain.h"

namespace {

// The frame size; SFrame::At bounds its probes by these.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// The clear colour, left wherever no ground is drawn.
constexpr DWORD kSky = 0xFF202020;
constexpr DWORD kRed = 0xFFC83C3C;
constexpr DWORD kGreen = 0xFF3CB43C;
constexpr DWORD kWater = 0xFF2050F0;
// Must equal the fog colour given to the environment in SetUp (0x8C, 0xA6, 0xD9), since the
// far-band probes compare against it.
constexpr DWORD kFog = 0xFF8CA6D9;
constexpr uint16_t kGroundRaw = 1000;
// A sector's width in map units: 256 tiles or shadow pixels of 100 units each.
constexpr float kSector = 25600.0f;
// Map positions (y positive northwards; the world's y is its negation).
constexpr float kEyeX = 27200.0f, kEyeY = 27200.0f - 1500.0f, kEyeHeight = 2500.0f;
// The camera's target lies on the ground this far north of the eye.
constexpr float kTargetAhead = 7000.0f;
// 800 units into sector x 1 (25600 + 800).
constexpr float kTileBorderX = 26400.0f;
// The shadow map's dark square (map units) and its grey.
constexpr float kSquareX0 = 27600.0f, kSquareX1 = 28600.0f, kSquareY0 = 27900.0f, kSquareY1 = 28900.0f;
constexpr uint32_t kSquareGrey = 0xFF606060;
// The pond (cells of sector (1, 1)) and the guild area.
constexpr int kPondX0 = 6, kPondX1 = 14, kPondY0 = 20, kPondY1 = 30;
// The guild area in map units, centred on (29600, 30800).
constexpr int32_t kGuildX0 = 28800, kGuildX1 = 30400, kGuildY0 = 30000, kGuildY1 = 31600;

// A side x side image filled with one ARGB colour.
maptool::SImage Solid(uint32_t side, uint32_t colour) {
    maptool::SImage image;
    image.width = image.height = side;
    image.pixels.assign(side * side, colour);
    return image;
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Builds the map in memory: property and setting scripts, four sectors flat at kGroundRaw with
// white shadow maps, a two-entry texture set, and the white and water images written as DDS files.
maptool::CMapFiles MapFiles() {
    maptool::CMapFiles files;
    files.Add("map_gl/MapProperty.txt", Bytes("ScriptType MapProperty\r\nMapType Outdoor\r\n"));
    files.Add("map_gl/Setting.txt", Bytes("ScriptType MapSetting\r\nViewRadius 128\r\nCellScale 200\r\nHeightScale "
                                          "1.0\r\nMapSize 2 2\r\nTextureSet textureset/gl.txt\r\n"));
    for (uint32_t sy = 0; sy < 2; ++sy) {
        for (uint32_t sx = 0; sx < 2; ++sx) {
            maptool::SSectorData sector;
            std::fill(sector.heights.begin(), sector.heights.end(), kGroundRaw);
            // Tiles -1 to 256 give a one-tile margin round the sector. A tile's centre picks its
            // texture: in sector x 1, tile 7 centres at 25600 + 700 + 50 = 26350 < 26400 (red,
            // index 1), tile 8 at 26450 (green, index 2).
            for (int j = -1; j <= 256; ++j)
                for (int i = -1; i <= 256; ++i)
                    sector.Tile(i, j) = sx * kSector + i * 100.0f + 50.0f < kTileBorderX ? 1 : 2;
            sector.shadowTexture = Solid(256, 0xFFFFFFFF);
            if (sx == 1 && sy == 1) {
                // Pixels 20 to 29 in x ((27600 - 25600) / 100 = 20 up to 30) and 23 to 32 in y get
                // the grey: a 10 x 10 square of sector (1, 1).
                for (int y = static_cast<int>(kSquareY0 - kSector) / 100; y < (kSquareY1 - kSector) / 100; ++y)
                    for (int x = static_cast<int>(kSquareX0 - kSector) / 100; x < (kSquareX1 - kSector) / 100; ++x)
                        sector.shadowTexture.pixels[y * 256 + x] = kSquareGrey;
                // One water level 300 raw units above the ground; cells x 6 to 13 and y 20 to 29
                // are given water id 0.
                sector.waterHeights = {kGroundRaw + 300};
                for (int y = kPondY0; y < kPondY1; ++y)
                    for (int x = kPondX0; x < kPondX1; ++x) sector.WaterId(x, y) = 0;
            }
            maptool::AddSectorFiles(files, "map_gl", sx, sy, sector);
            files.Add(maptool::SectorFolder("map_gl", sx, sy) + "/AreaProperty.txt",
                      Bytes("ScriptType AreaProperty\r\nAreaName \"gl\"\r\n"));
        }
    }
    std::vector<maptool::STextureSetEntry> textures(2);
    textures[0].fileName = "textureset/red.dds";
    textures[0].image = Solid(256, kRed);
    textures[1].fileName = "textureset/green.dds";
    textures[1].image = Solid(256, kGreen);
    for (auto& texture : textures) texture.endHeight = 65535;
    maptool::AddTextureSet(files, "textureset/gl.txt", textures);
    // A 4 x 4 white image and thirty 4 x 4 water frames, numbered 01 to 30, all stored as 32-bit
    // DDS under these names.
    files.Add("d:/dorn work/special/white.dds", maptool::EncodeDds32(Solid(4, 0xFFFFFFFF)));
    for (int i = 1; i <= 30; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "d:/dorn work/special/water/%02d.dds", i);
        files.Add(name, maptool::EncodeDds32(Solid(4, kWater)));
    }
    return files;
}

// Weighted sum of the red, green and blue bytes, alpha ignored; the weights add to 1, so a grey
// such as 0x606060 gives 96.
float Luminance(DWORD pixel) {
    return 0.299f * ((pixel >> 16) & 0xFF) + 0.587f * ((pixel >> 8) & 0xFF) + 0.114f * (pixel & 0xFF);
}

class MapOutdoorTerrainGLTest : public graphicstest::GLScreenTest {
protected:
    struct SFrame {
        std::vector<DWORD> pixels;
        // Projects a world point to a pixel through the projection and view matrices current at
        // the call, which every Draw sets the same way, truncating to whole pixels. A point off
        // the frame records a failure and reads as 0 instead of indexing outside the buffer.
        DWORD At(const D3DXVECTOR3& world) const {
            const D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
            D3DXVECTOR3 screen;
            D3DXVec3Project(&screen, &world, &viewport, &CGraphicBase::ProjectionMatrix, &CGraphicBase::ViewMatrix,
                            &CGraphicBase::IdentityMatrix);
            const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) {
                ADD_FAILURE() << "a probe off the frame at " << world.x << ", " << world.y;
                return 0u;
            }
            return pixels[static_cast<size_t>(y) * kWidth + x];
        }
    };
    // Which extras Draw renders; all false gives the ground alone.
    struct SFeatures {
        bool water = false;
        bool guild = false;
        bool characterShadow = false;
    };

    void SetUp() override {
        // The files are packed so the resource loaders read them, image files are made as
        // CGraphicImage through the dds factory, camera 1 becomes current, and fog runs from 5000
        // to 10000 in the environment data.
        ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
        const maptool::CMapFiles files = MapFiles();
        testsupport::PackedFiles::TEntries entries;
        for (const auto& [name, bytes] : files.GetFiles())
            entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        m_packs = std::make_unique<testsupport::PackedFiles>(entries);
        ASSERT_TRUE(m_packs->IsReady());
        m_resources = std::make_unique<CResourceManager>();
        m_resources->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        m_cameras = std::make_unique<CCameraManager>();
        m_cameras->AddCamera(1);
        m_cameras->SetCurrentCamera(1);
        m_environment.fogEnabled = 1;
        m_environment.fogNearDistance = 5000.0f;
        m_environment.fogFarDistance = 10000.0f;
        m_environment.fogColor = D3DXCOLOR(0x8C / 255.0f, 0xA6 / 255.0f, 0xD9 / 255.0f, 1.0f);
    }

    // The map manager goes before the terrain pool, and the patches' software tiling flag, shared
    // by all patches, is set back to true so the next test does not inherit this one's last
    // choice.
    void TearDown() override {
        m_manager.reset();
        CTerrain::DestroyPool();
        CTerrainPatch::SetSoftwareTiling(true);
        m_cameras.reset();
        CGraphicImageInstance::DestroySystem();
        if (m_resources) {
            m_resources->__DestroyDeletingResourceMap();
            m_resources->__DestroyResourceMap();
        }
        m_resources.reset();
        m_packs.reset();
        GLScreenTest::TearDown();
    }

    // Drops any previous manager and the terrain pool first, so the second load builds its patches
    // afresh with the tiling asked for.
    CMapOutdoor& Load(bool softwareTiling) {
        m_manager.reset();
        CTerrain::DestroyPool();
        m_manager = std::make_unique<CMapManager>();
        m_manager->EnableSoftwareTiling(softwareTiling);
        m_manager->CreateMap();
        EXPECT_TRUE(m_manager->LoadMap("map_gl", kEyeX, kEyeY, 0.0f));
        CMapOutdoor& map = *m_manager->GetMapOutdoor();
        map.UpdateFrame(kEyeX, kEyeY, 0.0f);
        map.SetEnvironmentData(&m_environment);
        map.SetDrawShadow(true);
        // The ground is flat, so this one height holds everywhere, and Ground and Draw use it.
        m_ground = map.GetTerrainHeight(kEyeX, kEyeY);
        map.RegisterGuildArea(kGuildX0, kGuildY0, kGuildX1, kGuildY1);
        map.VisibleMarkedArea();
        map.CreateCharacterShadowTexture();
        return map;
    }

    // World y is the map's y negated and every ground point gets the same height: Ground(27200,
    // 25700) is (27200, -25700, m_ground).
    D3DXVECTOR3 Ground(float mapX, float mapY) const { return D3DXVECTOR3(mapX, -mapY, m_ground); }

    // The camera is set twice: in CScreen's matrices, which SFrame::At also reads, and in the
    // camera manager, whose camera BeginRenderCharacterShadowToTexture needs.
    SFrame Draw(CMapOutdoor& map, const SFeatures& features, const char* png) {
        const D3DXVECTOR3 eye(kEyeX, -kEyeY, m_ground + kEyeHeight);
        const D3DXVECTOR3 target = Ground(kEyeX, kEyeY + kTargetAhead);
        // 60 degrees vertical, aspect 400 / 300, depth from 100 to 60000 so the far band stays
        // inside the frustum.
        CScreen::SetPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 100.0f, 60000.0f);
        CScreen::SetEyeCamera(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0.0f, 0.0f, 1.0f);
        m_cameras->GetCurrentCamera()->SetViewParams(eye, target, D3DXVECTOR3(0.0f, 0.0f, 1.0f));

        CStateManager& states = CStateManager::Instance();
        // A white sun pointing straight down, a white material and no ambient light.
        D3DLIGHT8 sun{};
        sun.Type = D3DLIGHT_DIRECTIONAL;
        sun.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        sun.Direction = {0.0f, 0.0f, -1.0f};
        states.SetLight(0, &sun);
        CGraphicBase::Device->LightEnable(0, TRUE);
        D3DMATERIAL8 material{};
        material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        states.SetMaterial(&material);
        states.SetRenderState(D3DRS_AMBIENT, 0);
        states.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // The device fog uses the environment's range and is measured by distance from the eye;
        // the render state takes the float's bits as a DWORD, hence bit_cast.
        const float fogStart = 5000.0f, fogEnd = 10000.0f;
        states.SetRenderState(D3DRS_FOGENABLE, TRUE);
        states.SetRenderState(D3DRS_FOGCOLOR, kFog);
        states.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
        states.SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
        states.SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(fogStart));
        states.SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(fogEnd));

        map.SetDrawCharacterShadow(features.characterShadow);
        map.SetVisiblePart(CMapOutdoor::PART_WATER, features.water);
        CScreen::SetClearColor(((kSky >> 16) & 0xFF) / 255.0f, ((kSky >> 8) & 0xFF) / 255.0f, (kSky & 0xFF) / 255.0f);
        EXPECT_TRUE(CScreen::Begin());
        CScreen::Clear();
        if (features.characterShadow) {
            // A dark square of 800 units round the camera's target, as a character's shadow.
            EXPECT_TRUE(map.BeginRenderCharacterShadowToTexture());
            states.SetTexture(0, nullptr);
            const D3DXVECTOR3 quad[4] = {target + D3DXVECTOR3(-400, 400, 0), target + D3DXVECTOR3(400, 400, 0),
                                         target + D3DXVECTOR3(-400, -400, 0), target + D3DXVECTOR3(400, -400, 0)};
            states.SetVertexShader(D3DFVF_XYZ);
            states.SetTransform(D3DTS_WORLD, &CGraphicBase::IdentityMatrix);
            states.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(D3DXVECTOR3));
            map.EndRenderCharacterShadowToTexture();
        }
        // Terrain first; the guild overlay and the water are drawn over it only when asked for.
        map.OnRender();
        if (features.guild) map.RenderMarkedArea();
        if (features.water) map.RenderWater();
        CScreen::End();
        CScreen::Show();
        SFrame frame;
        UINT width = 0, height = 0;
        EXPECT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &frame.pixels));
        EXPECT_EQ(width, static_cast<UINT>(kWidth));
        EXPECT_TRUE(testsupport::WritePng(std::string(TORVA2_BUILD_DIR "/") + png, kWidth, kHeight,
                                          std::vector<uint32_t>(frame.pixels.begin(), frame.pixels.end())));
        return frame;
    }

    std::unique_ptr<testsupport::PackedFiles> m_packs;
    std::unique_ptr<CResourceManager> m_resources;
    std::unique_ptr<CCameraManager> m_cameras;
    std::unique_ptr<CMapManager> m_manager;
    SEnvironmentData m_environment;
    float m_ground = 0.0f;
};

TEST_F(MapOutdoorTerrainGLTest, HardwareAndSoftwareTilesShadowsFogWaterGuildAreaAndCharacterShadow) {
    using graphicstest::NearColor;
    // Hardware tiling first: one plain frame and one with every feature, seen from the same
    // camera.
    CMapOutdoor& hardware = Load(false);
    const SFrame plain = Draw(hardware, {}, "terrain-hardware.png");
    const SFrame full = Draw(hardware, {true, true, true}, "terrain-hardware-full.png");

    // Near band (the patch under the camera; the frame's lowest row shows the ground 2125 units
    // ahead, the patch reaches 3100 ahead): both tile colours, the fringe between them and the
    // shadow map's dark square.
    const float nearY = kEyeY + 2700.0f;
    // 600 units either side of the tile border, and on it, where the two colours blend so neither
    // matches.
    const DWORD red = plain.At(Ground(kTileBorderX - 600.0f, nearY));
    const DWORD green = plain.At(Ground(kTileBorderX + 600.0f, nearY));
    const DWORD fringe = plain.At(Ground(kTileBorderX, nearY));
    EXPECT_TRUE(NearColor(red, kRed, 12)) << std::hex << red;
    EXPECT_TRUE(NearColor(green, kGreen, 12)) << std::hex << green;
    EXPECT_FALSE(NearColor(fringe, kRed, 12)) << std::hex << fringe;
    EXPECT_FALSE(NearColor(fringe, kGreen, 12)) << std::hex << fringe;
    // The square's centre is (28100, 28400); the probe beside it is 600 units east of its edge,
    // and the square must be under 60 percent as bright.
    const DWORD square = plain.At(Ground((kSquareX0 + kSquareX1) / 2, (kSquareY0 + kSquareY1) / 2));
    const DWORD beside = plain.At(Ground(kSquareX1 + 600.0f, (kSquareY0 + kSquareY1) / 2));
    EXPECT_LT(Luminance(square), Luminance(beside) * 0.6f) << std::hex << square << " " << beside;

    // Fog band: the green leans to the fog colour; far band: the flat fog colour.
    const DWORD fogged = plain.At(Ground(kTileBorderX + 1200.0f, kEyeY + 8000.0f));
    EXPECT_FALSE(NearColor(fogged, kGreen, 12)) << std::hex << fogged;
    // The fog's blue byte 0xD9 exceeds green's 0x3C, so fog raises the blue byte.
    EXPECT_GT(fogged & 0xFF, kGreen & 0xFF) << std::hex << fogged;
    // 16000 units ahead, beyond the fog end of 10000, only the fog colour remains.
    const DWORD far = plain.At(Ground(kEyeX, kEyeY + 16000.0f));
    EXPECT_TRUE(NearColor(far, kFog, 4)) << std::hex << far;

    // Water blends over the ground.
    const D3DXVECTOR3 pond = Ground(kSector + (kPondX0 + kPondX1) * 100.0f, kSector + (kPondY0 + kPondY1) * 100.0f);
    const DWORD ground = plain.At(pond), water = full.At(pond);
    EXPECT_FALSE(NearColor(water, ground, 8)) << std::hex << water << " " << ground;
    // The water's blue byte 0xF0 lifts the blue byte over the ground's.
    EXPECT_GT(water & 0xFF, ground & 0xFF) << std::hex << water << " " << ground;
    // The guild overlay lightens its cells; the character shadow darkens the ground under its quad.
    const D3DXVECTOR3 guild = Ground((kGuildX0 + kGuildX1) / 2.0f, (kGuildY0 + kGuildY1) / 2.0f);
    EXPECT_GT(Luminance(full.At(guild)), Luminance(plain.At(guild)) + 8.0f);
    const D3DXVECTOR3 target = Ground(kEyeX, kEyeY + kTargetAhead);
    EXPECT_LT(Luminance(full.At(target)), Luminance(plain.At(target)) - 10.0f);
    // 1600 units east of the target, outside the quad's 400-unit half width, so the shadow must
    // leave it as it was.
    const D3DXVECTOR3 outside = Ground(kEyeX + 1600.0f, kEyeY + kTargetAhead);
    EXPECT_NEAR(Luminance(full.At(outside)), Luminance(plain.At(outside)), 3.0f);

    // The software renderer matches the hardware one in the near band.
    CMapOutdoor& software = Load(true);
    const SFrame soft = Draw(software, {}, "terrain-software.png");
    int compared = 0, differing = 0;
    // x runs from 25200 to 28800 in 25 steps and y over 8 rows, so 200 probes, of which at most 10
    // (one in 20) may differ.
    for (float x = kTileBorderX - 1200.0f; x <= kTileBorderX + 2400.0f; x += 150.0f) {
        for (float y = kEyeY + 2300.0f; y <= kEyeY + 3000.0f; y += 100.0f) {
            ++compared;
            if (!NearColor(soft.At(Ground(x, y)), plain.At(Ground(x, y)), 16)) ++differing;
        }
    }
    EXPECT_LE(differing, compared / 20) << differing << " of " << compared;
    // The far band must show the fog colour in the software frame too.
    EXPECT_TRUE(NearColor(soft.At(Ground(kEyeX, kEyeY + 16000.0f)), kFog, 4));
}

}  // namespace
