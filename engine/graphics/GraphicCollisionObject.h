#pragma once
// Ray picking against triangles, indexed meshes and boxes, and the segment and triangle
// helpers the collision shapes and the actor and map code share.
#include <cstdint>

#include "engine/graphics/GraphicBase.h"

class CGraphicCollisionObject : public CGraphicBase {
public:
    // Meshes with more vertices than this are not tested.
    static constexpr int32_t kMaxTransformedVertices = 1024;

    CGraphicCollisionObject() = default;
    ~CGraphicCollisionObject() override;

    // Two-sided. On a hit: the x and y of the hit point and the distance along the ray in units
    // of the direction's length.
    static bool IntersectTriangle(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& t0,
                                  const D3DXVECTOR3& t1, const D3DXVECTOR3& t2, float* hitX, float* hitY,
                                  float* distance);
    // Every vertex (its first 12 bytes are the position) moved by the matrix, then the
    // triangles in index order; the first hit answers, not the nearest. Indices outside the
    // vertices make the mesh untestable.
    static bool IntersectIndexedMesh(const D3DXMATRIX& matrix, const void* vertices, int32_t vertexStride,
                                     int32_t vertexCount, const WORD* indices, int32_t indexCount,
                                     const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* hitX, float* hitY,
                                     float* distance);
    static bool IntersectCube(const D3DXMATRIX& matrix, float minX, float minY, float minZ, float maxX, float maxY,
                              float maxZ, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* hitX,
                              float* hitY, float* distance);
};

// The closest point on segment A0-A1 to segment B0-B1 and the closest point on B to A.
void ClosestPointsBetweenSegments(const D3DXVECTOR3& a0, const D3DXVECTOR3& a1, const D3DXVECTOR3& b0,
                                  const D3DXVECTOR3& b1, D3DXVECTOR3* closestOnA, D3DXVECTOR3* closestOnB);
// The squared distance of P from segment AB.
float GetPointSegmentSquaredDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p);
// a x d - b x c.
float CrossProduct2D(float a, float b, float c, float d);
// Inside, or on an edge within the triangle's extent.
bool IsPointInTriangle2D(float ax, float ay, float bx, float by, float cx, float cy, float px, float py);
