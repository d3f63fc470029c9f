// The character instance's pool, creation, state and getters.
#include "client/character/InstanceBase.h"

#include <cstring>

#include "client/base/FrontEndGlobals.h"
#include "client/character/AbstractNonPlayer.h"
#include "client/character/ActorInstanceBackground.h"
#include "client/character/InstanceRaces.h"
#include "client/character/PythonCharacterManager.h"
#include "client/character/PythonTextTail.h"
#include "engine/base/Log.h"
#include "engine/script/AbstractApplication.h"
#include "engine/script/AbstractPlayer.h"
#include "platform/os/File.h"
#include "world/actor/RaceManager.h"
#include "world/map/MapManager.h"

namespace {

// The race shown as a player of race 3.
constexpr uint32_t kPlayerShownRace = 33008;
// The race that shows its guild's symbol.
constexpr uint32_t kGuildSymbolRace = 14200;
constexpr uint32_t kEffectHit = 2;
// Speeds above this many percent count as 0.
constexpr uint32_t kMaxSpeedPercent = 1100;

// Example: 150 percent gives 1.5 and 1100 gives 11.0, while 1101 gives 0.
float SpeedRatio(uint32_t percent) { return percent > kMaxSpeedPercent ? 0.0f : static_cast<float>(percent) / 100.0f; }

}  // namespace

CInstanceBase::CInstanceBase() { __Initialize(); }

CInstanceBase::~CInstanceBase() {
    // The rider lets go of the mount before either actor goes.
    DismountHorse();
    // Compared with this, so destroying another instance leaves the main pointer alone and the
    // static does not point at this object once it is gone.
    if (ms_mainInstance == this) ms_mainInstance = nullptr;
}

// Shared by the constructor and Destroy, so an instance reused from the pool starts with the same
// record, movement state, queue, effects and label as a fresh one.
void CInstanceBase::__Initialize() {
    m_mount.mounted = false;
    m_mount.actor.reset();
    m_name.clear();
    for (uint32_t& part : m_parts) part = 0;
    m_sashValue = 0;
    m_level = 0;
    m_aiFlags = 0;
    m_empire = 0;
    m_guildId = 0;
    m_guildRole = 0;
    m_weaponEffectValue = 0;
    m_affectFlags.Clear();
    m_shape = 0;
    m_race = 0;
    m_virtualNumber = 0;
    m_prestige = 0;
    m_alignment = 0;
    m_pkMode = 0;
    m_isPKNamed = false;
    m_isPartyMember = false;
    m_duelMode = 0;
    m_alwaysRender = false;
    m_moveSpeedRatio = 1.0f;
    m_attackSpeedRatio = 1.0f;

    m_rotatingDirection = 0;
    m_lag = 0;
    m_isMovingByState = false;
    m_lastDustPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_lastMoveTime = 0;
    m_pendingFunction = FUNC_WAIT;
    m_pendingArgument = 0;
    m_pendingSecondArgument = 0;
    m_pendingPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_pendingRotation = 0.0f;
    m_turnSpeed = kBaseTurnSpeed;
    m_baseTurnSpeed = kBaseTurnSpeed;
    m_statesAllowed = true;
    m_commandQueue.clear();
    __ResetEffectState();
    m_label = SLabel{};

    // The shared empty handler replaces any handler set during an earlier life, so a reused
    // instance sends its actor's events nowhere until a new one is set.
    m_actor.SetEventHandler(CActorInstance::IEventHandler::GetEmptyPtr());
}

// ---------------------------------------------------------------------------------------------
// The pool

CInstanceBase* CInstanceBase::New() { return ms_pool.Alloc(); }

// Null is ignored. Destroy runs before the pool takes the object back, so a later New hands out an
// instance already reset.
void CInstanceBase::Delete(CInstanceBase* instance) {
    if (!instance) return;
    instance->Destroy();
    ms_pool.Free(instance);
}

void CInstanceBase::DestroySystem() { ms_pool.Destroy(); }

size_t CInstanceBase::GetPoolSize() { return ms_pool.GetObjectCount(); }

// ---------------------------------------------------------------------------------------------
// Creation and life

