// Seeds of the sound file target, written with libsndfile: one small file of each kind the
// loaders accept, each cut at several places, a WAV whose data chunk claims far more than it
// holds, one MP3 frame alone and behind an ID3 tag, and an Ogg file that is refused.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/ByteReader.h"
#include "tests/support/SeedCorpora.h"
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
    const int bitrateIndex = bytes[offset + 2] >> 4;
    const int kbps = mpeg1 ? kMpeg1Kbps[bitrateIndex] : kMpeg2Kbps[bitrateIndex];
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

// A seed whose recording could not be made fails the generator.
bool g_failed = false;

void Add(testsupport::SeedCorpora& seeds, const std::string& name, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "sound seeds: could not make %s\n", name.c_str());
        g_failed = true;
        return;
    }
    seeds.Add("SoundFile", name, bytes);
}

void Write(testsupport::SeedCorpora& seeds) {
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
        Add(seeds, k.name, file);
        // Cut in the header, just after it, and in the middle of the sound.
        Add(seeds, std::string(k.name) + "-cut-in-header", Cut(file, 30));
        Add(seeds, std::string(k.name) + "-cut-after-header", Cut(file, 64));
        Add(seeds, std::string(k.name) + "-cut-in-half", Cut(file, file.size() / 2));
    }
    std::vector<uint8_t> huge = Tone(SoundFileKind::Pcm16Wav, 1, 8000, 400);
    StoreLE32(huge.data() + 40, 0xFFFFFFF0u);
    Add(seeds, "pcm16-huge-data-size", huge);
    const std::vector<uint8_t> frame = OneFrame(Tone(SoundFileKind::Mp3, 1, 22050, 2400));
    Add(seeds, "mp3-one-frame", frame);
    Add(seeds, "mp3-one-frame-id3", WithId3Tag(frame));
    Add(seeds, "ogg-refused", Tone(SoundFileKind::OggVorbis, 1, 8000, 400));
}

}  // namespace

int main(int argc, char** argv) {
    const int answer = testsupport::RunSeedGenerator(argc, argv, Write);
    return answer == 0 && g_failed ? 1 : answer;
}
