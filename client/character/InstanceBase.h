#pragma once
// One character on screen: a player, NPC, monster, stone, building, door, warp or object. It
// wraps one actor, which animates, attacks and collides, and adds what the game decides: the
// record the server sent (race, parts, empire, guild, level, alignment, PK state, affects), the
// rider's mount, and the queue of server movement states it replays a little later, walking to
// each state's position first when it is too far away. Instances come from a pool.
//
// Positions at this interface are pixel positions (y negated against the world); rotations are
// degrees 0 to 360.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/character/AffectFlagContainer.h"
#include "client/character/InstanceCreateInfo.h"
#include "client/character/InstanceEffectRules.h"
#include "client/character/InstanceNameRules.h"
#include "engine/base/DynamicPool.h"
#include "platform/d3d8/D3DX8Math.h"
#include "platform/os/PackedBlocks.h"
#include "world/actor/ActorInstance.h"

class CItemData;

class CInstanceBase {
public:
    // A crowd's characters, with the actors they hold, lie one after another in memory.
    OS_PACKED_BLOCK_OPERATORS

    enum EDirection : int32_t {
        DIR_NORTH,
        DIR_NORTHEAST,
        DIR_EAST,
        DIR_SOUTHEAST,
        DIR_SOUTH,
        DIR_SOUTHWEST,
        DIR_WEST,
        DIR_NORTHWEST,
        DIR_MAX_NUM,
    };

    // What a queued server state does.
    enum EStateFunction : uint32_t {
        FUNC_WAIT = 0,
        FUNC_MOVE = 1,
        FUNC_ATTACK = 2,
        FUNC_COMBO = 3,
        FUNC_MOB_SKILL = 4,
        FUNC_EMOTION = 5,
        FUNC_SKILL = 0x80,
    };

    // The bits of the state flags of a created instance.
    enum EStateFlag : uint32_t {
        STATE_FLAG_DEAD = 1u << 0,
        STATE_FLAG_SPAWN = 1u << 1,
        STATE_FLAG_PK_NAME = 1u << 3,
        STATE_FLAG_PARTY = 1u << 4,
    };

    enum EPart : uint32_t {
        PART_ARMOR = 0,
        PART_WEAPON = 1,
        PART_HAIR = 4,
        PART_SASH = 5,
        PART_ARROW_TYPE = 6,
        PART_MAX_NUM = 7,
    };

    enum EAffect : uint32_t {
        AFFECT_GAMEMASTER = 0,
        AFFECT_INVISIBILITY = 1,
        AFFECT_SPAWN = 2,
        AFFECT_POISON = 3,
        AFFECT_SLOW = 4,
        AFFECT_STUN = 5,
        AFFECT_ALWAYS_VISIBLE = 7,
        AFFECT_MOVING_EFFECT_1 = 19,
        AFFECT_MOVING_EFFECT_2 = 26,
    };

    static constexpr uint32_t kWeddingDressShape = 201;
    // A motion state plays this motion plus its argument.
    static constexpr uint32_t kServerMotionBase = 33;
    static constexpr float kBaseTurnSpeed = 1200.0f;  // degrees a second
    // The server feeds the queue; past this many waiting states the oldest goes.
    static constexpr size_t kMaxStateQueueLength = 1024;

    // One queued server state. The position is in the scripts' convention.
    struct SCommand {
        uint32_t executionTime = 0;  // server milliseconds at which it is replayed
        uint32_t time = 0;           // the state's server time
        float rotation = 0.0f;
        uint32_t function = FUNC_WAIT;
        uint32_t argument = 0;
        uint32_t secondArgument = 0;
        D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    };

    CInstanceBase();
    virtual ~CInstanceBase();
    CInstanceBase(const CInstanceBase&) = delete;
    CInstanceBase& operator=(const CInstanceBase&) = delete;

    // --- The pool ---
    static CInstanceBase* New();
    // Destroys the instance's state and keeps it for reuse.
    static void Delete(CInstanceBase* instance);
    // Deletes every instance ever made (shutdown).
    static void DestroySystem();
    static size_t GetPoolSize();

