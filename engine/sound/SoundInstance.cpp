/*
 * Implements the three kinds of voice. The 2D and 3D voices each hold a sound::Sample and the
 * CSoundData they play, and keep one Get on that data until the sound is replaced or the voice is
 * destroyed. Stream voices hold a sound::Stream that is opened elsewhere. Initialize allocates the
 * handle, SetSound loads the file image into it, and Play sets the loop count and starts it. A 3D
 * voice also skips a start that comes too soon after the last start of the same file.
 */
#include "engine/sound/SoundInstance.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/sound/SoundData.h"

namespace {

// Not a number counts as 0.
float ClampVolume(float volume) { return volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f; }

// Logs the sound layer's last error together with the file name.
void ReportSetSoundFailure(const CSoundData& data) { TraceError("%s: %s", sound::LastError(), data.GetFileName()); }

}  // namespace

bool CSoundInstance2D::Initialize() {
    // A voice that already holds a sample keeps it.
    if (!m_sample) m_sample = sound::GetSystem().AllocateSample(ms_driver);
    return static_cast<bool>(m_sample);
}

void CSoundInstance2D::Destroy() {
    // The use on the data is given back before the sample is released.
    if (m_data) {
        m_data->Release();
        m_data = nullptr;
    }
    if (m_sample) sound::GetSystem().ReleaseSample(m_sample);
    m_sample = {};
}

bool CSoundInstance2D::SetSound(CSoundData* data) {
    if (!data) return false;
    // Get takes a use even when it answers null; it is kept below or given back.
    const void* image = data->Get();
    // Refused or not, the voice lets go of what it held: it plays this sound or nothing.
    const bool loaded = image && m_sample && sound::GetSystem().SetSampleImage(m_sample, image, data->GetSize());
    // When the same data is set again, Get added one use and this call removes one, so the voice
    // still holds exactly one.
    if (m_data) m_data->Release();
    if (loaded) {
        m_data = data;
        return true;
    }
    // On failure the new use is returned as well, keeping the count balanced.
    data->Release();
    m_data = nullptr;
    ReportSetSoundFailure(*data);
    return false;
}

void CSoundInstance2D::Play(uint32_t loops, uint32_t) {
    if (!m_data) return;
    sound::System& system = sound::GetSystem();
    system.SetSampleLoopCount(m_sample, loops);
    system.StartSample(m_sample);
}

void CSoundInstance2D::Pause() { sound::GetSystem().StopSample(m_sample); }
void CSoundInstance2D::Resume() { sound::GetSystem().ResumeSample(m_sample); }
// The voice keeps its sample, so it can play again.
void CSoundInstance2D::Stop() { sound::GetSystem().EndSample(m_sample); }
void CSoundInstance2D::GetVolume(float& volume) { volume = sound::GetSystem().GetSampleVolume(m_sample); }
void CSoundInstance2D::SetVolume(float volume) { sound::GetSystem().SetSampleVolume(m_sample, ClampVolume(volume)); }
// Only the Done status counts; any other status, such as paused, is not done.
bool CSoundInstance2D::IsDone() { return sound::GetSystem().GetSampleStatus(m_sample) == sound::Status::Done; }

bool CSoundInstance3D::Initialize() {
    // Allocated from the positional provider, not from the driver used by the 2D voices.
    if (!m_sample) m_sample = sound::GetSystem().Allocate3DSample(ms_provider);
    return static_cast<bool>(m_sample);
}

void CSoundInstance3D::Destroy() {
    if (m_data) {
        m_data->Release();
        m_data = nullptr;
    }
    if (m_sample) sound::GetSystem().ReleaseSample(m_sample);
    m_sample = {};
}

bool CSoundInstance3D::SetSound(CSoundData* data) {
    if (!data) return false;
    const void* image = data->Get();
    // Unlike the 2D voice, the old use is released before the load is checked; the net count is
    // the same.
    if (m_data) {
        m_data->Release();
        m_data = nullptr;
    }
    sound::System& system = sound::GetSystem();
    if (!image || !m_sample || !system.SetSampleImage(m_sample, image, data->GetSize())) {
        ReportSetSoundFailure(*data);
        data->Release();
        return false;
    }
    m_data = data;
    // Each new sound starts at the origin until SetPosition moves it.
    system.SetSamplePosition(m_sample, 0.0f, 0.0f, 0.0f);
    return true;
}

