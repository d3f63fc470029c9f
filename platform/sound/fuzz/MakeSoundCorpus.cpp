// Writes the seed corpus of the sound file fuzz target into a folder: one small file of each
// kind the loaders accept, each cut at several places, a WAV whose data chunk claims far more
// than it holds, one MP3 frame alone and behind an ID3 tag, and an Ogg file that is refused.
// Usage: make_sound_corpus <folder>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/ByteReader.h"
#include "tests/support/SoundFiles.h"

namespace {

using testsupport::SoundFileKind;

std::vector<uint8_t> Tone(SoundFileKind kind, uint16_t channels, uint32_t rate, uint32_t frames) {
    return testsupport::WriteSoundFile(kind, channels, rate,
                                       testsupport::ToneSamples(frames, channels, rate, 440.0, 9000.0, {1.0, 0.5}));
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t size) {
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

// Bytes of the MPEG audio frame that starts at offset, or 0 when none does.
size_t FrameLength(const std::vector<uint8_t>& bytes, size_t offset) {
    if (offset + 4 > bytes.size() || bytes[offset] != 0xFF || (bytes[offset + 1] & 0xE0) != 0xE0) return 0;
    static const int kMpeg1Kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kMpeg2Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kRates[4] = {44100, 48000, 32000, 0};
    const int version = (bytes[offset + 1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const bool mpeg1 = version == 3;
    const int kbps = (mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[bytes[offset + 2] >> 4];
    int rate = kRates[(bytes[offset + 2] >> 2) & 3];
    if (version == 2) rate /= 2;
    if (version == 0) rate /= 4;
    if (kbps == 0 || rate == 0) return 0;
    const int padding = (bytes[offset + 2] >> 1) & 1;
    return static_cast<size_t>((mpeg1 ? 144000 : 72000) * kbps / rate + padding);
}

// The first frame that carries sound (the encoder's "Info" frame skipped).
std::vector<uint8_t> OneFrame(const std::vector<uint8_t>& mp3) {
    size_t offset = 0;
    for (int frame = 0; frame < 3; ++frame) {
        const size_t length = FrameLength(mp3, offset);
        if (length == 0 || offset + length > mp3.size()) return {};
        const std::string text(mp3.begin() + offset, mp3.begin() + offset + length);
        if (text.find("Info") == std::string::npos && text.find("Xing") == std::string::npos)
            return std::vector<uint8_t>(mp3.begin() + offset, mp3.begin() + offset + length);
        offset += length;
    }
    return {};
}

std::vector<uint8_t> WithId3Tag(const std::vector<uint8_t>& mp3) {
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    tagged.resize(tagged.size() + 20, 0);
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    return tagged;
}

bool Write(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "make_sound_corpus: could not make %s\n", name.c_str());
        return false;
    }
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sound_corpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    struct Kind {
        const char* name;
        SoundFileKind kind;
        uint16_t channels;
        uint32_t rate;
        uint32_t frames;
    };
    const Kind kinds[] = {
        {"pcm16-mono", SoundFileKind::Pcm16Wav, 1, 8000, 400},
        {"pcm8-stereo", SoundFileKind::Pcm8Wav, 2, 8000, 400},
        {"ima-mono", SoundFileKind::ImaAdpcmWav, 1, 8000, 1200},
        {"ima-stereo", SoundFileKind::ImaAdpcmWav, 2, 11025, 1200},
        {"msadpcm-mono", SoundFileKind::MsAdpcmWav, 1, 8000, 1200},
        {"msadpcm-stereo", SoundFileKind::MsAdpcmWav, 2, 11025, 1200},
        {"mp3", SoundFileKind::Mp3, 1, 22050, 2400},
    };
    for (const Kind& k : kinds) {
        const std::vector<uint8_t> file = Tone(k.kind, k.channels, k.rate, k.frames);
        ok &= Write(folder, k.name, file);
        // Cut in the header, just after it, and in the middle of the sound.
        ok &= Write(folder, std::string(k.name) + "-cut-in-header", Cut(file, 30));
        ok &= Write(folder, std::string(k.name) + "-cut-after-header", Cut(file, 64));
        ok &= Write(folder, std::string(k.name) + "-cut-in-half", Cut(file, file.size() / 2));
    }
    std::vector<uint8_t> huge = Tone(SoundFileKind::Pcm16Wav, 1, 8000, 400);
    StoreLE32(huge.data() + 40, 0xFFFFFFF0u);
    ok &= Write(folder, "pcm16-huge-data-size", huge);
    const std::vector<uint8_t> frame = OneFrame(Tone(SoundFileKind::Mp3, 1, 22050, 2400));
    ok &= Write(folder, "mp3-one-frame", frame);
    ok &= Write(folder, "mp3-one-frame-id3", WithId3Tag(frame));
    ok &= Write(folder, "ogg-refused", Tone(SoundFileKind::OggVorbis, 1, 8000, 400));
    return ok ? 0 : 1;
}
