// What is heard: the OpenAL system on OpenAL Soft's loopback device, the mix read back here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/os/Clock.h"
#include "platform/sound/Sound.h"
#include "tests/support/SoundFiles.h"

namespace {

using testsupport::SoundFileKind;
using testsupport::WriteSoundFile;

constexpr uint32_t kRate = 44100;
// 44100 / 60 = 735 frames, so kRate / 10 = 4410 frames is exactly six steps.
constexpr uint32_t kFrameStep = kRate / 60;  // one game frame
// A square wave's RMS equals its amplitude, so a full-volume square measures about 8000.
constexpr int16_t kAmplitude = 8000;

// A square wave (period 100 frames): every frame is loud, so sounding frames can be counted.
std::vector<int16_t> Square(uint32_t frames, uint16_t channels, const std::vector<double>& gains = {}) {
    // Samples are interleaved as WAV stores them: channel c of frame i sits at i * channels + c.
    std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c) {
            // Channels beyond the given gains play at full level.
            const double gain = c < gains.size() ? gains[c] : 1.0;
            // Frames 0-49 of each period are +kAmplitude and frames 50-99 are -kAmplitude, each
            // scaled by the channel's gain.
            samples[static_cast<size_t>(i) * channels + c] =
                static_cast<int16_t>(((i / 50) % 2 ? -kAmplitude : kAmplitude) * gain);
        }
    return samples;
}

std::vector<uint8_t> SquareWav(uint32_t frames, uint16_t channels = 1, const std::vector<double>& gains = {}) {
    return WriteSoundFile(SoundFileKind::Pcm16Wav, channels, kRate, Square(frames, channels, gains));
}

// RMS of the left and right channels of an interleaved stereo mix.
struct Levels {
    double left = 0.0;
    double right = 0.0;
};

// Root mean square of each channel over frames [from, to) of a mix.
Levels Rms(const std::vector<int16_t>& mix, size_t from, size_t to) {
    // from must be below to, and to must not pass the mix's frame count; an empty range would
    // divide by zero.
    Levels levels;
    for (size_t i = from; i < to; ++i) {
        levels.left += static_cast<double>(mix[2 * i]) * mix[2 * i];
        levels.right += static_cast<double>(mix[2 * i + 1]) * mix[2 * i + 1];
    }
    const double count = static_cast<double>(to - from);
    return {std::sqrt(levels.left / count), std::sqrt(levels.right / count)};
}

// OpenAL Soft fades a source out over a few samples when it pauses or stops.
constexpr size_t kFadeFrames = 64;

// Frames in which either channel is louder than a quarter of the tone.
size_t SoundingFrames(const std::vector<int16_t>& mix, size_t from = 0, size_t to = SIZE_MAX) {
    // to is clamped to the mix's frame count, so the default counts to the end; the threshold is
    // 8000 / 4 = 2000.
    size_t count = 0;
    for (size_t i = from; i < std::min(to, mix.size() / 2); ++i)
        if (std::abs(mix[2 * i]) > kAmplitude / 4 || std::abs(mix[2 * i + 1]) > kAmplitude / 4) ++count;
    return count;
}

// Periods of the square wave in the left channel: falls from above to below a small level.
size_t Periods(const std::vector<int16_t>& mix, size_t from, size_t to) {
    // Counting only swings from above +300 to below -300 ignores fades and gliding edges; a
    // 100-frame square gives about 44 periods in 4410 frames.
    constexpr int kLevel = 300;
    size_t periods = 0;
    bool high = false;
    for (size_t i = from; i < std::min(to, mix.size() / 2); ++i) {
        if (mix[2 * i] > kLevel) high = true;
        if (high && mix[2 * i] < -kLevel) {
            high = false;
            ++periods;
        }
    }
    return periods;
}

