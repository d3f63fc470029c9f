// The WAV and MP3 header checks, PCM WAV images read and written.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/os/ByteReader.h"
#include "platform/sound/SoundLocal.h"

namespace sound::detail {
namespace {

// Format tags as stored in the fmt chunk: only the PCM tag passes IsPlayablePcm, and only the two
// ADPCM tags pass IsPlayableAdpcm.
constexpr uint16_t kWaveFormatPcm = 0x0001;
constexpr uint16_t kWaveFormatMsAdpcm = 0x0002;
constexpr uint16_t kWaveFormatImaAdpcm = 0x0011;
// Bytes of the header BuildPcmWavImage writes: 12 for RIFF and WAVE, 24 for a fmt chunk with a
// 16-byte body, and 8 for the data chunk header.
constexpr uint32_t kWaveHeaderBytes = 44;
// Chunks walked before the "data" chunk; real files have a handful.
constexpr int kMaxChunks = 1024;

bool IsTag(const uint8_t* bytes, const char* tag) { return std::memcmp(bytes, tag, 4) == 0; }

bool IsPlayableRate(uint32_t rate) { return rate >= kMinRate && rate <= kMaxRate; }

// PCM counts as playable only when blockAlign equals one frame's bytes; stereo 16-bit, for
// example, needs 2 * 16 / 8 = 4. ParsePcmImage divides by blockAlign, so this check also keeps
// that divisor nonzero.
bool IsPlayablePcm(const WaveLayout& wave) {
    return wave.formatTag == kWaveFormatPcm && (wave.channels == 1 || wave.channels == 2) &&
           (wave.bits == 8 || wave.bits == 16) && wave.blockAlign == wave.channels * wave.bits / 8 &&
           IsPlayableRate(wave.rate);
}

// An ADPCM block holds many frames, so blockAlign is only checked to be nonzero, not matched to
// channels and bits.
bool IsPlayableAdpcm(const WaveLayout& wave) {
    return (wave.formatTag == kWaveFormatImaAdpcm || wave.formatTag == kWaveFormatMsAdpcm) &&
           (wave.channels == 1 || wave.channels == 2) && wave.blockAlign > 0 && IsPlayableRate(wave.rate);
}

// An MPEG audio frame header of layer III with a bit rate and sample rate from the tables
// (free-format and reserved values are not).
bool IsLayer3FrameHeader(const uint8_t* header) {
    // The first 11 bits, the frame sync, must all be set; the other fields are then taken from
    // their bit positions in bytes 1 to 3.
    if (header[0] != 0xFF || (header[1] & 0xE0) != 0xE0) return false;
    const int version = (header[1] >> 3) & 3;
    const int layer = (header[1] >> 1) & 3;
    const int bitrate = header[2] >> 4;
    const int rate = (header[2] >> 2) & 3;
    const int emphasis = header[3] & 3;
    return version != 1 && layer == 1 && bitrate != 0 && bitrate != 15 && rate != 3 && emphasis != 2;
}

bool IsMp3(Source& source) {
    uint64_t offset = 0;
    uint8_t tag[10];
    // If the first 10 bytes are missing, short or not an ID3 tag, this is no error: the frame
    // header is then looked for at offset 0.
    if (source.ReadExact(0, tag, sizeof tag) && std::memcmp(tag, "ID3", 3) == 0) {
        // ID3v2: the tag's size in four 7-bit bytes, then the optional footer.
        uint32_t size = 0;
        // Each size byte carries 7 bits, so a byte with its top bit set is refused rather than
        // misread. Bytes 0, 0, 0, 20 give size 20, and the frame is then looked for at 10 + 20 =
        // 30.
        for (int i = 6; i < 10; ++i) {
            if (tag[i] & 0x80) return false;
            size = (size << 7) | tag[i];
        }
        // Flag bit 0x10 marks a 10-byte footer after the tag body.
        offset = sizeof tag + size + ((tag[5] & 0x10) ? 10 : 0);
    }
    uint8_t header[4];
    return source.ReadExact(offset, header, sizeof header) && IsLayer3FrameHeader(header);
}

}  // namespace

// Walks the RIFF chunks from offset 12, reading only each 8-byte chunk header and the 16 fixed fmt
// bytes, so the source is never read whole. Fields of layout may already be written when false is
// returned.
bool ReadWaveLayout(Source& source, WaveLayout* layout) {
    uint8_t riff[12];
    if (!source.ReadExact(0, riff, sizeof riff) || !IsTag(riff, "RIFF") || !IsTag(riff + 8, "WAVE")) return false;
    const uint64_t size = source.Size();
    bool haveFormat = false;
    uint64_t offset = sizeof riff;
    // The walk ends at kMaxChunks or when no full chunk header fits; both end in false, because no
    // data chunk was found.
    for (int chunk = 0; chunk < kMaxChunks && offset + 8 <= size; ++chunk) {
        uint8_t header[8];
        if (!source.ReadExact(offset, header, sizeof header)) return false;
        CByteReader reader(header + 4, 4);
        uint32_t chunkSize = 0;
        reader.ReadU32(chunkSize);
        const uint64_t body = offset + sizeof header;
        if (IsTag(header, "fmt ")) {
            uint8_t format[16];
            // A fmt chunk shorter than 16 bytes is refused; any extra bytes in a longer one are
            // skipped through its chunk size.
            if (chunkSize < sizeof format || !source.ReadExact(body, format, sizeof format)) return false;
            CByteReader fields(format, sizeof format);
            uint32_t byteRate = 0;
            fields.ReadU16(layout->formatTag);
            fields.ReadU16(layout->channels);
            fields.ReadU32(layout->rate);
            // byteRate is read only to step past it; nothing checks its value.
            fields.ReadU32(byteRate);
            fields.ReadU16(layout->blockAlign);
            fields.ReadU16(layout->bits);
            haveFormat = true;
        } else if (IsTag(header, "data")) {
            // A data chunk that comes before any fmt chunk fails, since its format would not yet
            // be known.
            if (!haveFormat) return false;
            layout->dataOffset = body;
            // The claimed size is clamped to what the source holds: a chunk claiming 0xFFFFFFF0
            // bytes, with its body at 44 in an 844-byte file, gives 800.
            layout->dataSize = std::min<uint64_t>(chunkSize, size - body);
            return true;
        }
        // Chunks are padded to an even size.
        offset = body + chunkSize + (chunkSize & 1);
    }
    return false;
}

FileType DetectFileType(Source& source) {
    WaveLayout wave;
    // A RIFF WAVE image whose format is not playable is reported unknown, and the MP3 check is not
    // tried.
    if (ReadWaveLayout(source, &wave)) {
        if (IsPlayablePcm(wave)) return kFileTypePcmWav;
        if (IsPlayableAdpcm(wave)) return kFileTypeAdpcmWav;
        return kFileTypeUnknown;
    }
    return IsMp3(source) ? kFileTypeMp3 : kFileTypeUnknown;
}

bool ParsePcmImage(const void* image, uint32_t size, PcmView* view) {
    MemorySource source(image, size);
    WaveLayout wave;
    if (!ReadWaveLayout(source, &wave) || !IsPlayablePcm(wave)) {
        SetLastError("not a PCM WAV image of 8 or 16 bits, mono or stereo");
        return false;
    }
    // A trailing partial frame is dropped: 801 data bytes at blockAlign 2 give 400 frames.
    const uint64_t frames = wave.dataSize / wave.blockAlign;
    if (frames == 0) {
        SetLastError("the WAV image holds no sound");
        return false;
    }
    // The view points into image, so image must outlive every use of the view.
    view->data = static_cast<const uint8_t*>(image) + wave.dataOffset;
    // The cast loses nothing, because dataSize never exceeds the uint32_t image size.
    view->frames = static_cast<uint32_t>(frames);
    view->channels = wave.channels;
    view->bits = wave.bits;
    view->rate = wave.rate;
    return true;
}

// Returns frames * outChannels samples. When mono is clear, or the input has one channel, the
// samples are converted one for one.
std::vector<int16_t> ToPcm16(const PcmView& view, bool mono) {
    const uint32_t outChannels = mono ? 1 : view.channels;
    std::vector<int16_t> samples(static_cast<size_t>(view.frames) * outChannels);
    const size_t inSamples = static_cast<size_t>(view.frames) * view.channels;
    auto sampleAt = [&view](size_t i) -> int32_t {
        // 8-bit WAV samples are unsigned around 128, so 0 becomes -32768 and 255 becomes 32512.
        if (view.bits == 8) return (static_cast<int32_t>(view.data[i]) - 128) * 256;
        return static_cast<int16_t>(LoadLE16(view.data + 2 * i));
    };
    if (outChannels == view.channels) {
        for (size_t i = 0; i < inSamples; ++i) samples[i] = static_cast<int16_t>(sampleAt(i));
    } else {
        // Each stereo pair is summed in int32_t before halving, so 32767 and 32767 give 32767
        // without wrapping.
        for (size_t frame = 0; frame < view.frames; ++frame)
            samples[frame] = static_cast<int16_t>((sampleAt(2 * frame) + sampleAt(2 * frame + 1)) / 2);
    }
    return samples;
}

void* BuildPcmWavImage(const int16_t* samples, size_t frames, uint16_t channels, uint32_t rate, uint32_t* size) {
    // Computed in 64 bits so the product cannot wrap before the size check; 100 stereo frames, for
    // example, give 400 data bytes and a 444-byte image.
    const uint64_t dataBytes = static_cast<uint64_t>(frames) * channels * 2;
    if (dataBytes > kMaxDecodedBytes - kWaveHeaderBytes) return nullptr;
    const uint32_t total = kWaveHeaderBytes + static_cast<uint32_t>(dataBytes);
    // The image comes from std::malloc. On either nullptr return, *size is left untouched.
    auto* image = static_cast<uint8_t*>(std::malloc(total));
    if (!image) return nullptr;
    const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
    std::memcpy(image, "RIFF", 4);
    // The RIFF size leaves out its own 8-byte tag and size field: 444 - 8 = 436.
    StoreLE32(image + 4, total - 8);
    std::memcpy(image + 8, "WAVEfmt ", 8);
    StoreLE32(image + 16, 16);
    StoreLE16(image + 20, kWaveFormatPcm);
    StoreLE16(image + 22, channels);
    StoreLE32(image + 24, rate);
    // The byte rate is rate times the 2 or 4 bytes of a 16-bit frame.
    StoreLE32(image + 28, rate * blockAlign);
    StoreLE16(image + 32, blockAlign);
    StoreLE16(image + 34, 16);
    std::memcpy(image + 36, "data", 4);
    StoreLE32(image + 40, static_cast<uint32_t>(dataBytes));
    // Samples are stored little-endian whatever the host's byte order.
    for (size_t i = 0; i < frames * channels; ++i)
        StoreLE16(image + kWaveHeaderBytes + 2 * i, static_cast<uint16_t>(samples[i]));
    *size = total;
    return image;
}

}  // namespace sound::detail

namespace sound {

FileType GetFileType(const void* image, uint32_t size) {
    detail::MemorySource source(image, size);
    const FileType type = detail::DetectFileType(source);
    // The last error is set only when no kind matched; a recognised image leaves it as it was.
    if (type == kFileTypeUnknown) detail::SetLastError("not a PCM WAV, ADPCM WAV or MPEG layer 3 image");
    return type;
}

}  // namespace sound
