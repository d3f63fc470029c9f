// Every frame: the objects the player's shadow falls on (shadow receivers) and the objects
// between the camera and the player (PC blockers, drawn see-through), from sphere-tree queries.
#include <algorithm>

#include "engine/graphics/Camera.h"
#include "engine/graphics/CullingManager.h"
#include "world/actor/ActorInstance.h"
#include "world/map/Area.h"
#include "world/map/MapOutdoor.h"
#include "world/map/RangeTester.h"

namespace {

// Compared with GetType() to tell object kinds apart.
constexpr uint32_t kActorType = CActorInstance::ID;
constexpr uint32_t kModelInstanceType = 0xADF21F13;
constexpr uint32_t kTreeType = 0x8AC9F7A6;
constexpr uint32_t kEffectInstanceType = 0x1CFA97C6;

// 50 units along the light direction (0.433, 0.25, -0.866).
const D3DXVECTOR3 kLightOffset(21.65f, 12.5f, -43.3f);
// The height query searches 10 units round the player and the collision query 100. The collision
// sphere has a radius of 50.
constexpr float kHeightReceiverRange = 10.0f;
constexpr float kCollisionReceiverRange = 100.0f;
constexpr float kCollisionReceiverRadius = 50.0f;

// Linear search; the lists it scans are capped in length or short.
bool Contains(const std::vector<CGraphicObjectInstance*>& list, const CGraphicObjectInstance* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

// Objects with height data under the player or under the shadow's offset.
struct FGetShadowReceiverFromHeightData {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 shadowPosition{0.0f, 0.0f, 0.0f};
    std::vector<CGraphicObjectInstance*> objects;
    // Counts every match, including those past the kMaxHeightReceivers cap that objects stops at.
    size_t count = 0;

    // An object counts if it reports a height at the player or at the shadow point; the height
    // value itself is not kept.
    void operator()(CGraphicObjectInstance* object) {
        float height = CMapOutdoor::kNoObjectHeight;
        // Height queries take map positions (y negated).
        if (!object->GetObjectHeight(position.x, -position.y, &height) &&
            !object->GetObjectHeight(shadowPosition.x, -shadowPosition.y, &height))
            return;
        if (objects.size() < CMapOutdoor::kMaxHeightReceivers) objects.push_back(object);
        ++count;
    }
};

// Trees, model instances and buildings that the four swept spheres between camera and player
// touch; the last two only in front of the camera target.
struct PCBlocker_SInstanceList {
    // Each half of the eye-to-player line is swept in both directions.
    SMovingSphere spheres[4];
    const CCamera* camera = nullptr;
    // The camera's view vector (target - eye) turned round, in the ground plane.
    D3DXVECTOR2 towardsCamera{0.0f, 0.0f};
    D3DXVECTOR2 target{0.0f, 0.0f};
    std::vector<CGraphicObjectInstance*> objects;
    size_t count = 0;

    void operator()(CGraphicObjectInstance* object) {
        bool touched = false;
        // Short-circuit: once one sphere touches, the rest are not tested.
        for (const SMovingSphere& sphere : spheres) touched = touched || object->CollisionDynamicSphere(sphere);
        if (!touched) return;
        const uint32_t type = object->GetType();
        bool qualifies = type == kTreeType;
        if (!qualifies && (type == kModelInstanceType ||
                           (type == kActorType && static_cast<CActorInstance*>(object)->IsBuilding()))) {
            D3DXVECTOR3 centre;
            float radius = 0.0f;
            object->GetBoundingSphere(centre, radius);
            // In front: on the camera's side of the target, where it hides the player.
            const D3DXVECTOR2 offset(centre.x - target.x, centre.y - target.y);
            // Positive dot product means the centre lies on the camera's side of the target. For
            // example, view (0, 1) gives towardsCamera (0, -1); with the target at the origin, a
            // centre at (0, -5) scores 5 and qualifies, while one at (0, 5) scores -5 and doesn't.
            qualifies = offset.x * towardsCamera.x + offset.y * towardsCamera.y > 0.0f;
        }
        if (!qualifies) return;
        if (objects.size() < CMapOutdoor::kMaxPCBlockerCandidates) objects.push_back(object);
        ++count;
    }
};

// Objects that are no tree, actor or effect and that a sphere swept along the shadow touches.
struct FGetShadowReceiverFromCollisionData {
    // Unlike the other two collectors, this list has no cap.
    SMovingSphere sphere;
    std::vector<CGraphicObjectInstance*> objects;

    void operator()(CGraphicObjectInstance* object) {
        const uint32_t type = object->GetType();
        if (type == kTreeType || type == kActorType || type == kEffectInstanceType) return;
        if (object->CollisionDynamicSphere(sphere)) objects.push_back(object);
    }
};

}  // namespace

// Both lists are rebuilt every call, and left empty when there is no camera. Height receivers come
// first, blockers skip anything already a receiver, and collision receivers skip blockers and
// existing receivers. So the two lists never share or repeat an object.
void CMapOutdoor::UpdateShadowReceiversAndPCBlockers(const D3DXVECTOR3& position) {
    m_pcBlockers.clear();
    m_shadowReceivers.clear();
    CCameraManager* cameras = CCameraManager::InstancePtr();
    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    if (!camera) return;

    if (CCullingManager* culling = CCullingManager::InstancePtr()) {
        SpherePackFactory& tree = culling->GetSpherePackFactory();

        FGetShadowReceiverFromHeightData byHeight;
        byHeight.position = position;
        // Twice the offset puts the shadow point 100 units along the light.
        byHeight.shadowPosition = position + kLightOffset * 2.0f;
        RangeTester<FGetShadowReceiverFromHeightData> heightTester(&byHeight);
        tree.RangeTest(position, kHeightReceiverRange, &heightTester);
        for (CGraphicObjectInstance* object : byHeight.objects)
            if (!Contains(m_shadowReceivers, object)) m_shadowReceivers.push_back(object);

        const D3DXVECTOR3& eye = camera->GetEye();
        const float distance = camera->GetDistance();
        const D3DXVECTOR3 middle = (eye + position) * 0.5f;
        PCBlocker_SInstanceList blockers;
        // With camera distance 800, for example, each sphere has a radius of 400, and the query
        // covers 800 round the eye.
        const D3DXVECTOR3 from[4] = {eye, middle, middle, position};
        const D3DXVECTOR3 to[4] = {middle, position, eye, middle};
        for (int i = 0; i < 4; ++i) {
            blockers.spheres[i].lastPosition = from[i];
            blockers.spheres[i].position = to[i];
            blockers.spheres[i].radius = distance * 0.5f;
        }
        blockers.camera = camera;
        blockers.towardsCamera = D3DXVECTOR2(-camera->GetView().x, -camera->GetView().y);
        blockers.target = D3DXVECTOR2(camera->GetTarget().x, camera->GetTarget().y);
        RangeTester<PCBlocker_SInstanceList> blockerTester(&blockers);
        tree.RangeTest(eye, distance, &blockerTester);
        for (CGraphicObjectInstance* object : blockers.objects) {
            // Trees become blockers only while m_transparentTree is set.
            if (object->GetType() == kTreeType && !m_transparentTree) continue;
            if (Contains(m_shadowReceivers, object) || Contains(m_pcBlockers, object)) continue;
            m_pcBlockers.push_back(object);
        }
        const auto distanceSquared = [&position](const CGraphicObjectInstance* object) {
            const D3DXVECTOR3 offset = object->GetPosition() - position;
            return D3DXVec3LengthSq(&offset);
        };
        // Farthest first, so RenderPCBlocker draws the nearest blocker last; stable keeps the
        // query order among equal distances.
        std::stable_sort(m_pcBlockers.begin(), m_pcBlockers.end(),
                         [&](const CGraphicObjectInstance* a, const CGraphicObjectInstance* b) {
                             return distanceSquared(a) > distanceSquared(b);
                         });

        FGetShadowReceiverFromCollisionData byCollision;
        // The sphere sweeps from 100 units along the light back to 50.
        byCollision.sphere.lastPosition = position + kLightOffset * 2.0f;
        byCollision.sphere.position = position + kLightOffset;
        byCollision.sphere.radius = kCollisionReceiverRadius;
        RangeTester<FGetShadowReceiverFromCollisionData> collisionTester(&byCollision);
        tree.RangeTest(position, kCollisionReceiverRange, &collisionTester);
        for (CGraphicObjectInstance* object : byCollision.objects)
            if (!Contains(m_pcBlockers, object) && !Contains(m_shadowReceivers, object))
                m_shadowReceivers.push_back(object);
    }

    // Areas are updated even without a culling manager, but not when there is no camera.
    for (CArea* area : m_areaSlots)
        if (area) area->Update();
}