class MixTest : public ::testing::Test {
protected:
    // Loopback output is chosen before Startup so the driver mixes into buffers that
    // RenderLoopback reads, not onto the audio device.
    void SetUp() override {
        sound::SetLoopbackOutput(true);
        system.Startup();
        // 16-bit stereo at kRate; the driver tests below show 8-bit and mono drivers are refused.
        driver = system.OpenDigitalDriver(kRate, 16, 2);
        ASSERT_TRUE(driver) << sound::LastError();
    }
    void TearDown() override {
        system.Shutdown();
        sound::SetLoopbackOutput(false);
    }

    // Mixes frames, frame step by frame step, with the per-frame Update before each step
    // unless updates is false.
    std::vector<int16_t> Play(uint32_t frames, bool updates = true) {
        // Two interleaved samples per frame; each step renders into its own slice.
        std::vector<int16_t> mix(static_cast<size_t>(frames) * 2);
        // The last step is cut to what is left, so kRate / 100 = 441 frames is a single short
        // step.
        for (uint32_t done = 0; done < frames; done += kFrameStep) {
            // Update runs before every step, once per game frame as the game calls it; with
            // updates off, nothing refills queued sound.
            if (updates) system.Update();
            EXPECT_TRUE(sound::RenderLoopback(mix.data() + 2 * done, std::min(kFrameStep, frames - done)));
        }
        return mix;
    }

    sound::Sample PlainSample(const std::vector<uint8_t>& wav) {
        const sound::Sample sample = system.AllocateSample(driver);
        EXPECT_TRUE(system.SetSampleImage(sample, wav.data(), static_cast<uint32_t>(wav.size()))) << sound::LastError();
        return sample;
    }

    // A 3D sample with a listener oriented like the game's camera: looking along the world's
    // +y, up along +z, handed over with z negated as the game hands them.
    sound::Sample PositionalSample(const std::vector<uint8_t>& wav) {
        // Uses the first provider enumerated; at() throws when there is none.
        const sound::Provider provider = system.EnumerateProviders().at(0).provider;
        EXPECT_TRUE(system.OpenProvider(provider));
        listener = system.OpenListener(provider);
        // Looks along (0, 1, 0) with up along (0, 0, 1), each handed over with z negated.
        system.SetListenerOrientation(listener, 0.0f, 1.0f, -0.0f, 0.0f, 0.0f, -1.0f);
        const sound::Sample sample = system.Allocate3DSample(provider);
        EXPECT_TRUE(system.SetSampleImage(sample, wav.data(), static_cast<uint32_t>(wav.size())));
        return sample;
    }

    // Where a 3D sample at a world position (given with z negated) is heard.
    Levels HeardAt(sound::Sample sample, float x, float y, float z) {
        // z is negated to match the orientation set in PositionalSample.
        system.SetSamplePosition(sample, x, y, -z);
        system.StartSample(sample);
        const std::vector<int16_t> mix = Play(kRate / 10);
        system.EndSample(sample);
        // Frames before 500 are left out so the start of the sound and any gliding gain do not
        // weigh in.
        return Rms(mix, 500, kRate / 10);
    }

    sound::System& system = sound::GetSystem();
    sound::Driver driver;
    sound::Listener listener;
};

TEST_F(MixTest, PlainSampleVolumeScalesBothChannels) {
    const sound::Sample sample = PlainSample(SquareWav(kRate));
    // Loop count 0 keeps the one-second sample playing through all three Play calls.
    system.SetSampleLoopCount(sample, 0);
    system.StartSample(sample);
    const Levels full = Rms(Play(kRate / 10), 500, kRate / 10);
    system.SetSampleVolume(sample, 0.5f);
    EXPECT_FLOAT_EQ(system.GetSampleVolume(sample), 0.5f);
    Play(kRate / 100);  // the gain change glides over a few samples
    const Levels half = Rms(Play(kRate / 10), 0, kRate / 10);
    EXPECT_NEAR(full.left, kAmplitude, kAmplitude * 0.02);
    EXPECT_NEAR(full.left, full.right, 1.0);
    // Half volume halves the RMS, so volume is a linear gain.
    EXPECT_NEAR(full.left / half.left, 2.0, 0.04);
    EXPECT_NEAR(full.right / half.right, 2.0, 0.04);
}

