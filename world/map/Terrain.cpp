/*
 * Gives one terrain sector its derived data and queries on top of the raw grids of CTerrainImpl:
 * vertex normals computed from the heights once a height map loads, interpolated heights, normals,
 * water heights and attribute tests at map positions, and the shadow and mini-map textures.
 * Terrains are recycled through a static pool. Delete and Clear return a terrain to the state
 * Initialize sets, while the owner map and the values from CopyMapSettings stay as they were. The
 * height scale from CopyMapSettings must be set before LoadHeightMap, because the normals are
 * computed from it there.
 */
#include "world/map/Terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/GraphicImage.h"

namespace {

// Moves a map coordinate into 0..25600 the way the normal lookup wraps it.
int64_t WrapIntoSector(int64_t v) {
    constexpr int64_t side = CTerrainImpl::kSectorSize;
    // Negative values move up by whole sectors: -1 gives 25599, -25600 gives 0 and -25601 gives
    // 25599.
    if (v < 0) return v + side * (1 + (-1 - v) / side);
    // Values past 25600 move down by whole sectors, but 25600 itself is kept: 25601 gives 1, 51200
    // gives 25600 and 51201 gives 1.
    if (v > side) return v - side - ((v - side - 1) / side) * side;
    return v;
}

// A normal component rounded down into a byte; 0 when the height scale made it no number.
int8_t NormalByte(float value) {
    const float down = std::floor(value);
    // Not-a-number and infinite products both give 0. Other values are floored, then clamped, so
    // 126.7 gives 126 and -0.2 gives -1.
    return std::isfinite(down) ? static_cast<int8_t>(std::clamp(down, -127.0f, 127.0f)) : 0;
}

IDirect3DTexture8* TextureOf(const CGraphicImageInstance& instance) {
    // Null when the instance holds no image or when the image has no texture.
    if (instance.IsEmpty()) return nullptr;
    const CGraphicTexture* texture = instance.GetTexturePointer();
    return texture ? texture->GetD3DTexture() : nullptr;
}

}  // namespace

CDynamicPool<CTerrain> CTerrain::ms_pool;

CTerrain* CTerrain::New() { return ms_pool.Alloc(); }

void CTerrain::Delete(CTerrain* terrain) {
    if (!terrain) return;
    // Clearing before Free means a terrain handed out again by New starts with no name, no sector,
    // cleared patches and no alpha textures.
    terrain->Clear();
    ms_pool.Free(terrain);
}

void CTerrain::DestroyPool() { ms_pool.Destroy(); }

CTerrain::CTerrain() { Initialize(); }

CTerrain::~CTerrain() {
    ClearMarkedArea();
    RAW_ReleaseSplats();
    CTerrain::Clear();
}

void CTerrain::Clear() {
    // The marked area goes first. The base then releases every alpha texture and resets the water
    // layers and the shadow map, and Initialize resets this class's fields.
    ClearMarkedArea();
    CTerrainImpl::Clear();
    Initialize();
}

void CTerrain::Initialize() {
    // The owner map, view radius, height scale and water depth range are not touched here, so they
    // survive Clear and Delete.
    m_name.clear();
    m_sectorX = kNoSector;
    m_sectorY = kNoSector;
    m_isMarked = false;
    m_shadowImageInstance.Destroy();
    m_miniMapImageInstance.Destroy();
    for (CTerrainPatch& patch : m_patches) patch.Clear();
}

void CTerrain::SetSectorCoordinate(uint16_t x, uint16_t y) {
    m_sectorX = x;
    m_sectorY = y;
}

void CTerrain::GetSectorCoordinate(uint16_t* x, uint16_t* y) const {
    if (x) *x = m_sectorX;
    if (y) *y = m_sectorY;
}

void CTerrain::CopyMapSettings(int32_t viewRadius, float heightScale, float waterDepthRange) {
    m_viewRadius = viewRadius;
    m_heightScale = heightScale;
    m_waterDepthRange = waterDepthRange;
}

bool CTerrain::LoadWaterMap(const char* fileName) {
    const uint32_t start = GetAppMilliseconds();
    if (!CTerrainImpl::LoadWaterMap(fileName)) {
        // A refused file leaves the base grids as they were, so every water id, the layer count
        // and the heights are reset here; otherwise water from a previously loaded sector would
        // still answer GetWaterHeight.
        m_waterMap.fill(kNoWater);
        m_numWater = 0;
        m_waterHeights.fill(-1);
        TraceError("CMapOutdoor::LoadWaterMap LoadWaterMapFile(%s) Failed", fileName);
        return false;
    }
    TraceFormat("LoadWaterMapFile %s %u\n", fileName, GetAppMilliseconds() - start);
    return true;
}

