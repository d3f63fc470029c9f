#pragma once
// Sound files for the tests of the sound layers, written in memory with libsndfile, and a set of
// in-memory files served to the sound layer through its file callbacks.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

enum class SoundFileKind { Pcm16Wav, Pcm8Wav, ImaAdpcmWav, MsAdpcmWav, Mp3, OggVorbis };

// Interleaved 16-bit samples of a sine tone; the channels after the first are scaled by the
// channel gains (1 when none is given for a channel).
std::vector<int16_t> ToneSamples(uint32_t frames, uint16_t channels, uint32_t rate, double frequency, double amplitude,
                                 const std::vector<double>& channelGains = {});

// The whole file of that kind holding the samples; empty when libsndfile refuses. MP3 files are
// mono only: libsndfile 1.2.0 mixes the channels of the stereo ones it writes.
std::vector<uint8_t> WriteSoundFile(SoundFileKind kind, uint16_t channels, uint32_t rate,
                                    const std::vector<int16_t>& samples);

// Serves files by name through sound::SetFileCallbacks while it lives (one at a time). Reads
// past the end return only the rest, as the game's pack files do.
class MemorySoundFiles {
public:
    MemorySoundFiles();
    ~MemorySoundFiles();
    MemorySoundFiles(const MemorySoundFiles&) = delete;
    MemorySoundFiles& operator=(const MemorySoundFiles&) = delete;

    void Add(const std::string& name, std::vector<uint8_t> bytes);
    // Files opened and not closed yet.
    int OpenCount() const;
};

}  // namespace testsupport
