/*
 * Builds sphere and cylinder meshes whose vertices hold only a position and a normal, and computes
 * the byte size of a vertex from its FVF code. D3DXCreateSphere and D3DXCreateCylinder first check
 * their arguments and refuse shapes with more vertices than 16-bit indices can address. They then
 * build the vertex and index arrays on the CPU and pass them to MakeMesh. MakeMesh creates
 * managed, write-only device buffers, copies the arrays in through FillBuffer, and wraps both
 * buffers in a Mesh, which holds one reference to each until it is destroyed. No adjacency data is
 * ever produced.
 */
#include "platform/d3d8/D3DX8Mesh.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3d8/D3DX8Math.h"

// Adds up the bytes of each FVF component. The position block counts by its mask: 12 for XYZ, 4
// more per blend weight, and 16 for XYZRHW. A normal adds 12, and point size, diffuse and specular
// add 4 each. Each texture set then adds bytes by its format. For example, XYZ | NORMAL | DIFFUSE
// with one two-float set gives 12 + 12 + 4 + 8 = 36. An unknown position value adds nothing.
UINT D3DXGetFVFVertexSize(DWORD fvf) {
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ:
            size = 12;
            break;
        case D3DFVF_XYZRHW:
            size = 16;
            break;
        case D3DFVF_XYZB1:
            size = 16;
            break;
        case D3DFVF_XYZB2:
            size = 20;
            break;
        case D3DFVF_XYZB3:
            size = 24;
            break;
        case D3DFVF_XYZB4:
            size = 28;
            break;
        case D3DFVF_XYZB5:
            size = 32;
            break;
        default:
            break;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    // At most 8 texture sets are counted. Each set's format sits in two bits, with set n at bits
    // 16 + 2n.
    const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (DWORD set = 0; set < sets && set < 8; ++set) {
        switch ((fvf >> (set * 2 + 16)) & 3) {
            case D3DFVF_TEXTUREFORMAT1:
                size += 4;
                break;
            case D3DFVF_TEXTUREFORMAT2:
                size += 8;
                break;
            case D3DFVF_TEXTUREFORMAT3:
                size += 12;
                break;
            case D3DFVF_TEXTUREFORMAT4:
                size += 16;
                break;
        }
    }
    return size;
}

namespace {

// Every mesh here uses position and normal only. For that format D3DXGetFVFVertexSize gives 12 +
// 12 = 24 bytes, which is the size the static_assert demands of MeshVertex.
constexpr DWORD kMeshFVF = D3DFVF_XYZ | D3DFVF_NORMAL;

// The fields follow the FVF order, position then normal, because whole MeshVertex arrays are
// copied byte for byte into the vertex buffer.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(MeshVertex) == 24);

// Holds one reference to each buffer from construction until the destructor releases it. The
// counts and the FVF never change after creation.
class Mesh final : public D3DObject<ID3DXMesh> {
public:
    // The constructor does not AddRef. The caller hands over references that the mesh then owns,
    // and MakeMesh adds one per buffer for this purpose.
    Mesh(IDirect3DVertexBuffer8* vertices, IDirect3DIndexBuffer8* indices, DWORD vertexCount, DWORD faceCount)
        : m_vertices(vertices), m_indices(indices), m_vertexCount(vertexCount), m_faceCount(faceCount) {}
    ~Mesh() override {
        m_vertices->Release();
        m_indices->Release();
    }

    DWORD GetNumFaces() override { return m_faceCount; }
    DWORD GetNumVertices() override { return m_vertexCount; }
    DWORD GetFVF() override { return kMeshFVF; }
    // Adds a reference before handing the buffer out, so the caller must Release it while the mesh
    // keeps its own.
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** buffer) override {
        if (!buffer) return D3DERR_INVALIDCALL;
        m_vertices->AddRef();
        *buffer = m_vertices;
        return D3D_OK;
    }
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** buffer) override {
        if (!buffer) return D3DERR_INVALIDCALL;
        m_indices->AddRef();
        *buffer = m_indices;
        return D3D_OK;
    }

