#pragma once
// What the sound managers and their voices share: the counted start of the sound system, the
// one digital driver, the chosen positional provider, and the cache of sound files.
// Decoded files stay cached until the last counted stop; they are keyed by the CRC-32 of the
// name exactly as given, so two spellings of one file are two entries.
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/sound/SoundData.h"
#include "platform/sound/Sound.h"

class CSoundBase {
public:
    CSoundBase() = default;
    virtual ~CSoundBase() = default;
    CSoundBase(const CSoundBase&) = delete;
    CSoundBase& operator=(const CSoundBase&) = delete;

    // Counted: the first start starts the sound system; the stop that balances it (or any stop
    // at a count of 1 or less) deletes every cached file and stops the system.
    static void Initialize();
    static void Destroy();

    static uint32_t GetFileCRC(std::string_view fileName);
    // A new, not yet loaded entry under the key; an entry already under the key is answered
    // instead (voices may hold it).
    static CSoundData* CreateSoundData(uint32_t key, std::string_view fileName);
    // The cached entry of the name, created (not loaded) when missing.
    static CSoundData* GetSoundData(std::string_view fileName);

    static int32_t GetStartCount() { return ms_startCount; }
    static size_t GetSoundDataCount() { return ms_soundData.size(); }

    // The one mix every manager opens the driver for.
    static constexpr uint32_t kMixRate = 44100;
    static constexpr uint32_t kMixBits = 16;
    static constexpr uint32_t kMixChannels = 2;

protected:
    static constexpr size_t kMaxProviderCount = 32;

    static inline int32_t ms_startCount = 0;
    static inline sound::Driver ms_driver;
    // None until a positional provider is open.
    static inline sound::Provider ms_provider;
    static inline std::vector<sound::ProviderInfo> ms_providers;
    static inline std::map<uint32_t, std::unique_ptr<CSoundData>> ms_soundData;
    // Where the next search for an idle voice starts.
    static inline uint32_t ms_rotation2D = 0;
    static inline uint32_t ms_rotation3D = 0;
};
