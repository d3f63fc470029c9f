#pragma once
// The client's one record of the main player: which character on screen is its own, its name
// and race, the item cells of the inventory, equipment and dragon-soul windows, the quick slots,
// the skill slots, the status points and the smaller state its input, skills, party and target
// rules need. The server is the authority: the packet handlers write this state, the scripts
// read it, and the game window (a script object the scripts hand in) hears of changes by method
// calls. A member of the application; reachable as a singleton and, for the layers below, as
// IAbstractPlayer. Main thread only.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Singleton.h"
#include "engine/script/AbstractPlayer.h"
#include "engine/script/ScriptObject.h"
#include "platform/d3d8/D3DX8Math.h"

class CPythonPlayer : public CSingleton<CPythonPlayer>, public IAbstractPlayer {
public:
    // The layout of the item array (the scripts' constants).
    static constexpr uint32_t INVENTORY_PAGE_SIZE = 45;
    static constexpr uint32_t INVENTORY_PAGE_COUNT = 4;
    static constexpr uint32_t EQUIPMENT_SLOT_START = 180;
    static constexpr uint32_t NEW_EQUIPMENT_SLOT_START = 204;
    static constexpr uint32_t NEW_EQUIPMENT_SLOT_COUNT = 3;
    static constexpr uint32_t DRAGON_SOUL_EQUIPMENT_SLOT_START = 212;
    static constexpr uint32_t DRAGON_SOUL_EQUIPMENT_PAGE_COUNT = 2;
    static constexpr uint32_t DRAGON_SOUL_EQUIPMENT_FIRST_SIZE = 6;
    static constexpr uint32_t kEquipmentSlotEnd = 212;  // one past the equipment slots
    static constexpr uint32_t kBeltInventorySlotStart = 242;
    static constexpr uint32_t kItemCellCount = 258;       // the inventory's bound
    static constexpr uint32_t kEquipmentCellCount = 224;  // the equipment's bound, same array
    static constexpr uint32_t DRAGON_SOUL_PAGE_SIZE = 32;
    static constexpr uint32_t DRAGON_SOUL_PAGE_COUNT = 5;
    static constexpr uint32_t DRAGON_SOUL_SLOT_COUNT = 960;

    // Quick slots: 36 global ones, seen by the scripts as 8 on each of 4 pages.
    static constexpr uint32_t kQuickSlotCount = 36;
    static constexpr uint32_t kLocalQuickSlotCount = 8;
    static constexpr int32_t kQuickPageCount = 4;
    enum ESlotType : uint8_t { SLOT_TYPE_NONE, SLOT_TYPE_INVENTORY, SLOT_TYPE_SKILL, SLOT_TYPE_EMOTION };

    static constexpr uint32_t kSkillSlotCount = 255;
    static constexpr uint32_t kPointCount = 255;

    // Point types the player's own rules use (the scripts' constants).
    enum EPointType : uint32_t {
        POINT_NONE = 0,
        POINT_LEVEL = 1,
        POINT_HP = 5,
        POINT_SP = 7,
        POINT_STAMINA = 9,
        POINT_ST = 12,
        POINT_DX = 14,
        POINT_IQ = 15,
        POINT_EVADE_RATE = 18,
        POINT_CASTING_SPEED = 21,
        POINT_ATT_MIN = 29,
        POINT_ATT_MAX = 30,
        POINT_BOW_DISTANCE = 34,
        POINT_WEAPON_MIN = 200,  // minimum attack plus bonus
        POINT_WEAPON_MAX = 201,  // maximum attack plus bonus
        POINT_MIN_MAGIC_WEP = 202,
        POINT_MAX_MAGIC_WEP = 203,
        POINT_HIT_RATE = 204,
    };

    enum EMouseFunction : uint32_t { MBF_SMART, MBF_MOVE, MBF_CAMERA, MBF_ATTACK, MBF_SKILL, MBF_AUTO };
    enum EEffect : uint32_t { EFFECT_PICK, EFFECT_NUM };

