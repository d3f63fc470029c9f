// Building a terrain's render patches from its heights, normals and water.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "world/map/Terrain.h"

namespace {

// Stored normal bytes back to a unit-length vector in world orientation.
constexpr float kNormalScale = 0.007874f;
// For a unit normal, z is the cosine of the tilt from level, so below 0.5 the ground leans more
// than 60 degrees and counts as steep.
constexpr float kSteepBelow = 0.5f;
// From 0.5 up to this it counts as sloped; at or above it, flat.
constexpr float kSlopedBelow = 0.8660254f;
// Water deeper than this share of the depth range is drawn as the deepest.
constexpr float kMaxDepthShare = 0.8f;

}  // namespace

void CTerrain::CalculateAllPatches() {
    for (int32_t py = 0; py < kPatchesPerSide; ++py)
        for (int32_t px = 0; px < kPatchesPerSide; ++px) CalculatePatch(px, py);
}

void CTerrain::CalculatePatch(int32_t px, int32_t py) {
    CTerrainPatch* patch = GetPatch(px, py);
    if (!patch || !patch->NeedsUpdate()) return;
    // Drops the old buffers, water count and lighting key and resets the slope class to flat,
    // which the slope test below only overrides.
    patch->Clear();

    const float sectorX = static_cast<float>(m_sectorX) * kSectorSize;
    const float sectorY = static_cast<float>(m_sectorY) * kSectorSize;
    const float patchSize = static_cast<float>(kCellsPerPatch * kCellSize);
    const float minX = sectorX + static_cast<float>(px) * patchSize;
    const float minY = sectorY + static_cast<float>(py) * patchSize;
    float minZ = 999999.0f, maxZ = -999999.0f;

    std::array<SHardwareTerrainVertex, CTerrainPatch::kVertexCount> vertices;
    int32_t flat = 0, sloped = 0, steep = 0;
    size_t v = 0;
    // Inclusive bounds give 17 rows of 17 vertices, sharing the edge row and column with
    // neighbouring patches; row-major order puts vertex (i, j) at j × 17 + i, as the index lists
    // expect.
    for (int32_t j = py * kCellsPerPatch; j <= (py + 1) * kCellsPerPatch; ++j) {
        for (int32_t i = px * kCellsPerPatch; i <= (px + 1) * kCellsPerPatch; ++i) {
            SHardwareTerrainVertex& vertex = vertices[v++];
            const float z = static_cast<float>(GetRawHeight(i, j)) * m_heightScale;
            // World y is the negated map y; the bounds set below stay in map orientation.
            vertex.position = D3DXVECTOR3(sectorX + static_cast<float>(i * kCellSize),
                                          -(sectorY + static_cast<float>(j * kCellSize)), z);
            // Three signed bytes per normal-map entry; only x flips sign.
            const int8_t* normal = &m_normalMap[(j * kNormalMapSide + i) * 3];
            vertex.normal = D3DXVECTOR3(-normal[0] * kNormalScale, normal[1] * kNormalScale, normal[2] * kNormalScale);
            if (vertex.normal.z < kSteepBelow)
                ++steep;
            else if (vertex.normal.z < kSlopedBelow)
                ++sloped;
            else
                ++flat;
            minZ = std::min(minZ, z);
            maxZ = std::max(maxZ, z);
        }
    }

    // Water: two triangles over each cell under a layer, each corner as opaque as the water is
    // deep there (up to 80% of the depth range).
    std::vector<SWaterVertex> water;
    const float range = m_waterDepthRange;
    // Water covers cells, not vertices: 16 per side with exclusive bounds, clipped to the water
    // map.
    for (int32_t j = py * kCellsPerPatch; j < (py + 1) * kCellsPerPatch && j < kWaterMapSide; ++j) {
        for (int32_t i = px * kCellsPerPatch; i < (px + 1) * kCellsPerPatch && i < kWaterMapSide; ++i) {
            const uint8_t id = m_waterMap[j * kWaterMapSide + i];
            // Skipped: cells without water, ids past the terrain's water count, and layers whose
            // height is -1.
            if (id == kNoWater || id >= m_numWater || m_waterHeights[id] == -1) continue;
            const int32_t layer = m_waterHeights[id];
            const int32_t corners[4][2] = {{i, j}, {i + 1, j}, {i, j + 1}, {i + 1, j + 1}};
            DWORD colors[4];
            bool visible = false;
            for (int k = 0; k < 4; ++k) {
                // 64-bit so the subtraction cannot overflow; ground above the water gives a
                // negative depth, clamped to 0 below.
                const int64_t rawDepth = static_cast<int64_t>(layer) - GetRawHeight(corners[k][0], corners[k][1]);
                const float depth = std::clamp(static_cast<float>(rawDepth), 0.0f, kMaxDepthShare * range);
                // Example: range 100 and depth 40 give floor(0.4 × 255) = 102; a depth of 90 is
                // clamped to 80 and gives about 204. A zero range gives 0.
                const DWORD alpha = range > 0.0f ? static_cast<DWORD>(std::floor(depth / range * 255.0f)) : 0;
                visible = visible || alpha != 0;
                // alpha << 24 has its low 24 bits clear, so + acts as a bitwise or with white.
                colors[k] = (alpha << 24) + 0xFFFFFF;
            }
            // A cell whose four corners are all fully transparent adds no triangles.
            if (!visible) continue;
            const float x = sectorX + static_cast<float>(i * kCellSize);
            const float y = sectorY + static_cast<float>(j * kCellSize);
            const float z = static_cast<float>(layer) * m_heightScale;
            const float step = static_cast<float>(kCellSize);
            const SWaterVertex v00{D3DXVECTOR3(x, -y, z), colors[0]};
            const SWaterVertex v10{D3DXVECTOR3(x + step, -y, z), colors[1]};
            const SWaterVertex v01{D3DXVECTOR3(x, -y - step, z), colors[2]};
            const SWaterVertex v11{D3DXVECTOR3(x + step, -y - step, z), colors[3]};
            // Triangles (i,j)-(i,j+1)-(i+1,j) and (i+1,j)-(i,j+1)-(i+1,j+1), turning the same way
            // as the first triangle of the terrain index lists.
            water.insert(water.end(), {v00, v01, v10, v10, v01, v11});
        }
    }

    // Flat stays unless it fails to beat both other counts; then steep wins only with strictly
    // more vertices than sloped, e.g. 100 flat, 100 sloped, 89 steep gives sloped.
    if (flat <= std::max(sloped, steep))
        patch->SetSlopeClass(steep > sloped ? CTerrainPatch::SLOPE_STEEP : CTerrainPatch::SLOPE_SLOPED);
    patch->SetBounds(minX, minX + patchSize, minY, minY + patchSize, minZ, maxZ);
    patch->SetWaterExist(!water.empty());
    patch->BuildTerrainVertexBuffer(vertices.data());
    // No water buffer for an empty list; Clear already released the old one and zeroed the face
    // count.
    if (!water.empty()) patch->BuildWaterVertexBuffer(water.data(), static_cast<uint32_t>(water.size()));
    patch->SetNeedsUpdate(false);
}
