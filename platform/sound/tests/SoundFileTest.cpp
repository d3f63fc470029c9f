// File kinds, decoding and whole-file reads through the callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/os/ByteReader.h"
#include "platform/sound/Sound.h"
#include "platform/sound/SoundLocal.h"
#include "tests/support/SoundFiles.h"

namespace {

using testsupport::SoundFileKind;
using testsupport::ToneSamples;
using testsupport::WriteSoundFile;

// Half a second of sound at this rate.
constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = 22050;

// Writes a file of the given kind that holds the same 440 tone, so different kinds can be compared
// sample for sample.
std::vector<uint8_t> Tone(SoundFileKind kind, uint16_t channels = 1) {
    return WriteSoundFile(kind, channels, kRate, ToneSamples(kFrames, channels, kRate, 440.0, 8000.0));
}

sound::FileType TypeOf(const std::vector<uint8_t>& bytes) {
    return sound::GetFileType(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The 16-bit samples of a PCM WAV image, through the layer's own reader.
std::vector<int16_t> PcmSamples(const void* image, uint32_t size, uint16_t* channels = nullptr) {
    sound::detail::PcmView view;
    // Gives an empty vector when parsing fails, so a failure looks the same as an image with no
    // samples.
    if (!sound::detail::ParsePcmImage(image, size, &view)) return {};
    if (channels) *channels = view.channels;
    // Converts the parsed samples to 16 bits, so the 8-bit WAV comes out in the same form as the
    // others.
    return sound::detail::ToPcm16(view, false);
}

// Decodes a compressed file to an in-memory PCM WAV image and reads that image back. Gives an
// empty vector when the decoder refuses the file.
std::vector<int16_t> DecodedSamples(const std::vector<uint8_t>& file) {
    void* image = nullptr;
    uint32_t size = 0;
    if (!sound::DecodeToPcmWav(file.data(), static_cast<uint32_t>(file.size()), &image, &size)) return {};
    std::vector<int16_t> samples = PcmSamples(image, size);
    // The decoded image is allocated by the sound layer and must be released through FreeMemory.
    sound::FreeMemory(image);
    return samples;
}

// Root mean square of the difference over the frames both hold, against the reference's.
double RelativeError(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded) {
    // Compares only the frames both vectors hold, so padding at the end of a decoded stream does
    // not count against it.
    const size_t count = std::min(reference.size(), decoded.size());
    double error = 0.0, power = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double d = static_cast<double>(reference[i]) - decoded[i];
        error += d * d;
        power += static_cast<double>(reference[i]) * reference[i];
    }
    // A silent reference, or no overlap at all, gives 1.0, which fails every tolerance used below.
    // A result of 0.02 means the RMS difference is 2% of the reference's RMS.
    return power > 0.0 ? std::sqrt(error / power) : 1.0;
}

// An MP3 file behind an ID3v2 tag of 300 bytes.
std::vector<uint8_t> WithId3Tag(std::vector<uint8_t> mp3) {
    // The 10-byte ID3 header is the tag name, version 3, revision 0, flags 0 and four size bytes
    // of seven bits each.
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 44};  // 2 * 128 + 44 = 300
    // The tag body is 300 zero bytes placed after the header and before the MP3 data.
    tagged.resize(10 + 300, 0);
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    return tagged;
}

TEST(SoundFileTest, KindsAreTheThreeTheLoadersKnow) {
    std::vector<uint8_t> floatWav = Tone(SoundFileKind::Pcm16Wav);
    // Offset 20 of the canonical 44-byte WAV header is the format tag.
    StoreLE16(floatWav.data() + 20, 3);  // IEEE float format tag
    std::vector<uint8_t> threeChannels = Tone(SoundFileKind::Pcm16Wav);
    // Offset 22 is the channel count. Only one or two channels are accepted.
    StoreLE16(threeChannels.data() + 22, 3);
    std::vector<uint8_t> zeroRate = Tone(SoundFileKind::Pcm16Wav);
    // Offset 24 is the sample rate. A rate of zero makes the file unknown.
    StoreLE32(zeroRate.data() + 24, 0);
    const std::vector<uint8_t> mp3 = Tone(SoundFileKind::Mp3);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        sound::FileType type;
    };
    const Case cases[] = {
        {"pcm16", Tone(SoundFileKind::Pcm16Wav, 2), sound::kFileTypePcmWav},
        {"pcm8", Tone(SoundFileKind::Pcm8Wav), sound::kFileTypePcmWav},
        {"ima", Tone(SoundFileKind::ImaAdpcmWav), sound::kFileTypeAdpcmWav},
        {"ms", Tone(SoundFileKind::MsAdpcmWav, 2), sound::kFileTypeAdpcmWav},
        {"mp3", mp3, sound::kFileTypeMp3},
        {"mp3 after a tag", WithId3Tag(mp3), sound::kFileTypeMp3},
        {"ogg", Tone(SoundFileKind::OggVorbis), sound::kFileTypeUnknown},
        {"float wav", floatWav, sound::kFileTypeUnknown},
        {"three channels", threeChannels, sound::kFileTypeUnknown},
        {"rate 0", zeroRate, sound::kFileTypeUnknown},
        {"header only", std::vector<uint8_t>(mp3.begin(), mp3.begin() + 3), sound::kFileTypeUnknown},
        {"empty", {}, sound::kFileTypeUnknown},
    };
    for (const Case& c : cases) {
        // Makes sure that no case other than "empty" came out empty by accident, which would make
        // it test the wrong thing.
        ASSERT_FALSE(c.bytes.empty() && std::strcmp(c.name, "empty") != 0) << c.name;
        EXPECT_EQ(TypeOf(c.bytes), c.type) << c.name;
    }
}

