// The actor's body and defending spheres: placing them on their bones every frame, and the tests
// made with them against projectiles, placed objects, other actors and the pick ray.
#include "engine/base/Log.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Ray.h"
#include "engine/model/GrannyLODController.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/ActorWorld.h"
#include "world/actor/CollisionDetection.h"

namespace {

// Race collision records by what they do for the actor; other types are not placed.
constexpr uint32_t kBodyCollision = 1;
// Collision types other than these two make __AddCollisionSphereGroup return without adding a
// group.
constexpr uint32_t kDefendingCollision = 3;

// Movement adjustment never takes an actor further than this in one frame.
constexpr float kMaxAdjustedMovement = 5.0f;
// Actors farther apart than this (800 units) never block or meet each other.
constexpr float kActorTestRangeSq = 640000.0f;
// Steps of the sweep along a finished push.
constexpr int kPushSweepSteps = 50;

// Scales the movement down to the longest allowed; true when it was longer.
bool ClampMovement(D3DXVECTOR3& movement) {
    // Example: a movement of (6, 8, 0) has length 10, so it is scaled by 5/10 to (3, 4, 0) and
    // true is returned. A length of exactly 5 is left as it is.
    const float length = D3DXVec3Length(&movement);
    if (length <= kMaxAdjustedMovement) return false;
    movement *= kMaxAdjustedMovement / length;
    return true;
}

// The comparison is exact, so even a tiny nonzero movement counts as movement.
bool IsZero(const D3DXVECTOR3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Squared distance in the x-y plane only, with z ignored. Height differences therefore never
// change whether a sphere is judged to move towards or away from another. Squaring lets callers
// compare without a square root.
float GroundDistanceSq(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Adds the push-out to the movement and to the sphere, keeping the movement within the cap.
void ApplyAdjustment(const D3DXVECTOR3& adjustment, D3DXVECTOR3& movement, SMovingSphere& sphere) {
    // The movement is shared by all spheres of the actor, so each push accumulates into it.
    // Example: movement (4, 0, 0) plus adjustment (3, 0, 0) gives (7, 0, 0), which is clamped to
    // (5, 0, 0). The sphere is then re-placed at lastPosition + (5, 0, 0), so sphere and movement
    // agree.
    movement += adjustment;
    sphere.position += adjustment;
    // A zero push skips the clamp: callers clamp the movement before their loops, so only a push
    // can lengthen it past the cap.
    if (!IsZero(adjustment) && ClampMovement(movement)) sphere.position = sphere.lastPosition + movement;
}

}  // namespace

// Adds one group per attaching record of a model part. Body records go to bodySpheres and
// defending records to defendingSpheres. The group keeps a pointer into the race's collision data,
// so that data must outlive the group. Only the radii are copied here; the per-frame
// Update*PointInstance methods fill the positions.
void CActorInstance::__AddCollisionSphereGroup(uint32_t part, const NRaceData::SAttachingData& attaching) {
    // A record of another attaching type, or one without collision data, adds nothing.
    if (attaching.attachingDataType != NRaceData::ATTACHING_DATA_TYPE_COLLISION_DATA || !attaching.collisionData)
        return;
    const NRaceData::SCollisionData& data = *attaching.collisionData;
    TCollisionSphereGroups* list = nullptr;
    if (data.collisionType == kBodyCollision)
        list = &bodySpheres;
    else if (data.collisionType == kDefendingCollision)
        list = &defendingSpheres;
    else
        return;

    SCollisionSphereGroup group;
    group.collisionData = &data;
    group.attached = attaching.isAttaching != 0;
    group.modelIndex = part;
    // When the bone name is not found or its index is negative, boneIndex is not set here, but the
    // group is still added.
    if (group.attached) {
        int32_t bone = 0;
        if (FindBoneIndex(static_cast<int32_t>(part), attaching.attachingBoneName.c_str(), &bone) && bone >= 0)
            group.boneIndex = static_cast<uint32_t>(bone);
    }
    // The sphere vector is sized to the data's sphere count. The per-frame loops also bound their
    // index by both sizes.
    group.spheres.resize(data.spheres.size());
    for (size_t i = 0; i < data.spheres.size(); ++i) group.spheres[i].radius = data.spheres[i].radius;
    list->push_back(std::move(group));
}

// Places each body sphere at the start of the coming move (lastPosition) and at its end
// (lastPosition + movement). The dynamic-sphere tests can then sweep along the move before it is
// applied.
void CActorInstance::UpdateAdvancingPointInstance() {
    // A rider's spheres sweep with its horse's movement; the horse places its own first.
    D3DXVECTOR3 movement = frameMovement;
    if (horse) {
        horse->UpdateAdvancingPointInstance();
        movement = horse->frameMovement;
    }

    for (SCollisionSphereGroup& group : bodySpheres) {
        // An unattached group uses the actor's transform alone.
        D3DXMATRIX matrix = GetTransform();
        if (group.attached) {
            // An out-of-range model index is logged, and the group keeps last frame's positions.
            if (group.modelIndex >= GetModelInstanceCount()) {
                TraceError(
                    "CActorInstance::UpdateAdvancingPointInstance - rInstance.dwModelIndex=%d >= "
                    "m_LODControllerVector.size()=%d",
                    static_cast<int>(group.modelIndex), static_cast<int>(GetModelInstanceCount()));
                continue;
            }
            const CGrannyLODController* controller = GetLODControllerPointer(static_cast<int32_t>(group.modelIndex));
            if (!controller) {
                TraceError(
                    "CActorInstance::UpdateAdvancingPointInstance - m_LODControllerVector[rInstance.dwModelIndex=%d] "
                    "is "
                    "NULL",
                    static_cast<int>(group.modelIndex));
                continue;
            }
            const D3DXMATRIX* bone = nullptr;
            // A controller without a model instance, or a bone that cannot be read, skips the
            // group without a log. Its spheres stay where they were.
            if (!controller->IsModelInstance() ||
                !GetBoneMatrix(static_cast<int32_t>(group.modelIndex), static_cast<int32_t>(group.boneIndex), &bone))
                continue;
            // The bone matrix comes first, then the actor's transform. The local sphere offset is
            // taken into bone space and then into world space.
            D3DXMatrixMultiply(&matrix, bone, &GetTransform());
        }
        const std::vector<NRaceData::SSphereData>& local = group.collisionData->spheres;
        // Bounding by both sizes keeps the index inside the group's spheres and the data's spheres
        // even if their counts differ.
        for (size_t i = 0; i < group.spheres.size() && i < local.size(); ++i) {
            SMovingSphere& sphere = group.spheres[i];
            D3DXVec3TransformCoord(&sphere.lastPosition, &local[i].v3Position, &matrix);
            sphere.position = sphere.lastPosition + movement;
        }
    }
}

// Unlike the body spheres, defending spheres keep last frame's position as lastPosition and take
// the newly placed position. Their sweep therefore covers the movement already made. Transform
// calls this after applying the frame movement.
void CActorInstance::UpdateDefendingPointInstance() {
    for (SCollisionSphereGroup& group : defendingSpheres) {
        D3DXMATRIX matrix = GetTransform();
        if (group.attached) {
            const D3DXMATRIX* bone = nullptr;
            // There are no model-count or controller checks here; a failed bone lookup just skips
            // the group.
            if (!GetBoneMatrix(static_cast<int32_t>(group.modelIndex), static_cast<int32_t>(group.boneIndex), &bone))
                continue;
            D3DXMatrixMultiply(&matrix, bone, &GetTransform());
        }
        const std::vector<NRaceData::SSphereData>& local = group.collisionData->spheres;
        for (size_t i = 0; i < group.spheres.size() && i < local.size(); ++i) {
            SMovingSphere& sphere = group.spheres[i];
            // Copying before overwriting is what gives the sweep its length. Swapping these two
            // lines would make lastPosition equal position.
            sphere.lastPosition = sphere.position;
            D3DXVec3TransformCoord(&sphere.position, &local[i].v3Position, &matrix);
        }
    }
}

// Returns true at the first body sphere whose sweep meets the given sphere's sweep; false when
// there are no body spheres.
bool CActorInstance::TestBodyCollision(const SMovingSphere& sphere) {
    for (const SCollisionSphereGroup& group : bodySpheres)
        for (const SMovingSphere& body : group.spheres)
            if (DetectCollisionDynamicSphere(body, sphere)) return true;
    return false;
}

bool CActorInstance::TestBodyCollisionWith(CGraphicObjectInstance& object) {
    // An actor never collides with itself.
    if (&object == static_cast<CGraphicObjectInstance*>(this)) return false;
    return __TestBodyWithObject(object);
}

bool CActorInstance::__TestBodyWithObject(CGraphicObjectInstance& object) {
    // A rider is tested with its horse's spheres and movement.
    if (horse) return horse->__TestBodyWithObject(object);
    // An actor that did not move this frame, or whose body collision is off, never hits objects.
    if (bodyCollisionOff || IsZero(frameMovement)) return false;
    for (const SCollisionSphereGroup& group : bodySpheres)
        for (const SMovingSphere& sphere : group.spheres)
            if (object.CollisionDynamicSphere(sphere)) return true;
    return false;
}

// Returns false and leaves the movement untouched when there is no hit. Otherwise every body
// sphere of the actor __GetRootActor returns adds the object's push-out to that actor's
// frameMovement in turn.
bool CActorInstance::AdjustCollision(CGraphicObjectInstance& object) {
    if (!TestBodyCollisionWith(object)) return false;
    // The actor that moves is pushed out: with its own spheres, which decided the test above.
    CActorInstance& root = __GetRootActor();
    D3DXVECTOR3& movement = root.frameMovement;
    // Clamping first means ApplyAdjustment only has to re-clamp after a push that lengthens the
    // move.
    ClampMovement(movement);
    // Spheres are shifted in place, so later spheres and later objects this frame see the adjusted
    // positions.
    for (SCollisionSphereGroup& group : root.bodySpheres)
        for (SMovingSphere& sphere : group.spheres)
            ApplyAdjustment(object.GetCollisionMovementAdjust(sphere), movement, sphere);
    return true;
}

// Pushes the root actor's move away from each body sphere of the other actor, each treated as a
// fixed sphere. Nothing happens while the root is attacking. Buildings, objects, doors and stones
// stop the movement through BlockMovement instead.
void CActorInstance::CollisionPush(CActorInstance& other) {
    CActorInstance& root = __GetRootActor();
    if (root.__IsAttacking()) return;
    if (other.IsBuilding() || other.IsObject() || other.IsDoor() || other.IsStone()) {
        BlockMovement();
        return;
    }
    D3DXVECTOR3& movement = root.frameMovement;
    ClampMovement(movement);
    // One sphere instance is reused; its centre and radius are overwritten for each of the other
    // actor's spheres.
    CSphereCollisionInstance obstacle;
    for (SCollisionSphereGroup& group : root.bodySpheres) {
        for (SMovingSphere& sphere : group.spheres) {
            for (const SCollisionSphereGroup& otherGroup : other.bodySpheres) {
                for (const SMovingSphere& otherSphere : otherGroup.spheres) {
                    obstacle.GetAttribute().centre = otherSphere.position;
                    obstacle.GetAttribute().radius = otherSphere.radius;
                    // With n own spheres and m other spheres, n x m pushes accumulate in the
                    // root's frameMovement, each kept within the 5-unit cap.
                    ApplyAdjustment(obstacle.GetCollisionMovementAdjust(sphere), movement, sphere);
                }
            }
        }
    }
}

// True when one of this actor's spheres meets one of the other's and the move does not take it
// away on the ground. Pairs that IsExemptFromBlocking accepts, and actors more than 800 units
// apart, never block.
bool CActorInstance::IsBlockedByActor(CActorInstance& other) {
    if (IsExemptFromBlocking(ActorWorld::GetWarpMapName(), other.race, other.IsDead(), other.IsNPC())) return false;
    if (GetSquaredDistance(worldPosition, other.worldPosition) > kActorTestRangeSq) return false;

    // Standing or striking, actors meet with the spheres they are hit on; moving, with their bodies.
    const bool defending = __IsAttacking() || IsWaiting();
    const TCollisionSphereGroups& mine = defending ? defendingSpheres : bodySpheres;
    const TCollisionSphereGroups& theirs = defending ? other.defendingSpheres : other.bodySpheres;
    for (const SCollisionSphereGroup& group : mine) {
        for (const SMovingSphere& sphere : group.spheres) {
            for (const SCollisionSphereGroup& otherGroup : theirs) {
                for (const SMovingSphere& otherSphere : otherGroup.spheres) {
                    // Only the first meeting pair decides. Example: other sphere at (0, 0), this
                    // sphere moving from (10, 0) to (8, 0): 100 >= 64, so blocked. Moving from (8,
                    // 0) to (10, 0): 64 >= 100 fails, so not blocked, and an overlapping actor can
                    // walk out. Equal distances block.
                    if (!DetectCollisionDynamicSphere(sphere, otherSphere)) continue;
                    // Blocked unless the move takes the sphere away from the other one.
                    return GroundDistanceSq(sphere.lastPosition, otherSphere.position) >=
                           GroundDistanceSq(sphere.position, otherSphere.position);
                }
            }
        }
    }
    return false;
}

// Sweeps copies of this actor's spheres from their placed positions along the vector
// physics.GetLastPosition gives, in 50 steps. The first step that meets one of the other actor's
// spheres decides, by the same away-on-the-ground rule as IsBlockedByActor. Dead actors never
// collide. The range check uses the blending position rather than worldPosition.
bool CActorInstance::TestActorCollision(CActorInstance& other) {
    if (other.IsDead()) return false;
    D3DXVECTOR3 blending;
    GetBlendingPosition(&blending);
    if (GetSquaredDistance(other.worldPosition, blending) > kActorTestRangeSq) return false;

    const bool defending = __IsAttacking() || IsWaiting();
    const TCollisionSphereGroups& mine = defending ? defendingSpheres : bodySpheres;
    const TCollisionSphereGroups& theirs = defending ? other.defendingSpheres : other.bodySpheres;
    D3DXVECTOR3 offset;
    physics.GetLastPosition(&offset);
    for (const SCollisionSphereGroup& group : mine) {
        for (const SMovingSphere& sphere : group.spheres) {
            for (const SCollisionSphereGroup& otherGroup : theirs) {
                for (const SMovingSphere& otherSphere : otherGroup.spheres) {
                    // A copy sweeps along the push, so the placed sphere stays as it was.
                    SMovingSphere swept = sphere;
                    const D3DXVECTOR3 start = sphere.position;
                    // lastPosition stays at the start for every step, so each test sweeps from the
                    // start to that step.
                    swept.lastPosition = start;
                    for (int step = 1; step <= kPushSweepSteps; ++step) {
                        // Example: an offset of (100, 0, 0) places step 1 at start + (2, 0, 0) and
                        // step 50 at start + (100, 0, 0).
                        swept.position = start + offset * (static_cast<float>(step) / kPushSweepSteps);
                        if (!DetectCollisionDynamicSphere(swept, otherSphere)) continue;
                        return GroundDistanceSq(start, otherSphere.position) >=
                               GroundDistanceSq(swept.position, otherSphere.position);
                    }
                }
            }
        }
    }
    return false;
}

// Ray-sphere test on the defending spheres using the discriminant b^2 - c. Here b is the dot of
// the ray direction with the centre-to-start offset, and c is that offset's squared length minus
// the squared radius. This assumes a unit direction. Example: ray from the origin along x, sphere
// at (10, 3, 0) with radius 5: b = -10, c = 109 - 25 = 84, discriminant 16, so a hit.
bool CActorInstance::TestPickRay() const {
    const SRay& ray = PickRay;
    for (const SCollisionSphereGroup& group : defendingSpheres) {
        for (const SMovingSphere& sphere : group.spheres) {
            const D3DXVECTOR3 fromCentre = ray.start - sphere.position;
            const float along = D3DXVec3Dot(&ray.direction, &fromCentre);
            const float discriminant = along * along - (D3DXVec3LengthSq(&fromCentre) - sphere.radius * sphere.radius);
            if (discriminant >= 0.0f) return true;
        }
    }
    return false;
}
