// The effect table the scripts fill, the effects attached to a character, the once-only effects
// and the selection and target markers.
#include <cstring>
#include <string>

#include "client/character/InstanceBase.h"
#include "client/character/InstanceRaces.h"
#include "engine/base/Log.h"
#include "engine/effect/EffectManager.h"
#include "world/actor/ItemData.h"
#include "world/actor/RaceData.h"

using namespace InstanceEffectRules;

namespace {

// Each effect number maps to one manager id and an optional bone. An id of 0 means the number is
// unregistered.
struct SEffectEntry {
    uint32_t id = 0;
    std::string bone;
};
// The table is shared by every instance and indexed by effect number.
SEffectEntry g_effects[EFFECT_NUM];

// The door whose markers are never shown.
constexpr uint32_t kUnmarkedDoorRace = 13001;

}  // namespace

bool CInstanceBase::RegisterEffect(int32_t number, const char* attachBone, const char* fileName, bool cache) {
    if (!IsEffectNumber(number)) {
        // An out-of-range number is rejected and the table is left untouched.
        TraceError("CInstanceBase::RegisterEffect: effect number out of range [%d]", number);
        return false;
    }
    SEffectEntry& entry = g_effects[number];
    // The bone is stored before registering, so a failed registration leaves the bone set but the
    // id at 0.
    entry.bone = attachBone ? attachBone : "";
    CEffectManager* effects = CEffectManager::InstancePtr();
    uint32_t id = 0;
    // A missing manager, a missing file name or a refused registration each leave the entry
    // unusable by AttachSpecialEffect.
    if (!effects || !fileName || !effects->RegisterEffect2(fileName, &id, cache)) {
        entry.id = 0;
        TraceError(
            "CInstanceBase::RegisterEffect(eEftType=%d, c_szEftAttachBone=%s, c_szEftName=%s, isCache=%d) - Error",
            number, entry.bone.c_str(), fileName ? fileName : "", cache ? 1 : 0);
        return false;
    }
    entry.id = id;
    return true;
}

// An out-of-range number gives 0, the same as an unregistered one.
uint32_t CInstanceBase::GetEffectID(int32_t number) { return IsEffectNumber(number) ? g_effects[number].id : 0; }

const std::string& CInstanceBase::GetEffectBone(int32_t number) {
    // The static empty string keeps the returned reference valid for out-of-range numbers.
    static const std::string empty;
    return IsEffectNumber(number) ? g_effects[number].bone : empty;
}

void CInstanceBase::ClearEffectTable() {
    for (SEffectEntry& entry : g_effects) entry = SEffectEntry{};
}

uint32_t CInstanceBase::AttachSpecialEffect(int32_t number) {
    // Callers treat a return of 0 as nothing attached, as AttachOnceEffect and SetRefineEffect do.
    if (IsInvisibility() || !IsEffectNumber(number)) return 0;
    const SEffectEntry& entry = g_effects[number];
    // An unregistered number has nothing to show.
    if (entry.id == 0) return 0;
    // An empty bone attaches the effect without naming any bone.
    if (entry.bone.empty()) return m_actor.AttachEffectByID(0, nullptr, entry.id);

    const char* bone = entry.bone.c_str();
    // These two names stand for whichever bone the actor's weapon part uses. If the actor has none
    // for that part, nothing is attached.
    if (entry.bone == "PART_WEAPON" || entry.bone == "PART_WEAPON_LEFT") {
        const uint32_t part = entry.bone == "PART_WEAPON" ? CRaceData::PART_WEAPON : CRaceData::PART_WEAPON_LEFT;
        if (!m_actor.GetAttachingBoneName(part, &bone)) return 0;
    }
    return m_actor.AttachEffectByID(0, bone, entry.id);
}

void CInstanceBase::DetachSpecialEffect(uint32_t index) { m_actor.DetachEffect(index); }

void CInstanceBase::CreateSpecialEffect(int32_t number) {
    if (IsInvisibility() || !IsEffectNumber(number) || g_effects[number].id == 0) return;
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (!effects) return;
    // The effect goes into the manager, not onto the actor. It is placed once with the actor's
    // transform at this moment, and nothing here moves it afterwards.
    const uint32_t index = effects->GetEmptyIndex();
    effects->CreateEffectInstance(index, g_effects[number].id);
    if (!effects->SelectEffectInstance(index)) return;
    effects->SetEffectInstanceGlobalMatrix(m_actor.GetTransform());
}

void CInstanceBase::LevelUp() { AttachSpecialEffect(EFFECT_LEVELUP); }

void CInstanceBase::SkillUp() { AttachSpecialEffect(EFFECT_SKILLUP); }

