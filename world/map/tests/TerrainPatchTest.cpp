// Patches built from a loaded terrain: bounds and vertices, the slope class, water triangles and
// their depth alphas, software vertices and their lighting, rebuilding only when cleared, and
// the patch proxies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "world/map/tests/TerrainFixture.h"

namespace {

using maptool::SSectorData;

template <typename Vertex>
std::vector<Vertex> ReadBuffer(CGraphicVertexBuffer& buffer) {
    std::vector<Vertex> vertices(buffer.GetVertexCount());
    void* data = nullptr;
    if (!buffer.Lock(&data)) return {};
    std::memcpy(vertices.data(), data, vertices.size() * sizeof(Vertex));
    buffer.Unlock();
    return vertices;
}

// Heights that depend on x alone, so every vertex of a column of patch (0, 0) has the same
// normal: 'F' flat (no rise), 'S' sloped (400 over the two neighbouring cells), 'T' steep (1200).
SSectorData Columns(const std::string& classes) {
    SSectorData sector;
    std::vector<int> h(131, 1000);  // h[x + 1] = H(x)
    for (int x = 0; x <= 16; ++x) {
        const int rise = classes[x] == 'F' ? 0 : classes[x] == 'S' ? 400 : 1200;
        h[x + 2] = h[x] + rise;  // H(x + 1) = H(x - 1) + rise
    }
    for (int x = 18; x <= 129; ++x) h[x + 1] = h[18];
    for (int y = -1; y <= 129; ++y)
        for (int x = -1; x <= 129; ++x) sector.Height(x, y) = static_cast<uint16_t>(h[x + 1]);
    return sector;
}

class TerrainPatchTest : public maptest::TerrainFixture {};

TEST_F(TerrainPatchTest, APatchHoldsItsBoundsAndVerticesInWorldOrientation) {
    SSectorData sector;
    for (int y = -1; y <= 129; ++y)
        for (int x = -1; x <= 129; ++x) sector.Height(x, y) = static_cast<uint16_t>(500 + 10 * x + y);
    maptool::CMapFiles files;
    maptool::AddSectorFiles(files, maptest::kMapFolder, 1, 2, sector);
    UseTextureSet(files, 2);
    CTerrain& terrain = LoadSector(1, 2, 0.5f);

    CTerrainPatch* patch = terrain.GetPatch(3, 5);
    ASSERT_NE(patch, nullptr);
    EXPECT_FALSE(patch->NeedsUpdate());
    EXPECT_EQ(patch->GetMinX(), 25600.0f + 3 * 3200);
    EXPECT_EQ(patch->GetMaxX(), 25600.0f + 4 * 3200);
    EXPECT_EQ(patch->GetMinY(), 51200.0f + 5 * 3200);
    EXPECT_EQ(patch->GetMaxY(), 51200.0f + 6 * 3200);
    EXPECT_FLOAT_EQ(patch->GetMinZ(), 0.5f * (500 + 10 * 48 + 80));
    EXPECT_FLOAT_EQ(patch->GetMaxZ(), 0.5f * (500 + 10 * 64 + 96));

    CGraphicVertexBuffer* buffer = patch->GetTerrainVertexBuffer();
    ASSERT_FALSE(buffer->IsEmpty());
    EXPECT_EQ(buffer->GetVertexCount(), 289u);
    EXPECT_EQ(buffer->GetFlexibleVertexFormat(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
    const auto vertices = ReadBuffer<SHardwareTerrainVertex>(*buffer);
    ASSERT_EQ(vertices.size(), 289u);
    // Vertex (column 2, row 7) of the patch is terrain vertex (50, 87).
    const SHardwareTerrainVertex& v = vertices[7 * 17 + 2];
    EXPECT_EQ(v.position, D3DXVECTOR3(25600.0f + 50 * 200, -(51200.0f + 87 * 200), 0.5f * (500 + 500 + 87)));
    const int8_t* stored = &terrain.GetNormalMap()[(87 * 129 + 50) * 3];
    EXPECT_FLOAT_EQ(v.normal.x, -stored[0] * 0.007874f);
    EXPECT_FLOAT_EQ(v.normal.y, stored[1] * 0.007874f);
    EXPECT_FLOAT_EQ(v.normal.z, stored[2] * 0.007874f);
    EXPECT_LT(v.normal.x, 0.0f);  // rising towards +x: the normal leans back towards -x
    EXPECT_EQ(terrain.GetPatch(8, 0), nullptr);
    EXPECT_EQ(terrain.GetPatch(0, -1), nullptr);
}

TEST_F(TerrainPatchTest, TheSlopeClassFollowsTheCountsOfFlatSlopedAndSteepNormals) {
    const struct {
        const char* columns;  // 17 columns of 17 vertices
        uint8_t slopeClass;
    } cases[] = {
        {"FFFFFFFFFFFFFFFFF", CTerrainPatch::SLOPE_FLAT},
        {"FFFFFFFSSSSSTTTTT", CTerrainPatch::SLOPE_FLAT},    // 119 flat beat 85 and 85
        {"FFFFFFSSSSSSTTTTT", CTerrainPatch::SLOPE_SLOPED},  // 102 flat, 102 sloped, 85 steep
        {"FFFFFFSSSSSTTTTTT", CTerrainPatch::SLOPE_STEEP},   // 102 flat, 85 sloped, 102 steep
        {"FFFFFSSSSSSTTTTTT", CTerrainPatch::SLOPE_SLOPED},  // as many sloped as steep
        {"TTTTTTTTTTTTTTTTS", CTerrainPatch::SLOPE_STEEP},
    };
    for (const auto& c : cases) {
        CTerrain& terrain = WriteAndLoad(Columns(c.columns));
        EXPECT_EQ(terrain.GetPatch(0, 0)->GetSlopeClass(), c.slopeClass) << c.columns;
    }
}

TEST_F(TerrainPatchTest, WaterCellsBecomeTwoTrianglesWhoseAlphaFollowsTheDepth) {
    SSectorData sector;
    for (int y = -1; y <= 129; ++y)
        for (int x = -1; x <= 129; ++x) sector.Height(x, y) = 100;
    sector.waterHeights = {300, 50, 1000, -1};
    sector.WaterId(2, 3) = 0;
    sector.Height(3, 3) = 250;     // depth 50
    sector.Height(2, 4) = 400;     // above the water: depth 0
    sector.WaterId(20, 3) = 1;     // a layer below every corner: no water
    sector.WaterId(127, 127) = 2;  // deep: the alpha stops at 204; the last cell of patch (7, 7)
    sector.WaterId(40, 40) = 3;    // a layer of -1: none
    sector.WaterId(41, 40) = 4;    // no such layer
    CTerrain& terrain = WriteAndLoad(sector, 2, 2.0f);

    CTerrainPatch* first = terrain.GetPatch(0, 0);
    ASSERT_TRUE(first->IsWaterExist());
    EXPECT_EQ(first->GetWaterFaceCount(), 2u);
    CGraphicVertexBuffer* buffer = first->GetWaterVertexBuffer();
    EXPECT_EQ(buffer->GetFlexibleVertexFormat(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    const auto water = ReadBuffer<SWaterVertex>(*buffer);
    ASSERT_EQ(water.size(), 6u);
    // Corners (2, 3) depth 200: alpha 127; (3, 3) depth 50: 31; (2, 4) above: 0; (3, 4): 127.
    const float z = 300 * 2.0f;
    const SWaterVertex expected[6] = {{D3DXVECTOR3(400, -600, z), 0x7FFFFFFF}, {D3DXVECTOR3(400, -800, z), 0x00FFFFFF},
                                      {D3DXVECTOR3(600, -600, z), 0x1FFFFFFF}, {D3DXVECTOR3(600, -600, z), 0x1FFFFFFF},
                                      {D3DXVECTOR3(400, -800, z), 0x00FFFFFF}, {D3DXVECTOR3(600, -800, z), 0x7FFFFFFF}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(water[i].position, expected[i].position) << i;
        EXPECT_EQ(water[i].diffuse, expected[i].diffuse) << i;
    }

    EXPECT_FALSE(terrain.GetPatch(1, 0)->IsWaterExist());  // the shallow layer's cell
    EXPECT_FALSE(terrain.GetPatch(2, 2)->IsWaterExist());  // the layers that are none
    EXPECT_EQ(terrain.GetPatch(2, 2)->GetWaterVertexBuffer()->IsEmpty(), true);

    CTerrainPatch* last = terrain.GetPatch(7, 7);
    ASSERT_TRUE(last->IsWaterExist());
    const auto deep = ReadBuffer<SWaterVertex>(*last->GetWaterVertexBuffer());
    ASSERT_EQ(deep.size(), 6u);
    for (const SWaterVertex& vertex : deep) EXPECT_EQ(vertex.diffuse, 0xCCFFFFFFu);  // 204 = 0.8 x 255
    EXPECT_EQ(deep[5].position, D3DXVECTOR3(25600, -25600, 2000));
}

TEST_F(TerrainPatchTest, APatchIsRebuiltOnlyAfterItWasCleared) {
    CTerrain& terrain = WriteAndLoad(SSectorData{});
    CTerrainPatch* patch = terrain.GetPatch(1, 1);
    CGraphicVertexBuffer* buffer = patch->GetTerrainVertexBuffer();
    IDirect3DVertexBuffer8* built = buffer->GetD3DVertexBuffer();
    ASSERT_NE(built, nullptr);
    terrain.CalculatePatch(1, 1);
    EXPECT_EQ(buffer->GetD3DVertexBuffer(), built);

    patch->Clear();
    EXPECT_TRUE(patch->NeedsUpdate());
    EXPECT_TRUE(buffer->IsEmpty());
    EXPECT_EQ(patch->GetMaxX(), 0.0f);
    terrain.CalculatePatch(1, 1);
    EXPECT_FALSE(buffer->IsEmpty());
    EXPECT_EQ(patch->GetMaxX(), 6400.0f);

    // A buffer that cannot be filled is not kept.
    patch->Clear();
    Device().Script().FailNext(D3DCall::Lock, E_FAIL);
    terrain.CalculatePatch(1, 1);
    EXPECT_TRUE(buffer->IsEmpty());
    EXPECT_FALSE(patch->NeedsUpdate());
}

TEST_F(TerrainPatchTest, SoftwareVerticesAreLitOncePerLightVersionWithinEachChannel) {
    CTerrainPatch::SetSoftwareTiling(true);
    CTerrain& terrain = WriteAndLoad(SSectorData{});
    CTerrainPatch* patch = terrain.GetPatch(0, 0);
    EXPECT_TRUE(patch->GetTerrainVertexBuffer()->IsEmpty());
    SSoftwareTerrainVertex* vertices = patch->GetSoftwareTerrainVertices();
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(vertices[18].position, D3DXVECTOR3(200, -200, 0));

    D3DLIGHT8 light{};
    light.Ambient = {0.2f, 0.4f, 0.0f, 1.0f};
    light.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    light.Direction = {0.0f, 0.0f, -1.0f};
    D3DMATERIAL8 material{};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Emissive = {0.0f, 0.0f, 0.1f, 0.0f};
    CTerrainPatchProxy proxy;
    proxy.SetTerrainPatch(patch);
    proxy.SoftwarelightingTerrain(light, material, 7);
    // Ambient 51, 102, 25; diffuse 255 lowered to 204, 127, 63; a flat normal takes almost all
    // of the diffuse part: 51 + 203, 102 + 126, 25 + 62.
    EXPECT_EQ(vertices[100].color, 0xFFFEE457u);
    EXPECT_EQ(patch->GetLightingKey(), 7u);

    // The same version: nothing is recomputed.
    D3DLIGHT8 bright = light;
    bright.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    proxy.SoftwarelightingTerrain(bright, material, 7);
    EXPECT_EQ(vertices[100].color, 0xFFFEE457u);
    // Light and emission beyond 1 saturate each channel instead of carrying into the next.
    material.Emissive = {1.0f, 1.0f, 1.0f, 0.0f};
    proxy.SoftwarelightingTerrain(bright, material, 8);
    EXPECT_EQ(vertices[100].color, 0xFFFFFFFFu);
}

TEST_F(TerrainPatchTest, AProxyAnswersForItsPatchOrForNone) {
    CTerrainPatchProxy proxy;
    proxy.SetUsed(true);
    proxy.SetPatchNum(12);
    proxy.SetTerrainNum(4);
    proxy.Clear();
    EXPECT_FALSE(proxy.isUsed());
    EXPECT_EQ(proxy.GetPatchNum(), 0);
    EXPECT_EQ(proxy.GetTerrainNum(), CTerrainPatchProxy::kNoTerrain);
    EXPECT_EQ(proxy.GetTerrainPatchPtr(), nullptr);
    EXPECT_EQ(proxy.GetTerrainVertexBuffer(), nullptr);
    EXPECT_EQ(proxy.GetWaterVertexBuffer(), nullptr);
    EXPECT_EQ(proxy.SoftwareTransformPatch_GetTerrainVertexDataPtr(), nullptr);
    EXPECT_EQ(proxy.GetWaterFaceCount(), 0u);
    proxy.SoftwarelightingTerrain(D3DLIGHT8{}, D3DMATERIAL8{}, 1);

    proxy.SetCenterPosition(D3DXVECTOR3(100, 200, 5000));
    EXPECT_TRUE(proxy.isIn(D3DXVECTOR3(130, 240, -9999), 50.01f));  // 2D distance 50
    EXPECT_FALSE(proxy.isIn(D3DXVECTOR3(130, 240, 0), 50.0f));

    CTerrain& terrain = WriteAndLoad(SSectorData{});
    proxy.SetTerrainPatch(terrain.GetPatch(2, 3));
    EXPECT_EQ(proxy.GetTerrainVertexBuffer(), terrain.GetPatch(2, 3)->GetTerrainVertexBuffer());
    EXPECT_EQ(proxy.GetWaterVertexBuffer(), terrain.GetPatch(2, 3)->GetWaterVertexBuffer());
}

}  // namespace
