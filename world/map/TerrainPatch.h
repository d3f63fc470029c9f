#pragma once
// A render patch: 16 x 16 cells (3200 units a side, 17 x 17 vertices) of one terrain, with its
// bounds, slope class and water triangles. Its vertices are either in a device vertex buffer
// (position and normal) or, with software tiling, in an array that also carries the colour
// software lighting computes. A patch proxy is a slot of the outdoor map's patch window that
// points at one terrain's patch.
#include <cstdint>
#include <vector>

#include "engine/graphics/GraphicVertexBuffer.h"
#include "platform/d3d8/D3DX8Math.h"

// The hardware terrain vertex (D3DFVF_XYZ | D3DFVF_NORMAL).
struct SHardwareTerrainVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
};
static_assert(sizeof(SHardwareTerrainVertex) == 24);

// The software-tiling terrain vertex: the colour is the lit colour.
struct SSoftwareTerrainVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    DWORD color = 0xFFFFFFFF;
};
static_assert(sizeof(SSoftwareTerrainVertex) == 28);

// A water vertex (D3DFVF_XYZ | D3DFVF_DIFFUSE): white with the depth as alpha.
struct SWaterVertex {
    D3DXVECTOR3 position;
    DWORD diffuse;
};
static_assert(sizeof(SWaterVertex) == 16);

class CTerrainPatch {
public:
    static constexpr int32_t kVerticesPerSide = 17;
    static constexpr int32_t kVertexCount = kVerticesPerSide * kVerticesPerSide;  // 289
    static constexpr DWORD kTerrainFVF = D3DFVF_XYZ | D3DFVF_NORMAL;
    static constexpr DWORD kWaterFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

    enum ESlopeClass : uint8_t {
        SLOPE_FLAT = 0,
        SLOPE_SLOPED = 1,
        SLOPE_STEEP = 2,
    };

    // The process-wide software-tiling switch: patches built while it is on keep a software
    // vertex array instead of a vertex buffer. On until the map manager copies its own flag
    // in when it makes a map object.
    static void SetSoftwareTiling(bool on) { ms_softwareTiling = on; }
    static bool IsSoftwareTiling() { return ms_softwareTiling; }

    CTerrainPatch() = default;
    CTerrainPatch(const CTerrainPatch&) = delete;
    CTerrainPatch& operator=(const CTerrainPatch&) = delete;

    // Releases the vertices; bounds, water, slope class and lighting key zeroed; needs update.
    void Clear();

    // Bounds: x and y in map orientation, z in world units.
    void SetBounds(float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
    float GetMinX() const { return m_minX; }
    float GetMaxX() const { return m_maxX; }
    float GetMinY() const { return m_minY; }
    float GetMaxY() const { return m_maxY; }
    float GetMinZ() const { return m_minZ; }
    float GetMaxZ() const { return m_maxZ; }

    bool IsWaterExist() const { return m_waterExist; }
    void SetWaterExist(bool exist) { m_waterExist = exist; }
    uint8_t GetSlopeClass() const { return m_slopeClass; }
    void SetSlopeClass(uint8_t slopeClass) { m_slopeClass = slopeClass; }
    bool NeedsUpdate() const { return m_needsUpdate; }
    void SetNeedsUpdate(bool needsUpdate) { m_needsUpdate = needsUpdate; }

    // The 289 vertices into a new write-only managed vertex buffer, or, with software tiling,
    // into the software array. A buffer that cannot be filled is not kept.
    void BuildTerrainVertexBuffer(const SHardwareTerrainVertex* vertices);
    // Three vertices per triangle; count is the vertex count.
    void BuildWaterVertexBuffer(const SWaterVertex* vertices, uint32_t count);

    // Colours the software vertices for a light and a material, unless they were lit for this
    // light version already.
    void SoftwarelightingTerrain(const D3DLIGHT8& light, const D3DMATERIAL8& material, uint32_t lightVersion);

    CGraphicVertexBuffer* GetTerrainVertexBuffer();
    CGraphicVertexBuffer* GetWaterVertexBuffer();
    uint32_t GetWaterFaceCount() const { return m_waterVertexCount / 3; }
    // The software vertices; null unless the patch was built with software tiling.
    SSoftwareTerrainVertex* GetSoftwareTerrainVertices();
    uint32_t GetLightingKey() const { return m_lightingKey; }

private:
    static bool ms_softwareTiling;

    float m_minX = 0.0f, m_maxX = 0.0f, m_minY = 0.0f, m_maxY = 0.0f, m_minZ = 0.0f, m_maxZ = 0.0f;
    bool m_waterExist = false;
    uint32_t m_waterVertexCount = 0;
    uint8_t m_slopeClass = SLOPE_FLAT;
    bool m_needsUpdate = true;
    uint32_t m_lightingKey = 0;
    CGraphicVertexBuffer m_terrainVertexBuffer;
    std::vector<SSoftwareTerrainVertex> m_softwareVertices;
    CGraphicVertexBuffer m_waterVertexBuffer;
};

class CTerrainPatchProxy {
public:
    static constexpr uint8_t kNoTerrain = 255;

    CTerrainPatchProxy() = default;
    virtual ~CTerrainPatchProxy() = default;

    // Not used, patch number 0, no terrain, no patch.
    void Clear();

    bool isUsed() const { return m_isUsed; }
    void SetUsed(bool used) { m_isUsed = used; }
    int16_t GetPatchNum() const { return m_patchNum; }
    void SetPatchNum(int16_t patchNum) { m_patchNum = patchNum; }
    uint8_t GetTerrainNum() const { return m_terrainNum; }
    void SetTerrainNum(uint8_t terrainNum) { m_terrainNum = terrainNum; }
    CTerrainPatch* GetTerrainPatchPtr() const { return m_patch; }
    void SetTerrainPatch(CTerrainPatch* patch) { m_patch = patch; }

    void SetCenterPosition(const D3DXVECTOR3& center) { m_center = center; }
    const D3DXVECTOR3& GetCenterPosition() const { return m_center; }
    // The centre is nearer than the radius in the ground plane.
    bool isIn(const D3DXVECTOR3& point, float radius) const;

    // Each null without a patch.
    CGraphicVertexBuffer* GetTerrainVertexBuffer() const;
    CGraphicVertexBuffer* GetWaterVertexBuffer() const;
    SSoftwareTerrainVertex* SoftwareTransformPatch_GetTerrainVertexDataPtr() const;
    // 0 without a patch.
    uint32_t GetWaterFaceCount() const;
    void SoftwarelightingTerrain(const D3DLIGHT8& light, const D3DMATERIAL8& material, uint32_t lightVersion);

private:
    bool m_isUsed = false;
    int16_t m_patchNum = 0;
    uint8_t m_terrainNum = kNoTerrain;
    CTerrainPatch* m_patch = nullptr;
    D3DXVECTOR3 m_center{0.0f, 0.0f, 0.0f};
};