    struct TQuickSlot {
        uint8_t type = SLOT_TYPE_NONE;
        uint8_t position = 0;  // the cell, skill slot or emotion number
    };

    struct TSkillSlot {
        uint32_t skillIndex = 0;  // 0: none
        uint32_t grade = 0;
        int32_t level = 0;
        float currentPower = 0.0f;  // fractions of the level's power
        float nextPower = 0.0f;
        float coolTime = 0.0f;     // seconds
        float lastUseTime = 0.0f;  // application seconds
        uint32_t active = 0;       // a toggle skill's effect is on
    };

    // The bulk record, zeroed as a whole by Clear.
    struct TPlayerStatus {
        TItemSlotData items[kItemCellCount];
        TItemSlotData dragonSoulItems[DRAGON_SOUL_SLOT_COUNT];
        TQuickSlot quickSlots[kQuickSlotCount];
        TSkillSlot skills[kSkillSlotCount];
        int32_t points[kPointCount];
        int32_t quickPage;
    };

    CPythonPlayer();
    ~CPythonPlayer() override;
    // The player itself; IAbstractPlayer::Instance answers the same object.
    using CSingleton<CPythonPlayer>::Instance;
    using CSingleton<CPythonPlayer>::InstancePtr;

    // The script object that hears the notifications; the scripts keep it alive.
    void SetGameWindow(ScriptHandler window) { m_gameWindow.Set(window); }
    void SetName(const char* name) { m_name = name ? name : ""; }
    uint32_t GetRace() const { return m_race; }
    // A type of 255 or more changes nothing. Setting a point the derived points rest on (or one
    // of them) recomputes them.
    void SetStatus(uint32_t type, int32_t value);
    // In the scripts' convention; the application's centre without a main instance.
    void GetMainCharacterPosition(D3DXVECTOR3* position);

    // --- Item cells ---
    TItemSlotData* GetItemData(TItemCellPos cell);
    uint32_t GetItemTorvaSocket(TItemCellPos cell, uint32_t index);
    void GetItemAttribute(TItemCellPos cell, uint32_t index, uint8_t* type, int16_t* value);
    uint32_t GetItemAntiFlags(TItemCellPos cell);
    // The item table's type and sub type of the cell's item; 0 when there is none.
    uint8_t GetItemTypeBySlot(TItemCellPos cell);
    uint8_t GetItemSubTypeBySlot(TItemCellPos cell);
    // Over the whole item array, equipment and belt included; not the dragon-soul cells.
    uint32_t GetItemCountByVnum(uint32_t vnum);
    bool IsItem(TItemCellPos cell);
    bool IsEquipmentSlot(TItemCellPos cell);
    bool IsBeltInventorySlot(TItemCellPos cell);
    void MoveItem(TItemCellPos from, TItemCellPos to);
    // Whether a position names a cell of the player's windows.
    static bool IsValidCell(TItemCellPos cell);

    // --- Quick slots ---
    int32_t GetQuickPage() const { return m_status.quickPage; }
    // Any page number lands on one of the four pages.
    void SetQuickPage(int32_t page);
    uint32_t LocalQuickSlotIndexToGlobalQuickSlotIndex(uint32_t local) const;
    // An index past the slots reads as an empty slot.
    void GetGlobalQuickSlot(uint32_t global, uint8_t* type, uint8_t* position) const;
    void GetLocalQuickSlot(uint32_t local, uint8_t* type, uint8_t* position) const;
    void RemoveQuickSlotByValue(uint8_t type, uint8_t position);
    void RequestAddLocalQuickSlot(uint32_t local, uint8_t type, uint8_t position);
    void RequestAddToEmptyLocalQuickSlot(uint8_t type, uint8_t position);
    void RequestDeleteGlobalQuickSlot(uint32_t global);
    void RequestMoveGlobalQuickSlotToLocalQuickSlot(uint32_t global, uint32_t local);
    void RequestUseLocalQuickSlot(uint32_t local);

