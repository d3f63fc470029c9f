// The recording system the managers' tests run on: calls kept as text, voices that play until
// the test finishes them, images and files checked as the OpenAL system checks them.
#include <gtest/gtest.h>

#include "platform/sound/Sound.h"
#include "tests/support/SoundFiles.h"

namespace {

using testsupport::SoundFileKind;

std::vector<uint8_t> Wav() {
    return testsupport::WriteSoundFile(SoundFileKind::Pcm16Wav, 1, 22050,
                                       testsupport::ToneSamples(2205, 1, 22050, 440.0, 8000.0));
}

class RecordingSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        system.Startup();
        driver = system.OpenDigitalDriver(44100, 16, 2);
        ASSERT_TRUE(driver);
    }
    void TearDown() override { sound::SetSystem(nullptr); }

    static sound::System& Install(sound::RecordingSystem& system) {
        sound::SetSystem(&system);
        return sound::GetSystem();
    }

    sound::RecordingSystem recording;
    sound::System& system = Install(recording);
    sound::Driver driver;
};

TEST_F(RecordingSystemTest, KeepsEveryCallAndPlaysUntilFinished) {
    EXPECT_EQ(&system, &recording);
    const std::vector<uint8_t> wav = Wav();
    const sound::Sample sample = system.AllocateSample(driver);
    ASSERT_TRUE(system.SetSampleImage(sample, wav.data(), static_cast<uint32_t>(wav.size())));
    recording.ClearCalls();
    system.SetSampleVolume(sample, 0.5f);
    system.SetSampleLoopCount(sample, 3);
    system.StartSample(sample);
    const std::string id = std::to_string(sample.id);
    EXPECT_EQ(recording.Calls(), (std::vector<std::string>{"SetSampleVolume " + id + " 0.5",
                                                           "SetSampleLoopCount " + id + " 3", "StartSample " + id}));
    EXPECT_EQ(recording.GetSampleLoopCount(sample), 3u);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Playing);
    system.Update();
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Playing);
    system.StopSample(sample);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Paused);
    system.ResumeSample(sample);
    recording.FinishSample(sample);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Done);
}

TEST_F(RecordingSystemTest, PositionalSamplesAndTheListener) {
    const std::vector<sound::ProviderInfo> providers = system.EnumerateProviders();
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0].name, "Miles Fast 2D Positional Audio");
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
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Done);
    system.CloseProvider(providers[0].provider);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Invalid);
}

TEST_F(RecordingSystemTest, StreamsOpenThroughTheCallbacks) {
    testsupport::MemorySoundFiles files;
    files.Add("bgm/a.wav", Wav());
    files.Add("bgm/a.ogg", testsupport::WriteSoundFile(SoundFileKind::OggVorbis, 1, 22050,
                                                       testsupport::ToneSamples(2205, 1, 22050, 440.0, 8000.0)));
    EXPECT_FALSE(system.OpenStream(driver, "bgm/missing.wav"));
    EXPECT_FALSE(system.OpenStream(driver, "bgm/a.ogg"));
    const sound::Stream stream = system.OpenStream(driver, "bgm/a.wav");
    ASSERT_TRUE(stream);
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

}  // namespace
