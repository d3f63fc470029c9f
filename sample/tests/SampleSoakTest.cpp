// The soak's short form: the sample installation played by itself for two minutes against the
// sample server (sample/ui/soak.py), leaving the game once for a fresh login after a minute.
// What the session holds must come back after the reconnect: at the login window after the
// disconnect no character, effect, ground item or tail is left and the game connection's
// descriptor is closed; in the game the descriptors are the same before and after the reconnect.
// The rounds of play bring the main character back to where the stay began, so that the frame
// time of a long soak compares the same scene throughout.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "sample/tests/SampleRunFiles.h"
#include "sample/tests/SampleServerRun.h"
#include "tests/support/BackgroundProgram.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeLimitSeconds = 240;
// Map units: a key's leg walks about 300, and the start of a round may differ from the first by
// the steps of a frame or two.
constexpr long kMostStrayed = 150;
// The server plays as for the demo: the wanderer comes into view and leaves every few seconds.
constexpr const char* kServerSettings =
    "character Ayla 0 1 17600 12800\n"
    "npc Wanderer 101\n"
    "npc_path 17600 8800 16800 17200 8800 17200 8400 8400\n"
    "npc_step_milliseconds 700\n"
    "view_radius 6000\n"
    "wear 10 20\n"
    "items 30 50 51\n";

using sampletest::ReadText;

struct SSoakRun {
    int exitCode = -1;
    int serverExitCode = -1;
    std::string log;
    std::string serverLog;
    bool crashReport = false;
};

// The figures of the sample line that starts with `head` ("soak minute 1", "soak login window
// 0"): each pattern's first number, in order; empty when the line or a figure is missing.
std::vector<long> Figures(const std::string& log, const std::string& head, const std::vector<std::string>& patterns) {
    const size_t at = log.find("sample: " + head + ": ");
    if (at == std::string::npos) return {};
    const std::string line = log.substr(at, log.find('\n', at) - at);
    std::vector<long> figures;
    for (const std::string& pattern : patterns) {
        std::smatch found;
        if (!std::regex_search(line, found, std::regex(pattern))) return {};
        figures.push_back(std::stol(found[1]));
    }
    return figures;
}

const std::vector<std::string> kDescriptors = {R"(fds (-?\d+))"};
// Characters (live and fading), effects playing, ground items, chat tails and character tails.
const std::vector<std::string> kLiveCounts = {
    R"(Live (\d+))",       R"(Dead (\d+))",     R"(Effect: Inst - ED \d+, EI (\d+))",
    R"(Item: Inst (\d+))", R"(ChatTail (\d+))", R"(ChrTail \(Map (\d+))"};

class SampleSoakTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<testsupport::TempFolder>();
        s_run = std::make_unique<SSoakRun>();
        const testsupport::TempFolder& folder = *s_folder;
        const fs::path installation = fs::path(folder.Path()) / "sample";
        testsupport::BackgroundProgram server;
        std::vector<std::string> environment =
            sampletest::StartSampleServer(folder, kServerSettings, server, s_run->serverLog);
        if (environment.empty()) return;
        environment.insert(environment.end(),
                           {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                            "TORVA2_NO_MESSAGEBOX=1", "TORVA2_SAMPLE_ACCOUNT=sample", "TORVA2_SAMPLE_PASSWORD=sample",
                            "TORVA2_SAMPLE_AUTOPLAY=1", "TORVA2_SAMPLE_SOAK=2", "TORVA2_SAMPLE_SOAK_RELOG=60"});
        s_run->exitCode = testsupport::RunProgramFile((installation / "torva2").string(), {},
                                                      folder / "client-errors.txt", environment, kTimeLimitSeconds);
        s_run->serverExitCode = server.Stop(SIGTERM);
        const sampletest::SRunFiles files = sampletest::ReadRunFiles(installation, folder / "shots");
        s_run->log = files.log;
        s_run->crashReport = files.crashReport;
        s_run->serverLog = folder.Read("server-log.txt");
    }
    static void TearDownTestSuite() {
        s_run.reset();
        s_folder.reset();
    }

    static const SSoakRun& Run() { return *s_run; }
    static std::vector<long> Of(const std::string& head, const std::vector<std::string>& patterns) {
        return Figures(s_run->log, head, patterns);
    }

    static inline std::unique_ptr<testsupport::TempFolder> s_folder;
    static inline std::unique_ptr<SSoakRun> s_run;
};

TEST_F(SampleSoakTest, PlaysTwoMinutesWithOneFreshLoginAndEndsCleanly) {
    EXPECT_EQ(Run().exitCode, 0) << Run().log;
    EXPECT_EQ(Run().serverExitCode, 0);
    EXPECT_FALSE(Run().crashReport);
    EXPECT_EQ(Run().log.find(" :: "), std::string::npos) << Run().log;
    for (const char* step : {"soak minute 1: ", "soak minute 2: ", "leaving the game for a fresh login",
                             "soak login window 1: ", "the soak is over after 2 minutes"})
        EXPECT_NE(Run().log.find(std::string("sample: ") + step), std::string::npos) << step << "\n" << Run().log;
    // The server saw two logins and two entries into the game, and the client closed each.
    size_t entries = 0;
    for (size_t at = Run().serverLog.find(" enter Ayla "); at != std::string::npos;
         at = Run().serverLog.find(" enter Ayla ", at + 1))
        ++entries;
    EXPECT_EQ(entries, 2u) << Run().serverLog;
    EXPECT_EQ(std::regex_search(Run().serverLog, std::regex("close: (?!closed by the client)")), false)
        << Run().serverLog;
}

TEST_F(SampleSoakTest, AfterTheDisconnectNothingOfTheGameIsLeftAndItsConnectionIsClosed) {
    const std::vector<long> inGame = Of("soak minute 1", kDescriptors);
    const std::vector<long> left = Of("soak login window 1", kDescriptors);
    ASSERT_EQ(inGame.size(), 1u) << Run().log;
    ASSERT_EQ(left.size(), 1u) << Run().log;
    EXPECT_GT(left[0], 0);
    EXPECT_LT(left[0], inGame[0]) << Run().log;
    EXPECT_EQ(Of("soak login window 1", kLiveCounts), std::vector<long>(kLiveCounts.size(), 0)) << Run().log;
}

TEST_F(SampleSoakTest, InTheGameTheDescriptorsAreTheSameBeforeAndAfterTheReconnect) {
    const std::vector<long> before = Of("soak minute 1", kDescriptors);
    const std::vector<long> after = Of("soak minute 2", kDescriptors);
    ASSERT_EQ(before.size(), 1u) << Run().log;
    ASSERT_EQ(after.size(), 1u) << Run().log;
    EXPECT_EQ(after[0], before[0]) << Run().log;
}

TEST_F(SampleSoakTest, EachRoundOfPlayBeginsWhereTheStayBegan) {
    for (const char* minute : {"soak minute 1", "soak minute 2"}) {
        const std::vector<long> strayed = Of(minute, {R"(strayed (\d+))"});
        ASSERT_EQ(strayed.size(), 1u) << Run().log;
        EXPECT_LE(strayed[0], kMostStrayed) << minute << "\n" << Run().log;
    }
}

}  // namespace
