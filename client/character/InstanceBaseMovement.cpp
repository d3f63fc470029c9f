// The character instance's orders: walking to a point or in a direction, stopping, turning,
// fishing, paired emotions, skills, and the per-frame walk that settles a reached state.
#include <cmath>

#include "client/character/ActorInstanceBackground.h"
#include "client/character/InstanceBase.h"
#include "client/character/InstanceRaces.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/script/AbstractPlayer.h"
#include "world/actor/ActorAngles.h"
#include "world/actor/ActorWorld.h"
#include "world/map/MapManager.h"

namespace {

// Turns degrees into radians for std::sin and std::cos in PointAhead.
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
// How far ahead a walk in a direction aims, and where a fishing float lands.
constexpr float kDirectionWalkDistance = 300.0f;
// Distance ahead at which StartFishing places the float and GetFishingRot tests for water.
constexpr float kFishingDistance = 600.0f;
// Map attribute that GetFishingRot treats as water.
constexpr uint8_t kAttributeWater = 2;
// A walk this far past its destination turns back.
constexpr float kOvershootDistance = 100.0f;
// Largest ground distance from the main instance at which a PC still raises dust; other instances
// use kDustRangeOther.
constexpr float kDustRangePlayer = 2000.0f;
constexpr float kDustRangeOther = 1000.0f;

// Distance in the x/y plane only; height is ignored, so slopes do not lengthen a walk.
float GroundDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Maps any angle into [0, 360): for example -30 gives 330 and 725 gives 5.
float WrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f) wrapped += 360.0f;
    return wrapped;
}

