#pragma once
// The animated body of every character in the world: players, monsters, NPCs, stones, doors,
// buildings, mounts and warp objects. A multi-part model instance bound to a race, playing a
// current motion with a queue of reserved ones, attacking through combos and hit windows,
// colliding through spheres on its bones, pushed by a physics object, dressed with item parts
// and effects, drawn in one of four render modes and turned by a blended rotation. The character
// instance owns one by value and drives it once per frame; the operations of each topic live in
// their own ActorInstance*.cpp file.
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/model/GraphicThingInstance.h"
#include "platform/d3d8/D3DX8Math.h"
#include "platform/os/PackedBlocks.h"
#include "world/actor/ActorConstants.h"
#include "world/actor/FlyTarget.h"
#include "world/actor/MotionEvent.h"
#include "world/actor/PhysicsObject.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceRecords.h"

class CAttributeInstance;
class CGraphicObjectInstance;
class CItemData;
class CRaceMotionData;
class CWeaponTrace;

// What the projectiles and the flying manager see of an actor.
class IActorInstance : public CGraphicThingInstance {
public:
    // Whether one of the body spheres meets the swept sphere.
    virtual bool TestBodyCollision(const SMovingSphere& sphere) = 0;
    virtual uint32_t GetVirtualID() = 0;
};

class CActorInstance : public IActorInstance, public IFlyTargetableObject {
public:
    // Actors made on their own (mounts) lie one after another in memory, as a crowd's parts do.
    OS_PACKED_BLOCK_OPERATORS

    static constexpr uint32_t ID = 0x29A76C24;

    enum EType : uint32_t {
        INSTANCE_TYPE_ENEMY = 0,
        INSTANCE_TYPE_NPC = 1,
        INSTANCE_TYPE_STONE = 2,
        INSTANCE_TYPE_WARP = 3,
        INSTANCE_TYPE_DOOR = 4,
        INSTANCE_TYPE_BUILDING = 5,
        INSTANCE_TYPE_PLAYER = 6,
        INSTANCE_TYPE_POLY = 7,
        INSTANCE_TYPE_NAMELESS = 9,
        INSTANCE_TYPE_OBJECT = 10,
    };

    enum ERenderMode : uint32_t {
        RENDER_MODE_NORMAL = 0,
        RENDER_MODE_BLEND = 1,
        RENDER_MODE_ADD = 2,
        RENDER_MODE_MODULATE = 3,
    };

    // How the current or a queued motion plays.
    enum ELoopType : int32_t {
        LOOP_TYPE_NONE = 0,
        LOOP_TYPE_ONCE = 1,
        LOOP_TYPE_LOOP = 2,
    };

    // How long an attached effect stays.
    enum EEffectLife : uint32_t {
        EFFECT_LIFE_WITH_END_TIME = 0,  // until its end time
        EFFECT_LIFE_WITH_INSTANCE = 1,  // until the effect instance dies
        EFFECT_LIFE_INFINITE = 2,       // left alone
    };

    // The place and facing every position-reporting event carries: pixel position (y negated
    // against the world) and rotation in degrees.
    struct SActorState {
        D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
        float rotation = 0.0f;
    };

    // The sink an actor reports what it does to; one per actor at a time.
    class IEventHandler {
    public:
        // A shared handler that ignores everything.
        static IEventHandler* GetEmptyPtr();

        virtual ~IEventHandler() = default;
        virtual void OnSyncing(const SActorState& state) = 0;
        virtual void OnWaiting(const SActorState& state) = 0;
        virtual void OnMoving(const SActorState& state) = 0;
        virtual void OnMove(const SActorState& state) = 0;
        virtual void OnStop(const SActorState& state) = 0;
        virtual void OnWarp(const SActorState& state) = 0;
        virtual void OnSetAffect(uint32_t affect) = 0;
        virtual void OnResetAffect(uint32_t affect) = 0;
        virtual void OnClearAffects() = 0;
        virtual void OnAttack(const SActorState& state, uint32_t motionIndex) = 0;
        virtual void OnUseSkill(const SActorState& state, uint32_t skillMotionIndex, uint32_t argument) = 0;
        virtual void OnHit(uint32_t skillIndex, CActorInstance* victim, uint32_t sendFlag) = 0;
        virtual void OnChangeShape() = 0;
    };

