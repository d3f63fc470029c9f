/*
 * Shared base of the sound manager tests: a recording sound system stands in for the sound layer
 * and logs each call as text, "Name handle arguments". SetUp installs that system, serves files
 * from the pack, takes the timer off real time, creates the manager and then clears the log, so
 * each test sees only its own calls. The helpers filter the log and split its lines into handle
 * and arguments.
 */
#pragma once
// The sound manager over the recording sound system, its files served from an in-memory pack:
// "sound/a.wav", "sound/b.wav" (short PCM tones), "sound/c.wav" (IMA ADPCM), "sound/d.mp3",
// "sound/e.ogg" (a kind that is refused) and the music "bgm/one.wav", "bgm/two.wav",
// "bgm/three.wav", "bgm/four.wav".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/Timer.h"
#include "engine/sound/SoundData.h"
#include "engine/sound/SoundManager.h"
#include "platform/sound/Sound.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/SoundFiles.h"

namespace soundtest {

// Returns a tone file of the given kind as bytes for the pack; frames defaults to 4410, and
// SoundEntries gives b.wav half that and d.mp3 11025.
inline std::string Tone(testsupport::SoundFileKind kind, uint32_t frames = 4410, uint16_t channels = 1) {
    const std::vector<int16_t> samples = testsupport::ToneSamples(frames, channels, 44100, 440.0, 8000.0);
    const std::vector<uint8_t> bytes = testsupport::WriteSoundFile(kind, channels, 44100, samples);
    return std::string(bytes.begin(), bytes.end());
}

inline testsupport::PackedFiles::TEntries SoundEntries() {
    using testsupport::SoundFileKind;
    return {
        {"sound/a.wav", Tone(SoundFileKind::Pcm16Wav)},    {"sound/b.wav", Tone(SoundFileKind::Pcm16Wav, 2205)},
        {"sound/c.wav", Tone(SoundFileKind::ImaAdpcmWav)}, {"sound/d.mp3", Tone(SoundFileKind::Mp3, 11025)},
        {"sound/e.ogg", Tone(SoundFileKind::OggVorbis)},   {"bgm/one.wav", Tone(SoundFileKind::Pcm16Wav)},
        {"bgm/two.wav", Tone(SoundFileKind::Pcm16Wav)},    {"bgm/three.wav", Tone(SoundFileKind::Pcm16Wav)},
        {"bgm/four.wav", Tone(SoundFileKind::Pcm16Wav)},
    };
}

class SoundManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(packs.IsReady());
        sound::SetSystem(&system);
        CSoundData::SetPackMode();
        timer.SetRealTimeMode(false);
        ASSERT_TRUE(manager.Create());
        system.ClearCalls();
    }
    void TearDown() override {
        // The manager is destroyed while the recording system is still installed, so its closing
        // calls are logged.
        manager.Destroy();
        sound::SetSystem(nullptr);
    }

    const std::vector<std::string>& Calls() const { return system.Calls(); }
    // The recorded calls that begin with the text.
    std::vector<std::string> CallsStarting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : Calls())
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        return found;
    }
    bool WasCalled(const std::string& call) const {
        return std::find(Calls().begin(), Calls().end(), call) != Calls().end();
    }
    // The arguments of a recorded call after its handle: "SetSamplePosition 7 1 2 3" gives "1 2 3".
    static std::string ArgumentsAfterHandle(const std::string& call) {
        const size_t name = call.find(' ');
        // Without a second space, as in "Shutdown" or "StartSample 7", the result is empty.
        const size_t handle = name == std::string::npos ? name : call.find(' ', name + 1);
        return handle == std::string::npos ? std::string() : call.substr(handle + 1);
    }
    // The handle of a recorded call.
    static uint32_t HandleOf(const std::string& call) {
        const size_t name = call.find(' ');
        // "StartSample 7" gives 7; a call with no space gives 0, and std::stoul throws if no
        // number follows the name.
        return name == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(call.substr(name + 1)));
    }
    static std::string Id(sound::Sample sample) { return std::to_string(sample.id); }
    static std::string Id(sound::Stream stream) { return std::to_string(stream.id); }

    static CSoundManager2D& Manager2D() { return CSoundManager::GetManager2D(); }
    static CSoundManager3D& Manager3D() { return CSoundManager::GetManager3D(); }
    static CSoundManagerStream& ManagerStream() { return CSoundManager::GetManagerStream(); }
    sound::Stream MusicStream(uint32_t slot) { return ManagerStream().GetInstance(slot)->GetStream(); }

    // Declared before manager, so the pack is built before the manager and outlives it.
    testsupport::PackedFiles packs{SoundEntries()};
    sound::RecordingSystem system;
    CTimer timer;
    CSoundManager manager;
};

}  // namespace soundtest