bool CTerrain::LoadHeightMap(const char* fileName) {
    // Normals are recalculated only after a successful read, and the timer covers only that step.
    if (!CTerrainImpl::LoadHeightMap(fileName)) return false;
    const uint32_t start = GetAppMilliseconds();
    CalculateNormals();
    TraceFormat("LoadHeightMap::CalculateNormal %u ms\n", GetAppMilliseconds() - start);
    return true;
}

bool CTerrain::LoadAttrMap(const char* fileName) { return CTerrainImpl::LoadAttrMap(fileName); }

bool CTerrain::LoadShadowMap(const char* fileName) {
    TraceFormat("LoadShadowMap %s ", fileName);
    const uint32_t start = GetAppMilliseconds();
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    CMappedFile file;
    const void* data = nullptr;
    if (!packs || !packs->Get(file, fileName, &data)) {
        TraceError(" CTerrain::LoadShadowMap - %s OPEN ERROR", fileName);
        return false;
    }
    // A null data pointer gives an empty range, which ReadShadowMap refuses because it needs
    // exactly 131072 bytes.
    if (!ReadShadowMap({static_cast<const uint8_t*>(data), data ? file.Size() : 0}, fileName)) return false;
    TraceFormat("%u ms\n", GetAppMilliseconds() - start);
    return true;
}

bool CTerrain::LoadShadowTexture(const char* fileName) {
    const uint32_t start = GetAppMilliseconds();
    m_shadowImageInstance.SetImagePointer(CGraphicImage::Find(fileName));
    if (m_shadowImageInstance.IsEmpty()) {
        TraceError(" CTerrain::LoadShadowTexture - ShadowTexture is Empty");
        return false;
    }
    TraceFormat("CTerrain::LoadShadowTexture %u ms\n", GetAppMilliseconds() - start);
    return true;
}

bool CTerrain::LoadMiniMapTexture(const char* fileName) {
    const uint32_t start = GetAppMilliseconds();
    m_miniMapImageInstance.SetImagePointer(CGraphicImage::Find(fileName));
    if (m_miniMapImageInstance.IsEmpty()) {
        TraceFormat(" CTerrain::LoadMiniMapTexture - MiniMapTexture Error");
        return false;
    }
    TraceFormat("CTerrain::LoadMiniMapTexture %u ms\n", GetAppMilliseconds() - start);
    return true;
}

IDirect3DTexture8* CTerrain::GetShadowTexture() const { return TextureOf(m_shadowImageInstance); }

IDirect3DTexture8* CTerrain::GetMiniMapTexture() const { return TextureOf(m_miniMapImageInstance); }

void CTerrain::CalculateNormals() {
    // Vertices 0..128 on each axis. CalculateNormal reads one step further each way, and the
    // height map's one-vertex border (-1..129) covers those reads.
    for (int32_t y = 0; y < kNormalMapSide; ++y)
        for (int32_t x = 0; x < kNormalMapSide; ++x) CalculateNormal(x, y);
}

void CTerrain::CalculateNormal(int32_t x, int32_t y) {
    // Central differences across two cells, scaled into world height.
    const float dx =
        (static_cast<float>(GetRawHeight(x + 1, y)) - static_cast<float>(GetRawHeight(x - 1, y))) * m_heightScale;
    const float dy =
        (static_cast<float>(GetRawHeight(x, y + 1)) - static_cast<float>(GetRawHeight(x, y - 1))) * m_heightScale;
    // 160000 is twice the cell size, squared: the run over which the differences were taken.
    const float k = 127.0f / std::sqrt(dx * dx + dy * dy + 160000.0f);
    int8_t* normal = &m_normalMap[(y * kNormalMapSide + x) * 3];
    // The vector (dx, dy, 400) is normalised and scaled to 127. A flat vertex stores (0, 0, 127);
    // dx = 300 and dy = 0 give k = 127 / 500, so the stored normal is (76, 0, 101).
    normal[0] = NormalByte(k * dx);
    normal[1] = NormalByte(k * dy);
    normal[2] = NormalByte(k * 400.0f);
}

CTerrainPatch* CTerrain::GetPatch(int32_t px, int32_t py) {
    if (px < 0 || py < 0 || px >= kPatchesPerSide || py >= kPatchesPerSide) return nullptr;
    // Row-major: patch (3, 2) is index 2 * 8 + 3 = 19.
    return &m_patches[py * kPatchesPerSide + px];
}