    // Only EFFECT_PICK; false for any other index.
    bool RegisterEffect(uint32_t index, const char* fileName, bool cache);
    uint32_t GetRegisteredEffect(uint32_t index) const { return index < EFFECT_NUM ? m_effectIds[index] : 0; }

    // Once a frame, from the application's game update.
    void Update();
    void Clear();

    // --- Skill slots (slots 0..254; outside them getters answer 0 and setters do nothing) ---
    enum ESkillGrade : uint32_t {
        SKILL_GRADE_NORMAL,
        SKILL_GRADE_MASTER,
        SKILL_GRADE_GRAND_MASTER,
        SKILL_GRADE_PERFECT_MASTER
    };
    void SetSkill(uint32_t slot, uint32_t skillIndex);
    uint32_t GetSkillIndex(uint32_t slot) const;
    uint32_t GetSkillGrade(uint32_t slot) const;
    int32_t GetSkillLevel(uint32_t slot) const;
    float GetSkillCurrentEfficientPercentage(uint32_t slot) const;
    float GetSkillNextEfficientPercentage(uint32_t slot) const;
    float GetSkillCoolTime(uint32_t slot) const;
    float GetSkillElapsedCoolTime(uint32_t slot) const;
    bool GetSkillSlotIndex(uint32_t skillIndex, uint32_t* slot) const;
    bool FindSkillSlotIndexBySkillIndex(uint32_t skillIndex, uint32_t* slot) const;
    void SetSkillLevel(uint32_t skillIndex, uint32_t grade, uint32_t level);
    void SetSkillLevelWithoutGrade(uint32_t slot, uint32_t level);
    void SetSkillCoolTime(uint32_t slot, float coolTime, float lastUseTime);
    void ActivavteSkill(uint32_t slot);
    void DeactivavteSkill(uint32_t slot);
    bool IsSkillActive(uint32_t slot) const;
    bool IsSkillCoolTime(uint32_t slot) const;
    void ClearSkillDict();
    void ClearSkillSlots(bool all);
    bool AffectIndexToSkillIndex(uint32_t affect, uint32_t* skillIndex) const;
    void SetAffect(uint32_t affect);
    void ResetAffect(uint32_t affect);
    void ClearAffects();
    // Stops the main character and lets go of the direction keys.
    void EndKeyWalkingImmediately();

    // --- Input and actions ---
    enum EMouseButton : uint32_t { MBT_LEFT, MBT_RIGHT, MBT_MIDDLE };
    enum EMouseState : uint32_t { MBS_CLICK, MBS_PRESS };
    // A button above the middle one answers false (and 0).
    bool SetMouseFunc(uint32_t button, uint32_t function);
    uint32_t GetMouseFunc(uint32_t button) const;
    bool SetMouseState(uint32_t button, uint32_t state);
    void SetMouseMiddleButtonState(uint32_t state) { __SetMouseCameraState(state); }
    void SetQuickCameraMode(bool on);
    void ResetCameraRotation();
    void SetAutoCameraRotationSpeed(float speed) { m_autoCameraRotationSpeed = speed; }
    // DirectInput key codes; only the four arrows walk.
    void SetSingleDIKKeyState(int key, bool pressed);
    void NEW_SetMultiKeyState(bool left, bool right, bool up, bool down);
    void SetAttackKeyState(bool pressed);
    void ComboAttack();
    // Walks the main character towards a screen direction (degrees, 360 = up the screen).
    bool NEW_Move(float direction);
    void SendClickItemPacket(uint32_t itemVid);
    void PickCloseItem();
    void PickCloseItemVector();
    void ActEmotion(uint32_t emotion);
    // The direction of a screen point given as fractions of the screen size; false at the centre.
    static bool ScreenDirection(float fx, float fy, float* direction);