uint32_t CInstanceBase::AttachOnceEffect(int32_t number) {
    // A number already held returns 0 without attaching a second copy.
    if (m_onceEffects.count(number)) return 0;
    const uint32_t index = AttachSpecialEffect(number);
    // Only what was attached is kept, so a refused attach can be tried again later.
    if (index != 0) m_onceEffects[number] = index;
    return index;
}

void CInstanceBase::DetachOnceEffect(int32_t number) {
    const auto entry = m_onceEffects.find(number);
    // An unknown number is ignored.
    if (entry == m_onceEffects.end()) return;
    m_actor.DetachEffect(entry->second);
    m_onceEffects.erase(entry);
}

void CInstanceBase::ClearOnceEffects() {
    for (const auto& [number, index] : m_onceEffects) m_actor.DetachEffect(index);
    m_onceEffects.clear();
}

void CInstanceBase::ShowSelectionMarker() {
    // Dead characters and this one door get no marker. Hiding works for all of them.
    if (IsDead() || (IsDoor() && m_virtualNumber == kUnmarkedDoorRace)) return;
    AttachOnceEffect(EFFECT_SELECT);
}

void CInstanceBase::HideSelectionMarker() { DetachOnceEffect(EFFECT_SELECT); }

void CInstanceBase::ShowTargetMarker() {
    if (IsDead() || (IsDoor() && m_virtualNumber == kUnmarkedDoorRace)) return;
    AttachOnceEffect(EFFECT_TARGET);
}

void CInstanceBase::HideTargetMarker() { DetachOnceEffect(EFFECT_TARGET); }

void CInstanceBase::__ResetEffectState() {
    // Effect indices are forgotten here, not detached.
    for (uint32_t& index : m_affectEffects) index = 0;
    m_smokeEffect = 0;
    m_smokeType = 0;
    m_onceEffects.clear();
    m_weaponGlows[0] = m_weaponGlows[1] = 0;
    m_armorGlows.clear();
    m_sashGlow = 0;
    m_affect17Glow = 0;
    m_selfDamageToggle = false;
    m_lastEmoticonTime = 0;
    m_emoticonEffect = 0;
    m_damageQueue.clear();
}

// ---------------------------------------------------------------------------------------------
// Refine glows

void CInstanceBase::SetRefineEffect(CItemData* item, uint32_t weaponEffectValue) {
    if (!item) return;
    SRefineItem refine;
    refine.type = item->GetType();
    refine.subType = item->GetSubType();
    refine.vnum = item->GetIndex();
    refine.effectLevelBonus = item->GetEffectLevelBonus();
    if (refine.type == CItemData::ITEM_TYPE_WEAPON) {
        // Old weapon glows are removed first. At most the first two glows are kept, and one the
        // actor refused leaves its slot at 0.
        ClearWeaponRefineEffects();
        const std::vector<uint32_t> glows = GetWeaponRefineGlows(refine, weaponEffectValue);
        for (size_t i = 0; i < glows.size() && i < 2; ++i)
            m_weaponGlows[i] = AttachSpecialEffect(static_cast<int32_t>(glows[i]));
    } else if (refine.type == CItemData::ITEM_TYPE_ARMOR) {
        ClearArmorRefineEffect();
        // Only glows that actually attached are kept. Item types other than weapon and armor leave
        // existing glows alone.
        for (uint32_t glow : GetArmorRefineGlows(refine)) {
            const uint32_t index = AttachSpecialEffect(static_cast<int32_t>(glow));
            if (index != 0) m_armorGlows.push_back(index);
        }
    }
}

void CInstanceBase::ClearWeaponRefineEffects() {
    for (uint32_t& glow : m_weaponGlows) {
        // Slots already at 0 are skipped but still reset.
        if (glow != 0) m_actor.DetachEffect(glow);
        glow = 0;
    }
}

void CInstanceBase::ClearArmorRefineEffect() {
    for (uint32_t glow : m_armorGlows) m_actor.DetachEffect(glow);
    m_armorGlows.clear();
}

// ---------------------------------------------------------------------------------------------
// The boss marker and the dust under moving feet

void CInstanceBase::__AttachBossMarker() {
    if (!InstanceRaces::IsBossMarkerRace(m_virtualNumber) || !GetMainInstancePtr()) return;
    // Warps, objects, races 20035 to 20037 and short-range NPC races never get a boss marker, even
    // when their race qualifies.
    if (IsWarp() || IsObject() || (m_virtualNumber >= 20035 && m_virtualNumber <= 20037) || IsShortRangeNPCRace())
        return;
    // As a once effect, repeated calls leave a single marker.
    AttachOnceEffect(EFEKT_BOSSA);
}

void CInstanceBase::__AttachDust() { AttachSpecialEffect(IsMountingHorse() ? EFFECT_HORSE_DUST : EFFECT_DUST); }
