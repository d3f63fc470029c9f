/*
 * Builds and holds one render patch's vertices, plus the proxy slots that reach a patch through a
 * pointer. The terrain vertices go into a write-only managed vertex buffer or, when the shared
 * software-tiling switch is on at build time, into an array whose colours SoftwarelightingTerrain
 * recomputes only when the light version changes. Each proxy call forwards to its patch and gives
 * null or 0 when it points at none.
 */
#include "world/map/TerrainPatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Fills a new write-only managed buffer; a buffer that cannot be filled is destroyed, so nothing
// is ever drawn from undefined contents.
bool FillVertexBuffer(CGraphicVertexBuffer& buffer, const void* vertices, uint32_t count, DWORD fvf, size_t stride) {
    if (!buffer.Create(static_cast<int32_t>(count), fvf, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED)) return false;
    void* data = nullptr;
    if (!buffer.Lock(&data)) {
        buffer.Destroy();
        return false;
    }
    // Copies count × stride bytes, so vertices must hold at least count records of that stride.
    std::memcpy(data, vertices, count * stride);
    if (!buffer.Unlock()) {
        buffer.Destroy();
        return false;
    }
    return true;
}

// value truncated into 0..limit (NaN gives 0).
int32_t TruncateInto(float value, int32_t limit) {
    // Negatives and NaN both fail value > 0; otherwise 127.9 gives 127, and 300 with limit 255
    // gives 255.
    if (!(value > 0.0f)) return 0;
    return value >= static_cast<float>(limit) ? limit : static_cast<int32_t>(value);
}

// A channel of a colour record (0 red, 1 green, 2 blue).
float Channel(const D3DCOLORVALUE& color, int channel) {
    return channel == 0 ? color.r : channel == 1 ? color.g : color.b;
}

}  // namespace

bool CTerrainPatch::ms_softwareTiling = true;

void CTerrainPatch::Clear() {
    m_terrainVertexBuffer.Destroy();
    m_waterVertexBuffer.Destroy();
    m_softwareVertices.clear();
    m_softwareVertices.shrink_to_fit();
    m_minX = m_maxX = m_minY = m_maxY = m_minZ = m_maxZ = 0.0f;
    m_waterExist = false;
    m_waterVertexCount = 0;
    // The patch builder only ever sets a sloped or steep class, so a rebuilt patch that is mostly
    // flat relies on this reset.
    m_slopeClass = SLOPE_FLAT;
    m_lightingKey = 0;
    m_needsUpdate = true;
}

void CTerrainPatch::SetBounds(float minX, float maxX, float minY, float maxY, float minZ, float maxZ) {
    m_minX = minX;
    m_maxX = maxX;
    m_minY = minY;
    m_maxY = maxY;
    m_minZ = minZ;
    m_maxZ = maxZ;
}

void CTerrainPatch::BuildTerrainVertexBuffer(const SHardwareTerrainVertex* vertices) {
    if (ms_softwareTiling) {
        m_softwareVertices.resize(kVertexCount);
        for (int32_t i = 0; i < kVertexCount; ++i) {
            m_softwareVertices[i].position = vertices[i].position;
            m_softwareVertices[i].normal = vertices[i].normal;
            // White until SoftwarelightingTerrain runs with a new light version.
            m_softwareVertices[i].color = 0xFFFFFFFF;
        }
        return;
    }
    FillVertexBuffer(m_terrainVertexBuffer, vertices, kVertexCount, kTerrainFVF, sizeof(SHardwareTerrainVertex));
}

void CTerrainPatch::BuildWaterVertexBuffer(const SWaterVertex* vertices, uint32_t count) {
    // Zeroed first, so an empty list or a failed fill leaves no faces to draw; a count of 0 leaves
    // the water buffer untouched.
    m_waterVertexCount = 0;
    if (count == 0) return;
    if (FillVertexBuffer(m_waterVertexBuffer, vertices, count, kWaterFVF, sizeof(SWaterVertex)))
        m_waterVertexCount = count;
}

