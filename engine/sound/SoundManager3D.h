#pragma once
// The 32 positional voices and the listener, on the positional provider the sound layer
// lists as "Miles Fast 2D Positional Audio". The listener stays at the origin; the sound
// manager places sounds relative to its centre.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/sound/SoundInstance.h"

class CSoundManager3D : public CSoundBase {
public:
    static constexpr uint32_t kInstanceCount = 32;

    ~CSoundManager3D() override = default;

    // A counted start, then the provider, the listener at the origin and the voices' samples;
    // false (and the start counted back) when the provider is missing or does not open.
    bool Initialize();
    // Nothing unless initialised; releases the voices, the listener and the provider.
    void Destroy();
    bool IsInitialized() const { return m_initialized; }

    // The index of an idle voice given the name's sound, the search starting one voice
    // further each call; -1 when all play or the sound does not load (logged).
    int32_t GetInstance(std::string_view fileName);
    // Null outside 0..31.
    CSoundInstance3D* GetInstanceByIndex(int32_t index);

    // With z negated for the sound layer; nothing without a listener.
    void SetListenerPosition(float x, float y, float z);
    void SetListenerOrientation(float frontX, float frontY, float frontZ, float upX, float upY, float upZ);

private:
    std::array<CSoundInstance3D, kInstanceCount> m_instances;
    sound::Listener m_listener;
    bool m_initialized = false;
};
