// What the background places on the outdoor map: guild land shown over the terrain, map
// effects by id, the special tree with its effect, and the portal flag of the window's areas.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/effect/EffectManager.h"
#include "world/map/Area.h"
#include "world/map/MapOutdoor.h"
#include "world/map/SpeedTreeForestDirectX8.h"
#include "world/map/Terrain.h"

namespace {

// Attribute cells of 100 units: 256 a sector side.
constexpr int32_t kMarkCellSize = 100;
constexpr int32_t kMarkCellsPerSector = CTerrain::kAlphaTextureSide;
constexpr uint8_t kMarked = 255;

// Rounds the quotient toward negative infinity rather than toward zero, so negative coordinates
// land in the right cell: -150 / 100 gives -1 with remainder -50, which is then lowered to -2.
// Only called with the positive cell size.
int32_t FloorDiv(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    if (value % divisor != 0 && value < 0) --quotient;
    return static_cast<int32_t>(quotient);
}

// Widens to 64 bits before taking the magnitude, so INT32_MIN gives 2147483648, which is then
// clamped to INT32_MAX instead of overflowing.
int32_t AbsoluteValue(int32_t value) {
    return static_cast<int32_t>(std::min<int64_t>(std::llabs(static_cast<int64_t>(value)), INT32_MAX));
}

}  // namespace

// Only the areas currently in the nine window slots are told here; areas held in the list but
// outside the slots are not touched.
void CMapOutdoor::EnablePortal(bool enable) {
    m_portalEnabled = enable;
    for (CArea* area : m_areaSlots)
        if (area) area->EnablePortal(enable);
}

void CMapOutdoor::RegisterGuildArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The y bounds are stored as magnitudes, so -500 and 500 mark the same row of cells. The x
    // bounds are kept exactly as given.
    m_guildAreas.push_back({x1, AbsoluteValue(y1), x2, AbsoluteValue(y2)});
}

void CMapOutdoor::ClearGuildArea() { m_guildAreas.clear(); }

void CMapOutdoor::VisibleMarkedArea() {
    // The marks of the window's sectors, keyed sx + sy x 100. Each rectangle is clipped to the
    // cells of those sectors first, so a rectangle from the server as large or as negative as
    // it likes costs no more than the window and writes nothing outside a mark.
    std::map<uint32_t, std::vector<uint8_t>> marks;
    for (const SGuildArea& area : m_guildAreas) {
        const int32_t left = FloorDiv(area.x1, kMarkCellSize), right = FloorDiv(area.x2, kMarkCellSize);
        const int32_t top = FloorDiv(area.y1, kMarkCellSize), bottom = FloorDiv(area.y2, kMarkCellSize);
        // A rectangle whose corners come reversed after flooring is dropped, not swapped.
        if (right < left || bottom < top) continue;
        for (CTerrain* terrain : m_terrainSlots) {
            if (!terrain) continue;
            uint16_t sx = 0, sy = 0;
            terrain->GetSectorCoordinate(&sx, &sy);
            // The sector's first cell in map-wide cell coordinates: sx = 2 covers cells 512 to
            // 767.
            const int32_t cellX = sx * kMarkCellsPerSector, cellY = sy * kMarkCellsPerSector;
            const int32_t x0 = std::max(left, cellX), x1 = std::min(right, cellX + kMarkCellsPerSector - 1);
            const int32_t y0 = std::max(top, cellY), y1 = std::min(bottom, cellY + kMarkCellsPerSector - 1);
            if (x1 < x0 || y1 < y0) continue;
            // A sector's mark buffer is made zeroed the first time any rectangle reaches it.
            // Several rectangles write into the same buffer.
            std::vector<uint8_t>& mark = marks[sx + sy * 100u];
            if (mark.empty()) mark.assign(CTerrain::kMarkedAreaBytes, 0);
            for (int32_t y = y0; y <= y1; ++y) {
                // Rows are relative to the sector: y = 520 in a sector starting at 512 is row 8,
                // which begins at byte 8 x 256.
                uint8_t* row = mark.data() + static_cast<size_t>(y - cellY) * kMarkCellsPerSector;
                std::fill(row + (x0 - cellX), row + (x1 - cellX) + 1, kMarked);
            }
        }
    }
    // Only sectors that some rectangle reached get a new marked texture. Terrains that no
    // rectangle reached get no call.
    for (CTerrain* terrain : m_terrainSlots) {
        if (!terrain) continue;
        uint16_t sx = 0, sy = 0;
        terrain->GetSectorCoordinate(&sx, &sy);
        const auto found = marks.find(sx + sy * 100u);
        if (found != marks.end()) terrain->CreateMarkedAreaTexture(found->second);
    }
}

