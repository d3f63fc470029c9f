/*
 * Keeps an outdoor map's 3x3 window of terrain and area sectors round the viewer and resets its
 * per-map state. Update turns a map position into a sector; when the sector changes it loads up to
 * nine neighbours and rebuilds the slot arrays, where slot = dx + 3dy + 4 for an offset of -1..1
 * from the current sector. GetWindowSlot, GetTerrainPointer and GetAreaPointer read those slots.
 * Clear runs Destroy and then Initialize; Destroy frees the sectors, pools, quad tree and per-map
 * lists, while the software buffers made in the constructor live until the destructor. Sector
 * files come from the parent map's folder when there is one.
 */
#include "world/map/MapOutdoor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicImage.h"
#include "world/map/Area.h"
#include "world/map/SpeedTreeForestDirectX8.h"
#include "world/map/Terrain.h"

// NaN gives 0; others are floored and then clamped, so -0.5 gives -1 and 3e9 gives 2147483647
// instead of overflowing the cast.
int32_t CMapOutdoor::FloorCoordinate(float value) {
    if (!(value == value)) return 0;
    const double down = std::floor(static_cast<double>(value));
    return static_cast<int32_t>(std::clamp(down, -2147483648.0, 2147483647.0));
}

CMapOutdoor::CMapOutdoor() {
    m_whiteTexture.SetImagePointer(CGraphicImage::Find(kWhiteTextureName));
    m_pcBlockerTexture.SetImagePointer(CGraphicImage::Find(kPCBlockerTextureName));
    // The terrains of this map index its texture set.
    CTerrainImpl::SetTextureSet(&m_textureSet);
    Initialize();
    // Made once for the map's life: Load runs Destroy first, so Destroy must not free them.
    CreateSoftwareBuffers();
}

CMapOutdoor::~CMapOutdoor() {
    // Destroy runs before the buffers go, so no sector still uses them when they are freed.
    Destroy();
    DestroySoftwareBuffers();
    // Reset only if it still points here, so a map constructed later keeps its own set.
    if (CTerrainImpl::GetTextureSet() == &m_textureSet) CTerrainImpl::SetTextureSet(nullptr);
}

// Water textures are released only here, not in Destroy, so a Load that calls Destroy keeps them.
void CMapOutdoor::Clear() {
    ReleaseWaterTextures();
    Destroy();
    Initialize();
}

bool CMapOutdoor::Initialize() {
    InitializeSettings();
    InitializeWindow();
    m_visiblePartMask = PART_ALL;
    m_splatLimit = kDefaultSplatLimit;
    m_drawShadow = false;
    m_drawCharacterShadow = false;
    m_wireframe = false;
    m_visiblePatches.clear();
    InitializeRenderMatrices();
    m_waterWaveStarted = false;
    m_waterWave = 0.0f;
    m_markedAreaStarted = false;
    m_transparentTree = true;
    m_renderSort = 0;
    m_isDungeon = false;
    m_portalEnabled = false;
    DestroySpecialEffects();
    m_xmasTree = nullptr;
    m_xmasTreeEffect = -1;
    m_shadowTextureSize = kDefaultShadowTextureSize;
    // Runs last, so the name, type, environment pointer and ready flag are all reset after the
    // outdoor fields.
    CMapBase::Clear();
    return true;
}

void CMapOutdoor::InitializeSettings() {
    m_viewRadius = 0;
    m_heightScale = 0.0f;
    m_width = 0;
    m_height = 0;
    m_baseX = 0;
    m_baseY = 0;
    m_terrainVisible = false;
    m_environmentFileName.clear();
    m_environmentFilePath.clear();
}

void CMapOutdoor::InitializeWindow() {
    m_terrainSlots.fill(nullptr);
    m_areaSlots.fill(nullptr);
    // -1 means no sector yet: Update treats the next call as the first, and GetWindowSlot refuses
    // every query until then.
    m_currentX = m_currentY = -1;
    m_previousX = m_previousY = -1;
    m_originX = m_originY = 0;
    m_currentPatchX = m_currentPatchY = -1;
    m_lastPatchX = m_lastPatchY = -1;
}

