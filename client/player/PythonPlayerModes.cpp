// The player's smaller modes and counters: PK mode, the destination compass, stamina
// consumption, the PvP instance sets, hit counts and attendance rewards.
#include <cmath>
#include <cstdlib>

#include "client/character/AbstractMiniMap.h"
#include "client/character/InstanceBase.h"
#include "client/player/PythonPlayer.h"
#include "client/player/TruncateToInt32.h"
#include "client/player/TruncateToInt64.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectManager.h"
#include "engine/script/PythonCall.h"
#include "world/actor/ActorAngles.h"

namespace {

// The same name is registered and then used to create the effect every time the compass is shown.
constexpr const char* kCompassEffectFileName = "d:/dorn work/effect/etc/compass/appear_middle.mse";
// Compared with the sum of the x and y gaps. For example, a character at (15000, 20000) and a
// destination at (10000, 18000) give 5000 + 2000 = 7000, which is under the limit, so the compass
// turns off.
constexpr int64_t kCompassArrivalDistance = 10000;  // Manhattan
// The effect is shown again only once more than this many milliseconds have passed since the last
// show.
constexpr uint32_t kCompassRepeatMilliseconds = 20000;

// Reports 0 when no timer exists, so the compass timing then sees every call as time zero.
uint32_t NowMilliseconds() { return CTimer::InstancePtr() ? CTimer::Instance().GetCurrentMillisecond() : 0; }

}  // namespace

// Without a main instance the mode reads as 0.
uint8_t CPythonPlayer::GetPKMode() {
    CInstanceBase* main = GetMainInstancePtr();
    return main ? main->GetPKMode() : 0;
}

// ---------------------------------------------------------------------------------------------
// Destination compass

void CPythonPlayer::SetDestinationCompass(int32_t x, int32_t y) {
    m_destinationX = x;
    m_destinationY = y;
    m_isDestinationCompassOn = true;
    D3DXVECTOR3 position;
    GetMainCharacterPosition(&position);
    // Showing at once also stamps the time, so the next repeat comes a full interval after this
    // call.
    __ShowDestinationCompass(position);
}

void CPythonPlayer::__UpdateDestinationCompass() {
    // Runs only while a destination is set. While the main instance is missing it does nothing,
    // and the compass stays on.
    if (!m_isDestinationCompassOn || !GetMainInstancePtr()) return;
    D3DXVECTOR3 position;
    GetMainCharacterPosition(&position);
    // In 64 bits: no distance wraps round to a short one.
    const int64_t distance = std::llabs(int64_t{TruncateToInt32(position.y)} - m_destinationY) +
                             std::llabs(int64_t{TruncateToInt32(position.x)} - m_destinationX);
    // Arrival turns the compass off until SetDestinationCompass is called again.
    if (distance < kCompassArrivalDistance) {
        m_isDestinationCompassOn = false;
        return;
    }
    // Unsigned millisecond difference. For example, a last show at 5000 and a current time of
    // 25001 give 20001, which is over 20000, so the effect repeats and the stamp moves to 25001.
    if (NowMilliseconds() - m_lastCompassEffectTime > kCompassRepeatMilliseconds) __ShowDestinationCompass(position);
}

void CPythonPlayer::__ShowDestinationCompass(const D3DXVECTOR3& mainPosition) {
    // Stamped before the effect manager is checked, so a missing manager still waits the full
    // interval before the next try.
    m_lastCompassEffectTime = NowMilliseconds();
    const float direction = GetDegreeBetweenPoints(mainPosition.x, mainPosition.y, static_cast<float>(m_destinationX),
                                                   static_cast<float>(m_destinationY));
    // Turns the bearing into the effect's z rotation: 90 gives 450 mod 360 = 90, 0 gives 180, and
    // 180 gives 0.
    const float rotation = std::fmod(540.0f - direction, 360.0f);
    CEffectManager* effects = CEffectManager::InstancePtr();
    if (!effects) return;
    effects->RegisterEffect(kCompassEffectFileName);
    // The effect is placed at the character's position with its y negated.
    effects->CreateEffectByName(kCompassEffectFileName, D3DXVECTOR3(mainPosition.x, -mainPosition.y, mainPosition.z),
                                D3DXVECTOR3(0.0f, 0.0f, rotation));
}

// ---------------------------------------------------------------------------------------------
// Stamina