void CMapOutdoor::DisableMarkedArea() {
    for (CTerrain* terrain : m_terrainSlots)
        if (terrain) terrain->ClearMarkedArea();
}

void CMapOutdoor::CreateSpecialEffect(uint32_t id, float x, float y, float z, const char* effectFileName) {
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (!effects) {
        TraceError("CMapOutdoor::CreateSpecialEffect: no effect manager [%u %s]", id,
                   effectFileName ? effectFileName : "");
        return;
    }
    // A known id whose instance can still be selected is only moved to the new position. If the
    // select fails, a new effect is created and replaces the stored index.
    const auto found = m_specialEffects.find(id);
    if (found != m_specialEffects.end() && effects->SelectEffectInstance(found->second)) {
        D3DXMATRIX translation;
        D3DXMatrixTranslation(&translation, x, y, z);
        effects->SetEffectInstanceGlobalMatrix(translation);
        return;
    }
    uint32_t effectId = 0;
    // With no file name, or when registration fails, nothing is created and any old entry for the
    // id stays.
    if (!effectFileName || !effects->RegisterEffect2(effectFileName, &effectId)) return;
    m_specialEffects[id] = effects->CreateEffect(effectId, D3DXVECTOR3(x, y, z), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

void CMapOutdoor::DeleteSpecialEffect(uint32_t id) {
    const auto found = m_specialEffects.find(id);
    // The instance is destroyed but the id stays in the map, so GetSpecialEffect still returns
    // true for it.
    if (found == m_specialEffects.end()) return;
    if (CEffectManager* effects = CEffectManager::InstancePtr()) effects->DestroyEffectInstance(found->second);
}

bool CMapOutdoor::GetSpecialEffect(uint32_t id, uint32_t* instanceIndex) const {
    const auto found = m_specialEffects.find(id);
    if (found == m_specialEffects.end()) return false;
    if (instanceIndex) *instanceIndex = found->second;
    return true;
}

// Every stored instance is destroyed before the map is emptied.
void CMapOutdoor::DestroySpecialEffects() {
    if (CEffectManager* effects = CEffectManager::InstancePtr())
        for (const auto& [id, index] : m_specialEffects) effects->DestroyEffectInstance(index);
    m_specialEffects.clear();
}

void CMapOutdoor::SetXMasTree(float x, float y, float z, const char* treeFileName, const char* effectFileName) {
    // Deleting first means at most one tree and one tree effect exist at a time. Either one can be
    // created without the other.
    DeleteXMasTree();
    if (CSpeedTreeForestDirectX8* forest = CSpeedTreeForestDirectX8::InstancePtr(); forest && treeFileName) {
        const uint32_t key = GetCaseCRC32(treeFileName, std::strlen(treeFileName));
        m_xmasTree = forest->CreateInstance(x, y, z, key, treeFileName);
    }
    CEffectManager* effects = CEffectManager::InstancePtr();
    uint32_t effectId = 0;
    if (effects && effectFileName && effects->RegisterEffect2(effectFileName, &effectId))
        m_xmasTreeEffect = effects->CreateEffect(effectId, D3DXVECTOR3(x, y, z), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

void CMapOutdoor::DeleteXMasTree() {
    if (m_xmasTree) {
        // The tree is cleared before it is handed back. The pointer is dropped even when no forest
        // exists to take it.
        m_xmasTree->Clear();
        if (CSpeedTreeForestDirectX8* forest = CSpeedTreeForestDirectX8::InstancePtr())
            forest->DeleteInstance(m_xmasTree);
        m_xmasTree = nullptr;
    }
    // -1 is the "no effect" value, the same as the member's start value.
    if (m_xmasTreeEffect != -1) {
        if (CEffectManager* effects = CEffectManager::InstancePtr())
            effects->DestroyEffectInstance(static_cast<uint32_t>(m_xmasTreeEffect));
        m_xmasTreeEffect = -1;
    }
}
