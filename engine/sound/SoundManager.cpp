/*
 * Drives the game's audio through three static managers: plain 2D voices, three music stream slots
 * and 32 positional voices. Play calls find an idle voice by file name, place 3D voices at their
 * offset from the stored centre divided by a scale, and give them the current sound volume. Music
 * calls only change the per-slot records in m_music. Update then steps those records once a frame,
 * pushes each fading slot's volume to its stream, and stops slots that have faded to silence.
 * Muting zeroes both volumes and keeps the old ones in the saved fields until RestoreVolume.
 */
#include "engine/sound/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"

namespace {

// Negative input gives 0 and anything above 1 gives 1. NaN fails the >= test and also gives 0.
float ClampVolume(float volume) { return volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f; }

// The game clock in seconds (the application clock when there is no game clock).
float CurrentSeconds() {
    const CTimer* timer = CTimer::InstancePtr();
    // With no timer instance the application milliseconds are used, e.g. 2500 ms gives 2.5 s.
    return timer ? timer->GetCurrentSecond() : static_cast<float>(GetAppMilliseconds()) / 1000.0f;
}

// %.*s takes its precision as an int, so the size is narrowed here.
int NameLength(std::string_view name) { return static_cast<int>(name.size()); }

}  // namespace

// Linear below 0.1, else a power curve: 1.0 gives 1.0, 0.5 gives about 0.316, 0.1 gives about
// 0.126, while 0.09 stays 0.09.
float ConvertVolumeCurve(float ratio) { return ratio < 0.1f ? ratio : std::pow(10.0f, ratio - 1.0f); }

// Grade 5 gives 1.0, grade 3 gives 10^-0.4 (about 0.398), grade 1 gives about 0.158, and grade 0
// gives 0.
float ConvertGradeVolume(int grade) { return ConvertVolumeCurve(static_cast<float>(grade) / 5.0f); }

CSoundManager2D CSoundManager::ms_soundManager2D;
CSoundManagerStream CSoundManager::ms_soundManagerStream;
CSoundManager3D CSoundManager::ms_soundManager3D;

CSoundManager::CSoundManager() = default;
CSoundManager::~CSoundManager() = default;

bool CSoundManager::Create() {
    // Order 2D, stream, 3D; the first failure returns at once, so the managers after it stay
    // unstarted.
    if (!ms_soundManager2D.Initialize()) {
        Tracen("CSoundManager::Create - Sound2D::Initialize - FAILURE");
        return false;
    }
    if (!ms_soundManagerStream.Initialize()) {
        Tracen("CSoundManager::Create - SoundStream::Initialize - FAILURE");
        return false;
    }
    if (!ms_soundManager3D.Initialize()) {
        Tracen("CSoundManager::Create - Sound3D::Initialize - FAILURE");
        return false;
    }
    return true;
}

void CSoundManager::PrepareCreate() {
    // Hands the same mix rate, bits and channels that the 2D and stream managers later pass when
    // they open the driver.
    sound::PrepareDigitalDriver(CSoundBase::kMixRate, CSoundBase::kMixBits, CSoundBase::kMixChannels);
}

void CSoundManager::Destroy() {
    // The 2D manager goes last because its Destroy is the one that closes the digital driver; the
    // stream manager only stops its streams.
    ms_soundManagerStream.Destroy();
    ms_soundManager3D.Destroy();
    ms_soundManager2D.Destroy();
}

void CSoundManager::SetPosition(float x, float y, float z) {
    // Only stored; PlaceSound subtracts this centre from every 3D position, while the listener
    // itself stays at the origin.
    m_centerX = x;
    m_centerY = y;
    m_centerZ = z;
}

void CSoundManager::SetListenerDirection(float frontX, float frontY, float frontZ, float upX, float upY, float upZ) {
    ms_soundManager3D.SetListenerOrientation(frontX, frontY, frontZ, upX, upY, upZ);
}