void CSoundInstance3D::Play(uint32_t loops, uint32_t interval) {
    if (!m_data) return;
    // The play time belongs to the file, so the interval holds across all voices.
    const uint32_t now = GetAppMilliseconds();
    // Unsigned subtraction stays correct across a wrap of the millisecond counter: a play time of
    // 4294967000 and a now of 200 give a difference of 496. An interval of 0 never blocks a start.
    if (now - m_data->GetPlayTime() < interval) return;
    m_data->SetPlayTime(now);
    sound::System& system = sound::GetSystem();
    system.SetSampleLoopCount(m_sample, loops);
    system.StartSample(m_sample);
}

void CSoundInstance3D::Pause() { sound::GetSystem().StopSample(m_sample); }
void CSoundInstance3D::Resume() { sound::GetSystem().ResumeSample(m_sample); }
void CSoundInstance3D::Stop() { sound::GetSystem().EndSample(m_sample); }
void CSoundInstance3D::GetVolume(float& volume) { volume = sound::GetSystem().GetSampleVolume(m_sample); }
void CSoundInstance3D::SetVolume(float volume) { sound::GetSystem().SetSampleVolume(m_sample, ClampVolume(volume)); }
bool CSoundInstance3D::IsDone() { return sound::GetSystem().GetSampleStatus(m_sample) == sound::Status::Done; }

void CSoundInstance3D::SetPosition(float x, float y, float z) {
    sound::GetSystem().SetSamplePosition(m_sample, x, y, -z);
}

// In the sound layer's space, like the position, so the voice moves the way it was sent.
void CSoundInstance3D::SetVelocity(float x, float y, float z, float magnitude) {
    // Example: direction (0, 0, 1) with magnitude 2 is handed over as (0, 0, -2).
    sound::GetSystem().SetSampleVelocity(m_sample, x * magnitude, y * magnitude, -z * magnitude);
}

void CSoundInstanceStream::Destroy() {
    if (m_stream) sound::GetSystem().CloseStream(m_stream);
    m_stream = {};
}

void CSoundInstanceStream::SetStream(sound::Stream stream) {
    // Setting the same stream again does not close it.
    if (m_stream && !(m_stream == stream)) sound::GetSystem().CloseStream(m_stream);
    m_stream = stream;
}

void CSoundInstanceStream::Play(uint32_t loops, uint32_t) {
    if (!m_stream) return;
    sound::System& system = sound::GetSystem();
    system.SetStreamLoopCount(m_stream, loops);
    system.StartStream(m_stream);
}

void CSoundInstanceStream::Pause() {
    if (m_stream) sound::GetSystem().PauseStream(m_stream, true);
}

void CSoundInstanceStream::Resume() {
    if (m_stream) sound::GetSystem().PauseStream(m_stream, false);
}

// Once stopped, the voice has no stream, so it cannot play again until SetStream and IsDone
// answers true.
void CSoundInstanceStream::Stop() { Destroy(); }

void CSoundInstanceStream::GetVolume(float& volume) {
    if (!m_stream) return;
    float right = 0.0f;
    // Only the left level is reported; the right one is discarded.
    sound::GetSystem().GetStreamVolumeLevels(m_stream, &volume, &right);
}

void CSoundInstanceStream::SetVolume(float volume) {
    if (!m_stream) return;
    const float clamped = ClampVolume(volume);
    // The same clamped level is set on both channels.
    sound::GetSystem().SetStreamVolumeLevels(m_stream, clamped, clamped);
}

bool CSoundInstanceStream::IsDone() {
    if (!m_stream) return true;
    const sound::Status status = sound::GetSystem().GetStreamStatus(m_stream);
    // A stream the sound layer no longer knows (Invalid) also counts as done.
    return status == sound::Status::Done || status == sound::Status::Invalid;
}
