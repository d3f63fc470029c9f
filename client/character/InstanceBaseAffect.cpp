// The affect flags of a character and the effect each shows, with the affects that do more than
// show an effect (invisibility, stun, the weapon glow, resisting falls, moving effects, fading),
// and the smoke of damaged stones.
#include "client/character/InstanceBase.h"
#include "engine/base/Log.h"

using namespace InstanceEffectRules;

namespace {

// The stone that shows its affects like any other character, not as smoke.
constexpr uint32_t kAffectShowingStone = 6118;

enum : int32_t {
    AFFECT_WEAPON_GLOW = 17,
    AFFECT_RESIST_FALL = 18,
    AFFECT_FADE_1 = 20,
    AFFECT_FADE_2 = 29,
};

// The moving affect set (19 before 26), 0 for none.
uint32_t MovingAffectOf(const CInstanceBase& instance) {
    if (instance.IsAffect(CInstanceBase::AFFECT_MOVING_EFFECT_1)) return CInstanceBase::AFFECT_MOVING_EFFECT_1;
    if (instance.IsAffect(CInstanceBase::AFFECT_MOVING_EFFECT_2)) return CInstanceBase::AFFECT_MOVING_EFFECT_2;
    return 0;
}

}  // namespace

// Buildings ignore affect flags. Stones other than kAffectShowingStone only store the flags and
// redraw their smoke. Every other character compares each affect slot with the stored flags and
// acts only on the slots that changed.
void CInstanceBase::SetAffectFlagContainer(const CAffectFlagContainer& flags) {
    if (IsBuilding()) return;
    if (IsStone() && m_virtualNumber != kAffectShowingStone) {
        m_affectFlags = flags;
        __SetStoneSmoke(flags);
        return;
    }
    CActorInstance::IEventHandler* handler = m_actor.GetEventHandler();
    for (int32_t affect = 0; affect < kAffectCount; ++affect) {
        const bool now = flags.IsSet(static_cast<uint32_t>(affect));
        // An unchanged flag is skipped, so an effect already shown is never attached twice and the
        // handler hears only real changes.
        if (now == m_affectFlags.IsSet(static_cast<uint32_t>(affect))) continue;
        SetAffect(affect, now);
        // The handler is told after SetAffect has run, so it sees the affect's effect already
        // attached or detached.
        if (!handler) continue;
        if (now)
            handler->OnSetAffect(static_cast<uint32_t>(affect));
        else
            handler->OnResetAffect(static_cast<uint32_t>(affect));
    }
    // SetAffect already stored each changed slot; copying the whole container also carries over
    // any bits at or above kAffectCount.
    m_affectFlags = flags;
}

void CInstanceBase::__SetStoneSmoke(const CAffectFlagContainer& flags) {
    uint32_t low = 0, high = 0;
    flags.GetWords(&low, &high);
    // The two words join into one 64-bit mask, with the low word in bits 0 to 31 and the high word
    // in bits 32 to 63. For example, low 1 and high 2 give 0x200000001.
    const uint32_t type = GetStoneSmokeType(low | (uint64_t{high} << 32));
    // Detaching first leaves at most one smoke effect after each call.
    DetachSmokeEffect();
    AttachSmokeEffect(type);
}

void CInstanceBase::AttachSmokeEffect(uint32_t type) {
    m_smokeType = type;
    m_smokeEffect = m_actor.AttachSmokeEffect(type);
}

void CInstanceBase::DetachSmokeEffect() {
    // An index of 0 means nothing is attached, so calling this again does nothing.
    if (m_smokeEffect != 0) m_actor.DetachEffect(m_smokeEffect);
    m_smokeEffect = 0;
}

uint32_t CInstanceBase::GetAffectEffect(int32_t affect) const {
    // An out-of-range affect reads as 0, the same as no effect.
    return affect >= 0 && affect < kAffectCount ? m_affectEffects[affect] : 0;
}

