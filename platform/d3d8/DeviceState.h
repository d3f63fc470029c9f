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
};

// The light a device makes when an index is enabled before it was ever set: white,
// directional, pointing along +z.
D3DLIGHT8 DefaultDeviceLight();
D3DMATRIX IdentityD3DMatrix();
