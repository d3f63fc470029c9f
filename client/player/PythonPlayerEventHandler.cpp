/*
 * Turns the main actor's motion, attack, skill and hit events into character-state packets,
 * throttled by time and distance, and passes affect and shape changes on to CPythonPlayer.
 * OnSyncing records the position that OnWaiting measures drift against, and OnMove restarts both
 * throttle clocks. OnHit makes the victim the target and sends the attack; pushing, non-boss
 * victims are also knocked back and queued. FlushVictimList sends that queue in bounded chunks and
 * empties it. The bow fly handler keeps VIDs, not instance pointers, and looks the target up again
 * when the arrow picks it.
 */
#include "client/player/PythonPlayerEventHandler.h"

#include <algorithm>
#include <cmath>

#include "client/character/InstanceBase.h"
#include "client/player/PythonPlayer.h"
#include "engine/base/Timer.h"
#include "world/actor/ActorWorld.h"
#include "world/actor/BossRace.h"

namespace {

// Character state functions.
constexpr uint8_t kFunctionWait = 0;
constexpr uint8_t kFunctionMove = 1;
constexpr uint8_t kFunctionAttack = 3;
// ORed into the motion index by OnUseSkill so the function byte marks a skill use; motion 5 goes
// out as 0x85.
constexpr uint8_t kFunctionSkillFlag = 0x80;

constexpr uint32_t kWaitingPeriod = 100;  // ms between wait states
constexpr uint32_t kMovingPeriod = 300;   // ms between move states
constexpr float kMinSyncDistance = 1.0f;

// May answer null; each send below is then skipped and nothing else changes.
IGameSenders* Senders() { return IGameSenders::InstancePtr(); }

}  // namespace

// A function-local static, built on the first call and shared by every caller after it.
CPythonPlayerEventHandler& CPythonPlayerEventHandler::GetSingleton() {
    static CPythonPlayerEventHandler handler;
    return handler;
}

void CPythonPlayerEventHandler::__SendState(const CActorInstance::SActorState& state, uint8_t function,
                                            uint8_t argument) {
    if (IGameSenders* senders = Senders())
        senders->SendCharacterStatePacket(state.position, state.rotation, function, argument);
}

void CPythonPlayerEventHandler::OnSyncing(const CActorInstance::SActorState& state) {
    m_lastSyncedPosition = state.position;
}

void CPythonPlayerEventHandler::OnWaiting(const CActorInstance::SActorState& state) {
    const uint32_t now = GetAppMilliseconds();
    // Throttles to one check per period: a check at 1000 ms sets the next at 1100, so a call at
    // 1050 returns at once.
    if (m_nextWaitingTime > now) return;
    m_nextWaitingTime = now + kWaitingPeriod;
    const float dx = m_lastSyncedPosition.x - state.position.x;
    const float dy = m_lastSyncedPosition.y - state.position.y;
    // The deadline is already advanced, so a small drift still waits a full period; only a move of
    // at least 1 unit in x-y from the last synced or sent position sends a wait state.
    if (std::sqrt(dx * dx + dy * dy) < kMinSyncDistance) return;
    m_lastSyncedPosition = state.position;
    __SendState(state, kFunctionWait, 0);
}

void CPythonPlayerEventHandler::OnMoving(const CActorInstance::SActorState& state) {
    const uint32_t now = GetAppMilliseconds();
    if (m_nextMovingTime > now) return;
    m_nextMovingTime = now + kMovingPeriod;
    __SendState(state, kFunctionMove, 0);
}

void CPythonPlayerEventHandler::OnMove(const CActorInstance::SActorState& state) {
    const uint32_t now = GetAppMilliseconds();
    // An explicit move pushes both deadlines forward, so neither periodic state goes out right
    // behind this one.
    m_nextWaitingTime = now + kWaitingPeriod;
    m_nextMovingTime = now + kMovingPeriod;
    __SendState(state, kFunctionMove, 0);
}

void CPythonPlayerEventHandler::OnStop(const CActorInstance::SActorState& state) {
    __SendState(state, kFunctionWait, 0);
}

void CPythonPlayerEventHandler::OnWarp(const CActorInstance::SActorState& state) {
    __SendState(state, kFunctionWait, 0);
}