TEST_F(MixTest, PlainSampleKeepsItsChannels) {
    const sound::Sample sample = PlainSample(SquareWav(kRate, 2, {1.0, 0.25}));
    system.StartSample(sample);
    const Levels levels = Rms(Play(kRate / 10), 500, kRate / 10);
    EXPECT_NEAR(levels.right / levels.left, 0.25, 0.01);
}

TEST_F(MixTest, VolumesAreClamped) {
    const sound::Sample sample = system.AllocateSample(driver);
    // NaN is kept as 0, the same as a negative volume.
    for (auto [given, kept] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}, {0.25f, 0.25f}}) {
        system.SetSampleVolume(sample, given);
        EXPECT_EQ(system.GetSampleVolume(sample), kept) << given;
    }
}

TEST_F(MixTest, PositionalSampleIsHeardOnItsSide) {
    const sound::Sample sample = PositionalSample(SquareWav(kRate));
    // With the listener looking along +y and up along +z, +x lies on its right.
    const Levels right = HeardAt(sample, 3.0f, 0.0f, 0.0f);
    const Levels left = HeardAt(sample, -3.0f, 0.0f, 0.0f);
    EXPECT_GT(right.right, 10.0 * right.left);
    EXPECT_GT(left.left, 10.0 * left.right);
    // Above and below the listener (world z) sound alike: only left and right differ.
    const Levels above = HeardAt(sample, 0.0f, 0.5f, 3.0f);
    EXPECT_NEAR(above.left, above.right, 0.05 * above.left);

    // The camera turned to look along +x: its right is then -y.
    system.SetListenerOrientation(listener, 1.0f, 0.0f, -0.0f, 0.0f, 0.0f, -1.0f);
    const Levels turned = HeardAt(sample, 0.0f, -3.0f, 0.0f);
    EXPECT_GT(turned.right, 10.0 * turned.left);
    // Rolled onto its side, up along +x: its right is then -z.
    system.SetListenerOrientation(listener, 0.0f, 1.0f, -0.0f, 1.0f, 0.0f, -0.0f);
    const Levels rolled = HeardAt(sample, 0.0f, 0.0f, -3.0f);
    EXPECT_GT(rolled.right, 10.0 * rolled.left);
}

TEST_F(MixTest, PositionalSampleMovesAlongItsVelocityAndItsPitchFollowsIt) {
    uint32_t now = 1000;
    // The system's clock is replaced, so time passes only when now is moved.
    os::SetMillisecondSource([&now] { return now; });
    const sound::Sample sample = PositionalSample(SquareWav(kRate));
    // From the listener's left to its right: 6 units in 400 ms.
    system.SetSamplePosition(sample, -3.0f, 0.5f, -0.0f);
    system.SetSampleVelocity(sample, 0.015f, 0.0f, -0.0f);
    // Moving the clock 400 ms at 0.015 units per millisecond carries the sample 6 units, from x -3
    // to x +3, before it starts.
    now += 400;
    system.StartSample(sample);
    const Levels moved = Rms(Play(kRate / 10), 500, kRate / 10);
    system.EndSample(sample);
    EXPECT_GT(moved.right, 10.0 * moved.left);

    // Still in place (the clock stands) but coming closer at 100 units a second: higher.
    const size_t still = Periods(
        [&] {
            system.SetSampleVelocity(sample, 0.0f, 0.0f, 0.0f);
            system.SetSamplePosition(sample, 0.0f, 3.0f, -0.0f);
            system.StartSample(sample);
            return Play(kRate / 10);
        }(),
        500, kRate / 10);
    system.EndSample(sample);
    // A y velocity of -0.1 per millisecond is 100 units a second toward the listener; the clock
    // stands, so only the pitch changes.
    system.SetSampleVelocity(sample, 0.0f, -0.1f, -0.0f);
    system.StartSample(sample);
    const size_t approaching = Periods(Play(kRate / 10), 500, kRate / 10);
    system.EndSample(sample);
    // The expected ratio is c / (c - v) with c = 343.3 and v = 100, about 1.41, so about 39 still
    // periods become about 55.
    EXPECT_NEAR(static_cast<double>(approaching) / static_cast<double>(still), 343.3 / 243.3, 0.08);

    // A new sound stands still.
    const std::vector<uint8_t> wav = SquareWav(kRate);
    // Setting a new image must clear the velocity: if it were kept, the 400 ms below would move
    // the sample and shift its pitch.
    ASSERT_TRUE(system.SetSampleImage(sample, wav.data(), static_cast<uint32_t>(wav.size())));
    system.SetSamplePosition(sample, 0.0f, 3.0f, -0.0f);
    now += 400;
    system.StartSample(sample);
    const size_t renewed = Periods(Play(kRate / 10), 500, kRate / 10);
    EXPECT_NEAR(static_cast<double>(renewed), static_cast<double>(still), 1.0);
    os::SetMillisecondSource(nullptr);
}

