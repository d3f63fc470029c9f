/*
 * Keeps the local player's state: the point table, the main character's VID, reserved actions,
 * movement and attack keys, targets, stamina and party lists. The constructor fills the
 * affect-to-skill map and then calls Clear, which puts every other field back to its start value.
 * Update runs the reservation, victim flushing, compass, stamina, auto-attack and guild-area steps
 * in a fixed order. Changing a base point or the weapon power recomputes the derived points
 * through PlayerDerivedPoints, and script callbacks reach the game window object only while one is
 * set.
 */
#include "client/player/PythonPlayer.h"

#include "client/base/LocaleService.h"
#include "client/character/InstanceBase.h"
#include "client/player/PlayerDerivedPoints.h"
#include "client/player/PythonPlayerEventHandler.h"
#include "engine/base/Log.h"
#include "engine/effect/EffectManager.h"
#include "engine/script/AbstractApplication.h"
#include "engine/script/PythonCall.h"

// The affect-to-skill map is filled only here; Clear never touches it, so it survives every reset.
CPythonPlayer::CPythonPlayer() {
    // The affects that stand for a toggle skill (18 and 35 both for skill 19).
    m_affectSkills = {{14, 174}, {15, 175}, {16, 3},  {17, 4},  {18, 19},  {19, 49}, {20, 34}, {21, 63},
                      {22, 64},  {23, 65},  {24, 94}, {25, 95}, {26, 110}, {27, 79}, {28, 78}, {31, 96},
                      {32, 111}, {34, 66},  {35, 19}, {65, 97}, {66, 98},  {67, 99}};
    // Because Clear sets the fields, a new player and a reset one start from the same state.
    Clear();
}

CPythonPlayer::~CPythonPlayer() = default;

void CPythonPlayer::Clear() {
    m_status = TPlayerStatus{};
    ClearSkillSlots(true);

    // Clearing unlocks actions; LockActions is the only shown place that sets the lock.
    m_isActionsLocked = 0;
    m_name.clear();
    m_reservedDestination = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_mainVid = 0;
    m_race = 0;
    m_weaponPower = SWeaponPower{};

    m_reservationKind = 0;
    m_reservationDelay = 0.0f;
    m_reservedInstanceVid = 0;
    m_reservedItemVid = 0;
    m_reservedSkillSlot = 0;
    m_reservedSkillRange = 0;
    for (bool& key : m_directionKeys) key = false;
    m_isAttackKeyDown = false;
    m_isDirectionWalking = false;
    m_isMousePressWalking = false;
    m_isMouseWalking = false;
    m_isAutoCameraRotation = true;
    m_autoCameraRotationSpeed = 20.0f;
    m_currentSkillSlot = -1;
    m_targetVid = 0;
    m_targetLockTime = 0;

    ExitParty();
    m_challengeInstances.clear();
    m_revengeInstances.clear();

    m_isOpenPrivateShop = false;
    m_isObserverMode = false;
    m_isConsumingStamina = false;
    m_currentStamina = 0.0f;
    m_staminaPerSecond = 0.0f;
    m_guildAreaId = -1;
    m_mobileFlag = 0;

    m_hitCounts.clear();
    m_attendanceRewards.clear();
    __ClearAutoAttackTargetActorID();
}

void CPythonPlayer::Update() {
    // A pending reservation is processed before the victim list is flushed and before auto-attack
    // runs.
    __ProcessReservation();
    CPythonPlayerEventHandler::GetSingleton().FlushVictimList();
    __UpdateDestinationCompass();
    __UpdateStamina();
    __UpdateAutoAttack();
    __UpdateGuildArea();
}

void CPythonPlayer::__RunGameWindowMethod(const char* method, ScriptValue args) {
    RunObjectMethod(m_gameWindow.Get(), method, args);
}

void CPythonPlayer::__RefreshInventory() {
    // Callers check for a game window first, because __RunGameWindowMethod passes it on without a
    // check.
    if (m_gameWindow.Get()) __RunGameWindowMethod("RefreshInventory", BuildEmptyArgs());
}

// ---------------------------------------------------------------------------------------------
// The main character

void CPythonPlayer::SetMainCharacterIndex(uint32_t vid) {
    m_mainVid = vid;
    // The handler is attached only if the character already exists; the VID is stored either way.
    if (CInstanceBase* main = GetMainInstancePtr()) main->SetEventHandler(&CPythonPlayerEventHandler::GetSingleton());
}

// Looked up by VID on each call, so it answers null once the character is gone or m_mainVid is 0.
CInstanceBase* CPythonPlayer::GetMainInstancePtr() { return CInstanceBase::FindInstance(m_mainVid); }

