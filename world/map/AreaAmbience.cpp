// Ambience sounds of an area: played once on entering their range, at random intervals while
// inside, or looped with a fade towards the edge of the range.
#include <cmath>

#include "engine/base/Random.h"
#include "engine/base/Timer.h"
#include "engine/sound/SoundManager.h"
#include "world/map/Area.h"

// Pooled instances are reused, so every field is put back to its initial value, including the
// property with its sound list. SetAmbience calls this right after taking an instance from the
// pool.
void CArea::SAmbienceInstance::Reset() {
    x = y = z = 0.0f;
    range = 0;
    maxVolumeAreaPercentage = 0.0f;
    playingSound = -1;
    nextPlayTime = 0.0f;
    property = SPropertyAmbience();
    playMode = EPlayMode::None;
}

void CArea::SAmbienceInstance::SetPlayMode(const std::string& playType) {
    if (playType == "ONCE")
        playMode = EPlayMode::Once;
    else if (playType == "STEP")
        playMode = EPlayMode::Step;
    else if (playType == "LOOP")
        playMode = EPlayMode::Loop;
    else
        playMode = EPlayMode::None;
}

// Runs one of the three update paths. An instance whose play type was not recognised stays in None
// and ignores the listener.
void CArea::SAmbienceInstance::Update(float listenerX, float listenerY, float listenerZ) {
    switch (playMode) {
        case EPlayMode::Once:
            UpdateOnce(listenerX, listenerY, listenerZ);
            break;
        case EPlayMode::Step:
            UpdateStep(listenerX, listenerY, listenerZ);
            break;
        case EPlayMode::Loop:
            UpdateLoop(listenerX, listenerY, listenerZ);
            break;
        case EPlayMode::None:
            break;
    }
}

// Differences and squares are computed in double and only the root is narrowed back to float.
float CArea::SAmbienceInstance::DistanceTo(float listenerX, float listenerY, float listenerZ) const {
    const double dx = static_cast<double>(x) - listenerX;
    const double dy = static_cast<double>(y) - listenerY;
    const double dz = static_cast<double>(z) - listenerZ;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// The distance truncated to whole units is below the range; for a non-negative distance that
// is the same as the distance itself being below it.
bool CArea::SAmbienceInstance::IsInRange(float distance) const {
    return static_cast<double>(distance) < static_cast<double>(range);
}

const std::string* CArea::SAmbienceInstance::GetSoundFile() const {
    return property.soundFiles.empty() ? nullptr : &property.soundFiles.front();
}

// Example: range 1000 and percentage 0.5 give a full-volume radius of 500. At distance 750 the
// volume is 1 - 250 / 500 = 0.5. A percentage of 0 or less gives 1 at any distance.
float CArea::SAmbienceInstance::GetVolumeFromDistance(float distance) const {
    const float fullRange = static_cast<float>(range);
    const float fullVolumeRange = maxVolumeAreaPercentage * fullRange;
    if (fullVolumeRange <= 0.0f || distance <= fullVolumeRange) return 1.0f;
    return 1.0f - (distance - fullVolumeRange) / (fullRange - fullVolumeRange);
}

void CArea::SAmbienceInstance::UpdateOnce(float listenerX, float listenerY, float listenerZ) {
    if (!IsInRange(DistanceTo(listenerX, listenerY, listenerZ))) {
        // Not stopped: it plays to its end, and again on the next entry.
        playingSound = -1;
        return;
    }
    // While the index is kept, the sound is not started again until the listener leaves the range.
    if (playingSound != -1) return;
    const std::string* sound = GetSoundFile();
    CSoundManager* sounds = CSoundManager::InstancePtr();
    if (!sound || !sounds) return;
    playingSound = sounds->PlayAmbienceSound3D(x, y, z, *sound, 1);
}

void CArea::SAmbienceInstance::UpdateStep(float listenerX, float listenerY, float listenerZ) {
    // Resetting nextPlayTime to 0 makes the sound play on the first update after the listener
    // re-enters the range.
    if (!IsInRange(DistanceTo(listenerX, listenerY, listenerZ))) {
        playingSound = -1;
        nextPlayTime = 0.0f;
        return;
    }
    const CTimer* timer = CTimer::InstancePtr();
    const float now = timer ? timer->GetCurrentSecond() : 0.0f;
    // Example: with interval 10 and variation 5, a play at second 100 schedules the next play
    // somewhere from 110 to 115.
    if (now <= nextPlayTime) return;
    const std::string* sound = GetSoundFile();
    CSoundManager* sounds = CSoundManager::InstancePtr();
    if (!sound || !sounds) return;
    playingSound = sounds->PlayAmbienceSound3D(x, y, z, *sound, 1);
    nextPlayTime = now + property.playInterval + RandomFloat(0.0f, property.playIntervalVariation);
}

void CArea::SAmbienceInstance::UpdateLoop(float listenerX, float listenerY, float listenerZ) {
    CSoundManager* sounds = CSoundManager::InstancePtr();
    const float distance = DistanceTo(listenerX, listenerY, listenerZ);
    // Unlike Once and Step, a looping sound is stopped as soon as the listener leaves the range.
    if (!IsInRange(distance)) {
        if (sounds && playingSound != -1) sounds->StopSound3D(playingSound);
        playingSound = -1;
        return;
    }
    if (!sounds) return;
    // When the play call returns -1, the next update tries to start the sound again.
    if (playingSound == -1) {
        const std::string* sound = GetSoundFile();
        if (!sound) return;
        playingSound = sounds->PlayAmbienceSound3D(x, y, z, *sound, 0);
    }
    // The volume is set again on every in-range update, so it follows the listener's distance.
    if (playingSound != -1) sounds->SetSoundVolume3D(playingSound, GetVolumeFromDistance(distance));
}
