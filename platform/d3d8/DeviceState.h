#pragma once
// Everything a device's setters change, with the values a new or reset Direct3D 8 device
// starts from. Both devices keep their current state in one of these; pointers are not
// references (the device holding the state takes those).
#include <map>

#include "platform/d3d8/D3D8.h"

constexpr DWORD kDeviceStreamCount = 16;
constexpr DWORD kVertexShaderConstantCount = 96;
constexpr DWORD kPixelShaderConstantCount = 8;
constexpr DWORD kClipPlaneCount = 6;

struct DeviceState {
    struct Light {
        D3DLIGHT8 light;
        BOOL enabled;
    };
    struct Stream {
        IDirect3DVertexBuffer8* buffer;
        UINT stride;
    };

    DWORD renderStates[D3DRS_COUNT];
    DWORD stageStates[D3DSTAGE_COUNT][D3DTSS_COUNT];
    IDirect3DBaseTexture8* textures[D3DSTAGE_COUNT];
    std::map<DWORD, D3DMATRIX> transforms;  // absent means identity
    D3DVIEWPORT8 viewport;
    D3DMATERIAL8 material;
    std::map<DWORD, Light> lights;
    float clipPlanes[kClipPlaneCount][4];
    DWORD vertexShader;
    DWORD pixelShader;
    float vertexShaderConstants[kVertexShaderConstantCount][4];
    float pixelShaderConstants[kPixelShaderConstantCount][4];
    Stream streams[kDeviceStreamCount];
    IDirect3DIndexBuffer8* indices;
    UINT baseVertexIndex;
    IDirect3DSurface8* renderTarget;
    IDirect3DSurface8* depthStencil;

    // The state of a device just created or reset with these parameters: the documented
    // defaults, a viewport over the whole back buffer, no resources bound.
    void SetDefaults(const D3DPRESENT_PARAMETERS& parameters);

    D3DMATRIX GetTransform(DWORD type) const;
    float GetRenderStateFloat(D3DRENDERSTATETYPE state) const;

    // The argument checks and updates both devices make. Each answers D3DERR_INVALIDCALL, and
    // changes nothing, for what Direct3D 8 refuses: unknown transforms, render states, stages,
    // stage states, clip planes or light types, null pointers, constants past the registers.
    HRESULT SetTransform(DWORD type, const D3DMATRIX* matrix);
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light);
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) const;
    // Enabling a light never set makes it the default light.
    HRESULT EnableLight(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable) const;
    HRESULT SetClipPlane(DWORD index, const float* plane);
    HRESULT GetClipPlane(DWORD index, float* plane) const;
    HRESULT SetRenderState(DWORD state, DWORD value);
    HRESULT GetRenderState(DWORD state, DWORD* value) const;
    HRESULT SetStageState(DWORD stage, DWORD type, DWORD value);
    HRESULT GetStageState(DWORD stage, DWORD type, DWORD* value) const;
    HRESULT SetVertexShaderConstants(DWORD first, const void* data, DWORD count);
    HRESULT SetPixelShaderConstants(DWORD first, const void* data, DWORD count);

    // Getters of bound resources hand out a new reference.
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) const;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) const;
    HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) const;
    // D3DERR_NOTFOUND when none is set.
    HRESULT GetRenderTarget(IDirect3DSurface8** surface) const;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) const;
    // Drops the references a device holds on bound textures, buffers and surfaces.
    void ReleaseBindings();
};

// Binds an object to a slot that holds a reference: the new binding is referenced before the
// old one is released.
template <typename T>
void Rebind(T*& slot, T* object) {
    if (object) object->AddRef();
    T* previous = slot;
    slot = object;
    if (previous) previous->Release();
}

// The capabilities the devices of this platform report: hardware transform and lighting
// (directional and positional lights, texture-coordinate generation) without a pure device,
// windowed rendering, clipping of transformed vertices, point and linear filtering (no
// anisotropy), 8 stages and lights, 6 clip planes, vertex shader 1.1 (declarations only).
D3DCAPS8 PlatformDeviceCaps(UINT maxTextureSize);

// The light a device makes when an index is enabled before it was ever set: white,
// directional, pointing along +z.
D3DLIGHT8 DefaultDeviceLight();
D3DMATRIX IdentityD3DMatrix();