bool CMapOutdoor::Destroy() {
    m_isDungeon = false;
    m_portalEnabled = false;
    DeleteXMasTree();

    // The windows are emptied before the pools are freed, so no terrain or area outlives its pool.
    ClearTerrainWindow();
    ClearAreaWindow();

    m_patchProxies.clear();
    m_patchCountPerSide = 0;
    m_indexBuffers.Destroy();
    DestroyQuadTree();
    ReleaseCharacterShadowTexture();

    CTerrain::DestroyPool();
    CArea::FreeInstancePools();
    DestroyMonsterAreas();
    ClearGuildArea();
    m_shadowReceivers.clear();
    m_pcBlockers.clear();

    // The forest exists as a singleton apart from this map and is only cleared when an instance
    // exists.
    if (CSpeedTreeForestDirectX8* forest = CSpeedTreeForestDirectX8::InstancePtr()) forest->Clear();
    return true;
}

void CMapOutdoor::ClearTerrainWindow() {
    // Both the live sectors and those waiting for deletion are freed, so nothing stays queued
    // across a reload.
    for (CTerrain* terrain : m_terrains) CTerrain::Delete(terrain);
    for (CTerrain* terrain : m_terrainDeleteQueue) CTerrain::Delete(terrain);
    m_terrains.clear();
    m_terrainDeleteQueue.clear();
    m_terrainSlots.fill(nullptr);
}

void CMapOutdoor::ClearAreaWindow() {
    // Each area is cleared on its way back, so its buildings leave the culling tree before the
    // pools free them.
    for (CArea* area : m_areas) CArea::Delete(area);
    for (CArea* area : m_areaDeleteQueue) CArea::Delete(area);
    m_areas.clear();
    m_areaDeleteQueue.clear();
    m_areaSlots.fill(nullptr);
}

void CMapOutdoor::BuildQuadTree() {
    DestroyQuadTree();
    m_quadTreeRoot = CTerrainQuadtreeNode::Build(m_patchCountPerSide);
}

void CMapOutdoor::DestroyQuadTree() { m_quadTreeRoot.reset(); }

void CMapOutdoor::SetIndexBuffer() { m_indexBuffers.Build(); }

bool CMapOutdoor::Update(float x, float y, float z) {
    m_lastUpdatePosition = D3DXVECTOR3(x, y, z);
    const uint32_t start = GetAppMilliseconds();

    // With a 4 x 4 map, x = 60000 and y = -30000 give ix = 60000 and iy = 30000, so sector (2, 1).
    const int32_t ix = FloorCoordinate(x), iy = FloorCoordinate(std::fabs(y));
    // A map of no size keeps sector 0 (and loads nothing below).
    const int32_t sx = std::max(0, std::min(ix / kSectorSize, m_width - 1));
    const int32_t sy = std::max(0, std::min(iy / kSectorSize, m_height - 1));

    bool moved = true;
    // On the first call the previous sector is set to the new one, so there is no move away from
    // sector -1.
    if (m_currentX < 0 || m_currentY < 0) {
        m_previousX = static_cast<int16_t>(sx);
        m_previousY = static_cast<int16_t>(sy);
    } else if (sx == m_currentX && sy == m_currentY) {
        moved = false;
    } else {
        m_previousX = m_currentX;
        m_previousY = m_currentY;
    }

    if (moved) {
        m_currentX = static_cast<int16_t>(sx);
        m_currentY = static_cast<int16_t>(sy);
        m_originX = sx * kSectorSize;
        m_originY = sy * kSectorSize;
        // The window is clipped at the map's edges: at sector (0, 0) only 2 x 2 sectors load.
        for (int32_t wy = std::max(sy - 1, 0); wy <= std::min(sy + 1, m_height - 1); ++wy) {
            for (int32_t wx = std::max(sx - 1, 0); wx <= std::min(sx + 1, m_width - 1); ++wx) {
                LoadTerrain(static_cast<uint16_t>(wx), static_cast<uint16_t>(wy));
                LoadArea(static_cast<uint16_t>(wx), static_cast<uint16_t>(wy));
            }
        }
        AssignWindowSlots();
        m_lastPatchX = m_lastPatchY = -1;
        TraceFormat("Update::Load spent %d ms\n", static_cast<int>(GetAppMilliseconds() - start));
    }

    // The per-frame work runs on every call, moved or not.
    UpdateFrame(x, y, z);
    return true;
}

void CMapOutdoor::UpdateAmbience(float x, float y, float z) {
    for (CArea* area : m_areaSlots)
        if (area) area->UpdateAmbience(x, y, z);
}

