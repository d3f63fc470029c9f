// The outdoor map's per-frame work after the window step: the patch proxies of the view radius,
// the sector cache with its slow delete queues, the shadow receivers, the sky box and the height
// cache.
#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "world/map/Area.h"
#include "world/map/MapOutdoor.h"
#include "world/map/SpeedTreeForest.h"
#include "world/map/Terrain.h"

namespace {

// Rounds toward minus infinity, so cells left of or above the sector keep their own patch.
int32_t FloorDiv(int32_t value, int32_t divisor) {
    const int32_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The time of the last delayed deletion, shared by every map; taken on the first call.
bool g_deleteClockStarted = false;
uint32_t g_lastDeleteTime = 0;

// The window row (or column) of a piece [start, end) of cells relative to the current sector,
// with the start moved into that sector; false for a piece outside the 3 x 3 window.
bool WindowBand(int32_t start, int32_t end, int32_t* band, int32_t* local) {
    constexpr int32_t kCells = CMapOutdoor::kSectorSize / CTerrainImpl::kCellSize;  // 128 a sector
    if (start < 0 && end <= 0) {
        *band = 0;
        *local = start + kCells;
    } else if (start >= kCells && end > kCells) {
        *band = 2;
        *local = start - kCells;
    } else {
        *band = 1;
        *local = start;
    }
    return *local >= 0 && *local < kCells;
}

}  // namespace

void CMapOutdoor::UpdateFrame(float x, float y, float z) {
    if (CTimer* timer = CTimer::InstancePtr())
        CSpeedTreeForest::AdvanceTime(timer->GetCurrentSecond());
    else
        CSpeedTreeForest::AdvanceTime(static_cast<float>(GetAppMilliseconds()) / 1000.0f);
    UpdateDeleteQueues();
    PatchStep(x, y);
    // The map position's y is the negated world y.
    UpdateShadowReceiversAndPCBlockers(D3DXVECTOR3(x, -std::fabs(y), z));
    m_skyBox.Update();
    EnableHeightCache(true);
}

void CMapOutdoor::PatchStep(float x, float y) {
    const int32_t ix = CMapOutdoor::FloorCoordinate(x), iy = CMapOutdoor::FloorCoordinate(std::fabs(y));
    const int32_t px =
        FloorDiv(static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(ix) - m_originX, INT32_MIN, INT32_MAX)),
                 kPatchSize);
    const int32_t py =
        FloorDiv(static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(iy) - m_originY, INT32_MIN, INT32_MAX)),
                 kPatchSize);
    m_currentPatchX = px;
    m_currentPatchY = py;
    if (px == m_lastPatchX && py == m_lastPatchY) return;
    m_lastPatchX = px;
    m_lastPatchY = py;
    // Far outside the sector no proxy can be filled; the cell values stay small all the same.
    const int32_t cellX = std::clamp(px, -64, 64) * kCellsPerPatch;
    const int32_t cellY = std::clamp(py, -64, 64) * kCellsPerPatch;
    AssignPatches(cellX, cellY);
    QueueFarSectors(cellX, cellY);
}

void CMapOutdoor::AssignPatches(int32_t cellX, int32_t cellY) {
    for (CTerrainPatchProxy& proxy : m_patchProxies) proxy.SetUsed(false);
    const int32_t radius = m_viewRadius;
    const int32_t side = m_patchCountPerSide;
    if (side == 0 || radius <= 0) return;

    // Pieces of the cell square [q - r, q + r) that end on multiples of 16, so each lies in one
    // patch of one sector.
    const auto nextEnd = [](int32_t start, int32_t limit) {
        return std::min((FloorDiv(start, kCellsPerPatch) + 1) * kCellsPerPatch, limit);
    };
    int32_t row = 0;
    for (int32_t y0 = cellY - radius; y0 < cellY + radius && row < side; ++row) {
        const int32_t y1 = nextEnd(y0, cellY + radius);
        int32_t column = 0;
        for (int32_t x0 = cellX - radius; x0 < cellX + radius && column < side; ++column) {
            const int32_t x1 = nextEnd(x0, cellX + radius);
            int32_t bandY = 0, bandX = 0, localY = 0, localX = 0;
            if (WindowBand(y0, y1, &bandY, &localY) && WindowBand(x0, x1, &bandX, &localX)) {
                const uint8_t slot = static_cast<uint8_t>(bandY * 3 + bandX);
                CTerrain* terrain = m_terrainSlots[slot];
                const int32_t patchX = localX / kCellsPerPatch, patchY = localY / kCellsPerPatch;
                CTerrainPatch* patch = terrain ? terrain->GetPatch(patchX, patchY) : nullptr;
                if (patch) {
                    CTerrainPatchProxy& proxy = m_patchProxies[static_cast<size_t>(column + row * side)];
                    proxy.SetTerrainNum(slot);
                    proxy.SetPatchNum(static_cast<int16_t>(patchY * CTerrain::kPatchesPerSide + patchX));
                    proxy.SetTerrainPatch(patch);
                    proxy.SetUsed(true);
                }
            }
            x0 = x1;
        }
        y0 = y1;
    }
    RecomputeQuadTreeSpheres(m_quadTreeRoot.get());
}

