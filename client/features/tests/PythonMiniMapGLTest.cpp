// The mini map and the atlas drawn on the OpenGL device, with images made by code in an
// in-memory pack: the sectors through the filter's alpha circle, the marks of each list in their
// colours, the party's pulse, and the atlas with its marks, the blinking player mark and a guild
// land.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/character/InstanceNameRules.h"
#include "client/features/PythonMiniMap.h"
#include "client/features/tests/MiniMapFakes.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"

namespace {

using graphicstest::NearColor;
using minimaptest::FakeCharacters;
using minimaptest::FakeClock;
using minimaptest::FakeWorld;
using EKind = SMiniMapCharacter::EKind;

constexpr int kWidth = 256;
constexpr int kHeight = 256;
// The bar drawn with SetDiffuseColor(0.375) gives this grey, since 0x60 is 96, about 0.375 of 255.
constexpr DWORD kBackground = 0xFF606060u;  // drawn under the mini map: what "nothing" shows
constexpr float kScreenX = 40.0f, kScreenY = 40.0f;
// A sector spans 25600 units, so sector 1 begins at 25600 and its middle is 25600 + 12800 = 38400.
constexpr float kCentre = 38400.0f;  // the middle of sector (1, 1)

// Fills the pixels row by row at index y * width + x with pixel(x, y), then encodes them as a
// 32-bit TGA.
std::string Image(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& pixel) {
    std::vector<uint32_t> argb(width * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) argb[y * width + x] = pixel(x, y);
    const testsupport::ImageBytes bytes = testsupport::EncodeTga32(width, height, argb);
    return std::string(bytes.begin(), bytes.end());
}

std::string Solid(uint32_t width, uint32_t height, uint32_t argb) {
    return Image(width, height, [argb](uint32_t, uint32_t) { return argb; });
}

// White, opaque within 60 pixels of the middle of its 128 x 128 pixels.
std::string AlphaCircle() {
    return Image(128, 128, [](uint32_t x, uint32_t y) {
        // The distance is measured from each pixel's centre, hence the 0.5. Beyond radius 60 the
        // alpha is 0.
        const float dx = static_cast<float>(x) + 0.5f - 64.0f, dy = static_cast<float>(y) + 0.5f - 64.0f;
        return std::sqrt(dx * dx + dy * dy) < 60.0f ? 0xFFFFFFFFu : 0x00FFFFFFu;
    });
}

class PythonMiniMapGLTest : public graphicstest::GLScreenTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
        for (const char* extension : {"sub", "dds"})
            m_resources.RegisterResourceFactory(extension, [](const char* name) { return new CGraphicImage(name); });
        m_packs = std::make_unique<testsupport::PackedFiles>(testsupport::PackedFiles::TEntries{
            {"d:/dorn work/ui/minimap_image_filter.dds", AlphaCircle()},
            {"d:/dorn work/ui/minimap/whitemark.sub", Solid(4, 4, 0xFFFFFFFFu)},
            {"d:/dorn work/ui/minimap/playermark.sub", Solid(8, 8, 0xFF2080F0u)},
            {"d:/dorn work/ui/minimap/guildarea01.sub", Solid(6, 6, 0xFFF020F0u)},
            {"map_a/atlas.sub", Solid(64, 64, 0xFF404040u)},
        });
        ASSERT_TRUE(m_packs->IsReady());
        // Sector (1, 1) puts the player's sector in the middle slot of the grid.
        m_world.sectorX = m_world.sectorY = 1;
        // Both clocks are set, milliseconds for the atlas blink and seconds for the party pulse.
        m_miniMap.SetClock([this] { return m_clock.milliseconds; }, [this] { return m_clock.seconds; });
        ASSERT_TRUE(m_miniMap.Create());
        m_miniMap.Show();
        m_characters.AddMain(1, kCentre, kCentre).rotation = 180.0f;
        DrawMiniMap();  // the screen position the next updates place marks by
    }
    void TearDown() override {
        m_miniMap.Destroy();
        // Textures made by SolidTexture are released here. ResetTables clears the name colours the
        // tests register, so they do not reach the next test.
        for (IDirect3DTexture8* texture : m_textures) texture->Release();
        m_resources.__DestroyResourceMap();
        m_packs.reset();
        InstanceNameRules::ResetTables();
        GLScreenTest::TearDown();
    }

    // Makes an 8 x 8 texture of one colour. Each row starts Pitch bytes after the previous one,
    // which can be more than 8 * 4. The texture is kept so TearDown releases it.
    IDirect3DTexture8* SolidTexture(DWORD argb) {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(CGraphicBase::Device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
        D3DLOCKED_RECT locked{};
        if (texture && texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
            for (int y = 0; y < 8; ++y) {
                auto* row = reinterpret_cast<DWORD*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
                for (int x = 0; x < 8; ++x) row[x] = argb;
            }
            texture->UnlockRect(0);
        }
        m_textures.push_back(texture);
        return texture;
    }
    // One frame: the background, then the mini map at its screen position.
    std::vector<DWORD> DrawMiniMap() {
        std::vector<DWORD> pixels;
        DrawFrame2D(
            kWidth, kHeight,
            [&](CStateManager&) {
                CScreen::SetDiffuseColor(0.375f, 0.375f, 0.375f);
                CScreen::RenderBar2d(0.0f, 0.0f, kWidth, kHeight);
                m_miniMap.Render(kScreenX, kScreenY);
            },
            &pixels);
        return pixels;
    }
    // Truncates to whole pixels and indexes row by row, so the point must lie within 256 x 256.
    static DWORD At(const std::vector<DWORD>& pixels, float x, float y) {
        return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    }

    CResourceManager m_resources;
    std::unique_ptr<testsupport::PackedFiles> m_packs;
    FakeCharacters m_characters;
    FakeWorld m_world;
    FakeClock m_clock;
    CPythonMiniMap m_miniMap{m_characters, m_world};
    std::vector<IDirect3DTexture8*> m_textures;
};