void CInstanceBase::SetAffect(int32_t affect, bool visible) {
    // The range is checked before m_affectEffects is indexed. A bad affect is logged, and neither
    // the effects nor the flag change.
    if (affect < 0 || affect >= kAffectCount) {
        TraceError("CInstanceBase[VID:%u]::SetAffect(eAffect:%d<AFFECT_NUM:%d, isVisible=%d)", m_actor.GetVirtualID(),
                   affect, kAffectCount, visible ? 1 : 0);
        return;
    }
    const uint32_t slot = static_cast<uint32_t>(affect);
    switch (affect) {
        case AFFECT_GAMEMASTER:
            // While invisible, the gamemaster effect is neither attached nor detached, but the
            // flag is still stored at the end.
            if (IsInvisibility()) break;
            if (visible)
                __AttachAffectEffect(slot);
            else
                __DetachAffectEffect(slot);
            break;
        case AFFECT_INVISIBILITY:
            if (visible) {
                // Everything the actor showed goes; no slot keeps an index of a removed effect.
                m_actor.ClearAttachingEffect();
                ClearOnceEffects();
                for (uint32_t& index : m_affectEffects) index = 0;
                m_weaponGlows[0] = m_weaponGlows[1] = 0;
                m_armorGlows.clear();
                m_sashGlow = m_affect17Glow = m_smokeEffect = m_emoticonEffect = 0;
                DetachTextTail();
            } else {
                // Becoming visible restores full alpha, the text tail and the titles. Effects
                // removed on hiding are not reattached in this branch.
                m_actor.BlendAlphaValue(1.0f, 1.0f);
                AttachTextTail();
                __RefreshTitles();
            }
            break;
        case AFFECT_WEAPON_GLOW:
            if (visible) {
                // With the wedding dress there is no glow and the trace length is left as it is,
                // though the flag is still stored.
                if (IsWeddingDress()) break;
                // The old glow is detached before the new one is attached, so at most one weapon
                // glow exists.
                if (m_affect17Glow != 0) m_actor.DetachEffect(m_affect17Glow);
                m_actor.SetWeaponTraceLength(1.5f);
                m_affect17Glow = AttachSpecialEffect(m_actor.IsTwoHandMode() ? EFFECT_WEAPON_GLOW_TWO_HAND
                                                                             : EFFECT_WEAPON_GLOW_ONE_HAND);
            } else {
                m_actor.SetWeaponTraceLength(1.0f);
                if (m_affect17Glow != 0) m_actor.DetachEffect(m_affect17Glow);
                m_affect17Glow = 0;
            }
            break;
        default:
            if (affect == AFFECT_STUN) m_actor.SetStun(visible);
            if (affect == AFFECT_RESIST_FALL) m_actor.SetResistFallen(visible);
            // Stun and resist-fall are applied before this check. A moving affect set while not
            // walking attaches nothing here, but its flag is stored; __AttachMovingAffectEffect
            // shows it later.
            if ((affect == AFFECT_MOVING_EFFECT_1 || affect == AFFECT_MOVING_EFFECT_2) && visible && !IsWalking())
                break;
            if (affect == AFFECT_FADE_1 || affect == AFFECT_FADE_2) {
                if (visible) {
                    if (!IsWeddingDress()) {
                        // The main instance stays half visible to its own player. Others fade out
                        // fully and hide their attached effects.
                        if (IsMainInstance()) {
                            m_actor.BlendAlphaValue(0.5f, 1.0f);
                        } else {
                            m_actor.BlendAlphaValue(0.0f, 1.0f);
                            m_actor.HideAllAttachingEffect();
                        }
                    }
                } else {
                    // Ending a fade restores alpha and shows the hidden effects again.
                    m_actor.BlendAlphaValue(1.0f, 1.0f);
                    m_actor.ShowAllAttachingEffect();
                }
            }
            if (visible)
                __AttachAffectEffect(slot);
            else
                __DetachAffectEffect(slot);
            break;
    }
    // Every path past the range check stores the flag, including the early breaks.
    m_affectFlags.Set(slot, visible);
}

void CInstanceBase::__AttachAffectEffect(uint32_t affect) {
    if (m_affectEffects[affect] != 0) return;
    // The effect id is EFFECT_AFFECT plus the slot, so slot 5 attaches EFFECT_AFFECT + 5.
    m_affectEffects[affect] = AttachSpecialEffect(static_cast<int32_t>(EFFECT_AFFECT + affect));
}

void CInstanceBase::__DetachAffectEffect(uint32_t affect) {
    if (m_affectEffects[affect] != 0) m_actor.DetachEffect(m_affectEffects[affect]);
    m_affectEffects[affect] = 0;
}

void CInstanceBase::ClearAffects() {
    // Stones that show smoke keep their flags and only lose the smoke. Other characters detach
    // every slot and clear all flags. The handler is notified in both cases.
    if (IsStone() && m_virtualNumber != kAffectShowingStone) {
        DetachSmokeEffect();
    } else {
        for (uint32_t affect = 0; affect < kAffectCount; ++affect) __DetachAffectEffect(affect);
        m_affectFlags.Clear();
    }
    if (CActorInstance::IEventHandler* handler = m_actor.GetEventHandler()) handler->OnClearAffects();
}

// The moving affects show their effect only while the character walks.
void CInstanceBase::__AttachMovingAffectEffect() {
    const uint32_t affect = MovingAffectOf(*this);
    if (affect == 0 || m_affectEffects[affect] != 0) return;
    // A once effect is used here, but its index sits in the same slot, so __DetachAffectEffect can
    // remove it too.
    m_affectEffects[affect] = AttachOnceEffect(static_cast<int32_t>(EFFECT_AFFECT + affect));
}

void CInstanceBase::__DetachMovingAffectEffect() {
    const uint32_t affect = MovingAffectOf(*this);
    if (affect == 0) return;
    // The once effect is dropped by its id, then the slot is detached and zeroed.
    DetachOnceEffect(static_cast<int32_t>(EFFECT_AFFECT + affect));
    __DetachAffectEffect(affect);
}