    // The current motion.
    struct SPlayingMotion {
        int32_t loopType = LOOP_TYPE_NONE;
        uint32_t motionKey = 0;
        uint32_t frameCounter = 0;  // frames of the motion processed so far
        uint32_t frameCount = 0;    // its length at 60 frames a second
        float startTime = 0.0f;     // motion clock
        float endTime = 0.0f;
        float speedRatio = 0.0f;
        int32_t loopCount = 0;  // remaining loops of the loop section, -1 endless
        uint32_t skillIndex = 0;
    };

    // A motion reserved to follow the current one.
    struct SQueuedMotion {
        int32_t loopType = LOOP_TYPE_ONCE;
        float startTime = 0.0f;
        float blendTime = 0.0f;
        float duration = 0.0f;  // not divided by the speed
        float speedRatio = 1.0f;
        uint32_t motionKey = 0;
    };

    // What a motion change asks for.
    struct SSetMotionData {
        uint32_t motionKey = 0;
        float speedRatio = 1.0f;
        float blendTime = 0.0f;
        bool once = false;
        uint32_t skillIndex = 0;
    };

    // One race collision record placed on the actor's bones.
    struct SCollisionSphereGroup {
        const NRaceData::SCollisionData* collisionData = nullptr;
        bool attached = false;  // the record names a bone
        uint32_t modelIndex = 0;
        uint32_t boneIndex = 0;
        std::vector<SMovingSphere, os::PackedAllocator<SMovingSphere>> spheres;
    };
    // Placed every frame: the groups and their spheres sit in packed blocks, beside the other
    // actors' and the model instances' made around them.
    using TCollisionSphereGroups = std::vector<SCollisionSphereGroup, os::PackedAllocator<SCollisionSphereGroup>>;

    // The running attack motion event.
    struct SAttackEventArea {
        uint32_t sendFlag = 1;
        uint32_t skillIndex = 0;
        uint32_t motionKey = 0;
        float endTime = 0.0f;  // motion clock
        const NMotionEvent::SMotionEventDataAttack* event = nullptr;
        std::vector<SMovingSphere> spheres;
        std::map<CActorInstance*, float> hitMap;  // victim -> no new hit before this time
    };

    // An effect that follows the actor or one of its bones.
    struct SAttachedEffect {
        uint32_t effectIndex = 0;
        int32_t boneIndex = -1;
        uint32_t modelIndex = 0;
        D3DXMATRIX offset{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                          0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        bool follow = true;
        uint32_t life = EFFECT_LIFE_WITH_INSTANCE;
        uint32_t endTime = 0;  // application milliseconds
    };

    using THitVictimMap = std::map<const NRaceData::SHitData*, std::map<CActorInstance*, float>>;

    // Builds everything empty and owns the physics object.
    CActorInstance();
    ~CActorInstance() override;
    CActorInstance(const CActorInstance&) = delete;
    CActorInstance& operator=(const CActorInstance&) = delete;

    // --- Lifecycle and identity ---
    // Back to the state of a fresh actor, so the character instance pool can reuse it.
    void Destroy();
    uint32_t GetType() const override { return ID; }
    void SetEventHandler(IEventHandler* handler) { eventHandler = handler; }
    IEventHandler* GetEventHandler() const { return eventHandler; }
    void SetFlyEventHandler(IFlyEventHandler* handler) { flyEventHandler = handler; }
    void SetVirtualID(uint32_t id) { vid = id; }
    uint32_t GetVirtualID() override { return vid; }
    void SetActorType(uint32_t type) { actorType = static_cast<EType>(type); }
    uint32_t GetActorType() const { return actorType; }
    uint32_t GetRace() const { return race; }
    void SetMainActor() { mainActor = true; }
    void SetAttackerVID(uint32_t attacker);
    // The item vnum set for the part; 0 with a line for a part past the last.
    uint32_t GetPartIndex(uint32_t part) const;

