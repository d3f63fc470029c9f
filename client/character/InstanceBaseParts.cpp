// The character instance's race, parts (armor, hair, sash, weapon), mount and motion mode.
#include "client/base/AppModuleValues.h"
#include "client/character/InstanceBase.h"
#include "client/character/InstanceRaces.h"
#include "engine/base/Log.h"
#include "world/actor/ItemData.h"
#include "world/actor/ItemManager.h"
#include "world/actor/RaceData.h"

namespace {

// Item type for which GetWeaponType reads the weapon type from value 3 instead of the subtype, and
// SetWeapon clears the refine effects.
constexpr uint8_t kItemTypeCostume = 28;
constexpr uint8_t kWeaponSubTypeBow = 2;
constexpr uint32_t kArrowTypeSpecial = 7;
constexpr uint32_t kEffectHit = 2;
// GetWeaponType returns this when no item data is found for the weapon.
constexpr uint32_t kUnknownWeaponType = 11;

CItemData* FindItem(uint32_t vnum) {
    CItemManager* items = CItemManager::InstancePtr();
    CItemData* item = nullptr;
    // Null when the item manager is missing or has no data for the vnum.
    if (!items || !items->GetItemDataPointer(vnum, &item)) return nullptr;
    return item;
}

}  // namespace

bool CInstanceBase::SetRace(uint32_t race) {
    // The race is stored even when the actor rejects it, and the actor's result is returned.
    m_race = race;
    return m_actor.SetRace(race);
}

void CInstanceBase::SetArmor(uint32_t vnum) {
    uint32_t shape = vnum;
    float specular = 0.0f;
    // Armor values 0 and 1, or a disabled armor-specular option, use the vnum itself as the shape
    // with no specular and no refine effect.
    if (GetAppModuleValues().armorSpecularEnable && vnum != 0 && vnum != 1) {
        if (CItemData* item = FindItem(vnum)) {
            shape = static_cast<uint32_t>(item->GetValue(3));
            specular = item->GetSpecularPower();
            SetRefineEffect(item, 0);
        }
    }
    // A transformed instance always gets shape 0; m_parts still records the vnum it was asked for.
    if (IsPoly()) shape = 0;
    m_actor.SetShape(shape, specular);
    m_shape = shape;
    m_parts[PART_ARMOR] = vnum;
}

void CInstanceBase::SetHair(uint32_t number) {
    // Only PCs get hair, and only when the hair-colour option is on; otherwise the hair part is
    // not stored either.
    if (!GetAppModuleValues().hairColorEnable || !IsPC()) return;
    m_parts[PART_HAIR] = number;
    m_actor.SetHair(number);
}

void CInstanceBase::ChangeHair(uint32_t number) {
    if (!GetAppModuleValues().hairColorEnable || !IsPC()) return;
    // The state is refreshed only when the hair number actually changes.
    if (m_parts[PART_HAIR] == number) return;
    SetHair(number);
    RefreshState(MOTION_WAIT, true);
}

void CInstanceBase::SetSash(uint32_t value) {
    // Refused for non-PCs and transformed instances. Any previous sash glow effect is removed
    // first.
    if (!IsPC() || IsPoly()) return;
    DetachOnceEffect(InstanceEffectRules::EFFECT_SASH);
    m_sashGlow = 0;
    m_sashValue = value;
    uint32_t vnum = value + 85000;
    float specular = 0.65f;
    // Values up to 1000 map to vnum value+85000 with specular 0.65. Above that the vnum is
    // value+84000 with specular 1.0 and a glow effect: value 5 gives 85005, value 1005 also gives
    // 85005 but glowing.
    if (vnum > 86000) {
        vnum = value + 84000;
        specular = 1.0f;
        m_sashGlow = AttachOnceEffect(InstanceEffectRules::EFFECT_SASH);
    }
    m_parts[PART_SASH] = vnum;
    CItemData* item = FindItem(vnum);
    // The vnum is stored in m_parts even when no item data exists for it.
    if (!item) return;
    m_actor.AttachSash(item, specular);

    // The scale entry is the job plus 1 when RaceToSex gives 1, otherwise plus 6. Without a
    // matching entry the sash keeps its current scale.
    const uint32_t scaleIndex = RaceToJob(m_race) + (RaceToSex(m_race) == 1 ? 1 : 6);
    CItemData::SScale scale{};
    if (!item->GetItemScale(scaleIndex, scale)) return;
    m_actor.SetScale(scale.fScaleX, scale.fScaleY, scale.fScaleZ, true);
    // On horseback the sash sits 10 units higher.
    m_actor.SetScalePosition(scale.fPositionX, scale.fPositionY, scale.fPositionZ + (IsMountingHorse() ? 10.0f : 0.0f));
}