TEST_F(MixTest, FeedsPlayTheirPiecesInOrderAndCountWhatWasHeard) {
    const sound::Feed feed = system.OpenFeed(driver, kRate, 1);
    ASSERT_TRUE(feed) << sound::LastError();
    constexpr uint32_t kPiece = kRate / 10;
    const std::vector<int16_t> loud = Square(kPiece, 1);
    const std::vector<int16_t> soft = Square(kPiece, 1, {0.5});
    ASSERT_TRUE(system.QueueFeed(feed, loud.data(), kPiece));
    ASSERT_TRUE(system.QueueFeed(feed, soft.data(), kPiece));
    // Queued pieces stay silent, and the played count stays 0, until StartFeed.
    EXPECT_EQ(SoundingFrames(Play(kRate / 20)), 0u);  // not started
    EXPECT_EQ(system.GetFeedPlayedFrames(feed), 0u);
    system.StartFeed(feed);
    const std::vector<int16_t> mix = Play(3 * kPiece);
    // 100 frames are trimmed at each piece's edges so the change from one piece to the next is not
    // measured.
    const double first = Rms(mix, 100, kPiece - 100).left;
    const double second = Rms(mix, kPiece + 100, 2 * kPiece - 100).left;
    EXPECT_GT(first, kAmplitude * 0.3);
    // The second piece is at half gain, so the RMS ratio is 2.
    EXPECT_NEAR(first / second, 2.0, 0.05);
    EXPECT_EQ(SoundingFrames(mix, 2 * kPiece + kFadeFrames), 0u);
    // Run dry, the clock stands at what was heard; what comes later plays on.
    EXPECT_EQ(system.GetFeedPlayedFrames(feed), 2u * kPiece);
    ASSERT_TRUE(system.QueueFeed(feed, loud.data(), kPiece));
    Play(kPiece / 2);
    // The new piece plays on from 8820, so half a piece later the count is about 11025, within a
    // fade's 64 frames.
    EXPECT_NEAR(static_cast<double>(system.GetFeedPlayedFrames(feed)), 2.5 * kPiece, 64.0);
    // A piece of zero frames is refused.
    EXPECT_FALSE(system.QueueFeed(feed, loud.data(), 0));
    system.CloseFeed(feed);
    // A closed feed reads 0 and takes no more pieces; a six-channel feed cannot be opened.
    EXPECT_EQ(system.GetFeedPlayedFrames(feed), 0u);
    EXPECT_FALSE(system.QueueFeed(feed, loud.data(), kPiece));
    EXPECT_FALSE(system.OpenFeed(driver, kRate, 6));
}

TEST_F(MixTest, PositionalSampleMixesStereoDownToMono) {
    // Only the left channel carries sound, so the mono downmix holds half of it and is heard alike
    // on both sides.
    const sound::Sample sample = PositionalSample(SquareWav(kRate, 2, {1.0, 0.0}));
    const Levels ahead = HeardAt(sample, 0.0f, 0.5f, 0.0f);
    EXPECT_GT(ahead.left, kAmplitude * 0.2);
    EXPECT_NEAR(ahead.left, ahead.right, 0.02 * ahead.left);
}