// The point the distance ahead along the rotation, in the scripts' convention.
D3DXVECTOR3 PointAhead(const D3DXVECTOR3& from, float rotation, float distance) {
    // Rotation 0 points along +y and 90 along +x: from (0,0) with rotation 90 and distance 300 the
    // result is (300,0). Height is kept from the start point.
    const float radians = rotation * kDegreesToRadians;
    return D3DXVECTOR3(from.x + distance * std::sin(radians), from.y + distance * std::cos(radians), from.z);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Position and rotation

void CInstanceBase::SetPixelPosition(const D3DXVECTOR3& position) { m_actor.SetPixelPosition(position); }

void CInstanceBase::SetGroundPixelPosition(float x, float y) {
    // The height is taken from the background at (x, y), so the instance is put on the ground
    // whatever its previous z was.
    SetPixelPosition(D3DXVECTOR3(x, y, __GetBackgroundHeight(x, y)));
}

D3DXVECTOR3 CInstanceBase::GetPixelPosition() { return m_actor.GetPixelPositionRef(); }

void CInstanceBase::SetRotation(float rotation) { m_actor.SetRotation(rotation); }

void CInstanceBase::BlendRotation(float rotation, float blendTime) { m_actor.BlendRotation(rotation, blendTime); }

void CInstanceBase::SetDirection(int32_t direction) {
    // Indexed by direction number; an index outside 0..DIR_MAX_NUM-1 falls back to rotation 0.
    constexpr float kRotations[DIR_MAX_NUM] = {180.0f, 135.0f, 90.0f, 45.0f, 0.0f, 315.0f, 270.0f, 225.0f};
    const float rotation = direction >= 0 && direction < DIR_MAX_NUM ? kRotations[direction] : 0.0f;
    m_actor.SetRotation(rotation);
    // Setting the advancing rotation to the same value leaves no turn for MovementProcess to play.
    m_actor.SetAdvancingRotation(rotation);
}

void CInstanceBase::LookAt(const D3DXVECTOR3& position) { m_actor.LookAt(position.x, position.y); }

void CInstanceBase::LookAtInstance(CInstanceBase& other) { m_actor.LookAtActor(other.m_actor); }

// dy is negated before the angle is taken and the result is wrapped into [0, 360).
float CInstanceBase::GetRotationOfVector(float dx, float dy) { return WrapDegrees(GetDegreeFromDirection(dx, -dy)); }

void CInstanceBase::SetAdvancingRotation(float rotation) {
    const float current = m_actor.GetRotation();
    // The target is wrapped first, so callers may pass any angle.
    const float wrapped = WrapDegrees(rotation);
    // Wide turns run at full speed, small corrections slower.
    m_turnSpeed = GetDegreeDifference(current, wrapped) > 45.0f ? m_baseTurnSpeed : m_baseTurnSpeed * 5.0f / 12.0f;
    m_actor.SetAdvancingRotation(wrapped);
    // The turning side is stored so MovementProcess can tell when a turn passes its target and
    // must stop.
    m_rotatingDirection = static_cast<uint32_t>(::GetRotatingDirection(current, wrapped));
}

// ---------------------------------------------------------------------------------------------
// Motions

bool CInstanceBase::SetLoopMotion(uint32_t motion, float blendTime, float speed) {
    return m_actor.SetLoopMotion(motion, blendTime, speed);
}

bool CInstanceBase::PushOnceMotion(uint32_t motion, float blendTime, float speed) {
    return m_actor.PushOnceMotion(motion, blendTime, speed);
}

bool CInstanceBase::PushLoopMotion(uint32_t motion, float blendTime, float speed) {
    return m_actor.PushLoopMotion(motion, blendTime, speed);
}

// ---------------------------------------------------------------------------------------------
// Orders

bool CInstanceBase::MoveToDestPixelPosition(const D3DXVECTOR3& position) {
    const D3DXVECTOR3 here = GetPixelPosition();
    // The rotation is worked out before the checks because the skill-137 case still needs it to
    // turn.
    const float rotation = GetRotationOfVector(position.x - here.x, position.y - here.y);
    // While resisting movement, or during an emotion or attack, the order is refused and false is
    // returned. During skill 137 the instance only turns towards the point.
    if (IsResistingMovement()) return false;
    if (m_actor.IsUsingSkill137()) {
        SetAdvancingRotation(rotation);
        return true;
    }
    if (IsUsingEmotionOrAttack()) return false;

    // The destination keeps the current height. A target at the same ground point stops the walk
    // instead, unless the instance is already waiting.
    if (position.x != here.x || position.y != here.y) {
        __SetMoveFromTo(here, D3DXVECTOR3(position.x, position.y, here.z));
        m_pendingRotation = rotation;
        // Marks a move by state, which MovementProcess checks to stop the walk or run a pending
        // action on arrival.
        m_isMovingByState = true;
        if (!IsWalking()) StartWalking();
        SetAdvancingRotation(rotation);
    } else if (!IsWaiting()) {
        StopWalking(0.15f);
    }
    return true;
}

void CInstanceBase::MoveToDestInstance(CInstanceBase& other) { MoveToDestPixelPosition(other.GetPixelPosition()); }

bool CInstanceBase::MoveToDirection(float rotation) {
    if (IsResistingMovement()) return false;
    if (m_actor.IsUsingSkill137()) {
        SetAdvancingRotation(rotation);
        return true;
    }
    if (IsUsingEmotionOrAttack()) return false;
    // Not a move by state: reaching the point never stops this walk.
    m_isMovingByState = false;
    SetAdvancingRotation(rotation);
    if (!IsWalking()) StartWalking();
    const D3DXVECTOR3 here = GetPixelPosition();
    // The walk aims kDirectionWalkDistance (300) ahead along the new rotation.
    __SetMoveFromTo(here, PointAhead(here, rotation, kDirectionWalkDistance));
    return true;
}

void CInstanceBase::StopAndNotify() {
    // Nothing happens while resisting movement, in an emotion or attack, or using a skill.
    // Otherwise __OnStop is still called when the instance is already waiting.
    if (IsResistingMovement() || IsUsingEmotionOrAttack() || m_actor.IsUsingSkill()) return;
    if (!IsWaiting()) StopWalking(0.15f);
    m_actor.__OnStop();
}

void CInstanceBase::StartWalking() {
    m_actor.__SetMovingLoopMotion();
    __AttachMovingAffectEffect();
}

void CInstanceBase::StopWalking(float blendTime) {
    // The flag is cleared before the early return, so a damaged instance that is not walking still
    // loses its move by state.
    m_isMovingByState = false;
    if (!IsWalking() && IsInDamageState()) return;
    m_actor.Stop(blendTime);
    __DetachMovingAffectEffect();
}

void CInstanceBase::SetRunMode() { m_actor.SetRunMode(); }

void CInstanceBase::SetWalkMode() { m_actor.SetWalkMode(); }

void CInstanceBase::__SetMoveFromTo(const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    m_actor.SetPendingPosition(from);
    m_actor.SetDestinationPosition3(to);
}

void CInstanceBase::__EnableSkipCollision() {
    // The main instance is refused with a logged error and keeps its body collision.
    if (IsMainInstance()) {
        // "CInstanceBase::__EnableSkipCollision - 자신은 충돌검사스킵이 되면 안된다!!"
        TraceError(
            "CInstanceBase::__EnableSkipCollision - \xC0\xDA\xBD\xC5\xC0\xBA "
            "\xC3\xE6\xB5\xB9\xB0\xCB\xBB\xE7\xBD\xBA\xC5\xB5\xC0\xCC \xB5\xC7\xB8\xE9 \xBE\xC8\xB5\xC8\xB4\xD9!!");
        return;
    }
    m_actor.DisableBodyCollision();
}

// ---------------------------------------------------------------------------------------------
// Fishing

void CInstanceBase::StartFishing(float rotation) {
    BlendRotation(rotation, 0.1f);
    // The float point is taken along the actor's target rotation, 600 units ahead. Its height
    // becomes the water height when the map reports one there; otherwise the point keeps the
    // instance's own height.
    D3DXVECTOR3 point = PointAhead(GetPixelPosition(), m_actor.GetTargetRotation(), kFishingDistance);
    int32_t waterHeight = 0;
    CMapManager* map = CActorInstanceBackground::GetMapManager();
    if (map && map->GetWaterHeight(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y), &waterHeight))
        point.z = static_cast<float>(waterHeight);
    m_actor.SetFishingPosition(point);
    // The throw plays once, then the wait loop follows in the queue.
    PushOnceMotion(MOTION_FISHING_THROW, 0.1f, 1.0f);
    PushLoopMotion(MOTION_FISHING_WAIT, 0.1f, 1.0f);
}

