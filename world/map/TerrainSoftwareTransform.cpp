/*
 * Turns a patch's vertices into screen-space records on the processor. Each position goes through
 * the frame's view-projection and is divided by w; tile, splat-alpha and shadow coordinates come
 * from the world x and y. Fog and character-shadow values are added only when the patch asks for
 * them. TransformTerrainVertices runs the loop and calls TransformToScreen and TerrainFogAlpha for
 * each vertex.
 */
#include "world/map/TerrainSoftwareTransform.h"

#include "world/map/TerrainPatch.h"

namespace {

// The sector offsets put the shadow and splat coordinates a hair inside the sector's texels.
constexpr float kTexelNudge = 12.30769f;
constexpr float kTileScale = 0.0015625f;
constexpr float kSectorSize = 25600.0f;

// Keeps the red, green and blue bytes and replaces the top byte: 0x00FF8040 with alpha 0x80 gives
// 0x80FF8040.
DWORD WithAlpha(DWORD color, uint8_t alpha) { return (color & 0x00FFFFFF) | (static_cast<DWORD>(alpha) << 24); }

}  // namespace

float ProjectViewDepth(const D3DXMATRIX& projection, float distance) {
    // The point lies on the view axis at z = -distance, and TransformCoord divides by w, as
    // TransformToScreen does for its z.
    const D3DXVECTOR3 point(0.0f, 0.0f, -distance);
    D3DXVECTOR3 projected;
    D3DXVec3TransformCoord(&projected, &point, &projection);
    return projected.z;
}

D3DXVECTOR4 TransformToScreen(const STerrainTransformContext& context, const D3DXVECTOR3& position) {
    const D3DXVECTOR4 point(position.x, position.y, position.z, 1.0f);
    D3DXVECTOR4 t;
    D3DXVec4Transform(&t, &point, &context.viewProjection);
    const float rw = 1.0f / t.w;
    // Normalised x of -1 and 1 land on 0 and 2 × halfWidth; normalised y of 1 lands on 0 and -1 on
    // -2 × minusHalfHeight. The fourth component keeps 1/w, not w.
    return D3DXVECTOR4((t.x * rw + 1.0f) * context.halfWidth, (t.y * rw - 1.0f) * context.minusHalfHeight, t.z * rw,
                       rw);
}

uint8_t TerrainFogAlpha(const STerrainTransformContext& context, float screenZ) {
    // A zero range turns fog into a step at the far depth.
    if (context.inverseDepthRange == 0.0f) return screenZ < context.zFar ? 255 : 0;
    // For example, zFar 1, inverseDepthRange 2 and screenZ 0.75 give f = 0.5 and alpha 127.
    const float f = (context.zFar - screenZ) * context.inverseDepthRange;
    if (!(f >= 0.0f)) return 0;  // NaN (a vertex on the eye plane) fogs fully
    if (f > 1.0f) return 255;
    return static_cast<uint8_t>(f * 255.0f);
}

void TransformTerrainVertices(const STerrainTransformContext& context, const STerrainPatchTransform& patch,
                              const SSoftwareTerrainVertex* vertices, uint32_t count, STerrainTransformedVertex* out) {
    const float h = patch.patchTextureScale;
    // The sector offset in map units: y adds the sector index where x subtracts it, which matches
    // the negated V coordinates below.
    const float ox = h * kTexelNudge - static_cast<float>(patch.sectorX) * kSectorSize;
    const float oy = h * kTexelNudge + static_cast<float>(patch.sectorY) * kSectorSize;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Without a matrix, the identity leaves the alpha coordinates at position plus offset. Only
    // the scale (_11, _22) and translation (_41, _42) terms are read.
    const D3DXMATRIX& alpha = patch.splatAlphaMatrix ? *patch.splatAlphaMatrix : identity;
    for (uint32_t i = 0; i < count; ++i) {
        const D3DXVECTOR3& p = vertices[i].position;
        STerrainTransformedVertex& v = out[i];
        v.position = TransformToScreen(context, p);
        v.tileU = p.x * kTileScale;
        v.tileV = p.y * -kTileScale;
        v.alphaU = (p.x + ox) * alpha._11 + alpha._41;
        v.alphaV = (p.y + oy) * alpha._22 + alpha._42;
        v.shadowU = (p.x + ox) * h * 0.125f;
        v.shadowV = (p.y + oy) * h * -0.125f;
        if (patch.inFogBand) {
            const uint8_t fog = TerrainFogAlpha(context, v.position.z);
            // Inside the fog band both colours carry the fog alpha; outside it, specular is opaque
            // white.
            v.diffuse = v.specular = WithAlpha(vertices[i].color, fog);
        } else {
            v.diffuse = vertices[i].color;
            v.specular = 0xFFFFFFFF;
        }
        if (patch.characterShadow) {
            D3DXVECTOR3 shadow;
            D3DXVec3TransformCoord(&shadow, &p, &context.characterShadowMatrix);
            v.characterShadowU = shadow.x;
            v.characterShadowV = shadow.y;
        } else {
            v.characterShadowU = v.characterShadowV = 0.0f;
        }
    }
}