    // --- Type and state queries ---
    bool IsEnemy() const { return actorType == INSTANCE_TYPE_ENEMY; }
    bool IsNPC() const { return actorType == INSTANCE_TYPE_NPC; }
    bool IsStone() const { return actorType == INSTANCE_TYPE_STONE; }
    bool IsWarp() const { return actorType == INSTANCE_TYPE_WARP; }
    bool IsDoor() const { return actorType == INSTANCE_TYPE_DOOR; }
    bool IsBuilding() const { return actorType == INSTANCE_TYPE_BUILDING; }
    bool IsPC() const { return actorType == INSTANCE_TYPE_PLAYER; }
    bool IsNameless() const { return actorType == INSTANCE_TYPE_NAMELESS; }
    bool IsObject() const { return actorType == INSTANCE_TYPE_OBJECT; }
    // Transformed, or a player of a race past the playable ones.
    bool IsPoly() const;
    bool IsGrowingPetRace() const;
    bool IsDead() const { return dead; }
    bool IsStun() const { return stunned; }
    bool IsStunned() const { return deathPending; }
    bool IsFaint() const { return fainted; }
    bool IsResistingMovement() const;
    bool CanAct() const;
    bool IsBodyCollisionDisabled() const { return bodyCollisionOff; }
    // The horse moves, or this frame's movement is not zero.
    bool IsMoving() const;

    // --- State setters ---
    void SetStun(bool stun);
    // The next hit kills the actor.
    void Stun() { deathPending = true; }
    void SetFaint(bool faint) { fainted = faint; }
    void SetResistFallen(bool resist) { resistsKnockDown = resist; }
    void DisableBodyCollision() { bodyCollisionOff = true; }
    void ClearBodyCollisionFlag() { bodyCollisionOff = false; }
    void SetWeaponTraceLength(float ratio) { traceLengthRatio = ratio; }
    void SetFishingPosition(const D3DXVECTOR3& point) { fishingPoint = point; }
    // Revives: stun, faint, death, walk, main, resist-fallen and body-collision flags clear.
    void ClearStateFlags();

    // --- Positions (pixel positions have y negated against the world) ---
    void SetPixelPosition(const D3DXVECTOR3& pixelPosition);
    const D3DXVECTOR3& GetPixelPositionRef();
    void GetPosition(D3DXVECTOR3* position) const { *position = worldPosition; }
    void SetDestinationPosition3(const D3DXVECTOR3& pixelPosition) { destination = pixelPosition; }
    void SetDestinationZ(float z) { destination.z = z; }
    const D3DXVECTOR3& GetDestinationPixelPositionRef() const { return destination; }
    void SetPendingPosition(const D3DXVECTOR3& position) { pendingPosition = position; }
    const D3DXVECTOR3& GetPendingPositionRef() const { return pendingPosition; }
    void SetAttackingPixelPosition(const D3DXVECTOR3& pixelPosition) { attackStartPosition = pixelPosition; }
    const D3DXVECTOR3& GetAttackingPixelPositionRef() const { return attackStartPosition; }
    // Where a hit lands: the position, plus the running push's offset.
    const D3DXVECTOR3& GetHitPixelPosition();
    // The movement of the actor that moves: the last of the horse chain.
    D3DXVECTOR3& GetMovementVectorRef();
    void BlockMovement();
    // The horse this actor rides, or none.
    void SetMount(CActorInstance* mount);

    // --- Projectile targets ---
    void SetFlyTarget(const CFlyTarget& target) { flyTarget = target; }
    // The current target when there is none, else queued.
    void AddFlyTarget(const CFlyTarget& target);
    void ClearFlyTarget();
    bool IsFlyTargetObject() const { return flyTarget.IsObject(); }
    // The current target's point (zero without one). The reference overload is what a
    // projectile aiming at this actor asks.
    void GetFlyTargetPosition(D3DXVECTOR3* position);
    void LookAtFlyTarget();
    // False while the current motion uses the fly target.
    bool CanChangeTarget() const;
    // The centre of the model's bounding sphere.
    void GetFlyTargetPosition(D3DXVECTOR3& position) override;
    void OnShootDamage() override;