TEST_F(MixTest, AttenuationIsInverseDistanceClampedAtOneUnit) {
    const sound::Sample sample = PositionalSample(SquareWav(kRate));
    const double near = HeardAt(sample, 0.0f, 2.0f, 0.0f).left;
    const double far = HeardAt(sample, 0.0f, 4.0f, 0.0f).left;
    // Doubling the distance from 2 to 4 halves the level.
    EXPECT_NEAR(near / far, 2.0, 0.04);
    const double half = HeardAt(sample, 0.0f, 0.5f, 0.0f).left;
    const double one = HeardAt(sample, 0.0f, 1.0f, 0.0f).left;
    // Inside one unit the level holds: 0.5 and 1 sound alike, while 1 is twice as loud as 2.
    EXPECT_NEAR(half / one, 1.0, 0.02);
    EXPECT_NEAR(one / near, 2.0, 0.04);
}

TEST_F(MixTest, LoopCountPlaysThatManyTimes) {
    constexpr uint32_t kLength = kRate / 10;
    const sound::Sample sample = PlainSample(SquareWav(kLength));
    system.SetSampleLoopCount(sample, 3);
    system.StartSample(sample);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Playing);
    const std::vector<int16_t> mix = Play(kRate / 2);
    // Three passes of 4410 frames make 13230 sounding frames out of the 22050 played, within a
    // fade's 64 frames.
    EXPECT_NEAR(static_cast<double>(SoundingFrames(mix)), 3.0 * kLength, 64.0);
    EXPECT_EQ(SoundingFrames(mix, 3 * kLength + 64), 0u);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Done);

    // More passes than are queued at once: Update queues the rest as they play.
    const sound::Sample click = PlainSample(SquareWav(kRate / 100));
    // 150 passes of 441 frames make 66150 frames, or 1.5 seconds, so all of them end within the 2
    // seconds played.
    system.SetSampleLoopCount(click, 150);
    system.StartSample(click);
    const std::vector<int16_t> clicks = Play(2 * kRate);
    EXPECT_NEAR(static_cast<double>(SoundingFrames(clicks)), 1.5 * kRate, 64.0);
    EXPECT_EQ(system.GetSampleStatus(click), sound::Status::Done);
}

TEST_F(MixTest, LoopCountZeroPlaysForever) {
    const sound::Sample sample = PlainSample(SquareWav(kRate / 10));
    system.SetSampleLoopCount(sample, 0);
    system.StartSample(sample);
    const std::vector<int16_t> mix = Play(kRate);
    // The whole second half, 22050 frames, sounds, so each wrap of the loop leaves no gap.
    EXPECT_EQ(SoundingFrames(mix, kRate / 2), kRate / 2);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Playing);
}

TEST_F(MixTest, SamplesPauseResumeAndEnd) {
    const sound::Sample sample = PlainSample(SquareWav(kRate / 2));
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Done);  // idle is done
    system.StartSample(sample);
    Play(kRate / 10);
    system.StopSample(sample);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Paused);
    // After StopSample, only the frames of the fade may sound.
    EXPECT_EQ(SoundingFrames(Play(kRate / 10), kFadeFrames), 0u);
    system.ResumeSample(sample);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Playing);
    const std::vector<int16_t> rest = Play(kRate / 2);
    // What was left after the pause, and not more.
    EXPECT_NEAR(static_cast<double>(SoundingFrames(rest)), 0.4 * kRate, kFrameStep + 64.0);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Done);

    system.StartSample(sample);
    Play(kFrameStep);
    // EndSample makes the sample Done at once, where StopSample leaves it Paused.
    system.EndSample(sample);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Done);
    EXPECT_EQ(SoundingFrames(Play(kRate / 10), kFadeFrames), 0u);
    // Ended, it keeps its image and starts again.
    system.StartSample(sample);
    // The image is kept after EndSample, so starting again sounds.
    EXPECT_GT(SoundingFrames(Play(kRate / 10)), 0u);
}