void CSoundManager::Update() {
    // The listener is pinned to the origin each frame because sounds are already placed relative
    // to the centre.
    ms_soundManager3D.SetListenerPosition(0.0f, 0.0f, 0.0f);
    for (uint32_t slot = 0; slot < kMusicSlotCount; ++slot) {
        SMusicInstance& music = m_music[slot];
        switch (music.state) {
            case MUSIC_STATE_FADE_IN:
                // Example: from 0 at speed 0.016 with music volume 1.0, the volume reaches 1.008
                // on the 63rd update, is clamped to 1.0 and the slot turns to PLAY. A
                // PlayMusicFile slot starts at the music volume with speed 0, so it turns to PLAY
                // on its first update.
                music.volume += music.fadeSpeed;
                if (music.volume >= m_musicVolume) {
                    music.volume = m_musicVolume;
                    music.state = MUSIC_STATE_PLAY;
                    music.fadeSpeed = 0.0f;
                }
                break;
            case MUSIC_STATE_FADE_OUT:
                music.volume -= music.fadeSpeed;
                if (music.volume <= 0.0f) {
                    music.volume = 0.0f;
                    music.fadeSpeed = 0.0f;
                    music.state = MUSIC_STATE_OFF;
                    // StopMusic clears the record, which makes the slot free again for
                    // FadeInMusic; the line after the switch then sets the stopped stream to 0.
                    StopMusic(slot);
                }
                break;
            case MUSIC_STATE_FADE_LIMIT_OUT:
                music.volume -= music.fadeSpeed;
                // If the limit is above the current volume, the first update snaps the volume up
                // to the limit.
                if (music.volume <= music.limitVolume) {
                    music.volume = music.limitVolume;
                    music.state = MUSIC_STATE_PLAY;
                    music.fadeSpeed = 0.0f;
                }
                break;
            default:
                // PLAY and OFF slots skip the volume call below, so a playing stream keeps
                // whatever SetMusicVolume last gave it.
                continue;  // free or playing: the stream keeps its volume
        }
        SetMusicSlotVolume(slot, music.volume);
    }
    // The music streams are refilled here, once a frame.
    sound::GetSystem().Update();
}

void CSoundManager::SetSoundVolume(float volume) {
    if (m_muted) {
        // While muted the value is stored raw, unclamped, and RestoreVolume clamps it when it is
        // applied.
        m_savedSoundVolume = volume;
        return;
    }
    m_soundVolume = ClampVolume(volume);
    m_savedSoundVolume = m_soundVolume;
}

void CSoundManager::SetMusicVolume(float volume) {
    if (m_muted) {
        m_savedMusicVolume = volume;
        return;
    }
    m_musicVolume = ClampVolume(volume);
    m_savedMusicVolume = m_musicVolume;
    for (uint32_t slot = 0; slot < kMusicSlotCount; ++slot) {
        SMusicInstance& music = m_music[slot];
        // Fading-out slots keep fading toward silence. Playing, fading-in and limit slots all jump
        // to the new volume; a limit slot keeps its state and fades from there toward its limit
        // again.
        if (music.state == MUSIC_STATE_OFF || music.state == MUSIC_STATE_FADE_OUT) continue;
        music.volume = m_musicVolume;
        SetMusicSlotVolume(slot, music.volume);
    }
}

void CSoundManager::SaveVolume() {
    if (m_muted) return;
    const float musicVolume = m_musicVolume;
    const float soundVolume = m_soundVolume;
    // m_muted is still false here, so these calls really set both volumes to 0. They also
    // overwrite the saved fields with 0, which is why the old values are written back afterwards
    // and only then is muting switched on.
    SetMusicVolume(0.0f);
    SetSoundVolume(0.0f);
    m_savedMusicVolume = musicVolume;
    m_savedSoundVolume = soundVolume;
    m_muted = true;
}

void CSoundManager::RestoreVolume() {
    // Cleared first, because while muted the setters would only store the values instead of
    // applying them.
    m_muted = false;
    SetMusicVolume(m_savedMusicVolume);
    SetSoundVolume(m_savedSoundVolume);
}

bool CSoundManager::GetSoundInstance2D(std::string_view fileName, ISoundInstance** instance) {
    *instance = ms_soundManager2D.GetInstance(fileName);
    return *instance != nullptr;
}

bool CSoundManager::GetSoundInstance3D(std::string_view fileName, ISoundInstance** instance) {
    // A -1 index (no idle voice, or a failed load) maps to null, so the call answers false.
    const int32_t index = ms_soundManager3D.GetInstance(fileName);
    *instance = ms_soundManager3D.GetInstanceByIndex(index);
    return *instance != nullptr;
}

void CSoundManager::PlaceSound(ISoundInstance& instance, float x, float y, float z, float scale) const {
    // Example: x 1200 with centre x 200 and scale 200 gives 5 listener units; a scale of 0 is not
    // checked.
    instance.SetPosition((x - m_centerX) / scale, (y - m_centerY) / scale, (z - m_centerZ) / scale);
}

void CSoundManager::PlaySound2D(std::string_view fileName) {
    // A zero sound volume returns before any voice is taken, so muting leaves voices idle instead
    // of playing them silently.
    if (m_soundVolume == 0.0f) return;
    ISoundInstance* instance = nullptr;
    if (!GetSoundInstance2D(fileName, &instance)) return;
    instance->SetVolume(m_soundVolume);
    instance->Play(1);
}