    // --- Event handler wrappers ---
    void __OnWaiting();
    // Reports the destination, at most 1000 units away.
    void __OnMoving();
    void __OnMove();
    void __OnStop();
    void __OnWarp();
    void __OnSetAffect(uint32_t affect);
    void __OnResetAffect(uint32_t affect);
    void __OnClearAffects();
    void __OnAttack(uint32_t motionIndex);
    // The argument is the loop count, with 0x10 added for a skill used while moving.
    void __OnUseSkill(uint32_t skillMotionIndex, uint32_t loopCount, bool moving);
    void __OnHit(uint32_t skillIndex, CActorInstance& victim, uint32_t sendFlag);

    // --- Per frame: root motion, transform, deform, shake ---
    // Adds the root displacement of the moving actor's current animation to its movement.
    void AccumulateMotionMovement();
    void Transform();
    void Deform();
    // The drawn model shakes for the milliseconds.
    void Shake(uint32_t milliseconds);

    // --- Motions ---
    bool InterceptMotion(int32_t loopType, uint16_t motion, float blendTime = 0.1f, uint32_t skillIndex = 0,
                         float speedRatio = 1.0f);
    bool InterceptOnceMotion(uint32_t motion, float blendTime = 0.1f, uint32_t skillIndex = 0, float speedRatio = 1.0f);
    bool InterceptLoopMotion(uint32_t motion, float blendTime = 0.1f);
    bool SetLoopMotion(uint32_t motion, float blendTime = 0.1f, float speedRatio = 1.0f);
    bool PushOnceMotion(uint32_t motion, float blendTime = 0.1f, float speedRatio = 1.0f);
    bool PushLoopMotion(uint32_t motion, float blendTime = 0.1f, float speedRatio = 1.0f);
    bool PushMotion(int32_t loopType, uint32_t motionKey, float blendTime, float speedRatio = 1.0f);
    void Stop(float blendTime = 0.15f);
    // Loops the walk or the run, as the walk flag says, at the move speed.
    void __SetMovingLoopMotion();
    void SetWalkMode();
    void SetRunMode();
    void SetMoveSpeed(float speedRatio);
    void SetAttackSpeed(float speedRatio) { attackSpeedRatio = speedRatio; }
    float GetAttackSpeed() const { return attackSpeedRatio; }
    void SetMotionMode(uint32_t mode);
    uint16_t GetMotionMode() const { return m_wcurMotionMode; }
    void SetLoopCount(int32_t count) { playingMotion.loopCount = count; }
    float GetMotionDuration(uint32_t motionKey) const;
    // The motion index of the current motion key.
    uint16_t GetCurrentMotionIndex() const { return __GetCurrentMotionIndex(); }
    void Die();
    void DieEnd();
    void UpdateMotion(bool isPlayer);
    void UpdateMotionLoop(bool isPlayer);
    bool IsWaiting() const;
    bool IsWalking() const;
    bool IsKnockDown() const;
    bool IsInDamageState() const;
    bool IsUsingSkill() const;
    bool IsUsingSkill137() const;
    bool IsUsingEmotionOrAttack() const;
    bool IsFishingResult() const;
    bool IsKissing() const;
    bool CanMove() const;
    bool CanUseSkill() const;
    bool CanRotate() const;
    bool CanAttack() const;
    bool CanCancelSkill() const;
    bool IsBowMode() const;
    bool IsHandMode() const;
    bool IsTwoHandMode() const;

    // --- Attacks, combos and hits ---
    bool InputNormalAttack(float direction);
    bool InputComboAttack(float direction);
    bool NormalAttack(float direction, float blendTime = 0.1f);
    bool ComboAttack(uint32_t motion, float direction, float blendTime = 0.1f);
    void ProcessComboAttack();
    void SetComboType(uint16_t type) { comboType = type; }
    uint32_t GetComboIndex() const { return comboStep; }
    bool IsAttacking() const { return __IsAttacking(); }
    bool TestAttackCollision(CActorInstance& victim);
    bool IsWithinTargetSpheres(CActorInstance& other, float distance) const;
    void SetHitEffect(uint32_t effect) { hitEffect = effect; }