TEST_F(MixTest, RefusedImagesLeaveTheSampleSilent) {
    const sound::Sample sample = PlainSample(SquareWav(kRate));
    const std::vector<uint8_t> mp3 =
        WriteSoundFile(SoundFileKind::Mp3, 1, kRate, std::vector<int16_t>(kRate, kAmplitude));
    // Sample images take PCM WAV only; the refused MP3 sets the last error.
    EXPECT_FALSE(system.SetSampleImage(sample, mp3.data(), static_cast<uint32_t>(mp3.size())));
    EXPECT_STRNE(sound::LastError(), "");
    system.StartSample(sample);
    // After the refusal the earlier image does not play: starting gives silence, and the status
    // stays Done.
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Done);
    EXPECT_EQ(SoundingFrames(Play(kRate / 10)), 0u);
}

TEST_F(MixTest, StaleHandlesDoNothing) {
    const sound::Sample sample = PlainSample(SquareWav(kRate));
    system.ReleaseSample(sample);
    const std::vector<uint8_t> wav = SquareWav(kRate);
    EXPECT_FALSE(system.SetSampleImage(sample, wav.data(), static_cast<uint32_t>(wav.size())));
    system.StartSample(sample);
    system.SetSampleVolume(sample, 1.0f);
    // Every call on the released handle is ignored, and its status reads Invalid.
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Invalid);
    // The same id, read as a stream handle, is Invalid too.
    EXPECT_EQ(system.GetStreamStatus(sound::Stream{sample.id}), sound::Status::Invalid);
    // A new sample never takes the released one's handle.
    EXPECT_NE(system.AllocateSample(driver), sample);
    EXPECT_EQ(SoundingFrames(Play(kRate / 10)), 0u);
}

TEST_F(MixTest, OneDriverAtATimeAndShutdownClosesEverything) {
    // The fixture already holds a driver, so a second open fails.
    EXPECT_FALSE(system.OpenDigitalDriver(kRate, 16, 2));
    const sound::Sample sample = PlainSample(SquareWav(kRate));
    // The start count: an inner stop keeps everything open, the outer one closes it.
    system.Startup();
    // Startup is counted, so this Shutdown undoes only the Startup above; the sample lives on as
    // Done.
    system.Shutdown();
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Done);
    system.Shutdown();
    // This Shutdown undoes the fixture's Startup, so every handle becomes Invalid and loopback
    // rendering fails.
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Invalid);
    EXPECT_FALSE(sound::RenderLoopback(nullptr, 0));
    EXPECT_FALSE(system.OpenDigitalDriver(kRate, 16, 2));  // not started
    // Started again, 16-bit stereo opens, here at 22050, while 8-bit and mono are refused.
    system.Startup();
    EXPECT_FALSE(system.OpenDigitalDriver(kRate, 8, 2));
    EXPECT_FALSE(system.OpenDigitalDriver(kRate, 16, 1));
    EXPECT_TRUE(system.OpenDigitalDriver(22050, 16, 2));
}

TEST_F(MixTest, NoProviderWithoutTheDriver) {
    const sound::Provider provider = system.EnumerateProviders().at(0).provider;
    system.CloseDigitalDriver(driver);
    // Providers and both kinds of sample need an open driver.
    EXPECT_FALSE(system.OpenProvider(provider));
    EXPECT_FALSE(system.Allocate3DSample(provider));
    EXPECT_FALSE(system.AllocateSample(driver));
}

