// The sample installation in the game against the sample server, the way tools/demo plays it
// headless: one run of the client logs in by itself, picks the character, loads, enters the
// game, walks, says a chat line, watches the wanderer and saves the game's picture; then it
// stays until the server closes every connection (SIGUSR1). The client program is started
// directly, not through the launcher, so that its own exit code tells.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d8/ImageFile.h"
#include "sample/tests/SampleRunFiles.h"
#include "sample/tests/SampleServerRun.h"
#include "tests/support/BackgroundProgram.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeLimitSeconds = 120;
constexpr int kFrames = 10;
// What the server plays: one character at the sample's start point with the world's starting
// items, the wanderer's loop round the pond at a brisk step, and a view radius that holds the
// loop's first two corners and not the other two (so the wanderer comes into view, moves and is
// removed every few seconds).
constexpr const char* kServerSettings =
    "character Ayla 0 1 17600 12800\n"
    "npc Wanderer 101\n"
    "npc_path 17600 8800 16800 17200 8800 17200 8400 8400\n"
    "npc_step_milliseconds 700\n"
    "view_radius 6000\n";
constexpr const char* kStaying = "sample: staying in the game until the server closes the connection\n";
// How far the character walks between two of its move reports at most (map units): its
// position as the server last heard it lies within this of where the client stopped.
constexpr double kOneStep = 50.0;

struct SPoint {
    double x = 0.0, y = 0.0;
};

double Distance(const SPoint& a, const SPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Every "<prefix><x>, <y>" (or "<prefix><x> <y>" with a space for the separator) in the text.
std::vector<SPoint> FindPoints(const std::string& text, const std::string& prefix, const char* format) {
    std::vector<SPoint> points;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        int x = 0, y = 0;
        if (std::sscanf(text.c_str() + at + prefix.size(), format, &x, &y) == 2)
            points.push_back({double(x), double(y)});
    }
    return points;
}

using sampletest::Blue;
using sampletest::Green;
using sampletest::ReadText;
using sampletest::Red;

struct SGameRun : sampletest::SRunFiles {
    int exitCode = -1;
    int serverExitCode = -1;
    bool signalled = false;
    std::string serverLog;
};

class SampleGameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<testsupport::TempFolder>();
        s_run = std::make_unique<SGameRun>();
        const testsupport::TempFolder& folder = *s_folder;
        const fs::path installation = fs::path(folder.Path()) / "sample";
        testsupport::BackgroundProgram server;
        std::vector<std::string> environment =
            sampletest::StartSampleServer(folder, kServerSettings, server, s_run->serverLog);
        if (environment.empty()) return;

        const std::string shots = folder / "shots";
        environment.insert(environment.end(), {"TORVA2_SAMPLE_ACCOUNT=sample", "TORVA2_SAMPLE_PASSWORD=sample",
                                               "TORVA2_SAMPLE_FRAMES=" + std::to_string(kFrames),
                                               "TORVA2_SAMPLE_SCREENSHOT=" + shots + "/sample",
                                               "TORVA2_SAMPLE_AUTOPLAY=1", "TORVA2_SAMPLE_STAY=1"});
        std::atomic<bool> ended{false};
        std::thread client([&] {
            s_run->exitCode = testsupport::RunProgramFile((installation / "torva2").string(), {},
                                                          folder / "client-errors.txt", environment, kTimeLimitSeconds);
            ended = true;
        });
        // Once the client has played and waits, the server drops every connection.
        const fs::path log = installation / "syserr.txt";
        while (!ended && ReadText(log).find(kStaying) == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!ended) s_run->signalled = server.Signal(SIGUSR1);
        client.join();
        s_run->serverExitCode = server.Stop(SIGTERM);

        static_cast<sampletest::SRunFiles&>(*s_run) = sampletest::ReadRunFiles(installation, shots);
        s_run->serverLog = folder.Read("server-log.txt");
    }
    static void TearDownTestSuite() {
        s_run.reset();
        s_folder.reset();
    }

    static const SGameRun& Run() { return *s_run; }
    static size_t Find(const std::string& text, size_t from = 0) { return s_run->log.find(text, from); }
    // The log's steps in their order; an empty string when each is there, else the first missing.
    static std::string MissingStep(const std::vector<std::string>& steps) {
        size_t at = 0;
        for (const std::string& step : steps) {
            at = Find("sample: " + step, at);
            if (at == std::string::npos) return step;
        }
        return "";
    }

    static inline std::unique_ptr<testsupport::TempFolder> s_folder;
    static inline std::unique_ptr<SGameRun> s_run;
};

