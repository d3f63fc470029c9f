/*
 * Builds world-space collision shapes from attribute records and tests a sphere moving from
 * lastPosition to position against them. The factory takes each shape kind from its own pool. Each
 * kind answers three questions: whether the sphere touches the shape, whether it touches while
 * moving toward it, and which vector pushes it back out. Only the plane, sphere and cylinder
 * compute a push; the two boxes return zero. DestroySystem empties all five pools at once.
 */
#include "engine/graphics/BaseCollisionInstance.h"

#include <cmath>
#include <cstring>

#include "engine/base/DynamicPool.h"
#include "engine/graphics/GraphicCollisionObject.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"

namespace {

CDynamicPool<CPlaneCollisionInstance> g_planePool;
CDynamicPool<CSphereCollisionInstance> g_spherePool;
CDynamicPool<CCylinderCollisionInstance> g_cylinderPool;
CDynamicPool<CAABBCollisionInstance> g_aabbPool;
CDynamicPool<COBBCollisionInstance> g_obbPool;

const D3DXVECTOR3 kZero(0.0f, 0.0f, 0.0f);

D3DXVECTOR3 Transformed(const D3DXVECTOR3& point, const D3DXMATRIX& matrix) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &point, &matrix);
    return out;
}

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

// Height plays no part: (0, 0, 0) and (3, 4, 100) are 25 apart, squared.
float GroundDistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The last position is farther from the centre than the current one, in the ground plane.
bool Approaches(const SMovingSphere& sphere, const D3DXVECTOR3& centre) {
    return GroundDistanceSq(sphere.lastPosition, centre) > GroundDistanceSq(sphere.position, centre);
}