// A driver prepared ahead mixes as one opened at once; one prepared for another rate or for the
// audio device is closed, and the driver opens on the rate and output asked.
TEST(PreparedDriverTest, TheDriverMixesAtTheRateAndOnTheOutputAsked) {
    struct Prepared {
        uint32_t rate;
        bool loopback;
    };
    // The driver is prepared in one of three ways: at the rate asked on loopback, at half that
    // rate, or on the audio device.
    for (const Prepared prepared : {Prepared{kRate, true}, Prepared{kRate / 2, true}, Prepared{kRate, false}}) {
        SCOPED_TRACE(std::to_string(prepared.rate) + (prepared.loopback ? " loopback" : " audio device"));
        sound::SetLoopbackOutput(prepared.loopback);
        sound::PrepareDigitalDriver(prepared.rate, 16, 2);
        // Loopback is chosen only after preparing, so the last two cases were prepared for another
        // rate or output than the one opened.
        sound::SetLoopbackOutput(true);
        sound::System& system = sound::GetSystem();
        system.Startup();
        const sound::Driver driver = system.OpenDigitalDriver(kRate, 16, 2);
        ASSERT_TRUE(driver) << sound::LastError();
        const sound::Sample sample = system.AllocateSample(driver);
        const std::vector<uint8_t> wav = SquareWav(kRate);
        ASSERT_TRUE(system.SetSampleImage(sample, wav.data(), static_cast<uint32_t>(wav.size())));
        system.StartSample(sample);
        std::vector<int16_t> mix(static_cast<size_t>(kRate / 10) * 2);
        ASSERT_TRUE(sound::RenderLoopback(mix.data(), kRate / 10));
        // The 100-frame periods of the wave come at the mix's own rate.
        EXPECT_NEAR(static_cast<double>(Periods(mix, 0, kRate / 10)), kRate / 10 / 100, 1.0);
        system.Shutdown();
    }
    sound::SetLoopbackOutput(false);
}

class StreamMixTest : public MixTest {
protected:
    // Registers the bytes under name and opens a stream on them. A failure is reported through
    // EXPECT rather than ASSERT, so the test goes on with an empty handle.
    sound::Stream Open(const std::string& name, std::vector<uint8_t> bytes) {
        files.Add(name, std::move(bytes));
        const sound::Stream stream = system.OpenStream(driver, name.c_str());
        EXPECT_TRUE(stream) << sound::LastError();
        return stream;
    }
    // In-memory files that streams read; the object counts how many are open.
    testsupport::MemorySoundFiles files;
};

TEST_F(StreamMixTest, FiniteStreamEndsAfterItsLoops) {
    const sound::Stream stream = Open("bgm/a.wav", SquareWav(kRate / 2));
    // Two passes of 22050 frames make 44100 sounding frames in all.
    system.SetStreamLoopCount(stream, 2);
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Done);  // opened, not started
    system.StartStream(stream);
    const std::vector<int16_t> first = Play(kRate / 2);
    // Half a second in, only the first pass has played, so the stream is still Playing.
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Playing);
    const std::vector<int16_t> second = Play(kRate);
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Done);
    EXPECT_NEAR(static_cast<double>(SoundingFrames(first) + SoundingFrames(second)), kRate, 64.0);
}

TEST_F(StreamMixTest, Mp3StreamPausesAndResumes) {
    const std::vector<int16_t> tone = testsupport::ToneSamples(kRate, 1, kRate, 440.0, kAmplitude);
    const sound::Stream stream = Open("bgm/a.mp3", WriteSoundFile(SoundFileKind::Mp3, 1, kRate, tone));
    // A sine's RMS is its amplitude over the square root of 2, about 5657.
    const double toneRms = kAmplitude / std::sqrt(2.0);
    system.StartStream(stream);
    // The first 2000 frames are skipped before measuring.
    EXPECT_NEAR(Rms(Play(kRate / 4), 2000, kRate / 4).left, toneRms, toneRms * 0.05);
    system.PauseStream(stream, true);
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Paused);
    EXPECT_LT(Rms(Play(kRate / 4), kFadeFrames, kRate / 4).left, 1.0);
    system.PauseStream(stream, false);
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Playing);
    // A quarter of the one-second tone has been heard, so it ends within the next second.
    Play(kRate);
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Done);
}

