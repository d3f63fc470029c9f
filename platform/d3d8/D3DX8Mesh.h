#pragma once
// The D3DX 8 mesh helpers the engine uses: vertex sizes of flexible vertex formats and the
// sphere and cylinder meshes drawn for collision shapes.
// Keeps: FVF D3DFVF_XYZ | D3DFVF_NORMAL (24-byte vertices), 16-bit triangle-list indices in
// device buffers of the managed pool, the sphere centred on the origin with its poles on z, the
// cylinder along z from -length/2 (radius1) to +length/2 (radius2), closed by caps.
// Does not keep: attribute tables, adjacency (always null), subsets, cloning, optimisation.
#include "platform/d3d8/D3D8.h"

// Bytes of one vertex of the format: position (with blend weights), normal, point size,
// colours and each texture-coordinate set at its declared size.
UINT D3DXGetFVFVertexSize(DWORD fvf);

class ID3DXBuffer;

class ID3DXMesh : public IUnknown {
public:
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    // Each hands out a new reference.
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** buffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** buffer) = 0;
};

using LPD3DXMESH = ID3DXMesh*;

// At least 3 slices and 2 stacks; the buffers come from the device.
HRESULT D3DXCreateSphere(IDirect3DDevice8* device, float radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         ID3DXBuffer** adjacency);
// At least 3 slices and 1 stack.
HRESULT D3DXCreateCylinder(IDirect3DDevice8* device, float radius1, float radius2, float length, UINT slices,
                           UINT stacks, ID3DXMesh** mesh, ID3DXBuffer** adjacency);