    // --- Collision and push physics ---
    void UpdateAdvancingPointInstance();
    void UpdateDefendingPointInstance();
    bool TestBodyCollision(const SMovingSphere& sphere) override;
    // False against itself.
    bool TestBodyCollisionWith(CGraphicObjectInstance& object);
    // Pushes this actor out of the object's collision shapes; false when they do not meet.
    bool AdjustCollision(CGraphicObjectInstance& object);
    void CollisionPush(CActorInstance& other);
    bool IsBlockedByActor(CActorInstance& other);
    // Whether this actor's push ends inside the other.
    bool TestActorCollision(CActorInstance& other);
    // The current pick ray passes through a defending sphere.
    bool TestPickRay() const;
    void UpdatePushPhysics();
    bool IsPushing() const { return physics.IsPushing(); }
    void SetPushDirection(float x, float y) { physics.SetDirection(D3DXVECTOR3(x, y, 0.0f)); }
    void SlideToPosition(const D3DXVECTOR3& position, float duration);
    void KnockBackToPosition(float x, float y);
    void ResetPhysics() { physics.Initialize(); }
    void GetBlendingPosition(D3DXVECTOR3* position) const;
    // Places one collision record of an attaching record on the part's bone, in the body or
    // the defending list by its collision type.
    void __AddCollisionSphereGroup(uint32_t part, const NRaceData::SAttachingData& attaching);

    // --- Motion events ---
    bool IsHiding() const { return hidden; }

    // --- Race, parts, shapes and attachments ---
    bool SetRace(uint32_t raceIndex);
    void SetShape(uint32_t shapeIndex, float specular = 0.0f);
    void SetHair(uint32_t hairIndex);
    void ChangeGuildSymbol(const char* imageFileName);
    void SetSpecularRenderMode(uint32_t part, bool enable, float power);
    void SetSpecularRenderMode2(uint32_t part, bool enable, float power);
    void AttachItemPart(uint32_t vnum, uint32_t carryingPart, uint32_t part);
    void AttachWeapon(uint32_t carryingPart, uint32_t weaponPart, CItemData* item);
    void AttachSash(CItemData* item, float specular);
    uint32_t AttachSmokeEffect(uint32_t smokeType);
    uint32_t AttachEffectByID(uint32_t part, const char* boneName, uint32_t effectId,
                              const D3DXVECTOR3* offset = nullptr);
    uint32_t AttachEffectByName(uint32_t part, const char* boneName, const char* effectFileName);
    void DetachEffect(uint32_t effectIndex);
    void ClearAttachingEffect();
    void HideAllAttachingEffect();
    void ShowAllAttachingEffect();
    bool GetAttachingBoneName(uint32_t part, const char** boneName) const;
    void RefreshActorInstance();
    void SetTree(const char* treeFileName);
    void DestroyTree();
    float GetHeight();
    void WeaponTraceSetTexture();
    void WeaponTraceUseAlpha();
    void WeaponTraceUseTexture();
    void RenderTrace();

    // --- Rendering ---
    void RenderToShadowMap();
    void SetBlendRenderMode();
    void SetAddRenderMode();
    void SetModulateRenderMode();
    void RestoreRenderMode();
    void SetAddColor(const D3DXCOLOR& color);
    void SetMaterialColor(uint32_t argb);
    void SetAlphaValue(float value) { alpha = value; }
    float GetAlphaValue() const { return alpha; }
    void BlendAlphaValue(float destination, float duration);
    static void ShowDirectionLine(bool show);
    static bool IsShowDirectionLine();
    // Whether weapons take their item's specular power (on at start); the app module's switch
    // sets it too.
    static void SetWeaponSpecularEnable(bool enable);
    static bool IsWeaponSpecularEnable();
    void RenderCollisionData();

    // --- Rotation ---
    void BlendRotation(float rotation, float blendTime);
    void UpdateRotation();
    void SetRotation(float rotation);
    void SetAdvancingRotation(float rotation);
    void SetXYRotation(float x, float y);
    float GetRotation() const { return currentRotation; }
    float GetAdvancingRotation() const { return advancingRotation; }
    float GetTargetRotation() const { return targetRotation; }
    void LookAt(float x, float y);
    void LookAtActor(CActorInstance& other);

protected:
    // --- Model instance slots ---
    void OnRender() override;
    void OnUpdate() override;
    bool OnGetObjectHeight(float x, float y, float* height) override;

private:
    // Let the tests start a motion by key before the motion operations exist around it, and
    // reach the attached-effect list, which only motion events fill with other lifetimes.
    friend class CActorInstanceTestPeer;
    friend class ActorInstanceTestAccess;
    // The motion, combo and hit tests build what the frame loop and the race would: splash areas,
    // defending spheres.
    friend struct ActorMotionTestAccess;