bool CInstanceBase::SetWeapon(uint32_t vnum, uint32_t arrowType, uint32_t weaponEffectValue) {
    // Refused, returning false, for a transformed instance or armor shapes 100 to 103.
    if (IsPoly() || (m_shape >= 100 && m_shape <= 103)) return false;
    // In a wedding dress, any weapon outside vnums 50201 to 50204 is replaced by no weapon.
    if (IsWeddingDress() && !(vnum >= 50201 && vnum <= 50204)) vnum = 0;

    m_actor.AttachItemPart(vnum, CRaceData::PART_MAIN, CRaceData::PART_WEAPON);
    m_parts[PART_ARROW_TYPE] = arrowType;
    m_parts[PART_WEAPON] = vnum;

    CItemData* item = FindItem(vnum);
    // Refine effects are cleared first when the weapon has no item data or is of the costume type.
    if (!item || item->GetType() == kItemTypeCostume) ClearWeaponRefineEffects();
    SetRefineEffect(item, weaponEffectValue);
    return true;
}

void CInstanceBase::ChangeWeapon(uint32_t vnum, uint32_t arrowType, uint32_t weaponEffectValue) {
    m_parts[PART_ARROW_TYPE] = arrowType;
    CItemData* item = FindItem(vnum);
    // The bow motion mode is set even when the weapon itself does not change; on horseback it is
    // left alone.
    if (item && item->GetSubType() == kWeaponSubTypeBow && !IsMountingHorse())
        m_actor.SetMotionMode(arrowType == kArrowTypeSpecial ? MOTION_MODE_BOW_SPECIAL : MOTION_MODE_BOW);
    // The same weapon is not attached again, but the arrow type is already stored.
    if (vnum == m_actor.GetPartIndex(CRaceData::PART_WEAPON)) return;
    if (SetWeapon(vnum, arrowType, weaponEffectValue)) RefreshState(MOTION_WAIT, true);
}

CItemData* CInstanceBase::__GetWeaponItem() { return FindItem(m_parts[PART_WEAPON]); }

uint32_t CInstanceBase::GetWeaponType() {
    CItemData* item = __GetWeaponItem();
    if (!item) return kUnknownWeaponType;
    // For a costume-type weapon the type comes from the item's value 3; for others it is the
    // subtype.
    if (item->GetType() == kItemTypeCostume) return static_cast<uint32_t>(item->GetValue(3));
    return item->GetSubType();
}

void CInstanceBase::RefreshState(uint32_t motion, bool isLoop) {
    // The motion mode is chosen from the transform, dress, riding and weapon state; item fields
    // are filled in only when the weapon's data is found.
    SMotionModeChoice choice;
    choice.transformed = IsPoly();
    choice.weddingDress = IsWeddingDress();
    choice.riding = IsMountingHorse();
    choice.weaponVnum = m_parts[PART_WEAPON];
    choice.arrowType = m_parts[PART_ARROW_TYPE];
    if (CItemData* item = __GetWeaponItem()) {
        choice.weaponKnown = true;
        choice.itemType = item->GetType();
        choice.itemSubType = item->GetSubType();
        choice.itemValue3 = item->GetValue(3);
    }
    m_actor.SetMotionMode(ChooseMotionMode(choice));
    // The motion cuts in at once, either as a loop or played once.
    if (isLoop)
        m_actor.InterceptLoopMotion(motion, 0.1f);
    else
        m_actor.InterceptOnceMotion(motion, 0.1f);
    m_actor.RefreshActorInstance();
}

// ---------------------------------------------------------------------------------------------
// Mount