private:
    IDirect3DVertexBuffer8* m_vertices;
    IDirect3DIndexBuffer8* m_indices;
    DWORD m_vertexCount;
    DWORD m_faceCount;
};

// Locks the whole buffer (offset 0, size 0), copies items.size() * sizeof(T) bytes, and unlocks.
// The buffer must be at least that large, which MakeMesh ensures by sizing each buffer from the
// same vector. A failed Lock is returned before any copy or Unlock happens.
template <typename T, typename Buffer>
HRESULT FillBuffer(Buffer* buffer, const std::vector<T>& items) {
    BYTE* data = nullptr;
    const HRESULT locked = buffer->Lock(0, 0, &data, 0);
    if (FAILED(locked)) return locked;
    std::memcpy(data, items.data(), items.size() * sizeof(T));
    return buffer->Unlock();
}

// Puts the geometry into device buffers and wraps them in a mesh.
HRESULT MakeMesh(IDirect3DDevice8* device, const std::vector<MeshVertex>& vertices, const std::vector<WORD>& indices,
                 ID3DXMesh** mesh) {
    // *mesh is written only on success, so every early return leaves the caller's pointer
    // untouched.
    D3DPtr<IDirect3DVertexBuffer8> vertexBuffer;
    D3DPtr<IDirect3DIndexBuffer8> indexBuffer;
    HRESULT result = device->CreateVertexBuffer(static_cast<UINT>(vertices.size() * sizeof(MeshVertex)),
                                                D3DUSAGE_WRITEONLY, kMeshFVF, D3DPOOL_MANAGED, vertexBuffer.Receive());
    if (FAILED(result)) return result;
    result = device->CreateIndexBuffer(static_cast<UINT>(indices.size() * sizeof(WORD)), D3DUSAGE_WRITEONLY,
                                       D3DFMT_INDEX16, D3DPOOL_MANAGED, indexBuffer.Receive());
    if (FAILED(result)) return result;
    if (FAILED(result = FillBuffer(vertexBuffer.Get(), vertices))) return result;
    if (FAILED(result = FillBuffer(indexBuffer.Get(), indices))) return result;

    // The face count is indices / 3, because each face is a triangle of three WORD indices.
    Mesh* made = new (std::nothrow) Mesh(vertexBuffer.Get(), indexBuffer.Get(), static_cast<DWORD>(vertices.size()),
                                         static_cast<DWORD>(indices.size() / 3));
    if (!made) return E_OUTOFMEMORY;
    // These references become the mesh's own and are released in ~Mesh. The references held by
    // vertexBuffer and indexBuffer stay with those holders.
    vertexBuffer.Get()->AddRef();
    indexBuffer.Get()->AddRef();
    *mesh = made;
    return D3D_OK;
}

// Every triangle is wound so that (b - a) x (c - a) points out of the shape.
void AddQuad(std::vector<WORD>& indices, UINT a, UINT b, UINT c, UINT d) {
    // The quad runs a, b, d, c around its edge. It is split along the diagonal b-c into the
    // triangles (a, b, c) and (b, d, c), which share the same winding.
    for (UINT index : {a, b, c, b, d, c}) indices.push_back(static_cast<WORD>(index));
}

// Indices are WORDs in a D3DFMT_INDEX16 buffer. Vertex counts above 0xFFFF are therefore refused,
// because the static_cast<WORD> on each index would otherwise truncate them.
bool WouldOverflowIndices(UINT vertexCount) { return vertexCount > 0xFFFF; }

}  // namespace

