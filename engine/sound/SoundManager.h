#pragma once
// The game's sound: music in three streamed slots that fade in, fade out and fade down to a
// limit; one-shot 2D sounds; 3D sounds placed relative to a centre the application moves with
// the view (the listener stays at the origin); character sounds limited by distance and
// repetition; the music and sound volumes, muted while the window is inactive.
//
// One object, a member of the application. Create starts the plain, stream and positional
// managers in that order; Update runs once a frame after the centre and the listener direction
// were set, and also refills the music streams, without which music stops.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/base/Singleton.h"
#include "engine/sound/SoundManager2D.h"
#include "engine/sound/SoundManager3D.h"
#include "engine/sound/SoundManagerStream.h"
#include "engine/sound/SoundScript.h"

// x below 0.1, else 10^(x - 1): a ratio of the volume control to a volume.
float ConvertVolumeCurve(float ratio);
// The volume of a grade 0..5: ConvertVolumeCurve(grade / 5).
float ConvertGradeVolume(int grade);

class CSoundManager : public CSingleton<CSoundManager> {
public:
    enum EMusicState : int32_t {
        MUSIC_STATE_OFF = 0,
        MUSIC_STATE_PLAY = 1,
        MUSIC_STATE_FADE_IN = 2,
        MUSIC_STATE_FADE_OUT = 3,
        MUSIC_STATE_FADE_LIMIT_OUT = 4,
    };
    struct SMusicInstance {
        uint32_t key = 0;  // GetCaseCRC32 of the normalised file name
        int32_t state = MUSIC_STATE_OFF;
        float volume = 0.0f;
        float limitVolume = 0.0f;
        float fadeSpeed = 0.0f;  // volume change per update
    };
    static constexpr uint32_t kMusicSlotCount = CSoundManagerStream::kInstanceCount;
    // Character sounds farther than this on the ground, or repeated within the interval, are
    // dropped when limits are checked.
    static constexpr float kCharacterSoundMaxDistance = 5000.0f;
    static constexpr float kCharacterSoundMinSeconds = 0.3f;
    static constexpr float kDefaultFadeSpeed = 0.016f;

    CSoundManager();
    ~CSoundManager() override;

    // False, with a line in the general log, when a manager fails to start; the later ones are
    // then not started. Sounds of a manager that did not start find no voice and do nothing.
    bool Create();
    void Destroy();
    // Starts opening the audio device for the Create to come on a worker thread (its mixing
    // context takes tens of milliseconds to make), so that it opens while the program does
    // other work.
    static void PrepareCreate();

    // The listener: the centre 3D sounds are placed relative to, and the direction it faces.
    void SetPosition(float x, float y, float z);
    void SetListenerDirection(float frontX, float frontY, float frontZ, float upX, float upY, float upZ);
    void Update();

    // World units per listener unit, of 3D sounds and of ambience sounds.
    void SetSoundScale(float scale) { m_soundScale = scale; }
    void SetAmbienceSoundScale(float scale) { m_ambienceSoundScale = scale; }

    // Clamped to 0..1; while muted only remembered for RestoreVolume (unclamped).
    void SetSoundVolume(float volume);
    void SetSoundVolumef(float ratio) { SetSoundVolume(ConvertVolumeCurve(ratio)); }
    void SetSoundVolumeGrade(int grade) { SetSoundVolume(ConvertGradeVolume(grade)); }
    // Also sets every slot that plays or fades in or down to the new volume at once.
    void SetMusicVolume(float volume);
    float GetSoundVolume() const { return m_soundVolume; }
    float GetMusicVolume() const { return m_musicVolume; }
    // Mutes, remembering the volumes (nothing when muted already); RestoreVolume gives them
    // back.
    void SaveVolume();
    void RestoreVolume();
    bool IsMuted() const { return m_muted; }

    bool GetSoundInstance2D(std::string_view fileName, ISoundInstance** instance);
    bool GetSoundInstance3D(std::string_view fileName, ISoundInstance** instance);
    // Each does nothing (answers -1) while the sound volume is 0 or no voice is idle.
    void PlaySound2D(std::string_view fileName);
    void PlaySound3D(float x, float y, float z, std::string_view fileName, uint32_t loops = 1);
    // The voice's index, kept by ambience areas to fade and stop their loops.
    int32_t PlayAmbienceSound3D(float x, float y, float z, std::string_view fileName, uint32_t loops = 1);
    void PlayCharacterSound3D(float x, float y, float z, std::string_view fileName, bool checkLimits = true);
    // Nothing for an index outside 0..31.
    void SetSoundVolume3D(int32_t index, float volume);
    void StopSound3D(int32_t index);
    // The 32 positional voices; music and 2D sounds go on.
    void StopAllSound3D();
    // Plays, as character sounds, every entry of a converted list whose frame is the given one.
    void UpdateSoundData(float x, float y, float z, uint32_t frame, const TSoundDataVector& entries, bool checkLimits);

    // Opens the file as the slot's stream and starts it looping at the volume, fading in at
    // the speed; logged and nothing else when it cannot be opened. Slots 0..2.
    void PlayMusic(uint32_t slot, std::string_view fileName, float volume, float fadeSpeed);
    // Slot 0 at the music volume, no fade.
    void PlayMusicFile(std::string_view fileName);
    // The file's slot fades in again when it plays; otherwise every slot fades out and the
    // file starts from silence in the first free slot (none free: nothing starts).
    void FadeInMusic(std::string_view fileName, float fadeSpeed = kDefaultFadeSpeed);
    void FadeOutMusic(std::string_view fileName, float fadeSpeed = kDefaultFadeSpeed);
    void FadeLimitOutMusic(std::string_view fileName, float limitRatio, float fadeSpeed = kDefaultFadeSpeed);
    void FadeOutAllMusic();
    void StopMusic(uint32_t slot);
    // The first slot in use playing the file.
    bool GetMusicIndex(std::string_view fileName, uint32_t& slot) const;
    // A free slot's record for a slot above 2.
    const SMusicInstance& GetMusicInstance(uint32_t slot) const {
        static const SMusicInstance kFree;
        return slot < kMusicSlotCount ? m_music[slot] : kFree;
    }

    // The static managers beneath, which live for the whole program.
    static CSoundManager2D& GetManager2D() { return ms_soundManager2D; }
    static CSoundManagerStream& GetManagerStream() { return ms_soundManagerStream; }
    static CSoundManager3D& GetManager3D() { return ms_soundManager3D; }

private:
    static uint32_t GetMusicKey(std::string_view fileName);
    // Places the voice at (position - centre) / scale.
    void PlaceSound(ISoundInstance& instance, float x, float y, float z, float scale) const;
    void SetMusicSlotVolume(uint32_t slot, float volume);

    static CSoundManager2D ms_soundManager2D;
    static CSoundManagerStream ms_soundManagerStream;
    static CSoundManager3D ms_soundManager3D;

    bool m_muted = false;
    float m_centerX = 0.0f;
    float m_centerY = 0.0f;
    float m_centerZ = 0.0f;
    float m_soundScale = 200.0f;
    float m_ambienceSoundScale = 1000.0f;
    float m_soundVolume = 1.0f;
    float m_musicVolume = 1.0f;
    float m_savedMusicVolume = 0.0f;
    float m_savedSoundVolume = 0.0f;
    std::array<SMusicInstance, kMusicSlotCount> m_music{};
    // The last start of each character sound, in game seconds.
    std::map<std::string, float, std::less<>> m_playTimes;
};
