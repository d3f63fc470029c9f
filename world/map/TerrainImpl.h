#pragma once
// The raw grids of one terrain sector and the readers of its files. Every reader checks the
// file's size and header before it copies anything; a refused file leaves the grids as they
// were. The readers by name open the file through the pack manager and hand its bytes to the
// readers over a byte range, which the fuzz targets call directly.
//
// Grids are row-major, row = y:
//   heights  131 x 131 u16, vertex (x, y) for -1 <= x, y <= 129 at (y + 1) * 131 + (x + 1)
//   tiles    258 x 258 u8, a border on each side; tile (i, j) at (j + 1) * 258 + (i + 1)
//   attrs    256 x 256 u8, water ids 128 x 128 u8 (255: none), shadow 256 x 256 u16
#include <array>
#include <cstdint>
#include <span>

#include "platform/d3d8/D3D8.h"

class CTextureSet;

class CTerrainImpl {
public:
    static constexpr int32_t kCellSize = 200;
    static constexpr int32_t kSectorSize = 25600;
    static constexpr int32_t kHeightMapSide = 131;
    static constexpr int32_t kNormalMapSide = 129;
    static constexpr int32_t kTileMapSide = 258;
    static constexpr int32_t kAttrMapSide = 256;
    static constexpr int32_t kWaterMapSide = 128;
    static constexpr int32_t kShadowMapSide = 256;
    static constexpr uint32_t kMaxWaterLayers = 256;
    static constexpr uint32_t kMaxTextures = 256;

    static constexpr uint32_t kHeightMapBytes = kHeightMapSide * kHeightMapSide * 2;  // 34322
    static constexpr uint32_t kTileMapBytes = kTileMapSide * kTileMapSide;            // 66564
    static constexpr uint32_t kShadowMapBytes = kShadowMapSide * kShadowMapSide * 2;  // 131072
    static constexpr uint16_t kAttrMapMagic = 2634;
    static constexpr uint16_t kWaterMapMagic = 5426;
    static constexpr uint8_t kNoWater = 255;

    CTerrainImpl();
    virtual ~CTerrainImpl();
    CTerrainImpl(const CTerrainImpl&) = delete;
    CTerrainImpl& operator=(const CTerrainImpl&) = delete;

    // Releases every splat texture, then Initialize.
    virtual void Clear();
    // No water layers (heights -1), shadow map all 0xFFFF, no splat or shadow texture.
    void Initialize();

    // The readers by name: the file from the pack manager, then the reader of its bytes.
    bool LoadHeightMap(const char* fileName);
    bool RAW_LoadTileMap(const char* fileName);
    bool LoadAttrMap(const char* fileName);
    bool LoadWaterMap(const char* fileName);

    // The readers of a file's bytes; the name only goes into the log lines. A height or tile
    // file shorter than its grid is refused (a longer one gives its first bytes).
    bool ReadHeightMap(std::span<const uint8_t> bytes, const char* fileName);
    bool ReadTileMap(std::span<const uint8_t> bytes, const char* fileName);
    bool ReadAttrMap(std::span<const uint8_t> bytes, const char* fileName);
    // The layer heights are n u16 values when the file is 16391 + 2n bytes long, n i32 values
    // when it is 16391 + 4n bytes long; any other length is refused.
    bool ReadWaterMap(std::span<const uint8_t> bytes, const char* fileName);
    // Exactly 131072 bytes.
    bool ReadShadowMap(std::span<const uint8_t> bytes, const char* fileName);

    // The shadow colour at a sector-local position; white outside 0 <= x, y < 25600.
    DWORD GetShadowMapColor(float x, float y) const;

    // The set every terrain's tile bytes index. Without one set (or after setting null), a
    // default set, made on first use and living to the end of the process.
    static CTextureSet* GetTextureSet();
    static void SetTextureSet(CTextureSet* textureSet);

    // Raw grid access.
    uint16_t GetRawHeight(int32_t x, int32_t y) const { return m_heightMap[(y + 1) * kHeightMapSide + (x + 1)]; }
    const uint16_t* GetHeightMap() const { return m_heightMap.data(); }
    const uint8_t* GetTileMap() const { return m_tileMap.data(); }
    const uint8_t* GetAttrMap() const { return m_attrMap.data(); }
    const uint8_t* GetWaterMap() const { return m_waterMap.data(); }
    const int32_t* GetWaterHeights() const { return m_waterHeights.data(); }
    uint8_t GetNumWater() const { return m_numWater; }
    const uint16_t* GetShadowMap() const { return m_shadowMap.data(); }
    IDirect3DTexture8* GetAlphaTexture(uint32_t index) const {
        return index < kMaxTextures ? m_alphaTextures[index].Get() : nullptr;
    }

protected:
    // Drops the alpha texture of one index (the terrain's one reference).
    void ReleaseAlphaTexture(uint32_t index) { m_alphaTextures[index].Reset(); }
    void ReleaseAllAlphaTextures();

    std::array<uint16_t, kHeightMapSide * kHeightMapSide> m_heightMap{};
    std::array<uint8_t, kTileMapSide * kTileMapSide> m_tileMap{};
    std::array<uint8_t, kAttrMapSide * kAttrMapSide> m_attrMap{};
    std::array<uint8_t, kWaterMapSide * kWaterMapSide> m_waterMap{};
    std::array<int32_t, kMaxWaterLayers> m_waterHeights{};
    uint8_t m_numWater = 0;
    std::array<uint16_t, kShadowMapSide * kShadowMapSide> m_shadowMap{};
    // The splat table: the alpha texture of each texture-set index (index 0 stays empty).
    std::array<D3DPtr<IDirect3DTexture8>, kMaxTextures> m_alphaTextures;

private:
    static CTextureSet* ms_textureSet;
};
