// What the frame update finishes for the player's input: the reserved walk, pick-up, attack
// and skill, the held buttons and keys, and the auto attack.
#include "client/base/GameSenders.h"
#include "client/character/InstanceBase.h"
#include "client/player/PythonItem.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonSkill.h"
#include "engine/base/Timer.h"
#include "engine/script/PythonCall.h"
#include "world/actor/BossRace.h"

namespace {

// Closer than this, a reserved pick-up happens; farther away, the character keeps walking toward
// the item.
constexpr float kItemPickUpReach = 20.0f;
// A boss counts as this much nearer for skill reach. For example, a boss at 450 measures 250, so a
// skill with range 300 fires.
constexpr float kBossReachBonus = 200.0f;

// Without a timer the frame counts as zero seconds, so a reserved move's delay never runs down.
float FrameSeconds() { return CTimer::InstancePtr() ? CTimer::Instance().GetElapsedSecond() : 0.0f; }

}  // namespace

// Runs every frame. Only the current reservation kind is handled, and afterwards the held mouse,
// direction and attack inputs repeat.
void CPythonPlayer::__ProcessReservation() {
    CInstanceBase* main = GetMainInstancePtr();
    if (!main) return;
    switch (m_reservationKind) {
        case RESERVATION_MOVE:
            // A reserved move waits out a playing emotion or attack, and its delay does not count
            // down meanwhile.
            if (main->IsUsingEmotionOrAttack()) break;
            m_reservationDelay -= FrameSeconds();
            // For example, a 0.25 s delay with 0.1 s frames leaves 0.15 and then 0.05, and the
            // move starts on the third frame.
            if (m_reservationDelay > 0.0f) break;
            m_reservationDelay = 0.0f;
            main->MoveToDestPixelPosition(m_reservedDestination);
            __ClearReservationAction();
            break;
        case RESERVATION_PICK_UP: {
            CPythonItem* items = CPythonItem::InstancePtr();
            D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
            // If the item left the ground or no item manager exists, the pick-up is dropped rather
            // than retried.
            if (!items || !items->GetGroundItemPosition(m_reservedItemVid, &position)) {
                __ClearReservationAction();
                break;
            }
            // At the item, the character's current position and rotation go out first, then the
            // click packet; the character stops and the reservation ends.
            if (main->GetDistanceToPixelPosition(position) < kItemPickUpReach) {
                if (IGameSenders* senders = IGameSenders::InstancePtr())
                    senders->SendCharacterStatePacket(main->GetPixelPosition(), main->GetRotation(), 0, 0);
                SendClickItemPacket(m_reservedItemVid);
                main->StopAndNotify();
                __ClearReservationAction();
            } else {
                // The reservation stays, so each frame walks closer until the item is within
                // reach.
                main->MoveToDestPixelPosition(position);
            }
            break;
        }
        case RESERVATION_ATTACK:
            __ProcessAttackReservation();
            break;
        case RESERVATION_SKILL: {
            // A target that vanished ends the skill reservation.
            CInstanceBase* target = CInstanceBase::FindInstance(m_reservedInstanceVid);
            if (!target) {
                __ClearReservationAction();
                break;
            }
            float distance = main->GetDistance(*target);
            if (IsBossRace(target->GetRace())) distance -= kBossReachBonus;
            if (static_cast<float>(m_reservedSkillRange) > distance) {
                SetTarget(m_reservedInstanceVid, true);
                // If the skill cannot be used yet, the reservation stays and is tried again next
                // frame.
                if (__UseSkill(m_reservedSkillSlot)) __ClearReservationAction();
            } else {
                main->MoveToDestInstance(*target);
            }
            break;
        }
        default:
            break;
    }

    // Held buttons and keys repeat their action every frame.
    if (m_isMousePressWalking) {
        // Re-fetches the main instance; the reservation step above may have changed the
        // character's state.
        if (CInstanceBase* current = GetMainInstancePtr()) __OnPressSmart(*current, false);
    }
    if (m_isMouseWalking) __MoveToMouseScreenDirection();
    if (m_isDirectionWalking)
        NEW_SetMultiKeyState(m_directionKeys[DIR_LEFT], m_directionKeys[DIR_RIGHT], m_directionKeys[DIR_UP],
                             m_directionKeys[DIR_DOWN]);
    // A held attack key repeats the combo every frame.
    if (m_isAttackKeyDown) ComboAttack();
}

void CPythonPlayer::__ProcessAttackReservation() {
    CInstanceBase* main = GetMainInstancePtr();
    CInstanceBase* target = CInstanceBase::FindInstance(m_reservedInstanceVid);
    if (!main || !target) {
        __ClearReservationAction();
        return;
    }
    // Out of reach: walk toward the target and keep the reservation for the next frame.
    if (!main->IsWithinAttackDistance(*target)) {
        main->MoveToDestInstance(*target);
        return;
    }
    const auto stopWith = [&](const char* method, const char* reason) {
        if (method) __NotifyRefusal(method, reason);
        main->StopAndNotify();
        __ClearReservationAction();
    };
    // A target that cannot be attacked is clicked instead of attacked, and the reservation ends.
    if (!main->IsAttackableInstance(*target)) {
        main->StopAndNotify();
        __SendClickActorPacket(*target);
        __ClearReservationAction();
        return;
    }
    if (target->IsDead()) {
        __ClearReservationAction();
        return;
    }
    // The safe-zone and arrow checks tell the game window why, stop the character and drop the
    // reservation.
    if (main->IsInSafe()) return stopWith("OnCannotAttack", "IN_SAFE");
    if (target->IsInSafe()) return stopWith("OnCannotAttack", "DEST_IN_SAFE");
    // During the free-charge affect, the reservation is kept and the attack waits.
    if (main->IsAffect(kAffectFreeCharge)) return;
    if (main->IsBowMode() && !__HasEnoughArrow()) return stopWith("OnCannotShot", "EMPTY_ARROW");
    // Switches the shown target only when it differs, so the target is not reset on every attack.
    if (m_reservedInstanceVid != m_targetVid) SetTarget(m_reservedInstanceVid, true);
    __AttackToInstance(*main, *target);
    __ClearReservationAction();
}

// Each frame, this turns the auto-attack target back into an attack reservation, which
// __ProcessReservation then carries out.
void CPythonPlayer::__UpdateAutoAttack() {
    CInstanceBase* main = GetMainInstancePtr();
    if (!m_autoAttackTargetVid || !main) return;
    if (main->IsAffect(kAffectFreeCharge)) return;
    // A reserved charge skill is not overwritten by the auto attack.
    if (m_reservationKind == RESERVATION_SKILL) {
        CPythonSkill* skills = CPythonSkill::InstancePtr();
        CPythonSkill::SSkillRecord* skill = nullptr;
        if (skills && skills->GetSkillData(GetSkillIndex(m_reservedSkillSlot), &skill) && skill->IsChargeSkill())
            return;
    }
    CInstanceBase* target = CInstanceBase::FindInstance(m_autoAttackTargetVid);
    // A dead or vanished target, or riding a horse that cannot attack, ends auto attack
    // altogether.
    if (!target || target->IsDead() || (main->IsMountingHorse() && !main->IsMountingAttackHorse())) {
        __ClearAutoAttackTargetActorID();
        return;
    }
    // A stun or an unattackable target keeps the auto target but reserves nothing this frame.
    // Otherwise any other reservation, such as a move, is replaced.
    if (main->IsAttackableInstance(*target) && !main->IsStun()) {
        m_reservationKind = RESERVATION_ATTACK;
        m_reservedInstanceVid = m_autoAttackTargetVid;
    }
}
