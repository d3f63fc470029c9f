/*
 * Keeps the counted start of the sound system and the process-wide cache of CSoundData entries.
 * GetSoundData looks a file up by the CRC-32 of its name and, when it is missing, falls back to
 * CreateSoundData, which adds an entry that is not yet loaded.
 */
#include "engine/sound/SoundBase.h"

#include "engine/base/Hash.h"
#include "engine/sound/SoundData.h"

void CSoundBase::Initialize() {
    // Post-increment: only the call that finds the count at 0 goes on to start the system.
    if (ms_startCount++ > 0) return;
    sound::GetSystem().Startup();
    ms_providers.clear();
    ms_soundData.clear();
}

void CSoundBase::Destroy() {
    if (ms_startCount > 1) {
        --ms_startCount;
        return;
    }
    // The count is set to 0 whatever it was, so extra stops cannot drive it below zero.
    ms_startCount = 0;
    ms_soundData.clear();
    sound::GetSystem().Shutdown();
}

uint32_t CSoundBase::GetFileCRC(std::string_view fileName) { return GetCRC32(fileName.data(), fileName.size()); }

CSoundData* CSoundBase::CreateSoundData(uint32_t key, std::string_view fileName) {
    // try_emplace leaves an existing entry untouched, so pointers that voices hold stay valid.
    auto [entry, inserted] = ms_soundData.try_emplace(key);
    if (inserted) {
        entry->second = std::make_unique<CSoundData>();
        entry->second->SetFileName(fileName);
    }
    return entry->second.get();
}

CSoundData* CSoundBase::GetSoundData(std::string_view fileName) {
    const uint32_t key = GetFileCRC(fileName);
    const auto found = ms_soundData.find(key);
    return found != ms_soundData.end() ? found->second.get() : CreateSoundData(key, fileName);
}