TEST_F(PythonMiniMapGLTest, SectorsShowInsideTheFilterAndTheEmptySlotIsBlack) {
    const DWORD colors[8] = {0xFFF00000u, 0xFF00F000u, 0xFF0000F0u, 0xFFF0F000u,
                             0xFF00F0F0u, 0xFFF000F0u, 0xFFF08000u, 0xFF80F000u};
    // Slots 0 to 7 get textures and slot 8 stays empty, which must show black.
    for (uint8_t slot = 0; slot < 8; ++slot) m_world.textures[slot] = SolidTexture(colors[slot]);
    // At scale 0.5 a sector is 64 pixels and the middle sector's middle is the window's: the
    // squares begin at -32, 32 and 96 from the window's corner.
    m_miniMap.SetScale(0.5f);
    m_miniMap.Update(kCentre, kCentre);
    const std::vector<DWORD> pixels = DrawMiniMap();
    ASSERT_FALSE(pixels.empty());
    // 26 and 102 are 38 pixels from the middle 64, so even the corner samples are about 53.7
    // pixels from it, inside radius 60. 80 avoids the player mark at 64. Slot s is sampled at
    // column s % 3 and row s / 3.
    const float inside[3] = {26.0f, 80.0f, 102.0f};  // within 60 pixels of the middle, off the player
    for (int slot = 0; slot < 9; ++slot) {
        const float x = kScreenX + inside[slot % 3], y = kScreenY + inside[slot / 3];
        const DWORD expected = slot < 8 ? colors[slot] : 0xFF000000u;
        EXPECT_TRUE(NearColor(At(pixels, x, y), expected)) << slot << ": " << std::hex << At(pixels, x, y);
    }
    // Outside the circle and outside the window the background shows.
    for (const auto& [x, y] :
         {std::pair{2.0f, 2.0f}, {125.0f, 3.0f}, {64.0f, 126.0f}, {-20.0f, 64.0f}, {140.0f, 140.0f}})
        EXPECT_TRUE(NearColor(At(pixels, kScreenX + x, kScreenY + y), kBackground)) << x << "," << y;
}

