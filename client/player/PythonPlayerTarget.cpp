// The party list and the selected target.
#include "client/base/GameSenders.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonCharacterManager.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonPlayerEventHandler.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/script/PythonCall.h"

namespace {

// A change of target that is not forced is ignored until the lock time set by the previous change
// has passed.
constexpr uint32_t kTargetLockMilliseconds = 1000;
constexpr uint32_t kForcedTargetLockMilliseconds = 2000;

// Yields 0 without a timer, which makes every lock time compare against 0.
uint32_t NowMilliseconds() { return CTimer::InstancePtr() ? CTimer::Instance().GetCurrentMillisecond() : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Party

void CPythonPlayer::__RefreshTitle(uint32_t vid) {
    // Redraws the title of the instance on that VID, if it exists, so that it follows the party
    // list.
    if (CInstanceBase* instance = CInstanceBase::FindInstance(vid)) instance->RefreshTextTailTitle();
}

// The name of a null pointer is stored as empty. An emplace on a PID already listed keeps the old
// entry.
void CPythonPlayer::AppendPartyMember(uint32_t pid, const char* name) {
    TPartyMemberInfo member;
    member.pid = pid;
    member.name = name ? name : "";
    m_partyMembers.emplace(pid, std::move(member));
}

// The title is refreshed at once so that the newly linked instance is drawn as a member.
void CPythonPlayer::LinkPartyMember(uint32_t pid, uint32_t vid) {
    const auto found = m_partyMembers.find(pid);
    if (found == m_partyMembers.end()) {
        TraceError(" CPythonPlayer::LinkPartyMember(dwPID=%u, dwVID=%u) - Failed to find party member", pid, vid);
        return;
    }
    found->second.vid = vid;
    __RefreshTitle(vid);
}

// Only the VID is reset; the title of the instance that is leaving is not refreshed here.
void CPythonPlayer::UnlinkPartyMember(uint32_t pid) {
    const auto found = m_partyMembers.find(pid);
    if (found == m_partyMembers.end()) {
        TraceError(" CPythonPlayer::UnlinkPartyMember(dwPID=%u) - Failed to find party member", pid);
        return;
    }
    found->second.vid = 0;
}

void CPythonPlayer::UpdatePartyMemberInfo(uint32_t pid, uint8_t state, uint8_t hpPercentage) {
    const auto found = m_partyMembers.find(pid);
    if (found == m_partyMembers.end()) {
        TraceError(
            " CPythonPlayer::UpdatePartyMemberInfo(dwPID=%u, byState=%d, byHPPercentage=%d) - Failed to find "
            "character",
            pid, state, hpPercentage);
        return;
    }
    found->second.state = state;
    found->second.hpPercentage = hpPercentage;
}

void CPythonPlayer::UpdatePartyMemberAffect(uint32_t pid, uint8_t slot, int16_t affect) {
    const char* fault = nullptr;
    const auto found = m_partyMembers.find(pid);
    // A bad affect slot is reported ahead of a missing member, since it is tested first.
    if (slot >= kPartyAffectSlotCount)
        fault = "Strange affect slot index";
    else if (found == m_partyMembers.end())
        fault = "Failed to find character";
    if (fault) {
        TraceError(" CPythonPlayer::UpdatePartyMemberAffect(dwPID=%u, byAffectSlotIndex=%d, sAffectNumber=%d) - %s",
                   pid, slot, affect, fault);
        return;
    }
    found->second.affects[slot] = affect;
}

void CPythonPlayer::RemovePartyMember(uint32_t pid) {
    const auto found = m_partyMembers.find(pid);
    if (found == m_partyMembers.end()) return;
    const uint32_t vid = found->second.vid;
    // The title is refreshed after the erase, so it is drawn as a non-member.
    m_partyMembers.erase(found);
    if (vid) __RefreshTitle(vid);
}

// Unlike RemovePartyMember, this refreshes every PC's title rather than the members' titles alone.
void CPythonPlayer::ExitParty() {
    m_partyMembers.clear();
    // Former members' titles lose the party colour.
    if (CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr())
        characters->RefreshAllPCTextTail();
}

bool CPythonPlayer::GetPartyMemberPtr(uint32_t pid, TPartyMemberInfo** member) {
    const auto found = m_partyMembers.find(pid);
    if (found == m_partyMembers.end()) return false;
    *member = &found->second;
    return true;
}

bool CPythonPlayer::PartyMemberPIDToVID(uint32_t pid, uint32_t* vid) const {
    const auto found = m_partyMembers.find(pid);
    if (found == m_partyMembers.end()) return false;
    *vid = found->second.vid;
    return true;
}

// A linear scan that answers with the first member whose VID matches; an unlinked member holds VID
// 0.
bool CPythonPlayer::PartyMemberVIDToPID(uint32_t vid, uint32_t* pid) {
    for (const auto& [key, member] : m_partyMembers) {
        if (member.vid != vid) continue;
        *pid = key;
        return true;
    }
    return false;
}

bool CPythonPlayer::IsPartyMemberByVID(uint32_t vid) {
    uint32_t pid = 0;
    return PartyMemberVIDToPID(vid, &pid);
}

bool CPythonPlayer::IsPartyMemberByName(const char* name) const {
    if (!name) return false;
    for (const auto& [pid, member] : m_partyMembers)
        if (member.name == name) return true;
    return false;
}

// Only tests that both VIDs are in this player's party list.
bool CPythonPlayer::IsSamePartyMember(uint32_t vid1, uint32_t vid2) {
    return IsPartyMemberByVID(vid1) && IsPartyMemberByVID(vid2);
}

// ---------------------------------------------------------------------------------------------
// Target

CInstanceBase* CPythonPlayer::GetTargetInstancePtr() const { return CInstanceBase::FindInstance(m_targetVid); }

CInstanceBase* CPythonPlayer::GetAliveTargetInstancePtr() const {
    CInstanceBase* target = GetTargetInstancePtr();
    return target && !target->IsDead() ? target : nullptr;
}

CInstanceBase* CPythonPlayer::GetDeadTargetInstancePtr() const {
    CInstanceBase* target = GetTargetInstancePtr();
    return target && target->IsDead() ? target : nullptr;
}

// Nothing changes while the character's graphic refuses a change of target.
void CPythonPlayer::SetTarget(uint32_t vid, bool force) {
    CInstanceBase* main = GetMainInstancePtr();
    if (!main || !main->GetGraphicThingInstanceRef().CanChangeTarget()) return;
    const uint32_t now = NowMilliseconds();
    const auto clear = [&] {
        m_targetVid = 0;
        main->GetGraphicThingInstanceRef().ClearFlyTarget();
        if (IGameSenders* senders = IGameSenders::InstancePtr()) senders->SendTargetPacket(0);
    };

    // The same target again only holds it a little longer (the main character's own VID lets go).
    if (vid == m_targetVid) {
        if (vid == m_mainVid) {
            clear();
            return;
        }
        m_targetLockTime = now + kTargetLockMilliseconds;
        return;
    }
    // A forced change is always accepted and locks for 2 seconds. For example, after a change at
    // 1000 ms, a normal change at 1500 is ignored, while a forced one at 1500 is taken and locks
    // until 3500.
    if (force) {
        m_targetLockTime = now + kForcedTargetLockMilliseconds;
    } else {
        if (m_targetLockTime > now) return;
        m_targetLockTime = now + kTargetLockMilliseconds;
    }

    // The old marker is hidden before the new VID is checked, so an unpickable new target leaves
    // no marker at all.
    if (CInstanceBase* old = m_targetVid ? CInstanceBase::FindInstance(m_targetVid) : nullptr) old->HideTargetMarker();
    CInstanceBase* target = CInstanceBase::FindInstance(vid);
    // VID 0 or an unpickable instance clears the target and sends 0 to the server.
    if (!target || !target->CanPickInstance()) {
        clear();
        return;
    }
    m_targetVid = vid;
    target->ShowTargetMarker();  // none on the dead or the unmarked door
    main->SetFlyTarget(*target);
    // The normal bow attack's fly events are bound to this main character and the new target.
    CPythonPlayerEventHandler& handler = CPythonPlayerEventHandler::GetSingleton();
    handler.GetNormalBowAttackFlyEventHandler().Set(&handler, main, target);
    main->GetGraphicThingInstanceRef().SetFlyEventHandler(&handler.GetNormalBowAttackFlyEventHandler());
    if (IGameSenders* senders = IGameSenders::InstancePtr()) senders->SendTargetPacket(vid);
}

bool CPythonPlayer::SelectPickedTarget() {
    CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr();
    uint32_t vid = 0;
    if (!characters || !characters->GetPickedVID(&vid)) return false;
    // Yields true whenever something was picked, even if SetTarget ignored it.
    SetTarget(vid, true);
    return true;
}

void CPythonPlayer::OpenCharacterMenu(uint32_t vid) {
    if (!GetMainInstancePtr()) return;
    CInstanceBase* instance = CInstanceBase::FindInstance(vid);
    // Only PCs and buildings open the target board.
    if (!instance || !(instance->IsPC() || instance->IsBuilding())) return;
    if (m_gameWindow.Get())
        __RunGameWindowMethod("SetPCTargetBoard",
                              BuildIntStringArgs(static_cast<int>(vid), instance->GetNameString().c_str()));
}

void CPythonPlayer::NotifyCharacterUpdate(uint32_t vid) {
    if (vid != m_targetVid || !GetMainInstancePtr()) return;
    CInstanceBase* instance = CInstanceBase::FindInstance(vid);
    if (!instance) return;
    // A target that can still be picked has its board refreshed; otherwise the target is cleared
    // and the board closed.
    if (instance->CanPickInstance()) {
        if (m_gameWindow.Get()) __RunGameWindowMethod("RefreshTargetBoardByVID", BuildIntArgs(static_cast<int>(vid)));
        return;
    }
    SetTarget(0, true);
    if (m_gameWindow.Get()) __RunGameWindowMethod("CloseTargetBoard", BuildEmptyArgs());
}

void CPythonPlayer::NotifyDeletingCharacterInstance(uint32_t vid) {
    if (vid == m_targetVid) SetTarget(0, true);
}