    // --- Skill use ---
    static constexpr uint32_t SKILL_INDEX_COMBO = 122;
    static constexpr uint32_t SKILL_INDEX_FISHING = 123;
    static constexpr uint32_t SKILL_INDEX_SUMMON = 131;
    // The skill window's and the quick slots' press on a slot.
    void ClickSkillSlot(uint32_t slot);
    void ChangeCurrentSkillNumberOnly(uint32_t slot);
    void UseGuildSkill(uint32_t slot);
    // Any inventory or dragon-soul cell holds the item.
    bool HasItem(uint32_t vnum);
    int32_t GetCurrentSkillSlot() const { return m_currentSkillSlot; }
    uint32_t ToggleCoolTime() { return m_coolTimeCheck = 1 - m_coolTimeCheck; }
    uint32_t ToggleLevelLimit() { return m_levelLimitCheck = 1 - m_levelLimitCheck; }

    // --- Party ---
    struct TPartyMemberInfo {
        uint32_t vid = 0;  // 0 while not linked to a character on screen
        uint32_t pid = 0;
        std::string name;
        uint8_t state = 0;
        uint8_t hpPercentage = 0;
        int16_t affects[7] = {};
    };
    static constexpr uint8_t kPartyAffectSlotCount = 7;
    void AppendPartyMember(uint32_t pid, const char* name);
    void LinkPartyMember(uint32_t pid, uint32_t vid);
    void UnlinkPartyMember(uint32_t pid);
    void UpdatePartyMemberInfo(uint32_t pid, uint8_t state, uint8_t hpPercentage);
    void UpdatePartyMemberAffect(uint32_t pid, uint8_t slot, int16_t affect);
    void RemovePartyMember(uint32_t pid);
    void ExitParty();
    bool GetPartyMemberPtr(uint32_t pid, TPartyMemberInfo** member);
    bool PartyMemberPIDToVID(uint32_t pid, uint32_t* vid) const;
    bool IsPartyMemberByName(const char* name) const;

    // --- Target ---
    // The character under the mouse becomes the target; false when there is none.
    bool SelectPickedTarget();
    // The character menu of a player character or building: "SetPCTargetBoard" with its name.
    void OpenCharacterMenu(uint32_t vid);
    uint32_t GetTargetVID() const { return m_targetVid; }
    bool IsTarget(uint32_t vid) const { return vid == m_targetVid; }
    CInstanceBase* GetTargetInstancePtr() const;
    CInstanceBase* GetAliveTargetInstancePtr() const;
    CInstanceBase* GetDeadTargetInstancePtr() const;
    void NotifyDeadMainCharacter() { __ClearAutoAttackTargetActorID(); }

    // --- Modes and counters ---
    uint8_t GetPKMode();
    void OpenPrivateShop() { m_isOpenPrivateShop = true; }
    void ClosePrivateShop() { m_isOpenPrivateShop = false; }
    bool IsOpenPrivateShop() const { return m_isOpenPrivateShop; }
    void SetDestinationCompass(int32_t x, int32_t y);
    bool IsDestinationCompassOn() const { return m_isDestinationCompassOn; }
    void RememberChallengeInstance(uint32_t vid);
    void RememberRevengeInstance(uint32_t vid);
    void RememberCantFightInstance(uint32_t vid) { m_cantFightInstances.insert(vid); }
    void ForgetInstance(uint32_t vid);
    bool IsChallengeInstance(uint32_t vid) const { return m_challengeInstances.count(vid) != 0; }
    bool IsRevengeInstance(uint32_t vid) const { return m_revengeInstances.count(vid) != 0; }
    bool IsCantFightInstance(uint32_t vid) const { return m_cantFightInstances.count(vid) != 0; }
    void SetPlayTime(uint32_t playTime) { m_playTime = playTime; }
    uint32_t GetPlayTime() const { return m_playTime; }
    void SetOfflineShopMoney(uint32_t money, uint32_t cheque) {
        m_offlineShopMoney = money;
        m_offlineShopCheque = cheque;
    }
    uint32_t GetCurrentOfflineShopMoney() const { return m_offlineShopMoney; }
    uint32_t GetCurrentOfflineShopCheque() const { return m_offlineShopCheque; }
    void SetHitCount(uint32_t vid, uint32_t count);
    uint32_t GetHitCountByVID(uint32_t vid) const;
    void SetAttendanceReward(uint8_t day, uint32_t vnum, uint32_t count);
    struct SAttendanceReward {
        uint8_t day = 0;
        uint32_t vnum = 0;
        uint32_t count = 0;
    };
    const std::vector<SAttendanceReward>& GetAttendanceRewards() const { return m_attendanceRewards; }
    struct TAutoPotionInfo {
        uint8_t activated = 0;
        int32_t values[3] = {};
    };
    enum EAutoPotionType : uint32_t { AUTO_POTION_TYPE_HP, AUTO_POTION_TYPE_SP, AUTO_POTION_TYPE_NUM };
    TAutoPotionInfo& GetAutoPotionInfo(uint32_t type) { return m_autoPotions[type % AUTO_POTION_TYPE_NUM]; }

