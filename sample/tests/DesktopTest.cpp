// The sample at a real X server (Xvfb), played the way a person plays it at a desktop: the
// client started through the launcher opens its window on the server, and everything it is told
// arrives as X input (xdotool): the account and password typed, the buttons clicked, a walk with
// an arrow key and with a click on the ground, a chat line opened with Enter, typed and sent with
// Enter, the line opened again and closed with Esc, the system menu opened with Esc and its Quit
// clicked. What the client shows is read back from the X server, never from the client. A second
// run ends the client with the window's close button, as a window manager asks for it.
// Where Xvfb cannot start, the tests say so and are skipped.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sample/tests/SampleRunFiles.h"
#include "sample/tests/XServer.h"
#include "tests/support/BackgroundProgram.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using sampletest::Blue;
using sampletest::Green;
using sampletest::ReadText;
using sampletest::Red;
using sampletest::SPicture;

// A loaded machine draws the software-rendered window slowly: every wait is generous, and each
// one ends as soon as what it waits for is there.
constexpr int kStepSeconds = 45;
constexpr int kClientSeconds = 120;
constexpr const char* kSkipped = "desktop test skipped: ";
constexpr const char* kServerSettings =
    "character Ayla 0 1 17600 12800\n"
    "npc Wanderer 101\n"
    "npc_path 17600 8800 16800 17200 8800 17200 8400 8400\n"
    "view_radius 6000\n";
constexpr const char* kChatLine = "Hello through X";

// Where the sample puts things (sample/ui/login.py, sample/ui/gameui.py), in the window's pixels.
struct SBox {
    int left, top, right, bottom;
};
constexpr SBox kAccountText{318, 226, 578, 246};
constexpr SBox kPasswordText{318, 264, 578, 284};
constexpr POINT kLogInButton{266, 324};
constexpr POINT kCharacterButton{266, 228};
constexpr POINT kQuitButton{399, 334};
// Grass right of the character, clear of the interface: a click walks there.
constexpr POINT kGround{620, 400};
// Inside the chat input line's frame, left of where typed text reaches.
constexpr SBox kChatInput{200, 551, 386, 569};
constexpr int kButtonWidth = 104;

// Colours are told apart by kind: the button's face when the pointer is over it (the sample's
// button_over image), the dark face of an edit line, the white of typed text, sky and grass.
bool IsButtonOver(uint32_t p) {
    return std::abs(Red(p) - 70) < 12 && std::abs(Green(p) - 140) < 12 && std::abs(Blue(p) - 88) < 12;
}
bool IsEditFace(uint32_t p) { return Red(p) < 40 && Green(p) < 45 && Blue(p) < 60 && Blue(p) >= Red(p); }
bool IsTypedText(uint32_t p) { return std::min({Red(p), Green(p), Blue(p)}) > 150; }
bool IsSky(uint32_t p) { return Blue(p) > 200 && Blue(p) > Red(p) + 40 && Blue(p) > Green(p) + 20; }
bool IsGrass(uint32_t p) { return Green(p) > Red(p) + 30 && Green(p) > Blue(p) + 30; }
bool IsNotGrass(uint32_t p) { return !IsGrass(p); }

int Count(const SPicture& picture, const SBox& box, bool (*kind)(uint32_t)) {
    int found = 0;
    for (int y = box.top; y < box.bottom && y < picture.height; ++y)
        for (int x = box.left; x < box.right && x < picture.width; ++x) found += kind(picture.At(x, y));
    return found;
}
int Area(const SBox& box) { return (box.right - box.left) * (box.bottom - box.top); }

// The text an edit line shows, read from its pixels: the rows it takes, counted from the line's
// top, and the separate marks along its top row (each star's top point, where a word's letters
// have one or two). In the focused line the caret, which stands taller than the text, is left
// out: the columns of the line's topmost pixels, when they are at most two.
struct SLineText {
    int top = -1;
    int bottom = -1;
    int topMarks = 0;
};
SLineText ReadLine(const SPicture& picture, const SBox& box, bool focused) {
    std::vector<bool> caret(box.right - box.left, false);
    const auto inked = [&](int x, int y) { return !caret[x - box.left] && IsTypedText(picture.At(x, y)); };
    for (int y = box.top, found = 0; y < box.bottom && focused && !found; ++y) {
        for (int x = box.left; x < box.right; ++x) found += inked(x, y);
        if (found > 0 && found <= 2)
            for (int x = box.left; x < box.right; ++x) caret[x - box.left] = IsTypedText(picture.At(x, y));
    }
    SLineText text;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            if (!inked(x, y)) continue;
            if (text.top < 0) text.top = y - box.top;
            text.bottom = y - box.top;
        }
    }
    if (text.top < 0) return text;
    for (int x = box.left; x < box.right; ++x)
        text.topMarks += inked(x, box.top + text.top) && (x == box.left || !inked(x - 1, box.top + text.top));
    return text;
}