bool CInstanceBase::Create(const SInstanceCreateInfo& info) {
    if (IAbstractApplication* application = IAbstractApplication::InstancePtr()) application->SkipRenderBuffering(300);
    m_actor.SetActorType(info.type);
    // Each failed SetRace returns false at once; the partly set instance stays the caller's to
    // delete.
    if (!SetRace(info.race)) return false;

    // A grown pet and the race shown as a player take another race's data.
    const uint32_t grownRace = InstanceRaces::GetShownGrowingPetRace(info.race, info.level);
    // The grown race is bound only when it differs from the race sent. The shown-as-player race is
    // bound as race 3 with the player type, while m_virtualNumber below still keeps the race sent.
    if (grownRace != info.race && !SetRace(grownRace)) return false;
    if (info.race == kPlayerShownRace) {
        m_actor.SetActorType(CActorInstance::INSTANCE_TYPE_PLAYER);
        if (!SetRace(3)) return false;
    }

    m_actor.SetVirtualID(info.vid);
    if (info.isMain) SetMainInstance();

    // Guild objects of fixed position take their height from the point their affect words
    // carry.
    float heightX = static_cast<float>(info.x), heightY = static_cast<float>(info.y);
    // Only the height lookup uses this point; the instance stays at info.x and info.y. The words
    // are cast to signed first, so a word with the top bit set gives a negative coordinate.
    if (InstanceRaces::IsFixedPositionRace(info.race)) {
        uint32_t wordX = 0, wordY = 0;
        info.affectFlags.GetWords(&wordX, &wordY);
        heightX = static_cast<float>(static_cast<int32_t>(wordX));
        heightY = static_cast<float>(static_cast<int32_t>(wordY));
    }
    SetPixelPosition(
        D3DXVECTOR3(static_cast<float>(info.x), static_cast<float>(info.y), __GetBackgroundHeight(heightX, heightY)));

    // Mounting here, before the speeds are set, lets SetMoveSpeed and SetAttackSpeed below pass
    // their ratios to the mount actor as well.
    if (info.mountVnum != 0) MountHorse(info.mountVnum);

    SetArmor(info.armor);
    // Only players get hair, sash and weapon; other kinds get just the armor part.
    if (IsPC()) {
        SetHair(info.hair);
        SetSash(info.sashValue);
        SetWeapon(info.weapon, info.arrowType, info.weaponEffectValue);
    }

    m_name = IsNameless() ? std::string() : info.name;
    // A warp shows its race's name from the monster table, cut before the first blank (kept
    // whole when the blank comes first); a race the table does not know keeps the name sent.
    const IAbstractNonPlayer* monsters = IAbstractNonPlayer::InstancePtr();
    const char* tableName = nullptr;
    if (!IsNameless() && IsWarp() && monsters && monsters->GetName(info.race, &tableName)) {
        const char* blank = std::strchr(tableName, ' ');
        m_name = blank && blank != tableName ? std::string(tableName, blank) : std::string(tableName);
    }

    m_level = info.level;
    m_aiFlags = info.aiFlags;
    m_guildId = info.guildId;
    m_guildRole = info.guildRole;
    m_empire = info.empire;
    m_weaponEffectValue = info.weaponEffectValue;
    m_virtualNumber = info.race;

    SetRotation(info.rotation);
    SetAlignment(info.alignment);
    SetPrestige(info.prestige);
    SetLevel(info.level);
    SetPKMode(info.pkMode);
    SetMoveSpeed(info.moveSpeed);
    SetAttackSpeed(info.attackSpeed);

    // Players keep the actor's scale; other races are scaled evenly on all three axes by race and
    // level.
    if (!IsPC()) {
        const float scale = InstanceRaces::GetRaceScale(m_race, info.level);
        m_actor.SetScale(scale, scale, scale, true);
    }

    // Other instances fade in from alpha 0 to 1 over 0.5; the wedding dress skips the fade.
    if (!IsWeddingDress()) {
        m_actor.SetAlphaValue(0.0f);
        m_actor.BlendAlphaValue(1.0f, 0.5f);
    }

    // The affect words of a fixed-position race are its position, not affects.
    if (!InstanceRaces::IsFixedPositionRace(info.race)) SetAffectFlagContainer(info.affectFlags);

    // The label is attached only after the name, guild and level are stored and the setters above
    // have run, and its titles are refreshed again once it exists.
    AttachTextTail();
    __RefreshTitles();

    // The appear effect needs both the spawn state flag and the spawn affect. A spawning player
    // still enters the looping wait motion; only other kinds play the spawn motion once.
    if (info.stateFlags & STATE_FLAG_SPAWN) {
        if (IsAffect(AFFECT_SPAWN)) AttachSpecialEffect(InstanceEffectRules::EFFECT_SPAWN_APPEAR);
        if (IsPC())
            RefreshState(MOTION_WAIT, true);
        else
            RefreshState(MOTION_SPAWN, false);
    } else {
        RefreshState(MOTION_WAIT, true);
    }

    __AttachBossMarker();

    if (!IsStone()) {
        m_actor.DeformNoSkin();
        m_actor.RegisterBoundingSphere();
    }

    if (info.stateFlags & STATE_FLAG_DEAD) m_actor.DieEnd();

    // The PK-name and party flags are applied after the label is attached, so a PK-named
    // instance's title refresh reaches the label.
    SetStateFlags(info.stateFlags);
    m_actor.SetHitEffect(kEffectHit);

    // A non-player race with a colour in the monster table is drawn modulated by it; the
    // colour's bytes are blue, green, red and alpha.
    if (!IsPC() && monsters) {
        if (const uint32_t color = monsters->GetMonsterColor(info.race)) {
            const auto channel = [color](int byte) {
                return static_cast<float>((color >> (8 * byte)) & 0xFF) / 255.0f;
            };
            m_actor.SetModulateRenderMode();
            m_actor.SetAddColor(D3DXCOLOR(channel(2), channel(1), channel(0), channel(3)));
        }
    }

    if (IsMountingHorse()) __AttachHorseSaddle();

    if (info.race == kGuildSymbolRace) {
        const std::string symbol = GetGuildSymbolFileName(m_guildId);
        // The symbol is changed only when its file exists on disk.
        if (os::PathExists(symbol)) m_actor.ChangeGuildSymbol(symbol.c_str());
    }
    return true;
}

