/*
 * Tests of the movie interface: the in-memory solid-colour movie, the replaceable opener, and the
 * decoder reading files written by the test support's movie writer. Before each test,
 * DecodedMovieTest writes an MPEG program stream and an AVI of known colours into a temporary
 * folder. It skips every test when the program was built without a decoder. Pictures are judged by
 * the colour at their centre and their time, and sound by its format, error text and samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/movie/Movie.h"
#include "tests/support/MovieWriter.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::MovieFormat;
using testsupport::MovieSound;
using testsupport::TempFolder;

struct Decoded {
    uint32_t color;  // 0xRRGGBB of the picture's centre
    uint32_t time;
};

// Reads pictures until the movie ends or 100 have come, so a movie that never ends still lets the
// test finish. Each picture is checked against the movie's size and a pitch of at least four bytes
// a pixel.
std::vector<Decoded> ReadAll(movie::IMovie& movie) {
    std::vector<Decoded> pictures;
    movie::Picture picture;
    while (pictures.size() < 100 && movie.ReadPicture(picture)) {
        EXPECT_EQ(picture.width, movie.GetWidth());
        EXPECT_EQ(picture.height, movie.GetHeight());
        EXPECT_GE(picture.pitch, picture.width * 4);
        // Centre offset: for 64 by 48 with pitch 256 it is 24 * 256 + 32 * 4 = 6272; the bytes are
        // blue, green, red, so they are put back in 0xRRGGBB order.
        const uint8_t* centre = picture.pixels + (picture.height / 2) * picture.pitch + (picture.width / 2) * 4;
        pictures.push_back(
            {static_cast<uint32_t>(centre[2]) << 16 | static_cast<uint32_t>(centre[1]) << 8 | centre[0], picture.time});
    }
    return pictures;
}

// Lossy pictures come back near their colour.
::testing::AssertionResult IsNear(uint32_t color, uint32_t expected) {
    // Each channel byte may differ by at most 24: 0xB02838 is near 0xC02020 (16, 8 and 24 off),
    // 0xA02020 is not (32 off).
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>(color >> shift & 0xFF) - static_cast<int>(expected >> shift & 0xFF)) > 24)
            return ::testing::AssertionFailure() << std::hex << color << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST(MovieTest, ASolidColorMovieGivesItsPicturesInOrder) {
    movie::SolidColorMovie movie(4, 2, {0xFF0000, 0x0000FF}, 40);
    const std::vector<Decoded> pictures = ReadAll(movie);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].color, 0xFF0000u);
    EXPECT_EQ(pictures[1].color, 0x0000FFu);
    EXPECT_EQ(pictures[0].time, 0u);
    EXPECT_EQ(pictures[1].time, 40u);
}

TEST(MovieTest, AnOpenerTakesThePlaceOfTheDecoder) {
    movie::Container asked = movie::Container::Probe;
    // The opener records the container and writes into error whether the file reached it open,
    // showing that OpenMovie passes even a closed file and the container unchanged.
    movie::SetMovieOpener([&asked](os::File& file, movie::Container container, std::string& error) {
        asked = container;
        error = file.IsOpen() ? "open" : "closed";
        return std::unique_ptr<movie::IMovie>();
    });
    std::string error;
    EXPECT_EQ(movie::OpenMovie(os::File(), movie::Container::Avi, error), nullptr);
    EXPECT_EQ(error, "closed");
    EXPECT_EQ(asked, movie::Container::Avi);
    // An empty opener gives OpenMovie back to the decoder, so later tests are not answered by this
    // lambda.
    movie::SetMovieOpener(nullptr);
}

class DecodedMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!movie::CanDecodeMovies()) GTEST_SKIP() << "built without a movie decoder";
        ASSERT_TRUE(testsupport::WriteSolidColorMovie(folder / "logo.mpg", MovieFormat::MpegProgramStream, 64, 48,
                                                      {0xC02020, 0x20C020, 0x2020C0}));
        ASSERT_TRUE(
            testsupport::WriteSolidColorMovie(folder / "logo.avi", MovieFormat::Avi, 80, 32, {0x2020C0, 0xC0C020}));
    }

    std::unique_ptr<movie::IMovie> Open(const std::string& name, movie::Container container) {
        error.clear();
        os::File file;
        // Open's result is not checked: a missing file leaves file closed, and OpenMovie then
        // refuses it with its own error.
        file.Open(folder / name, os::FileAccess::Read, os::FileCreation::OpenExisting);
        return movie::OpenMovie(std::move(file), container, error);
    }

    TempFolder folder;
    std::string error;
};

TEST_F(DecodedMovieTest, MpegProgramStreamsAndAviFilesGiveTheirPicturesAtTheirTimes) {
    struct Case {
        const char* name;
        movie::Container container;
        uint32_t width, height;
        std::vector<uint32_t> colors;
    };
    const Case cases[] = {
        {"logo.mpg", movie::Container::MpegProgramStream, 64, 48, {0xC02020, 0x20C020, 0x2020C0}},
        {"logo.mpg", movie::Container::Probe, 64, 48, {0xC02020, 0x20C020, 0x2020C0}},
        {"logo.avi", movie::Container::Avi, 80, 32, {0x2020C0, 0xC0C020}},
        {"logo.avi", movie::Container::Probe, 80, 32, {0x2020C0, 0xC0C020}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto movie = Open(c.name, c.container);
        ASSERT_NE(movie, nullptr) << error;
        EXPECT_EQ(movie->GetWidth(), c.width);
        EXPECT_EQ(movie->GetHeight(), c.height);
        const std::vector<Decoded> pictures = ReadAll(*movie);
        ASSERT_EQ(pictures.size(), c.colors.size());
        for (size_t i = 0; i < pictures.size(); ++i) {
            EXPECT_TRUE(IsNear(pictures[i].color, c.colors[i])) << i;
            // At 25 pictures a second the i-th picture is due at 40 * i ms: 0, 40, 80.
            EXPECT_EQ(pictures[i].time, 40 * i) << i;  // 25 pictures a second
        }
    }
}

TEST_F(DecodedMovieTest, FilesThatAreNoMovieOfTheirContainerCannotBeOpened) {
    ASSERT_TRUE(folder.Write("text.mpg", std::string(4096, 'x')));
    ASSERT_TRUE(folder.Write("empty.avi", ""));
    struct Case {
        const char* name;
        movie::Container container;
    };
    const Case cases[] = {
        {"missing.mpg", movie::Container::MpegProgramStream},
        {"logo.mpg", movie::Container::Avi},
        {"text.mpg", movie::Container::MpegProgramStream},
        {"text.mpg", movie::Container::Probe},
        {"empty.avi", movie::Container::Avi},
    };
    for (const Case& c : cases) {
        // Each refusal must give a reason: missing.mpg reaches OpenMovie closed, logo.mpg is named
        // as the wrong container, text.mpg is no movie, and empty.avi has no bytes.
        EXPECT_EQ(Open(c.name, c.container), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST_F(DecodedMovieTest, OnlyTheLogosContainersAndPictureCodecsAreOpened) {
    // Both files are well formed but hold what the reader does not open: an AVI of another picture
    // codec, and another container.
    ASSERT_TRUE(testsupport::WriteSolidColorMovie(folder / "mpeg4.avi", MovieFormat::AviWithMpeg4, 80, 32, {0x2020C0}));
    ASSERT_TRUE(testsupport::WriteSolidColorMovie(folder / "logo.mkv", MovieFormat::Matroska, 80, 32, {0x2020C0}));
    for (movie::Container container : {movie::Container::Avi, movie::Container::Probe}) {
        EXPECT_EQ(Open("mpeg4.avi", container), nullptr);
        // Naming the container or probing gives the same refusal, so the picture codec is checked
        // whichever way the file is opened.
        EXPECT_EQ(error, "the movie holds no picture stream the decoder reads");
    }
    EXPECT_EQ(Open("logo.mkv", movie::Container::Probe), nullptr);
    EXPECT_EQ(error, "the file cannot be read as a movie");
}

TEST_F(DecodedMovieTest, TheMovieIsReadThroughTheFileItWasGiven) {
    // The name is gone before the movie is opened; the open file is all there is.
    os::File file;
    ASSERT_TRUE(file.Open(folder / "logo.avi", os::FileAccess::Read, os::FileCreation::OpenExisting));
    // Removing the name while the file is open leaves the data reachable only through the
    // descriptor.
    ASSERT_EQ(std::remove((folder / "logo.avi").c_str()), 0);
    const auto movie = movie::OpenMovie(std::move(file), movie::Container::Probe, error);
    ASSERT_NE(movie, nullptr) << error;
    EXPECT_EQ(ReadAll(*movie).size(), 2u);
}

TEST_F(DecodedMovieTest, ACutMovieEndsEarlyWithoutHarm) {
    const std::string whole = folder.Read("logo.avi");
    // A quarter, a half, and all but the last 7 bytes of the two-picture AVI.
    for (size_t length : {whole.size() / 4, whole.size() / 2, whole.size() - 7}) {
        ASSERT_TRUE(folder.Write("cut.avi", whole.substr(0, length)));
        const auto movie = Open("cut.avi", movie::Container::Avi);
        if (!movie) continue;  // refused outright is fine too
        EXPECT_LE(ReadAll(*movie).size(), 2u) << length;
    }
}

// Samples that tell their place: a ramp that never repeats within the movie.
std::vector<int16_t> Ramp(size_t count) {
    // i * 7 % 30000 - 15000 runs from -15000 to 14999, and because 7 and 30000 share no factor it
    // repeats only after 30000 samples: i = 0, 1, 2 give -15000, -14993, -14986.
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(static_cast<int>(i * 7 % 30000) - 15000);
    return samples;
}

std::vector<int16_t> Tone(uint32_t frames, uint16_t channels, uint32_t rate, double frequency) {
    // Every channel of a frame carries the same sine value, of amplitude 8000, frame i at time i /
    // rate.
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i) * channels + c] =
                static_cast<int16_t>(8000.0 * std::sin(2.0 * M_PI * frequency * i / rate));
    return samples;
}

TEST_F(DecodedMovieTest, ASoundBesideThePicturesComesWholeAndInOrderWhileThePicturesPlay) {
    // 22050 / 25 = 882 frames per picture, times 4 pictures and 2 channels: 7056 samples, 160 ms
    // of sound, all distinct under Ramp.
    const MovieSound sound{MovieSound::Codec::Pcm16, 22050, 2, Ramp(22050 / 25 * 4 * 2)};
    ASSERT_TRUE(testsupport::WriteSolidColorMovieWithSound(folder / "sound.avi", MovieFormat::Avi, 80, 32,
                                                           {0x2020C0, 0xC0C020, 0x20C020, 0xC02020}, 25, sound));
    const auto movie = Open("sound.avi", movie::Container::Avi);
    ASSERT_NE(movie, nullptr) << error;
    EXPECT_EQ(movie->GetSoundFormat().rate, 22050u);
    EXPECT_EQ(movie->GetSoundFormat().channels, 2u);
    EXPECT_EQ(movie->GetSoundError(), "");
    // The sound read ahead of the pictures, a little at a time, then the pictures, then the rest.
    std::vector<int16_t> heard;
    EXPECT_TRUE(movie->ReadSound(heard, 10));
    // 10 ms at 22050 Hz is 22050 / 100 = 220 frames, 440 samples; more may come, hence at least.
    EXPECT_GE(heard.size(), 22050u / 100 * 2);
    EXPECT_TRUE(movie->ReadSound(heard, 100));
    EXPECT_GE(heard.size(), 22050u / 10 * 2);
    const std::vector<Decoded> pictures = ReadAll(*movie);
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[3].time, 120u);
    // Asking far past the end takes the rest and answers false; the 16-bit PCM sound must then
    // equal its source sample for sample.
    EXPECT_FALSE(movie->ReadSound(heard, 100000));
    EXPECT_EQ(heard, sound.samples);
    EXPECT_EQ(movie->GetSoundError(), "");
}

TEST_F(DecodedMovieTest, MpegAudioInAProgramStreamComesBackAsItsTone) {
    constexpr uint32_t kFrames = 44100 / 2;
    const MovieSound sound{MovieSound::Codec::Mp2, 44100, 2, Tone(kFrames, 2, 44100, 441.0)};
    ASSERT_TRUE(testsupport::WriteSolidColorMovieWithSound(folder / "sound.mpg", MovieFormat::MpegProgramStream, 64, 48,
                                                           std::vector<uint32_t>(12, 0x2020C0), 25, sound));
    const auto movie = Open("sound.mpg", movie::Container::Probe);
    ASSERT_NE(movie, nullptr) << error;
    ASSERT_EQ(movie->GetSoundFormat().rate, 44100u);
    ASSERT_EQ(movie->GetSoundFormat().channels, 2u);
    std::vector<int16_t> heard;
    while (movie->ReadSound(heard, 100000)) {
    }
    EXPECT_EQ(movie->GetSoundError(), "");
    // The encoder's frames and delay make it a little longer; no more than two of its frames.
    const size_t frames = heard.size() / 2;
    EXPECT_GE(frames, kFrames);
    // The allowance is two MPEG audio layer 2 frames of 1152 samples, plus 1000 more for the
    // encoder's delay.
    EXPECT_LE(frames, kFrames + 2 * 1152 + 1000);
    // 441 Hz: 44.1 rises through zero in 100 ms of either channel, in the middle of the sound.
    for (int channel = 0; channel < 2; ++channel) {
        int rises = 0;
        // Frames 8820 to 13230 lie 200 to 300 ms in, 100 ms of the 500; at 441 Hz they hold 44.1
        // upward zero crossings, so 44 within 1.
        for (size_t i = 8820; i < 8820 + 4410; ++i)
            if (heard[2 * i + channel] < 0 && heard[2 * (i + 1) + channel] >= 0) ++rises;
        EXPECT_NEAR(rises, 44, 1) << channel;
    }
}

TEST_F(DecodedMovieTest, ASoundThatCannotBeDecodedLeavesTheMovieSilent) {
    // IMA ADPCM, a sound the reader refuses, while the pictures beside it stay readable.
    const MovieSound adpcm{MovieSound::Codec::ImaAdpcm, 22050, 1, Tone(22050 / 5, 1, 22050, 441.0)};
    ASSERT_TRUE(testsupport::WriteSolidColorMovieWithSound(folder / "adpcm.avi", MovieFormat::Avi, 80, 32,
                                                           {0x2020C0, 0xC0C020}, 25, adpcm));
    struct Case {
        const char* name;
        const char* soundError;
    };
    const Case cases[] = {
        {"adpcm.avi", "the movie's sound is of a kind the decoder does not read"}, {"logo.avi", ""},  // no sound at all
    };
    for (const Case& c : cases) {
        const auto movie = Open(c.name, movie::Container::Avi);
        ASSERT_NE(movie, nullptr) << error;
        // Refused sound and no sound look alike in the format, rate 0, and differ only in
        // GetSoundError.
        EXPECT_EQ(movie->GetSoundFormat().rate, 0u) << c.name;
        EXPECT_EQ(movie->GetSoundError(), c.soundError);
        std::vector<int16_t> heard;
        EXPECT_FALSE(movie->ReadSound(heard, 1000)) << c.name;
        EXPECT_TRUE(heard.empty()) << c.name;
        EXPECT_EQ(ReadAll(*movie).size(), 2u) << c.name;
    }
}

}  // namespace