    // --- Creation and life ---
    // False only when the race data is missing: the caller deletes the instance.
    bool Create(const SInstanceCreateInfo& info);
    // Back to the state of a new instance.
    void Destroy();
    void SetMainInstance();
    bool IsMainInstance() const;
    // The main instance while one exists.
    static CInstanceBase* GetMainInstancePtr();
    CActorInstance& GetGraphicThingInstanceRef() { return m_actor; }
    const CActorInstance& GetGraphicThingInstanceRef() const { return m_actor; }
    uint32_t GetVirtualID() { return m_actor.GetVirtualID(); }

    // --- State setters ---
    void SetAlignment(int16_t alignment);
    void SetPrestige(int16_t prestige);
    void SetLevel(int32_t level);
    void SetPKMode(uint8_t mode);
    void SetStateFlags(uint32_t flags);
    void SetGuild(uint32_t guildId, uint8_t guildRole);
    // Percent; above 1100 counts as 0.
    void SetMoveSpeed(uint32_t percent);
    void SetAttackSpeed(uint32_t percent);
    void SetNameString(const char* name) { m_name = name ? name : ""; }
    void SetVirtualID(uint32_t vid) { m_actor.SetVirtualID(vid); }
    void SetVirtualNumber(uint32_t race) { m_virtualNumber = race; }
    void SetInstanceType(uint32_t type) { m_actor.SetActorType(type); }
    void SetComboType(uint16_t type) { m_actor.SetComboType(type); }
    void SetWeaponEffectValue(uint32_t value) { m_weaponEffectValue = value; }
    uint32_t GetWeaponEffectValue() const { return m_weaponEffectValue; }

    // --- Parts ---
    bool SetRace(uint32_t race);
    void SetArmor(uint32_t vnum);
    void SetHair(uint32_t number);
    void ChangeHair(uint32_t number);
    void SetSash(uint32_t value);
    bool SetWeapon(uint32_t vnum, uint32_t arrowType = 0, uint32_t weaponEffectValue = 0);
    void ChangeWeapon(uint32_t vnum, uint32_t arrowType = 0, uint32_t weaponEffectValue = 0);
    // False when the new armor has the current shape, or the race cannot be bound again.
    bool ChangeArmor(uint32_t vnum);
    void MountHorse(uint32_t race);
    void DismountHorse();
    void RefreshState(uint32_t motion, bool isLoop);
    void Refresh(uint32_t motion, bool isLoop) { RefreshState(motion, isLoop); }
    uint32_t GetWeaponType();

    // --- Getters ---
    uint32_t GetRace() const { return m_race; }
    uint32_t GetVirtualNumber() const { return m_virtualNumber; }
    const std::string& GetNameString() const { return m_name; }
    uint32_t GetPartItemID(uint32_t slot) const { return slot < PART_MAX_NUM ? m_parts[slot] : 0; }
    uint32_t GetShape() const { return m_shape; }
    int32_t GetLevel() const { return m_level; }
    uint32_t GetEmpire() const { return m_empire; }
    uint32_t GetGuildID() const { return m_guildId; }
    uint8_t GetGuildRole() const { return m_guildRole; }
    uint32_t GetAIFlags() const { return m_aiFlags; }
    int16_t GetAlignment() const { return m_alignment; }
    int16_t GetPrestige() const { return m_prestige; }
    uint8_t GetPKMode() const { return m_pkMode; }
    bool IsPKNamed() const { return m_isPKNamed; }
    bool IsPartyMember() const { return m_isPartyMember; }
    uint32_t GetInstanceType() const { return m_actor.GetActorType(); }
    bool IsMountingHorse() const { return m_mount.mounted; }
    bool IsWeddingDress() const { return m_shape == kWeddingDressShape; }
    bool IsHandModeWeapon() const;
    bool IsFixedPositionRace() const;
    bool IsRestrictedMount() const;
    bool IsGameMaster() const { return IsAffect(AFFECT_GAMEMASTER); }
    bool IsInvisibility() const { return IsAffect(AFFECT_INVISIBILITY); }
    bool IsAffect(uint32_t affect) const { return m_affectFlags.IsSet(affect); }
    const CAffectFlagContainer& GetAffectFlagContainer() const { return m_affectFlags; }
    bool IsAlwaysRender() const { return m_alwaysRender; }
    void SetAlwaysRender(bool on) { m_alwaysRender = on; }
    // 0 on foot or for an unranked mount, else 1 to 3.
    uint32_t GetMountLevel() const;
    // What the name label rises by while riding.
    float GetMountHeight() const;
    float GetMoveSpeedRatio() const { return m_moveSpeedRatio; }
    float GetAttackSpeedRatio() const { return m_attackSpeedRatio; }
    // The mount's actor while riding.
    CActorInstance* GetMountActor() { return m_mount.actor.get(); }