TEST(SoundFileTest, EveryKindDecodesToTheSameTone) {
    const std::vector<int16_t> reference = ToneSamples(kFrames, 1, kRate, 440.0, 8000.0);
    const std::vector<uint8_t> pcm = Tone(SoundFileKind::Pcm16Wav);
    // Plain 16-bit PCM must read back exactly. The lossy kinds below only need to stay within a
    // relative error.
    EXPECT_EQ(PcmSamples(pcm.data(), static_cast<uint32_t>(pcm.size())), reference);

    struct Case {
        SoundFileKind kind;
        double tolerance;
    };
    for (const Case& c : {Case{SoundFileKind::ImaAdpcmWav, 0.02}, Case{SoundFileKind::MsAdpcmWav, 0.02},
                          Case{SoundFileKind::Mp3, 0.05}}) {
        const std::vector<int16_t> decoded = DecodedSamples(Tone(c.kind));
        // The decoder must give at least as many frames as were written, or part of the tone was
        // lost.
        ASSERT_GE(decoded.size(), reference.size()) << static_cast<int>(c.kind);
        EXPECT_LT(RelativeError(reference, decoded), c.tolerance) << static_cast<int>(c.kind);
    }
}

TEST(SoundFileTest, DecodingKeepsRateAndChannels) {
    const std::vector<uint8_t> stereo =
        WriteSoundFile(SoundFileKind::MsAdpcmWav, 2, 22050, ToneSamples(4000, 2, 22050, 300.0, 6000.0, {1.0, 0.5}));
    void* image = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(sound::DecodeToPcmWav(stereo.data(), static_cast<uint32_t>(stereo.size()), &image, &size));
    sound::detail::PcmView view;
    ASSERT_TRUE(sound::detail::ParsePcmImage(image, size, &view));
    EXPECT_EQ(view.channels, 2);
    EXPECT_EQ(view.rate, 22050u);
    EXPECT_EQ(view.bits, 16);
    // The decoded image is itself a PCM WAV, so it can go through the same loaders as an
    // uncompressed file.
    EXPECT_EQ(sound::GetFileType(image, size), sound::kFileTypePcmWav);
    sound::FreeMemory(image);
}

TEST(SoundFileTest, OnlyCompressedKindsAreDecoded) {
    for (SoundFileKind kind : {SoundFileKind::Pcm16Wav, SoundFileKind::OggVorbis}) {
        const std::vector<uint8_t> file = Tone(kind);
        // The non-null sentinel values show that the decoder also clears its outputs when it
        // refuses a file.
        void* image = reinterpret_cast<void*>(1);
        uint32_t size = 1;
        EXPECT_FALSE(sound::DecodeToPcmWav(file.data(), static_cast<uint32_t>(file.size()), &image, &size));
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(size, 0u);
    }
}