void CInstanceBase::MountHorse(uint32_t race) {
    // Any current mount is removed first, so a failed race leaves the instance on foot.
    DismountHorse();
    auto horse = std::make_unique<CActorInstance>();
    horse->SetEventHandler(CActorInstance::IEventHandler::GetEmptyPtr());
    if (!horse->SetRace(race)) {
        TraceError("CInstanceBase::MountHorse: no race data [vid %u, mount %u]", m_actor.GetVirtualID(), race);
        return;
    }
    horse->SetShape(0);
    horse->SetHitEffect(kEffectHit);
    horse->SetAlphaValue(0.0f);
    // The new mount fades in from fully transparent over 0.5 seconds.
    horse->BlendAlphaValue(1.0f, 0.5f);
    horse->SetMoveSpeed(1.0f);
    horse->SetAttackSpeed(1.0f);
    horse->SetMotionMode(MOTION_MODE_GENERAL);
    horse->Stop(0.15f);
    horse->RefreshActorInstance();
    horse->SetPixelPosition(m_actor.GetPixelPositionRef());
    m_mount.actor = std::move(horse);
    m_mount.mounted = true;

    // The rider switches to the horse motion mode and the horse turn speed before the mount is
    // handed to it.
    m_actor.SetMotionMode(MOTION_MODE_HORSE);
    m_baseTurnSpeed = kBaseTurnSpeed;
    m_actor.SetMount(m_mount.actor.get());
    m_actor.Stop(0.15f);
    m_actor.RefreshActorInstance();
}

void CInstanceBase::DismountHorse() {
    if (m_mount.actor) {
        // The saddle comes off and the rider lets go of the mount before the mount actor is
        // destroyed.
        __DetachHorseSaddle();
        // The rider must not keep the destroyed mount.
        m_actor.SetMount(nullptr);
    }
    m_mount.actor.reset();
    m_mount.mounted = false;
}

void CInstanceBase::__AttachHorseSaddle() {
    if (!m_mount.actor) return;
    // The rider's main model is attached to the mount's saddle point.
    m_mount.actor->AttachModelInstance(CRaceData::PART_MAIN, "saddle", m_actor, CRaceData::PART_MAIN);
}

void CInstanceBase::__DetachHorseSaddle() {
    if (!m_mount.actor) return;
    m_mount.actor->DetachModelInstance(CRaceData::PART_MAIN, m_actor, CRaceData::PART_MAIN);
}

// ---------------------------------------------------------------------------------------------
// Armor change

bool CInstanceBase::ChangeArmor(uint32_t vnum) {
    uint32_t shape = vnum;
    // The shape is worked out as in SetArmor; when it matches the current shape nothing is rebuilt
    // and false is returned.
    if (GetAppModuleValues().armorSpecularEnable && vnum != 0 && vnum != 1)
        if (CItemData* item = FindItem(vnum)) shape = static_cast<uint32_t>(item->GetValue(3));
    if (IsPoly()) shape = 0;
    if (shape == m_shape) return false;

    // Everything the rebuild resets is saved first: affects, race, hair, sash, weapon and both
    // rotations.
    const CAffectFlagContainer affects = m_affectFlags;
    const uint32_t vid = m_actor.GetVirtualID();
    const uint32_t race = m_race;
    const uint32_t hair = m_parts[PART_HAIR];
    const uint32_t sashValue = m_sashValue;
    const uint32_t weapon = m_parts[PART_WEAPON];
    const uint32_t arrowType = m_parts[PART_ARROW_TYPE];
    const float rotation = m_actor.GetRotation();
    const float advancingRotation = m_actor.GetAdvancingRotation();

    if (IsWalking()) StopWalking(0.15f);
    ClearAffects();
    // The actor is rebuilt from its race. On failure the affects stay cleared and false is
    // returned.
    if (!SetRace(race)) {
        TraceError("CPythonCharacterManager::ChangeArmor - SetRace VID[%u] Race[%u] ERROR", vid, race);
        return false;
    }
    // Parts go back in order: armor first, so SetWeapon sees the new shape, then hair, sash and
    // weapon with the stored weapon effect value.
    SetArmor(vnum);
    SetHair(hair);
    SetSash(sashValue);
    SetWeapon(weapon, arrowType, m_weaponEffectValue);
    m_actor.SetRotation(rotation);
    m_actor.SetAdvancingRotation(advancingRotation);
    // On horseback the saddle is attached again.
    if (IsMountingHorse()) __AttachHorseSaddle();
    RefreshState(MOTION_WAIT, true);
    // Affects are restored only after the state refresh, and the event handler is told of the new
    // shape last.
    SetAffectFlagContainer(affects);
    if (CActorInstance::IEventHandler* handler = m_actor.GetEventHandler()) handler->OnChangeShape();
    return true;
}