    // --- Type tests ---
    bool IsPC() const { return m_actor.IsPC(); }
    bool IsNPC() const { return m_actor.IsNPC(); }
    bool IsEnemy() const { return m_actor.IsEnemy(); }
    bool IsStone() const { return m_actor.IsStone(); }
    bool IsBuilding() const { return m_actor.IsBuilding(); }
    bool IsDoor() const { return m_actor.IsDoor(); }
    bool IsWarp() const { return m_actor.IsWarp(); }
    bool IsObject() const { return m_actor.IsObject(); }
    bool IsNameless() const { return m_actor.IsNameless(); }
    bool IsPoly() const { return m_actor.IsPoly(); }
    bool IsGrowingPetRace() const { return m_actor.IsGrowingPetRace(); }
    bool IsAttackableDoor() const;
    bool IsUnselectableDoor() const;
    bool IsShortRangeNPCRace() const;
    bool IsImmobileInstance() const;

    // --- Server states ---
    // Queues a state; refused for the main instance, whose moves come from the player.
    void PushTCPState(uint32_t time, const D3DXVECTOR3& position, float rotation, uint32_t function, uint32_t argument);
    void PushPairedEmotionState(uint32_t time, const D3DXVECTOR3& position, float rotation, uint32_t argument,
                                uint32_t secondArgument);
    // Replays the states that are due.
    void StateProcess();
    // Walks on, settles a reached state, turns smoothly; after the actor's motion update.
    void MovementProcess();
    int32_t GetLag() const { return m_lag; }
    size_t GetStateQueueLength() const { return m_commandQueue.size(); }
    const std::deque<SCommand>& GetStateQueue() const { return m_commandQueue; }
    bool IsMovingByState() const { return m_isMovingByState; }

    // --- Orders ---
    bool MoveToDestPixelPosition(const D3DXVECTOR3& position);
    void MoveToDestInstance(CInstanceBase& other);
    bool MoveToDirection(float rotation);
    void StopAndNotify();
    void KnockBack(float x, float y) { m_actor.KnockBackToPosition(x, y); }
    void StartWalking();
    void StopWalking(float blendTime = 0.15f);
    void EndWalking() { StopWalking(0.0f); }
    void SetRunMode();
    void SetWalkMode();

    // --- Position and rotation ---
    void SetPixelPosition(const D3DXVECTOR3& position);
    // z becomes the ground height there.
    void SetGroundPixelPosition(float x, float y);
    D3DXVECTOR3 GetPixelPosition();
    void SetRotation(float rotation);
    void BlendRotation(float rotation, float blendTime = 0.1f);
    float GetRotation() const { return m_actor.GetRotation(); }
    float GetAdvancingRotation() const { return m_actor.GetAdvancingRotation(); }
    // 0..7 turn at once; any other direction faces 0 degrees.
    void SetDirection(int32_t direction);
    void LookAt(const D3DXVECTOR3& position);
    void LookAtInstance(CInstanceBase& other);
    void LookAtFlyTarget() { m_actor.LookAtFlyTarget(); }
    void SetAdvancingRotation(float rotation);
    uint32_t GetRotatingDirection() const { return m_rotatingDirection; }
    float GetTurnSpeed() const { return m_turnSpeed; }
    // The rotation of a vector in the scripts' convention.
    static float GetRotationOfVector(float dx, float dy);