    // The weapon power SetWeaponPower stored.
    struct SWeaponPower {
        uint32_t minPower = 0;
        uint32_t maxPower = 0;
        uint32_t minMagicPower = 0;
        uint32_t maxMagicPower = 0;
        uint32_t bonus = 0;
    };
    const SWeaponPower& GetWeaponPower() const { return m_weaponPower; }
    bool IsActionsLocked() const { return m_isActionsLocked != 0; }
    uint32_t HasMobilePhoneNumber() const { return m_mobileFlag; }

    // --- IAbstractPlayer ---
    uint32_t GetMainCharacterIndex() override { return m_mainVid; }
    void SetMainCharacterIndex(uint32_t vid) override;
    bool IsMainCharacterIndex(uint32_t vid) override { return vid == m_mainVid; }
    int32_t GetStatus(uint32_t type) override;
    const char* GetName() override { return m_name.c_str(); }
    void SetRace(uint32_t race) override { m_race = race; }
    void SetItemData(TItemCellPos cell, const TItemSlotData& data) override;
    void SetItemCount(TItemCellPos cell, uint8_t count) override;
    void SetItemTransmutation(TItemCellPos cell, uint32_t vnum) override;
    uint32_t GetItemTransmutation(TItemCellPos cell) override;
    void SetItemBind(TItemCellPos cell, uint32_t bind) override;
    uint32_t GetItemBind(TItemCellPos cell) override;
    void SetItemTorvaSocket(TItemCellPos cell, uint32_t index, uint32_t value) override;
    void SetItemAttribute(TItemCellPos cell, uint32_t index, uint8_t type, int16_t value) override;
    uint32_t GetItemIndex(TItemCellPos cell) override;
    uint32_t GetItemFlags(TItemCellPos cell) override;
    uint32_t GetItemCount(TItemCellPos cell) override;
    bool IsEquipItem(TItemCellPos cell) override;
    void SetQuickSlot(uint32_t index, uint8_t type, uint8_t position) override;
    void DelQuickSlot(uint32_t index) override;
    void MoveQuickSlot(uint32_t a, uint32_t b) override;
    void SetWeaponPower(uint32_t minPower, uint32_t maxPower, uint32_t minMagicPower, uint32_t maxMagicPower,
                        uint32_t bonus) override;
    void NotifyCharacterDestroy(uint32_t vid) override;
    void NotifyChangePKMode() override;
    void SetObserverMode(bool on) override { m_isObserverMode = on; }
    bool IsObserverMode() override { return m_isObserverMode; }
    void SetMobileFlag(uint32_t flag) override;
    void SetComboSkillFlag(bool on) override;
    void StartStaminaConsume(uint32_t perSecond, uint32_t current) override;
    void StopStaminaConsume(uint32_t current) override;
    bool IsPartyMemberByVID(uint32_t vid) override;
    bool PartyMemberVIDToPID(uint32_t vid, uint32_t* pid) override;
    bool IsSamePartyMember(uint32_t vid1, uint32_t vid2) override;
    void SetTarget(uint32_t vid, bool force = true) override;
    void NotifyCharacterUpdate(uint32_t vid) override;
    void NotifyDeletingCharacterInstance(uint32_t vid) override;
    void LockActions() override;
    void UnlockActions() override { m_isActionsLocked = 0; }
    CInstanceBase* GetMainInstancePtr() override;