void CSoundManager::PlaySound3D(float x, float y, float z, std::string_view fileName, uint32_t loops) {
    if (m_soundVolume == 0.0f) return;
    // The index is used only to reach the voice here; unlike the ambience call, nothing is
    // returned to the caller.
    CSoundInstance3D* instance = ms_soundManager3D.GetInstanceByIndex(ms_soundManager3D.GetInstance(fileName));
    if (!instance) return;
    PlaceSound(*instance, x, y, z, m_soundScale);
    instance->SetVolume(m_soundVolume);
    instance->Play(loops, 0);
}

int32_t CSoundManager::PlayAmbienceSound3D(float x, float y, float z, std::string_view fileName, uint32_t loops) {
    if (m_soundVolume == 0.0f) return -1;
    const int32_t index = ms_soundManager3D.GetInstance(fileName);
    CSoundInstance3D* instance = ms_soundManager3D.GetInstanceByIndex(index);
    if (!instance) return -1;
    // Ambience uses its own scale (1000 by default against 200), so the same world offset sits
    // five times closer to the listener.
    PlaceSound(*instance, x, y, z, m_ambienceSoundScale);
    instance->SetVolume(m_soundVolume);
    instance->Play(loops, 0);
    return index;
}

void CSoundManager::PlayCharacterSound3D(float x, float y, float z, std::string_view fileName, bool checkLimits) {
    if (m_soundVolume == 0.0f) return;
    if (checkLimits) {
        const float dx = x - m_centerX;
        const float dy = y - m_centerY;
        // Only the ground plane counts and z is ignored. Example: dx 3000 and dy 4000 give
        // 25,000,000, which is not greater than 5000², so the sound plays; dx 3001 drops it.
        if (dx * dx + dy * dy > kCharacterSoundMaxDistance * kCharacterSoundMaxDistance) return;
        const float now = CurrentSeconds();
        // The map's transparent comparator lets the string_view be looked up without building a
        // std::string.
        const auto last = m_playTimes.find(fileName);
        if (last != m_playTimes.end()) {
            // A dropped repeat does not move the stored time, so a sound asked for every 0.2 s
            // plays at 0, 0.4, 0.8 and so on.
            if (now - last->second < kCharacterSoundMinSeconds) return;
            last->second = now;
        } else {
            // The time is recorded before a voice is sought, so a call that finds no idle voice
            // still blocks repeats for 0.3 s. The map gains one entry per distinct file name.
            m_playTimes.emplace(std::string(fileName), now);
        }
    }
    ISoundInstance* instance = nullptr;
    if (!GetSoundInstance3D(fileName, &instance)) return;
    PlaceSound(*instance, x, y, z, m_soundScale);
    instance->SetVolume(m_soundVolume);
    instance->Play(1, 0);
}

void CSoundManager::SetSoundVolume3D(int32_t index, float volume) {
    if (CSoundInstance3D* instance = ms_soundManager3D.GetInstanceByIndex(index)) instance->SetVolume(volume);
}

void CSoundManager::StopSound3D(int32_t index) {
    if (CSoundInstance3D* instance = ms_soundManager3D.GetInstanceByIndex(index)) instance->Stop();
}

void CSoundManager::StopAllSound3D() {
    // Every index from 0 to 31 is stopped, idle or not.
    for (int32_t index = 0; index < static_cast<int32_t>(CSoundManager3D::kInstanceCount); ++index) StopSound3D(index);
}

void CSoundManager::UpdateSoundData(float x, float y, float z, uint32_t frame, const TSoundDataVector& entries,
                                    bool checkLimits) {
    for (const SSoundDataEntry& entry : entries)
        if (entry.frame == frame) PlayCharacterSound3D(x, y, z, entry.soundFileName, checkLimits);
}

uint32_t CSoundManager::GetMusicKey(std::string_view fileName) {
    std::string normalized;
    // Keys come from the normalised path, so two spellings that normalise alike find the same
    // slot.
    NormalizePathCopy(fileName, normalized);
    return GetCaseCRC32(normalized.data(), normalized.size());
}

bool CSoundManager::GetMusicIndex(std::string_view fileName, uint32_t& slot) const {
    const uint32_t key = GetMusicKey(fileName);
    for (uint32_t i = 0; i < kMusicSlotCount; ++i) {
        // OFF slots are skipped even though StopMusic zeroes their key, so a stale key never
        // matches.
        if (m_music[i].state == MUSIC_STATE_OFF || m_music[i].key != key) continue;
        slot = i;
        return true;
    }
    return false;
}

void CSoundManager::SetMusicSlotVolume(uint32_t slot, float volume) {
    if (CSoundInstanceStream* instance = ms_soundManagerStream.GetInstance(slot)) instance->SetVolume(volume);
}

