#pragma once
// One map sector of ground: 25600 x 25600 units of 128 x 128 cells. On top of the raw grids it
// keeps the vertex normals, the splat (alpha) texture of every texture-set index the tiles use
// with the tile counts per patch, the shadow and mini-map textures, the guild-land overlay and
// the 8 x 8 render patches. Terrains come from a pool (New, Delete, DestroyPool).
//
// The outdoor map loads a sector in this order: New, Clear, SetOwnerMap, SetSectorCoordinate,
// CopyMapSettings, LoadWaterMap, LoadHeightMap, LoadAttrMap, RAW_AllocateSplats,
// LoadShadowTexture, LoadShadowMap, LoadMiniMapTexture, SetName, CalculateAllPatches.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "engine/base/DynamicPool.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "world/map/TerrainImpl.h"
#include "world/map/TerrainPatch.h"

class CMapOutdoor;

class CTerrain : public CTerrainImpl, public CGraphicBase {
public:
    static constexpr int32_t kPatchesPerSide = 8;
    static constexpr int32_t kPatchCount = kPatchesPerSide * kPatchesPerSide;
    static constexpr int32_t kCellsPerPatch = 16;
    static constexpr int32_t kTilesPerPatch = 32;
    static constexpr int32_t kAlphaTextureSide = 256;
    static constexpr uint32_t kAlphaTextureLevels = 5;
    static constexpr uint32_t kMarkedAreaBytes = kAlphaTextureSide * kAlphaTextureSide;
    // The depth over which water fades from clear to its deepest alpha (the outdoor map's).
    static constexpr float kDefaultWaterDepthRange = 400.0f;
    static constexpr uint16_t kNoSector = 0xFFFF;

    struct SSplat {
        bool active = false;       // the alpha texture exists
        bool needsUpdate = false;  // the alpha texture must be rebuilt
    };

    // A terrain from the free list, or a new one.
    static CTerrain* New();
    // Clears the terrain and puts it on the free list (null is ignored).
    static void Delete(CTerrain* terrain);
    // Deletes every terrain ever made.
    static void DestroyPool();

    CTerrain();
    ~CTerrain() override;

    // Clears the marked area and the grids; no name, no sector, every patch cleared.
    void Clear() override;
    void Initialize();

    void SetOwnerMap(CMapOutdoor* map) { m_ownerMap = map; }
    CMapOutdoor* GetOwnerMap() const { return m_ownerMap; }
    void SetSectorCoordinate(uint16_t x, uint16_t y);
    void GetSectorCoordinate(uint16_t* x, uint16_t* y) const;
    // The owning map's settings: the view radius (kept), the height scale of the raw heights
    // and the water depth range.
    void CopyMapSettings(int32_t viewRadius, float heightScale, float waterDepthRange = kDefaultWaterDepthRange);
    float GetHeightScale() const { return m_heightScale; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }

    // The loaders of the sector's files (see the order above).
    bool LoadWaterMap(const char* fileName);
    bool LoadHeightMap(const char* fileName);
    bool LoadAttrMap(const char* fileName);
    // Reads tile.raw, then counts the tiles and rebuilds the alpha textures.
    bool RAW_AllocateSplats(const char* fileName, bool unused = false);
    bool LoadShadowTexture(const char* fileName);
    bool LoadShadowMap(const char* fileName);
    bool LoadMiniMapTexture(const char* fileName);

    // The 129 x 129 vertex normals from the heights (after a height map is read).
    void CalculateNormals();
    // Rebuilds the patches whose NeedsUpdate flag is set.
    void CalculateAllPatches();
    void CalculatePatch(int32_t px, int32_t py);
    // Null outside 0..7.
    CTerrainPatch* GetPatch(int32_t px, int32_t py);

    // Queries, all at map positions (x, y) unless said otherwise.
    // Interpolated height; 0 outside the sector (its far edge belongs to it).
    float GetHeight(int32_t x, int32_t y) const;
    // The vertex normal below-left of the position, wrapped into the sector; x in world
    // orientation. Always true.
    bool GetNormal(int32_t x, int32_t y, D3DXVECTOR3* normal) const;
    // The water height of a 200-unit cell (0..127); false, logged, when the cell has no layer.
    bool GetWaterHeight(uint16_t cellX, uint16_t cellY, int32_t* height) const;
    // The attribute test of a 100-unit tile (0..255): a flag of 16 or more compares the high
    // nibble, a smaller one is a bit mask.
    bool isAttrOn(int32_t x, int32_t y, uint8_t flag) const;

    // The guild-land overlay: 256 x 256 alpha bytes.
    bool CreateMarkedAreaTexture(std::span<const uint8_t> bytes);
    void ClearMarkedArea();
    bool IsMarked() const { return m_isMarked; }
    IDirect3DTexture8* GetMarkedAreaTexture() const { return m_markedAreaTexture.Get(); }

    // For the renderer and the outdoor map.
    IDirect3DTexture8* GetShadowTexture() const;
    IDirect3DTexture8* GetMiniMapTexture() const;
    const SSplat& GetSplat(uint32_t index) const { return m_splats[index < kMaxTextures ? index : 0]; }
    IDirect3DTexture8* GetSplatTexture(uint32_t index) const { return GetAlphaTexture(index); }
    uint32_t GetTileCount(uint32_t index) const { return index < kMaxTextures ? m_tileCounts[index] : 0; }
    // The tiles of a texture index in a patch (seam tiles count for both patches).
    uint32_t GetPatchTileCount(int32_t patchIndex, uint32_t index) const;
    const int8_t* GetNormalMap() const { return m_normalMap.data(); }

protected:
    // Counts every tile of the tile map for the patches that draw it.
    virtual void RAW_CountTiles();

    // Drops every alpha texture and zeroes the counts, the records and the generation flag.
    void RAW_ReleaseSplats();
    // Builds the alpha textures of the indexes that need it (while the generation flag is set).
    void RAW_GenerateSplat();
    // A 256 x 256 alpha texture with 5 levels from the 258 x 258 alpha image of one index.
    IDirect3DTexture8* AddTexture32(uint32_t index, const uint8_t* image, int32_t width, int32_t height);

private:
    void CalculateNormal(int32_t x, int32_t y);

    static CDynamicPool<CTerrain> ms_pool;

    std::string m_name;
    uint16_t m_sectorX = kNoSector;
    uint16_t m_sectorY = kNoSector;
    CMapOutdoor* m_ownerMap = nullptr;
    int32_t m_viewRadius = 0;
    float m_heightScale = 1.0f;
    float m_waterDepthRange = kDefaultWaterDepthRange;

    std::array<int8_t, kNormalMapSide * kNormalMapSide * 3> m_normalMap{};
    std::array<uint32_t, kMaxTextures> m_tileCounts{};
    std::array<std::array<uint32_t, kMaxTextures>, kPatchCount> m_patchTileCounts{};
    std::array<SSplat, kMaxTextures> m_splats{};
    bool m_isSplatGenerationNeeded = false;

    CGraphicImageInstance m_shadowImageInstance;
    CGraphicImageInstance m_miniMapImageInstance;
    bool m_isMarked = false;
    D3DPtr<IDirect3DTexture8> m_markedAreaTexture;

    std::array<CTerrainPatch, kPatchCount> m_patches;
};