bool WaitUntil(const std::function<bool()>& done, int seconds = kStepSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class DesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<testsupport::TempFolder>();
        s_x = std::make_unique<sampletest::XServer>();
        if (!s_x->Start(1024, 768, *s_folder / "xvfb-log.txt", &s_skipReason)) {
            std::printf("%s%s\n", kSkipped, s_skipReason.c_str());
            s_x.reset();
        }
    }
    static void TearDownTestSuite() {
        s_x.reset();
        s_folder.reset();
    }

    void SetUp() override {
        if (!s_x) GTEST_SKIP() << kSkipped << s_skipReason;
        m_installation = fs::path(s_folder->Path()) / (std::string("sample-") + Name());
        fs::copy(TORVA2_SAMPLE_FOLDER, m_installation, fs::copy_options::recursive);
        const std::string settings = std::string(Name()) + "-server.cfg";
        s_folder->Write(settings, kServerSettings);
        ASSERT_TRUE(m_server.Start(TORVA2_SAMPLE_SERVER, {"--settings", *s_folder / settings}, ServerLogPath()))
            << ReadText(ServerLogPath());
        unsigned auth = 0, game = 0, mark = 0;
        ASSERT_EQ(std::sscanf(m_server.FirstLine().c_str(), "auth %u game %u mark %u", &auth, &game, &mark), 3);
        m_environment = {
            "DISPLAY=" + s_x->Display(), "SDL_VIDEODRIVER=x11", "TORVA2_SAMPLE_AUTH_PORT=" + std::to_string(auth),
            "TORVA2_SAMPLE_GAME_PORT=" + std::to_string(game), "TORVA2_SAMPLE_MARK_PORT=" + std::to_string(mark)};
    }
    void TearDown() override {
        // A client still running after a failure goes before its server.
        m_client.reset();
        if (m_server.IsRunning()) m_serverExitCode = m_server.Stop(SIGTERM);
    }

    static const char* Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    std::string ServerLogPath() const { return *s_folder / (std::string(Name()) + "-server.txt"); }
    std::string Log() const { return ReadText(m_installation / "syserr.txt"); }
    std::string ServerLog() const { return ReadText(ServerLogPath()); }
    bool LogHas(const std::string& line) const { return Log().find("sample: " + line) != std::string::npos; }
    size_t Moves() const { return CountOf(ServerLog(), " move Ayla "); }

    void StartClient(const std::string& program, const std::vector<std::string>& more = {}) {
        std::vector<std::string> environment = m_environment;
        environment.insert(environment.end(), more.begin(), more.end());
        m_client = std::make_unique<testsupport::StartedProgram>(
            (m_installation / program).string(), std::vector<std::string>{},
            *s_folder / (std::string(Name()) + "-client-errors.txt"), environment);
        ASSERT_TRUE(m_client->IsStarted());
    }
    // The client's window, once it is shown.
    unsigned long WaitForWindow() {
        unsigned long window = 0;
        WaitUntil([&] { return (window = s_x->FindWindow("torva2")) != 0 || m_client->HasEnded(); });
        return window;
    }
    // The window's picture once it satisfies the test (the last one read when it never did).
    bool WaitForPicture(unsigned long window, const std::function<bool(const SPicture&)>& test, SPicture* picture) {
        return WaitUntil([&] { return s_x->Grab(window, picture) && test(*picture); });
    }
    // Saved beside the build, for a person to look at when a test fails.
    void Keep(const SPicture& picture, const std::string& name) {
        fs::create_directories(TORVA2_DESKTOP_TEST_PICTURES);
        testsupport::WritePng(std::string(TORVA2_DESKTOP_TEST_PICTURES) + "/" + name + ".png", picture.width,
                              picture.height, picture.pixels);
    }
    // A button pressed the way a person presses it: the pointer over it first, and the press
    // once the button shows the pointer is over it.
    bool ClickButton(unsigned long window, POINT centre) {
        if (!s_x->MovePointer(window, centre.x, centre.y)) return false;
        const SBox face{centre.x - kButtonWidth / 2 + 3, centre.y - 2, centre.x - kButtonWidth / 2 + 12, centre.y + 2};
        SPicture picture;
        return WaitForPicture(
                   window, [&](const SPicture& p) { return Count(p, face, IsButtonOver) == Area(face); }, &picture) &&
               s_x->Click();
    }
    bool IsChatInputShown(const SPicture& picture) const {
        return Count(picture, kChatInput, IsEditFace) > Area(kChatInput) * 9 / 10;
    }
    bool IsChatInputHidden(const SPicture& picture) const { return Count(picture, kChatInput, IsEditFace) == 0; }
    bool WaitForChatInput(unsigned long window, bool shown) {
        SPicture picture;
        return WaitForPicture(
            window, [&](const SPicture& p) { return shown ? IsChatInputShown(p) : IsChatInputHidden(p); }, &picture);
    }
    int WaitForExit() {
        WaitUntil([&] { return m_client->HasEnded(); }, kClientSeconds);
        return m_client->ExitCode();
    }

    static inline std::unique_ptr<testsupport::TempFolder> s_folder;
    static inline std::unique_ptr<sampletest::XServer> s_x;
    static inline std::string s_skipReason;

    fs::path m_installation;
    testsupport::BackgroundProgram m_server;
    int m_serverExitCode = -1;
    std::vector<std::string> m_environment;
    std::unique_ptr<testsupport::StartedProgram> m_client;
};

