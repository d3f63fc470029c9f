// A machine without an audio device: the driver does not open and nothing can play. Its own
// program, because OpenAL Soft reads its drivers setting once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/sound/Sound.h"
#include "tests/support/ErrorStreamCapture.h"

namespace {

TEST(NoDeviceTest, TheDriverDoesNotOpenAndNothingPlays) {
    ::setenv("ALSOFT_DRIVERS", "none", 1);
    sound::System& system = sound::GetSystem();
    system.Startup();
    sound::Driver driver;
    {
        testsupport::ErrorStreamCapture capture;
        driver = system.OpenDigitalDriver(44100, 16, 2);
        EXPECT_NE(capture.Text().find("sound::OpenDigitalDriver: no audio device opens"), std::string::npos);
    }
    EXPECT_FALSE(driver);
    EXPECT_NE(std::string(sound::LastError()).find("no audio device"), std::string::npos);
    const sound::Sample sample = system.AllocateSample(driver);
    EXPECT_FALSE(sample);
    EXPECT_EQ(system.GetSampleStatus(sample), sound::Status::Invalid);
    EXPECT_FALSE(system.OpenProvider(system.EnumerateProviders().at(0).provider));
    EXPECT_FALSE(system.OpenStream(driver, "bgm/a.mp3"));
    system.Update();
    system.Shutdown();
}

// Prepared ahead, the device that does not open is reported when the driver is asked for.
TEST(NoDeviceTest, APreparedDriverFailsAsOneOpenedAtOnce) {
    ::setenv("ALSOFT_DRIVERS", "none", 1);
    sound::PrepareDigitalDriver(44100, 16, 2);
    sound::System& system = sound::GetSystem();
    system.Startup();
    {
        testsupport::ErrorStreamCapture capture;
        EXPECT_FALSE(system.OpenDigitalDriver(44100, 16, 2));
        EXPECT_NE(capture.Text().find("sound::OpenDigitalDriver: no audio device opens"), std::string::npos);
    }
    EXPECT_NE(std::string(sound::LastError()).find("no audio device"), std::string::npos);
    system.Shutdown();
}

}  // namespace
