/*
 * Makes sound test data and serves it to the sound code from memory. ToneSamples builds
 * interleaved sine samples, and WriteSoundFile encodes them with libsndfile through virtual I/O
 * callbacks onto a MemoryFile, with nothing written to disk. MemorySoundFiles installs
 * sound::FileCallbacks that open, seek, read and close named byte vectors held in the process-wide
 * g_served. Its constructor creates that set and its destructor resets the callbacks before
 * freeing it.
 */
#include "tests/support/SoundFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sound/Sound.h"

namespace testsupport {
namespace {

struct MemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? file->position
                                                 : static_cast<sf_count_t>(file->bytes.size());
    // A negative result clamps to 0; a position past the end is allowed, after which Read returns
    // 0 and Write grows the file.
    file->position = std::max<sf_count_t>(0, base + offset);
    return file->position;
}
sf_count_t Read(void* destination, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    // A position past the end leaves nothing to read, so `left` is 0 rather than negative.
    const sf_count_t left = std::max<sf_count_t>(0, static_cast<sf_count_t>(file->bytes.size()) - file->position);
    count = std::min(count, left);
    if (count > 0) std::memcpy(destination, file->bytes.data() + file->position, static_cast<size_t>(count));
    file->position += count;
    return count;
}
sf_count_t Write(const void* source, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const size_t end = static_cast<size_t>(file->position + count);
    // A write after seeking past the end grows the vector, and the gap is zero-filled.
    if (end > file->bytes.size()) file->bytes.resize(end);
    std::memcpy(file->bytes.data() + file->position, source, static_cast<size_t>(count));
    file->position += count;
    return count;
}
sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

int FormatOf(SoundFileKind kind) {
    switch (kind) {
        case SoundFileKind::Pcm16Wav:
            return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        case SoundFileKind::Pcm8Wav:
            return SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
        case SoundFileKind::ImaAdpcmWav:
            return SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM;
        case SoundFileKind::MsAdpcmWav:
            return SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM;
        case SoundFileKind::Mp3:
            return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        case SoundFileKind::OggVorbis:
            return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    }
    // Format 0 is not a valid libsndfile format, so opening with it fails and WriteSoundFile
    // returns empty.
    return 0;
}

// The served files; the callbacks are plain functions, so the set is one for the process.
struct Served {
    std::map<std::string, std::vector<uint8_t>> files;
    // Each handle maps to a pointer to its file's bytes and its read position; std::map nodes do
    // not move, so the pointer stays valid while other files are added.
    std::map<uint32_t, std::pair<const std::vector<uint8_t>*, uint32_t>> open;  // handle: file, position
    uint32_t nextHandle = 1;
};
Served* g_served = nullptr;

bool OpenFile(const char* name, uint32_t* handle) {
    auto it = g_served->files.find(name);
    if (it == g_served->files.end()) return false;
    *handle = g_served->nextHandle++;
    g_served->open[*handle] = {&it->second, 0};
    return true;
}
void CloseFile(uint32_t handle) { g_served->open.erase(handle); }
uint32_t SeekFile(uint32_t handle, int32_t offset, uint32_t origin) {
    auto it = g_served->open.find(handle);
    if (it == g_served->open.end()) return 0;
    const int64_t size = static_cast<int64_t>(it->second.first->size());
    const int64_t base = origin == 0 ? 0 : origin == 1 ? it->second.second : size;
    // Origin 0 is the start, 1 the current position, anything else the end. The result clamps to
    // [0, size]: a size of 100, origin 2 and offset -10 give 90.
    it->second.second = static_cast<uint32_t>(std::clamp<int64_t>(base + offset, 0, size));
    return it->second.second;
}
uint32_t ReadFile(uint32_t handle, void* buffer, uint32_t count) {
    auto it = g_served->open.find(handle);
    if (it == g_served->open.end()) return 0;
    const std::vector<uint8_t>& bytes = *it->second.first;
    const uint32_t position = it->second.second;
    // The clamp in SeekFile keeps the position at most the size, so this subtraction does not
    // wrap.
    const uint32_t copied = std::min<uint32_t>(count, static_cast<uint32_t>(bytes.size()) - position);
    if (copied > 0) std::memcpy(buffer, bytes.data() + position, copied);
    it->second.second += copied;
    return copied;
}

}  // namespace

std::vector<int16_t> ToneSamples(uint32_t frames, uint16_t channels, uint32_t rate, double frequency, double amplitude,
                                 const std::vector<double>& channelGains) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        // At rate 8000 and frequency 1000, frame 2 is at sin(pi/2), so its value is the full
        // amplitude.
        const double value = amplitude * std::sin(2.0 * M_PI * frequency * i / rate);
        for (uint16_t c = 0; c < channels; ++c) {
            // Channels without a gain use 1.0, so an empty list gives every channel the same
            // sample.
            const double gain = c < channelGains.size() ? channelGains[c] : 1.0;
            // Samples are interleaved frame by frame: frame i, channel c sits at i * channels + c.
            samples[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lround(value * gain));
        }
    }
    return samples;
}

std::vector<uint8_t> WriteSoundFile(SoundFileKind kind, uint16_t channels, uint32_t rate,
                                    const std::vector<int16_t>& samples) {
    // MP3 is written only in mono; any other channel count gives an empty result.
    if (kind == SoundFileKind::Mp3 && channels != 1) return {};
    SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
    MemoryFile file;
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = channels;
    info.format = FormatOf(kind);
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!out) return {};
    // Samples that do not fill a whole last frame are not written.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    const bool written = sf_writef_short(out, samples.data(), frames) == frames;
    sf_close(out);
    // sf_close runs first so the encoder finishes the file before its bytes are taken; a short
    // write gives an empty result.
    return written ? file.bytes : std::vector<uint8_t>{};
}

MemorySoundFiles::MemorySoundFiles() {
    g_served = new Served;
    sound::FileCallbacks callbacks;
    callbacks.open = OpenFile;
    callbacks.close = CloseFile;
    callbacks.seek = SeekFile;
    callbacks.read = ReadFile;
    sound::SetFileCallbacks(callbacks);
}

MemorySoundFiles::~MemorySoundFiles() {
    // The callbacks are reset before the set is freed, so the sound code can no longer reach
    // g_served.
    sound::SetFileCallbacks(sound::FileCallbacks{});
    delete g_served;
    g_served = nullptr;
}

void MemorySoundFiles::Add(const std::string& name, std::vector<uint8_t> bytes) {
    g_served->files[name] = std::move(bytes);
}

// Counts handles opened but not yet closed, so tests can check that the sound code closes every
// file it opens.
int MemorySoundFiles::OpenCount() const { return static_cast<int>(g_served->open.size()); }

}  // namespace testsupport
