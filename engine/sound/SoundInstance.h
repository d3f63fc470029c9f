#pragma once
// The voices of the sound managers: plain (2D) samples, positional (3D) samples and music
// streams, each over one handle of the sound layer. Every operation does nothing without a
// handle, so the voices of a manager that did not start stay silent.
//
// Positions, orientations and velocities are handed to the sound layer with z negated (its space is
// left-handed); the layer turns them back for its own mixer.
#include <cstdint>

#include "engine/sound/SoundBase.h"

class CSoundData;

class ISoundInstance : public CSoundBase {
public:
    ~ISoundInstance() override = default;

    // Takes a handle of the sound layer when none is held; true when one is held.
    virtual bool Initialize() = 0;
    // Releases the held sound and the handle.
    virtual void Destroy() = 0;
    // Loads the sound into the voice (Get on the data); false (logged) when it cannot.
    virtual bool SetSound(CSoundData* data) = 0;
    // loops: 0 forever, n times. interval: the positional voices start a file at most once in
    // that many milliseconds, across all voices; the others ignore it.
    virtual void Play(uint32_t loops = 1, uint32_t interval = 0) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    virtual void GetVolume(float& volume) = 0;
    // Clamped to 0..1.
    virtual void SetVolume(float volume) = 0;
    // Idle: never started, ended or played out.
    virtual bool IsDone() = 0;
    // Listener units; only positional voices are placed.
    virtual void SetPosition(float x, float y, float z) = 0;
    // The way the voice faces. Every voice sounds the same in all directions, so none uses it.
    virtual void SetOrientation(float frontX, float frontY, float frontZ, float upX, float upY, float upZ) = 0;
    // The direction scaled by the magnitude, in listener units per millisecond: a positional
    // voice moves along it by itself (at each update of the sound system) and its pitch follows
    // it; a new sound stops it. The other voices ignore it.
    virtual void SetVelocity(float x, float y, float z, float magnitude) = 0;
};

class CSoundInstance2D final : public ISoundInstance {
public:
    ~CSoundInstance2D() override = default;

    bool Initialize() override;
    void Destroy() override;
    bool SetSound(CSoundData* data) override;
    // Nothing without a loaded sound: a voice whose last file failed plays nothing.
    void Play(uint32_t loops, uint32_t interval) override;
    void Pause() override;
    void Resume() override;
    void Stop() override;
    void GetVolume(float& volume) override;
    void SetVolume(float volume) override;
    bool IsDone() override;
    void SetPosition(float, float, float) override {}
    void SetOrientation(float, float, float, float, float, float) override {}
    void SetVelocity(float, float, float, float) override {}

    sound::Sample GetSample() const { return m_sample; }
    CSoundData* GetSoundData() const { return m_data; }

private:
    sound::Sample m_sample;
    CSoundData* m_data = nullptr;
};

class CSoundInstance3D final : public ISoundInstance {
public:
    ~CSoundInstance3D() override = default;

    bool Initialize() override;
    void Destroy() override;
    bool SetSound(CSoundData* data) override;
    void Play(uint32_t loops, uint32_t interval) override;
    void Pause() override;
    void Resume() override;
    void Stop() override;
    void GetVolume(float& volume) override;
    void SetVolume(float volume) override;
    bool IsDone() override;
    void SetPosition(float x, float y, float z) override;
    void SetOrientation(float, float, float, float, float, float) override {}
    void SetVelocity(float x, float y, float z, float magnitude) override;

    sound::Sample GetSample() const { return m_sample; }
    CSoundData* GetSoundData() const { return m_data; }

private:
    sound::Sample m_sample;
    CSoundData* m_data = nullptr;
};

// A music voice; its stream is opened by the stream manager (SetStream).
class CSoundInstanceStream final : public ISoundInstance {
public:
    ~CSoundInstanceStream() override = default;

    bool Initialize() override { return true; }
    void Destroy() override;
    bool SetSound(CSoundData*) override { return true; }
    // Takes an opened stream; a stream held before is closed first, so it cannot play on
    // out of reach.
    void SetStream(sound::Stream stream);
    sound::Stream GetStream() const { return m_stream; }

    void Play(uint32_t loops, uint32_t interval) override;
    void Pause() override;
    void Resume() override;
    // Closes the stream.
    void Stop() override;
    void GetVolume(float& volume) override;
    void SetVolume(float volume) override;
    // True without an open stream.
    bool IsDone() override;
    void SetPosition(float, float, float) override {}
    void SetOrientation(float, float, float, float, float, float) override {}
    void SetVelocity(float, float, float, float) override {}

private:
    sound::Stream m_stream;
};