TEST_F(SampleGameTest, LogsInSelectsLoadsAndEntersTheGameWithoutErrors) {
    EXPECT_EQ(MissingStep({"the login window is shown", "screenshot saved to ",
                           std::to_string(kFrames) + " frames drawn at the login window", "logging in as sample",
                           "the game server took the login", "1 characters listed: Ayla",
                           "the character select window is shown", "character 0 chosen", "the loading window is shown",
                           "loading at 17600, 12800", "the game window is shown", "the game began",
                           "the world is drawn", "screenshot saved to ", "staying in the game"}),
              "")
        << Run().log;
    EXPECT_EQ(Find(" :: "), std::string::npos) << Run().log;
    EXPECT_FALSE(Run().crashReport);
    // The server saw the same session.
    for (const char* event :
         {"login sample authenticated\n", "login sample\n", "select Ayla\n", "enter Ayla 17600 12800\n"})
        EXPECT_NE(Run().serverLog.find(event), std::string::npos) << event << "\n" << Run().serverLog;
}

// The game's picture, 800 x 600, with the camera behind and above the main character, who stands
// at the screen centre (sample/ui/game.py), and the interface over it (sample/ui/gameui.py: the
// mini map at the top right, the chat box at the bottom left, the quick slots at the bottom
// right). Colours are told apart by kind, not by value: the sky is light blue, the grass green,
// the shadow a darker green, the name tail's level pale green and its name white, the chat box's
// lines light grey. Where the camera looks (trees may reach into the sky) and how high the tail
// floats may change; the boxes leave room for that.
bool IsSky(DWORD p) { return Blue(p) > 200 && Blue(p) > Red(p) + 40 && Blue(p) > Green(p) + 20; }
bool IsGrass(DWORD p) { return Green(p) > Red(p) + 30 && Green(p) > Blue(p) + 30; }
bool IsShadowedGrass(DWORD p) { return Green(p) < 100 && Green(p) > Red(p) + 15 && Green(p) > Blue(p) + 15; }
bool IsLevelText(DWORD p) {
    return Green(p) > 200 && Green(p) > Red(p) + 25 && Green(p) > Blue(p) + 50 && Red(p) > 140;
}
bool IsWhite(DWORD p) { return std::min({Red(p), Green(p), Blue(p)}) > 200; }
bool IsGreyText(DWORD p) {
    return std::min({Red(p), Green(p), Blue(p)}) > 85 && std::abs(Red(p) - Green(p)) < 25 &&
           std::abs(Green(p) - Blue(p)) < 25;
}

struct SBox {
    const char* what;
    int left, top, right, bottom;
    bool (*kind)(DWORD);
    bool notOfKind;  // counts the pixels that are not of the kind
    int least;
};
constexpr SBox kBoxes[] = {
    {"sky along the top, left of the mini map", 0, 0, 640, 40, IsSky, false, 640 * 40 / 2},
    {"grass in the lower half, right of the chat box", 420, 440, 800, 540, IsGrass, false, 380 * 100 * 9 / 10},
    // The body from the chest to the feet covers the centre column; its shadow lies round the feet
    // (above the chat box), whichever way the light casts it.
    {"the character at the centre", 390, 270, 410, 400, IsGrass, true, 20 * 130 * 8 / 10},
    {"its shadow round its feet", 280, 340, 520, 445, IsShadowedGrass, false, 500},
    // The line said, as the server sent it back, at the foot of the chat box.
    {"the chat line in the chat box", 12, 515, 388, 542, IsGreyText, false, 200},
};
// Where the name tail is looked for: over the character's head, the level before the name.
constexpr int kTailLeft = 280, kTailTop = 100, kTailRight = 520, kTailBottom = 270;

TEST_F(SampleGameTest, TheGamePictureShowsSkyGrassTheCharacterOverItsShadowItsNameAndTheChatLine) {
    std::string game;
    for (const std::string& shot : Run().screenshots)
        if (shot.find("/sample-game") != std::string::npos) game = shot;
    ASSERT_FALSE(game.empty()) << Run().log;
    const std::vector<uint8_t> file = testsupport::ReadWholeFile(game);
    DecodedImage image;
    std::string why;
    ASSERT_TRUE(DecodeImageFile(file.data(), file.size(), &image, &why)) << game << ": " << why;
    ASSERT_EQ(image.width, 800u);
    ASSERT_EQ(image.height, 600u);
    const auto count = [&](int left, int top, int right, int bottom, bool (*kind)(DWORD), bool notOfKind) {
        int found = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                found += kind(image.pixels[static_cast<size_t>(y) * image.width + x]) != notOfKind;
        return found;
    };
    for (const SBox& box : kBoxes)
        EXPECT_GE(count(box.left, box.top, box.right, box.bottom, box.kind, box.notOfKind), box.least) << box.what;
    // The name tail: the level's glyphs, and on their rows the name's (the chat line over the
    // head is white too, but on rows of its own).
    int levelTop = kTailBottom, levelBottom = kTailTop;
    for (int y = kTailTop; y < kTailBottom; ++y) {
        if (count(kTailLeft, y, kTailRight, y + 1, IsLevelText, false) > 0) {
            levelTop = std::min(levelTop, y);
            levelBottom = std::max(levelBottom, y + 1);
        }
    }
    EXPECT_GE(count(kTailLeft, kTailTop, kTailRight, kTailBottom, IsLevelText, false), 30) << "the name tail's level";
    EXPECT_GE(count(kTailLeft, levelTop, kTailRight, levelBottom, IsWhite, false), 40) << "the name tail's name";
}