    // The reservation that the per-frame update completes (kind, VIDs, skill slot and range).
    enum EReservation : uint32_t {
        RESERVATION_NONE,
        RESERVATION_MOVE,
        RESERVATION_PICK_UP,
        RESERVATION_ATTACK,
        RESERVATION_SKILL
    };
    uint32_t GetReservationKind() const { return m_reservationKind; }
    uint32_t GetReservedInstanceVID() const { return m_reservedInstanceVid; }
    uint32_t GetReservedSkillSlot() const { return m_reservedSkillSlot; }
    uint32_t GetReservedSkillRange() const { return m_reservedSkillRange; }

private:
    // The input tests press on a ground point, item or character without a picking scene.
    friend class PlayerInputTestAccess;

    // Calls the game window's method with the argument tuple, which it consumes.
    void __RunGameWindowMethod(const char* method, ScriptValue args);
    void __RefreshInventory();
    void __ComputeDerivedPoints();
    void __ClearReservationAction();
    // "OnCannot..." notifications: the main VID and a reason word.
    void __NotifyRefusal(const char* method, const char* reason);

    // Skill use.
    bool __UseSkill(uint32_t slot);
    bool __UseCurrentSkill();
    bool __CanUseSkill();
    bool __CheckSkillUsable(uint32_t slot);
    bool __CheckSkillRange(CInstanceBase& main, CInstanceBase& target, uint32_t slot);
    bool __UseSpecialSkill(uint32_t skillIndex);
    void __UseSkillTo(uint32_t slot, uint32_t targetVid);
    void __SendUseSkill(uint32_t slot);
    // Whether the slot's skill lacks the SP it needs (its need at the slot's power).
    bool __IsNotEnoughSP(uint32_t slot);
    // Point BOW_DISTANCE x 100 plus the skill's target range, without overflow; 0 or less is
    // no limit.
    int64_t __GetSkillRange(uint32_t slot);
    void __ReserveUseSkill(uint32_t vid, uint32_t slot, int64_t range);
    // Input the skill use shares.
    bool __HasEnoughArrow();
    bool __IsRightButtonSkillMode() const { return m_mouseFunctions[1] == MBF_SKILL; }
    void __DoFishing();
    enum EDirection : uint32_t { DIR_UP, DIR_DOWN, DIR_LEFT, DIR_RIGHT };
    static constexpr uint32_t kAffectFreeCharge = 33;  // set by the server on the main instance
    bool __CanMove();
    bool __CanAttack();
    bool __CanShot(CInstanceBase& main, CInstanceBase& target);
    void __SetDirectionKeyState(uint32_t direction, bool pressed);
    bool __GetKeyDirection(bool left, bool right, bool up, bool down, float* direction);
    // The direction turned from the screen into the world by the current camera.
    float __ToCameraDirection(float direction);
    void __SetMouseSmartState(uint32_t state, bool isAuto);
    void __SetMouseCameraState(uint32_t state);
    void __SetMouseMoveState(uint32_t state);
    void __MoveToMouseScreenDirection();
    bool __GetPickedGroundPoint(D3DXVECTOR3* point);
    void __OnPressSmart(CInstanceBase& main, bool isAuto);
    void __OnClickSmart(CInstanceBase& main);
    void __OnPressItem(CInstanceBase& main, uint32_t itemVid);
    bool __KeepSkillReservation(uint32_t vid);
    void __OnPressActor(CInstanceBase& main, uint32_t vid, bool isAuto);
    void __OnClickActor(CInstanceBase& main, uint32_t vid);
    void __SendClickActorPacket(CInstanceBase& instance);
    void __OnPressGround(CInstanceBase& main, const D3DXVECTOR3& point);
    void __OnClickGround(CInstanceBase& main, const D3DXVECTOR3& point);
    void __OnPressScreen(CInstanceBase& main);
    void __AttackToInstance(CInstanceBase& main, CInstanceBase& target);
    bool __TryCancelFishing();
    // Per frame.
    void __ProcessReservation();
    void __ProcessAttackReservation();
    void __UpdateAutoAttack();
    void __ClearAutoAttackTargetActorID() { m_autoAttackTargetVid = 0; }
    // The click effect where a ground click starts a walk (scripts' convention).
    void __ShowPickEffect(const D3DXVECTOR3& point);
    void __UpdateDestinationCompass();
    void __ShowDestinationCompass(const D3DXVECTOR3& mainPosition);
    void __UpdateStamina();
    // Tells the game window when the main character enters or leaves a guild land.
    void __UpdateGuildArea();
    void __RefreshTitle(uint32_t vid);

