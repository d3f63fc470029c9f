#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/movie/Movie.h"
#include "tests/support/MovieWriter.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::MovieFormat;
using testsupport::TempFolder;

struct Decoded {
    uint32_t color;  // 0xRRGGBB of the picture's centre
    uint32_t time;
};

std::vector<Decoded> ReadAll(movie::IMovie& movie) {
    std::vector<Decoded> pictures;
    movie::Picture picture;
    while (pictures.size() < 100 && movie.ReadPicture(picture)) {
        EXPECT_EQ(picture.width, movie.GetWidth());
        EXPECT_EQ(picture.height, movie.GetHeight());
        EXPECT_GE(picture.pitch, picture.width * 4);
        const uint8_t* centre = picture.pixels + (picture.height / 2) * picture.pitch + (picture.width / 2) * 4;
        pictures.push_back(
            {static_cast<uint32_t>(centre[2]) << 16 | static_cast<uint32_t>(centre[1]) << 8 | centre[0], picture.time});
    }
    return pictures;
}

// Lossy pictures come back near their colour.
::testing::AssertionResult IsNear(uint32_t color, uint32_t expected) {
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
    movie::SetMovieOpener([&asked](os::File& file, movie::Container container, std::string& error) {
        asked = container;
        error = file.IsOpen() ? "open" : "closed";
        return std::unique_ptr<movie::IMovie>();
    });
    std::string error;
    EXPECT_EQ(movie::OpenMovie(os::File(), movie::Container::Avi, error), nullptr);
    EXPECT_EQ(error, "closed");
    EXPECT_EQ(asked, movie::Container::Avi);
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
        EXPECT_EQ(Open(c.name, c.container), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST_F(DecodedMovieTest, OnlyTheLogosContainersAndPictureCodecsAreOpened) {
    ASSERT_TRUE(testsupport::WriteSolidColorMovie(folder / "mpeg4.avi", MovieFormat::AviWithMpeg4, 80, 32, {0x2020C0}));
    ASSERT_TRUE(testsupport::WriteSolidColorMovie(folder / "logo.mkv", MovieFormat::Matroska, 80, 32, {0x2020C0}));
    for (movie::Container container : {movie::Container::Avi, movie::Container::Probe}) {
        EXPECT_EQ(Open("mpeg4.avi", container), nullptr);
        EXPECT_EQ(error, "the movie holds no picture stream the decoder reads");
    }
    EXPECT_EQ(Open("logo.mkv", movie::Container::Probe), nullptr);
    EXPECT_EQ(error, "the file cannot be read as a movie");
}

TEST_F(DecodedMovieTest, TheMovieIsReadThroughTheFileItWasGiven) {
    // The name is gone before the movie is opened; the open file is all there is.
    os::File file;
    ASSERT_TRUE(file.Open(folder / "logo.avi", os::FileAccess::Read, os::FileCreation::OpenExisting));
    ASSERT_EQ(std::remove((folder / "logo.avi").c_str()), 0);
    const auto movie = movie::OpenMovie(std::move(file), movie::Container::Probe, error);
    ASSERT_NE(movie, nullptr) << error;
    EXPECT_EQ(ReadAll(*movie).size(), 2u);
}

TEST_F(DecodedMovieTest, ACutMovieEndsEarlyWithoutHarm) {
    const std::string whole = folder.Read("logo.avi");
    for (size_t length : {whole.size() / 4, whole.size() / 2, whole.size() - 7}) {
        ASSERT_TRUE(folder.Write("cut.avi", whole.substr(0, length)));
        const auto movie = Open("cut.avi", movie::Container::Avi);
        if (!movie) continue;  // refused outright is fine too
        EXPECT_LE(ReadAll(*movie).size(), 2u) << length;
    }
}

}  // namespace