void CPythonPlayer::StartStaminaConsume(uint32_t perSecond, uint32_t current) {
    // The server's value and rate restart local consumption. The float copy keeps the fractions
    // that the integer status drops.
    m_isConsumingStamina = true;
    m_staminaPerSecond = static_cast<float>(perSecond);
    m_currentStamina = static_cast<float>(current);
    SetStatus(POINT_STAMINA, static_cast<int32_t>(current));
}

void CPythonPlayer::StopStaminaConsume(uint32_t current) {
    // With the rate at zero, a later update would subtract nothing, and the status is resynced to
    // the given value.
    m_isConsumingStamina = false;
    m_staminaPerSecond = 0.0f;
    m_currentStamina = static_cast<float>(current);
    SetStatus(POINT_STAMINA, static_cast<int32_t>(current));
}

void CPythonPlayer::__UpdateStamina() {
    // Nothing changes unless StartStaminaConsume has run and StopStaminaConsume has not run since.
    if (!m_isConsumingStamina) return;
    const float elapsed = CTimer::InstancePtr() ? CTimer::Instance().GetElapsedSecond() : 0.0f;
    // Subtracting in float keeps small per-frame amounts. At 3 per second and 0.016 s a frame,
    // each frame takes 0.048, which would vanish if the integer status were decremented directly.
    m_currentStamina -= m_staminaPerSecond * elapsed;
    SetStatus(POINT_STAMINA, TruncateToInt32(m_currentStamina));
    // The script window is told to redraw only when one has been set.
    if (m_gameWindow.Get()) __RunGameWindowMethod("RefreshStamina", BuildEmptyArgs());
}

void CPythonPlayer::__UpdateGuildArea() {
    CInstanceBase* main = GetMainInstancePtr();
    const IAbstractMiniMap* miniMap = IAbstractMiniMap::InstancePtr();
    if (!main || !miniMap) return;
    const D3DXVECTOR3 position = main->GetPixelPosition();
    // Pixel coordinates are truncated through 64 bits, then narrowed to the unsigned values the
    // minimap lookup takes.
    const int32_t id = static_cast<int32_t>(miniMap->GetGuildAreaID(
        static_cast<uint32_t>(TruncateToInt64(position.x)), static_cast<uint32_t>(TruncateToInt64(position.y))));
    // An unchanged area id does nothing, so the script hears only transitions; -1 is the id that
    // means outside any area.
    if (id == m_guildAreaId) return;
    // Walking from one land straight into another only enters the new one.
    if (m_gameWindow.Get())
        __RunGameWindowMethod(id != -1 ? "BINARY_Guild_EnterGuildArea" : "BINARY_Guild_ExitGuildArea",
                              BuildIntArgs(id));
    // Recorded even when there is no game window, so a change missed that way is never reported
    // later.
    m_guildAreaId = id;
}

// ---------------------------------------------------------------------------------------------
// PvP sets and counters

void CPythonPlayer::RememberChallengeInstance(uint32_t vid) {
    // A VID is in at most one of the challenge and revenge sets; remembering it in one removes it
    // from the other.
    m_revengeInstances.erase(vid);
    m_challengeInstances.insert(vid);
}

void CPythonPlayer::RememberRevengeInstance(uint32_t vid) {
    m_challengeInstances.erase(vid);
    m_revengeInstances.insert(vid);
}

// Clears the VID from all three sets; erasing an absent VID changes nothing.
void CPythonPlayer::ForgetInstance(uint32_t vid) {
    m_challengeInstances.erase(vid);
    m_revengeInstances.erase(vid);
    m_cantFightInstances.erase(vid);
}

void CPythonPlayer::SetHitCount(uint32_t vid, uint32_t count) {
    // A linear search keeps one entry per VID, in the order of first arrival. A known VID's count
    // is overwritten in place.
    for (auto& entry : m_hitCounts) {
        if (entry.first != vid) continue;
        entry.second = count;
        return;
    }
    m_hitCounts.emplace_back(vid, count);
}

uint32_t CPythonPlayer::GetHitCountByVID(uint32_t vid) const {
    for (const auto& entry : m_hitCounts)
        if (entry.first == vid) return entry.second;
    // A VID with no entry reports zero hits.
    return 0;
}

void CPythonPlayer::SetAttendanceReward(uint8_t day, uint32_t vnum, uint32_t count) {
    // One reward per day: a repeated day replaces its item number and count, and a new day is
    // appended.
    for (SAttendanceReward& reward : m_attendanceRewards) {
        if (reward.day != day) continue;
        reward.vnum = vnum;
        reward.count = count;
        return;
    }
    m_attendanceRewards.push_back(SAttendanceReward{day, vnum, count});
}