// 1000 units are 1000 * 0.005 * scale pixels: 10 at scale 2 and 5 at scale 1. At scale 1 only the
// entries marked belowTwo are drawn, and the others must leave the unlit black.
TEST_F(PythonMiniMapGLTest, EachListInItsColourAndOnlyTheFixedOnesBelowScaleTwo) {
    struct SList {
        EKind kind;
        int32_t colorIndex;
        uint32_t race;
        float dx, dy;  // world units from the centre
        uint8_t r, g, b;
        bool belowTwo;  // drawn at scale 1
    };
    const SList lists[] = {
        {EKind::KIND_ENEMY, 0, 0, 1000, 0, 250, 0, 0, false},
        {EKind::KIND_PC, 2, 0, -1000, 0, 0, 0, 250, false},
        {EKind::KIND_NPC, 1, 100, 0, -1000, 250, 250, 0, true},
        {EKind::KIND_STONE, 28, 0, 1000, 1000, 0, 250, 250, true},
        {EKind::KIND_NPC, 27, 30001, -1000, -1000, 250, 0, 250, true},
        {EKind::KIND_WARP, 25, 0, 1000, -1000, 250, 250, 250, true},
    };
    for (const SList& list : lists) {
        // Each entry's colour is registered under its index, and an NPC of race above 30000 has
        // its colour registered under 27.
        InstanceNameRules::RegisterNameColor(list.kind == EKind::KIND_NPC && list.race > 30000 ? 27 : list.colorIndex,
                                             list.r, list.g, list.b);
        SMiniMapCharacter& character = m_characters.Add(0, list.kind, kCentre + list.dx, kCentre + list.dy);
        character.nameColorIndex = list.colorIndex;
        character.race = list.race;
    }
    for (float scale : {2.0f, 1.0f}) {
        m_miniMap.SetScale(scale);
        m_miniMap.Update(kCentre, kCentre);
        const std::vector<DWORD> pixels = DrawMiniMap();
        ASSERT_FALSE(pixels.empty());
        for (const SList& list : lists) {
            // The 4-pixel mark's top-left is 62 + the offset in pixels; its middle 2 further.
            const float x = kScreenX + 64.0f + list.dx * 0.005f * scale;
            const float y = kScreenY + 64.0f + list.dy * 0.005f * scale;
            const DWORD color = 0xFF000000u | list.r << 16 | list.g << 8 | list.b;
            const DWORD shown = At(pixels, x, y);
            if (scale >= 2.0f || list.belowTwo)
                EXPECT_TRUE(NearColor(shown, color)) << scale << " " << list.kind << ": " << std::hex << shown;
            else
                EXPECT_TRUE(NearColor(shown, 0xFF000000u)) << scale << " " << list.kind << ": " << std::hex << shown;
        }
    }
}

// The member 1000 units below the player shows 10 pixels below the middle, which at 0.005 units a
// pixel means the default scale is 2.
TEST_F(PythonMiniMapGLTest, ThePartyPulsesWithTheClock) {
    InstanceNameRules::RegisterNameColor(24, 0, 250, 100);
    m_characters.Add(2, EKind::KIND_PC, kCentre, kCentre + 1000.0f).nameColorIndex = 24;
    m_miniMap.Update(kCentre, kCentre);
    struct Case {
        float seconds;
        float factor;  // (sin(6 s) + 1) / 5 + 0.6
    };
    const float pi = 3.14159265f;
    // sin(6 * pi / 12) = 1 gives (1 + 1) / 5 + 0.6 = 1.0, and sin(6 * pi / 4) = -1 gives 0.6. So
    // green 250 drops to 150 and blue 100 to 60.
    for (const Case& c : {Case{pi / 12.0f, 1.0f}, Case{pi / 4.0f, 0.6f}}) {
        m_clock.seconds = c.seconds;
        const std::vector<DWORD> pixels = DrawMiniMap();
        ASSERT_FALSE(pixels.empty());
        const DWORD expected =
            0xFF000000u | static_cast<DWORD>(250.0f * c.factor) << 8 | static_cast<DWORD>(100.0f * c.factor);
        const DWORD shown = At(pixels, kScreenX + 64.0f, kScreenY + 74.0f);
        // A tolerance of 8 allows for rounding in the blend.
        EXPECT_TRUE(NearColor(shown, expected, 8)) << c.seconds << ": " << std::hex << shown;
    }
}

