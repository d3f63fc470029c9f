/*
 * Gives each of the three music slots a stream voice. Initialize opens the digital driver unless
 * it is already open, SetInstance opens a file as a stream on that driver for one slot, and
 * GetInstance returns the slot's voice for playing and volume.
 */
#include "engine/sound/SoundManagerStream.h"

#include <string>

bool CSoundManagerStream::Initialize() {
    CSoundBase::Initialize();
    if (ms_driver) return true;
    ms_driver = sound::GetSystem().OpenDigitalDriver(kMixRate, kMixBits, kMixChannels);
    for (CSoundInstanceStream& instance : m_instances) instance.Initialize();
    return true;
}

void CSoundManagerStream::Destroy() {
    // Only the streams are stopped; the driver is left for the 2D manager's Destroy to close.
    for (CSoundInstanceStream& instance : m_instances) instance.Stop();
    CSoundBase::Destroy();
}

bool CSoundManagerStream::SetInstance(uint32_t slot, std::string_view fileName) {
    if (slot >= kInstanceCount) return false;
    // The std::string supplies the terminating zero a C string needs, which a string_view need not
    // have.
    const sound::Stream stream = sound::GetSystem().OpenStream(ms_driver, std::string(fileName).c_str());
    if (!stream) return false;
    m_instances[slot].SetStream(stream);
    return true;
}

CSoundInstanceStream* CSoundManagerStream::GetInstance(uint32_t slot) {
    return slot < kInstanceCount ? &m_instances[slot] : nullptr;
}