    // --- Motions ---
    void SetMotionMode(uint32_t mode) { m_actor.SetMotionMode(mode); }
    bool SetLoopMotion(uint32_t motion, float blendTime = 0.1f, float speed = 1.0f);
    bool PushOnceMotion(uint32_t motion, float blendTime = 0.1f, float speed = 1.0f);
    bool PushLoopMotion(uint32_t motion, float blendTime = 0.1f, float speed = 1.0f);
    // A server command's motion: 0.1 s blend, normal speed.
    void QueueOnceMotion(uint32_t motion) { PushOnceMotion(motion, 0.1f, 1.0f); }
    void SetEventHandler(CActorInstance::IEventHandler* handler) { m_actor.SetEventHandler(handler); }
    CActorInstance::IEventHandler* GetEventHandler() const { return m_actor.GetEventHandler(); }

    // --- Fishing ---
    void StartFishing(float rotation);
    void StopFishing();
    void ReactFishing();
    void CatchSuccess();
    void CatchFail();
    // The first rotation from the current one, 10 degrees at a time either side, whose point 600
    // units ahead lies on water; false when none within 180 degrees does.
    bool GetFishingRot(int32_t* rotation);

    // --- Paired emotion ---
    void StartPairedEmotion(CInstanceBase* partner, uint32_t partnerMotion, uint32_t ownMotion);
    bool IsStateAllowed() const { return m_statesAllowed; }

    // --- Skills ---
    bool UseSkill(uint32_t skillIndex, uint32_t motion, uint32_t loopCount, bool moving);

    // --- Tests of the actor ---
    bool IsWaiting() const { return m_actor.IsWaiting(); }
    bool IsWalking() const { return m_actor.IsWalking(); }
    bool IsPushing() const { return m_actor.IsPushing(); }
    bool IsInDamageState() const { return m_actor.IsInDamageState(); }
    bool IsKnockDown() const { return m_actor.IsKnockDown(); }
    bool IsAttacking() const { return m_actor.IsAttacking(); }
    bool IsActingEmotion() const;
    bool IsResistingMovement() const { return m_actor.IsResistingMovement(); }
    bool IsStunned() const { return m_actor.IsStunned(); }
    bool IsStun() const { return m_actor.IsStun(); }
    bool IsDead() const { return m_actor.IsDead(); }
    bool IsFishing() const;
    bool IsFishingMode() const { return m_actor.GetMotionMode() == MOTION_MODE_FISHING; }
    bool IsBowMode() const { return m_actor.IsBowMode(); }
    bool IsHandMode() const { return m_actor.IsHandMode(); }
    bool IsUsingEmotionOrAttack() const { return m_actor.IsUsingEmotionOrAttack(); }
    bool CanAct() const { return m_actor.CanAct(); }
    bool CanMove() const { return m_actor.CanMove(); }

    // --- Collision ---
    // True when the instance's movement is blocked this frame. The character manager hands in
    // its instances, in its order.
    bool CheckAdvancing(std::span<CInstanceBase* const> instances);
    void BlockMovement() { m_actor.BlockMovement(); }
    // Against another actor or any object of the scene (the background's collision check).
    bool TestBodyCollision(CGraphicObjectInstance& other) { return m_actor.TestBodyCollisionWith(other); }
    bool AdjustCollision(CGraphicObjectInstance& other) { return m_actor.AdjustCollision(other); }
    void __EnableSkipCollision();
    void __DisableSkipCollision() { m_actor.ClearBodyCollisionFlag(); }
    bool IsSkipCollision() const { return m_actor.IsBodyCollisionDisabled(); }

    // How an instance is found by its VID: the character manager registers it while it lives
    // (an empty function unregisters). A paired emotion finds its partner through it.
    using TInstanceFinder = std::function<CInstanceBase*(uint32_t vid)>;
    static void SetInstanceFinder(TInstanceFinder finder) { ms_instanceFinder = std::move(finder); }
    // The living instance of a VID, null when there is none (or no finder).
    static CInstanceBase* FindInstance(uint32_t vid) { return ms_instanceFinder ? ms_instanceFinder(vid) : nullptr; }

