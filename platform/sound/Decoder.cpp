// Decoding through libsndfile's virtual I/O over a byte source: the compressed images to PCM
// WAV, and the streams frame by frame.
#include <sndfile.h>

#include <algorithm>
#include <cstdio>

#include "platform/sound/SoundLocal.h"

namespace sound::detail {

// The state handed to libsndfile's callbacks as the user pointer: the byte source and the read
// position that seek and read share. The Decoder owns it, so it lives as long as the SNDFILE that
// uses it.
struct DecoderIo {
    explicit DecoderIo(std::unique_ptr<Source> from) : source(std::move(from)) {}
    std::unique_ptr<Source> source;
    sf_count_t position = 0;
};

namespace {

DecoderIo* AsIo(void* user) { return static_cast<DecoderIo*>(user); }

// The length is the source's Size, as a signed libsndfile count.
sf_count_t IoLength(void* user) { return static_cast<sf_count_t>(AsIo(user)->source->Size()); }

// Chooses the base from whence (the start, the current position or the end) and adds the offset;
// any other whence is refused with -1.
sf_count_t IoSeek(sf_count_t offset, int whence, void* user) {
    DecoderIo* io = AsIo(user);
    const sf_count_t size = static_cast<sf_count_t>(io->source->Size());
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = io->position;
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    // Damaged headers ask for any offset: positions stay between 0 and far past any file, so
    // the sums cannot overflow (reads past the end find nothing).
    constexpr sf_count_t kFarPastTheEnd = sf_count_t{1} << 40;
    // The bounds are compared with the offset instead of summed with it. With the position at 100,
    // SEEK_CUR with -40 gives 60, and -200 is refused because it is below -100.
    if (offset < -base || offset > kFarPastTheEnd - base) return -1;
    io->position = base + offset;
    return io->position;
}

// Reads from the source at the current position and moves the position on by the bytes actually
// read; past the end of the source fewer bytes, or none, come back.
sf_count_t IoRead(void* destination, sf_count_t count, void* user) {
    DecoderIo* io = AsIo(user);
    if (count <= 0 || io->position < 0) return 0;
    const size_t got = io->source->ReadAt(static_cast<uint64_t>(io->position), destination, static_cast<size_t>(count));
    io->position += static_cast<sf_count_t>(got);
    return static_cast<sf_count_t>(got);
}

// Writing is refused with 0; the file is opened for reading only.
sf_count_t IoWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t IoTell(void* user) { return AsIo(user)->position; }

// The order follows the SF_VIRTUAL_IO fields: length, seek, read, write and tell.
SF_VIRTUAL_IO g_virtualIo = {IoLength, IoSeek, IoRead, IoWrite, IoTell};

// What libsndfile must find for each kind the headers announced.
bool MatchesType(FileType type, int format) {
    // The type mask gives the container (WAV or MPEG), the sub mask the encoding inside it.
    const int major = format & SF_FORMAT_TYPEMASK;
    const int minor = format & SF_FORMAT_SUBMASK;
    switch (type) {
        case kFileTypePcmWav:
            return major == SF_FORMAT_WAV && (minor == SF_FORMAT_PCM_16 || minor == SF_FORMAT_PCM_U8);
        case kFileTypeAdpcmWav:
            return major == SF_FORMAT_WAV && (minor == SF_FORMAT_IMA_ADPCM || minor == SF_FORMAT_MS_ADPCM);
        case kFileTypeMp3:
            return major == SF_FORMAT_MPEG && minor == SF_FORMAT_MPEG_LAYER_III;
        default:
            return false;
    }
}

}  // namespace

// The kind is first detected from the headers, then libsndfile opens the file through the
// callbacks, and what it reports must agree with that kind. It must also have 1 or 2 channels and
// a rate from kMinRate to kMaxRate. Every failure sets the last error and returns null.
std::unique_ptr<Decoder> Decoder::Open(std::unique_ptr<Source> source) {
    const FileType type = DetectFileType(*source);
    if (type == kFileTypeUnknown) {
        SetLastError("not a PCM WAV, ADPCM WAV or MPEG layer 3 file");
        return nullptr;
    }
    // The DecoderIo lives on the heap, so the pointer given to sf_open_virtual stays valid when
    // the unique_ptr is later moved into the Decoder.
    auto io = std::make_unique<DecoderIo>(std::move(source));
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&g_virtualIo, SFM_READ, &info, io.get());
    if (!file) {
        SetLastError(std::string("the decoder cannot read the file: ") + sf_strerror(nullptr));
        return nullptr;
    }
    // A negative rate is refused before the cast, where it would turn into a large unsigned value.
    if (!MatchesType(type, info.format) || info.channels < 1 || info.channels > 2 || info.samplerate < 0 ||
        static_cast<uint32_t>(info.samplerate) < kMinRate || static_cast<uint32_t>(info.samplerate) > kMaxRate) {
        // The file is closed before returning, because io is destroyed on the way out and the
        // callbacks must not be used after that.
        sf_close(file);
        SetLastError("the decoder reads the file as another kind of sound");
        return nullptr;
    }
    return std::unique_ptr<Decoder>(
        new Decoder(std::move(io), file, static_cast<uint16_t>(info.channels), static_cast<uint32_t>(info.samplerate)));
}

