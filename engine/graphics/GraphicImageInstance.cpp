/*
 * Gives the pooled image instance its lifetime, its setters and its two ways of drawing. Render
 * and RenderCoolTime return at once without a loaded image, so the On* overrides and the helpers
 * they call dereference m_image and its texture unchecked. OnRender maps the image's rectangle
 * into texture coordinates and draws it as one quad scaled from the position. DrawCoolTimeFan
 * draws the part of that rectangle still cooling as a triangle fan round its centre.
 * SetImagePointer calls the OnSetImagePointer hook after the change, which the expanded instance
 * uses to recentre its origin.
 */
#include "engine/graphics/GraphicImageInstance.h"

#include <cmath>

#include "engine/base/Hash.h"
#include "engine/graphics/ImageQuad.h"
#include "engine/graphics/StateManager.h"

CDynamicPool<CGraphicImageInstance> CGraphicImageInstance::ms_pool;

CGraphicImageInstance::TType CGraphicImageInstance::Type() {
    static const TType type = GetStringCRC32("CGraphicImageInstance");
    return type;
}

CGraphicImageInstance* CGraphicImageInstance::New() { return ms_pool.Alloc(); }

// Destroy drops the image reference first, so a pooled object never keeps an image alive.
void CGraphicImageInstance::Delete(CGraphicImageInstance* instance) {
    if (!instance) return;
    instance->Destroy();
    ms_pool.Free(instance);
}

void CGraphicImageInstance::CreateSystem(uint32_t count) { ms_pool.Create(count); }

uint32_t CGraphicImageInstance::GetReservedCount() { return ms_pool.GetReservedCount(); }

void CGraphicImageInstance::DestroySystem() { ms_pool.Destroy(); }

CGraphicImageInstance::~CGraphicImageInstance() = default;

void CGraphicImageInstance::Destroy() {
    // Gives back the reference taken in SetImagePointer.
    m_image.Release();
    m_diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    m_position = D3DXVECTOR2(0.0f, 0.0f);
    m_scale = D3DXVECTOR2(1.0f, 1.0f);
}

void CGraphicImageInstance::SetImagePointer(CGraphicImage* image) {
    m_image.SetPointer(image);
    // The hook runs after the new pointer is set, so it sees the new image's size.
    OnSetImagePointer();
}

bool CGraphicImageInstance::IsEmpty() const { return m_image.IsNull() || m_image->IsEmpty(); }

void CGraphicImageInstance::Render() {
    if (!IsEmpty()) OnRender();
}

void CGraphicImageInstance::RenderCoolTime(float ratio) {
    if (!IsEmpty()) OnRenderCoolTime(ratio);
}

void CGraphicImageInstance::SetDiffuseColor(float r, float g, float b, float a) { m_diffuse = D3DXCOLOR(r, g, b, a); }

void CGraphicImageInstance::SetPosition(float x, float y) { m_position = D3DXVECTOR2(x, y); }

void CGraphicImageInstance::SetScale(float x, float y) { m_scale = D3DXVECTOR2(x, y); }

int32_t CGraphicImageInstance::GetWidth() const { return IsEmpty() ? 0 : m_image->GetWidth(); }

int32_t CGraphicImageInstance::GetHeight() const { return IsEmpty() ? 0 : m_image->GetHeight(); }

CGraphicTexture* CGraphicImageInstance::GetTexturePointer() const {
    return m_image.IsNull() ? nullptr : m_image->GetTexturePointer();
}

// Unlike GetTexturePointer there is no null check here; callers must have an image.
const CGraphicTexture& CGraphicImageInstance::GetTextureReference() const { return *m_image->GetTexturePointer(); }

bool CGraphicImageInstance::OnIsType(TType type) const { return type == Type(); }

DWORD CGraphicImageInstance::GetPackedDiffuse() const { return PackDiffuseColor(m_diffuse); }

void CGraphicImageInstance::DrawQuad(const SPDTVertex vertices[4]) const {
    DrawImageQuad(GetTextureReference().GetD3DTexture(), vertices);
}

void CGraphicImageInstance::OnRender() {
    const RECT& rect = *m_image->GetRectPointer();
    const CGraphicTexture& texture = GetTextureReference();
    const float textureWidth = static_cast<float>(texture.GetWidth());
    const float textureHeight = static_cast<float>(texture.GetHeight());
    const float width = static_cast<float>(m_image->GetWidth());
    const float height = static_cast<float>(m_image->GetHeight());

    // For example, rect (64, 0, 128, 64) on a 256x256 texture gives u from 0.25 to 0.5 and v from
    // 0 to 0.25.
    const float su = static_cast<float>(rect.left) / textureWidth;
    const float sv = static_cast<float>(rect.top) / textureHeight;
    const float eu = static_cast<float>(rect.right) / textureWidth;
    const float ev = static_cast<float>(rect.bottom) / textureHeight;
    // Half a pixel up and left puts texel centres on pixel centres.
    const float x0 = m_position.x - 0.5f;
    const float y0 = m_position.y - 0.5f;
    // Scale stretches from the position: width 64 at scale 2 puts x1 128 pixels right of x0, and a
    // negative scale flips the quad to the left.
    const float x1 = m_position.x + width * m_scale.x - 0.5f;
    const float y1 = m_position.y + height * m_scale.y - 0.5f;

    const DWORD diffuse = GetPackedDiffuse();
    const SPDTVertex vertices[4] = {
        {{x0, y0, 0.0f}, diffuse, {su, sv}},
        {{x1, y0, 0.0f}, diffuse, {eu, sv}},
        {{x0, y1, 0.0f}, diffuse, {su, ev}},
        {{x1, y1, 0.0f}, diffuse, {eu, ev}},
    };
    DrawQuad(vertices);
}

