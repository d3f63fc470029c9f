// The readers of a sector's files: what each accepts, what it refuses with which log line, and
// that a refused file leaves the grids as they were (the water loader of a terrain excepted,
// which empties the water).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "world/map/tests/TerrainFixture.h"

namespace {

using maptool::SSectorData;
using Bytes = std::vector<uint8_t>;

// Fixture whose m_impl takes raw bytes straight through the Read* methods, without the packs; it
// lives for the whole test, so a refused file can be checked against what an earlier good file
// loaded.
class TerrainFilesTest : public maptest::TerrainFixture {
protected:
    // A sector whose grids all differ from a fresh terrain's.
    static SSectorData Marked() {
        SSectorData sector;
        // The cast wraps at 65536, so the last of the 131 × 131 heights is 17160 · 7 − 65536 =
        // 54584. That is non-zero, so a file of zeros that got through would show.
        for (size_t i = 0; i < sector.heights.size(); ++i) sector.heights[i] = static_cast<uint16_t>(i * 7);
        for (size_t i = 0; i < sector.tiles.size(); ++i) sector.tiles[i] = static_cast<uint8_t>(i % 5);
        for (size_t i = 0; i < sector.attributes.size(); ++i) sector.attributes[i] = static_cast<uint8_t>(i % 3);
        // Two water cells with ids 0 and 1 and the two layer heights below; later checks look for
        // 2 layers, a second height of −20 and cell (5, 6) at index 6 · 128 + 5.
        sector.WaterId(3, 4) = 0;
        sector.WaterId(5, 6) = 1;
        sector.waterHeights = {300, -20};
        // Read back at index 20 · 256 + 10, since the shadow grid is 256 wide.
        sector.Shadow(10, 20) = 0x1234;
        sector.shadowTexture = maptool::MakeCheckerImage(4, 1, 0xFF404040, 0xFFFFFFFF);
        sector.miniMap = maptool::MakeCheckerImage(4, 2, 0xFF00FF00, 0xFF0000FF);
        return sector;
    }

