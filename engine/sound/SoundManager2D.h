#pragma once
// The four plain voices of one-shot interface and item sounds, searched in rotation for an
// idle one. It opens the digital driver (44,100 Hz, 16-bit stereo) and closes it last.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/sound/SoundInstance.h"

class CSoundManager2D : public CSoundBase {
public:
    static constexpr uint32_t kInstanceCount = 4;

    ~CSoundManager2D() override = default;

    // A counted start; opens the driver and takes the voices' samples unless the driver is
    // open already. Always true.
    bool Initialize();
    // Releases the voices, closes the driver and counts the stop.
    void Destroy();

    // An idle voice given the name's sound, the search starting one voice further each call;
    // null when all four play. A voice whose sound failed to load is answered all the same
    // (it plays nothing).
    ISoundInstance* GetInstance(std::string_view fileName);
    CSoundInstance2D* GetInstanceByIndex(uint32_t index);

private:
    std::array<CSoundInstance2D, kInstanceCount> m_instances;
};
