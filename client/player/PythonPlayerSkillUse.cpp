// The use of skills: the skill window's and the quick slots' presses, the checks in their
// order, targets, ranges and reservations, extra fly targets, cool times and guild skills.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "client/base/GameSenders.h"
#include "client/character/AbstractGuild.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonSkill.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/script/AbstractChat.h"
#include "engine/script/PythonCall.h"
#include "world/actor/ActorWorld.h"
#include "world/actor/BossRace.h"

namespace {

using TSkill = CPythonSkill::SSkillRecord;

// Item numbers that HasItem looks for when a skill's record asks for an empty bottle or a poison
// bottle.
constexpr uint32_t kEmptyBottle = 27995;
constexpr uint32_t kPoisonBottle = 27996;
constexpr uint32_t kRidingSkillSlot = 109;  // its grade and level allow skills on horseback
// __CanUseSkill refuses skills on horseback only when the riding slot's grade is below 1 and its
// level is below this value. Either one reaching its mark is enough; for example grade 0 with
// level 20 passes.
constexpr int32_t kRidingSkillLevel = 20;
// The radius handed to FindNearestTarget when an auto-search skill is pressed with no target
// selected.
constexpr float kAutoSearchDistance = 2000.0f;
// Taken off the measured distance to a boss race in __CheckSkillRange. For example, a boss 450
// away is counted as 250, which is inside a range of 300.
constexpr float kBossReachBonus = 200.0f;
// The chat type used for the damaged-data warning in __IsNotEnoughSP.
constexpr int kChatTypeInfo = 1;

// Trace lines kept in code page 949.
// " [ALERT] 타겟이 없어서 플레이어에게 사용합니다\n"
constexpr const char* kTraceUseOnSelf =
    " [ALERT] \xC5\xB8\xB0\xD9\xC0\xCC \xBE\xF8\xBE\xEE\xBC\xAD \xC7\xC3\xB7\xB9\xC0\xCC\xBE\xEE\xBF\xA1\xB0\xD4 "
    "\xBB\xE7\xBF\xEB\xC7\xD5\xB4\xCF\xB4\xD9\n";
// " [ALERT] 동료에게 사용하는 기술임에도 적에게 타겟팅 되어있어서 자신에게로 재설정\n"
constexpr const char* kTraceAllianceOnSelf =
    " [ALERT] \xB5\xBF\xB7\xE1\xBF\xA1\xB0\xD4 \xBB\xE7\xBF\xEB\xC7\xCF\xB4\xC2 \xB1\xE2\xBC\xFA\xC0\xD3\xBF\xA1\xB5"
    "\xB5 \xC0\xFB\xBF\xA1\xB0\xD4 \xC5\xB8\xB0\xD9\xC6\xC3 \xB5\xC7\xBE\xEE\xC0\xD6\xBE\xEE\xBC\xAD "
    "\xC0\xDA\xBD\xC5\xBF\xA1\xB0\xD4\xB7\xCE \xC0\xE7\xBC\xB3\xC1\xA4\n";
// "CPythonPlayer::__UseSkill(%d) - 화면 기준 방향 설정을 해야함"
constexpr const char* kTraceNoDirection =
    "CPythonPlayer::__UseSkill(%d) - \xC8\xAD\xB8\xE9 \xB1\xE2\xC1\xD8 \xB9\xE6\xC7\xE2 \xBC\xB3\xC1\xA4\xC0\xBB "
    "\xC7\xD8\xBE\xDF\xC7\xD4";

// Yields null both when the skill singleton is missing and when the index has no record, so
// callers test only one pointer.
TSkill* FindSkillRecord(uint32_t skillIndex) {
    CPythonSkill* skills = CPythonSkill::InstancePtr();
    TSkill* record = nullptr;
    return skills && skills->GetSkillData(skillIndex, &record) ? record : nullptr;
}

IGameSenders* Senders() { return IGameSenders::InstancePtr(); }

// Yields false when there is no sender or the send is refused; every caller in this file ignores
// the result.
bool SendUseSkill(uint32_t skillIndex, uint32_t targetVid) {
    IGameSenders* senders = Senders();
    return senders && senders->SendUseSkillPacket(skillIndex, targetVid);
}

// Yields 0 when no timer exists, so a cool time started then is measured from zero.
float CurrentSecond() { return CTimer::InstancePtr() ? CTimer::Instance().GetCurrentSecond() : 0.0f; }

}  // namespace