    // --- Dust ---
    static void SetDustGap(float gap) { ms_dustGap = gap; }
    static void SetHorseDustGap(float gap) { ms_horseDustGap = gap; }

public:
    // --- Attack rules, name colours and PvP pairs (InstanceBaseTargets.cpp) ---
    bool IsAttackableInstance(CInstanceBase& other);
    bool IsSameEmpire(CInstanceBase& other);
    bool IsPVPInstance(CInstanceBase& other);
    uint32_t GetAlignmentGrade() const { return InstanceNameRules::GetAlignmentGrade(m_alignment); }
    uint32_t GetAlignmentType() const { return InstanceNameRules::GetAlignmentType(m_alignment); }
    int32_t GetPrestigeIndex() const { return InstanceNameRules::GetPrestigeIndex(m_prestige); }
    int32_t GetNameColorIndex();
    InstanceNameRules::SColor GetNameColor() { return InstanceNameRules::GetIndexedNameColor(GetNameColorIndex()); }
    void SetDuelMode(uint32_t mode) { m_duelMode = mode; }
    uint32_t GetDuelMode() const { return m_duelMode; }
    static void InsertPVPKey(uint32_t a, uint32_t b);
    static void RemovePVPKey(uint32_t a, uint32_t b);
    static bool FindPVPKey(uint32_t a, uint32_t b);
    static void InsertGVGKey(uint32_t a, uint32_t b);
    static void RemoveGVGKey(uint32_t a, uint32_t b);
    static bool FindGVGKey(uint32_t a, uint32_t b);
    static void InsertDUELKey(uint32_t a, uint32_t b);
    static bool FindDUELKey(uint32_t a, uint32_t b);
    static void ClearPVPKeys();

private:
    InstanceAttackRules::SSide __GetAttackSide();
    uint32_t m_duelMode = 0;
    // --- end of the attack-rules block ---

public:
    // --- Effects, affects, emoticons and damage numbers (InstanceBaseEffect.cpp,
    // InstanceBaseAffect.cpp, InstanceBaseEmoticon.cpp, InstanceBaseDamage.cpp) ---
    // The module-wide effect table (InstanceBaseEffect.cpp): number -> registered effect id and
    // attach bone. Numbers outside 0..316 (negative ones too) are refused with a line.
    static bool RegisterEffect(int32_t number, const char* attachBone, const char* fileName, bool cache);
    static uint32_t GetEffectID(int32_t number);
    static const std::string& GetEffectBone(int32_t number);
    // Empties the table (start-up state).
    static void ClearEffectTable();

    // The effect instance index, 0 when nothing was attached.
    uint32_t AttachSpecialEffect(int32_t number);
    uint32_t PlaySpecialEffect(int32_t number) { return AttachSpecialEffect(number); }
    void DetachSpecialEffect(uint32_t index);
    // A free effect at the actor's current place; not attached.
    void CreateSpecialEffect(int32_t number);
    void LevelUp();
    void SkillUp();
    // Attached at most once: 0 when the number is already attached.
    uint32_t AttachOnceEffect(int32_t number);
    void DetachOnceEffect(int32_t number);
    void ClearOnceEffects();
    bool IsOnceEffectAttached(int32_t number) const { return m_onceEffects.count(number) != 0; }
    void ShowSelectionMarker();
    void HideSelectionMarker();
    void ShowTargetMarker();
    void HideTargetMarker();

    // Affects: flags from the server, one effect per flag, and their special cases.
    void SetAffectFlagContainer(const CAffectFlagContainer& flags);
    void SetAffect(int32_t affect, bool visible);
    void ShowAffect(int32_t affect, bool visible) { SetAffect(affect, visible); }
    void ClearAffects();
    // The effect index shown for the affect (0 none).
    uint32_t GetAffectEffect(int32_t affect) const;
    void AttachSmokeEffect(uint32_t type);
    void DetachSmokeEffect();
    uint32_t GetSmokeEffect() const { return m_smokeEffect; }
    uint32_t GetSmokeType() const { return m_smokeType; }

    // Emoticons: effect 94 + n over the head, at most one a second, none while the last is alive.
    void SetEmoticon(int32_t emoticon);
    bool IsPossibleEmoticon();
    void SetFishEmoticon() { SetEmoticon(kFishEmoticon); }

