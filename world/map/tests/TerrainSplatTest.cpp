// The splats: which patches count a texture index (seam tiles for both neighbours), the alpha
// image of an index (its tiles and its fringe over higher indexes), the alpha texture's levels in
// both texel formats, sets too small for splats, the terrain's one reference on each texture,
// and the guild-land overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "world/map/tests/TerrainFixture.h"

namespace {

using maptool::SSectorData;

// The alpha value of texel (x, y) of a level, in either format.
uint32_t Texel(IDirect3DTexture8* texture, UINT level, int x, int y) {
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->GetLevelDesc(level, &desc)) ||
        FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
        return 0xDEAD;
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
    uint32_t value = 0;
    if (desc.Format == D3DFMT_A8R8G8B8)
        value = reinterpret_cast<const uint32_t*>(row)[x];
    else
        value = reinterpret_cast<const uint16_t*>(row)[x];
    texture->UnlockRect(level);
    return value;
}

class TerrainSplatTest : public maptest::TerrainFixture {
protected:
    void TearDown() override {
        CGraphicBase::IsDXTSupported = true;
        TerrainFixture::TearDown();
    }
};

TEST_F(TerrainSplatTest, TilesOnAPatchSeamCountForBothPatches) {
    SSectorData sector;
    sector.Tile(40, 31) = 3;   // last row of patch row 0: also patch row 1
    sector.Tile(31, 31) = 4;   // a corner of four patches
    sector.Tile(32, 100) = 5;  // first column of patch column 1: also column 0
    sector.Tile(0, 0) = 6;     // the first tile is no seam
    sector.Tile(-1, -1) = 7;   // the border corners belong to the corner patches
    sector.Tile(256, 256) = 8;
    sector.Tile(255, 200) = 9;  // the last column is no seam
    CTerrain& terrain = WriteAndLoad(sector, 9);

    const struct {
        uint32_t index;
        std::vector<int> patches;
    } cases[] = {{3, {1, 9}}, {4, {0, 1, 8, 9}}, {5, {24, 25}}, {6, {0}}, {7, {0}}, {8, {63}}, {9, {55}}};
    for (const auto& c : cases) {
        EXPECT_EQ(terrain.GetTileCount(c.index), 1u) << c.index;
        for (int patch = 0; patch < CTerrain::kPatchCount; ++patch) {
            const bool expected = std::find(c.patches.begin(), c.patches.end(), patch) != c.patches.end();
            EXPECT_EQ(terrain.GetPatchTileCount(patch, c.index), expected ? 1u : 0u) << c.index << " patch " << patch;
        }
    }
    // Index 1 covers the rest: every element once, 258 x 258 in all.
    EXPECT_EQ(terrain.GetTileCount(1), 258u * 258u - 7u);
    // Patch 0 draws element rows and columns 0-33: its own and the first of the next patch.
    EXPECT_EQ(terrain.GetPatchTileCount(0, 1), 34u * 34u - 3u);
}