void CInstanceBase::Destroy() {
    // The label and the chat line go first, while the actor still holds the VID they are looked up
    // by; the actor itself is destroyed last, just before the fields are reset.
    DetachTextTail();
    // A line said while the label was detached (invisible) would outlive the instance and follow
    // whoever reuses it. A faded instance's VID may belong to another character by now, so only
    // a line that follows this one goes.
    if (CPythonTextTail* tails = CPythonTextTail::InstancePtr())
        tails->DeleteChatTextTail(m_actor.GetVirtualID(), &m_actor);
    DismountHorse();
    m_commandQueue.clear();
    ClearOnceEffects();
    DetachSmokeEffect();
    // The manager's main instance is cleared only when it is this one, so a main instance
    // registered since is left alone.
    if (ms_mainInstance == this) {
        ms_mainInstance = nullptr;
        CPythonCharacterManager* manager = CPythonCharacterManager::InstancePtr();
        if (manager && manager->GetMainInstancePtr() == this) manager->ClearMainInstance();
    }
    m_actor.Destroy();
    __Initialize();
}

// Any earlier main instance is replaced without being told. The manager is given the VID, so the
// VID must be set first, as Create does just before calling this.
void CInstanceBase::SetMainInstance() {
    ms_mainInstance = this;
    m_actor.SetMainActor();
    if (CPythonCharacterManager* manager = CPythonCharacterManager::InstancePtr())
        manager->SetMainInstance(GetVirtualID());
}

bool CInstanceBase::IsMainInstance() const { return ms_mainInstance == this; }

CInstanceBase* CInstanceBase::GetMainInstancePtr() { return ms_mainInstance; }

