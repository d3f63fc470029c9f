#pragma once
// A voice that plays sound its owner hands over piece by piece (the logo movie's), on the
// digital driver the sound managers opened; closed with the object. The frames heard so far
// are the owner's clock.
#include <cstdint>

#include "engine/sound/SoundBase.h"

class CSoundFeed final : public CSoundBase {
public:
    ~CSoundFeed() override { Close(); }

    // 16-bit samples at the rate, 1 or 2 channels; false (logged) when no driver is open or the
    // format cannot be played.
    bool Open(uint32_t rate, uint32_t channels);
    void Close();
    bool IsOpen() const { return static_cast<bool>(m_feed); }

    // Queued after what came before, in pieces the sound layer takes; false (logged) when it
    // refuses one.
    bool Queue(const int16_t* samples, uint64_t frames);
    // Plays what is queued and what comes later.
    void Start();
    uint64_t GetPlayedFrames();

private:
    sound::Feed m_feed;
    uint32_t m_channels = 0;
};