void CMapOutdoor::AssignWindowSlots() {
    // (The empty virtual the original calls first has nothing to do.)
    m_terrainSlots.fill(nullptr);
    m_areaSlots.fill(nullptr);
    const auto slotOf = [this](uint16_t tx, uint16_t ty, uint8_t* slot) {
        // The bounds match Update's clipped loops, so only sectors of the current window get a
        // slot.
        if (tx < std::max(m_currentX - 1, 0) || tx > std::min(m_currentX + 1, m_width - 1)) return false;
        if (ty < std::max(m_currentY - 1, 0) || ty > std::min(m_currentY + 1, m_height - 1)) return false;
        *slot = static_cast<uint8_t>((tx - m_currentX) + 3 * (ty - m_currentY) + 4);
        return true;
    };
    uint8_t slot = 0;
    for (CTerrain* terrain : m_terrains) {
        uint16_t tx = 0, ty = 0;
        terrain->GetSectorCoordinate(&tx, &ty);
        if (slotOf(tx, ty, &slot)) m_terrainSlots[slot] = terrain;
    }
    for (CArea* area : m_areas) {
        uint16_t ax = 0, ay = 0;
        area->GetCoordinate(&ax, &ay);
        if (slotOf(ax, ay, &slot)) m_areaSlots[slot] = area;
    }
}

void CMapOutdoor::GetMapSize(int16_t* width, int16_t* height) const {
    if (width) *width = m_width;
    if (height) *height = m_height;
}

void CMapOutdoor::GetCurrentSector(int16_t* x, int16_t* y) const {
    if (x) *x = m_currentX;
    if (y) *y = m_currentY;
}

void CMapOutdoor::GetPreviousSector(int16_t* x, int16_t* y) const {
    if (x) *x = m_previousX;
    if (y) *y = m_previousY;
}

void CMapOutdoor::GetCurrentPatch(int32_t* x, int32_t* y) const {
    if (x) *x = m_currentPatchX;
    if (y) *y = m_currentPatchY;
}

bool CMapOutdoor::GetTerrainPointer(uint8_t slot, CTerrain** terrain) const {
    // A slot number of kWindowSlotCount or more gives null instead of reading past the array.
    CTerrain* found = slot < kWindowSlotCount ? m_terrainSlots[slot] : nullptr;
    if (terrain) *terrain = found;
    return found != nullptr;
}

bool CMapOutdoor::GetAreaPointer(uint8_t slot, CArea** area) const {
    CArea* found = slot < kWindowSlotCount ? m_areaSlots[slot] : nullptr;
    if (area) *area = found;
    return found != nullptr;
}

// Only the window offset is checked, not the map's edges, so the slot returned may hold no
// terrain.
bool CMapOutdoor::GetWindowSlot(int32_t sx, int32_t sy, uint8_t* slot) const {
    if (m_currentX < 0 || m_currentY < 0) return false;
    const int32_t dx = sx - m_currentX, dy = sy - m_currentY;
    if (dx < -1 || dx > 1 || dy < -1 || dy > 1) return false;
    if (slot) *slot = static_cast<uint8_t>(dx + 3 * dy + 4);
    return true;
}

void CMapOutdoor::GetBasePosition(int32_t* x, int32_t* y) const {
    if (x) *x = m_baseX;
    if (y) *y = m_baseY;
}

std::string CMapOutdoor::SectorFolder(uint16_t sx, uint16_t sy) const {
    char number[16];
    // Sector (3, 12) gives 3 x 1000 + 12 = 3012, zero-padded to "003012".
    std::snprintf(number, sizeof number, "%06u", static_cast<unsigned>(sx) * 1000u + sy);
    return GetMapFolder() + "/" + number + "/";
}

void CMapOutdoor::LoadWaterTextures() {
    // The files are numbered from 01, so texture i is read from file i + 1.
    for (uint32_t i = 0; i < kWaterTextureCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "d:/dorn Work/special/water/%02u.dds", i + 1);
        m_waterTextures[i].SetImagePointer(CGraphicImage::Find(name));
    }
}

void CMapOutdoor::ReleaseWaterTextures() {
    // Only the image instances are released; LoadWaterTextures fills them again.
    for (CGraphicImageInstance& texture : m_waterTextures) texture.Destroy();
}