    // --- Lifecycle and queries ---
    void __InitializeActorInstance();
    // Gives the attribute instance back to its pool.
    void __ReleaseAttributeInstance();
    // The world position; moves the horse and the tree along.
    void SetPosition(const D3DXVECTOR3& position);
    // The last actor of the horse chain: the one that moves.
    CActorInstance& __GetRootActor();
    const CActorInstance& __GetRootActor() const;
    // The sink, or the empty one while none is set.
    IEventHandler& __GetEventHandler();
    // Fills the state from the pixel position and the rotation.
    void __FillState(SActorState* state, float rotation);
    // The middle field of the current motion key.
    uint16_t __GetCurrentMotionIndex() const;
    // The bound motion data's type; none without motion data.
    uint32_t __GetCurrentMotionType() const;
    // (motion clock - start) x speed ratio.
    float __GetMotionTime() const;

    // --- Motions ---
    uint32_t __GetRandomMotionKey(uint32_t motionKey) const;
    void __ClearMotion();
    // The key played, 0 when refused. A fixed key replaces the random variant.
    uint32_t __SetMotion(const SSetMotionData& data, uint32_t fixedKey = 0);
    bool __BindMotionData(uint32_t motionKey);
    int32_t __GetLoopCount() const;
    float __GetReservingStartTime(float blendTime) const;
    void __MotionEventProcess(bool isPlayer);
    void __MotionEndProcess();
    void __ReservedMotionProcess();
    // Plays the motion sounds of the frame counter's frame.
    void __PlayMotionSounds(bool isPlayer);

    // --- Attacks, combos and hits ---
    bool __IsAttacking() const;
    bool __CanAttack() const;
    bool __CanNextComboAttack() const;
    void __RunNextCombo();
    // The weapon samples of the attacking motion against the victim.
    bool __TestMotionHitData(CActorInstance& victim);
    // The running attack event's spheres against the victim.
    bool __TestAttackEvent(CActorInstance& victim);
    void __ProcessSucceedingAttacking(const NRaceData::SAttackData& data, CActorInstance& victim,
                                      const D3DXVECTOR3& hitPosition, uint32_t skillIndex, uint32_t sendFlag);
    bool __CanPushDestActor(CActorInstance& victim) const;
    // The victim's reactions to the attacker's hit.
    void __ProcessDamageReaction(CActorInstance& attacker);
    void __ProcessKnockDownReaction(CActorInstance& attacker);
    void __ProcessShakeReaction();
    // Whether the attacker hit this actor from behind.
    bool __IsHitFromBehind(const CActorInstance& attacker) const;
    void __SetSplashArea(const NMotionEvent::SMotionEventDataAttack& event);

    // --- Collision ---
    bool __TestBodyWithObject(CGraphicObjectInstance& object);

    // --- Motion events ---
    void __ProcessMotionEvents();
    void __FireMotionEvent(uint32_t frame, uint32_t eventIndex, const NMotionEvent::SMotionEventData& event);
    void __FireEffectEvent(const NMotionEvent::SMotionEventDataEffect& event);
    void __FireFlyEvent(const NMotionEvent::SMotionEventDataFly& event);
    void __FireWarpEvent(float distance);
    void __FireEffectToTargetEvent(const NMotionEvent::SMotionEventDataEffectToTarget& event);
    void __ShowEvent();
    void __HideEvent();

    // --- Parts and attachments ---
    void __TurnOnTraces();
    void __TurnOffTraces();
    void __ReleaseWeaponTraces();
    void __UpdateAttachingEffects();

    // --- Rendering ---
    void __UpdateAlphaFade();

    static bool ms_showDirectionLine;

