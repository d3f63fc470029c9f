/*
 * Keeps the device's state in software: render and stage states, transforms, lights, clip planes,
 * shader constants and bound resources. SetDefaults resets all of it, and the getters read it
 * back. Setters check their indices and return D3DERR_INVALIDCALL for anything out of range.
 * Getters for bound objects add a reference to what they hand out, which the caller then owns.
 * Transforms and lights live in maps, so an entry exists only once it has been set: a missing
 * transform reads as identity and a missing light as an invalid call. PlatformDeviceCaps builds
 * the capability set the device reports.
 */
#include "platform/d3d8/DeviceState.h"

#include <cstring>

namespace {

DWORD FloatBits(float value) {
    DWORD bits;
    // Float render states are stored as their bit pattern in the DWORD table; memcpy copies the
    // bits without converting the value.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

D3DMATRIX IdentityD3DMatrix() {
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.f;
    return identity;
}

D3DLIGHT8 DefaultDeviceLight() {
    // White diffuse light shining along +z. EnableLight uses it for an index that was never set.
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.f, 1.f, 1.f, 0.f};
    light.Direction = {0.f, 0.f, 1.f};
    return light;
}

D3DCAPS8 PlatformDeviceCaps(UINT maxTextureSize) {
    D3DCAPS8 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_DYNAMICTEXTURES;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.PrimitiveMiscCaps =
        D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_CLIPTLVERTS;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                             D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    // Both texture limits come from the caller's single size.
    caps.MaxTextureWidth = maxTextureSize;
    caps.MaxTextureHeight = maxTextureSize;
    caps.MaxAnisotropy = 1;
    caps.MaxTextureBlendStages = D3DSTAGE_COUNT;
    caps.MaxSimultaneousTextures = D3DSTAGE_COUNT;
    caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = kClipPlaneCount;
    caps.MaxPointSize = 64.f;
    // Primitive and vertex index limits of 0xFFFFF; only one stream stride up to 255 bytes is
    // allowed.
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFF;
    caps.MaxStreams = kDeviceStreamCount;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    caps.MaxVertexShaderConst = kVertexShaderConstantCount;
    // A version of 0 reports no pixel shader support.
    caps.PixelShaderVersion = 0;
    return caps;
}

void DeviceState::SetDefaults(const D3DPRESENT_PARAMETERS& parameters) {
    // Zeroing the table first makes every state not listed below default to 0.
    std::memset(renderStates, 0, sizeof renderStates);
    DWORD* rs = renderStates;
    // Depth testing starts on only when the presentation parameters ask for an automatic
    // depth-stencil buffer.
    rs[D3DRS_ZENABLE] = parameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Float-valued states go through FloatBits, so GetRenderStateFloat reads them back as floats.
    rs[D3DRS_FOGEND] = FloatBits(1.f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = FloatBits(1.f);
    rs[D3DRS_POINTSCALE_A] = FloatBits(1.f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.f);
    rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.f);
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;

    std::memset(stageStates, 0, sizeof stageStates);
    for (DWORD stage = 0; stage < D3DSTAGE_COUNT; ++stage) {
        DWORD* ss = stageStates[stage];
        // Only stage 0 is active, modulating texture by current colour and passing texture alpha;
        // every later stage starts disabled.
        ss[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ss[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ss[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ss[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ss[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ss[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the texture-coordinate set with its own number.
        ss[D3DTSS_TEXCOORDINDEX] = stage;
        ss[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ss[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ss[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        ss[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ss[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ss[D3DTSS_MAXANISOTROPY] = 1;
        ss[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        ss[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ss[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ss[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        textures[stage] = nullptr;
    }

    // Clearing the map makes every transform read as identity again.
    transforms.clear();
    // The viewport covers the whole back buffer with a depth range of 0 to 1.
    viewport = {0, 0, parameters.BackBufferWidth, parameters.BackBufferHeight, 0.f, 1.f};
    material = {};
    lights.clear();
    std::memset(clipPlanes, 0, sizeof clipPlanes);
    vertexShader = 0;
    pixelShader = 0;
    std::memset(vertexShaderConstants, 0, sizeof vertexShaderConstants);
    std::memset(pixelShaderConstants, 0, sizeof pixelShaderConstants);
    for (Stream& stream : streams) stream = {nullptr, 0};
    indices = nullptr;
    baseVertexIndex = 0;
    renderTarget = nullptr;
    depthStencil = nullptr;
}

D3DMATRIX DeviceState::GetTransform(DWORD type) const {
    const auto found = transforms.find(type);
    // A transform that was never set reads as the identity matrix.
    return found == transforms.end() ? IdentityD3DMatrix() : found->second;
}

float DeviceState::GetRenderStateFloat(D3DRENDERSTATETYPE state) const {
    float value = 0.f;
    // An out-of-range state reads as 0.0.
    if (state < D3DRS_COUNT) std::memcpy(&value, &renderStates[state], sizeof value);
    return value;
}

HRESULT DeviceState::SetTransform(DWORD type, const D3DMATRIX* matrix) {
    // Accepts view, projection, the eight texture transforms and world matrices from D3DTS_WORLD
    // up to index 511.
    const bool known = type == D3DTS_VIEW || type == D3DTS_PROJECTION ||
                       (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) || (type >= D3DTS_WORLD && type < 512);
    if (!matrix || !known) return D3DERR_INVALIDCALL;
    transforms[type] = *matrix;
    return D3D_OK;
}

HRESULT DeviceState::SetLight(DWORD index, const D3DLIGHT8* light) {
    // The light type must be point, spot or directional, the range from D3DLIGHT_POINT to
    // D3DLIGHT_DIRECTIONAL.
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    auto found = lights.find(index);
    if (found == lights.end()) {
        // A light set for the first time starts disabled; setting an existing light keeps its
        // enable flag.
        lights[index] = {*light, FALSE};
    } else {
        found->second.light = *light;
    }
    return D3D_OK;
}

HRESULT DeviceState::GetLight(DWORD index, D3DLIGHT8* light) const {
    const auto found = lights.find(index);
    if (!light || found == lights.end()) return D3DERR_INVALIDCALL;
    *light = found->second.light;
    return D3D_OK;
}

HRESULT DeviceState::EnableLight(DWORD index, BOOL enable) {
    auto found = lights.find(index);
    if (found == lights.end()) {
        // Enabling a light that was never set creates it with the default light, so the call
        // always succeeds.
        lights[index] = {DefaultDeviceLight(), enable ? TRUE : FALSE};
    } else {
        found->second.enabled = enable ? TRUE : FALSE;
    }
    return D3D_OK;
}

HRESULT DeviceState::GetLightEnable(DWORD index, BOOL* enable) const {
    const auto found = lights.find(index);
    if (!enable || found == lights.end()) return D3DERR_INVALIDCALL;
    *enable = found->second.enabled;
    return D3D_OK;
}

HRESULT DeviceState::SetClipPlane(DWORD index, const float* plane) {
    // Valid indices run from 0 to kClipPlaneCount - 1.
    if (!plane || index >= kClipPlaneCount) return D3DERR_INVALIDCALL;
    std::memcpy(clipPlanes[index], plane, sizeof clipPlanes[index]);
    return D3D_OK;
}

HRESULT DeviceState::GetClipPlane(DWORD index, float* plane) const {
    if (!plane || index >= kClipPlaneCount) return D3DERR_INVALIDCALL;
    std::memcpy(plane, clipPlanes[index], sizeof clipPlanes[index]);
    return D3D_OK;
}

HRESULT DeviceState::SetRenderState(DWORD state, DWORD value) {
    if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    renderStates[state] = value;
    return D3D_OK;
}

HRESULT DeviceState::GetRenderState(DWORD state, DWORD* value) const {
    if (!value || state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    *value = renderStates[state];
    return D3D_OK;
}

HRESULT DeviceState::SetStageState(DWORD stage, DWORD type, DWORD value) {
    if (stage >= D3DSTAGE_COUNT || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
    stageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT DeviceState::GetStageState(DWORD stage, DWORD type, DWORD* value) const {
    if (!value || stage >= D3DSTAGE_COUNT || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
    *value = stageStates[stage][type];
    return D3D_OK;
}

HRESULT DeviceState::SetVertexShaderConstants(DWORD first, const void* data, DWORD count) {
    // Writing the bound as count > total - first avoids overflow in first + count; first equal to
    // the total passes only with a count of 0.
    if (!data || first > kVertexShaderConstantCount || count > kVertexShaderConstantCount - first)
        return D3DERR_INVALIDCALL;
    // Each constant is four floats, 16 bytes.
    std::memcpy(vertexShaderConstants[first], data, static_cast<size_t>(count) * 16);
    return D3D_OK;
}

HRESULT DeviceState::SetPixelShaderConstants(DWORD first, const void* data, DWORD count) {
    if (!data || first > kPixelShaderConstantCount || count > kPixelShaderConstantCount - first)
        return D3DERR_INVALIDCALL;
    std::memcpy(pixelShaderConstants[first], data, static_cast<size_t>(count) * 16);
    return D3D_OK;
}

HRESULT DeviceState::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) const {
    if (!texture || stage >= D3DSTAGE_COUNT) return D3DERR_INVALIDCALL;
    *texture = textures[stage];
    // An empty stage yields null without an error.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT DeviceState::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) const {
    if (!buffer || !stride || stream >= kDeviceStreamCount) return D3DERR_INVALIDCALL;
    *buffer = streams[stream].buffer;
    *stride = streams[stream].stride;
    if (*buffer) (*buffer)->AddRef();
    return D3D_OK;
}

HRESULT DeviceState::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertex) const {
    if (!buffer || !baseVertex) return D3DERR_INVALIDCALL;
    *buffer = indices;
    *baseVertex = baseVertexIndex;
    if (*buffer) (*buffer)->AddRef();
    return D3D_OK;
}

HRESULT DeviceState::GetRenderTarget(IDirect3DSurface8** surface) const {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = renderTarget;
    if (*surface) (*surface)->AddRef();
    // With no surface bound, the output is null and the result is D3DERR_NOTFOUND.
    return *surface ? D3D_OK : D3DERR_NOTFOUND;
}

HRESULT DeviceState::GetDepthStencilSurface(IDirect3DSurface8** surface) const {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = depthStencil;
    if (*surface) (*surface)->AddRef();
    return *surface ? D3D_OK : D3DERR_NOTFOUND;
}

void DeviceState::ReleaseBindings() {
    // Every binding goes through Rebind to null, textures, streams, indices and both surfaces
    // alike, and the stream strides return to 0.
    for (IDirect3DBaseTexture8*& texture : textures) Rebind(texture, static_cast<IDirect3DBaseTexture8*>(nullptr));
    for (Stream& stream : streams) {
        Rebind(stream.buffer, static_cast<IDirect3DVertexBuffer8*>(nullptr));
        stream.stride = 0;
    }
    Rebind(indices, static_cast<IDirect3DIndexBuffer8*>(nullptr));
    Rebind(renderTarget, static_cast<IDirect3DSurface8*>(nullptr));
    Rebind(depthStencil, static_cast<IDirect3DSurface8*>(nullptr));
}
