/*
 * Extends the image instance's drawing with a rotation about an origin, a rendering rectangle that
 * grows or shrinks the quad and its texture window, a depth, and a blend mode. OnRender and
 * OnRenderCoolTime both take their texture coordinates from GetExpandedTextureRect. Both wrap the
 * draw in BeginRenderingMode and EndRenderingMode, which save and restore the blend states as a
 * pair. Setting a non-empty image recentres the origin, so a SetOrigin made before SetImagePointer
 * is overwritten. Instances come from a pool of this class's own, separate from the base class's
 * pool.
 */
#include "engine/graphics/GraphicExpandedImageInstance.h"

#include <cmath>

#include "engine/base/Hash.h"
#include "engine/graphics/StateManager.h"

CDynamicPool<CGraphicExpandedImageInstance> CGraphicExpandedImageInstance::ms_pool;

CGraphicExpandedImageInstance::TType CGraphicExpandedImageInstance::Type() {
    static const TType type = GetStringCRC32("CGraphicExpandedImageInstance");
    return type;
}

CGraphicExpandedImageInstance* CGraphicExpandedImageInstance::New() { return ms_pool.Alloc(); }

void CGraphicExpandedImageInstance::Delete(CGraphicExpandedImageInstance* instance) {
    if (!instance) return;
    // Destroy runs before the object returns to the pool, so a reused instance starts from
    // defaults and holds no image reference.
    instance->Destroy();
    ms_pool.Free(instance);
}

void CGraphicExpandedImageInstance::DestroySystem() { ms_pool.Destroy(); }

CGraphicExpandedImageInstance::~CGraphicExpandedImageInstance() = default;

void CGraphicExpandedImageInstance::Destroy() {
    CGraphicImageInstance::Destroy();
    m_origin = D3DXVECTOR2(0.0f, 0.0f);
    m_rotation = 0.0f;
    m_scale = D3DXVECTOR2(1.0f, 1.0f);
    m_renderingRect = RECT{0, 0, 0, 0};
    m_renderingMode = RENDERING_MODE_NORMAL;
    m_depth = 0.0f;
}

void CGraphicExpandedImageInstance::SetOrigin(float x, float y) { m_origin = D3DXVECTOR2(x, y); }

void CGraphicExpandedImageInstance::SetRotation(float degrees) { m_rotation = degrees; }

void CGraphicExpandedImageInstance::SetRenderingMode(uint32_t mode) { m_renderingMode = mode; }

void CGraphicExpandedImageInstance::SetRenderingRect(float left, float top, float right, float bottom) {
    // An empty instance keeps its old rectangle, since its width and height would read as 0.
    if (IsEmpty()) return;
    const float width = static_cast<float>(GetWidth());
    const float height = static_cast<float>(GetHeight());
    // Scripts give the fractions: a value whose product leaves the 32-bit range counts as 0.
    auto pixels = [](float product) {
        // For example, on a 64x32 image the fractions (0.25, 0.5, 0.1, 0) store left 16, top 16,
        // right 6 (6.4 truncated) and bottom 0; NaN and infinite products also give 0.
        return std::isfinite(product) && std::fabs(product) < 2147483520.0f ? static_cast<LONG>(product) : 0;
    };
    // Left and top grow the quad up and left, right and bottom grow it down and right; negative
    // values shrink it.
    m_renderingRect = RECT{pixels(width * left), pixels(height * top), pixels(width * right), pixels(height * bottom)};
}

void CGraphicExpandedImageInstance::OnSetImagePointer() {
    if (IsEmpty()) return;
    // The image's centre, for example (32, 16) for a 64x32 image; only the rotated path of
    // OnRender places vertices from it.
    m_origin = D3DXVECTOR2(static_cast<float>(GetWidth()) / 2.0f, static_cast<float>(GetHeight()) / 2.0f);
}

bool CGraphicExpandedImageInstance::OnIsType(TType type) const {
    // Also matches every type the base matches, so IsType on an expanded instance is true for
    // CGraphicImageInstance::Type() as well.
    return type == Type() || CGraphicImageInstance::OnIsType(type);
}

// Needs a non-empty image. For example, rect (0, 0, 64, 32) on a 256x256 texture with rendering
// rect (16, 16, 6, 0) gives su = sv = -16/256 = -0.0625, eu = 70/256 and ev = 32/256 = 0.125.
void CGraphicExpandedImageInstance::GetExpandedTextureRect(float* su, float* sv, float* eu, float* ev) const {
    const RECT& rect = *m_image->GetRectPointer();
    const CGraphicTexture& texture = GetTextureReference();
    const float textureWidth = static_cast<float>(texture.GetWidth());
    const float textureHeight = static_cast<float>(texture.GetHeight());
    *su = static_cast<float>(rect.left - m_renderingRect.left) / textureWidth;
    *sv = static_cast<float>(rect.top - m_renderingRect.top) / textureHeight;
    *eu = static_cast<float>(rect.right + m_renderingRect.right) / textureWidth;
    *ev = static_cast<float>(rect.bottom + m_renderingRect.bottom) / textureHeight;
}