TEST_F(DesktopTest, APersonLogsInWalksChatsAndQuitsThroughTheWindowSystem) {
    StartClient("launcher");
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u) << "the client's window was not shown\n" << Log();
    ASSERT_TRUE(WaitUntil([&] { return LogHas("the login window is shown"); })) << Log();

    // The account, Enter to the password line, the password: shown as one star a character.
    ASSERT_TRUE(s_x->Type("sample"));
    ASSERT_TRUE(s_x->Tap("Return"));
    ASSERT_TRUE(s_x->Type("sample"));
    SPicture login;
    const bool starred = WaitForPicture(
        window,
        [&](const SPicture& p) {
            const SLineText account = ReadLine(p, kAccountText, false), password = ReadLine(p, kPasswordText, true);
            // Six stars, standing high: none reaches down to where the account's letters end.
            return account.top >= 0 && password.topMarks == 6 && password.bottom + 4 < account.bottom;
        },
        &login);
    Keep(login, "login");
    ASSERT_TRUE(starred) << "the password line does not show six stars (see " << TORVA2_DESKTOP_TEST_PICTURES
                         << "/login.png)";

    ASSERT_TRUE(ClickButton(window, kLogInButton));
    ASSERT_TRUE(WaitUntil([&] { return LogHas("the character select window is shown"); })) << Log();
    ASSERT_TRUE(ClickButton(window, kCharacterButton));
    ASSERT_TRUE(WaitUntil([&] { return LogHas("the world is drawn"); })) << Log();

    // The game as the X server shows it: sky along the top, grass in the lower half, and the
    // character (once it has faded in) at the centre, from the chest to the feet.
    SPicture game;
    const bool drawn = WaitForPicture(
        window,
        [&](const SPicture& p) {
            return Count(p, {0, 0, 640, 40}, IsSky) > 640 * 40 / 2 &&
                   Count(p, {420, 440, 800, 540}, IsGrass) > 380 * 100 * 9 / 10 &&
                   Count(p, {390, 270, 410, 400}, IsNotGrass) > 20 * 130 * 8 / 10;
        },
        &game);
    Keep(game, "game");
    ASSERT_TRUE(drawn) << "the game is not drawn (see " << TORVA2_DESKTOP_TEST_PICTURES << "/game.png)";

    // A walk with an arrow key held, then one to a click on the ground; the server hears both.
    ASSERT_TRUE(s_x->MovePointer(window, kGround.x, kGround.y));
    const size_t before = Moves();
    ASSERT_TRUE(s_x->KeyDown("Up"));
    const bool walked = WaitUntil([&] { return Moves() > before; });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(s_x->KeyUp("Up"));
    ASSERT_TRUE(walked) << ServerLog();
    ASSERT_TRUE(WaitUntil([&] { return Moves() >= before + 2; })) << "the walk did not stop\n" << ServerLog();
    // Once the server has heard the walk's end (no move for a while), the click.
    size_t afterArrow = Moves();
    auto quietSince = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] {
        if (Moves() != afterArrow) {
            afterArrow = Moves();
            quietSince = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - quietSince > std::chrono::seconds(1);
    })) << ServerLog();
    ASSERT_TRUE(s_x->Click());
    ASSERT_TRUE(WaitUntil([&] { return Moves() > afterArrow; })) << "the click walked nowhere\n" << ServerLog();

    // Enter opens the chat line, the line is typed, Enter sends it and closes the line.
    ASSERT_TRUE(s_x->Tap("Return"));
    ASSERT_TRUE(WaitForChatInput(window, true)) << "Enter did not open the chat line";
    ASSERT_TRUE(s_x->Type(kChatLine));
    ASSERT_TRUE(s_x->Tap("Return"));
    ASSERT_TRUE(WaitUntil([&] {
        return ServerLog().find(std::string(" chat Ayla : ") + kChatLine) != std::string::npos;
    })) << "Enter did not send the line\n"
        << ServerLog();
    ASSERT_TRUE(WaitForChatInput(window, false)) << "the line stayed open after it was sent";

    // The keypad's Enter opens it again, and Esc closes it without sending.
    ASSERT_TRUE(s_x->Tap("KP_Enter"));
    ASSERT_TRUE(WaitForChatInput(window, true)) << "the keypad's Enter did not open the chat line";
    ASSERT_TRUE(s_x->Type("not for sending"));
    ASSERT_TRUE(s_x->Tap("Escape"));
    ASSERT_TRUE(WaitForChatInput(window, false)) << "Esc did not close the chat line";

    // With the line closed Esc opens the system menu, whose Quit ends the client.
    ASSERT_TRUE(s_x->Tap("Escape"));
    ASSERT_TRUE(WaitUntil([&] { return LogHas("the system menu is opened"); })) << Log();
    ASSERT_TRUE(ClickButton(window, kQuitButton));
    // The launcher answers 0 however the client ends: its log tells whether it ended cleanly.
    EXPECT_EQ(WaitForExit(), 0) << Log();
    m_serverExitCode = m_server.Stop(SIGTERM);

    const std::string log = Log(), server = ServerLog();
    for (const char* step : {"logging in as sample", "the game server took the login", "character 0 chosen",
                             "the game began", "quitting from the game", "the main loop ended", "disconnected"})
        EXPECT_NE(log.find(std::string("sample: ") + step), std::string::npos) << step << "\n" << log;
    EXPECT_EQ(log.find(" :: "), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(m_installation / "ErrorLog.txt"));
    EXPECT_NE(server.find("login sample authenticated\n"), std::string::npos) << server;
    EXPECT_NE(server.find("enter Ayla 17600 12800\n"), std::string::npos) << server;
    EXPECT_EQ(CountOf(server, " chat Ayla : "), 1u) << "exactly the one line sent\n" << server;
    EXPECT_NE(server.find(" close"), std::string::npos) << server;
    EXPECT_EQ(m_serverExitCode, 0);
}