TEST_F(SampleGameTest, TheServerFollowsTheWalkAndLastHeardWhereTheCharacterStopped) {
    const std::vector<SPoint> walked = FindPoints(Run().log, "sample: walked to ", "%d, %d");
    const std::vector<SPoint> moves = FindPoints(Run().serverLog, " move Ayla ", "%d %d");
    ASSERT_GE(walked.size(), 2u) << Run().log;
    ASSERT_FALSE(moves.empty()) << Run().serverLog;
    // The walk leads somewhere: each leg ends away from where the last one ended.
    SPoint from{17600, 12800};
    for (const SPoint& point : walked) {
        EXPECT_GT(Distance(point, from), kOneStep) << point.x << ", " << point.y;
        from = point;
    }
    // Every stop reached the server, and the last position it heard is where the client stands.
    for (const SPoint& point : walked) {
        bool heard = false;
        for (const SPoint& move : moves) heard = heard || Distance(point, move) <= kOneStep;
        EXPECT_TRUE(heard) << point.x << ", " << point.y << "\n" << Run().serverLog;
    }
    EXPECT_LE(Distance(walked.back(), moves.back()), kOneStep) << Run().log << Run().serverLog;
    // The chat line said after the walk arrived.
    EXPECT_EQ(MissingStep({"walked to ", "said \"Hello from the sample\"", "chat box: "}), "") << Run().log;
    EXPECT_NE(Run().serverLog.find(" chat Ayla : Hello from the sample\n"), std::string::npos) << Run().serverLog;
}

TEST_F(SampleGameTest, TheWandererAppearsMovesAndIsRemovedWhenItLeavesTheView) {
    EXPECT_EQ(Find("the wanderer was not seen"), std::string::npos) << Run().log;
    // One stay in view: it appears, moves and is removed, with no removal in between.
    const size_t moved = Find("sample: the wanderer moved to ");
    ASSERT_NE(moved, std::string::npos) << Run().log;
    const std::string appearedLine = "sample: the wanderer Wanderer (VID 1) appeared at ";
    const size_t appeared = Run().log.rfind(appearedLine, moved);
    ASSERT_NE(appeared, std::string::npos) << Run().log;
    EXPECT_GT(Find("sample: the wanderer was removed", appeared), moved) << Run().log;
    EXPECT_NE(Find("sample: the wanderer was removed", moved), std::string::npos) << Run().log;
    // It appears where the server put it: on a corner of its path within the view.
    const std::vector<SPoint> at = FindPoints(Run().log.substr(appeared), appearedLine, "%d, %d");
    ASSERT_FALSE(at.empty());
    const SPoint corners[] = {{17600, 8800}, {16800, 17200}};
    EXPECT_TRUE(Distance(at[0], corners[0]) < 1.0 || Distance(at[0], corners[1]) < 1.0) << at[0].x << ", " << at[0].y;
}

TEST_F(SampleGameTest, AServerThatDropsTheConnectionIsShownAndTheClientQuitsCleanly) {
    ASSERT_TRUE(Run().signalled) << Run().log;
    EXPECT_NE(Run().serverLog.find("close: "), std::string::npos) << Run().serverLog;
    EXPECT_EQ(Run().exitCode, 0) << Run().log;
    EXPECT_EQ(Run().serverExitCode, 0);
    EXPECT_EQ(MissingStep({"staying in the game", "the connection was lost", "the main loop ended"}), "") << Run().log;
    EXPECT_EQ(Find("the server did not close the connection"), std::string::npos) << Run().log;
    EXPECT_EQ(Find(" :: "), std::string::npos) << Run().log;
    EXPECT_FALSE(Run().crashReport);
    // The application's teardown saved the settings in the client's own full form.
    EXPECT_NE(Run().settings.find("PRE_LOADING_DELAY_TIME"), std::string::npos) << Run().settings;
}

}  // namespace