    CTerrainImpl m_impl;
};

// The base of 16391 bytes is the 128 × 128 id grid plus 7 more bytes. With no layers both widths
// give that same length, so either flag reads as no layers.
TEST_F(TerrainFilesTest, WaterLayerHeightsTakeTheirWidthFromTheFileLength) {
    struct Case {
        std::vector<int32_t> heights;
        bool narrow;
        std::vector<int32_t> expected;
    } cases[] = {
        {{}, true, {}},                                     // 16391 bytes: no layers
        {{}, false, {}},                                    //
        {{7, 40000, 65535}, true, {7, 40000, 65535}},       // 16391 + 2n: unsigned 16-bit, widened
        {{7, -7, 100000, -1}, false, {7, -7, 100000, -1}},  // 16391 + 4n: signed 32-bit
    };
    for (const Case& c : cases) {
        SSectorData sector;
        sector.WaterId(1, 2) = 0;
        sector.waterHeights = c.heights;
        sector.narrowWaterHeights = c.narrow;
        const Bytes bytes = maptool::EncodeWaterMap(sector);
        // Checks the encoder's length first, so a failure below points at the reader: three narrow
        // heights give 16391 + 6 = 16397 bytes.
        ASSERT_EQ(bytes.size(), 16391u + (c.narrow ? 2 : 4) * c.heights.size());
        CTerrainImpl impl;
        ASSERT_TRUE(impl.ReadWaterMap(bytes, "water.wtr"));
        EXPECT_EQ(impl.GetNumWater(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(impl.GetWaterHeights()[i], c.expected[i]);
        // The height list ends with −1 after the last layer, even when there are no layers.
        EXPECT_EQ(impl.GetWaterHeights()[c.expected.size()], -1);
        // Cell (1, 2) sits at row · 128 + column; cell (0, 0) was never set and reads 255.
        EXPECT_EQ(impl.GetWaterMap()[2 * 128 + 1], 0);
        EXPECT_EQ(impl.GetWaterMap()[0], 255);
    }
    EXPECT_EQ(Errors(), "");
}

// Loads the marked water first; every spoilt copy of a three-layer file must then leave those two
// layers in place.
TEST_F(TerrainFilesTest, ABadWaterFileIsRefusedWithItsLineAndChangesNothing) {
    SSectorData good = Marked();
    ASSERT_TRUE(m_impl.ReadWaterMap(maptool::EncodeWaterMap(good), "first"));
    SSectorData other;
    other.waterHeights = {1, 2, 3};
    const Bytes valid = maptool::EncodeWaterMap(other);
    struct Case {
        std::function<void(Bytes&)> spoil;
        const char* line;
    } cases[] = {
        {[](Bytes& b) { b.push_back(0); }, "FILE DATA SIZE(rest 16397 != need 16396) ERROR"},  // n = 3, one byte over
        {[](Bytes& b) { b.resize(16391 + 5); }, "FILE DATA SIZE(rest 16389 != need 16396) ERROR"},
        {[](Bytes& b) { b.resize(6); }, " CTerrainImpl::LoadWaterMap - bad FILE SIZE ERROR"},
        {[](Bytes& b) { b[0] = 0; }, "MAGIC NUMBER(5376!=MAGIC[5426]) ERROR"},
        {[](Bytes& b) { b[2] = 127; }, "kWaterMapHeader(bad).m_width(127)!=WATERMAP_XSIZE(128)"},
        {[](Bytes& b) { b[4] = 129; }, "kWaterMapHeader(bad).m_height(129)!=WATERMAP_YSIZE(128)"},
    };
    for (const Case& c : cases) {
        Bytes bytes = valid;
        c.spoil(bytes);
        EXPECT_FALSE(m_impl.ReadWaterMap(bytes, "bad"));
        EXPECT_NE(Errors().find(c.line), std::string::npos) << c.line << "\n" << Errors();
        EXPECT_EQ(m_impl.GetNumWater(), 2);
        EXPECT_EQ(m_impl.GetWaterHeights()[1], -20);
        EXPECT_EQ(m_impl.GetWaterMap()[6 * 128 + 5], 1);
    }
}

TEST_F(TerrainFilesTest, AnAttributeFileNeedsItsMagicSizesAndExactLength) {
    const SSectorData sector = Marked();
    const Bytes valid = maptool::EncodeAttrMap(sector);
    // 6 header bytes plus a 256 × 256 grid of one byte per cell: 65542. The "rest" in the log
    // lines is the length less those 6.
    ASSERT_EQ(valid.size(), 65542u);
    ASSERT_TRUE(m_impl.ReadAttrMap(valid, "attr.atr"));
    EXPECT_EQ(m_impl.GetAttrMap()[65535], sector.attributes[65535]);

    SSectorData zeros;
    const Bytes other = maptool::EncodeAttrMap(zeros);
    struct Case {
        std::function<void(Bytes&)> spoil;
        const char* line;
    } cases[] = {
        {[](Bytes& b) { b.resize(5); }, " CTerrainImpl::LoadAttrMap - bad FILE SIZE ERROR"},
        {[](Bytes& b) { b[1] = 0; }, "CTerrainImpl::LoadAttrMap - bad MAGIC NUMBER(74!=MAGIC[2634]) ERROR"},
        {[](Bytes& b) { b[3] = 2; }, "kAttrMapHeader(bad).m_width(512)!=ATTRMAP_XSIZE(256)"},
        {[](Bytes& b) { b[5] = 0; }, "kAttrMapHeader(bad).m_height(0)!=ATTRMAP_YSIZE(256)"},
        {[](Bytes& b) { b.pop_back(); }, "bad FILE DATA SIZE(rest 65535 != need 65536) ERROR"},
        {[](Bytes& b) { b.push_back(0); }, "bad FILE DATA SIZE(rest 65537 != need 65536) ERROR"},
    };
    for (const Case& c : cases) {
        Bytes bytes = other;
        c.spoil(bytes);
        EXPECT_FALSE(m_impl.ReadAttrMap(bytes, "bad"));
        EXPECT_NE(Errors().find(c.line), std::string::npos) << c.line << "\n" << Errors();
        EXPECT_EQ(m_impl.GetAttrMap()[65535], sector.attributes[65535]);
    }
}

// Heights need 131 · 131 · 2 = 34322 bytes and tiles 258 · 258 = 66564. Bytes past that are
// accepted and ignored, as the trailing 0xAB shows.
TEST_F(TerrainFilesTest, ShortHeightAndTileFilesAreRefusedLongerOnesGiveTheirFirstBytes) {
    const SSectorData sector = Marked();
    Bytes heights = maptool::EncodeHeightMap(sector);
    Bytes tiles = maptool::EncodeTileMap(sector);
    heights.push_back(0xAB);
    tiles.push_back(0xAB);
    ASSERT_TRUE(m_impl.ReadHeightMap(heights, "height.raw"));
    ASSERT_TRUE(m_impl.ReadTileMap(tiles, "tile.raw"));
    EXPECT_EQ(m_impl.GetRawHeight(129, 129), sector.heights.back());
    EXPECT_EQ(m_impl.GetTileMap()[66563], sector.tiles.back());

    // One byte short and zeroed, so a file read by mistake would replace the non-zero last entries
    // checked below (height 54584, tile 66563 % 5 = 3).
    heights.resize(34321, 0);
    tiles.resize(66563, 0);
    std::fill(heights.begin(), heights.end(), 0);
    std::fill(tiles.begin(), tiles.end(), 0);
    EXPECT_FALSE(m_impl.ReadHeightMap(heights, "short.raw"));
    EXPECT_FALSE(m_impl.ReadTileMap(tiles, "short.raw"));
    // An empty file is refused too; its log line is not checked.
    EXPECT_FALSE(m_impl.ReadHeightMap({}, "empty.raw"));
    EXPECT_NE(Errors().find("CTerrainImpl::LoadHeightMap - short.raw FILE SIZE ERROR(34321 < need 34322)"),
              std::string::npos);
    EXPECT_NE(Errors().find("CTerrainImpl::RAW_LoadTileMap - short.raw FILE SIZE ERROR(66563 < need 66564)"),
              std::string::npos);
    EXPECT_EQ(m_impl.GetRawHeight(129, 129), sector.heights.back());
    EXPECT_EQ(m_impl.GetTileMap()[66563], sector.tiles.back());
}

// 256 · 256 cells of 2 bytes each. One byte under, one byte over and empty are all refused.
TEST_F(TerrainFilesTest, AShadowMapIsExactly131072Bytes) {
    const SSectorData sector = Marked();
    Bytes bytes = maptool::EncodeShadowMap(sector);
    ASSERT_TRUE(m_impl.ReadShadowMap(bytes, "shadowmap.raw"));
    EXPECT_EQ(m_impl.GetShadowMap()[20 * 256 + 10], 0x1234);
    for (size_t size : {size_t{131071}, size_t{131073}, size_t{0}}) {
        Bytes wrong(size, 0);
        EXPECT_FALSE(m_impl.ReadShadowMap(wrong, "wrong.raw"));
    }
    EXPECT_NE(Errors().find(" CTerrain::LoadShadowMap - wrong.raw SIZE ERROR"), std::string::npos);
    EXPECT_EQ(m_impl.GetShadowMap()[20 * 256 + 10], 0x1234);
}

// Loads sector (0, 0) through the served pack, then points each loader at sector (1, 1), which the
// pack does not serve. The water loader logs twice, once from the terrain and once from the
// outdoor map.
TEST_F(TerrainFilesTest, TheLoadersReadThroughThePacksAndAFailedWaterFileEmptiesTheWater) {
    maptool::CMapFiles files;
    maptool::AddSectorFiles(files, maptest::kMapFolder, 0, 0, Marked());
    UseTextureSet(files, 2);
    CTerrain& terrain = LoadSector();
    EXPECT_EQ(terrain.GetNumWater(), 2);
    EXPECT_EQ(terrain.GetRawHeight(5, 5), Marked().Height(5, 5));
    EXPECT_EQ(terrain.GetShadowMap()[20 * 256 + 10], 0x1234);
    EXPECT_EQ(Errors(), "");

    const std::string missing = maptest::Sector(1, 1);
    EXPECT_FALSE(terrain.LoadWaterMap((missing + "water.wtr").c_str()));
    EXPECT_FALSE(terrain.LoadHeightMap((missing + "height.raw").c_str()));
    EXPECT_FALSE(terrain.LoadAttrMap((missing + "attr.atr").c_str()));
    EXPECT_FALSE(terrain.RAW_AllocateSplats((missing + "tile.raw").c_str()));
    EXPECT_FALSE(terrain.LoadShadowMap((missing + "shadowmap.raw").c_str()));
    const std::string errors = Errors();
    for (const char* line : {"CTerrainImpl::LoadWaterMap - map_test/001001/water.wtr OPEN ERROR",
                             "CMapOutdoor::LoadWaterMap LoadWaterMapFile(map_test/001001/water.wtr) Failed",
                             "CTerrainImpl::LoadHeightMap - map_test/001001/height.raw OPEN ERROR",
                             "CTerrainImpl::LoadAttrMap - map_test/001001/attr.atr OPEN ERROR",
                             "CTerrainImpl::RAW_LoadTileMap - map_test/001001/tile.raw OPEN ERROR",
                             " CTerrain::LoadShadowMap - map_test/001001/shadowmap.raw OPEN ERROR"})
        EXPECT_NE(errors.find(line), std::string::npos) << line;
    // The water is emptied; the other grids stay.
    EXPECT_EQ(terrain.GetNumWater(), 0);
    EXPECT_EQ(terrain.GetWaterHeights()[0], -1);
    // Cell (3, 4) held id 0 and is back at 255.
    EXPECT_EQ(terrain.GetWaterMap()[4 * 128 + 3], 255);
    EXPECT_EQ(terrain.GetRawHeight(5, 5), Marked().Height(5, 5));
    EXPECT_EQ(terrain.GetShadowMap()[20 * 256 + 10], 0x1234);
}

// Delete hands the terrain back to the pool and the next New returns the same object, reset. The
// pool then holds nothing, so a further New gives another object.
TEST_F(TerrainFilesTest, ThePoolGivesBackClearedTerrains) {
    maptool::CMapFiles files;
    maptool::AddSectorFiles(files, maptest::kMapFolder, 0, 0, Marked());
    UseTextureSet(files, 4);
    CTerrain* terrain = CTerrain::New();
    // Set to (0, 0) so that the 0xFFFF read after reuse shows the reset, not the old value.
    terrain->SetSectorCoordinate(0, 0);
    terrain->SetName("first");
    ASSERT_TRUE(terrain->LoadWaterMap((maptest::Sector() + "water.wtr").c_str()));
    ASSERT_TRUE(terrain->RAW_AllocateSplats((maptest::Sector() + "tile.raw").c_str()));
    ASSERT_TRUE(terrain->LoadMiniMapTexture((maptest::Sector() + "minimap.dds").c_str()));
    // Fills the patch vertex buffers, so the empty buffer checked after reuse shows the clearing.
    terrain->CalculateAllPatches();
    ASSERT_NE(terrain->GetSplatTexture(2), nullptr);
    ASSERT_NE(terrain->GetMiniMapTexture(), nullptr);

    CTerrain::Delete(terrain);
    CTerrain* again = CTerrain::New();
    EXPECT_EQ(again, terrain);
    EXPECT_EQ(again->GetName(), "");
    uint16_t x = 0, y = 0;
    again->GetSectorCoordinate(&x, &y);
    EXPECT_EQ(x, 0xFFFF);
    EXPECT_EQ(y, 0xFFFF);
    EXPECT_EQ(again->GetNumWater(), 0);
    EXPECT_EQ(again->GetSplatTexture(2), nullptr);
    EXPECT_EQ(again->GetMiniMapTexture(), nullptr);
    EXPECT_TRUE(again->GetPatch(3, 3)->NeedsUpdate());
    EXPECT_TRUE(again->GetPatch(3, 3)->GetTerrainVertexBuffer()->IsEmpty());
    EXPECT_NE(CTerrain::New(), again);
    CTerrain::DestroyPool();
}

}  // namespace