Decoder::Decoder(std::unique_ptr<DecoderIo> io, void* file, uint16_t channels, uint32_t rate)
    : m_io(std::move(io)), m_file(file), m_channels(channels), m_rate(rate) {}

// The destructor body runs before the members are destroyed, so m_io is still alive while sf_close
// uses it.
Decoder::~Decoder() { sf_close(static_cast<SNDFILE*>(m_file)); }

// Counts in frames. A negative answer means an error and becomes 0, so 0 stands for both the end
// and a failure, and the result is never more than count.
uint32_t Decoder::Read(int16_t* frames, uint32_t count) {
    const sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(m_file), frames, count);
    return got > 0 ? static_cast<uint32_t>(std::min<sf_count_t>(got, count)) : 0;
}

// Seeks back to the first frame; true only when libsndfile reports position 0.
bool Decoder::Rewind() { return sf_seek(static_cast<SNDFILE*>(m_file), 0, SEEK_SET) == 0; }

}  // namespace sound::detail

namespace sound {

// The outputs are cleared first, so a failure always leaves null and 0. Plain PCM and unknown
// images are refused using a probe before any decoder is opened. The frames are then read in
// chunks of 4096 and written out as a PCM WAV image at the decoder's rate.
bool DecodeToPcmWav(const void* image, uint32_t size, void** pcmImage, uint32_t* pcmSize) {
    *pcmImage = nullptr;
    *pcmSize = 0;
    detail::MemorySource probe(image, size);
    const FileType type = detail::DetectFileType(probe);
    if (type != kFileTypeAdpcmWav && type != kFileTypeMp3) {
        detail::SetLastError("only ADPCM WAV and MPEG layer 3 images are decoded");
        return false;
    }
    const std::unique_ptr<detail::Decoder> decoder =
        detail::Decoder::Open(std::make_unique<detail::MemorySource>(image, size));
    if (!decoder) return false;
    const uint32_t channels = decoder->Channels();
    constexpr uint32_t kChunkFrames = 4096;
    // The 44 bytes are the WAV header and each 16-bit sample takes 2 bytes, which gives the most
    // samples that fit within kMaxDecodedBytes.
    const size_t maxSamples = (kMaxDecodedBytes - 44) / 2;
    std::vector<int16_t> samples;
    for (;;) {
        const size_t used = samples.size();
        // The cap is checked before each read, so the buffer can end at most one chunk past it;
        // the check after the loop catches that last chunk.
        if (used > maxSamples) {
            detail::SetLastError("the image decodes to more than " + std::to_string(kMaxDecodedBytes) + " bytes");
            return false;
        }
        // Room for a whole chunk, then cut down to what came. With stereo: used + 8192 samples,
        // and 1000 frames read leave used + 2000.
        samples.resize(used + kChunkFrames * channels);
        const uint32_t got = decoder->Read(samples.data() + used, kChunkFrames);
        samples.resize(used + static_cast<size_t>(got) * channels);
        if (got == 0) break;
    }
    if (samples.empty()) {
        detail::SetLastError("no sound could be decoded from the image");
        return false;
    }
    if (samples.size() > maxSamples) {
        detail::SetLastError("the image decodes to more than " + std::to_string(kMaxDecodedBytes) + " bytes");
        return false;
    }
    *pcmImage = detail::BuildPcmWavImage(samples.data(), samples.size() / channels, static_cast<uint16_t>(channels),
                                         decoder->Rate(), pcmSize);
    // BuildPcmWavImage gives null when it cannot get the memory.
    if (!*pcmImage) {
        detail::SetLastError("out of memory for the decoded image");
        return false;
    }
    return true;
}

}  // namespace sound
