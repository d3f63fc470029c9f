// The sample installation started through the launcher the way a player starts it, its first
// screen drawn offscreen. The launcher ends with 0 whatever the client answers, so what tells is
// the client's error log ("syserr.txt"): the sample writes a line per step there, and an error
// or a crash would leave lines of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/ImageFile.h"
#include "sample/tests/SampleRunFiles.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 30;
constexpr int kTimeLimitSeconds = 180;

using sampletest::Blue;
using sampletest::Green;
using sampletest::Red;

struct SSampleRun : sampletest::SRunFiles {
    int exitCode = -1;
};

class SampleTest : public ::testing::Test {
protected:
    // One run for every test: a copy of the generated installation, started once.
    static void SetUpTestSuite() {
        s_folder = std::make_unique<testsupport::TempFolder>();
        s_run = std::make_unique<SSampleRun>();
        const fs::path installation = fs::path(s_folder->Path()) / "sample";
        fs::copy(TORVA2_SAMPLE_FOLDER, installation, fs::copy_options::recursive);
        const std::string shots = *s_folder / "shots";
        const int exitCode = testsupport::RunProgramFile(
            (installation / "launcher").string(), {}, *s_folder / "launcher-errors.txt",
            {"TORVA2_SAMPLE_FRAMES=" + std::to_string(kFrames), "TORVA2_SAMPLE_SCREENSHOT=" + shots + "/first-screen"},
            kTimeLimitSeconds);
        static_cast<sampletest::SRunFiles&>(*s_run) = sampletest::ReadRunFiles(installation, shots);
        s_run->exitCode = exitCode;
    }
    static void TearDownTestSuite() {
        s_run.reset();
        s_folder.reset();
    }

    static const SSampleRun& Run() { return *s_run; }
    static size_t Find(const std::string& text, size_t from = 0) { return s_run->log.find(text, from); }

    static inline std::unique_ptr<testsupport::TempFolder> s_folder;
    static inline std::unique_ptr<SSampleRun> s_run;
};

TEST_F(SampleTest, StartsThroughTheLauncherRunsItsFramesAndShutsDownCleanly) {
    EXPECT_EQ(Run().exitCode, 0);
    // The steps in their order: the window opened, the first screen shown, the picture saved,
    // the frames drawn, the main loop left.
    const size_t opened = Find("sample: the window is open; Esc closes it\n");
    const size_t shown = Find("sample: the first screen is shown\n", opened);
    const size_t saved = Find("sample: screenshot saved to ", shown);
    const size_t drawn = Find("sample: " + std::to_string(kFrames) + " frames drawn\n", saved);
    const size_t ended = Find("sample: the main loop ended\n", drawn);
    EXPECT_NE(opened, std::string::npos) << Run().log;
    EXPECT_NE(shown, std::string::npos) << Run().log;
    EXPECT_NE(saved, std::string::npos) << Run().log;
    EXPECT_NE(drawn, std::string::npos) << Run().log;
    EXPECT_NE(ended, std::string::npos) << Run().log;
    // No error line anywhere (they are stamped " :: "), no crash report.
    EXPECT_EQ(Find(" :: "), std::string::npos) << Run().log;
    EXPECT_FALSE(Run().crashReport);
    // The application's teardown saved the settings in the client's own full form.
    EXPECT_NE(Run().settings.find("PRE_LOADING_DELAY_TIME"), std::string::npos) << Run().settings;
    EXPECT_NE(Run().settings.find("WINDOWED\t\t\t\t1\n"), std::string::npos) << Run().settings;
}

// Points of the first screen and the colour the sample gives them (tools/make_sample.py draws
// the images, sample/ui/firstscreen.py places them and colours the bars). Each lies inside a
// plain area, away from text and edges, so the JPEG's rounding stays small.
struct SProbe {
    const char* what;
    int x, y;
    int red, green, blue;
};
constexpr SProbe kProbes[] = {
    {"background, top left", 40, 40, 28, 34, 48},
    {"background, bottom right", 760, 560, 28, 34, 48},
    {"panel header, right", 570, 180, 56, 78, 128},
    {"panel body, right", 570, 380, 38, 54, 92},
    {"emblem centre", 230, 182, 250, 222, 130},
    {"Greet button, left of its caption", 224, 314, 52, 112, 68},
    {"Quit button, right of its caption", 578, 314, 52, 112, 68},
    {"name line, right end", 574, 266, 14, 20, 34},
};
constexpr int kTolerance = 12;

// Boxes holding text, and the least number of pixels of the text's colour each must show (its
// glyphs cover some hundreds; a line not drawn shows none).
struct SInk {
    const char* what;
    int left, top, right, bottom;
    bool yellow;  // else white
    int least;
};
constexpr SInk kInk[] = {
    {"title", 270, 158, 370, 190, false, 100},
    {"Greet caption", 240, 304, 292, 324, false, 40},
    {"status line", 214, 352, 420, 372, true, 100},
};

TEST_F(SampleTest, TheScreenshotShowsTheFirstScreensColoursAndText) {
    ASSERT_EQ(Run().screenshots.size(), 1u) << Run().log;
    const std::vector<uint8_t> file = testsupport::ReadWholeFile(Run().screenshots[0]);
    DecodedImage image;
    std::string why;
    ASSERT_TRUE(DecodeImageFile(file.data(), file.size(), &image, &why)) << Run().screenshots[0] << ": " << why;
    ASSERT_EQ(image.width, 800u);
    ASSERT_EQ(image.height, 600u);
    const auto at = [&](int x, int y) { return image.pixels[static_cast<size_t>(y) * image.width + x]; };
    for (const SProbe& probe : kProbes) {
        const DWORD pixel = at(probe.x, probe.y);
        EXPECT_LE(std::abs(Red(pixel) - probe.red), kTolerance) << probe.what;
        EXPECT_LE(std::abs(Green(pixel) - probe.green), kTolerance) << probe.what;
        EXPECT_LE(std::abs(Blue(pixel) - probe.blue), kTolerance) << probe.what;
    }
    for (const SInk& ink : kInk) {
        int count = 0;
        for (int y = ink.top; y < ink.bottom; ++y) {
            for (int x = ink.left; x < ink.right; ++x) {
                const DWORD pixel = at(x, y);
                const bool bright = Red(pixel) > 200 && Green(pixel) > 170;
                count += bright && (ink.yellow ? Blue(pixel) < 160 : Blue(pixel) > 200);
            }
        }
        EXPECT_GE(count, ink.least) << ink.what;
    }
}

}  // namespace