// Hands the main character's VID and a reason code to the named game-window script method. Without
// a game window the refusal is silent; every refusal below goes through here.
void CPythonPlayer::__NotifyRefusal(const char* method, const char* reason) {
    if (m_gameWindow.Get()) __RunGameWindowMethod(method, BuildIntStringArgs(static_cast<int>(m_mainVid), reason));
}

// ---------------------------------------------------------------------------------------------
// Presses on a slot

void CPythonPlayer::ClickSkillSlot(uint32_t slot) {
    // Slots out of range, and slots whose index has no record, are ignored without a message.
    if (slot >= kSkillSlotCount) return;
    const TSkill* skill = FindSkillRecord(GetSkillIndex(slot));
    if (!skill) return;
    // Guild skills skip every check below and are handled only by UseGuildSkill.
    if (skill->type == CPythonSkill::SKILL_TYPE_GUILD) {
        UseGuildSkill(slot);
        return;
    }
    if (!skill->CanUseSkill()) return;
    if (skill->IsStandingSkill()) {
        // A second press on an active toggle skill turns it off.
        CInstanceBase* main = GetMainInstancePtr();
        // The toggle is switched off only while no other skill is under way. It is sent with
        // target 0, and no cool time is started.
        if (skill->IsToggleSkill() && IsSkillActive(slot) && main && !main->IsUsingSkill()) {
            SendUseSkill(skill->index, 0);
            return;
        }
        __UseSkill(slot);
        return;
    }
    // Outside right-button mode a press uses the skill at once. In that mode the first press only
    // makes the slot current and tells the game window; a second press on the same slot uses it.
    // For example, pressing slot 3 twice first selects it, then uses it.
    if (static_cast<int32_t>(slot) == m_currentSkillSlot || !__IsRightButtonSkillMode()) {
        __UseSkill(slot);
        return;
    }
    m_currentSkillSlot = static_cast<int32_t>(slot);
    if (m_gameWindow.Get()) __RunGameWindowMethod("ChangeCurrentSkill", BuildIntArgs(static_cast<int>(slot)));
}

void CPythonPlayer::ChangeCurrentSkillNumberOnly(uint32_t slot) {
    if (slot >= kSkillSlotCount) return;
    const TSkill* skill = FindSkillRecord(GetSkillIndex(slot));
    if (!skill || !skill->CanUseSkill()) return;
    if (__IsRightButtonSkillMode()) {
        m_currentSkillSlot = static_cast<int32_t>(slot);
        if (m_gameWindow.Get()) __RunGameWindowMethod("ChangeCurrentSkill", BuildIntArgs(static_cast<int>(slot)));
        return;
    }
    // Outside right-button mode the skill is used only when a target is already selected;
    // otherwise NEED_TARGET is shown.
    if (GetTargetInstancePtr()) {
        ClickSkillSlot(slot);
        return;
    }
    __NotifyRefusal("OnCannotUseSkill", "NEED_TARGET");
}

bool CPythonPlayer::__UseCurrentSkill() {
    // A negative current slot means no skill is current, and yields false.
    return m_currentSkillSlot >= 0 && __UseSkill(static_cast<uint32_t>(m_currentSkillSlot));
}

// ---------------------------------------------------------------------------------------------
// Checks

bool CPythonPlayer::__CanUseSkill() {
    // The general gate that __UseSkill applies before any slot-specific check: it needs a main
    // character and no observer mode, then the riding rule, and finally the instance's own
    // CanUseSkill.
    CInstanceBase* main = GetMainInstancePtr();
    if (!main || m_isObserverMode) return false;
    if (main->IsMountingHorse() && GetSkillGrade(kRidingSkillSlot) < 1 &&
        GetSkillLevel(kRidingSkillSlot) < kRidingSkillLevel)
        return false;
    return main->CanUseSkill();
}

