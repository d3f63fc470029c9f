/*
 * Owns a colour texture made with render-target usage and a separate depth-stencil surface of the
 * same size. Create stores the size and formats and builds both surfaces; ReleaseTextures tears
 * them down, and CreateTextures rebuilds them from the kept values. SetRenderTarget and
 * ResetRenderTarget work as a pair: the first keeps the device's current colour and depth surfaces
 * in the saved fields, holding a reference on each, and switches the device to this object's
 * surfaces; the second hands the saved surfaces back and drops those references. Render draws the
 * top-left part of the texture as a 2D quad over the rendering rectangle through DrawImageQuad.
 */
#include "engine/graphics/GraphicRenderTargetTexture.h"

#include "engine/graphics/ImageQuad.h"

namespace {

// Calls the COM-style Release and nulls the pointer, so a second call on the same field, or a call
// on a null field, does nothing.
template <typename T>
void ReleaseAndForget(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

// Passing no rectangles clears the whole target; D3DCLEAR_STENCIL is not among the flags, so the
// stencil buffer is left as it is.
void ClearRenderTargetAndDepth() {
    if (CGraphicBase::Device) CGraphicBase::Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

CGraphicRenderTargetTexture::~CGraphicRenderTargetTexture() { ReleaseTextures(); }

// Releasing first means a second Create on the same object replaces the old surfaces instead of
// keeping them. The new size and formats are stored even when creation then fails, so a later
// CreateTextures retries with them.
bool CGraphicRenderTargetTexture::Create(int32_t width, int32_t height, D3DFORMAT colorFormat, D3DFORMAT depthFormat) {
    ReleaseTextures();
    m_width = width;
    m_height = height;
    m_colorFormat = colorFormat;
    m_depthFormat = depthFormat;
    return CreateTextures();
}

// The depth surface is only attempted after the colour texture succeeds; a false result from the
// depth step leaves the colour texture in place.
bool CGraphicRenderTargetTexture::CreateTextures() {
    if (!CreateColorTexture()) return false;
    return CreateDepthTexture();
}

bool CGraphicRenderTargetTexture::CreateColorTexture() {
    // A zero or negative size is refused before the cast to UINT, where -1 would become a huge
    // width.
    if (!Device || m_width <= 0 || m_height <= 0) return false;
    D3DPtr<IDirect3DTexture8> texture;
    // One mip level in the default pool, as render targets require, so the texture does not
    // survive a device reset and must be made again through CreateTextures.
    if (FAILED(Device->CreateTexture(static_cast<UINT>(m_width), static_cast<UINT>(m_height), 1, D3DUSAGE_RENDERTARGET,
                                     m_colorFormat, D3DPOOL_DEFAULT, texture.Receive()))) {
        return false;
    }
    SetD3DTexture(texture.Get());
    // The older colour surface is released before GetSurfaceLevel overwrites its pointer.
    ReleaseAndForget(m_colorSurface);
    if (FAILED(texture->GetSurfaceLevel(0, &m_colorSurface))) {
        m_colorSurface = nullptr;
        return false;
    }
    // The object counts as non-empty only once both the texture and its level-0 surface exist.
    m_empty = false;
    return true;
}

// Width and height are not checked again here: only CreateTextures calls this, and it does so
// after CreateColorTexture, which checks them, has succeeded.
bool CGraphicRenderTargetTexture::CreateDepthTexture() {
    if (!Device) return false;
    ReleaseAndForget(m_depthSurface);
    // No multisampling, to match the single-sample colour texture that this depth surface is bound
    // with.
    if (FAILED(Device->CreateDepthStencilSurface(static_cast<UINT>(m_width), static_cast<UINT>(m_height), m_depthFormat,
                                                 D3DMULTISAMPLE_NONE, &m_depthSurface))) {
        m_depthSurface = nullptr;
        return false;
    }
    return true;
}

void CGraphicRenderTargetTexture::ReleaseTextures() {
    // Device objects of the base class go first, then this class's four surface references and the
    // rectangle; the size and formats stay for CreateTextures.
    DestroyDeviceObjects();
    Reset();
}

void CGraphicRenderTargetTexture::Reset() {
    ReleaseAndForget(m_colorSurface);
    ReleaseAndForget(m_depthSurface);
    ReleaseAndForget(m_savedColorSurface);
    ReleaseAndForget(m_savedDepthSurface);
    m_renderingRect = RECT{0, 0, 0, 0};
}

void CGraphicRenderTargetTexture::SetRenderTarget() {
    if (!Device) return;
    // Surfaces still saved from an unmatched earlier call are released, so a second
    // SetRenderTarget without ResetRenderTarget holds no extra references.
    ReleaseAndForget(m_savedColorSurface);
    ReleaseAndForget(m_savedDepthSurface);
    // Each get adds a reference that ResetRenderTarget later gives back; a failed get is stored as
    // null.
    if (FAILED(Device->GetRenderTarget(&m_savedColorSurface))) m_savedColorSurface = nullptr;
    if (FAILED(Device->GetDepthStencilSurface(&m_savedDepthSurface))) m_savedDepthSurface = nullptr;
    Device->SetRenderTarget(m_colorSurface, m_depthSurface);
}

void CGraphicRenderTargetTexture::ResetRenderTarget() {
    if (!Device) return;
    // The device takes its own references on the surfaces it is given, so the ones held since
    // SetRenderTarget can be released straight after.
    Device->SetRenderTarget(m_savedColorSurface, m_savedDepthSurface);
    ReleaseAndForget(m_savedColorSurface);
    ReleaseAndForget(m_savedDepthSurface);
}

void CGraphicRenderTargetTexture::SetRenderingRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_renderingRect = RECT{left, top, right, bottom};
}

void CGraphicRenderTargetTexture::Render() const {
    D3DSURFACE_DESC desc{};
    // Without a surface the quad is drawn untextured, its coordinates 0.
    const bool sized = m_colorSurface && SUCCEEDED(m_colorSurface->GetDesc(&desc)) && desc.Width && desc.Height;
    const RECT& r = m_renderingRect;
    // Texture coordinates as fractions of the surface. For a 1024x512 surface and a 640x480
    // rectangle, eu = 0.625 and ev = 0.9375, so only the part of the texture the size of the
    // rectangle is shown, one texel per pixel.
    const float eu = sized ? static_cast<float>(r.right - r.left) / static_cast<float>(desc.Width) : 0.0f;
    const float ev = sized ? static_cast<float>(r.bottom - r.top) / static_cast<float>(desc.Height) : 0.0f;
    // The half-pixel shift lines up pixel centres with texel centres under the Direct3D 8
    // rasterisation rules, so the copy is not blurred.
    const float x0 = static_cast<float>(r.left) - 0.5f, y0 = static_cast<float>(r.top) - 0.5f;
    const float x1 = static_cast<float>(r.right) - 0.5f, y1 = static_cast<float>(r.bottom) - 0.5f;
    const DWORD white = 0xFFFFFFFF;
    // Corners in strip order: top-left, top-right, bottom-left, bottom-right. The diffuse colour
    // is white on every corner.
    const SPDTVertex vertices[4] = {
        {{x0, y0, 0.0f}, white, {0.0f, 0.0f}},
        {{x1, y0, 0.0f}, white, {eu, 0.0f}},
        {{x0, y1, 0.0f}, white, {0.0f, ev}},
        {{x1, y1, 0.0f}, white, {eu, ev}},
    };
    DrawImageQuad(m_d3dTexture, vertices);
}