    CScriptHandlerObject m_gameWindow;          // borrowed: silent once the scripts drop it
    std::map<uint32_t, uint32_t> m_skillSlots;  // skill index to slot
    std::string m_name;
    uint32_t m_mainVid = 0;
    uint32_t m_race = 0;
    SWeaponPower m_weaponPower;

    // Input and reservations.
    uint32_t m_autoAttackTargetVid = 0;
    uint32_t m_reservationKind = 0;  // 0 none
    float m_reservationDelay = 0.0f;
    bool m_directionKeys[4] = {};  // by EDirection
    bool m_isAttackKeyDown = false;
    bool m_isDirectionWalking = false;
    bool m_isAutoCameraRotation = true;
    bool m_isMousePressWalking = false;
    bool m_isMouseWalking = false;
    float m_autoCameraRotationSpeed = 20.0f;
    uint32_t m_nextClickTime = 0;          // application ms of the next NPC click
    uint32_t m_lastFishingCancelTime = 0;  // game-clock ms

    TPlayerStatus m_status;

    uint32_t m_reservedInstanceVid = 0;
    uint32_t m_reservedItemVid = 0;
    int32_t m_currentSkillSlot = -1;
    uint32_t m_reservedSkillSlot = 0;
    uint32_t m_reservedSkillRange = 0;
    D3DXVECTOR3 m_reservedDestination{0.0f, 0.0f, 0.0f};

    uint32_t m_isActionsLocked = 0;

    // The destination compass.
    bool m_isDestinationCompassOn = false;
    int32_t m_destinationX = 0;  // scripts' convention
    int32_t m_destinationY = 0;
    uint32_t m_lastCompassEffectTime = 0;

    std::map<uint32_t, TPartyMemberInfo> m_partyMembers;  // by PID
    std::set<uint32_t> m_challengeInstances;
    std::set<uint32_t> m_revengeInstances;
    std::set<uint32_t> m_cantFightInstances;

    bool m_isOpenPrivateShop = false;
    bool m_isObserverMode = false;

    bool m_isConsumingStamina = false;
    float m_currentStamina = 0.0f;
    float m_staminaPerSecond = 0.0f;

    int32_t m_guildAreaId = -1;
    uint32_t m_mobileFlag = 0;
    uint32_t m_coolTimeCheck = 1;
    uint32_t m_levelLimitCheck = 1;
    uint32_t m_effectIds[EFFECT_NUM] = {};
    uint32_t m_mouseFunctions[3] = {MBF_SMART, MBF_CAMERA, MBF_CAMERA};  // left, right, middle
    uint32_t m_targetVid = 0;
    uint32_t m_targetLockTime = 0;  // ms
    uint32_t m_playTime = 0;
    uint32_t m_offlineShopMoney = 0;
    uint32_t m_offlineShopCheque = 0;
    TAutoPotionInfo m_autoPotions[AUTO_POTION_TYPE_NUM];
    std::vector<std::pair<uint32_t, uint32_t>> m_hitCounts;  // VID, count
    std::vector<SAttendanceReward> m_attendanceRewards;
    float m_minMoveDistance = 40.0f;
    std::map<uint32_t, uint32_t> m_affectSkills;  // affect number to skill index
};
