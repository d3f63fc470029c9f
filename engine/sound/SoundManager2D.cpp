/*
 * Hands out four plain voices. Initialize counts a start and, the first time, opens the digital
 * driver and readies the voices. GetInstance loads a named sound into the next idle voice, and
 * Destroy releases the voices and closes the driver.
 */
#include "engine/sound/SoundManager2D.h"

#include "engine/base/Log.h"

bool CSoundManager2D::Initialize() {
    CSoundBase::Initialize();
    // With the driver already open, the voices are not readied again; only the start is counted.
    if (ms_driver) return true;
    ms_driver = sound::GetSystem().OpenDigitalDriver(kMixRate, kMixBits, kMixChannels);
    for (CSoundInstance2D& instance : m_instances) instance.Initialize();
    return true;
}

void CSoundManager2D::Destroy() {
    for (CSoundInstance2D& instance : m_instances) instance.Destroy();
    if (ms_driver) sound::GetSystem().CloseDigitalDriver(ms_driver);
    ms_driver = {};
    CSoundBase::Destroy();
}

ISoundInstance* CSoundManager2D::GetInstance(std::string_view fileName) {
    CSoundData* data = GetSoundData(fileName);
    // The counter moves on every call, so the search start rotates: a counter of 5 checks voices
    // 1, 2, 3, then 0.
    const uint32_t start = ms_rotation2D++;
    for (uint32_t k = 0; k < kInstanceCount; ++k) {
        CSoundInstance2D& instance = m_instances[(start + k) % kInstanceCount];
        if (!instance.IsDone()) continue;
        // The voice is returned even when SetSound fails; only the log line records it.
        if (!instance.SetSound(data))
            TraceError("CSoundManager2D::GetInstance (filename: %.*s)", static_cast<int>(fileName.size()),
                       fileName.data());
        return &instance;
    }
    return nullptr;
}

CSoundInstance2D* CSoundManager2D::GetInstanceByIndex(uint32_t index) {
    return index < kInstanceCount ? &m_instances[index] : nullptr;
}