void CInstanceBase::StopFishing() {
    // Stop, catch and fail cut into the current motion at once, then fall back to the normal wait
    // loop.
    m_actor.InterceptOnceMotion(MOTION_FISHING_STOP, 0.1f);
    PushLoopMotion(MOTION_WAIT, 0.1f, 1.0f);
}

void CInstanceBase::ReactFishing() {
    PushOnceMotion(MOTION_FISHING_REACT, 0.1f, 1.0f);
    PushLoopMotion(MOTION_FISHING_WAIT, 0.1f, 1.0f);
}

void CInstanceBase::CatchSuccess() {
    m_actor.InterceptOnceMotion(MOTION_FISHING_CATCH, 0.1f);
    PushLoopMotion(MOTION_WAIT, 0.1f, 1.0f);
}

void CInstanceBase::CatchFail() {
    m_actor.InterceptOnceMotion(MOTION_FISHING_FAIL, 0.1f);
    PushLoopMotion(MOTION_WAIT, 0.1f, 1.0f);
}

bool CInstanceBase::GetFishingRot(int32_t* rotation) {
    CMapManager* map = CActorInstanceBackground::GetMapManager();
    const D3DXVECTOR3 here = GetPixelPosition();
    const float current = GetRotation();
    // A rotation counts only if a map exists and the point 600 units ahead is marked as water;
    // without a map every candidate fails.
    auto onWater = [&](float r) {
        const D3DXVECTOR3 point = PointAhead(here, r, kFishingDistance);
        return map && map->isAttrOn(point.x, point.y, kAttributeWater);
    };
    // Candidates widen by 10 degrees at a time, the positive side first: current, current+10,
    // current-10, up to ±180. The first one that reaches water is returned, truncated to an
    // integer and not wrapped, so it may fall below 0 or above 360. On failure *rotation is left
    // untouched.
    for (int32_t step = 0; step <= 180; step += 10) {
        for (const float candidate : {current + static_cast<float>(step), current - static_cast<float>(step)}) {
            if (!onWater(candidate)) continue;
            *rotation = static_cast<int32_t>(candidate);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Paired emotion

void CInstanceBase::StartPairedEmotion(CInstanceBase* partner, uint32_t partnerMotion, uint32_t ownMotion) {
    if (!partner) return;
    // Both instances are put into the wait loop first, unless they are already waiting.
    for (CInstanceBase* one : {this, partner})
        if (!one->IsWaiting()) one->m_actor.SetLoopMotion(MOTION_WAIT, 0.05f, 1.0f);

    // They meet 100 units from the partner, on its side towards this instance.
    const D3DXVECTOR3 own = GetPixelPosition();
    const D3DXVECTOR3 other = partner->GetPixelPosition();
    D3DXVECTOR3 toward(own.x - other.x, own.y - other.y, 0.0f);
    const float length = std::sqrt(toward.x * toward.x + toward.y * toward.y);
    // Example: own at (300,0) and partner at (0,0) give toward (300,0) of length 300, scaled to
    // (100,0), so they meet at (100,0). When both stand on the same point, length is 0 and they
    // meet at the partner's position.
    if (length > 0.0f) toward *= 100.0f / length;
    const D3DXVECTOR3 meeting(other.x + toward.x, other.y + toward.y, own.z);

    // The state runs 500 ms after the current server frame. Own motion goes in the high 16 bits
    // and the partner's in the low 16: own 3 and partner 5 give 3*65536+5 = 196613, which
    // __RunPairedEmotion splits again.
    PushPairedEmotionState(GetServerFrameMilliseconds() + 500, meeting, GetRotation(),
                           ownMotion * 65536 + (partnerMotion & 0xFFFF), partner->GetVirtualID());
    // Both instances refuse new states until __RunPairedEmotion allows them again.
    m_statesAllowed = false;
    partner->m_statesAllowed = false;
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    // Actions are locked only when the main instance takes part; __RunPairedEmotion releases the
    // lock.
    if (player && (IsMainInstance() || partner->IsMainInstance())) player->LockActions();
}

void CInstanceBase::__RunPairedEmotion(uint32_t argument, uint32_t partnerVid, const D3DXVECTOR3& position) {
    StopWalking(0.0f);
    m_statesAllowed = true;
    // The instance is placed on the ground at the stored meeting point, wherever it walked to.
    SetGroundPixelPosition(position.x, position.y);

    CInstanceBase* partner = ms_instanceFinder ? ms_instanceFinder(partnerVid) : nullptr;
    // The lock taken when the emotion started goes even when the partner has gone meanwhile.
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    if (player && (IsMainInstance() || (partner && partner->IsMainInstance()))) player->UnlockActions();
    // With no partner found, or when the partner is this instance, nothing more happens after the
    // unlock.
    if (!partner || partner == this) return;
    partner->m_statesAllowed = true;
    partner->StopWalking(0.15f);

    m_actor.LookAtActor(partner->m_actor);
    // Each motion index is offset by the other's job, and the two face each other before the
    // motions start.
    m_actor.InterceptOnceMotion((argument >> 16) + RaceToJob(partner->GetRace()), 0.1f);
    partner->m_actor.LookAtActor(m_actor);
    partner->m_actor.InterceptOnceMotion((argument & 0xFFFF) + RaceToJob(GetRace()), 0.1f);
    for (CInstanceBase* one : {this, partner}) {
        // Rotation is set straight to the target so the facing takes effect at once instead of
        // being turned through over later frames.
        const float target = one->m_actor.GetTargetRotation();
        one->m_actor.SetRotation(target);
        one->m_actor.SetAdvancingRotation(target);
    }
}

// ---------------------------------------------------------------------------------------------
// Skills

bool CInstanceBase::UseSkill(uint32_t skillIndex, uint32_t motion, uint32_t loopCount, bool moving) {
    // Refused while dead, stunned or knocked down.
    if (IsDead() || IsStun() || IsKnockDown()) return false;
    // A moving skill starts or keeps the walk and marks it as a move by state; a standing skill
    // stops any walk first.
    if (moving) {
        if (!IsWalking()) StartWalking();
        m_isMovingByState = true;
    } else {
        if (IsWalking()) StopWalking(0.15f);
        m_isMovingByState = false;
    }
    SetAdvancingRotation(m_actor.GetTargetRotation());
    // The skill motion is MOTION_SKILL plus the given motion, cut in at once.
    m_actor.InterceptOnceMotion(MOTION_SKILL + motion, 0.1f, skillIndex);
    m_actor.__OnUseSkill(motion, loopCount, moving);
    // A loop count of 0 leaves the actor's loop count as it was.
    if (loopCount != 0) m_actor.SetLoopCount(static_cast<int32_t>(loopCount));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Per frame

void CInstanceBase::__PlaceAt(const D3DXVECTOR3& position, bool stop) {
    // The flag is cleared even when stop is false, so MovementProcess no longer treats the walk as
    // a move by state.
    m_isMovingByState = false;
    if (stop) StopWalking(0.15f);
    SetGroundPixelPosition(position.x, position.y);
}

void CInstanceBase::__ReachPending(const D3DXVECTOR3& destination) {
    // Ends a pending walk at its destination: collision is restored, movement is blocked and the
    // instance is put on the ground there.
    __DisableSkipCollision();
    m_isMovingByState = false;
    BlockMovement();
    SetGroundPixelPosition(destination.x, destination.y);
}

void CInstanceBase::MovementProcess() {
    const D3DXVECTOR3 source = m_actor.GetPendingPositionRef();
    const D3DXVECTOR3 destination = m_actor.GetDestinationPixelPositionRef();
    const D3DXVECTOR3 here = GetPixelPosition();
    const D3DXVECTOR3& movement = m_actor.GetMovementVectorRef();
    // The movement vector's y is subtracted, the same flip used for map blocking in
    // CheckAdvancing.
    const D3DXVECTOR3 next(here.x + movement.x, here.y - movement.y, here.z);
    const float travelled = GroundDistance(here, source);
    const float total = GroundDistance(destination, source);
    const float nextTravelled = GroundDistance(next, source);
    // Negative once the instance has walked past the destination, measured along the ground from
    // the pending start point.
    const float remaining = total - travelled;
    const float towardsDestination = GetRotationOfVector(destination.x - source.x, destination.y - source.y);

    if (IsMainInstance()) {
        if (m_isMovingByState && IsWalking()) {
            SetAdvancingRotation(towardsDestination);
            // The main instance stops as soon as it reaches or passes the destination; a pending
            // paired emotion then runs.
            if (remaining <= 0.0f) {
                if (IsWalking()) StopWalking(0.15f);
                m_isMovingByState = false;
                BlockMovement();
                if (m_pendingFunction == FUNC_EMOTION) {
                    m_pendingFunction = FUNC_WAIT;
                    __RunPairedEmotion(m_pendingArgument, m_pendingSecondArgument, m_pendingPosition);
                }
            }
        }
    } else if (m_isMovingByState && IsWalking()) {
        SetAdvancingRotation(towardsDestination);
        // More than 100 units past the destination, the walk restarts from here so distances are
        // measured again from this point, and a pending move order is dropped.
        if (remaining < -kOvershootDistance) {
            // Walked too far past: turn back from here.
            m_actor.SetPendingPosition(here);
            SetAdvancingRotation(GetRotationOfVector(destination.x - here.x, destination.y - here.y));
            if (m_pendingFunction == FUNC_MOVE) m_pendingFunction = FUNC_WAIT;
        } else if (travelled <= total && nextTravelled >= total) {
            __ArriveByState(destination);
        }
    }

    // Turning and dust are played only while walking or during skill 137.
    if (!IsWalking() && !m_actor.IsUsingSkill137()) return;
    if (m_rotatingDirection != 0) {
        float rotation = m_actor.GetRotation();
        const float advancing = m_actor.GetAdvancingRotation();
        // The step is turn speed times the seconds elapsed in this frame.
        const float step = m_turnSpeed * m_actor.GetSecondElapsed();
        const int direction = ::GetRotatingDirection(rotation, advancing);
        if (direction == DEGREE_DIRECTION_LEFT)
            rotation = WrapDegrees(rotation + step);
        else if (direction == DEGREE_DIRECTION_RIGHT)
            rotation = WrapDegrees(rotation - step);
        // When the side to turn to changes from the stored one, the step went past the target, so
        // the rotation snaps to the target and the turn ends.
        if (static_cast<uint32_t>(::GetRotatingDirection(rotation, advancing)) != m_rotatingDirection) {
            m_rotatingDirection = 0;
            rotation = advancing;
        }
        m_actor.SetRotation(rotation);
    }

    if (__IsInDustRange()) {
        // Dust is dropped each time the instance has gone more than the gap from where it last
        // dropped dust; the gap is wider on horseback.
        const float gap = IsMountingHorse() ? ms_horseDustGap : ms_dustGap;
        const D3DXVECTOR3 position = GetPixelPosition();
        if (GroundDistance(position, m_lastDustPosition) > gap) {
            m_lastDustPosition = position;
            __AttachDust();
        }
    }
}

void CInstanceBase::__ArriveByState(const D3DXVECTOR3& destination) {
    // A dead or knocked-down instance only ends the move and runs no pending action.
    if (IsDead() || IsKnockDown()) {
        __DisableSkipCollision();
        m_isMovingByState = false;
        return;
    }
    const float rotation = m_pendingRotation;
    switch (m_pendingFunction) {
        case FUNC_MOVE:
            break;  // walks on until a new state or the overshoot turns it back
        case FUNC_ATTACK:
            if (IsWalking()) StopWalking(0.15f);
            __ReachPending(destination);
            SetAdvancingRotation(rotation);
            m_actor.SetRotation(rotation);
            m_actor.NormalAttack(rotation, 0.1f);
            break;
        case FUNC_COMBO:
            if (IsWalking()) StopWalking(0.15f);
            __ReachPending(destination);
            m_actor.ComboAttack(m_pendingArgument, rotation, 0.1f);
            break;
        case FUNC_MOB_SKILL:
            if (IsWalking()) StopWalking(0.15f);
            __ReachPending(destination);
            SetAdvancingRotation(rotation);
            m_actor.SetRotation(rotation);
            m_actor.InterceptOnceMotion(kServerMotionBase + m_pendingArgument, 0.1f);
            break;
        case FUNC_EMOTION:
            m_isMovingByState = false;
            m_pendingFunction = FUNC_WAIT;
            __DisableSkipCollision();
            BlockMovement();
            __RunPairedEmotion(m_pendingArgument, m_pendingSecondArgument, m_pendingPosition);
            break;
        default:
            // Pending functions from FUNC_SKILL below 0x100 are skills. The motion is the low 7
            // bits, the loop count the low 4 bits of the argument, and the skill moves when the
            // argument is above 15: argument 0x13 gives loop count 3 and a moving skill.
            if (m_pendingFunction >= FUNC_SKILL && m_pendingFunction < 0x100) {
                SetAdvancingRotation(rotation);
                BlendRotation(rotation, 0.1f);
                UseSkill(0, m_pendingFunction & 0x7F, m_pendingArgument & 0x0F, m_pendingArgument > 0x0F);
                break;
            }
            // Any other pending function places the instance at the destination and faces the
            // pending rotation.
            __ReachPending(destination);
            SetAdvancingRotation(rotation);
            BlendRotation(rotation, 0.1f);
            if (!IsWaiting()) StopWalking(0.15f);
            break;
    }
}

bool CInstanceBase::__IsInDustRange() {
    CInstanceBase* main = GetMainInstancePtr();
    if (!main) return false;
    // For example, a PC 1500 units from the main instance is in range and a non-PC at the same
    // distance is not. Without a main instance nothing is in range.
    const float range = IsPC() ? kDustRangePlayer : kDustRangeOther;
    return GroundDistance(GetPixelPosition(), main->GetPixelPosition()) <= range;
}

// ---------------------------------------------------------------------------------------------
// Collision

bool CInstanceBase::CheckAdvancing(std::span<CInstanceBase* const> instances) {
    // The main instance and attacking instances test actors and the map ground. Other walking PCs
    // test doors only; anything else is never blocked here.
    if (IsMainInstance() || IsAttacking()) {
        // An instance that skips collision is never blocked here.
        if (IsSkipCollision()) return false;
        bool metOne = false;
        for (CInstanceBase* other : instances) {
            if (!other || other == this) continue;
            // While a skill is in use, only doors can block.
            if (m_actor.IsUsingSkill() && !other->IsDoor()) continue;
            if (!m_actor.IsBlockedByActor(other->m_actor)) continue;
            // A second blocking actor in the same frame blocks movement without any push.
            if (metOne) {
                BlockMovement();
                return true;
            }
            metOne = true;
            // The first blocking actor is pushed against. If it still blocks, movement stops;
            // otherwise the move to the current destination is given again.
            m_actor.CollisionPush(other->m_actor);
            if (m_actor.IsBlockedByActor(other->m_actor)) {
                BlockMovement();
                return true;
            }
            MoveToDestPixelPosition(m_actor.GetDestinationPixelPositionRef());
        }

        // The ground along this frame's movement, in steps of 10 units.
        D3DXVECTOR3 position;
        m_actor.GetPosition(&position);
        const D3DXVECTOR3 movement = m_actor.GetMovementVectorRef();
        const float length = std::sqrt(movement.x * movement.x + movement.y * movement.y);
        // Example: a movement of length 35 gives 3 steps, so points at 1/3 and 2/3 are tested and
        // then the end. Below 20 units only the end is tested.
        const int steps = static_cast<int>(length / 10.0f);
        for (int i = 1; i < steps; ++i) {
            const D3DXVECTOR3 point = position + movement * (static_cast<float>(i) / static_cast<float>(steps));
            // A blocked midpoint blocks movement but does not end the check; only a blocked end
            // point returns true. The map is tested with y negated.
            if (ActorWorld::IsBlock(static_cast<int>(point.x), static_cast<int>(-point.y))) BlockMovement();
        }
        const D3DXVECTOR3 end = position + movement;
        if (ActorWorld::IsBlock(static_cast<int>(end.x), static_cast<int>(-end.y))) {
            BlockMovement();
            return true;
        }
        return false;
    }

    if (IsPC() && IsWalking()) {
        for (CInstanceBase* other : instances) {
            if (!other || other == this || !other->IsDoor()) continue;
            if (m_actor.IsBlockedByActor(other->m_actor)) {
                BlockMovement();
                return true;
            }
        }
    }
    return false;
}
