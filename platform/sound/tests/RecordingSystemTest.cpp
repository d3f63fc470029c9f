// The recording system the managers' tests run on: calls kept as text, voices that play until
// the test finishes them, images and files checked as the OpenAL system checks them.
#include <gtest/gtest.h>

#include "platform/os/Clock.h"
#include "platform/sound/Sound.h"
#include "tests/support/SoundFiles.h"

namespace {

using testsupport::SoundFileKind;

// Builds one tenth of a second of tone as a 16-bit WAV: 2205 frames of one channel at 22050 per
// second. The tests use it wherever a sample or stream needs an image that can play.
std::vector<uint8_t> Wav() {
    return testsupport::WriteSoundFile(SoundFileKind::Pcm16Wav, 1, 22050,
                                       testsupport::ToneSamples(2205, 1, 22050, 440.0, 8000.0));
}

// Installs the recording system as the global one when the fixture is built, before SetUp runs.
// SetUp then starts it and opens a 44100, 16-bit, two-channel driver that every test below uses.
class RecordingSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        system.Startup();
        driver = system.OpenDigitalDriver(44100, 16, 2);
        ASSERT_TRUE(driver);
    }
    // Clears the installed system, so no later test reaches this fixture's recording after the
    // fixture is destroyed.
    void TearDown() override { sound::SetSystem(nullptr); }

    // Runs from the initializer of the member system, so the reference holds whatever GetSystem
    // returns once the recording is installed. The first test checks that this is the recording
    // itself.
    static sound::System& Install(sound::RecordingSystem& system) {
        sound::SetSystem(&system);
        return sound::GetSystem();
    }

    sound::RecordingSystem recording;
    // Relies on recording being declared above. Members are built in declaration order, so moving
    // this line up would install an object that is not yet constructed.
    sound::System& system = Install(recording);
    sound::Driver driver;
};

TEST_F(RecordingSystemTest, KeepsEveryCallAndPlaysUntilFinished) {
    EXPECT_EQ(&system, &recording);
    const std::vector<uint8_t> wav = Wav();
    const sound::Sample sample = system.AllocateSample(driver);
    ASSERT_TRUE(system.SetSampleImage(sample, wav.data(), static_cast<uint32_t>(wav.size())));
    // Drops the calls made by SetUp, AllocateSample and SetSampleImage, so the list below holds
    // only the three calls under test.
    recording.ClearCalls();
    system.SetSampleVolume(sample, 0.5f);
    system.SetSampleLoopCount(sample, 3);
    system.StartSample(sample);
    const std::string id = std::to_string(sample.id);
    // Each record is the call name, the sample id and the arguments, separated by spaces. Floats
    // are written in their shortest form, so 0.5 stays 0.5.
    EXPECT_EQ(recording.Calls(), (std::vector<std::string>{"SetSampleVolume " + id + " 0.5",
                                                           "SetSampleLoopCount " + id + " 3", "StartSample " + id}));
    EXPECT_EQ(recording.GetSampleLoopCount(sample), 3u);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Playing);
    // Update does not end a recorded voice; only FinishSample does.
    system.Update();
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Playing);
    system.StopSample(sample);
    // StopSample pauses the voice rather than ending it, so ResumeSample can pick it up again.
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Paused);
    system.ResumeSample(sample);
    recording.FinishSample(sample);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Done);
}

TEST_F(RecordingSystemTest, PositionalSamplesAndTheListener) {
    const std::vector<sound::ProviderInfo> providers = system.EnumerateProviders();
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0].name, "Miles Fast 2D Positional Audio");
    // A positional sample cannot be allocated until its provider has been opened.
    EXPECT_FALSE(system.Allocate3DSample(providers[0].provider));  // not open yet
    ASSERT_TRUE(system.OpenProvider(providers[0].provider));
    const sound::Listener listener = system.OpenListener(providers[0].provider);
    EXPECT_TRUE(listener);
    const sound::Sample sample = system.Allocate3DSample(providers[0].provider);
    system.SetSamplePosition(sample, 1.0f, 2.0f, -3.0f);
    float x = 0, y = 0, z = 0;
    recording.GetSamplePosition(sample, &x, &y, &z);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(z, -3.0f);
    EXPECT_EQ(recording.Calls().back(), "SetSamplePosition " + std::to_string(sample.id) + " 1 2 -3");
    // A sample without a playable image stays silent, as on the OpenAL system.
    EXPECT_FALSE(system.SetSampleImage(sample, "RIFF", 4));
    system.StartSample(sample);
    // Starting a sample that has no image goes straight to Done instead of Playing.
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Done);
    system.CloseProvider(providers[0].provider);
    // Closing the provider invalidates the samples allocated from it.
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Invalid);
}

