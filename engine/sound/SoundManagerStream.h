#pragma once
// The three music voices, one per music slot, each playing a stream opened by name.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/sound/SoundInstance.h"

class CSoundManagerStream : public CSoundBase {
public:
    static constexpr uint32_t kInstanceCount = 3;

    ~CSoundManagerStream() override = default;

    // A counted start; opens the driver unless it is open already. Always true.
    bool Initialize();
    // Stops (closes) the three streams and counts the stop.
    void Destroy();

    // Opens the file as the slot's stream; false for a slot above 2 or when it cannot be
    // opened (the slot keeps what it had). The slot's earlier stream is closed.
    bool SetInstance(uint32_t slot, std::string_view fileName);
    // Null above 2.
    CSoundInstanceStream* GetInstance(uint32_t slot);

private:
    std::array<CSoundInstanceStream, kInstanceCount> m_instances;
};