void CPythonPlayer::GetMainCharacterPosition(D3DXVECTOR3* position) {
    if (CInstanceBase* main = GetMainInstancePtr()) {
        *position = main->GetPixelPosition();
        return;
    }
    // Without a main character the application's centre is used, and the origin when there is no
    // application.
    IAbstractApplication* application = IAbstractApplication::InstancePtr();
    *position = application ? application->GetCenterPosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void CPythonPlayer::NotifyCharacterDestroy(uint32_t vid) {
    // The destruction of other characters leaves the main VID unchanged.
    if (vid == m_mainVid) m_mainVid = 0;
}

void CPythonPlayer::NotifyChangePKMode() {
    if (m_gameWindow.Get()) __RunGameWindowMethod("OnChangePKMode", BuildEmptyArgs());
}

void CPythonPlayer::SetMobileFlag(uint32_t flag) {
    m_mobileFlag = flag;
    if (m_gameWindow.Get()) __RunGameWindowMethod("RefreshMobile", BuildEmptyArgs());
}

void CPythonPlayer::__ClearReservationAction() {
    m_reservationKind = 0;
    m_reservationDelay = 0.0f;
    m_reservedInstanceVid = 0;
    m_reservedItemVid = 0;
}

void CPythonPlayer::LockActions() {
    // The pending reservation and auto-attack target are dropped before locking, so nothing queued
    // runs afterwards.
    __ClearReservationAction();
    __ClearAutoAttackTargetActorID();
    m_isActionsLocked = 1;
}

// ---------------------------------------------------------------------------------------------
// Points

int32_t CPythonPlayer::GetStatus(uint32_t type) {
    // An out-of-range type is logged and answers 0 instead of indexing past the point table.
    if (type >= kPointCount) {
        Tracen("CPythonPlayer::GetStatus - Get Status Type Error");
        return 0;
    }
    return m_status.points[type];
}

void CPythonPlayer::SetStatus(uint32_t type, int32_t value) {
    if (type >= kPointCount) {
        Tracen("CPythonPlayer::SetStatus - Set Status Type Error");
        return;
    }
    // A new level shows on the main character's label first.
    if (type == POINT_LEVEL) {
        // The label gets the caller's value before it is stored.
        if (CInstanceBase* main = GetMainInstancePtr()) main->UpdateTextTailLevel(value);
    }
    m_status.points[type] = value;
    switch (type) {
        case POINT_LEVEL:
        case POINT_ST:
        case POINT_DX:
        case POINT_IQ:
        case POINT_EVADE_RATE:
        case POINT_ATT_MIN:
        case POINT_ATT_MAX:
        case POINT_WEAPON_MIN:
        case POINT_WEAPON_MAX:
        case POINT_HIT_RATE:
            // These points are inputs or outputs of the derived calculation; a value set directly
            // for an output, such as POINT_ATT_MIN, is at once replaced by the computed one.
            __ComputeDerivedPoints();
            break;
        default:
            break;
    }
}

void CPythonPlayer::SetWeaponPower(uint32_t minPower, uint32_t maxPower, uint32_t minMagicPower, uint32_t maxMagicPower,
                                   uint32_t bonus) {
    // All five powers are replaced together before the recompute.
    m_weaponPower = SWeaponPower{minPower, maxPower, minMagicPower, maxMagicPower, bonus};
    __ComputeDerivedPoints();
}

void CPythonPlayer::__ComputeDerivedPoints() {
    PlayerDerivedPoints::SInputs in;
    in.level = m_status.points[POINT_LEVEL];
    in.st = m_status.points[POINT_ST];
    in.dx = m_status.points[POINT_DX];
    in.iq = m_status.points[POINT_IQ];
    in.race = m_race;
    in.minPower = m_weaponPower.minPower;
    in.maxPower = m_weaponPower.maxPower;
    in.minMagicPower = m_weaponPower.minMagicPower;
    in.maxMagicPower = m_weaponPower.maxMagicPower;
    in.bonus = m_weaponPower.bonus;
    in.makerLocale = IsKALUMENMode();
    const PlayerDerivedPoints::SResult out = PlayerDerivedPoints::Compute(in);

    int32_t* points = m_status.points;
    // POINT_NONE is forced back to 0 on every recompute.
    points[POINT_NONE] = 0;
    points[POINT_EVADE_RATE] = out.evadeRate;
    points[POINT_HIT_RATE] = out.hitRate;
    points[POINT_WEAPON_MIN] = out.weaponMin;
    points[POINT_WEAPON_MAX] = out.weaponMax;
    points[POINT_MIN_MAGIC_WEP] = out.minMagicWeapon;
    points[POINT_MAX_MAGIC_WEP] = out.maxMagicWeapon;
    points[POINT_ATT_MIN] = out.attackMin;
    points[POINT_ATT_MAX] = out.attackMax;
}

// ---------------------------------------------------------------------------------------------
// Effects

bool CPythonPlayer::RegisterEffect(uint32_t index, const char* fileName, bool cache) {
    // Only the pick effect index is accepted; any other index answers false and registers nothing.
    if (index != EFFECT_PICK) return false;
    CEffectManager::Instance().RegisterEffect2(fileName, &m_effectIds[index], cache);
    return true;
}

void CPythonPlayer::__ShowPickEffect(const D3DXVECTOR3& point) {
    // The effect is placed at the point with its y negated, oriented along +z.
    CEffectManager::Instance().CreateEffect(m_effectIds[EFFECT_PICK], D3DXVECTOR3(point.x, -point.y, point.z),
                                            D3DXVECTOR3(0.0f, 0.0f, 1.0f));
}
