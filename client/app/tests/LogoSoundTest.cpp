// The logo movie's sound: movies written with pictures and a sound, played through the
// recording sound system, whose clock the pictures follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/MovieMan.h"
#include "client/app/tests/ApplicationFixture.h"
#include "platform/os/Clock.h"
#include "platform/sound/Sound.h"
#include "tests/support/MovieWriter.h"

namespace {

using testsupport::MovieFormat;
using testsupport::MovieSound;

// Samples that tell their place.
std::vector<int16_t> Ramp(size_t count) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(static_cast<int>(i * 7 % 30000) - 15000);
    return samples;
}

class LogoSoundTest : public ::testing::Test, protected apptest::ApplicationFixture {
protected:
    void SetUp() override {
        sound::SetSystem(&m_sound);
        SetUpApplication();
        ASSERT_TRUE(Create()) << m_errors.Text();
        m_sound.ClearCalls();
    }
    void TearDown() override {
        TearDownApplication();
        sound::SetSystem(nullptr);
    }

    // Six pictures at 25 a second: the last one is due 200 ms after the start.
    bool Write(const std::string& name, const MovieSound& sound) {
        return testsupport::WriteSolidColorMovieWithSound(m_folder / name, MovieFormat::Avi, 64, 48,
                                                          std::vector<uint32_t>(6, 0x2020C0), 25, sound);
    }

    size_t Lines(const std::string& text) const {
        size_t count = 0;
        for (size_t at = m_errors.Text().find(text); at != std::string::npos; at = m_errors.Text().find(text, at + 1))
            ++count;
        return count;
    }

    sound::RecordingSystem m_sound;
};

TEST_F(LogoSoundTest, TheSoundReachesTheSoundSystemInOrderAndThePicturesFollowItsClock) {
    // 240 ms of sound in two channels, heard at half speed: the last picture waits until 200 ms of
    // it are heard, 400 ms on the wall clock.
    const MovieSound sound{MovieSound::Codec::Pcm16, 22050, 2, Ramp(22050 * 240 / 1000 * 2)};
    ASSERT_TRUE(Write("sound.avi", sound));
    m_sound.SetFeedSpeed(0.5);
    Device()->ClearCalls();
    const uint32_t start = os::GetMilliseconds();
    EXPECT_TRUE(CMovieMan::Instance().PlayLogo("sound.avi"));
    EXPECT_GE(os::GetMilliseconds() - start, 390u);
    EXPECT_EQ(Device()->Count(D3DCall::Present), 6u);

    std::string opened;
    for (const std::string& call : m_sound.Calls())
        if (call.rfind("OpenFeed ", 0) == 0) opened = call;
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.substr(opened.find(' ', 9)), " 22050 2");
    // Closed once the pictures are over; the sound it was given is the movie's, whole and in order.
    const std::string& closed = m_sound.Calls().back();
    ASSERT_EQ(closed.rfind("CloseFeed ", 0), 0u) << closed;
    const sound::Feed feed{static_cast<uint32_t>(std::stoul(closed.substr(10)))};
    EXPECT_EQ(m_sound.GetFeedSamples(feed), sound.samples);
    EXPECT_EQ(Lines("CMovieMan::PlayLogo"), 0u) << m_errors.Text();
}

TEST_F(LogoSoundTest, PicturesAfterTheSoundsEndFollowTheWallClock) {
    const MovieSound sound{MovieSound::Codec::Pcm16, 22050, 1, Ramp(22050 * 40 / 1000)};
    ASSERT_TRUE(Write("short.avi", sound));
    Device()->ClearCalls();
    const uint32_t start = os::GetMilliseconds();
    EXPECT_TRUE(CMovieMan::Instance().PlayLogo("short.avi"));
    EXPECT_GE(os::GetMilliseconds() - start, 195u);
    EXPECT_EQ(Device()->Count(D3DCall::Present), 6u);
}

TEST_F(LogoSoundTest, AMovieWhoseSoundCannotBeDecodedPlaysSilentWithOneLogLine) {
    const MovieSound sound{MovieSound::Codec::ImaAdpcm, 22050, 1, Ramp(22050 / 5)};
    ASSERT_TRUE(Write("adpcm.avi", sound));
    Device()->ClearCalls();
    EXPECT_TRUE(CMovieMan::Instance().PlayLogo("adpcm.avi"));
    EXPECT_EQ(Device()->Count(D3DCall::Present), 6u);
    EXPECT_EQ(Lines("CMovieMan::PlayLogo"), 1u) << m_errors.Text();
    EXPECT_EQ(Lines("CMovieMan::PlayLogo: adpcm.avi plays without its sound [the movie's sound is of a kind the "
                    "decoder does not read]\n"),
              1u)
        << m_errors.Text();
    for (const std::string& call : m_sound.Calls()) EXPECT_EQ(call.rfind("OpenFeed", 0), std::string::npos) << call;
}

}  // namespace