bool CPythonPlayer::HasItem(uint32_t vnum) {
    // Searches the inventory cells first and then the dragon soul cells; the first cell whose vnum
    // matches answers true.
    for (uint32_t cell = 0; cell < kItemCellCount; ++cell)
        if (m_status.items[cell].vnum == vnum) return true;
    for (uint32_t cell = 0; cell < DRAGON_SOUL_SLOT_COUNT; ++cell)
        if (m_status.dragonSoulItems[cell].vnum == vnum) return true;
    return false;
}

bool CPythonPlayer::__IsNotEnoughSP(uint32_t slot) {
    const TSkill* skill = FindSkillRecord(GetSkillIndex(slot));
    // A true result means refused. The summon skill and a missing record are never refused here.
    if (!skill || skill->index == SKILL_INDEX_SUMMON) return false;
    const int32_t need = skill->GetNeedSP(m_status.skills[slot].currentPower);
    const int32_t sp = m_status.points[POINT_SP];
    // Only toggles cost nothing; a free skill of another kind is damaged data and is refused.
    if (!skill->IsToggleSkill() && need == 0) {
        if (IAbstractChat* chat = IAbstractChat::InstancePtr())
            chat->AppendChat(kChatTypeInfo, "!!! Find strange game data. Please reinstall torva2.");
        return true;
    }
    // Skills allowed when short on SP are refused only at zero or negative SP. For example, a need
    // of 50 with 10 SP passes.
    if (skill->CanUseIfNotEnough()) return sp <= 0;
    // A need of -1 skips the SP check. Otherwise, a need of 50 with 40 SP is refused.
    return need != -1 && need > sp;
}

// The order of the checks decides which reason the player sees first. Most checks notify the
// window, while a record refusing use and a bow check failing return false quietly.
bool CPythonPlayer::__CheckSkillUsable(uint32_t slot) {
    CInstanceBase* main = GetMainInstancePtr();
    if (!main || slot >= kSkillSlotCount) return false;
    const TSkill* skill = FindSkillRecord(GetSkillIndex(slot));
    if (!skill) return false;
    const auto refuse = [&](const char* reason) {
        __NotifyRefusal("OnCannotUseSkill", reason);
        return false;
    };

    if (main->IsMountingHorse() && !skill->IsHorseSkill()) return refuse("NOT_HORSE_SKILL");
    if (!main->IsMountingHorse() && skill->IsHorseSkill()) return refuse("HAVE_TO_RIDE");
    if (skill->IsAttackSkill() && main->IsInSafe()) return refuse("IN_SAFE");
    if (!skill->CanUseSkill()) return false;
    if (skill->IsNeedEmptyBottle() && !HasItem(kEmptyBottle)) return refuse("NEED_EMPTY_BOTTLE");
    if (skill->IsNeedPoisonBottle() && !HasItem(kPoisonBottle)) return refuse("NEED_POISON_BOTTLE");
    if (main->IsFishingMode()) return refuse("REMOVE_FISHING_ROD");
    if (m_levelLimitCheck && GetSkillLevel(slot) <= 0) return refuse("NOT_YET_LEARN");
    const uint32_t weaponType = main->GetWeaponType();
    TraceFormat("Weapon type is %d", weaponType);
    if (!skill->CanUseWeaponType(weaponType)) return refuse("NOT_MATCHABLE_WEAPON");
    // Bow skills used off horseback also need arrows; this check sends no reason from here.
    if (!skill->IsHorseSkill() && skill->IsNeedBow() && !__HasEnoughArrow()) return false;

    // Under the free-charge affect, charge skills skip the cool time and all costs. Other skills
    // then face only the cool time, skipping the HP and SP checks.
    if (main->IsAffect(kAffectFreeCharge)) {
        if (skill->IsChargeSkill()) return true;
        return IsSkillCoolTime(slot) ? refuse("WAIT_COOLTIME") : true;
    }
    if (IsSkillCoolTime(slot)) return refuse("WAIT_COOLTIME");
    // An HP-using skill pays its need value from HP and is refused when that value exceeds current
    // HP; the SP check below still follows.
    if (skill->IsUseHPSkill()) {
        const int32_t need = skill->GetNeedSP(m_status.skills[slot].currentPower);
        if (static_cast<uint32_t>(need) > static_cast<uint32_t>(m_status.points[POINT_HP]))
            return refuse("NOT_ENOUGH_HP");
    }
    if (__IsNotEnoughSP(slot)) return refuse("NOT_ENOUGH_SP");
    return true;
}

