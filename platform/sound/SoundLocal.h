#pragma once
// Insides of the sound layer shared by its backends and its fuzz target: the last error, byte
// sources (memory or the caller's file callbacks), the WAV and MP3 header checks, the
// libsndfile decoder, the motion of 3D samples and the feeds' format check. Nothing here knows
// OpenAL.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/Sound.h"

namespace sound::detail {

// Sets the text LastError answers.
void SetLastError(std::string text);
// The same, and one line to the error stream (the client's log): failures no caller reports.
void ReportError(std::string text);

// Rates the layer plays; images outside are refused.
inline constexpr uint32_t kMinRate = 1000;
inline constexpr uint32_t kMaxRate = 192000;

// Bytes read by position. ReadAt answers the bytes copied: fewer than asked at the end, 0 past
// it or on a failure.
class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t Size() const = 0;
    virtual size_t ReadAt(uint64_t offset, void* destination, size_t count) = 0;
    // All count bytes, or false.
    bool ReadExact(uint64_t offset, void* destination, size_t count) {
        return ReadAt(offset, destination, count) == count;
    }
};

class MemorySource final : public Source {
public:
    MemorySource(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}
    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* destination, size_t count) override;

private:
    const uint8_t* m_data;
    size_t m_size;
};

// A file opened through the caller's callbacks; closed with the object.
class CallbackSource final : public Source {
public:
    // Null (LastError set) without callbacks, when the file does not open, or when it reports a
    // size it cannot seek within.
    static std::unique_ptr<CallbackSource> Open(const char* name);
    ~CallbackSource() override;
    uint64_t Size() const override { return m_size; }
    size_t ReadAt(uint64_t offset, void* destination, size_t count) override;

private:
    CallbackSource(const FileCallbacks& callbacks, uint32_t handle, uint32_t size)
        : m_callbacks(callbacks), m_handle(handle), m_size(size) {}
    FileCallbacks m_callbacks;
    uint32_t m_handle;
    uint32_t m_size;
    uint32_t m_position = 0;
    bool m_positionKnown = true;  // false after a failed seek or read: the next read seeks
};

// The header fields of a RIFF WAVE file and where its sound data lies. The data size is cut to
// the bytes the file holds (writers that stream leave it unset or too large).
struct WaveLayout {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0;
};
// False when the source is not a RIFF WAVE file with a "fmt " and a "data" chunk.
bool ReadWaveLayout(Source& source, WaveLayout* layout);

FileType DetectFileType(Source& source);

// A PCM WAV image's sound data, as it lies in the image.
struct PcmView {
    const uint8_t* data = nullptr;
    uint32_t frames = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;  // 8 (unsigned) or 16 (signed)
    uint32_t rate = 0;
};
// False (LastError set) for anything but a playable PCM WAV image with at least one frame.
bool ParsePcmImage(const void* image, uint32_t size, PcmView* view);

// 16-bit frames of a view: as they are, or mixed down to one channel (the mean of the two).
std::vector<int16_t> ToPcm16(const PcmView& view, bool mono);

// A 16-bit PCM WAV image of interleaved samples, in memory from std::malloc; null when larger
// than kMaxDecodedBytes or out of memory.
void* BuildPcmWavImage(const int16_t* samples, size_t frames, uint16_t channels, uint32_t rate, uint32_t* size);

// The source with the read position libsndfile moves.
struct DecoderIo;

// Decodes a source of one of the three kinds, checked against what the headers said.
class Decoder {
public:
    // Null (LastError set) for any other kind or what the decoder reads as something else.
    static std::unique_ptr<Decoder> Open(std::unique_ptr<Source> source);
    ~Decoder();
    uint16_t Channels() const { return m_channels; }
    uint32_t Rate() const { return m_rate; }
    // Up to count frames of interleaved 16-bit samples; 0 at the end or when the rest cannot be
    // decoded.
    uint32_t Read(int16_t* frames, uint32_t count);
    // Back to the first frame; false when the file cannot seek there.
    bool Rewind();

private:
    Decoder(std::unique_ptr<DecoderIo> io, void* file, uint16_t channels, uint32_t rate);
    std::unique_ptr<DecoderIo> m_io;
    void* m_file;  // SNDFILE
    uint16_t m_channels;
    uint32_t m_rate;
};

// Where a 3D sample is and how it moves by itself: a velocity in units per millisecond,
// applied over the time between two moves.
struct Motion {
    float position[3] = {};
    float velocity[3] = {};
    uint32_t movedAt = 0;  // os::GetMilliseconds of the last move

    bool IsMoving() const { return velocity[0] != 0.0f || velocity[1] != 0.0f || velocity[2] != 0.0f; }
    // A velocity that is not finite stops the motion.
    void SetVelocity(float x, float y, float z, uint32_t now);
    // Moves along the velocity by the milliseconds since the last move; false when still.
    bool Advance(uint32_t now);
};

// True for the feeds' formats; otherwise false with LastError set.
bool CheckFeedFormat(uint32_t rate, uint32_t channels);
// True for a piece QueueFeed takes; otherwise false with LastError set.
bool CheckFeedPiece(const int16_t* samples, uint32_t frames, size_t piecesWaiting);

}  // namespace sound::detail