TEST_F(PythonMiniMapGLTest, TheAtlasWithItsMarksTheBlinkingPlayerAndAGuildLand) {
    // Colour 1 is used for the NPC mark and 25 for the warp mark.
    InstanceNameRules::RegisterNameColor(1, 250, 250, 0);
    InstanceNameRules::RegisterNameColor(25, 0, 250, 250);
    // 4 x 4 sectors on 64 pixels: 1600 units a pixel.
    ASSERT_TRUE(m_miniMap.LoadAtlas());
    // 16000 / 1600 = 10 on both axes. The mark is centred on its point, so it is sampled there.
    m_miniMap.AddAtlasMarkInfo(1, "Smith", 16000, 16000);  // atlas (10, 10)
    m_miniMap.AddAtlasMarkInfo(3, "Gate", 48000, 16000);   // atlas (30, 10)
    // records[0] is the main character added in SetUp.
    m_characters.records[0].character.x = 32000.0f;        // the player at atlas (20, 40)
    m_characters.records[0].character.y = 64000.0f;
    m_miniMap.RegisterGuildArea(5, 76800, 76800, 3200, 3200);  // atlas (48, 48) to (50, 50)
    m_miniMap.ShowAtlas();
    m_miniMap.UpdateAtlas();
    const float ax = 20.0f, ay = 30.0f;  // the atlas window's corner
    // At 600 ms the player mark is shown, and at 100 ms it is hidden and the picture shows
    // through.
    for (const uint32_t now : {600u, 100u}) {
        m_clock.milliseconds = now;
        std::vector<DWORD> pixels;
        ASSERT_NO_FATAL_FAILURE(DrawFrame2D(
            kWidth, kHeight, [&](CStateManager&) { m_miniMap.RenderAtlas(ax, ay); }, &pixels));
        // (40, 20) carries no mark, so it shows the plain picture.
        EXPECT_TRUE(NearColor(At(pixels, ax + 40, ay + 20), 0xFF404040u)) << std::hex << At(pixels, ax + 40, ay + 20);
        EXPECT_TRUE(NearColor(At(pixels, ax + 10, ay + 10), 0xFFFAFA00u)) << std::hex << At(pixels, ax + 10, ay + 10);
        EXPECT_TRUE(NearColor(At(pixels, ax + 30, ay + 10), 0xFF00FAFAu)) << std::hex << At(pixels, ax + 30, ay + 10);
        // The guild land's image screens over the picture: f020f0 over 404040.
        EXPECT_TRUE(NearColor(At(pixels, ax + 49, ay + 49), 0xFFF458F4u)) << std::hex << At(pixels, ax + 49, ay + 49);
        const DWORD player = At(pixels, ax + 20, ay + 40);
        EXPECT_TRUE(NearColor(player, now == 600 ? 0xFF2080F0u : 0xFF404040u)) << now << ": " << std::hex << player;
        EXPECT_TRUE(NearColor(At(pixels, ax + 70, ay + 20), 0xFF000000u));  // past the picture
    }
    // Hidden, the atlas draws nothing and keeps its corner.
    m_miniMap.HideAtlas();
    std::vector<DWORD> pixels;
    ASSERT_NO_FATAL_FAILURE(DrawFrame2D(
        kWidth, kHeight, [&](CStateManager&) { m_miniMap.RenderAtlas(0, 0); }, &pixels));
    // Rendering while hidden leaves the screen black.
    EXPECT_TRUE(NearColor(At(pixels, ax + 40, ay + 20), 0xFF000000u));
    CPythonMiniMap::SInfo info;
    // GetAtlasInfo still uses the corner (20, 30) from the last drawn frame, so Smith is found at
    // (30, 40).
    EXPECT_TRUE(m_miniMap.GetAtlasInfo(ax + 10.0f, ay + 10.0f, &info));
    EXPECT_EQ(info.name, "Smith");
}

}  // namespace
