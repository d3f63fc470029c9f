/*
 * Checks D3DXGetFVFVertexSize against byte sizes worked out by hand. It also checks the sphere and
 * cylinder builders by creating them on a RecordingDevice and reading their vertex and index
 * buffers back. ReadMesh copies the buffers into MeshVertex and WORD arrays, and
 * ExpectFacesOutward then tests each triangle's winding against the origin. The last test scripts
 * a device failure and checks that the error is passed on and that no resource stays alive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d8/D3DX8Math.h"
#include "platform/d3d8/D3DX8Mesh.h"
#include "platform/d3d8/RecordingDevice.h"

namespace {

TEST(D3DX8MeshTest, FVFVertexSizes) {
    // A position is 12 bytes, a normal 12, each colour 4, XYZRHW 16, three blend weights 12 more,
    // and each two-float texture set 8. So XYZB3 | NORMAL is 12 + 12 + 12 = 36, and sets of 1 and
    // 4 floats give 12 + 4 + 16 = 32.
    struct Case {
        DWORD fvf;
        UINT size;
    } cases[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZ | D3DFVF_NORMAL, 24},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24},
        {D3DFVF_XYZ | D3DFVF_TEX1, 20},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2, 40},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2, 32},
        {D3DFVF_XYZRHW, 16},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2, 40},
        {D3DFVF_XYZB3 | D3DFVF_NORMAL, 36},
        {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE4(1), 32},
    };
    // Prints the failing FVF in hex.
    for (const Case& c : cases) EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

// Matches the 24-byte XYZ | NORMAL layout that ReadMesh copies byte for byte, so only meshes with
// that FVF read back correctly.
struct MeshVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
};

// Reads the mesh back through its buffers.
void ReadMesh(ID3DXMesh* mesh, std::vector<MeshVertex>* vertices, std::vector<WORD>* indices) {
    D3DPtr<IDirect3DVertexBuffer8> vertexBuffer;
    D3DPtr<IDirect3DIndexBuffer8> indexBuffer;
    // If an ASSERT fails here, only this helper returns; the calling test carries on with whatever
    // has been read.
    ASSERT_EQ(mesh->GetVertexBuffer(vertexBuffer.Receive()), D3D_OK);
    ASSERT_EQ(mesh->GetIndexBuffer(indexBuffer.Receive()), D3D_OK);
    BYTE* data = nullptr;
    vertices->resize(mesh->GetNumVertices());
    ASSERT_EQ(vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::memcpy(vertices->data(), data, vertices->size() * sizeof(MeshVertex));
    vertexBuffer->Unlock();
    // 16-bit indices, three per face.
    indices->resize(mesh->GetNumFaces() * 3);
    ASSERT_EQ(indexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::memcpy(indices->data(), data, indices->size() * sizeof(WORD));
    indexBuffer->Unlock();
}

// Both shapes are convex around the origin: every face must turn its front outwards.
void ExpectFacesOutward(const std::vector<MeshVertex>& vertices, const std::vector<WORD>& indices) {
    // Moves one triangle at a time; the i + 2 < size test skips a trailing partial triangle.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        ASSERT_LT(indices[i + 2], vertices.size());
        const D3DXVECTOR3& a = vertices[indices[i]].position;
        const D3DXVECTOR3& b = vertices[indices[i + 1]].position;
        const D3DXVECTOR3& c = vertices[indices[i + 2]].position;
        D3DXVECTOR3 ab = b - a, ac = c - a, normal;
        // ab × ac points to the side the winding faces. A positive dot product with the centroid
        // means that side faces away from the origin.
        D3DXVec3Cross(&normal, &ab, &ac);
        const D3DXVECTOR3 centre = (a + b + c) / 3.0f;
        EXPECT_GT(D3DXVec3Dot(&normal, &centre), 0.0f) << "face " << i / 3;
    }
}

TEST(D3DX8MeshTest, SphereIsAClosedUnitShellWithOutwardFaces) {
    D3DPtr<RecordingDevice> device(RecordingDevice::Create());
    D3DPtr<ID3DXMesh> sphere;
    ASSERT_EQ(D3DXCreateSphere(device.Get(), 1.0f, 32, 32, sphere.Receive(), nullptr), D3D_OK);
    EXPECT_EQ(sphere->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL);
    // With 32 slices and 32 stacks there are two poles plus 31 rings of 32 vertices. The faces are
    // 32 in each cap plus 30 bands of 64, which is 2·32·31 = 1984.
    EXPECT_EQ(sphere->GetNumVertices(), 2u + 32u * 31u);
    EXPECT_EQ(sphere->GetNumFaces(), 2u * 32u * 31u);

    std::vector<MeshVertex> vertices;
    std::vector<WORD> indices;
    ReadMesh(sphere.Get(), &vertices, &indices);
    for (const MeshVertex& v : vertices) {
        EXPECT_NEAR(D3DXVec3Length(&v.position), 1.0f, 1e-5f);
        // With unit positions, a dot product of 1 means each normal runs along its position.
        EXPECT_NEAR(D3DXVec3Dot(&v.position, &v.normal), 1.0f, 1e-5f);
    }
    ExpectFacesOutward(vertices, indices);
}

TEST(D3DX8MeshTest, CylinderSpansItsLengthWithOutwardFaces) {
    D3DPtr<RecordingDevice> device(RecordingDevice::Create());
    D3DPtr<ID3DXMesh> cylinder;
    ASSERT_EQ(D3DXCreateCylinder(device.Get(), 1.0f, 1.0f, 1.0f, 8, 8, cylinder.Receive(), nullptr), D3D_OK);
    std::vector<MeshVertex> vertices;
    std::vector<WORD> indices;
    ReadMesh(cylinder.Get(), &vertices, &indices);
    // Starts outside the expected range, so the first vertex sets both values.
    float lowest = 1, highest = -1;
    for (const MeshVertex& v : vertices) {
        // The test is ≤ rather than =, since the cap centres lie on the axis.
        EXPECT_LE(std::hypot(v.position.x, v.position.y), 1.0f + 1e-5f);
        lowest = std::fmin(lowest, v.position.z);
        highest = std::fmax(highest, v.position.z);
    }
    // A length of 1 centred on the origin gives z from -0.5 to 0.5.
    EXPECT_FLOAT_EQ(lowest, -0.5f);
    EXPECT_FLOAT_EQ(highest, 0.5f);
    ExpectFacesOutward(vertices, indices);
}

TEST(D3DX8MeshTest, MeshCreationPassesOnDeviceFailuresAndBadShapes) {
    D3DPtr<RecordingDevice> device(RecordingDevice::Create());
    D3DPtr<ID3DXMesh> mesh;
    // Two slices for a sphere and zero stacks for a cylinder are both refused.
    EXPECT_EQ(D3DXCreateSphere(device.Get(), 1.0f, 2, 8, mesh.Receive(), nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateCylinder(device.Get(), 1.0f, 1.0f, 1.0f, 8, 0, mesh.Receive(), nullptr), D3DERR_INVALIDCALL);
    device->Script().FailNext(D3DCall::CreateIndexBuffer, D3DERR_OUTOFVIDEOMEMORY);
    // The scripted failure comes back unchanged.
    EXPECT_EQ(D3DXCreateSphere(device.Get(), 1.0f, 8, 8, mesh.Receive(), nullptr), D3DERR_OUTOFVIDEOMEMORY);
    // After the failure the out pointer stays empty.
    EXPECT_FALSE(mesh);
    // The vertex buffer made before the failure is not leaked.
    EXPECT_EQ(device->LiveResourceCount(), 0u);
}

}  // namespace