// Screen modes give src*(1-dst) + dst, which brightens; modulate gives dst*src, a multiply. True
// only when the two states were saved, which tells EndRenderingMode to restore exactly those.
bool CGraphicExpandedImageInstance::BeginRenderingMode() const {
    CStateManager* stateManager = CStateManager::InstancePtr();
    if (!stateManager) return false;
    switch (m_renderingMode) {
        case RENDERING_MODE_SCREEN:
        case RENDERING_MODE_SCREEN2:
            stateManager->SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_INVDESTCOLOR);
            stateManager->SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            return true;
        case RENDERING_MODE_MODULATE:
            stateManager->SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            stateManager->SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
            return true;
        default:
            return false;
    }
}

void CGraphicExpandedImageInstance::EndRenderingMode(bool restore) const {
    CStateManager* stateManager = CStateManager::InstancePtr();
    // With restore false nothing was pushed, so nothing is popped.
    if (!stateManager || !restore) return;
    stateManager->RestoreRenderState(D3DRS_SRCBLEND);
    stateManager->RestoreRenderState(D3DRS_DESTBLEND);
}

void CGraphicExpandedImageInstance::OnRender() {
    CStateManager* stateManager = CStateManager::InstancePtr();
    if (!stateManager) return;
    float su, sv, eu, ev;
    GetExpandedTextureRect(&su, &sv, &eu, &ev);
    const float width = static_cast<float>(m_image->GetWidth());
    const float height = static_cast<float>(m_image->GetHeight());
    const DWORD diffuse = GetPackedDiffuse();

    SPDTVertex vertices[4];
    // Unrotated, the quad is the scaled image widened by the rendering rectangle. For example, at
    // x = 100 with left 16, width 64 at scale 1 and right 6, x0 = 83.5 and x1 = 169.5.
    if (m_rotation == 0.0f) {
        const float x0 = m_position.x - 0.5f - static_cast<float>(m_renderingRect.left);
        const float y0 = m_position.y - 0.5f - static_cast<float>(m_renderingRect.top);
        const float x1 = m_position.x - 0.5f + width * m_scale.x + static_cast<float>(m_renderingRect.right);
        const float y1 = m_position.y - 0.5f + height * m_scale.y + static_cast<float>(m_renderingRect.bottom);
        vertices[0] = {{x0, y0, m_depth}, diffuse, {su, sv}};
        vertices[1] = {{x1, y0, m_depth}, diffuse, {eu, sv}};
        vertices[2] = {{x0, y1, m_depth}, diffuse, {su, ev}};
        vertices[3] = {{x1, y1, m_depth}, diffuse, {eu, ev}};
        // A mirrored quad turns the other way round.
        if ((m_scale.x > 0.0f && m_scale.y < 0.0f) || (m_scale.x < 0.0f && m_scale.y > 0.0f)) {
            // With both scales negative the winding is unchanged, so culling switches to CCW only
            // when exactly one axis is negative.
            stateManager->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        }
    } else {
        // Rotated, the corners sit around the centre position + origin, and the rendering
        // rectangle does not move them; it still widens the texture window through su..ev.
        const float halfWidth = width / 2.0f * m_scale.x;
        const float halfHeight = height / 2.0f * m_scale.y;
        const float cx = m_position.x - 0.5f + m_origin.x;
        const float cy = m_position.y - 0.5f + m_origin.y;
        // Degrees to radians (π/180).
        const float radians = m_rotation * 0.017453292f;
        const double cosine = std::cos(static_cast<double>(radians));
        const double sine = std::sin(static_cast<double>(radians));
        const float corners[4][2] = {
            {-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {-halfWidth, halfHeight}, {halfWidth, halfHeight}};
        const float uv[4][2] = {{su, sv}, {eu, sv}, {su, ev}, {eu, ev}};
        for (int i = 0; i < 4; ++i) {
            const double lx = corners[i][0], ly = corners[i][1];
            // The corner is rotated as x' = cx + x·cos − y·sin, y' = cy + x·sin + y·cos. At 90°
            // the corner (−32, −16) lands at (cx + 16, cy − 32).
            vertices[i] = {{static_cast<float>(cx + lx * cosine - ly * sine),
                            static_cast<float>(cy + lx * sine + ly * cosine), m_depth},
                           diffuse,
                           {uv[i][0], uv[i][1]}};
        }
    }

    // The blend is set after the vertices are built and undone right after the draw, so it reaches
    // only this quad.
    const bool restore = BeginRenderingMode();
    DrawQuad(vertices);
    EndRenderingMode(restore);
    // Culling returns to CW after every draw, undoing the CCW set for a mirrored quad.
    stateManager->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
}

void CGraphicExpandedImageInstance::OnRenderCoolTime(float ratio) {
    float su, sv, eu, ev;
    GetExpandedTextureRect(&su, &sv, &eu, &ev);
    // The fan uses the widened texture window but the base's unscaled, image-sized geometry at
    // this depth; the mode's blend applies to it as it does to the quad.
    const bool restore = BeginRenderingMode();
    DrawCoolTimeFan(ratio, m_depth, su, sv, eu, ev);
    EndRenderingMode(restore);
}