TEST(SoundFileTest, AHugeDataSizeReadsWhatTheFileHolds) {
    std::vector<uint8_t> wav = Tone(SoundFileKind::Pcm16Wav);
    // Offset 40 is the data chunk size. A size far beyond the file is clamped to the bytes
    // present, which gives all kFrames samples.
    StoreLE32(wav.data() + 40, 0xFFFFFFF0u);
    EXPECT_EQ(PcmSamples(wav.data(), static_cast<uint32_t>(wav.size())).size(), kFrames);
    // A file cut in the middle of a frame plays the whole frames before the cut.
    EXPECT_EQ(PcmSamples(wav.data(), 44 + 2 * 100 + 1).size(), 100u);
}

TEST(SoundFileTest, ImagesWithoutSoundAreRefused) {
    std::vector<uint8_t> wav = Tone(SoundFileKind::Pcm16Wav);
    // A header with no data gives no samples and sets LastError.
    EXPECT_TRUE(PcmSamples(wav.data(), 44).empty());
    EXPECT_STRNE(sound::LastError(), "");
    EXPECT_TRUE(PcmSamples(nullptr, 0).empty());
    // A cut compressed file gives the sound before the cut, and nothing when no block is whole.
    const std::vector<uint8_t> ima = Tone(SoundFileKind::ImaAdpcmWav);
    const std::vector<uint8_t> half(ima.begin(), ima.begin() + ima.size() / 2);
    const std::vector<int16_t> decoded = DecodedSamples(half);
    // Half of the IMA file should decode to about half the frames, so the bounds are one third and
    // two thirds.
    EXPECT_GT(decoded.size(), kFrames / 3);
    EXPECT_LT(decoded.size(), kFrames * 2 / 3);
}

TEST(SoundFileTest, WholeFilesAreReadThroughTheCallbacks) {
    testsupport::MemorySoundFiles files;
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
    files.Add("sound/a.wav", bytes);

    uint32_t size = 0;
    auto* plain = static_cast<uint8_t*>(sound::ReadWholeFile("sound/a.wav", false, &size));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(plain, plain + size), bytes);
    sound::FreeMemory(plain);

    auto* sized = static_cast<uint8_t*>(sound::ReadWholeFile("sound/a.wav", true, &size));
    ASSERT_NE(sized, nullptr);
    // With the second argument true, the buffer starts with a 4-byte little-endian length, here 7.
    // The size output still counts only the file's bytes.
    EXPECT_EQ(LoadLE32(sized), 7u);
    EXPECT_EQ(std::vector<uint8_t>(sized + 4, sized + 4 + size), bytes);
    sound::FreeMemory(sized);
    // Both reads closed their file before returning.
    EXPECT_EQ(files.OpenCount(), 0);

    EXPECT_EQ(sound::ReadWholeFile("sound/missing.wav", true, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // A missing file gives null and a size of 0, and the error names the path.
    EXPECT_NE(std::string(sound::LastError()).find("sound/missing.wav"), std::string::npos);
}

TEST(SoundFileTest, ReadsPastTheEndGetOnlyTheRest) {
    testsupport::MemorySoundFiles files;
    files.Add("ten", std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::unique_ptr<sound::detail::CallbackSource> file = sound::detail::CallbackSource::Open("ten");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), 10u);
    uint8_t buffer[8] = {};
    // A read that runs past the end is cut short: 8 bytes asked for at offset 6 of a 10-byte file
    // give 4.
    EXPECT_EQ(file->ReadAt(6, buffer, sizeof buffer), 4u);
    EXPECT_EQ(buffer[0], 6);
    EXPECT_EQ(buffer[3], 9);
    EXPECT_EQ(file->ReadAt(10, buffer, sizeof buffer), 0u);
    EXPECT_EQ(file->ReadAt(2, buffer, 2), 2u);
    EXPECT_EQ(buffer[0], 2);
    // ReadExact fails when fewer bytes remain than were asked for: at offset 9 only 1 of the 2
    // bytes is left.
    EXPECT_FALSE(file->ReadExact(9, buffer, 2));
    file.reset();
    // Destroying the source closes its file.
    EXPECT_EQ(files.OpenCount(), 0);
}

TEST(SoundFileTest, NoFileOpensWithoutCallbacks) {
    sound::SetFileCallbacks(sound::FileCallbacks{});
    uint32_t size = 5;
    // With empty callbacks the read fails and still zeroes the size it was given.
    EXPECT_EQ(sound::ReadWholeFile("sound/a.wav", false, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

}  // namespace