void CSoundManager::PlayMusic(uint32_t slot, std::string_view fileName, float volume, float fadeSpeed) {
    if (slot >= kMusicSlotCount) return;
    // On failure the slot's record and stream stay as they were, and no state changes.
    if (!ms_soundManagerStream.SetInstance(slot, fileName)) {
        TraceError("CSoundManager::PlayMusic - Failed to load stream sound : %.*s", NameLength(fileName),
                   fileName.data());
        return;
    }
    CSoundInstanceStream* instance = ms_soundManagerStream.GetInstance(slot);
    if (!instance) {
        TraceError("CSoundManager::PlayMusic - There is no stream sound instance : %.*s", NameLength(fileName),
                   fileName.data());
        return;
    }
    instance->SetVolume(volume);
    // The stream starts at the given volume at once; the fade is driven only by Update.
    instance->Play(0, 0);
    SMusicInstance& music = m_music[slot];
    music.volume = volume;
    music.fadeSpeed = fadeSpeed;
    // Always FADE_IN, even at speed 0; the record is written only after the stream has started, so
    // a failed open leaves the slot free.
    music.state = MUSIC_STATE_FADE_IN;
    music.key = GetMusicKey(fileName);
}

// Replaces whatever slot 0 held, even a slot in the middle of a fade.
void CSoundManager::PlayMusicFile(std::string_view fileName) { PlayMusic(0, fileName, m_musicVolume, 0.0f); }

void CSoundManager::FadeInMusic(std::string_view fileName, float fadeSpeed) {
    uint32_t slot = 0;
    if (GetMusicIndex(fileName, slot)) {
        // The slot resumes fading in from its current volume, e.g. from 0.4 part-way through a
        // fade-out, and is not restarted.
        m_music[slot].state = MUSIC_STATE_FADE_IN;
        m_music[slot].fadeSpeed = fadeSpeed;
        return;
    }
    // Slots already in use only start fading out and stay busy, so with all three in use no free
    // slot is found and nothing starts.
    FadeOutAllMusic();
    for (uint32_t i = 0; i < kMusicSlotCount; ++i) {
        if (m_music[i].state != MUSIC_STATE_OFF) continue;
        // A crossfade: e.g. slot 0 fades out at 0.01 per update while the new file rises from 0 in
        // slot 1.
        PlayMusic(i, fileName, 0.0f, fadeSpeed);
        return;
    }
}

void CSoundManager::FadeOutMusic(std::string_view fileName, float fadeSpeed) {
    uint32_t slot = 0;
    if (!GetMusicIndex(fileName, slot)) {
        TracenFormat("FadeOutMusic: %.*s - ERROR NOT EXIST", NameLength(fileName), fileName.data());
        return;
    }
    m_music[slot].state = MUSIC_STATE_FADE_OUT;
    m_music[slot].fadeSpeed = fadeSpeed;
}

void CSoundManager::FadeLimitOutMusic(std::string_view fileName, float limitRatio, float fadeSpeed) {
    uint32_t slot = 0;
    if (!GetMusicIndex(fileName, slot)) {
        TracenFormat("FadeOutMusic: %.*s - ERROR NOT EXIST", NameLength(fileName), fileName.data());
        return;
    }
    m_music[slot].state = MUSIC_STATE_FADE_LIMIT_OUT;
    // The limit is an absolute volume from ConvertVolumeCurve and is not scaled by the music
    // volume; ratio 0.5 gives about 0.316, reached from 1.0 at 0.016 per update after 43 updates.
    m_music[slot].limitVolume = ConvertVolumeCurve(limitRatio);
    m_music[slot].fadeSpeed = fadeSpeed;
}

void CSoundManager::FadeOutAllMusic() {
    for (SMusicInstance& music : m_music) {
        if (music.state == MUSIC_STATE_OFF) continue;
        music.state = MUSIC_STATE_FADE_OUT;
        // A fixed speed: a slot at 1.0 reaches silence and is stopped after 100 updates.
        music.fadeSpeed = 0.01f;
    }
}

void CSoundManager::StopMusic(uint32_t slot) {
    if (slot >= kMusicSlotCount) return;
    CSoundInstanceStream* instance = ms_soundManagerStream.GetInstance(slot);
    // A null voice happens only for an out-of-range slot, and then the record is left untouched.
    if (!instance) return;
    instance->Stop();
    SMusicInstance& music = m_music[slot];
    // Key 0 and OFF mark the slot free for FadeInMusic and invisible to GetMusicIndex.
    music.key = 0;
    music.state = MUSIC_STATE_OFF;
    music.volume = 0.0f;
    music.fadeSpeed = 0.0f;
}
