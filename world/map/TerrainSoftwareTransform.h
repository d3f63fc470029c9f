#pragma once
// The processor's half of software tiling: a patch's lit vertices turned into pre-transformed
// vertices (screen position and 1/w) with their tile, splat-alpha, shadow and character-shadow
// coordinates, and, inside the fog band, a fog factor carried in the alpha of both colours.
// No device is touched here; the renderer copies the records into its ring buffers.
#include <cstdint>

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3DX8Math.h"

struct SSoftwareTerrainVertex;

// What one frame's transforms share (built once per frame by the software renderer).
struct STerrainTransformContext {
    DWORD fogColor = 0xFFFFFFFF;
    float fogNear = 0.0f;
    float fogFar = 0.0f;
    float halfWidth = 0.0f;
    float minusHalfHeight = 0.0f;
    D3DXMATRIX projection;
    D3DXMATRIX viewProjection;
    // The position of the last map update in map orientation (y positive, as the patch centres).
    D3DXVECTOR3 updatePosition{0.0f, 0.0f, 0.0f};
    D3DXMATRIX characterShadowMatrix;
    D3DLIGHT8 light{};
    D3DMATERIAL8 material{};
    // Projected depths of the fog's near and far distances on the view axis.
    float zNear = 0.0f;
    float zFar = 0.0f;
    float inverseDepthRange = 0.0f;
};

// One transformed vertex: everything the layer and shadow draws take from it.
struct STerrainTransformedVertex {
    D3DXVECTOR4 position;  // screen x, y, z and 1/w
    DWORD diffuse;
    DWORD specular;
    float tileU, tileV;
    float alphaU, alphaV;
    float shadowU, shadowV;
    float characterShadowU, characterShadowV;
};

// The record of the large ring: position, two colours and two coordinate pairs (40 bytes).
struct STerrainTLVertex {
    D3DXVECTOR4 position;
    DWORD diffuse;
    DWORD specular;
    float u0, v0;
    float u1, v1;
};
static_assert(sizeof(STerrainTLVertex) == 40);
constexpr DWORD kTerrainTLVertexFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
// The record of the small ring: the position alone (16 bytes).
static_assert(sizeof(D3DXVECTOR4) == 16);
constexpr DWORD kTerrainPositionFVF = D3DFVF_XYZRHW;

// Projected depth of a point on the view axis at the distance (through the projection, / w).
float ProjectViewDepth(const D3DXMATRIX& projection, float distance);

// The screen position and 1/w of a world position.
D3DXVECTOR4 TransformToScreen(const STerrainTransformContext& context, const D3DXVECTOR3& position);

// The per-patch inputs beyond the context: the sector, the outdoor map's splat-alpha matrix and
// its patch texture scale.
struct STerrainPatchTransform {
    int32_t sectorX = 0;
    int32_t sectorY = 0;
    const D3DXMATRIX* splatAlphaMatrix = nullptr;
    float patchTextureScale = 1.0f / 3200.0f;
    bool inFogBand = false;
    bool characterShadow = false;
};

// Transforms `count` vertices into `out`.
void TransformTerrainVertices(const STerrainTransformContext& context, const STerrainPatchTransform& patch,
                              const SSoftwareTerrainVertex* vertices, uint32_t count, STerrainTransformedVertex* out);

// The fog alpha of a screen depth: 0 at or past the far depth, 255 at or before the near one.
uint8_t TerrainFogAlpha(const STerrainTransformContext& context, float screenZ);