void CPythonPlayerEventHandler::OnSetAffect(uint32_t affect) {
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->SetAffect(affect);
}

void CPythonPlayerEventHandler::OnResetAffect(uint32_t affect) {
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->ResetAffect(affect);
}

void CPythonPlayerEventHandler::OnClearAffects() {
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->ClearAffects();
}

void CPythonPlayerEventHandler::OnAttack(const CActorInstance::SActorState& state, uint32_t motionIndex) {
    __SendState(state, kFunctionAttack, static_cast<uint8_t>(motionIndex));
}

void CPythonPlayerEventHandler::OnUseSkill(const CActorInstance::SActorState& state, uint32_t skillMotionIndex,
                                           uint32_t argument) {
    __SendState(state, static_cast<uint8_t>(skillMotionIndex | kFunctionSkillFlag), static_cast<uint8_t>(argument));
}

void CPythonPlayerEventHandler::OnHit(uint32_t attackType, CActorInstance* victim, uint32_t sendFlag) {
    if (!victim) return;
    const uint32_t vid = victim->GetVirtualID();
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->SetTarget(vid, false);
    if (sendFlag)
        if (IGameSenders* senders = Senders()) senders->SendAttackPacket(static_cast<uint8_t>(attackType), vid);

    // Only pushing victims that are not boss races are knocked back and queued for the position
    // sync.
    if (!victim->IsPushing() || IsBossRace(victim->GetRace())) return;
    if (IObjectManager* objects = IObjectManager::GetObjectManager()) objects->ResolveActorCollision(victim);
    const D3DXVECTOR3& hit = victim->GetHitPixelPosition();
    // Truncated toward zero (123.7 becomes 123), and the knockback uses the same integers as the
    // queued element, so the local position matches the one sent.
    const int32_t x = static_cast<int32_t>(hit.x), y = static_cast<int32_t>(hit.y);
    victim->KnockBackToPosition(static_cast<float>(x), static_cast<float>(y));
    m_victims.push_back(TSyncPositionElement{vid, x, y});
}

void CPythonPlayerEventHandler::OnChangeShape() {
    if (CPythonPlayer* player = CPythonPlayer::InstancePtr()) player->EndKeyWalkingImmediately();
}

void CPythonPlayerEventHandler::FlushVictimList() {
    if (m_victims.empty()) return;
    if (IGameSenders* senders = Senders()) {
        // A message's 16-bit size holds a bounded number of victims; the rest go in the next ones.
        for (size_t start = 0; start < m_victims.size(); start += IGameSenders::kMaxSyncPositionElements) {
            const size_t count = std::min(IGameSenders::kMaxSyncPositionElements, m_victims.size() - start);
            // A failed send ends the loop and the rest are dropped by the clear below. With 2.5
            // times the maximum queued, three messages go: full, full, half.
            if (!senders->SendSyncPositionPacket(m_victims.data() + start, count)) break;
        }
    }
    // Cleared even when there is no sender, so victims never carry into the next flush.
    m_victims.clear();
}

// ---------------------------------------------------------------------------------------------
// The bow fly handler

void CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear::Set(CPythonPlayerEventHandler* owner,
                                                                                CInstanceBase* shooter,
                                                                                CInstanceBase* target) {
    m_owner = owner;
    // A null instance stores VID 0, which OnSetFlyTarget takes as no target.
    m_shooterVid = shooter ? shooter->GetVirtualID() : 0;
    m_targetVid = target ? target->GetVirtualID() : 0;
}

void CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear::OnSetFlyTarget() {
    // The lookup happens now, so a target destroyed since Set just skips the packet.
    CInstanceBase* target = m_targetVid ? CInstanceBase::FindInstance(m_targetVid) : nullptr;
    if (!target) return;
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
    target->GetGraphicThingInstanceRef().GetFlyTargetPosition(position);
    if (IGameSenders* senders = Senders()) senders->SendFlyTargetingPacket(m_targetVid, position);
}

void CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear::OnShoot(uint32_t value) {
    // Only the low 8 bits of the value are sent.
    if (IGameSenders* senders = Senders()) senders->SendShootPacket(static_cast<uint8_t>(value));
}
