/*
 * Moves mesh vertices into one shared scratch array and runs a two-sided ray-triangle test over
 * them; the box test builds eight corners and twelve triangles for the same path. Free functions
 * give closest points between segments, point-to-segment distance and a 2D point-in-triangle test.
 * Each mesh test overwrites the scratch array, so it holds only the last mesh's vertices.
 */
#include "engine/graphics/GraphicCollisionObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"

namespace {

// Every collision object shares it; picking runs on the main thread only.
D3DXVECTOR3 g_transformedVertices[CGraphicCollisionObject::kMaxTransformedVertices];

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

// The position along the segment (0 at start, 1 at end) of P's projection, unclamped.
float ProjectOnSegment(const D3DXVECTOR3& start, const D3DXVECTOR3& delta, float deltaLengthSq,
                       const D3DXVECTOR3& point) {
    const D3DXVECTOR3 offset = point - start;
    // Dividing by the squared length gives segment units; every call here passes a segment at
    // least 0.1 long.
    return D3DXVec3Dot(&offset, &delta) / deltaLengthSq;
}

}  // namespace

CGraphicCollisionObject::~CGraphicCollisionObject() = default;

bool CGraphicCollisionObject::IntersectTriangle(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                                                const D3DXVECTOR3& t0, const D3DXVECTOR3& t1, const D3DXVECTOR3& t2,
                                                float* hitX, float* hitY, float* distance) {
    const D3DXVECTOR3 edge1 = t1 - t0;
    const D3DXVECTOR3 edge2 = t2 - t0;
    D3DXVECTOR3 p;
    D3DXVec3Cross(&p, &direction, &edge2);
    // det vanishes when the ray runs parallel to the triangle's plane; flipping t and det for a
    // negative det makes both windings pass.
    float det = D3DXVec3Dot(&edge1, &p);
    D3DXVECTOR3 t;
    if (det > 0.0f) {
        t = origin - t0;
    } else {
        t = t0 - origin;
        det = -det;
    }
    // The threshold is absolute, so which rays count as near-parallel depends on the scale of the
    // triangle and the direction.
    if (det < 0.0001f) return false;

    const float u = D3DXVec3Dot(&t, &p);
    // u and v are barycentric weights scaled by det, so the division waits until a hit is certain.
    if (u < 0.0f || u > det) return false;
    D3DXVECTOR3 q;
    D3DXVec3Cross(&q, &t, &edge1);
    const float v = D3DXVec3Dot(&direction, &q);
    if (v < 0.0f || u + v > det) return false;

    if (hitX) *hitX = t0.x + (edge1.x * u + edge2.x * v) / det;
    if (hitY) *hitY = t0.y + (edge1.y * u + edge2.y * v) / det;
    // A triangle behind the origin also hits, with a negative distance.
    if (distance) *distance = D3DXVec3Dot(&edge2, &q) / det;
    return true;
}

bool CGraphicCollisionObject::IntersectIndexedMesh(const D3DXMATRIX& matrix, const void* vertices, int32_t vertexStride,
                                                   int32_t vertexCount, const WORD* indices, int32_t indexCount,
                                                   const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* hitX,
                                                   float* hitY, float* distance) {
    // Checked before the pointer and count checks, so an oversized mesh always logs.
    if (vertexCount > kMaxTransformedVertices) {
        TraceFormat("The vertex count of mesh which is worked collision detection is too much : %d / %d", vertexCount,
                    kMaxTransformedVertices);
        return false;
    }
    if (!vertices || !indices || vertexCount <= 0 || indexCount <= 0 ||
        vertexStride < static_cast<int32_t>(sizeof(D3DXVECTOR3)))
        return false;

    const BYTE* vertexBytes = static_cast<const BYTE*>(vertices);
    for (int32_t i = 0; i < vertexCount; ++i) {
        D3DXVECTOR3 position;
        // memcpy reads the position at any stride and alignment.
        std::memcpy(&position, vertexBytes + static_cast<size_t>(i) * vertexStride, sizeof position);
        D3DXVec3TransformCoord(&g_transformedVertices[i], &position, &matrix);
    }

    const int32_t triangleCount = indexCount / 3;
    for (int32_t triangle = 0; triangle < triangleCount; ++triangle) {
        const WORD* corner = indices + triangle * 3;
        // Each triangle's indices are checked only when it is reached, so a triangle that hits
        // before a bad index still returns true.
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount) {
            TraceFormat("CGraphicCollisionObject::IntersectIndexedMesh: index past the %d vertices", vertexCount);
            return false;
        }
        if (IntersectTriangle(origin, direction, g_transformedVertices[corner[0]], g_transformedVertices[corner[1]],
                              g_transformedVertices[corner[2]], hitX, hitY, distance))
            return true;
    }
    return false;
}