void CGraphicImageInstance::OnRenderCoolTime(float ratio) {
    const RECT& rect = *m_image->GetRectPointer();
    const CGraphicTexture& texture = GetTextureReference();
    const float textureWidth = static_cast<float>(texture.GetWidth());
    const float textureHeight = static_cast<float>(texture.GetHeight());
    DrawCoolTimeFan(ratio, 0.0f, static_cast<float>(rect.left) / textureWidth,
                    static_cast<float>(rect.top) / textureHeight, static_cast<float>(rect.right) / textureWidth,
                    static_cast<float>(rect.bottom) / textureHeight);
}

void CGraphicImageInstance::DrawCoolTimeFan(float ratio, float z, float su, float sv, float eu, float ev) const {
    if (!(ratio > 0.0f)) ratio = 0.0f;  // NaN counts as 0 too
    // A finished cool-down draws nothing.
    if (ratio >= 1.0f) return;

    // The fan covers the image's size at the position and ignores m_scale.
    const float halfWidth = static_cast<float>(m_image->GetWidth()) / 2.0f;
    const float halfHeight = static_cast<float>(m_image->GetHeight()) / 2.0f;
    const float mu = (su + eu) / 2.0f;
    const float mv = (sv + ev) / 2.0f;
    const float cx = m_position.x + halfWidth - 0.5f;
    const float cy = m_position.y + halfHeight - 0.5f;

    // The rim from the top-left corner counter-clockwise round to the top middle.
    struct SRim {
        float dx, dy, u, v;
    };
    const SRim rim[8] = {
        {-1, -1, su, sv}, {-1, 0, su, mv}, {-1, 1, su, ev}, {0, 1, mu, ev},
        {1, 1, eu, ev},   {1, 0, eu, mv},  {1, -1, eu, sv}, {0, -1, mu, sv},
    };
    const DWORD diffuse = GetPackedDiffuse();
    auto vertexAt = [&](float dx, float dy, float u, float v) {
        return SPDTVertex{{cx + dx * halfWidth, cy + dy * halfHeight, z}, diffuse, {u, v}};
    };

    // turns is how many of the eight rim steps remain. For example, ratio 0.3 gives 5.6, so whole
    // is 5 and fraction 0.6.
    const float turns = 8.0f - 8.0f * ratio;
    const int whole = static_cast<int>(turns);
    const float fraction = turns - static_cast<float>(whole);

    // Holds at most the hub, the start and 8 rim points (10 vertices). Ratio 0 gives 10 vertices
    // and 8 triangles; ratio 0.3 gives 8 vertices and 6 triangles.
    SPDTVertex vertices[11];
    uint32_t count = 0;
    // The fan's hub is the centre, followed by the top middle where the hand starts.
    vertices[count++] = SPDTVertex{{cx, cy, z}, diffuse, {mu, mv}};
    vertices[count++] = vertexAt(0.0f, -1.0f, mu, sv);
    for (int i = 0; i < whole; ++i) vertices[count++] = vertexAt(rim[i].dx, rim[i].dy, rim[i].u, rim[i].v);
    uint32_t triangles = static_cast<uint32_t>(whole);
    // The partial step lies between rim[whole − 1] and rim[whole]. For ratio 0.3 it runs from (1,
    // 1) to (1, 0) at 0.6, giving (1, 0.4); with whole 0 it runs from the top middle toward the
    // top-left corner.
    if (fraction > 0.0f) {
        const SRim& from = rim[(whole + 7) % 8];
        const SRim& to = rim[(whole + 8) % 8];
        auto lerp = [fraction](float a, float b) { return a + (b - a) * fraction; };
        vertices[count++] =
            vertexAt(lerp(from.dx, to.dx), lerp(from.dy, to.dy), lerp(from.u, to.u), lerp(from.v, to.v));
        ++triangles;
    }

    CStateManager* stateManager = CStateManager::InstancePtr();
    if (!stateManager) return;
    stateManager->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // Nothing is drawn when the vertices cannot be streamed; stage 1 is cleared so only the
    // image's texture is sampled.
    if (CGraphicBase::SetPDTStream(vertices, count)) {
        stateManager->SetTexture(0, GetTextureReference().GetD3DTexture());
        stateManager->SetTexture(1, nullptr);
        stateManager->SetVertexShader(CGraphicBase::PDT_VERTEX_FVF);
        stateManager->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, triangles);
    }
    stateManager->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
}
