#pragma once
// The view volume of the camera: six planes and a bounding sphere, and the test of a sphere
// against them.
#include "platform/d3d8/D3DX8Math.h"

class Frustum {
public:
    enum ViewState { VS_INSIDE = 0, VS_PARTIAL = 1, VS_OUTSIDE = 2 };
    enum { PLANE_NEAR, PLANE_FAR, PLANE_LEFT, PLANE_RIGHT, PLANE_BOTTOM, PLANE_TOP, PLANE_COUNT };

    // From the view x projection matrix, with a bounding sphere around the volume that lets
    // far-away spheres out without a plane test. The field of view is in radians.
    void BuildViewFrustum(const D3DXMATRIX& viewProjection, float nearDistance, float farDistance, float fieldOfView,
                          float aspect, const D3DXVECTOR3& eye, const D3DXVECTOR3& viewDirection);
    // The planes only; the bounding sphere is no longer used.
    void BuildPlanes(const D3DXMATRIX& matrix);
    ViewState TestSphere(const D3DXVECTOR3& centre, float radius) const;

    const D3DXPLANE& GetPlane(int index) const { return m_planes[index]; }
    bool HasBoundingSphere() const { return m_boundingSphereValid; }
    const D3DXVECTOR3& GetBoundingCentre() const { return m_boundingCentre; }
    float GetBoundingRadius() const { return m_boundingRadius; }

private:
    bool m_boundingSphereValid = false;
    D3DXVECTOR3 m_boundingCentre{0.0f, 0.0f, 0.0f};
    float m_boundingRadius = 0.0f;
    D3DXPLANE m_planes[PLANE_COUNT] = {};
};
