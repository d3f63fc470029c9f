// The texture the characters' shadows are drawn into, seen from a fixed light above the
// camera target; the terrain and the shadow receivers project it afterwards.
#include "engine/base/Log.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/StateManager.h"
#include "world/map/MapOutdoor.h"

namespace {

// The light camera: 5000 units against the light direction (0.433, 0.25, -0.866), looking at
// the camera target over a square of 2550 units.
const D3DXVECTOR3 kLightEyeOffset(-2165.0f, -1250.0f, 4330.0f);
// The light looks at the target from 5000 units away, so the near and far planes of 1 and 15000
// leave about 10000 units below the target. The orthographic square is centred on the target, so
// every caster within 1275 units of it on either screen axis of the light lands in the texture.
constexpr float kLightViewSide = 2550.0f;
constexpr float kLightNear = 1.0f;
constexpr float kLightFar = 15000.0f;
// While the shadow target is bound, stage 0 selects this texture factor for every pixel drawn, so
// casters come out as this flat grey with full alpha on top of the white clear from Begin.
constexpr DWORD kShadowFactor = 0xFF808080;

// 16-bit R5G6B5 where the device draws into it; a device that draws only into 32-bit targets
// (the OpenGL one) gets its back-buffer format, which holds the same shadow.
D3DFORMAT ShadowTextureFormat() {
    // With no Direct3D object there is nothing to query, and R5G6B5 is returned unchecked.
    IDirect3D8* direct3D = CGraphicBase::Direct3D;
    if (!direct3D) return D3DFMT_R5G6B5;
    D3DFORMAT display = CGraphicBase::PresentSettings.BackBufferFormat;
    // An unreported back-buffer format is treated as X8R8G8B8, both for the device check and as
    // the fallback result.
    if (display == D3DFMT_UNKNOWN) display = D3DFMT_X8R8G8B8;
    if (SUCCEEDED(direct3D->CheckDeviceFormat(CGraphicBase::AdapterIndex, D3DDEVTYPE_HAL, display,
                                              D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5)))
        return D3DFMT_R5G6B5;
    return display;
}

// One value for the process: a size change recreates the texture at the next Begin.
bool g_shadowTextureSizeChanged = false;

}  // namespace

// Records the size and raises the process-wide flag but creates nothing; the texture is rebuilt by
// whichever instance calls Begin next, which also clears the flag. Setting the current size again
// leaves the flag alone.
void CMapOutdoor::SetShadowTextureSize(uint16_t size) {
    if (size != m_shadowTextureSize) {
        TraceFormat("ShadowTextureSize changed %d -> %d", m_shadowTextureSize, size);
        g_shadowTextureSizeChanged = true;
    }
    m_shadowTextureSize = size;
}

// Returns before touching anything when there is no device or shadow textures are disabled.
// Otherwise the old resources are released first. A failing step logs and returns, keeping
// whatever was created before it, and Begin reports failure when the surface is missing.
void CMapOutdoor::CreateCharacterShadowTexture() {
    IDirect3DDevice8* device = CGraphicBase::Device;
    if (!device || CGraphicBase::IsShadowTextureDisabled) return;
    ReleaseCharacterShadowTexture();
    // Low texture memory overrides any size set earlier, and the override is written back into the
    // member.
    if (CGraphicBase::IsLowTextureMemory) m_shadowTextureSize = kLowMemoryShadowTextureSize;
    // A size below 3 leaves no room inside the border.
    if (m_shadowTextureSize < 3) m_shadowTextureSize = kLowMemoryShadowTextureSize;

    const DWORD size = m_shadowTextureSize;
    // Keeps a one-texel border: for size 256 the viewport starts at (1, 1) and is 254 by 254, so
    // casters never reach the edge texels. Begin clears before narrowing the viewport, so the
    // border stays white for the clamped lookups in SetShadowStages.
    m_shadowViewport = {1, 1, size - 2, size - 2, 0.0f, 1.0f};
    if (FAILED(device->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, ShadowTextureFormat(), D3DPOOL_DEFAULT,
                                     m_shadowTexture.Receive()))) {
        TraceError("CMapOutdoor Unable to create Character Shadow render target texture\n");
        return;
    }
    if (FAILED(m_shadowTexture->GetSurfaceLevel(0, m_shadowSurface.Receive()))) {
        TraceError("CMapOutdoor Unable to GetSurfaceLevel Character Shadow render target texture\n");
        return;
    }
    // The depth surface is made the same size as the texture so that the pair can be bound
    // together in Begin.
    if (FAILED(device->CreateDepthStencilSurface(size, size, D3DFMT_D16, D3DMULTISAMPLE_NONE,
                                                 m_shadowDepthSurface.Receive()))) {
        TraceError("CMapOutdoor Unable to create Character Shadow depth Surface\n");
        return;
    }
}