    // Refine glows of the weapon and the armor.
    void SetRefineEffect(CItemData* item, uint32_t weaponEffectValue);
    void ClearWeaponRefineEffects();
    void ClearArmorRefineEffect();
    const uint32_t* GetWeaponGlows() const { return m_weaponGlows; }
    const std::vector<uint32_t>& GetArmorGlows() const { return m_armorGlows; }
    uint32_t GetSashGlow() const { return m_sashGlow; }

    // Damage numbers: queued from the damage packet while the setting shows them, one drawn a frame.
    void PushDamage(uint32_t damage, uint8_t flags, bool hurtIsMain, bool hurtIsTarget);
    void ProcessDamage();
    size_t GetDamageQueueLength() const { return m_damageQueue.size(); }

    static constexpr int32_t kFishEmoticon = 11;

private:
    void __DetachAffectEffect(uint32_t affect);
    void __AttachAffectEffect(uint32_t affect);
    void __SetStoneSmoke(const CAffectFlagContainer& flags);
    void __AttachBossMarker();
    void __AttachDust();
    void __AttachMovingAffectEffect();
    void __DetachMovingAffectEffect();
    void __ResetEffectState();

    uint32_t m_affectEffects[InstanceEffectRules::kAffectCount] = {};
    uint32_t m_smokeEffect = 0;
    uint32_t m_smokeType = 0;
    std::map<int32_t, uint32_t> m_onceEffects;
    uint32_t m_weaponGlows[2] = {};
    std::vector<uint32_t> m_armorGlows;
    uint32_t m_sashGlow = 0;
    uint32_t m_affect17Glow = 0;
    bool m_selfDamageToggle = false;
    uint32_t m_lastEmoticonTime = 0;
    uint32_t m_emoticonEffect = 0;
    std::deque<InstanceEffectRules::SDamageEntry> m_damageQueue;
    // --- end of the effects block ---

public:
    // --- Name label, titles and level line (InstanceBaseLabels.cpp) ---
    // What the instance has told its name label. The label itself is the text tails' (they keep
    // it by VID); the instance keeps this record of what it attached so a refresh can leave a
    // title as it was.
    struct STitle {
        std::string text;
        InstanceNameRules::SColor color;
    };
    struct SLabel {
        bool attached = false;
        InstanceNameRules::SColor nameColor;
        std::optional<STitle> title;
        std::optional<STitle> prestige;
        std::optional<InstanceNameRules::SLevelLine> level;
    };
    void AttachTextTail();
    void DetachTextTail();
    void RefreshTextTailTitle();
    void UpdateTextTailLevel(int32_t level);
    bool IsTextTailAttached() const { return m_label.attached; }
    const SLabel& GetLabel() const { return m_label; }
    InstanceNameRules::SColor GetTitleColor() const;
    InstanceNameRules::SColor GetPrestigeColor() const;

    // The chrmgr table fills.
    static bool RegisterNameColor(int32_t index, uint8_t r, uint8_t g, uint8_t b);
    static bool RegisterTitleColor(int32_t index, uint8_t r, uint8_t g, uint8_t b);
    static bool RegisterTitlePrestigeColor(int32_t index, uint8_t r, uint8_t g, uint8_t b);
    static void RegisterTitleName(int32_t grade, const char* text);
    static void RegisterTitlePrestigeName(int32_t index, const char* text);
    static void SetEmpireNameMode(bool on);

private:
    void __RefreshTitles() { RefreshTextTailTitle(); }
    InstanceNameRules::ELevelKind __GetLevelKind() const;
    SLabel m_label;
    // --- end of the label block ---

public:
    // --- Attack orders, target searches and life events (InstanceBaseCombat.cpp) ---
    // How the character manager's instances are listed, in its order; the target searches walk
    // them. The manager registers it while it lives (an empty function unregisters).
    using TInstanceLister = std::function<void(std::vector<CInstanceBase*>& instances)>;
    static void SetInstanceLister(TInstanceLister lister) { ms_instanceLister = std::move(lister); }

