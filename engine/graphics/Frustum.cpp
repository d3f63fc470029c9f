/*
 * Builds the six clip planes from a view-projection matrix, optionally with a bounding sphere, and
 * classifies spheres against them. BuildViewFrustum sets the sphere flag only after BuildPlanes,
 * which always clears it.
 */
#include "engine/graphics/Frustum.h"

#include <cmath>

void Frustum::BuildViewFrustum(const D3DXMATRIX& viewProjection, float nearDistance, float farDistance,
                               float fieldOfView, float aspect, const D3DXVECTOR3& eye,
                               const D3DXVECTOR3& viewDirection) {
    const float viewLength = farDistance - nearDistance;
    const float height = viewLength * std::tan(fieldOfView * 0.5f);
    const float width = height * aspect;
    const float middle = nearDistance + viewLength * 0.5f;
    // Example: near 0, far 100, a field of view of pi/2 and aspect 1 give height and width 100,
    // middle 50, corner (-100, -100, -50) and radius 150.
    const D3DXVECTOR3 corner(-width, -height, middle - viewLength);
    m_boundingRadius = D3DXVec3Length(&corner);
    m_boundingCentre = eye + viewDirection * middle;
    BuildPlanes(viewProjection);
    m_boundingSphereValid = true;
}

void Frustum::BuildPlanes(const D3DXMATRIX& m) {
    m_boundingSphereValid = false;
    // Rows follow the PLANE_* order: near is the third column alone, the others add or subtract
    // the first three columns from the fourth.
    const D3DXPLANE planes[PLANE_COUNT] = {
        {m._13, m._23, m._33, m._43},
        {m._14 - m._13, m._24 - m._23, m._34 - m._33, m._44 - m._43},
        {m._14 + m._11, m._24 + m._21, m._34 + m._31, m._44 + m._41},
        {m._14 - m._11, m._24 - m._21, m._34 - m._31, m._44 - m._41},
        {m._14 + m._12, m._24 + m._22, m._34 + m._32, m._44 + m._42},
        {m._14 - m._12, m._24 - m._22, m._34 - m._32, m._44 - m._42},
    };
    // Normalised, so PlaneDotCoord gives true signed distances to compare with the radius.
    for (int i = 0; i < PLANE_COUNT; ++i) D3DXPlaneNormalize(&m_planes[i], &planes[i]);
}

Frustum::ViewState Frustum::TestSphere(const D3DXVECTOR3& centre, float radius) const {
    if (m_boundingSphereValid) {
        const D3DXVECTOR3 offset = centre - m_boundingCentre;
        const float reach = m_boundingRadius + radius;
        if (D3DXVec3LengthSq(&offset) > reach * reach) return VS_OUTSIDE;
    }
    float distances[PLANE_COUNT];
    for (int i = 0; i < PLANE_COUNT; ++i) {
        distances[i] = D3DXPlaneDotCoord(&m_planes[i], &centre);
        // Wholly behind any single plane means outside; lying within the radius of a plane only
        // makes it partial.
        if (distances[i] <= -radius) return VS_OUTSIDE;
    }
    for (float distance : distances)
        if (distance <= radius) return VS_PARTIAL;
    return VS_INSIDE;
}
