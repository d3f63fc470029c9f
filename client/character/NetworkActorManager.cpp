// The server's actor records and which of them have an instance in the character manager.
#include "client/character/NetworkActorManager.h"

#include <cmath>
#include <limits>
#include <vector>

#include "client/character/InstanceRaces.h"
#include "client/character/PythonCharacterManager.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/script/AbstractGroundItems.h"
#include "engine/script/AbstractPlayer.h"

namespace {

// A float coordinate as the whole number the records keep: truncated, out-of-range values held
// at the ends, NaN as 0 (the values come from the server, so nothing about them is assumed).
int32_t TruncateToInt32(double value) {
    // NaN is tested first because both range comparisons are false for it. The cast below is then
    // only reached with a value inside the int32 range, where it truncates toward zero: 2.9
    // becomes 2 and -2.9 becomes -2, while 3e9 stops at the largest int32.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// Each caller below tests the result for null before using it.
CPythonCharacterManager* Characters() { return CPythonCharacterManager::InstancePtr(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The record

void SNetworkActorRecord::SetPosition(int32_t x, int32_t y) {
    // With source and destination equal to the point, UpdatePosition returns this same point
    // whatever the elapsed time, so any running move is ended.
    currentX = sourceX = destinationX = x;
    currentY = sourceY = destinationY = y;
}

void SNetworkActorRecord::SetDestination(uint32_t commandTime, int32_t x, int32_t y, uint32_t duration) {
    // The new move starts from the interpolated current position, not from the old source, so a
    // move that arrives mid-way continues from where the record is now. The server stamp is kept
    // so __AppendCharacterManagerActor can replay the move; the local start time drives the
    // interpolation.
    sourceX = currentX;
    sourceY = currentY;
    destinationX = x;
    destinationY = y;
    moveDuration = duration;
    moveCommandTime = commandTime;
    moveStartTime = GetAppMilliseconds();
}

void SNetworkActorRecord::UpdatePosition() {
    // The unsigned subtraction still gives the right span when the millisecond counter wraps. A
    // zero duration always takes the early return, so the division below never divides by zero.
    const uint32_t elapsed = GetAppMilliseconds() - moveStartTime;
    if (elapsed >= moveDuration) {
        currentX = destinationX;
        currentY = destinationY;
        return;
    }
    // Here 0 <= t < 1. For example, source 100, destination 300, duration 1000 and 250 ms elapsed
    // give t = 0.25 and a position of 150.
    const float t = static_cast<float>(elapsed) / static_cast<float>(moveDuration);
    const auto along = [t](int32_t from, int32_t to) {
        const float start = static_cast<float>(from);
        return TruncateToInt32(start + (static_cast<float>(to) - start) * t);
    };
    currentX = along(sourceX, destinationX);
    currentY = along(sourceY, destinationY);
}

// ---------------------------------------------------------------------------------------------
// Visibility

bool CNetworkActorManager::__IsVisiblePos(int32_t x, int32_t y) const {
    // The differences are taken in 64 bits so that subtracting coordinates near the int32 ends
    // does not overflow. Example: main actor at (0, 0) and a point at (12000, 16000) give 144e6 +
    // 256e6 = 400e6, which equals 20000 squared, so the strict test counts that point as out of
    // range.
    const int64_t dx = static_cast<int64_t>(x) - m_mainX;
    const int64_t dy = static_cast<int64_t>(y) - m_mainY;
    // The whole-number distance is below the range exactly when the squares sum below its
    // square; far points are out before their squares could overflow.
    if (dx <= -kVisibleDistance || dx >= kVisibleDistance || dy <= -kVisibleDistance || dy >= kVisibleDistance)
        return false;
    return dx * dx + dy * dy < kVisibleDistance * kVisibleDistance;
}

bool CNetworkActorManager::__IsVisibleActor(const SNetworkActorRecord& record) const {
    // The tests run from cheapest to the distance check: the main actor, the always-visible
    // affect, nearness, then the fixed-position guild objects, which stand away from their
    // record's position.
    if (__IsMainActor(record)) return true;
    if (record.affectFlags.IsSet(CInstanceBase::AFFECT_ALWAYS_VISIBLE)) return true;
    if (__IsVisiblePos(record.currentX, record.currentY)) return true;
    return InstanceRaces::IsFixedPositionRace(record.race);
}

void CNetworkActorManager::__UpdateMainActorPosition() {
    CPythonCharacterManager* characters = Characters();
    CInstanceBase* main = characters ? characters->GetMainInstancePtr() : nullptr;
    // Without a main instance, the last known main position stays in use.
    if (!main) return;
    const D3DXVECTOR3 position = main->GetPixelPosition();
    m_mainX = TruncateToInt32(position.x);
    m_mainY = TruncateToInt32(position.y);
}

// ---------------------------------------------------------------------------------------------
// Instances

CInstanceBase* CNetworkActorManager::__GetOrCreateInstance(const SNetworkActorRecord& record) {
    CPythonCharacterManager* characters = Characters();
    if (!characters) return nullptr;
    // An existing instance is returned whatever its distance; only a record without one is tested
    // for visibility.
    if (CInstanceBase* instance = characters->GetInstancePtr(record.vid)) return instance;
    return __IsVisibleActor(record) ? __AppendCharacterManagerActor(record) : nullptr;
}

CInstanceBase* CNetworkActorManager::__GetOrCreateInstanceAt(const SNetworkActorRecord& record, int32_t x, int32_t y) {
    CPythonCharacterManager* characters = Characters();
    if (!characters) return nullptr;
    if (CInstanceBase* instance = characters->GetInstancePtr(record.vid)) return instance;
    // Visibility is judged at the given point (a move's destination), so an actor that moves into
    // range gets an instance. That instance is still created at the record's current position, and
    // MoveActor then pushes the move onto it.
    return __IsVisiblePos(x, y) ? __AppendCharacterManagerActor(record) : nullptr;
}

CInstanceBase* CNetworkActorManager::__AppendCharacterManagerActor(const SNetworkActorRecord& record) {
    CPythonCharacterManager* characters = Characters();
    if (!characters) return nullptr;
    TraceFormat("CNetworkActorManager::__AppendCharacterManagerActor(%u, %s)", record.vid, record.name.c_str());

    // Every shown field of the record goes into the create info. The start position is the
    // record's interpolated position, which Update keeps current.
    SInstanceCreateInfo info;
    info.type = record.type;
    info.stateFlags = record.stateFlags;
    info.empire = record.empire;
    info.guildId = record.guildId;
    info.level = record.level;
    info.aiFlags = record.aiFlags;
    info.vid = record.vid;
    info.race = record.race;
    info.moveSpeed = record.moveSpeed;
    info.attackSpeed = record.attackSpeed;
    info.x = record.currentX;
    info.y = record.currentY;
    info.rotation = record.rotation;
    info.armor = record.armor;
    info.weapon = record.weapon;
    info.hair = record.hair;
    info.sashValue = record.sash;
    info.arrowType = record.arrowType;
    info.mountVnum = record.mountVnum;
    info.guildRole = record.guildRole;
    info.weaponEffectValue = record.weaponEffectValue;
    info.alignment = record.alignment;
    info.prestige = record.prestige;
    info.pkMode = record.pkMode;
    info.affectFlags = record.affectFlags;
    info.name = record.name;
    info.isMain = __IsMainActor(record);

    if (CInstanceBase* old = characters->GetInstancePtr(record.vid)) {
        // Mounting and dismounting happen where the character stands.
        if (old->IsMountingHorse() != (record.mountVnum != 0)) {
            D3DXVECTOR3 position;
            old->GetGraphicThingInstanceRef().GetPosition(&position);
            info.x = TruncateToInt32(position.x);
            // The graphic position's y has the opposite sign of the record's y, so it is negated
            // back.
            info.y = TruncateToInt32(-position.y);
        }
        // The old instance is deleted before the new one is created under the same VID; a change
        // of looks or mount therefore always builds a new instance.
        characters->DeleteCharacterInstance(record.vid);
    }

    CInstanceBase* instance = characters->CreateInstance(info);
    // On failure the caller gets null; AppendActor then drops the record.
    if (!instance) return nullptr;

    if (__IsMainActor(record)) {
        if (IAbstractPlayer* player = IAbstractPlayer::InstancePtr()) player->SetMainCharacterIndex(record.vid);
        // Storing the main position here means the visibility tests that follow measure from the
        // new main instance rather than from a stale or zeroed position.
        m_mainX = record.currentX;
        m_mainY = record.currentY;
    }

    // A move still running is replayed on the new instance. Example: a 1000 ms move received 400
    // ms ago is pushed with its server stamp plus 400 toward its destination, so the new instance
    // carries on instead of standing still.
    const uint32_t elapsed = GetAppMilliseconds() - record.moveStartTime;
    if (elapsed < record.moveDuration) {
        const D3DXVECTOR3 destination(static_cast<float>(record.destinationX), static_cast<float>(record.destinationY),
                                      0.0f);
        instance->PushTCPState(record.moveCommandTime + elapsed, destination, record.rotation, CInstanceBase::FUNC_MOVE,
                               0);
    }
    return instance;
}

void CNetworkActorManager::__RemoveAllCharacterManagerActors() {
    CPythonCharacterManager* characters = Characters();
    if (!characters) return;
    // The VIDs are gathered first so that the deletions do not change the container while it is
    // being walked.
    std::vector<uint32_t> vids;
    for (const auto& [vid, instance] : characters->GetLiveInstances()) vids.push_back(vid);
    for (uint32_t vid : vids) {
        CInstanceBase* instance = characters->GetInstancePtr(vid);
        if (!instance) continue;
        const CActorInstance& actor = instance->GetGraphicThingInstanceRef();
        // Only player, NPC and enemy instances are removed, and with them their records; other
        // kinds of instance stay.
        if (!actor.IsPC() && !actor.IsNPC() && !actor.IsEnemy()) continue;
        characters->DeleteCharacterInstance(vid);
        m_actors.erase(vid);
    }
    // Instances that are still fading out are destroyed as well, so nothing of the old scene
    // remains.
    characters->DestroyFadingInstances();
}

void CNetworkActorManager::__RemoveCharacterManagerActor(const SNetworkActorRecord& record) {
    CPythonCharacterManager* characters = Characters();
    if (!characters) return;
    // The main actor goes at once, while others fade out.
    if (__IsMainActor(record))
        characters->DeleteCharacterInstance(record.vid);
    else
        characters->DeleteInstanceByFade(record.vid);
}

// ---------------------------------------------------------------------------------------------
// The connection's calls

void CNetworkActorManager::AppendActor(const SNetworkActorRecord& record) {
    // A rotation that is no number would turn the character's position and movement into NaN.
    if (!std::isfinite(record.rotation)) {
        TraceError("CNetworkActorManager::AppendActor: the rotation is not a number; the character is refused [%u]",
                   record.vid);
        return;
    }
    // A main actor append that is a real entry into the scene clears every other character and all
    // ground items before the record is stored.
    if (__IsMainActor(record)) {
        CPythonCharacterManager* characters = Characters();
        CInstanceBase* main = characters ? characters->GetInstancePtr(record.vid) : nullptr;
        // A main character that only mounted or dismounted keeps the scene.
        if (!main || main->IsMountingHorse() == (record.mountVnum != 0)) {
            __RemoveAllCharacterManagerActors();
            if (IAbstractGroundItems* items = IAbstractGroundItems::InstancePtr()) items->DeleteAllItems();
        }
    }

    // The record is stored before its instance is created, and is replaced outright when the VID
    // is already known.
    SNetworkActorRecord& stored = m_actors[record.vid] = record;
    // A record that is out of range is kept without an instance. A visible record whose instance
    // cannot be created is dropped.
    if (__IsVisibleActor(stored) && !__AppendCharacterManagerActor(stored)) m_actors.erase(record.vid);
}

void CNetworkActorManager::UpdateActor(const SNetworkUpdateActorData& update) {
    const auto found = m_actors.find(update.vid);
    // An update for an unknown VID is ignored.
    if (found == m_actors.end()) return;
    SNetworkActorRecord& record = found->second;

    // This may create the instance from the record's old values; the update's values are applied
    // to it right after.
    if (CInstanceBase* instance = __GetOrCreateInstance(record)) {
        instance->ChangeArmor(update.armor);
        instance->ChangeWeapon(update.weapon, update.arrowType, update.weaponEffectValue);
        instance->ChangeHair(update.hair);
        // The sash is applied only to player instances.
        if (instance->IsPC()) instance->SetSash(update.sash);
        instance->SetGuild(update.guildId, update.guildRole);
        instance->SetAffectFlagContainer(update.affectFlags);
        instance->SetMoveSpeed(update.moveSpeed);
        instance->SetAttackSpeed(update.attackSpeed);
        instance->SetAlignment(update.alignment);
        instance->SetPrestige(update.prestige);
        instance->SetLevel(update.level);
        instance->SetPKMode(update.pkMode);
        instance->SetStateFlags(update.stateFlags);
        instance->SetWeaponEffectValue(update.weaponEffectValue);
    }

    // The record keeps its guild role, weapon effect value and state flags.
    record.affectFlags = update.affectFlags;
    record.guildId = update.guildId;
    record.level = update.level;
    record.moveSpeed = update.moveSpeed;
    record.attackSpeed = update.attackSpeed;
    record.armor = update.armor;
    record.weapon = update.weapon;
    record.hair = update.hair;
    record.sash = update.sash;
    record.arrowType = update.arrowType;
    record.alignment = update.alignment;
    record.prestige = update.prestige;
    record.pkMode = update.pkMode;
}

void CNetworkActorManager::MoveActor(const SNetworkMoveActorData& move) {
    // The same rotation guard as in AppendActor keeps NaN out of the instance's movement.
    if (!std::isfinite(move.rotation)) {
        TraceError("CNetworkActorManager::MoveActor: the rotation is not a number; the move is refused [%u]", move.vid);
        return;
    }
    const auto found = m_actors.find(move.vid);
    if (found == m_actors.end()) return;
    SNetworkActorRecord& record = found->second;
    if (CInstanceBase* instance = __GetOrCreateInstanceAt(record, move.x, move.y)) {
        const D3DXVECTOR3 position(static_cast<float>(move.x), static_cast<float>(move.y), 0.0f);
        instance->PushTCPState(move.commandTime, position, move.rotation, move.function, move.argument);
    }
    // The record takes the move even without an instance, so the next Update can create one at the
    // interpolated position.
    record.SetDestination(move.commandTime, move.x, move.y, move.duration);
    record.rotation = move.rotation;
}

void CNetworkActorManager::RemoveActor(uint32_t vid) {
    const auto found = m_actors.find(vid);
    if (found == m_actors.end()) return;
    // The instance is removed before its record is erased, because __RemoveCharacterManagerActor
    // reads the record.
    __RemoveCharacterManagerActor(found->second);
    m_actors.erase(found);
}

void CNetworkActorManager::SyncActor(uint32_t vid, int32_t x, int32_t y) {
    const auto found = m_actors.find(vid);
    if (found == m_actors.end()) return;
    // The instance is knocked back to the point, and the record jumps there too, ending any move
    // in progress.
    if (CInstanceBase* instance = __GetOrCreateInstance(found->second))
        instance->KnockBack(static_cast<float>(x), static_cast<float>(y));
    found->second.SetPosition(x, y);
}

void CNetworkActorManager::SetAttackerVID(uint32_t attackerVID, uint32_t vid) {
    const auto found = m_actors.find(vid);
    if (found == m_actors.end()) return;
    // The attacker is kept in the record even when no instance exists or one cannot be created
    // yet.
    found->second.attackerVID = attackerVID;
    if (CInstanceBase* instance = __GetOrCreateInstance(found->second)) instance->SetAttackerVID(attackerVID);
}

void CNetworkActorManager::SetMainActorVID(uint32_t vid) {
    m_mainVID = vid;
    m_mainX = 0;
    m_mainY = 0;
    // Records are dropped without touching the character manager's instances.
    m_actors.clear();
}

void CNetworkActorManager::Destroy() {
    m_actors.clear();
    m_mainVID = 0;
    m_mainX = 0;
    m_mainY = 0;
}

void CNetworkActorManager::Update() {
    // The main position is refreshed first, so this pass measures visibility from this frame's
    // main position.
    __UpdateMainActorPosition();
    CPythonCharacterManager* characters = Characters();
    for (auto& [vid, record] : m_actors) {
        record.UpdatePosition();
        // This pass only adds instances; records that leave range keep theirs.
        if (characters && !characters->GetInstancePtr(vid) && __IsVisibleActor(record))
            __AppendCharacterManagerActor(record);
    }
}

const SNetworkActorRecord* CNetworkActorManager::FindActor(uint32_t vid) const {
    const auto found = m_actors.find(vid);
    // The pointer stays valid until that record is erased, since std::map does not move its
    // elements.
    return found == m_actors.end() ? nullptr : &found->second;
}