void CMapOutdoor::RecomputeQuadTreeSpheres(CTerrainQuadtreeNode* node) {
    if (!node) return;
    const auto proxyAt = [this](int32_t index) -> const CTerrainPatchProxy* {
        if (index < 0 || static_cast<size_t>(index) >= m_patchProxies.size()) return nullptr;
        const CTerrainPatchProxy& proxy = m_patchProxies[static_cast<size_t>(index)];
        return proxy.isUsed() && proxy.GetTerrainPatchPtr() ? &proxy : nullptr;
    };
    D3DXVECTOR3 low(0.0f, 0.0f, 0.0f), high(0.0f, 0.0f, 0.0f);
    if (const CTerrainPatchProxy* own = proxyAt(node->PatchNum)) {
        const CTerrainPatch& patch = *own->GetTerrainPatchPtr();
        low = D3DXVECTOR3(patch.GetMinX(), patch.GetMinY(), patch.GetMinZ());
        high = D3DXVECTOR3(patch.GetMaxX(), patch.GetMaxY(), patch.GetMaxZ());
    }
    for (int32_t py = node->y0; py <= node->y1; ++py) {
        for (int32_t px = node->x0; px <= node->x1; ++px) {
            const CTerrainPatchProxy* proxy = proxyAt(px + py * m_patchCountPerSide);
            if (!proxy) continue;
            const CTerrainPatch& patch = *proxy->GetTerrainPatchPtr();
            low = D3DXVECTOR3(std::min(low.x, patch.GetMinX()), std::min(low.y, patch.GetMinY()),
                              std::min(low.z, patch.GetMinZ()));
            high = D3DXVECTOR3(std::max(high.x, patch.GetMaxX()), std::max(high.y, patch.GetMaxY()),
                               std::max(high.z, patch.GetMaxZ()));
        }
    }
    node->center = (low + high) * 0.5f;
    const D3DXVECTOR3 diagonal = high - low;
    node->radius = D3DXVec3Length(&diagonal) * 0.5f;
    for (auto& child : node->children) RecomputeQuadTreeSpheres(child.get());
}

void CMapOutdoor::QueueFarSectors(int32_t cellX, int32_t cellY) {
    if (m_terrains.size() <= kWindowSlotCount && m_areas.size() <= kWindowSlotCount) return;
    FlushDeleteQueues();
    // The far side of the window from the half of the sector the player stands in.
    const int32_t half = kSectorSize / CTerrainImpl::kCellSize / 2;
    const auto isFar = [&](uint16_t sx, uint16_t sy) {
        const bool farX = cellX <= half ? sx > m_currentX + 1 : sx < m_currentX - 1;
        const bool farY = cellY <= half ? sy > m_currentY + 1 : sy < m_currentY - 1;
        return farX || farY;
    };
    const auto split = [&](auto& list, auto& queue, auto coordinate) {
        auto kept = std::stable_partition(list.begin(), list.end(), [&](auto* item) {
            uint16_t sx = 0, sy = 0;
            coordinate(item, &sx, &sy);
            return !isFar(sx, sy);
        });
        queue.assign(kept, list.end());
        list.erase(kept, list.end());
    };
    split(m_terrains, m_terrainDeleteQueue,
          [](CTerrain* terrain, uint16_t* sx, uint16_t* sy) { terrain->GetSectorCoordinate(sx, sy); });
    split(m_areas, m_areaDeleteQueue, [](CArea* area, uint16_t* sx, uint16_t* sy) { area->GetCoordinate(sx, sy); });
}

void CMapOutdoor::FlushDeleteQueues() {
    for (CTerrain* terrain : m_terrainDeleteQueue) CTerrain::Delete(terrain);
    for (CArea* area : m_areaDeleteQueue) CArea::Delete(area);
    m_terrainDeleteQueue.clear();
    m_areaDeleteQueue.clear();
}

void CMapOutdoor::UpdateDeleteQueues() {
    const uint32_t now = GetAppMilliseconds();
    if (!g_deleteClockStarted) {
        g_deleteClockStarted = true;
        g_lastDeleteTime = now;
    }
    if (m_terrainDeleteQueue.empty() && m_areaDeleteQueue.empty()) return;
    if (now - g_lastDeleteTime < kDeleteQueueDelay) return;
    if (!m_terrainDeleteQueue.empty()) {
        CTerrain::Delete(m_terrainDeleteQueue.front());
        m_terrainDeleteQueue.erase(m_terrainDeleteQueue.begin());
        Trace("Delete Terrain \n");
    } else {
        CArea::Delete(m_areaDeleteQueue.front());
        m_areaDeleteQueue.erase(m_areaDeleteQueue.begin());
        Trace("Delete Area \n");
    }
    g_lastDeleteTime = now;
}