TEST_F(StreamMixTest, EndlessStreamLoopsWithoutAGap) {
    // 14700 frames hold exactly 147 periods, so each wrap keeps the wave's phase.
    const sound::Stream stream = Open("bgm/a.wav", SquareWav(kRate / 3));
    system.SetStreamLoopCount(stream, 0);
    system.StartStream(stream);
    const std::vector<int16_t> mix = Play(2 * kRate);
    // Every frame after the first 64 sounds, so no gap falls at a wrap.
    EXPECT_EQ(SoundingFrames(mix, 64), 2 * kRate - 64);
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Playing);
}

TEST_F(StreamMixTest, AnEmptiedQueueResumesAtTheNextUpdate) {
    const sound::Stream stream = Open("bgm/a.wav", SquareWav(3 * kRate));
    system.StartStream(stream);
    // A long frame: two seconds mixed without an Update.
    const std::vector<int16_t> starved = Play(2 * kRate, false);
    const size_t heard = SoundingFrames(starved);
    EXPECT_GT(heard, kRate * 9 / 10);
    EXPECT_LT(heard, kRate * 11 / 10);
    EXPECT_EQ(SoundingFrames(starved, kRate * 3 / 2), 0u);
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Playing);
    // The next frames refill it, and the music goes on where it stopped.
    const std::vector<int16_t> after = Play(3 * kRate);
    // The two parts together hold all three seconds, so nothing was skipped when play went on.
    EXPECT_NEAR(static_cast<double>(heard + SoundingFrames(after)), 3.0 * kRate, 64.0);
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Done);
}

TEST_F(StreamMixTest, VolumeLevels) {
    const sound::Stream stream = Open("bgm/a.wav", SquareWav(3 * kRate));
    system.SetStreamVolumeLevels(stream, 0.5f, 0.5f);
    system.StartStream(stream);
    const Levels half = Rms(Play(kRate / 10), 500, kRate / 10);
    EXPECT_NEAR(half.left, kAmplitude / 2, kAmplitude * 0.02);
    EXPECT_NEAR(half.right, kAmplitude / 2, kAmplitude * 0.02);
    float left = 0.0f, right = 0.0f;
    // Out-of-range levels are clamped to the range 0 to 1.
    system.SetStreamVolumeLevels(stream, 2.0f, -1.0f);
    system.GetStreamVolumeLevels(stream, &left, &right);
    EXPECT_EQ(left, 1.0f);
    EXPECT_EQ(right, 0.0f);
    // The balance reaches the sound decoded after it: a second on, only the left is heard.
    Play(kRate + kRate / 10);
    const Levels balanced = Rms(Play(kRate / 10), 0, kRate / 10);
    EXPECT_NEAR(balanced.left, kAmplitude, kAmplitude * 0.02);
    EXPECT_LT(balanced.right, 1.0);
}

TEST_F(StreamMixTest, StreamsKeepTheirFileOpenUntilClosed) {
    const sound::Stream stream = Open("bgm/a.wav", SquareWav(kRate));
    // OpenStream opens the file and keeps it open until CloseStream.
    EXPECT_EQ(files.OpenCount(), 1);
    system.CloseStream(stream);
    EXPECT_EQ(files.OpenCount(), 0);
    EXPECT_EQ(system.GetStreamStatus(stream), sound::Status::Invalid);
}

TEST_F(StreamMixTest, OtherKindsAndMissingFilesDoNotOpen) {
    files.Add("bgm/a.ogg", WriteSoundFile(SoundFileKind::OggVorbis, 1, kRate, Square(kRate, 1)));
    EXPECT_FALSE(system.OpenStream(driver, "bgm/a.ogg"));
    // The error names the refused file.
    EXPECT_NE(std::string(sound::LastError()).find("bgm/a.ogg"), std::string::npos);
    EXPECT_FALSE(system.OpenStream(driver, "bgm/missing.mp3"));
    // An empty driver handle is refused as well.
    EXPECT_FALSE(system.OpenStream(sound::Driver{}, "bgm/a.ogg"));
    // No failed open leaves a file open.
    EXPECT_EQ(files.OpenCount(), 0);
}

}  // namespace