    bool IsWithinAttackDistance(CInstanceBase& other);
    bool IsCloseToPixelPosition(const D3DXVECTOR3& position);
    bool CanAttack();
    bool CanUseSkill();
    bool CanStartSkillMotion() const;
    bool IsMountingAttackHorse() const { return IsMountingHorse() && GetMountLevel() >= 2; }
    bool IsInSafe();
    bool CanPickInstance();
    bool IsTargetableInstance() const;
    bool CanChangeTarget(CInstanceBase& other);
    bool FindNearestTarget(float maxDistance, CInstanceBase** target);
    bool FindTargetsInSight(float range, CInstanceBase& reference, std::vector<CInstanceBase*>* targets);
    bool FindTargetsInRange(float range, std::vector<CInstanceBase*>* targets);
    void GetRandomFlyPosition(CInstanceBase& other, D3DXVECTOR3* position);
    void SetFlyTarget(CInstanceBase& other);
    void SetFlyTarget(const D3DXVECTOR3& pixelPosition);
    void AddFlyTarget(const D3DXVECTOR3& pixelPosition);
    void AddFlyTargetInstance(CInstanceBase& other);
    void ClearFlyTarget() { m_actor.ClearFlyTarget(); }
    bool IsFlyTargetObject() const { return m_actor.IsFlyTargetObject(); }
    bool InputAttack(float rotation);
    bool InputAttackForward() { return InputAttack(GetRotation()); }
    bool InputAttackToPosition(const D3DXVECTOR3& pixelPosition);
    bool TurnToInstance(CInstanceBase& other);
    void RunNormalAttack(float rotation);
    void RunComboAttack(float rotation, uint32_t comboIndex);
    bool IsUsingSkill() const { return m_actor.IsUsingSkill(); }
    bool IsUsingSkill137() const { return m_actor.IsUsingSkill137(); }
    uint32_t GetComboIndex() const { return m_actor.GetComboIndex(); }
    void SetAttackerVID(uint32_t vid) { m_actor.SetAttackerVID(vid); }
    void Stun();
    void Die();
    void Revive();
    void Hide();
    void Show();

private:
    // Attackable candidates of a search with their distance and rotation, in the manager's order.
    void __GatherTargets(float reach, std::vector<CInstanceBase*>& instances,
                         std::vector<InstanceAttackRules::SCandidate>& candidates);
    static inline TInstanceLister ms_instanceLister;
    // --- end of the combat block ---

public:
    // --- Per frame: update, transform, deform, render, fading, picking and distances
    // (InstanceBaseFrame.cpp) ---
    void Update();
    // Tells the event handler whether the instance moves, then transforms the actor.
    void Transform();
    void Deform();
    void Render();
    void RenderTrace();
    // Draws into the shadow map when it is near the main instance (below 2500 units).
    void RenderToShadowMap();
    void RenderCollision();
    bool IsShow() const { return m_actor.IsShow(); }
    // Always-render, or shown and not invisible.
    bool IsShowing() const;
    bool IntersectBody();
    bool TestActorPickRay() const { return m_actor.TestPickRay(); }
    void GetBoundBoxOnlyXY(float* minX, float* minY, float* maxX, float* maxY);
    // Starts the fade-out of a deleted character.
    void DeleteBlendOut();
    // One step of the fade; false once it has faded.
    bool UpdateDeleting();
    // True when this instance is drawn before the other.
    bool LessRenderOrder(CInstanceBase& other);
    void RefreshActorInstance() { m_actor.RefreshActorInstance(); }
    void SetAddRenderMode() { m_actor.SetAddRenderMode(); }
    void SetModulateRenderMode() { m_actor.SetModulateRenderMode(); }
    void SetAddColor(const D3DXCOLOR& color) { m_actor.SetAddColor(color); }
    void SetBlendRenderMode() { m_actor.SetBlendRenderMode(); }
    void RestoreRenderMode() { m_actor.RestoreRenderMode(); }
    void SetAlpha(float alpha) { m_actor.SetAlphaValue(alpha); }
    float GetAlpha() const { return m_actor.GetAlphaValue(); }
    void SetBlendRenderModeAlpha(float alpha);
    uint32_t GetLastMoveTime() const { return m_lastMoveTime; }
    // The level of detail part 0 draws at (0 without a part).
    uint8_t GetLODIndex() const;
    // Ground-plane distances: between the actors' world positions, or to a world point; the
    // pixel variants take the scripts' convention.
    float GetDistance(CInstanceBase& other);
    float GetDistanceToWorldPosition(const D3DXVECTOR3& position) const;
    float GetDistanceToPixelPosition(const D3DXVECTOR3& position);
    float GetDistanceToInstance(CInstanceBase& other) { return GetDistanceToPixelPosition(other.GetPixelPosition()); }
    float GetSquaredPixelDistance(const D3DXVECTOR3& position);