// Leaves all three members empty. Create calls this first, so creating again never keeps the older
// resources alongside the new ones.
void CMapOutdoor::ReleaseCharacterShadowTexture() {
    m_shadowSurface.Reset();
    m_shadowDepthSurface.Reset();
    m_shadowTexture.Reset();
}

// Returns false without changing any state if the camera, the device or the state manager is
// missing. Past that check the transforms and render states are always saved, even when it later
// returns false, so End must follow to restore them. Texture stage states set here are not
// restored by End.
bool CMapOutdoor::BeginRenderCharacterShadowToTexture() {
    CCameraManager* cameras = CCameraManager::InstancePtr();
    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    IDirect3DDevice8* device = CGraphicBase::Device;
    CStateManager* states = CStateManager::InstancePtr();
    if (!camera || !device || !states) return false;

    // The size change is applied before anything is bound, so the new surface is the one set as
    // the target below.
    if (g_shadowTextureSizeChanged) {
        CreateCharacterShadowTexture();
        g_shadowTextureSizeChanged = false;
    }

    const D3DXVECTOR3& target = camera->GetTarget();
    // The eye moves with the camera target each frame, keeping the shadow square centred on it.
    // The orthographic projection keeps a caster's shadow the same size whatever its distance from
    // the light.
    const D3DXVECTOR3 eye = target + kLightEyeOffset;
    const D3DXVECTOR3 up(0.0f, 0.0f, 1.0f);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtRH(&view, &eye, &target, &up);
    D3DXMatrixOrthoRH(&projection, kLightViewSide, kLightViewSide, kLightNear, kLightFar);
    states->SaveTransform(D3DTS_VIEW, &view);
    states->SaveTransform(D3DTS_PROJECTION, &projection);

    states->SaveRenderState(D3DRS_LIGHTING, FALSE);
    states->SaveRenderState(D3DRS_TEXTUREFACTOR, kShadowFactor);
    states->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    states->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    states->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);

    // A failure in saving, binding or clearing is logged and makes the result false, but the
    // remaining steps still run. Only a failed SetViewport returns at once.
    bool result = true;
    if (FAILED(device->GetRenderTarget(m_savedRenderTarget.Receive()))) {
        TraceError("CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Save Window Render Target\n");
        result = false;
    }
    if (FAILED(device->GetDepthStencilSurface(m_savedDepthSurface.Receive()))) {
        TraceError("CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Save Window Depth Surface\n");
        result = false;
    }
    if (!m_shadowSurface || FAILED(device->SetRenderTarget(m_shadowSurface.Get(), m_shadowDepthSurface.Get()))) {
        TraceError("CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Set Shadow Map Render Target\n");
        result = false;
    }
    // Clears colour to white and depth to 1.0 over the whole target, since the viewport has not
    // yet been narrowed to m_shadowViewport.
    if (FAILED(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0))) {
        TraceError("CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Clear Render Target");
        result = false;
    }
    if (FAILED(device->GetViewport(&m_savedViewport))) {
        TraceError("CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Save Window Viewport\n");
        result = false;
    }
    if (FAILED(device->SetViewport(&m_shadowViewport))) {
        TraceError("CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Set Shadow Map viewport\n");
        return false;
    }
    return result;
}

// Puts back the window viewport and target saved by Begin, then drops the saved references even
// when there is no device. Without a state manager, the transforms and render states keep Begin's
// values.
void CMapOutdoor::EndRenderCharacterShadowToTexture() {
    IDirect3DDevice8* device = CGraphicBase::Device;
    CStateManager* states = CStateManager::InstancePtr();
    if (device) {
        device->SetViewport(&m_savedViewport);
        device->SetRenderTarget(m_savedRenderTarget.Get(), m_savedDepthSurface.Get());
    }
    m_savedRenderTarget.Reset();
    m_savedDepthSurface.Reset();
    if (!states) return;
    states->RestoreTransform(D3DTS_VIEW);
    states->RestoreTransform(D3DTS_PROJECTION);
    states->RestoreRenderState(D3DRS_LIGHTING);
    states->RestoreRenderState(D3DRS_TEXTUREFACTOR);
}