TEST_F(RecordingSystemTest, StreamsOpenThroughTheCallbacks) {
    testsupport::MemorySoundFiles files;
    files.Add("bgm/a.wav", Wav());
    files.Add("bgm/a.ogg", testsupport::WriteSoundFile(SoundFileKind::OggVorbis, 1, 22050,
                                                       testsupport::ToneSamples(2205, 1, 22050, 440.0, 8000.0)));
    EXPECT_FALSE(system.OpenStream(driver, "bgm/missing.wav"));
    // Ogg files are refused even when they exist, the same way the type check in the sound file
    // tests refuses them.
    EXPECT_FALSE(system.OpenStream(driver, "bgm/a.ogg"));
    const sound::Stream stream = system.OpenStream(driver, "bgm/a.wav");
    ASSERT_TRUE(stream);
    // The open stream keeps its file open through the callbacks. After Shutdown the count falls
    // back to 0.
    EXPECT_EQ(files.OpenCount(), 1);
    system.SetStreamVolumeLevels(stream, 0.25f, 0.25f);
    system.StartStream(stream);
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Playing);
    recording.FinishStream(stream);
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Done);
    // The last stop closes everything.
    system.Shutdown();
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Invalid);
    EXPECT_EQ(files.OpenCount(), 0);
}

// Velocity is applied per millisecond of clock time between updates. After 40 ms, x goes from 1 to
// 1 + 0.5 * 40 = 21 and z from 3 to 3 - 0.25 * 40 = -7.
TEST_F(RecordingSystemTest, PositionalSamplesMoveAlongTheirVelocityAtEachUpdate) {
    uint32_t now = 1000;
    os::SetMillisecondSource([&now] { return now; });
    const sound::Provider provider = system.EnumerateProviders().at(0).provider;
    ASSERT_TRUE(system.OpenProvider(provider));
    const sound::Sample sample = system.Allocate3DSample(provider);
    const sound::Sample plain = system.AllocateSample(driver);
    const std::vector<uint8_t> wav = Wav();
    ASSERT_TRUE(system.SetSampleImage(sample, wav.data(), static_cast<uint32_t>(wav.size())));
    system.SetSamplePosition(sample, 1.0f, 2.0f, 3.0f);
    system.SetSampleVelocity(sample, 0.5f, 0.0f, -0.25f);
    system.SetSampleVelocity(plain, 1.0f, 1.0f, 1.0f);
    // The velocity call on the plain sample is still recorded, but the next check shows that the
    // sample does not move.
    EXPECT_EQ(recording.Calls().back(), "SetSampleVelocity " + std::to_string(plain.id) + " 1 1 1");
    const auto position = [&](sound::Sample s) {
        std::vector<float> p(3);
        recording.GetSamplePosition(s, &p[0], &p[1], &p[2]);
        return p;
    };
    now += 40;
    system.Update();
    EXPECT_EQ(position(sample), (std::vector<float>{21.0f, 2.0f, -7.0f}));
    // Only positional samples move; the plain sample stays at the origin.
    EXPECT_EQ(position(plain), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    system.Update();  // no time passed
    EXPECT_EQ(position(sample), (std::vector<float>{21.0f, 2.0f, -7.0f}));
    // A new sound stands still where it is placed.
    ASSERT_TRUE(system.SetSampleImage(sample, wav.data(), static_cast<uint32_t>(wav.size())));
    system.SetSamplePosition(sample, 0.0f, 0.0f, 0.0f);
    now += 40;
    system.Update();
    EXPECT_EQ(position(sample), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    // Restores the default clock, because the lambda holds a reference to a local that dies with
    // this test.
    os::SetMillisecondSource(nullptr);
}

TEST_F(RecordingSystemTest, FeedsKeepWhatTheyAreGivenAndHearItAtTheirSpeed) {
    uint32_t now = 5000;
    os::SetMillisecondSource([&now] { return now; });
    // Three channels, a rate of 999 and an unknown driver id are each refused.
    EXPECT_FALSE(system.OpenFeed(driver, 44100, 3));
    EXPECT_FALSE(system.OpenFeed(driver, 999, 1));
    EXPECT_FALSE(system.OpenFeed(sound::Driver{driver.id + 100}, 22050, 2));
    const sound::Feed feed = system.OpenFeed(driver, 1000, 2);
    ASSERT_TRUE(feed);
    const int16_t first[] = {1, -1, 2, -2};
    const int16_t second[] = {3, -3};
    // Counts are in frames, so two frames of stereo take all four values of first.
    EXPECT_TRUE(system.QueueFeed(feed, first, 2));
    // A zero count and a null buffer are both refused.
    EXPECT_FALSE(system.QueueFeed(feed, second, 0));
    EXPECT_FALSE(system.QueueFeed(feed, nullptr, 1));
    EXPECT_TRUE(system.QueueFeed(feed, second, 1));
    EXPECT_EQ(system.GetFeedPlayedFrames(feed), 0u);  // not started
    system.StartFeed(feed);
    recording.SetFeedSpeed(0.5);
    now += 4;
    // At 1000 frames per second and half speed, 4 ms play 4 * 0.5 = 2 frames.
    EXPECT_EQ(system.GetFeedPlayedFrames(feed), 2u);
    now += 100;
    // Another 100 ms would reach 52 frames, but the count stops at the 3 frames queued.
    EXPECT_EQ(system.GetFeedPlayedFrames(feed), 3u);  // no more than was queued
    system.CloseFeed(feed);
    EXPECT_EQ(recording.Calls().back(), "CloseFeed " + std::to_string(feed.id));
    EXPECT_FALSE(system.QueueFeed(feed, second, 1));
    // After the feed is closed, the recording still returns every queued value, interleaved, in
    // the order it was queued.
    EXPECT_EQ(recording.GetFeedSamples(feed), (std::vector<int16_t>{1, -1, 2, -2, 3, -3}));
    os::SetMillisecondSource(nullptr);
}

}  // namespace