// The push that takes the sphere out of a round shape, along the ground-plane normal of its
// move: `distanceSq` is its squared distance from the shape's centre, `reach` the sum of radii.
D3DXVECTOR3 RoundShapeAdjust(const SMovingSphere& sphere, const D3DXVECTOR3& centre, float reach, float distanceSq) {
    if (distanceSq >= reach * reach) return kZero;
    const D3DXVECTOR3 side = Cross(sphere.position - sphere.lastPosition, D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    const float k = Dot(sphere.position - centre, side);
    const float discriminant = k * k - 4.0f * (reach * reach - distanceSq);
    // No real root, or a double one, means no push.
    if (discriminant <= 0.0f) return kZero;
    const float root = std::sqrt(discriminant);
    const float first = (k + root) * 0.5f;
    const float second = (k - root) * 0.5f;
    const float s = std::fabs(first) < std::fabs(second) ? first : second;
    return side * (s * 0.5f);
}

// Clamps without assuming the bounds are ordered.
float ClampTo(float value, float low, float high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// Does nothing when no state manager exists.
void SetWhiteTextureFactor() {
    if (CStateManager* stateManager = CStateManager::InstancePtr())
        stateManager->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
}

}  // namespace

// --- Factory ---

CBaseCollisionInstance* CBaseCollisionInstance::BuildCollisionInstance(const SCollisionShapeData* data,
                                                                       const D3DXMATRIX& matrix) {
    // A null record, or a type the switch does not list, yields no instance.
    if (!data) return nullptr;
    switch (data->type) {
        case SCollisionShapeData::TYPE_PLANE: {
            CPlaneCollisionInstance* instance = CPlaneCollisionInstance::New();
            CPlaneCollisionInstance::SData& plane = instance->GetAttribute();
            plane.position = Transformed(data->position, matrix);

            // The record's first two dimensions are the rectangle's full width and height, centred
            // on its position.
            const float halfWidth = data->dimensions.x * 0.5f;
            const float halfHeight = data->dimensions.y * 0.5f;
            const D3DXVECTOR3 local[4] = {{-halfWidth, -halfHeight, 0.0f},
                                          {halfWidth, -halfHeight, 0.0f},
                                          {-halfWidth, halfHeight, 0.0f},
                                          {halfWidth, halfHeight, 0.0f}};
            D3DXMATRIX rotation;
            D3DXMATRIX translation;
            D3DXMatrixRotationQuaternion(&rotation, &data->rotation);
            D3DXMatrixTranslation(&translation, data->position.x, data->position.y, data->position.z);
            // D3DX matrices act on row vectors, so each corner is rotated, then moved to the
            // record's position, then placed by the object matrix.
            const D3DXMATRIX placing = rotation * translation * matrix;
            for (int i = 0; i < 4; ++i) plane.corners[i] = Transformed(local[i], placing);

            // The corners run 0 (−,−), 1 (+,−), 2 (−,+), 3 (+,+); e1 and e2 leave corner 0 along
            // two edges, and e3 and e4 leave corner 3 along the other two.
            const D3DXVECTOR3 e1 = Normalized(plane.corners[1] - plane.corners[0]);
            const D3DXVECTOR3 e2 = Normalized(plane.corners[2] - plane.corners[0]);
            const D3DXVECTOR3 e3 = Normalized(plane.corners[1] - plane.corners[3]);
            const D3DXVECTOR3 e4 = Normalized(plane.corners[2] - plane.corners[3]);
            plane.normal = Normalized(Cross(e1, e2));
            // Each inside vector lies in the plane, square to one edge and pointing inward.
            // Unrotated, e1 = (1, 0, 0) and the normal (0, 0, 1) give (0, 1, 0) off the bottom
            // edge, and e3 = (0, −1, 0) gives (−1, 0, 0) off the right edge.
            plane.insideVectors[0] = Cross(plane.normal, e1);
            plane.insideVectors[1] = Cross(e2, plane.normal);
            plane.insideVectors[2] = Cross(e3, plane.normal);
            plane.insideVectors[3] = Cross(plane.normal, e4);
            return instance;
        }
        case SCollisionShapeData::TYPE_SPHERE: {
            CSphereCollisionInstance* instance = CSphereCollisionInstance::New();
            instance->GetAttribute().centre = Transformed(data->position, matrix);
            // Only the first dimension is used, as the radius, and the matrix does not scale it.
            instance->GetAttribute().radius = data->dimensions.x;
            return instance;
        }
        case SCollisionShapeData::TYPE_CYLINDER: {
            // Always upright: the record's rotation is not used.
            CCylinderCollisionInstance* instance = CCylinderCollisionInstance::New();
            // The centre is the base: the cylinder reaches up from it by the height along z.
            instance->GetAttribute().centre = Transformed(data->position, matrix);
            instance->GetAttribute().radius = data->dimensions.x;
            instance->GetAttribute().height = data->dimensions.y;
            return instance;
        }
        case SCollisionShapeData::TYPE_AABB: {
            CAABBCollisionInstance* instance = CAABBCollisionInstance::New();
            // The dimensions are half extents on either side of the position. Once rotated,
            // minimum may exceed maximum on an axis, which ClampTo allows for.
            instance->GetAttribute().minimum = Transformed(data->position - data->dimensions, matrix);
            instance->GetAttribute().maximum = Transformed(data->position + data->dimensions, matrix);
            return instance;
        }
        case SCollisionShapeData::TYPE_OBB: {
            COBBCollisionInstance* instance = COBBCollisionInstance::New();
            COBBCollisionInstance::SData& box = instance->GetAttribute();
            // The box keeps the midpoint of its transformed corners, its own unrotated half
            // extents about that midpoint, and the matrix's rotation with the translation removed.
            const D3DXVECTOR3 centre = (Transformed(data->position - data->dimensions, matrix) +
                                        Transformed(data->position + data->dimensions, matrix)) *
                                       0.5f;
            box.minimum = centre - data->dimensions;
            box.maximum = centre + data->dimensions;
            box.rotation = matrix;
            box.rotation._41 = box.rotation._42 = box.rotation._43 = 0.0f;
            box.rotation._44 = 1.0f;
            return instance;
        }
        default:
            return nullptr;
    }
}

void CBaseCollisionInstance::DestroySystem() {
    g_planePool.Destroy();
    g_spherePool.Destroy();
    g_cylinderPool.Destroy();
    g_aabbPool.Destroy();
    g_obbPool.Destroy();
    ++ms_systemGeneration;
}

// --- Plane ---

CPlaneCollisionInstance* CPlaneCollisionInstance::New() { return g_planePool.Alloc(); }
void CPlaneCollisionInstance::Destroy() { g_planePool.Free(this); }

bool CPlaneCollisionInstance::Touches(const SMovingSphere& sphere, bool approaching) const {
    const float r = sphere.radius;
    // d and e are the signed distances of the current and last centres from the plane, along its
    // normal.
    const float d = Dot(m_data.normal, sphere.position - m_data.position);
    const float e = Dot(m_data.normal, sphere.lastPosition - m_data.position);
    // A sphere that jumped through the plane this frame touches it however far it went.
    const bool crossed = (d > 0.0f && e < 0.0f) || (d < 0.0f && e > 0.0f);
    if (!crossed && std::fabs(d) > r) return false;
    // When approaching is asked for, the last centre must be farther from the plane than the
    // current one: e = 3 and d = 1 passes, e = 1 and d = 3 does not.
    if (approaching && !(std::fabs(e) > std::fabs(d))) return false;

    const D3DXVECTOR3& p = sphere.position;
    // The centre may then lie at most r outside each edge; edges 0 and 1 are measured from corner
    // 0, edges 2 and 3 from corner 3.
    return Dot(p - m_data.corners[0], m_data.insideVectors[0]) > -r &&
           Dot(p - m_data.corners[0], m_data.insideVectors[1]) > -r &&
           Dot(p - m_data.corners[3], m_data.insideVectors[2]) > -r &&
           Dot(p - m_data.corners[3], m_data.insideVectors[3]) > -r;
}

bool CPlaneCollisionInstance::CollisionDynamicSphere(const SMovingSphere& sphere) const {
    return Touches(sphere, false);
}

bool CPlaneCollisionInstance::MovementCollisionDynamicSphere(const SMovingSphere& sphere) const {
    return Touches(sphere, true);
}

// Moves the sphere back along its own move to the plane, then off it by the radius on the side it
// came from. With plane z = 0 and normal (0, 0, 1), a move from z = 3 to z = −1 gives b = −4, u =
// −0.25 and move·u = (0, 0, 1); adding (0, 0, r) leaves the centre at z = r.
D3DXVECTOR3 CPlaneCollisionInstance::GetCollisionMovementAdjust(const SMovingSphere& sphere) const {
    const D3DXVECTOR3 move = sphere.position - sphere.lastPosition;
    const float b = Dot(m_data.normal, move);
    // A move almost along the plane gets no push, which also keeps b away from zero in the
    // division.
    if (std::fabs(b) <= 1e-4f) return kZero;
    const float u = -Dot(m_data.normal, sphere.position - m_data.position) / b;
    const D3DXVECTOR3 offset = m_data.normal * sphere.radius;
    return b >= 0.0f ? move * u - offset : move * u + offset;
}

void CPlaneCollisionInstance::Render(D3DFILLMODE) {
    CScreen::RenderSquare(m_data.corners[0], m_data.corners[1], m_data.corners[2], m_data.corners[3]);
}

// --- Sphere ---

CSphereCollisionInstance* CSphereCollisionInstance::New() { return g_spherePool.Alloc(); }
void CSphereCollisionInstance::Destroy() { g_spherePool.Free(this); }

bool CSphereCollisionInstance::CollisionDynamicSphere(const SMovingSphere& sphere) const {
    const float reach = sphere.radius + m_data.radius;
    // The whole path from the last to the current position is tested, so a sphere that passed
    // within reach of the centre during the move still counts.
    return GetPointSegmentSquaredDistance(sphere.lastPosition, sphere.position, m_data.centre) < reach * reach;
}

bool CSphereCollisionInstance::MovementCollisionDynamicSphere(const SMovingSphere& sphere) const {
    return CollisionDynamicSphere(sphere) && Approaches(sphere, m_data.centre);
}

D3DXVECTOR3 CSphereCollisionInstance::GetCollisionMovementAdjust(const SMovingSphere& sphere) const {
    const D3DXVECTOR3 offset = sphere.position - m_data.centre;
    // Unlike the cylinder, the distance here includes height.
    return RoundShapeAdjust(sphere, m_data.centre, sphere.radius + m_data.radius, D3DXVec3LengthSq(&offset));
}

void CSphereCollisionInstance::Render(D3DFILLMODE fillMode) {
    SetWhiteTextureFactor();
    CScreen::RenderSphere(nullptr, m_data.centre.x, m_data.centre.y, m_data.centre.z, m_data.radius, fillMode);
}

// --- Cylinder ---

CCylinderCollisionInstance* CCylinderCollisionInstance::New() { return g_cylinderPool.Alloc(); }
void CCylinderCollisionInstance::Destroy() { g_cylinderPool.Free(this); }

bool CCylinderCollisionInstance::Touches(const SMovingSphere& sphere) const {
    const float r = sphere.radius;
    // Rejects on height first: when the cylinder's base is above the sphere's top, or the sphere's
    // bottom is above the cylinder's top.
    if (m_data.centre.z > sphere.position.z + r) return false;
    if (sphere.position.z - r > m_data.centre.z + m_data.height) return false;
    const D3DXVECTOR3 top = m_data.centre + D3DXVECTOR3(0.0f, 0.0f, m_data.height);
    D3DXVECTOR3 onAxis;
    D3DXVECTOR3 onMove;
    // Finds the nearest points of the axis and of the move path; the sphere touches when they lie
    // within the sum of the radii.
    ClosestPointsBetweenSegments(m_data.centre, top, sphere.lastPosition, sphere.position, &onAxis, &onMove);
    const D3DXVECTOR3 between = onAxis - onMove;
    const float reach = m_data.radius + r;
    return D3DXVec3LengthSq(&between) <= reach * reach;
}

bool CCylinderCollisionInstance::CollisionDynamicSphere(const SMovingSphere& sphere) const { return Touches(sphere); }

bool CCylinderCollisionInstance::MovementCollisionDynamicSphere(const SMovingSphere& sphere) const {
    if (Touches(sphere) && Approaches(sphere, m_data.centre)) return true;

    const float r = sphere.radius;
    const D3DXVECTOR3 move = sphere.position - sphere.lastPosition;
    const float length = D3DXVec3Length(&move);
    // A near-zero radius, or a move shorter than the sphere's diameter, gets no stepped retry.
    if (r <= 1e-4f || length < 2.0f * r) return false;

    // The sphere is moved along its path in steps of about half its radius, each step a short
    // move of its own; a long jump takes fewer, longer steps so that a frame stays bounded.
    const double wanted = std::floor(2.0 * length / r);
    const uint32_t steps =
        wanted > static_cast<double>(kMaxApproachSteps) ? kMaxApproachSteps : static_cast<uint32_t>(wanted);
    SMovingSphere probe;
    probe.radius = r;
    probe.position = sphere.lastPosition;
    for (uint32_t i = 1; i <= steps; ++i) {
        probe.lastPosition = probe.position;
        // The last step lands exactly on the current position, instead of a product that could
        // fall just short of it.
        probe.position = i == steps ? sphere.position
                                    : sphere.lastPosition + move * (static_cast<float>(i) / static_cast<float>(steps));
        if (Touches(probe)) return true;
    }
    return false;
}

D3DXVECTOR3 CCylinderCollisionInstance::GetCollisionMovementAdjust(const SMovingSphere& sphere) const {
    // Only the ground-plane distance to the base centre is used.
    return RoundShapeAdjust(sphere, m_data.centre, sphere.radius + m_data.radius,
                            GroundDistanceSq(sphere.position, m_data.centre));
}

void CCylinderCollisionInstance::Render(D3DFILLMODE fillMode) {
    SetWhiteTextureFactor();
    // Skipped at a radius of 0 or below, which would divide by zero in the stretch; the texture
    // factor is still set.
    if (m_data.radius <= 0.0f) return;
    // The shared cylinder mesh is one unit long and scaled by the radius; stretch it along z
    // about its centre so that it is as tall as the shape.
    const D3DXVECTOR3 middle = m_data.centre + D3DXVECTOR3(0.0f, 0.0f, m_data.height * 0.5f);
    D3DXMATRIX toOrigin;
    D3DXMATRIX stretch;
    D3DXMATRIX back;
    D3DXMatrixTranslation(&toOrigin, -middle.x, -middle.y, -middle.z);
    D3DXMatrixScaling(&stretch, 1.0f, 1.0f, m_data.height / m_data.radius);
    D3DXMatrixTranslation(&back, middle.x, middle.y, middle.z);
    // Row-vector order: move the middle to the origin, stretch along z, then move it back.
    const D3DXMATRIX aboutMiddle = toOrigin * stretch * back;
    CScreen::RenderCylinder(&aboutMiddle, middle.x, middle.y, middle.z, m_data.radius, fillMode);
}

// --- Axis-aligned box ---

CAABBCollisionInstance* CAABBCollisionInstance::New() { return g_aabbPool.Alloc(); }
void CAABBCollisionInstance::Destroy() { g_aabbPool.Free(this); }

bool CAABBCollisionInstance::Touches(const SMovingSphere& sphere, bool insideCounts) const {
    const D3DXVECTOR3& low = m_data.minimum;
    const D3DXVECTOR3& high = m_data.maximum;
    const float r = sphere.radius;
    // Both the current and the last centre are tried; either one near enough counts as a touch.
    for (const D3DXVECTOR3* point : {&sphere.position, &sphere.lastPosition}) {
        const D3DXVECTOR3 clamped(ClampTo(point->x, low.x, high.x), ClampTo(point->y, low.y, high.y),
                                  ClampTo(point->z, low.z, high.z));
        if (insideCounts && clamped.x > low.x && clamped.x < high.x && clamped.y > low.y && clamped.y < high.y &&
            clamped.z > low.z && clamped.z < high.z)
            return true;
        // Only the ground-plane gap counts, so a centre above or below the box's footprint touches
        // it at any height.
        if (GroundDistanceSq(clamped, *point) <= r * r) return true;
    }
    return false;
}

bool CAABBCollisionInstance::CollisionDynamicSphere(const SMovingSphere& sphere) const { return Touches(sphere, true); }

bool CAABBCollisionInstance::MovementCollisionDynamicSphere(const SMovingSphere& sphere) const {
    return Touches(sphere, false);
}

D3DXVECTOR3 CAABBCollisionInstance::GetCollisionMovementAdjust(const SMovingSphere&) const { return kZero; }

void CAABBCollisionInstance::Render(D3DFILLMODE) {
    SetWhiteTextureFactor();
    CScreen::RenderCube(m_data.minimum.x, m_data.minimum.y, m_data.minimum.z, m_data.maximum.x, m_data.maximum.y,
                        m_data.maximum.z);
}

// --- Oriented box ---

COBBCollisionInstance* COBBCollisionInstance::New() { return g_obbPool.Alloc(); }
void COBBCollisionInstance::Destroy() { g_obbPool.Free(this); }

bool COBBCollisionInstance::CollisionDynamicSphere(const SMovingSphere& sphere) const {
    // Height is not tested.
    const D3DXVECTOR3 centre = (m_data.minimum + m_data.maximum) * 0.5f;
    const float r = sphere.radius;
    for (const D3DXVECTOR3* point : {&sphere.position, &sphere.lastPosition}) {
        // The centre is turned about the box's middle by the rotation before it is clamped to the
        // box's x and y.
        const D3DXVECTOR3 turned = Transformed(*point - centre, m_data.rotation) + centre;
        const D3DXVECTOR3 clamped(ClampTo(turned.x, m_data.minimum.x, m_data.maximum.x),
                                  ClampTo(turned.y, m_data.minimum.y, m_data.maximum.y), turned.z);
        if (GroundDistanceSq(turned, clamped) <= r * r) return true;
    }
    return false;
}

bool COBBCollisionInstance::MovementCollisionDynamicSphere(const SMovingSphere& sphere) const {
    return CollisionDynamicSphere(sphere);
}

D3DXVECTOR3 COBBCollisionInstance::GetCollisionMovementAdjust(const SMovingSphere&) const { return kZero; }

void COBBCollisionInstance::Render(D3DFILLMODE) {
    SetWhiteTextureFactor();
    CScreen::RenderTransformedCube(m_data.minimum, m_data.maximum, m_data.rotation);
}