TEST_F(TerrainSplatTest, AnIndexFringesOverHigherIndexesButNotLowerOnes) {
    SSectorData sector;
    sector.Tile(10, 10) = 3;
    sector.Tile(11, 10) = 5;  // higher: gets the fringe of 3
    // (9, 10) stays 1: lower, no fringe
    CTerrain& terrain = WriteAndLoad(sector, 5);
    IDirect3DTexture8* three = terrain.GetSplatTexture(3);
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(terrain.GetSplat(3).active);
    // Level 0 is (C + S / 8) / 2: the tile itself 255, each neighbour's 255 adds 31.
    EXPECT_EQ(Texel(three, 0, 10, 10), ((255u + 255u / 8) / 2) << 24);  // the fringe beside it
    EXPECT_EQ(Texel(three, 0, 11, 10), ((255u + 255u / 8) / 2) << 24);  // the fringe, tile 3 beside it
    EXPECT_EQ(Texel(three, 0, 9, 10), ((0u + 255u / 8) / 2) << 24);     // no fringe: only the neighbour
    EXPECT_EQ(Texel(three, 0, 12, 10), ((0u + 255u / 8) / 2) << 24);    // the fringe tile's neighbour
    // Index 5 shows on its own tile only: index 3 beside it is lower.
    IDirect3DTexture8* five = terrain.GetSplatTexture(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(Texel(five, 0, 10, 10), ((0u + 255u / 8) / 2) << 24);
    EXPECT_EQ(Texel(five, 0, 11, 10), ((255u + 0u) / 2) << 24);
    // Indexes without tiles have no texture.
    EXPECT_FALSE(terrain.GetSplat(2).active);
    EXPECT_EQ(terrain.GetSplatTexture(2), nullptr);
    EXPECT_EQ(terrain.GetSplatTexture(0), nullptr);
}

TEST_F(TerrainSplatTest, AlphaLevelsAverageDownInBothTexelFormats) {
    SSectorData sector;
    for (int j = 8; j < 12; ++j)
        for (int i = 8; i < 12; ++i) sector.Tile(i, j) = 2;
    // Level 0 by hand: inside 255; an edge tile (255 + 5 x 255 / 8) / 2 = 207; a corner tile
    // (255 + 3 x 255 / 8) / 2 = 175; beside an edge (3 x 255 / 8) / 2 = 47; diagonal to a
    // corner (255 / 8) / 2 = 15. Level 1 (4, 4) = (175 + 207 + 207 + 255) / 4 = 211, (3, 3) =
    // (0 + 0 + 0 + 15) / 4 = 3; level 2 (2, 2) = 211.
    const struct {
        UINT level;
        int x, y;
        uint32_t value;
    } texels[] = {{0, 9, 9, 255}, {0, 8, 9, 207}, {0, 8, 8, 175}, {0, 7, 9, 47},  {0, 7, 7, 15},
                  {0, 30, 30, 0}, {1, 4, 4, 211}, {1, 3, 3, 3},   {2, 2, 2, 211}, {2, 1, 1, 0}};
    for (bool wide : {true, false}) {
        CGraphicBase::IsDXTSupported = wide;
        CTerrain& terrain = WriteAndLoad(sector, 2);
        IDirect3DTexture8* alpha = terrain.GetSplatTexture(2);
        ASSERT_NE(alpha, nullptr);
        ASSERT_EQ(alpha->GetLevelCount(), 5u);
        for (UINT level = 0; level < 5; ++level) {
            D3DSURFACE_DESC desc{};
            ASSERT_EQ(alpha->GetLevelDesc(level, &desc), D3D_OK);
            EXPECT_EQ(desc.Format, wide ? D3DFMT_A8R8G8B8 : D3DFMT_A4R4G4B4);
            EXPECT_EQ(desc.Width, 256u >> level);
            EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        }
        for (const auto& t : texels)
            EXPECT_EQ(Texel(alpha, t.level, t.x, t.y), wide ? t.value << 24 : t.value << 8)
                << (wide ? "A8R8G8B8" : "A4R4G4B4") << " level " << t.level << " " << t.x << "," << t.y;
    }
}

TEST_F(TerrainSplatTest, ASetOfTheDefaultEntryAloneMakesNoSplatsOneTextureMakesOne) {
    SSectorData sector;
    CTerrain& none = WriteAndLoad(sector, 0);
    ASSERT_EQ(CTerrainImpl::GetTextureSet()->GetTextureCount(), 1u);
    EXPECT_FALSE(none.GetSplat(1).active);
    EXPECT_EQ(none.GetSplatTexture(1), nullptr);
    EXPECT_EQ(none.GetTileCount(1), 258u * 258u);

    CTerrain& one = WriteAndLoad(sector, 1);
    EXPECT_TRUE(one.GetSplat(1).active);
    EXPECT_NE(one.GetSplatTexture(1), nullptr);
}

TEST_F(TerrainSplatTest, TheTerrainReleasesItsOwnReferenceOnceAndLeavesOthersAlone) {
    SSectorData sector;
    sector.Tile(3, 3) = 2;
    CTerrain& terrain = WriteAndLoad(sector, 2);
    IDirect3DTexture8* held = terrain.GetSplatTexture(2);
    ASSERT_NE(held, nullptr);
    held->AddRef();  // as a texture stage holds the texture it is bound to

    // Rebuilding the splats makes new textures and drops the terrain's old reference only.
    ASSERT_TRUE(terrain.RAW_AllocateSplats((maptest::Sector() + "tile.raw").c_str()));
    EXPECT_NE(terrain.GetSplatTexture(2), held);
    IDirect3DTexture8* rebuilt = terrain.GetSplatTexture(2);
    rebuilt->AddRef();
    EXPECT_EQ(held->AddRef(), 2u);  // ours and this one
    held->Release();
    terrain.Clear();
    EXPECT_EQ(terrain.GetSplatTexture(2), nullptr);
    EXPECT_EQ(rebuilt->Release(), 0u);
    EXPECT_EQ(held->Release(), 0u);
}

TEST_F(TerrainSplatTest, AFailedAlphaTextureLeavesItsIndexWithoutTexture) {
    SSectorData sector;
    sector.Tile(3, 3) = 2;
    maptool::CMapFiles files;
    maptool::AddSectorFiles(files, maptest::kMapFolder, 0, 0, sector);
    UseTextureSet(files, 2);
    Device().Script().FailNext(D3DCall::CreateTexture, E_OUTOFMEMORY);  // index 1's
    Device().Script().FailNext(D3DCall::LockRect, E_FAIL);              // index 2's level 0
    CTerrain& terrain = LoadSector();
    EXPECT_NE(Errors().find("CTerrain::AddTexture32 - CreateTexture Error"), std::string::npos);
    EXPECT_EQ(terrain.GetSplatTexture(1), nullptr);
    EXPECT_EQ(terrain.GetSplatTexture(2), nullptr);
    EXPECT_TRUE(terrain.GetSplat(2).active);
}

TEST_F(TerrainSplatTest, TheMarkedAreaIsAnAlphaTextureOfTheBytes) {
    CTerrain& terrain = WriteAndLoad(SSectorData{}, 2);
    std::vector<uint8_t> bytes(65536, 0);
    bytes[1 * 256 + 2] = 200;
    ASSERT_TRUE(terrain.CreateMarkedAreaTexture(bytes));
    EXPECT_TRUE(terrain.IsMarked());
    IDirect3DTexture8* mark = terrain.GetMarkedAreaTexture();
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetLevelCount(), 1u);
    EXPECT_EQ(Texel(mark, 0, 2, 1), 200u << 24);
    EXPECT_EQ(Texel(mark, 0, 1, 2), 0u);

    terrain.ClearMarkedArea();
    EXPECT_FALSE(terrain.IsMarked());
    EXPECT_EQ(terrain.GetMarkedAreaTexture(), nullptr);

    // Failures leave no texture and no mark.
    Device().Script().FailNext(D3DCall::CreateTexture, E_OUTOFMEMORY);
    EXPECT_FALSE(terrain.CreateMarkedAreaTexture(bytes));
    Device().Script().FailNext(D3DCall::LockRect, E_FAIL);
    EXPECT_FALSE(terrain.CreateMarkedAreaTexture(bytes));
    EXPECT_FALSE(terrain.CreateMarkedAreaTexture(std::vector<uint8_t>(100, 1)));
    EXPECT_FALSE(terrain.IsMarked());
    EXPECT_EQ(terrain.GetMarkedAreaTexture(), nullptr);
    const std::string errors = Errors();
    EXPECT_NE(errors.find("CTerrain::CreateMarkedAreaTexture - CreateTexture Error"), std::string::npos);
    EXPECT_NE(errors.find("CTerrain::CreateMarkedAreaTexture - LockRect Error"), std::string::npos);
}

}  // namespace