// The reach is the bow distance point times 100 plus the record's target range, computed in 64
// bits. For example, bow distance 3 and target range 500 give 800. It is 0 when there is no
// record.
int64_t CPythonPlayer::__GetSkillRange(uint32_t slot) {
    const TSkill* skill = FindSkillRecord(GetSkillIndex(slot));
    if (!skill) return 0;
    return int64_t{m_status.points[POINT_BOW_DISTANCE]} * 100 + skill->GetTargetRange();
}

// Records a pending skill on a VID so that it can be acted on later; the range is clamped into
// uint32, so a negative range is stored as 0.
void CPythonPlayer::__ReserveUseSkill(uint32_t vid, uint32_t slot, int64_t range) {
    m_reservationKind = RESERVATION_SKILL;
    m_reservedInstanceVid = vid;
    m_reservedSkillSlot = slot;
    m_reservedSkillRange = static_cast<uint32_t>(std::clamp<int64_t>(range, 0, UINT32_MAX));
}

// Returns true when the skill may go ahead now. A missing record or a range of 0 or less counts as
// in reach.
bool CPythonPlayer::__CheckSkillRange(CInstanceBase& main, CInstanceBase& target, uint32_t slot) {
    const TSkill* skill = FindSkillRecord(GetSkillIndex(slot));
    const int64_t range = __GetSkillRange(slot);
    if (!skill || range <= 0) return true;
    float distance = main.GetDistance(target);
    if (IsBossRace(target.GetRace())) distance -= kBossReachBonus;

    // The reservation keeps 10 less than a range above 100. For example, 800 is stored as 790,
    // while a range of 100 or less is kept as it is.
    if (distance >= static_cast<float>(range)) {
        // A charge runs towards the target at once; the reservation uses the skill on arrival.
        const bool alreadyReserved = m_reservationKind == RESERVATION_SKILL && m_reservedSkillSlot == slot;
        // The alreadyReserved test stops a repeated press on the same reserved slot from sending
        // the charge a second time.
        if (skill->IsChargeSkill() && !alreadyReserved) __UseSkillTo(slot, 0);
        __ReserveUseSkill(target.GetVirtualID(), slot, range > 100 ? range - 10 : range);
        return false;
    }
    // Even in reach, a target standing on a blocked cell is refused with CANNOT_APPROACH.
    const D3DXVECTOR3 position = target.GetPixelPosition();
    if (ActorWorld::IsBlock(static_cast<int>(position.x), static_cast<int>(position.y))) {
        __NotifyRefusal("OnCannotUseSkill", "CANNOT_APPROACH");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Use

bool CPythonPlayer::__UseSpecialSkill(uint32_t skillIndex) {
    // Returns true when it dealt with fishing or combo, even if it only showed a refusal.
    // Returning false lets __UseSkill go on with the normal path, which also happens when combo
    // has no slot.
    CInstanceBase* main = GetMainInstancePtr();
    if (!main) return false;
    if (skillIndex == SKILL_INDEX_FISHING) {
        if (main->IsFishingMode())
            __DoFishing();
        else
            __NotifyRefusal("OnCannotUseSkill", "EQUIP_FISHING_ROD");
        return true;
    }
    if (skillIndex == SKILL_INDEX_COMBO) {
        uint32_t slot = 0;
        if (!GetSkillSlotIndex(SKILL_INDEX_COMBO, &slot)) return false;
        if (GetSkillLevel(slot) > 0)
            SendUseSkill(SKILL_INDEX_COMBO, 0);
        else
            __NotifyRefusal("OnCannotUseSkill", "NOT_YET_LEARN");
        return true;
    }
    return false;
}

bool CPythonPlayer::__UseSkill(uint32_t slot) {
    // While a private shop is open, presses are swallowed and reported as handled.
    if (m_isOpenPrivateShop) return true;
    if (!__CanUseSkill()) return false;
    if (slot >= kSkillSlotCount) {
        TraceFormat("CPythonPlayer::__UseSkill(dwSlotIndex=%d) It's not available skill slot number", slot);
        return false;
    }
    const uint32_t skillIndex = GetSkillIndex(slot);
    if (__UseSpecialSkill(skillIndex)) return true;
    const TSkill* skill = FindSkillRecord(skillIndex);
    if (!skill) {
        TraceFormat("CPythonPlayer::__UseSkill(dwSlotIndex=%d) There is no skill data", slot);
        return false;
    }
    // A press on an active toggle sends the skill again and returns false before any check below
    // is made.
    if (skill->IsToggleSkill() && IsSkillActive(slot)) {
        SendUseSkill(skillIndex, slot);
        return false;
    }
    if (!__CheckSkillUsable(slot)) return false;
    CInstanceBase* main = GetMainInstancePtr();
    if (!main) {
        TraceFormat("CPythonPlayer::__UseSkill(dwSlotIndex=%d) There is no main player", slot);
        return false;
    }
    // A skill already under way blocks a new one.
    if (main->IsUsingSkill()) return false;

    CInstanceBase* target = nullptr;
    if (skill->IsNeedTarget() || skill->CanChangeDirection() || skill->IsAutoSearchTarget()) {
        // Corpse skills look only at a dead target, and all other skills only at a living one.
        const auto current = [&] {
            return skill->IsNeedCorpse() ? GetDeadTargetInstancePtr() : GetAliveTargetInstancePtr();
        };
        target = current();
        // With no fitting target, whatever is under the cursor is made the target by force and the
        // test is repeated.
        if (!target) {
            SelectPickedTarget();
            target = current();
        }
        if (!target) {
            // An auto-search skill takes the nearest instance within kAutoSearchDistance as the
            // target and runs the range check against it, which may reserve and stop here.
            if (skill->IsAutoSearchTarget()) {
                CInstanceBase* found = nullptr;
                if (!main->FindNearestTarget(kAutoSearchDistance, &found) || !found) {
                    __NotifyRefusal("OnCannotUseSkill", "NEED_TARGET");
                    return false;
                }
                SetTarget(found->GetVirtualID(), true);
                if (!__CheckSkillRange(*main, *found, slot)) return false;
            }
            // Without a target, only skills usable on oneself go on, and they are aimed at the
            // main character.
            if (!skill->CanUseForMe()) {
                __NotifyRefusal("OnCannotUseSkill", skill->IsNeedCorpse() ? "ONLY_FOR_CORPSE" : "NEED_TARGET");
                return false;
            }
            TraceFormat("%s", kTraceUseOnSelf);
            target = main;
        } else if (skill->IsOnlyForAlliance()) {
            // For alliance skills, the main character itself is allowed only if the skill can be
            // used on oneself. A PC who cannot be attacked counts as a friend, and out of reach is
            // reserved without a charge. Anything else falls back to the main character or is
            // refused.
            if (target == main) {
                if (!skill->CanUseForMe()) {
                    __NotifyRefusal("OnCannotUseSkill", "CANNOT_USE_SELF");
                    return false;
                }
            } else if (target->IsPC() && !main->IsAttackableInstance(*target)) {
                const int64_t range = __GetSkillRange(slot);
                if (range > 0 && main->GetDistance(*target) >= static_cast<float>(range)) {
                    __ReserveUseSkill(target->GetVirtualID(), slot, range);
                    return false;
                }
            } else if (skill->CanUseForMe()) {
                TraceFormat("%s", kTraceAllianceOnSelf);
                target = main;
            } else {
                __NotifyRefusal("OnCannotUseSkill", "ONLY_FOR_ALLIANCE");
                return false;
            }
        } else {
            // Enemy targets are checked in this order: safe zone, attackable, then range, which
            // may reserve.
            if (target->IsInSafe()) {
                __NotifyRefusal("OnCannotUseSkill", "CANNOT_ATTACK_ENEMY_IN_SAFE_AREA");
                return false;
            }
            if (!main->IsAttackableInstance(*target)) {
                __NotifyRefusal("OnCannotUseSkill", "CANNOT_ATTACK");
                return false;
            }
            if (!__CheckSkillRange(*main, *target, slot)) return false;
        }
        // The fly target is set so that projectiles aim at the chosen instance, and the character
        // turns to it unless the target is itself.
        main->SetFlyTarget(*target);
        if (target != main) {
            if (main->IsFlyTargetObject())
                main->LookAtFlyTarget();
            else
                main->LookAtInstance(*target);
        }
    }

    // The facing is chosen in order of preference: the target, then the instance under the cursor,
    // then the ground point under the cursor. Failing all three, only a trace is written and the
    // facing stays.
    if (skill->CanChangeDirection()) {
        CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr();
        CPythonBackground* background = CPythonBackground::InstancePtr();
        CInstanceBase* picked = characters ? characters->GetPickedInstancePtr() : nullptr;
        D3DXVECTOR3 ground(0.0f, 0.0f, 0.0f);
        if (target && target != main)
            main->LookAtInstance(*target);
        else if (picked)
            main->LookAtInstance(*picked);
        else if (background && background->GetPickingPoint(&ground))
            main->LookAt(ground);
        else
            TraceFormat(kTraceNoDirection, slot);
    }

    const float power = m_status.skills[slot].currentPower;
    // The shot count comes from the skill power, and the target itself is the first shot.
    const uint32_t count = skill->GetTargetCount(power);
    if (count > 0 && target) {
        const int64_t range = __GetSkillRange(slot);
        const float reach = range > 0 ? static_cast<float>(range) : 0.0f;
        IGameSenders* senders = Senders();
        uint32_t shots = 1;  // the target itself
        std::vector<CInstanceBase*> extras;
        // Fan skills search a cone towards the target, while circle skills search around the main
        // character. Other shapes find no extras, so every remaining shot is random.
        if (skill->IsFanRange())
            main->FindTargetsInSight(reach, *target, &extras);
        else if (skill->IsCircleRange())
            main->FindTargetsInRange(reach, &extras);
        // Each living extra other than the target takes one shot until the count is reached. For
        // example, a count of 4 with 2 usable extras gives 1 + 2 shots, plus 1 random one.
        for (CInstanceBase* extra : extras) {
            if (shots >= count) break;
            if (extra == target || extra->IsDead()) continue;
            main->AddFlyTargetInstance(*extra);
            D3DXVECTOR3 aim(0.0f, 0.0f, 0.0f);
            extra->GetGraphicThingInstanceRef().GetFlyTargetPosition(aim);
            if (senders) senders->SendAddFlyTargetingPacket(extra->GetVirtualID(), aim);
            ++shots;
        }
        // The remaining shots scatter around the target's direction; a refused send ends them
        // (a count from the data may be huge).
        for (; shots < count; ++shots) {
            D3DXVECTOR3 spread(0.0f, 0.0f, 0.0f);
            main->GetRandomFlyPosition(*target, &spread);
            main->AddFlyTarget(spread);
            // Random points are sent with VID 0 and y negated, unlike the extras' aim positions,
            // which are sent as read.
            if (!senders || !senders->SendAddFlyTargetingPacket(0, D3DXVECTOR3(spread.x, -spread.y, spread.z))) break;
        }
    }

    // Any pending reservation is dropped here, once every check has passed.
    __ClearReservationAction();

    // Skills without a motion are still sent. If the motion fails to start, the method returns
    // false before anything is sent.
    if (!skill->noMotion) {
        const int grade = static_cast<int>(m_status.skills[slot].grade);
        if (!main->UseSkill(skillIndex, skill->GetSkillMotionIndex(grade), skill->GetMotionLoopCount(power),
                            skill->IsMovingSkill())) {
            TraceFormat("CPythonPlayer::__UseSkill(%d) - pkInstMain->NEW_UseSkill - ERROR", slot);
            return false;
        }
    }
    // A self-targeted skill sends the main character's own VID.
    __UseSkillTo(slot, target ? target->GetVirtualID() : 0);
    return true;
}

void CPythonPlayer::__UseSkillTo(uint32_t slot, uint32_t targetVid) {
    // Sends the skill first and then starts the local cool time. A charge out of reach uses this
    // with target 0.
    SendUseSkill(GetSkillIndex(slot), targetVid);
    __SendUseSkill(slot);
}

// Sends no packet: it stamps the last use time, works out the cool time and tells the game window
// about both.
void CPythonPlayer::__SendUseSkill(uint32_t slot) {
    const TSkill* skill = slot < kSkillSlotCount ? FindSkillRecord(GetSkillIndex(slot)) : nullptr;
    if (!skill) {
        TraceError("CPythonPlayer::__SendUseSkill(dwSkillSlotIndex=%d) - NOT CHECK", slot);
        return;
    }
    TSkillSlot& state = m_status.skills[slot];
    const uint32_t cool = skill->GetSkillCoolTime(state.currentPower);
    state.lastUseTime = CurrentSecond();
    // The casting speed shortens (above 100) or lengthens (below) the cool time; any point value
    // is taken without overflow.
    const int64_t castingSpeed = m_status.points[POINT_CASTING_SPEED];
    // For example, with a cool time of 10: speed 150 gives factor 10000/150 = 66 and a cool time
    // of 6.6; speed 50 gives 150 and 15; speed 0 gives 200 and 20.
    int64_t factor = 100;
    if (castingSpeed < 100)
        factor = 200 - castingSpeed;
    else if (castingSpeed > 100)
        factor = 10000 / castingSpeed;
    state.coolTime = static_cast<float>(static_cast<double>(factor) * cool / 100.0);
    if (m_gameWindow.Get())
        __RunGameWindowMethod("RunUseSkillEvent", BuildIntFloatArgs(static_cast<int>(slot), state.coolTime));
}

void CPythonPlayer::UseGuildSkill(uint32_t slot) {
    // Guild skills are checked only for the instance's own CanUseSkill, the cool time and guild
    // war; there are no SP, weapon or target checks.
    CInstanceBase* main = GetMainInstancePtr();
    if (!main || !main->CanUseSkill()) return;
    if (slot >= kSkillSlotCount) {
        TraceFormat("CPythonPlayer::UseGuildSkill(dwSkillSlotIndex=%d) It's not available skill slot number", slot);
        return;
    }
    const uint32_t skillIndex = GetSkillIndex(slot);
    const TSkill* skill = FindSkillRecord(skillIndex);
    if (!skill) return;
    if (IsSkillCoolTime(slot)) {
        __NotifyRefusal("OnCannotUseSkill", "WAIT_COOLTIME");
        return;
    }
    if (skill->IsOnlyForGuildWar()) {
        const IAbstractGuild* guild = IAbstractGuild::InstancePtr();
        if (!guild || !guild->HasEnemyGuild()) {
            __NotifyRefusal("OnCannotUseSkill", "ONLY_FOR_GUILD_WAR");
            return;
        }
    }
    // Grade -1 selects the motion. A failed motion is only traced, and the packet and the cool
    // time still go out.
    if (!main->UseSkill(skillIndex, skill->GetSkillMotionIndex(-1), 1, false))
        TraceFormat("CPythonPlayer::UseGuildSkill(%d) - pkInstMain->NEW_UseSkill - ERROR", skillIndex);
    if (IGameSenders* senders = Senders()) senders->SendGuildUseSkillPacket(skillIndex, 0);
    __SendUseSkill(slot);
}

void CPythonPlayer::SetComboSkillFlag(bool on) {
    uint32_t slot = 0;
    if (!GetSkillSlotIndex(SKILL_INDEX_COMBO, &slot)) {
        TraceFormat("CPythonPlayer::SetComboSkillFlag(killIndex=%d) - Can't Find Slot Index\n", SKILL_INDEX_COMBO);
        return;
    }
    const int32_t level = GetSkillLevel(slot);
    if (level <= 0) {
        TraceFormat("CPythonPlayer::SetComboSkillFlag(skillIndex=%d, skillLevel=%d) - Invalid Combo Skill Level\n",
                    SKILL_INDEX_COMBO, level);
        return;
    }
    CInstanceBase* main = GetMainInstancePtr();
    if (!main) return;
    if (on) {
        // The combo type is the skill level capped at 2. For example, level 5 gives 2 and level 1
        // gives 1; switching off sets 0.
        main->SetComboType(static_cast<uint16_t>(std::min(level, 2)));
        ActivavteSkill(slot);
    } else {
        main->SetComboType(0);
        DeactivavteSkill(slot);
    }
}