    // --- What every frame reads, kept together in a few cache lines ---
    SPlayingMotion playingMotion;
    CRaceMotionData* m_pkCurRaceMotionData = nullptr;
    CActorInstance* horse = nullptr;
    CGraphicObjectInstance* tree = nullptr;  // a tree instance standing in for the model
    CAttributeInstance* attributeInstance = nullptr;
    D3DXVECTOR3 worldPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 frameMovement{0.0f, 0.0f, 0.0f};
    // Rotation (degrees; times on the motion clock).
    float currentRotation = 0.0f;
    float sourceRotation = 0.0f;
    float targetRotation = 0.0f;
    float rotationBlendEndTime = 0.0f;
    float rotationBlendStartTime = 0.0f;
    float rotationBlendDuration = 0.0f;
    float advancingRotation = 0.0f;
    float xTilt = 0.0f;
    float yTilt = 0.0f;
    uint32_t comboStep = 0;
    uint32_t shakeUntil = 0;  // application milliseconds, 0 = not shaking
    bool comboInputReserved = false;
    bool comboInputDeferred = false;
    bool collisionStale = false;
    bool dead = false;
    bool fainted = false;
    bool alphaFadeActive = false;
    TCollisionSphereGroups bodySpheres;
    TCollisionSphereGroups defendingSpheres;
    std::deque<SQueuedMotion> queuedMotions;
    CFlyTarget savedFlyTarget;
    std::deque<CFlyTarget> flyTargetQueue;
    CPhysicsObject physics;

    // --- Targeting ---
    IFlyEventHandler* flyEventHandler = nullptr;
    CFlyTarget flyTarget;

    // --- Motion ---
    uint16_t m_wcurMotionMode = MOTION_MODE_GENERAL;

    // --- Attack event and traces ---
    SAttackEventArea attackEventArea;
    std::vector<CWeaponTrace*> weaponTraces;

    // --- Combo and kind ---
    EType actorType = INSTANCE_TYPE_PLAYER;
    uint32_t race = 0;
    uint32_t shape = 0;
    uint32_t hair = 0;
    uint16_t comboType = 0;
    float attackDirection = 0.0f;

    // --- Race ---
    CRaceData* m_pkCurRaceData = nullptr;

    // --- State ---
    float immuneUntil = 0.0f;  // application seconds
    bool hidden = false;
    bool resistsKnockDown = false;
    bool stunned = false;
    bool deathPending = false;
    bool walking = false;
    bool mainActor = false;
    uint32_t hitEffect = 0;

    // --- Fishing ---
    D3DXVECTOR3 fishingPoint{0.0f, 0.0f, 0.0f};
    int32_t fishingEffect = -1;

    // --- Speeds ---
    float traceLengthRatio = 1.0f;
    float moveSpeedRatio = 1.0f;
    float attackSpeedRatio = 1.0f;

    // --- Rotation (degrees; times on the motion clock) ---
    float attackerTime = 0.0f;

    // --- Render ---
    ERenderMode renderMode = RENDER_MODE_NORMAL;
    D3DXCOLOR addColor{0.0f, 0.0f, 0.0f, 1.0f};
    float alpha = 0.0f;

    // --- Parts ---
    uint32_t partItems[CRaceData::PART_MAX_NUM] = {};
    std::vector<SAttachedEffect> attachedEffects;
    bool partEffectsCreated = false;
    uint32_t materialColor = 0xFFFFFFFF;

    // --- Positions handed out by reference ---
    D3DXVECTOR3 pixelPositionCache{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 pendingPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 destination{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 attackStartPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 hitPositionCache{0.0f, 0.0f, 0.0f};

    // --- Hits ---
    THitVictimMap hitVictims;

    // --- Ids ---
    uint32_t vid = 0;
    uint32_t attackerVid = 0;
    bool bodyCollisionOff = false;

    // --- Alpha fade ---
    float alphaFadeStartTime = 0.0f;
    float alphaFadeSource = 0.0f;
    float alphaFadeDuration = 0.0f;
    float alphaFadeDestination = 0.0f;
    ERenderMode alphaFadeSavedMode = RENDER_MODE_NORMAL;

    IEventHandler* eventHandler = nullptr;
};