HRESULT D3DXCreateSphere(IDirect3DDevice8* device, float radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         ID3DXBuffer** adjacency) {
    // adjacency is cleared first, even when the call then fails, and no adjacency buffer is ever
    // built.
    if (adjacency) *adjacency = nullptr;
    // At least 3 slices and 2 stacks leave at least one ring between the poles. A radius of 0 is
    // accepted and puts every vertex at the origin.
    if (!device || !mesh || radius < 0.0f || slices < 3 || stacks < 2 || slices > 0xFFFF || stacks > 0xFFFF)
        return D3DERR_INVALIDCALL;
    // The vertex count is the 2 poles plus slices vertices on each of the stacks - 1 rings. For
    // slices 3 and stacks 2 that is 2 + 3 * 1 = 5.
    if (WouldOverflowIndices(2 + slices * (stacks - 1))) return D3DERR_INVALIDCALL;

    // Top pole, rings from top to bottom, bottom pole.
    std::vector<MeshVertex> vertices;
    vertices.push_back({0.0f, 0.0f, radius, 0.0f, 0.0f, 1.0f});
    // Ring k sits at polar angle pi * k / stacks from +z. Its unit normal is (sin polar * cos
    // azimuth, sin polar * sin azimuth, cos polar), and its position is that normal times radius.
    // With stacks 2 the only ring has polar angle pi / 2, so its z is 0 and its ring radius is 1.
    for (UINT stack = 1; stack < stacks; ++stack) {
        const float polar = D3DX_PI * static_cast<float>(stack) / static_cast<float>(stacks);
        const float ringRadius = std::sin(polar);
        const float z = std::cos(polar);
        for (UINT slice = 0; slice < slices; ++slice) {
            const float azimuth = 2.0f * D3DX_PI * static_cast<float>(slice) / static_cast<float>(slices);
            const float nx = ringRadius * std::cos(azimuth);
            const float ny = ringRadius * std::sin(azimuth);
            vertices.push_back({radius * nx, radius * ny, radius * z, nx, ny, z});
        }
    }
    vertices.push_back({0.0f, 0.0f, -radius, 0.0f, 0.0f, -1.0f});

    const UINT bottom = static_cast<UINT>(vertices.size() - 1);
    // Ring k starts at index 1 + (k - 1) * slices, just after the top pole at 0. slice % slices
    // wraps slice == slices back to 0, so the last segment of each ring closes the loop.
    auto ring = [slices](UINT stack, UINT slice) { return 1 + (stack - 1) * slices + slice % slices; };
    std::vector<WORD> indices;
    // The top cap is a fan of triangles from pole 0 to consecutive vertices of the first ring.
    for (UINT slice = 0; slice < slices; ++slice) {
        for (UINT index : {0u, ring(1, slice), ring(1, slice + 1)}) indices.push_back(static_cast<WORD>(index));
    }
    // Fills the bands between neighbouring rings with one quad per slice. With stacks 2 there is
    // no band, so the loop body never runs.
    for (UINT stack = 1; stack + 1 < stacks; ++stack) {
        for (UINT slice = 0; slice < slices; ++slice) {
            AddQuad(indices, ring(stack, slice), ring(stack + 1, slice), ring(stack, slice + 1),
                    ring(stack + 1, slice + 1));
        }
    }
    // The bottom fan lists its ring vertices in the reverse order of the top fan, so its triangles
    // also face outwards. In all there are 6 * slices * (stacks - 1) indices, which is 18 indices
    // and 6 faces for slices 3 and stacks 2.
    for (UINT slice = 0; slice < slices; ++slice) {
        for (UINT index : {bottom, ring(stacks - 1, slice + 1), ring(stacks - 1, slice)})
            indices.push_back(static_cast<WORD>(index));
    }
    return MakeMesh(device, vertices, indices, mesh);
}