float CInstanceBase::__GetBackgroundHeight(float x, float y) {
    CMapManager* map = CActorInstanceBackground::GetMapManager();
    return map ? map->GetHeight(x, y) : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// State setters

void CInstanceBase::SetAlignment(int16_t alignment) {
    m_alignment = alignment;
    __RefreshTitles();
}

void CInstanceBase::SetPrestige(int16_t prestige) {
    m_prestige = prestige;
    __RefreshTitles();
}

void CInstanceBase::SetLevel(int32_t level) {
    m_level = level;
    UpdateTextTailLevel(level);
}

void CInstanceBase::SetPKMode(uint8_t mode) {
    // An unchanged mode returns early, so the player hears only of real changes, and only for the
    // main instance. A created instance with mode 0 thus sends nothing.
    if (m_pkMode == mode) return;
    m_pkMode = mode;
    IAbstractPlayer* player = IAbstractPlayer::InstancePtr();
    if (player && IsMainInstance()) player->NotifyChangePKMode();
}

void CInstanceBase::SetStateFlags(uint32_t flags) {
    // The titles are refreshed only when the PK-name bit flips; the party bit is stored on every
    // call.
    const bool pkNamed = (flags & STATE_FLAG_PK_NAME) != 0;
    if (pkNamed != m_isPKNamed) {
        m_isPKNamed = pkNamed;
        __RefreshTitles();
    }
    m_isPartyMember = (flags & STATE_FLAG_PARTY) != 0;
}

void CInstanceBase::SetGuild(uint32_t guildId, uint8_t guildRole) {
    m_guildId = guildId;
    m_guildRole = guildRole;
    // Detaching and attaching again rebuilds the label with the new guild before the titles are
    // refreshed on it.
    DetachTextTail();
    AttachTextTail();
    __RefreshTitles();
}

void CInstanceBase::SetMoveSpeed(uint32_t percent) {
    // Example: 200 percent gives ratio 2.0 for the rider and, while mounted with a mount actor,
    // for the mount too.
    m_moveSpeedRatio = SpeedRatio(percent);
    m_actor.SetMoveSpeed(m_moveSpeedRatio);
    if (IsMountingHorse() && m_mount.actor) m_mount.actor->SetMoveSpeed(m_moveSpeedRatio);
}

void CInstanceBase::SetAttackSpeed(uint32_t percent) {
    m_attackSpeedRatio = SpeedRatio(percent);
    m_actor.SetAttackSpeed(m_attackSpeedRatio);
    if (IsMountingHorse() && m_mount.actor) m_mount.actor->SetAttackSpeed(m_attackSpeedRatio);
}

// ---------------------------------------------------------------------------------------------
// Getters and type tests

bool CInstanceBase::IsHandModeWeapon() const {
    // Vnums 29101 to 29110 inclusive count; an empty slot (0) does not.
    const uint32_t weapon = m_parts[PART_WEAPON];
    return weapon >= 29101 && weapon <= 29110;
}

bool CInstanceBase::IsFixedPositionRace() const { return InstanceRaces::IsFixedPositionRace(m_race); }

bool CInstanceBase::IsRestrictedMount() const {
    return IsMountingHorse() && m_mount.actor && InstanceRaces::IsRestrictedMountRace(m_mount.actor->GetRace());
}

uint32_t CInstanceBase::GetMountLevel() const {
    if (!IsMountingHorse() || !m_mount.actor) return 0;
    return InstanceRaces::GetMountLevel(m_mount.actor->GetRace());
}

// Fixed-height mount races, races the race manager gives height 0, and a missing race manager all
// give 100.
float CInstanceBase::GetMountHeight() const {
    if (!IsMountingHorse() || !m_mount.actor) return 0.0f;
    const uint32_t mountRace = m_mount.actor->GetRace();
    if (InstanceRaces::IsFixedHeightMountRace(mountRace)) return 100.0f;
    CRaceManager* races = CRaceManager::InstancePtr();
    const float height = races ? races->GetRaceHeight(mountRace) : 0.0f;
    return height == 0.0f ? 100.0f : height;
}

// Door races are tested on m_virtualNumber, the race sent at creation or by SetVirtualNumber, not
// on m_race.
bool CInstanceBase::IsAttackableDoor() const {
    return IsDoor() && InstanceRaces::IsAttackableDoorRace(m_virtualNumber);
}

bool CInstanceBase::IsUnselectableDoor() const {
    return IsDoor() && InstanceRaces::IsUnselectableDoorRace(m_virtualNumber);
}

bool CInstanceBase::IsShortRangeNPCRace() const { return InstanceRaces::IsShortRangeNPCRace(m_virtualNumber); }

bool CInstanceBase::IsImmobileInstance() const {
    return IsAffect(AFFECT_ALWAYS_VISIBLE) || IsObject() || IsBuilding() || IsDoor();
}

bool CInstanceBase::IsActingEmotion() const { return m_actor.IsKissing(); }

bool CInstanceBase::IsFishing() const {
    const uint32_t motion = m_actor.GetCurrentMotionIndex();
    return motion == MOTION_FISHING_WAIT || motion == MOTION_FISHING_REACT;
}