    // Counters of updates, renders and deforms since the last reset (the debug line).
    static void ResetPerformanceCounter();
    static void GetInfo(std::string* text);

private:
    void __RenderDirectionLine();
    static inline uint32_t ms_updateCount = 0;
    static inline uint32_t ms_renderCount = 0;
    static inline uint32_t ms_deformCount = 0;
    uint32_t m_lastMoveTime = 0;
    // --- end of the per-frame block ---

private:
    struct SMount {
        bool mounted = false;
        std::unique_ptr<CActorInstance> actor;
    };

    void __Initialize();
    // The ground height at a pixel position (0 without a map).
    static float __GetBackgroundHeight(float x, float y);
    CItemData* __GetWeaponItem();
    void __AttachHorseSaddle();
    void __DetachHorseSaddle();

    // The walk the state queue and the reaching logic share.
    void __WalkToState(const SCommand& command, uint32_t pendingFunction, uint32_t pendingArgument);
    // Ends a move at the point: flag cleared, optional stop, position on the ground.
    void __PlaceAt(const D3DXVECTOR3& position, bool stop);
    void __RunPairedEmotion(uint32_t argument, uint32_t partnerVid, const D3DXVECTOR3& position);
    void __SetMoveFromTo(const D3DXVECTOR3& from, const D3DXVECTOR3& to);
    bool __IsInDustRange();
    // Settles at the destination: collision back on, flag cleared, movement blocked.
    void __ReachPending(const D3DXVECTOR3& destination);
    // What the pending state does once the walk reaches its point.
    void __ArriveByState(const D3DXVECTOR3& destination);

    static inline CDynamicPool<CInstanceBase> ms_pool;
    static inline CInstanceBase* ms_mainInstance = nullptr;
    static inline float ms_dustGap = 0.0f;
    static inline float ms_horseDustGap = 0.0f;
    static inline TInstanceFinder ms_instanceFinder;

    CActorInstance m_actor;
    SMount m_mount;
    std::string m_name;
    uint32_t m_parts[PART_MAX_NUM] = {};
    uint32_t m_sashValue = 0;  // what the sash part was made from
    int32_t m_level = 0;
    uint32_t m_aiFlags = 0;
    uint32_t m_empire = 0;
    uint32_t m_guildId = 0;
    uint8_t m_guildRole = 0;
    uint32_t m_weaponEffectValue = 0;
    CAffectFlagContainer m_affectFlags;
    uint32_t m_shape = 0;
    uint32_t m_race = 0;
    uint32_t m_virtualNumber = 0;
    int16_t m_prestige = 0;
    int16_t m_alignment = 0;
    uint8_t m_pkMode = 0;
    bool m_isPKNamed = false;
    bool m_isPartyMember = false;
    bool m_alwaysRender = false;
    float m_moveSpeedRatio = 1.0f;
    float m_attackSpeedRatio = 1.0f;

    // Movement.
    uint32_t m_rotatingDirection = 0;
    int32_t m_lag = 0;
    bool m_isMovingByState = false;
    D3DXVECTOR3 m_lastDustPosition{0.0f, 0.0f, 0.0f};
    uint32_t m_pendingFunction = FUNC_WAIT;
    uint32_t m_pendingArgument = 0;
    uint32_t m_pendingSecondArgument = 0;
    D3DXVECTOR3 m_pendingPosition{0.0f, 0.0f, 0.0f};
    float m_pendingRotation = 0.0f;
    float m_turnSpeed = kBaseTurnSpeed;
    float m_baseTurnSpeed = kBaseTurnSpeed;
    bool m_statesAllowed = true;
    std::deque<SCommand> m_commandQueue;
};
