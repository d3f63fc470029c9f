// What a loaded terrain answers: heights between vertices, normals and their wrapping, water
// heights, attribute tests and shadow colours.
#include <gtest/gtest.h>

#include <cmath>

#include "world/map/tests/TerrainFixture.h"

namespace {

using maptool::SSectorData;

// Writes the files of sector (sx, sy) with texture set 2 and loads that sector with the given
// height scale.
class TerrainQueryTest : public maptest::TerrainFixture {
protected:
    CTerrain& Load(const SSectorData& sector, uint16_t sx, uint16_t sy, float heightScale) {
        maptool::CMapFiles files;
        maptool::AddSectorFiles(files, maptest::kMapFolder, sx, sy, sector);
        UseTextureSet(files, 2);
        return LoadSector(sx, sy, heightScale);
    }
};

// Heights 1000 + 3x + 5y form a plane, so interpolation must give that plane everywhere; vertices
// sit 200 world units apart, 128 cells to a 25600-unit sector.
TEST_F(TerrainQueryTest, HeightsAreExactOnAPlaneAndTakeTheRightTriangleOfABentCell) {
    SSectorData sector;
    for (int y = -1; y <= 129; ++y)
        for (int x = -1; x <= 129; ++x) sector.Height(x, y) = static_cast<uint16_t>(1000 + 3 * x + 5 * y);
    // Cell (100, 100) bent: its corner (101, 100) raised by 100.
    sector.Height(101, 100) += 100;
    // Sector (1, 2) starts at world (25600, 51200).
    const int32_t cornerX = 1 * 25600, cornerY = 2 * 25600;
    CTerrain& terrain = Load(sector, 1, 2, 0.5f);

    // Local units over 200 give the vertex index, scaled by 0.5: lx 7777, ly 5003 gives 0.5 *
    // (1000 + 116.655 + 125.075) = 620.865.
    auto plane = [](double lx, double ly) { return 0.5 * (1000 + 3 * lx / 200 + 5 * ly / 200); };
    // 25600 is the far edge and still inside; one unit past it (25601) is outside and returns 0.
    for (int32_t lx : {0, 1, 199, 200, 7777, 12345, 25599, 25600}) {
        for (int32_t ly : {0, 99, 100, 5003, 25600}) {
            EXPECT_NEAR(terrain.GetHeight(cornerX + lx, cornerY + ly), plane(lx, ly), 1e-3) << lx << "," << ly;
        }
    }
    // Outside the sector: 0.
    EXPECT_EQ(terrain.GetHeight(cornerX - 1, cornerY + 10), 0.0f);
    EXPECT_EQ(terrain.GetHeight(cornerX + 10, cornerY + 25601), 0.0f);
    // The extreme integers must not wrap round into the sector either.
    EXPECT_EQ(terrain.GetHeight(-2147483647 - 1, 2147483647), 0.0f);

    // In the bent cell the raised corner (10) shows only in the triangle (00, 10, 11), taken when
    // fy < fx; on the diagonal both triangles agree.
    const int32_t x0 = cornerX + 100 * 200, y0 = cornerY + 100 * 200;
    // The raised corner adds 100 before the 0.5 height scale, so 50 in world height.
    const double raise = 0.5 * 100;
    // At (150, 50) in the cell fx = 0.75 and fy = 0.25; fy < fx, so corner 10 weighs fx - fy =
    // 0.5.
    EXPECT_NEAR(terrain.GetHeight(x0 + 150, y0 + 50), plane(20150, 20050) + raise * (0.75 - 0.25), 1e-3);
    // Here fy > fx, so the other triangle is used and the raised corner does not count.
    EXPECT_NEAR(terrain.GetHeight(x0 + 50, y0 + 150), plane(20050, 20150), 1e-3);
    EXPECT_NEAR(terrain.GetHeight(x0 + 100, y0 + 100), plane(20100, 20100), 1e-3);
    // At (199, 1) corner 10 weighs (199 - 1) / 200 = 0.99.
    EXPECT_NEAR(terrain.GetHeight(x0 + 199, y0 + 1), plane(20199, 20001) + raise * (199 - 1) / 200.0, 1e-3);
}

TEST_F(TerrainQueryTest, NormalsFollowTheSlopeRoundDownAndWrapIntoTheSector) {
    SSectorData sector;
    // Rising along x by 100 a vertex up to column 64, falling after it; flat along y.
    for (int y = -1; y <= 129; ++y)
        for (int x = -1; x <= 129; ++x) sector.Height(x, y) = static_cast<uint16_t>(100 * (x <= 64 ? x + 1 : 129 - x));
    CTerrain& terrain = Load(sector, 0, 0, 1.0f);

    // dx = +-200, k = 127 / sqrt(200^2 + 400^2): bytes floor(+-56.8) and floor(113.6).
    const int8_t* normals = terrain.GetNormalMap();
    EXPECT_EQ(normals[(5 * 129 + 10) * 3 + 0], 56);
    // The falling side stores negative x; rounding down turns -56.8 into -57, not -56.
    EXPECT_EQ(normals[(5 * 129 + 100) * 3 + 0], -57);
    EXPECT_EQ(normals[(5 * 129 + 100) * 3 + 1], 0);
    EXPECT_EQ(normals[(5 * 129 + 100) * 3 + 2], 113);

    D3DXVECTOR3 normal;
    // World x 2150, y 1000 lies at vertex column 10, row 5; the stored x byte comes back negated
    // and divided by 127.
    ASSERT_TRUE(terrain.GetNormal(10 * 200 + 150, 5 * 200, &normal));
    EXPECT_FLOAT_EQ(normal.x, -56.0f / 127.0f);  // x turned into world orientation
    EXPECT_FLOAT_EQ(normal.y, 0.0f);
    EXPECT_FLOAT_EQ(normal.z, 113.0f / 127.0f);

    // -1 wraps to 25599 (column 127), 25601 to 1 (column 0), 51200 to 25600 (column 128).
    const struct {
        int32_t x;
        int column;
    } wraps[] = {{-1, 127}, {-25601, 127}, {25601, 0}, {51200, 128}, {25600, 128}, {-2147483647 - 1, 117}};
    for (const auto& wrap : wraps) {
        // World y 1000 is row 5, the row read from the normal map below.
        ASSERT_TRUE(terrain.GetNormal(wrap.x, 1000, &normal));
        const int8_t* stored = &normals[(5 * 129 + wrap.column) * 3];
        EXPECT_FLOAT_EQ(normal.x, -stored[0] / 127.0f) << wrap.x;
        EXPECT_FLOAT_EQ(normal.z, stored[2] / 127.0f) << wrap.x;
    }
    // Columns 127 (falling) and 0 (rising) must differ, or the wrap cases could not tell them
    // apart.
    EXPECT_NE(normals[(5 * 129 + 127) * 3], normals[(5 * 129 + 0) * 3]);
}

// Heights are halved with the integer result rounded toward zero: 7 gives 3 and -7 gives -3.
TEST_F(TerrainQueryTest, WaterHeightsAreHalfTheLayerHeightAndNeedALoadedLayer) {
    SSectorData sector;
    sector.waterHeights = {7, -7, 300};
    sector.WaterId(0, 0) = 0;
    sector.WaterId(127, 0) = 1;
    sector.WaterId(5, 127) = 2;
    sector.WaterId(6, 6) = 3;  // one past the last layer
    CTerrain& terrain = Load(sector, 0, 0, 1.0f);

    const struct {
        uint16_t x, y;
        bool found;
        int32_t height;
    } cases[] = {{0, 0, true, 3},    {127, 0, true, -3},  {5, 127, true, 150},
                 {6, 6, false, 0},   {1, 1, false, 0},  // 255: no water
                 {128, 0, false, 0}, {0, 65535, false, 0}};
    for (const auto& c : cases) {
        int32_t height = 12345;
        EXPECT_EQ(terrain.GetWaterHeight(c.x, c.y, &height), c.found) << c.x << "," << c.y;
        EXPECT_EQ(height, c.found ? c.height : 12345) << c.x << "," << c.y;
    }

    // With 255 layers, an id of 255 still names none.
    SSectorData full;
    // With 255 layers the ids run from 0 to 254; 40 halves to 20, and the untouched cell (3, 3)
    // still reads as no water.
    full.waterHeights.assign(255, 40);
    full.WaterId(2, 2) = 254;
    CTerrain& many = Load(full, 0, 0, 1.0f);
    int32_t height = 0;
    EXPECT_TRUE(many.GetWaterHeight(2, 2, &height));
    EXPECT_EQ(height, 20);
    EXPECT_FALSE(many.GetWaterHeight(3, 3, &height));
}

// Flags below 16 are tested as bits (0x13 has 0x02 but not 0x04); from 16 up, the high nibbles are
// compared, so 0x10 and 0x1F match 0x13 but 0x20 does not.
TEST_F(TerrainQueryTest, AttributeFlagsAreMasksBelowSixteenAndHighNibblesAbove) {
    SSectorData sector;
    sector.Attribute(10, 20) = 0x13;
    sector.Attribute(255, 255) = 0x01;
    CTerrain& terrain = Load(sector, 0, 0, 1.0f);
    const struct {
        int32_t x, y;
        uint8_t flag;
        bool on;
    } cases[] = {{10, 20, 0x10, true},  {10, 20, 0x02, true},  {10, 20, 0x04, false},  {10, 20, 0x20, false},
                 {10, 20, 0x1F, true},  {20, 10, 0x01, false}, {255, 255, 0x01, true}, {256, 0, 0x01, false},
                 {0, 256, 0x01, false}, {-1, 0, 0x01, false}};
    for (const auto& c : cases)
        EXPECT_EQ(terrain.isAttrOn(c.x, c.y, c.flag), c.on) << c.x << "," << c.y << " " << +c.flag;
}

TEST_F(TerrainQueryTest, ShadowColoursPackTheStoredValueAndAreWhiteOutside) {
    SSectorData sector;
    sector.Shadow(10, 20) = 0xABCD;
    sector.Shadow(254, 254) = 0x0000;
    CTerrain& terrain = Load(sector, 0, 0, 1.0f);
    // The shadow map has 255 texels across the 25600-unit sector, so a texel is about 100.39
    // units.
    const float texel = 25600.0f / 255.0f;
    // 0xABCD >> 5 = 0x55E: a = (0x55E & 31) * 8 = 0xF0, b = (0x55E >> 2) & 0xF8 = 0x50.
    EXPECT_EQ(terrain.GetShadowMapColor(10.5f * texel, 20.5f * texel), 0xFFF0F050u);
    // 25599.9 is just under 255 texels, so it reads texel 254, whose zero value gives opaque
    // black.
    EXPECT_EQ(terrain.GetShadowMapColor(25599.9f, 25599.9f), 0xFF000000u);
    // An untouched texel: 0xFFFF.
    EXPECT_EQ(terrain.GetShadowMapColor(0.0f, 0.0f), 0xFFF8F8F8u);
    // Negative values, the far edge 25600 and NaN on either axis all give white.
    for (float outside : {-0.01f, 25600.0f, NAN}) {
        EXPECT_EQ(terrain.GetShadowMapColor(outside, 100.0f), 0xFFFFFFFFu);
        EXPECT_EQ(terrain.GetShadowMapColor(100.0f, outside), 0xFFFFFFFFu);
    }
}

}  // namespace