HRESULT D3DXCreateCylinder(IDirect3DDevice8* device, float radius1, float radius2, float length, UINT slices,
                           UINT stacks, ID3DXMesh** mesh, ID3DXBuffer** adjacency) {
    if (adjacency) *adjacency = nullptr;
    // radius1 belongs to the -z end and radius2 to the +z end. Either radius may be 0, which makes
    // a cone.
    if (!device || !mesh || radius1 < 0.0f || radius2 < 0.0f || length < 0.0f || slices < 3 || stacks < 1 ||
        slices > 0xFFFF || stacks > 0xFFFF)
        return D3DERR_INVALIDCALL;
    // Counts the vertices: stacks + 1 side rows of slices each, plus a centre and a ring of slices
    // for each cap. Slices 3 and stacks 1 give 3 * 2 + 2 * 4 = 14 vertices.
    if (WouldOverflowIndices(slices * (stacks + 1) + 2 * (slices + 1))) return D3DERR_INVALIDCALL;

    // The side normal leans by the slope of the radius along z.
    const float slope = length > 0.0f ? (radius1 - radius2) / length : 0.0f;
    // The side normal is (cos, sin, slope) scaled to unit length. For example, radius1 2, radius2
    // 0 and length 2 give slope 1 and the normal (cos, sin, 1) / sqrt(2), which tilts towards the
    // narrow +z end. A zero length uses slope 0 rather than dividing by zero.
    const float normalScale = 1.0f / std::sqrt(1.0f + slope * slope);
    std::vector<MeshVertex> vertices;
    // t steps evenly from 0 to 1 across the rows. It moves z from -length / 2 to length / 2 and
    // the radius linearly from radius1 to radius2.
    for (UINT stack = 0; stack <= stacks; ++stack) {
        const float t = static_cast<float>(stack) / static_cast<float>(stacks);
        const float z = -length / 2.0f + length * t;
        const float r = radius1 + (radius2 - radius1) * t;
        for (UINT slice = 0; slice < slices; ++slice) {
            const float azimuth = 2.0f * D3DX_PI * static_cast<float>(slice) / static_cast<float>(slices);
            const float c = std::cos(azimuth), s = std::sin(azimuth);
            vertices.push_back({r * c, r * s, z, c * normalScale, s * normalScale, slope * normalScale});
        }
    }
    std::vector<WORD> indices;
    // Side vertices are stored row after row: row stack starts at stack * slices, and slice %
    // slices closes each ring.
    auto side = [slices](UINT stack, UINT slice) { return stack * slices + slice % slices; };
    for (UINT stack = 0; stack < stacks; ++stack) {
        for (UINT slice = 0; slice < slices; ++slice) {
            AddQuad(indices, side(stack, slice), side(stack, slice + 1), side(stack + 1, slice),
                    side(stack + 1, slice + 1));
        }
    }
    // Caps: a centre and a ring of their own, so their normals point along the axis.
    for (int end = 0; end < 2; ++end) {
        const float z = end == 0 ? -length / 2.0f : length / 2.0f;
        const float r = end == 0 ? radius1 : radius2;
        const float nz = end == 0 ? -1.0f : 1.0f;
        // centre is the index of the next vertex pushed. So the first cap's indices start after
        // the side rows, and the second cap's start after the first cap's ring.
        const UINT centre = static_cast<UINT>(vertices.size());
        vertices.push_back({0.0f, 0.0f, z, 0.0f, 0.0f, nz});
        for (UINT slice = 0; slice < slices; ++slice) {
            const float azimuth = 2.0f * D3DX_PI * static_cast<float>(slice) / static_cast<float>(slices);
            vertices.push_back({r * std::cos(azimuth), r * std::sin(azimuth), z, 0.0f, 0.0f, nz});
        }
        // The bottom cap (end 0) is wound centre, b, a and the top cap centre, a, b. Their cross
        // products therefore point along -z and +z, matching nz.
        for (UINT slice = 0; slice < slices; ++slice) {
            const UINT a = centre + 1 + slice;
            const UINT b = centre + 1 + (slice + 1) % slices;
            indices.push_back(static_cast<WORD>(centre));
            indices.push_back(static_cast<WORD>(end == 0 ? b : a));
            indices.push_back(static_cast<WORD>(end == 0 ? a : b));
        }
    }
    // Side faces total 2 * slices * stacks, and each cap adds slices more. For slices 3 and stacks
    // 1 that is 6 + 3 + 3 = 12 faces.
    return MakeMesh(device, vertices, indices, mesh);
}