// The client program itself this time, for its own exit code: it logs in by itself and enters
// the game, where the window's close button ends it.
TEST_F(DesktopTest, TheWindowsCloseButtonEndsTheClientCleanly) {
    StartClient("torva2", {"TORVA2_SAMPLE_ACCOUNT=sample", "TORVA2_SAMPLE_PASSWORD=sample"});
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u) << "the client's window was not shown\n" << Log();
    ASSERT_TRUE(WaitUntil([&] { return LogHas("the world is drawn"); })) << Log();
    ASSERT_TRUE(s_x->RequestClose(window));
    EXPECT_EQ(WaitForExit(), 0) << Log();
    const std::string log = Log();
    for (const char* step : {"quitting from the game", "the main loop ended", "disconnected"})
        EXPECT_NE(log.find(std::string("sample: ") + step), std::string::npos) << step << "\n" << log;
    EXPECT_EQ(log.find(" :: "), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(m_installation / "ErrorLog.txt"));
}

// The display going away under the client (its X server ends, a remote session drops) ends the
// client at once with a line, rather than leaving it waiting on the dead connection.
TEST_F(DesktopTest, TheClientEndsWhenItsDisplayGoesAway) {
    auto own = std::make_unique<sampletest::XServer>();
    std::string why;
    ASSERT_TRUE(own->Start(800, 600, *s_folder / "own-xvfb-log.txt", &why)) << why;
    m_environment[0] = "DISPLAY=" + own->Display();
    StartClient("torva2");
    ASSERT_TRUE(WaitUntil([&] { return own->FindWindow("torva2") != 0 || m_client->HasEnded(); })) << Log();
    ASSERT_TRUE(WaitUntil([&] { return LogHas("the login window is shown"); })) << Log();
    own.reset();
    ASSERT_TRUE(WaitUntil([&] { return m_client->HasEnded(); })) << "the client still runs without its display";
    EXPECT_EQ(m_client->ExitCode(), 1);
    // The client's standard error is its log.
    EXPECT_NE(Log().find("the connection to the X display is lost"), std::string::npos) << Log();
}

}  // namespace