float CTerrain::GetHeight(int32_t x, int32_t y) const {
    // Sector-local position, computed in 64 bits so that the subtraction cannot overflow.
    const int64_t lx = static_cast<int64_t>(x) - static_cast<int64_t>(m_sectorX) * kSectorSize;
    const int64_t ly = static_cast<int64_t>(y) - static_cast<int64_t>(m_sectorY) * kSectorSize;
    // The far edge 25600 is accepted. It gives cell 128 with offset 0, and cell 129 still lies
    // inside the height border.
    if (lx < 0 || ly < 0 || lx > kSectorSize || ly > kSectorSize) return 0.0f;
    // Cells are 200 units wide and 0.005 is 1 / 200. For lx = 250 and ly = 100: cell (1, 0), fx =
    // 50 and fy = 100, so the second triangle gives h00 + (h01 - h00) * 0.5 + (h11 - h01) * 0.25.
    const int32_t cx = static_cast<int32_t>(lx / kCellSize), cy = static_cast<int32_t>(ly / kCellSize);
    const float fx = static_cast<float>(lx % kCellSize), fy = static_cast<float>(ly % kCellSize);
    const float h00 = GetRawHeight(cx, cy) * m_heightScale;
    const float h10 = GetRawHeight(cx + 1, cy) * m_heightScale;
    const float h01 = GetRawHeight(cx, cy + 1) * m_heightScale;
    const float h11 = GetRawHeight(cx + 1, cy + 1) * m_heightScale;
    // Each cell is split along its diagonal. Below it (fy < fx) the triangle h00, h10, h11 is
    // used; on or above it, the triangle h00, h01, h11.
    if (fy < fx) return h00 + (h10 - h00) * fx * 0.005f + (h11 - h10) * fy * 0.005f;
    return h00 + (h01 - h00) * fy * 0.005f + (h11 - h01) * fx * 0.005f;
}

bool CTerrain::GetNormal(int32_t x, int32_t y, D3DXVECTOR3* normal) const {
    const int64_t wx = WrapIntoSector(x), wy = WrapIntoSector(y);
    // The wrapped range 0..25600 divided by 200 gives 0..128, which always lies inside the 129 x
    // 129 normal map.
    const int8_t* stored = &m_normalMap[((wy / kCellSize) * kNormalMapSide + wx / kCellSize) * 3];
    if (normal) {
        *normal = D3DXVECTOR3(-static_cast<float>(stored[0]) / 127.0f, static_cast<float>(stored[1]) / 127.0f,
                              static_cast<float>(stored[2]) / 127.0f);
    }
    return true;
}

bool CTerrain::GetWaterHeight(uint16_t cellX, uint16_t cellY, int32_t* height) const {
    // A cell outside the sector or an id naming no loaded layer has no water height.
    const uint8_t id =
        cellX < kWaterMapSide && cellY < kWaterMapSide ? m_waterMap[cellY * kWaterMapSide + cellX] : kNoWater;
    // m_numWater is a byte, so it never exceeds 255, and the no-water id 255 always fails this
    // test.
    if (cellX >= kWaterMapSide || cellY >= kWaterMapSide || id >= m_numWater) {
        TraceFormat("CTerrain::GetWaterHeight (X %d, Y %d) ERROR!", cellX, cellY);
        return false;
    }
    // Stored heights are halved with integer division: 300 gives 150 and -1 gives 0.
    if (height) *height = m_waterHeights[id] / 2;
    return true;
}

bool CTerrain::isAttrOn(int32_t x, int32_t y, uint8_t flag) const {
    if (x < 0 || y < 0 || x >= kAttrMapSide || y >= kAttrMapSide) {
        TraceFormat(
            "CTerrain::isAttrOn Coordiante Error! Return false... Input Coord - X : %d, Y : %d ( Limit X : %d, Y : %d)",
            x, y, kAttrMapSide, kAttrMapSide);
        return false;
    }
    const uint8_t attributes = m_attrMap[y * kAttrMapSide + x];
    // The high nibbles must match exactly: flag 0x20 against attributes 0x2C gives true, against
    // 0x3C false.
    if (flag >= 16) return ((flag ^ attributes) & 0xF0) == 0;
    // Below 16, any shared bit is enough: flag 0x01 against 0x03 gives true.
    return (flag & attributes) != 0;
}

uint32_t CTerrain::GetPatchTileCount(int32_t patchIndex, uint32_t index) const {
    // Out-of-range indexes read as 0 tiles instead of failing.
    if (patchIndex < 0 || patchIndex >= kPatchCount || index >= kMaxTextures) return 0;
    return m_patchTileCounts[patchIndex][index];
}