bool CGraphicCollisionObject::IntersectCube(const D3DXMATRIX& matrix, float minX, float minY, float minZ, float maxX,
                                            float maxY, float maxZ, const D3DXVECTOR3& origin,
                                            const D3DXVECTOR3& direction, float* hitX, float* hitY, float* distance) {
    // Corner i has max x for bit 0, max y for bit 1 and max z for bit 2, the grid order the
    // default index buffers use.
    const D3DXVECTOR3 corners[8] = {
        {minX, minY, minZ}, {maxX, minY, minZ}, {minX, maxY, minZ}, {maxX, maxY, minZ},
        {minX, minY, maxZ}, {maxX, minY, maxZ}, {minX, maxY, maxZ}, {maxX, maxY, maxZ},
    };
    // The same twelve triangles as the fill-cube default index buffer.
    static const WORD kTriangles[36] = {0, 1, 2, 1, 3, 2, 2, 0, 6, 0, 4, 6, 0, 1, 4, 1, 5, 4,
                                        1, 3, 5, 3, 7, 5, 3, 2, 7, 2, 6, 7, 4, 5, 6, 5, 7, 6};
    return IntersectIndexedMesh(matrix, corners, sizeof(D3DXVECTOR3), 8, kTriangles, 36, origin, direction, hitX, hitY,
                                distance);
}

void ClosestPointsBetweenSegments(const D3DXVECTOR3& a0, const D3DXVECTOR3& a1, const D3DXVECTOR3& b0,
                                  const D3DXVECTOR3& b1, D3DXVECTOR3* closestOnA, D3DXVECTOR3* closestOnB) {
    const D3DXVECTOR3 deltaA = a1 - a0;
    const D3DXVECTOR3 deltaB = b1 - b0;
    const float lengthSqA = D3DXVec3LengthSq(&deltaA);
    const float lengthSqB = D3DXVec3LengthSq(&deltaB);
    // A segment with squared length under 0.01, so shorter than 0.1, is treated as its first end.
    const bool aIsPoint = lengthSqA < 0.01f;
    const bool bIsPoint = lengthSqB < 0.01f;
    D3DXVECTOR3 onA = a0;
    D3DXVECTOR3 onB = b0;

    if (aIsPoint && bIsPoint) {
        // Both are their first ends.
    } else if (aIsPoint) {
        onB = b0 + deltaB * Clamp01(ProjectOnSegment(b0, deltaB, lengthSqB, a0));
    } else if (bIsPoint) {
        onA = a0 + deltaA * Clamp01(ProjectOnSegment(a0, deltaA, lengthSqA, b0));
    } else {
        const float dotAB = D3DXVec3Dot(&deltaA, &deltaB);
        // This equals the squared length of deltaA x deltaB, so it nears 0 when the segments run
        // parallel; the 0.1 limit is absolute, not relative to length.
        const float denominator = lengthSqA * lengthSqB - dotAB * dotAB;
        if (std::fabs(denominator) < 0.1f) {
            // Parallel: compare where B's ends fall along A.
            const float s0 = ProjectOnSegment(a0, deltaA, lengthSqA, b0);
            const float s1 = ProjectOnSegment(a0, deltaA, lengthSqA, b1);
            // Both ends of B lie before A's start: A's start pairs with whichever end projects
            // nearer to it, the one with the larger s.
            if (s0 < 0.0f && s1 < 0.0f) {
                onA = a0;
                onB = s0 > s1 ? b0 : b1;
            } else if (s0 > 1.0f && s1 > 1.0f) {
                onA = a1;
                onB = s0 < s1 ? b0 : b1;
            } else {
                // Overlapping: A's point lies halfway between the clamped projections of B's ends,
                // and B's point is its projection back on B. Example: A along x from 0 to 10, B's
                // ends projecting at 0.2 and 1.4, gives s = (0.2 + 1) / 2 = 0.6, so x = 6.
                onA = a0 + deltaA * ((Clamp01(s0) + Clamp01(s1)) * 0.5f);
                onB = b0 + deltaB * Clamp01(ProjectOnSegment(b0, deltaB, lengthSqB, onA));
            }
        } else {
            const D3DXVECTOR3 between = a0 - b0;
            const float c = D3DXVec3Dot(&deltaA, &between);
            const float f = D3DXVec3Dot(&deltaB, &between);
            float s = (dotAB * f - c * lengthSqB) / denominator;
            float t = (lengthSqA * f - dotAB * c) / denominator;
            const bool sInside = s >= 0.0f && s <= 1.0f;
            const bool tInside = t >= 0.0f && t <= 1.0f;
            // When s falls off A it is clamped and t found again from that point; if t then falls
            // off B it too is clamped and s found once more. The t branch mirrors this; both
            // inside keeps the line solution.
            if (!sInside) {
                s = Clamp01(s);
                t = ProjectOnSegment(b0, deltaB, lengthSqB, a0 + deltaA * s);
                if (t < 0.0f || t > 1.0f) {
                    t = Clamp01(t);
                    s = Clamp01(ProjectOnSegment(a0, deltaA, lengthSqA, b0 + deltaB * t));
                }
            } else if (!tInside) {
                t = Clamp01(t);
                s = ProjectOnSegment(a0, deltaA, lengthSqA, b0 + deltaB * t);
                if (s < 0.0f || s > 1.0f) {
                    s = Clamp01(s);
                    t = Clamp01(ProjectOnSegment(b0, deltaB, lengthSqB, a0 + deltaA * s));
                }
            }
            onA = a0 + deltaA * s;
            onB = b0 + deltaB * t;
        }
    }
    if (closestOnA) *closestOnA = onA;
    if (closestOnB) *closestOnB = onB;
}

float GetPointSegmentSquaredDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& p) {
    const D3DXVECTOR3 delta = b - a;
    const D3DXVECTOR3 offset = p - a;
    const float along = D3DXVec3Dot(&offset, &delta);
    // Before the start the start is nearest; this also covers a zero-length segment, where along
    // is 0.
    if (along <= 0.0f) return D3DXVec3LengthSq(&offset);
    const float lengthSq = D3DXVec3LengthSq(&delta);
    if (along >= lengthSq) {
        const D3DXVECTOR3 fromEnd = p - b;
        return D3DXVec3LengthSq(&fromEnd);
    }
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &offset, &delta);
    // The cross product's squared length over the squared segment length is the squared
    // perpendicular distance. Example: a (0,0,0), b (2,0,0), p (1,1,0): along 2, lengthSq 4, cross
    // (0,0,-2), result 4 / 4 = 1.
    return D3DXVec3LengthSq(&cross) / lengthSq;
}

float CrossProduct2D(float a, float b, float c, float d) { return a * d - b * c; }

bool IsPointInTriangle2D(float ax, float ay, float bx, float by, float cx, float cy, float px, float py) {
    const float s1 = CrossProduct2D(bx - ax, by - ay, px - ax, py - ay);
    const float s2 = CrossProduct2D(cx - bx, cy - by, px - bx, py - by);
    const float s3 = CrossProduct2D(ax - cx, ay - cy, px - cx, py - cy);
    // All three edge products sharing a sign means strictly inside, for either winding.
    if (s1 * s2 > 0.0f && s1 * s3 > 0.0f) return true;
    // Mixed signs with no zero: outside. A zero means P lies on one edge's line, and the extent
    // checks below decide.
    if (s1 != 0.0f && s2 != 0.0f && s3 != 0.0f) return false;
    // On an edge's line: inside only within the corners' extent.
    if (px < ax && px < bx && px < cx) return false;
    if (px > ax && px > bx && px > cx) return false;
    if (py < ay && py < by && py < cy) return false;
    if (py > ay && py > by && py > cy) return false;
    return true;
}