void CTerrainPatch::SoftwarelightingTerrain(const D3DLIGHT8& light, const D3DMATERIAL8& material,
                                            uint32_t lightVersion) {
    // The key is the last light version lit for, so a changed light or material under the same
    // version is not picked up.
    if (lightVersion == m_lightingKey) return;
    m_lightingKey = lightVersion;
    // Each channel's ambient part and the diffuse part on top of it stay within one byte, so a
    // bright light saturates instead of carrying into the next channel.
    int32_t ambient[3], diffuse[3];
    // Example for red: light ambient 0.2, material ambient 1 and no emissive give 51; light and
    // material diffuse 1 give 255, cut to 255 − 51 = 204.
    for (int c = 0; c < 3; ++c) {
        const float a =
            (Channel(light.Ambient, c) * Channel(material.Ambient, c) + Channel(material.Emissive, c)) * 255.0f;
        ambient[c] = TruncateInto(a, 255);
        diffuse[c] = TruncateInto(Channel(light.Diffuse, c) * Channel(material.Diffuse, c) * 255.0f, 255 - ambient[c]);
    }
    for (SSoftwareTerrainVertex& vertex : m_softwareVertices) {
        // The absolute value lights both faces alike; a normal a little longer than one unit is
        // capped by the truncation below.
        const float k = std::fabs(D3DXVec3Dot(&vertex.normal, reinterpret_cast<const D3DXVECTOR3*>(&light.Direction)));
        // k in 24-bit fixed point: k = 0.5 gives 8388607.
        const uint64_t f = static_cast<uint64_t>(TruncateInto(k * 16777215.0f, 16777215));
        DWORD color = 0xFF000000;
        for (int c = 0; c < 3; ++c) {
            // Because f < 2^24 the diffuse share stays below diffuse[c], so value fits one byte:
            // ambient 51, diffuse 204 and f 8388607 give 51 + 101 = 152.
            const uint64_t value = static_cast<uint64_t>(ambient[c]) + ((static_cast<uint64_t>(diffuse[c]) * f) >> 24);
            // Shifts of 16, 8 and 0 put red, green and blue under the opaque alpha byte.
            color |= static_cast<DWORD>(value) << (16 - 8 * c);
        }
        vertex.color = color;
    }
}

CGraphicVertexBuffer* CTerrainPatch::GetTerrainVertexBuffer() { return &m_terrainVertexBuffer; }

CGraphicVertexBuffer* CTerrainPatch::GetWaterVertexBuffer() { return &m_waterVertexBuffer; }

SSoftwareTerrainVertex* CTerrainPatch::GetSoftwareTerrainVertices() {
    // An empty array, as after Clear, gives null.
    return m_softwareVertices.empty() ? nullptr : m_softwareVertices.data();
}

void CTerrainPatchProxy::Clear() {
    m_isUsed = false;
    m_patchNum = 0;
    m_terrainNum = kNoTerrain;
    m_patch = nullptr;
}

bool CTerrainPatchProxy::isIn(const D3DXVECTOR3& point, float radius) const {
    const float dx = m_center.x - point.x;
    const float dy = m_center.y - point.y;
    // Only x and y count, so height is ignored; a point exactly at the radius is outside.
    return dx * dx + dy * dy < radius * radius;
}

CGraphicVertexBuffer* CTerrainPatchProxy::GetTerrainVertexBuffer() const {
    return m_patch ? m_patch->GetTerrainVertexBuffer() : nullptr;
}

CGraphicVertexBuffer* CTerrainPatchProxy::GetWaterVertexBuffer() const {
    return m_patch ? m_patch->GetWaterVertexBuffer() : nullptr;
}

SSoftwareTerrainVertex* CTerrainPatchProxy::SoftwareTransformPatch_GetTerrainVertexDataPtr() const {
    return m_patch ? m_patch->GetSoftwareTerrainVertices() : nullptr;
}

uint32_t CTerrainPatchProxy::GetWaterFaceCount() const { return m_patch ? m_patch->GetWaterFaceCount() : 0; }

void CTerrainPatchProxy::SoftwarelightingTerrain(const D3DLIGHT8& light, const D3DMATERIAL8& material,
                                                 uint32_t lightVersion) {
    if (m_patch) m_patch->SoftwarelightingTerrain(light, material, lightVersion);
}
