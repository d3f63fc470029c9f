// The web page's states and the logo movie, on the application over a fake window system and
// recording Direct3D objects.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "client/app/MovieMan.h"
#include "client/app/WebPage.h"
#include "client/app/tests/ApplicationFixture.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/StateManager.h"
#include "platform/os/Clock.h"
#include "platform/web/Browser.h"
#include "platform/window/KeyCodes.h"
#include "tests/support/MemoryInstallationFiles.h"

namespace {

using App = CPythonApplication;

// Drives the application over a fake window system, a recording browser and a recording Direct3D
// device to check the web page and the logo movie. WebPageTest installs a RecordingBrowser before
// the application is created and removes it only after teardown, which must leave no page open.
// Its tests show pages and check the cursor mode, the page rectangle, what is logged and where the
// wheel goes. FitMovieRect and GetLogoContainer are checked as plain functions over tables of
// cases. LogoTest replaces the movie opener with one that records the file's first bytes and the
// requested container and returns a solid-colour movie, then plays logos and checks the recorded
// draws, states and leftover messages.
class WebPageTest : public ::testing::Test, protected apptest::ApplicationFixture {
protected:
    void SetUp() override {
        // The browser is set before SetUpApplication and Create, so the application sees the
        // recording browser from the start; it is cleared only after teardown.
        web::SetBrowser(&m_browser);
        // The settings ask for the software cursor, so the switch to the hardware cursor while a
        // page is shown can be seen, and so can the return to software when it is hidden.
        SetUpApplication(std::string(apptest::kWindowedSettings) + "SOFTWARE_CURSOR 1\n");
        ASSERT_TRUE(Create()) << m_errors.Text();
    }
    void TearDown() override {
        TearDownApplication();
        web::SetBrowser(nullptr);
        // Teardown has to close any page a test left open.
        EXPECT_FALSE(WebPage_IsOpen());
    }

    // RECT has no equality operator, so the four edges are compared one by one.
    static bool Same(const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

    web::RecordingBrowser m_browser;
};

TEST_F(WebPageTest, OnePageAtATimeWithTheHardwareCursorWhileItIsShown) {
    ASSERT_EQ(m_application->GetCursorMode(), App::CURSOR_MODE_SOFTWARE);
    m_application->ShowWebPage("https://example.org/news", {100, 50, 700, 550});
    EXPECT_TRUE(WebPage_IsOpen());
    EXPECT_EQ(m_application->GetCursorMode(), App::CURSOR_MODE_HARDWARE);
    // The page is the desktop browser's: the device keeps presenting the whole picture.
    EXPECT_FALSE(CGraphicBase::IsWebBrowserMode);

    // A second page while one is shown keeps the first.
    m_application->ShowWebPage("https://example.org/other", {0, 0, 10, 10});
    // Only the first address reached the browser, and the rectangle is still the first page's, so
    // the second ShowWebPage was ignored.
    EXPECT_EQ(m_browser.opened, std::vector<std::string>{"https://example.org/news"});
    EXPECT_TRUE(Same(WebPage_GetRect(), {100, 50, 700, 550}));
    m_application->MoveWebPage({110, 60, 710, 560});
    EXPECT_TRUE(Same(WebPage_GetRect(), {110, 60, 710, 560}));

    // Hiding gives back the settings' cursor; hiding again changes nothing.
    m_application->HideWebPage();
    EXPECT_FALSE(WebPage_IsOpen());
    EXPECT_EQ(m_application->GetCursorMode(), App::CURSOR_MODE_SOFTWARE);
    // With no page shown, a second HideWebPage must not restore the settings' cursor over this
    // hand-set mode, and MoveWebPage must not create a rectangle, which reads back as all zeros.
    m_application->SetCursorMode(App::CURSOR_MODE_HARDWARE);
    m_application->HideWebPage();
    m_application->MoveWebPage({1, 2, 3, 4});
    EXPECT_EQ(m_application->GetCursorMode(), App::CURSOR_MODE_HARDWARE);
    EXPECT_TRUE(Same(WebPage_GetRect(), {0, 0, 0, 0}));
    // A successful show logs no browser error.
    EXPECT_EQ(m_errors.Text().find("CREATE_WEBBROWSER_ERROR"), std::string::npos);
}

TEST_F(WebPageTest, PagesThatCannotBeShownAreLoggedAndLeaveNoPage) {
    struct Case {
        const char* address;
        int browserAnswer;
        const char* line;
    };
    // The two refused schemes never reach the browser, since only the http address is in opened,
    // and both log 22. The third reaches the browser, which answers ENOENT, and that number is
    // logged.
    const Case cases[] = {
        {"file:///etc/passwd", 0, "CREATE_WEBBROWSER_ERROR:22"},
        {"javascript:alert(1)", 0, "CREATE_WEBBROWSER_ERROR:22"},
        {"http://example.org/", ENOENT, "CREATE_WEBBROWSER_ERROR:2"},
    };
    for (const Case& c : cases) {
        m_browser.failure = c.browserAnswer;
        // The log's length is remembered so that only the text this case adds is searched.
        const size_t logged = m_errors.Text().size();
        m_application->ShowWebPage(c.address, {0, 0, 100, 100});
        EXPECT_FALSE(WebPage_IsOpen()) << c.address;
        const std::string line = m_errors.Text().substr(logged);
        EXPECT_NE(line.find(std::string(c.line) + "\n"), std::string::npos) << c.address << ": " << line;
        // A refused page still leaves the hardware cursor, unlike HideWebPage, which gives back
        // the settings' software cursor.
        EXPECT_EQ(m_application->GetCursorMode(), App::CURSOR_MODE_HARDWARE) << c.address;
    }
    EXPECT_EQ(m_browser.opened, std::vector<std::string>{"http://example.org/"});
}

TEST_F(WebPageTest, TheWheelIsThePagesWhileItIsShownAndDestroyClosesIt) {
    // The zoom velocity starts at zero so that any wheel handled by the camera shows up.
    Camera().SetZoomVelocity(0.0f);
    m_application->ShowWebPage("http://example.org/", {0, 0, 100, 100});
    // While the page is shown, the wheel leaves the camera alone.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA));
    EXPECT_EQ(Camera().GetZoomVelocity(), 0.0f);
    m_application->HideWebPage();
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA));
    EXPECT_NE(Camera().GetZoomVelocity(), 0.0f);

    m_application->ShowWebPage("http://example.org/", {0, 0, 100, 100});
    // Destroy closes the page without a call to HideWebPage.
    m_application->Destroy();
    EXPECT_FALSE(WebPage_IsOpen());
}

TEST(FitMovieRectTest, TheMovieKeepsItsShapeCentredInTheClientArea) {
    struct Case {
        uint32_t width, height;
        RECT client;
        RECT fitted;
    };
    // For 1600x300 in 800x600 the scale is min(800/1600, 600/300) = 0.5, giving 800x150 and top
    // (600-150)/2 = 225. For 320x240 in 800x500 the width is 320*500/240 ≈ 666.7, so the left edge
    // ≈ 66.7 rounds to 67. Offsets are added to the client's own origin, as in the {10, 20} case.
    // A zero movie side or a zero-width client gives an empty rectangle.
    const Case cases[] = {
        {1600, 300, {0, 0, 800, 600}, {0, 225, 800, 375}},  // wider: bands above and below
        {300, 600, {0, 0, 800, 600}, {250, 0, 550, 600}},   // taller: bands beside
        {400, 300, {0, 0, 800, 600}, {0, 0, 800, 600}},     // the same shape fills it
        {320, 240, {0, 0, 800, 500}, {67, 0, 733, 500}},   {100, 100, {10, 20, 110, 70}, {35, 20, 85, 70}},
        {0, 300, {0, 0, 800, 600}, {0, 0, 0, 0}},          {400, 300, {0, 0, 0, 600}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RECT r = FitMovieRect(c.width, c.height, c.client);
        EXPECT_TRUE(r.left == c.fitted.left && r.top == c.fitted.top && r.right == c.fitted.right &&
                    r.bottom == c.fitted.bottom)
            << c.width << "x" << c.height << " gave " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(LogoContainerTest, TheExtensionChoosesHowTheFileIsRead) {
    // Extensions match without regard to case: .mpg is read as a program stream and .mp43 as AVI.
    EXPECT_EQ(GetLogoContainer("logo.mpg"), movie::Container::MpegProgramStream);
    EXPECT_EQ(GetLogoContainer("LOGO.MPG"), movie::Container::MpegProgramStream);
    EXPECT_EQ(GetLogoContainer("intro.mp43"), movie::Container::Avi);
    EXPECT_EQ(GetLogoContainer("intro.Mp43"), movie::Container::Avi);
    // Any other name is probed, including a bare "mpg" and a ".mpg" that belongs to a folder
    // rather than to the last path part.
    EXPECT_EQ(GetLogoContainer("intro.avi"), movie::Container::Probe);
    EXPECT_EQ(GetLogoContainer("mpg"), movie::Container::Probe);
    EXPECT_EQ(GetLogoContainer("movies.mpg/intro"), movie::Container::Probe);
}

class LogoTest : public ::testing::Test, protected apptest::ApplicationFixture {
protected:
    void SetUp() override { SetUpApplication(); }
    void TearDown() override {
        // The default opener is restored before teardown so that no other test gets this test's
        // movie.
        movie::SetMovieOpener(nullptr);
        TearDownApplication();
    }

    // The movie the opener gives, with the bytes of the file and the container it was asked for.
    // The installation holds the movie files the tests name.
    void UseMovie(uint32_t width, uint32_t height, std::vector<uint32_t> colors, uint32_t interval = 0) {
        // The lambda copies the movie's size, colours and interval, and keeps this so that it can
        // record. It reads at most 32 bytes from offset 0. Because AddFile stores each name as its
        // own content, m_openedFile tells which file was read.
        movie::SetMovieOpener([=, this](os::File& file, movie::Container container, std::string&) {
            char bytes[32] = {};
            size_t done = 0;
            file.ReadSome(bytes, sizeof bytes, 0, done);
            m_openedFile.assign(bytes, done);
            m_openedContainer = container;
            return std::make_unique<movie::SolidColorMovie>(width, height, colors, interval);
        });
    }
    // The in-memory file's bytes are its name, which sets it apart from the different text written
    // to disk under the same name.
    void AddFile(const std::string& name) { m_files.Add(name, std::vector<uint8_t>(name.begin(), name.end())); }

    // Queues a key press, a mouse button press and a close before playback. The tests expect only
    // WM_CLOSE to remain afterwards, so input given during the movie is dropped while the close is
    // kept.
    void QueueInput() {
        window::InputEvent key;
        key.type = window::EventType::KeyDown;
        key.window = m_application->GetWindowHandle();
        key.scancode = window::ScancodeFromDik(DIK_SPACE);
        m_fake->Push(key);
        window::InputEvent press;
        press.type = window::EventType::ButtonDown;
        press.window = key.window;
        m_fake->Push(press);
        window::InputEvent close;
        close.type = window::EventType::Close;
        close.window = key.window;
        m_fake->Push(close);
    }

    // Drains the whole queue and returns the message ids in order.
    std::vector<UINT> QueuedMessages() {
        std::vector<UINT> messages;
        window::MSG message;
        while (window::PeekMessage(&message, true)) messages.push_back(message.message);
        return messages;
    }

    testsupport::MemoryInstallationFiles m_files;
    // This member is declared after m_files, so it is constructed after m_files and destroyed
    // before it.
    testsupport::ScopedInstallationFiles m_installation{m_files};
    std::string m_openedFile;
    movie::Container m_openedContainer = movie::Container::Probe;
};

TEST_F(LogoTest, EveryPictureIsShownFittedAndInputGivenMeanwhileIsDropped) {
    ASSERT_TRUE(Create());
    // A 1600x300 movie in the 800x600 client fits to rows 225 to 375, as in the FitMovieRect
    // table.
    UseMovie(1600, 300, {0x102030, 0x405060, 0x708090});
    QueueInput();
    CStateManager& states = CStateManager::Instance();
    // The render states and the count of live resources are taken before playback so that the test
    // can check that playback restores them.
    const DWORD zEnable = states.GetRenderState(D3DRS_ZENABLE);
    const DWORD lighting = states.GetRenderState(D3DRS_LIGHTING);
    const UINT resources = Device()->LiveResourceCount();
    // Clears the recorded calls so that the counts below cover playback only.
    Device()->ClearCalls();

    AddFile("logo.mpg");
    // A mixed-case name still finds the lower-case file, and its .MPG extension selects the
    // program stream.
    EXPECT_TRUE(CMovieMan::Instance().PlayLogo("Logo.MPG"));
    EXPECT_EQ(m_openedFile, "logo.mpg");
    EXPECT_EQ(m_openedContainer, movie::Container::MpegProgramStream);
    // Three colours make three pictures, and each is drawn and presented once.
    EXPECT_EQ(Device()->Count(D3DCall::Present), 3u);
    EXPECT_EQ(Device()->Count(D3DCall::DrawPrimitiveUP), 3u);
    // Black around the picture, the picture in the fitted rectangle.
    const RecordedCall* clear = Device()->Last(D3DCall::Clear);
    ASSERT_NE(clear, nullptr);
    // Argument 2 of Clear is the colour, which here is opaque black.
    EXPECT_EQ(clear->Arg(2), 0xFF000000u);
    struct Vertex {
        float x, y, z, rhw, u, v;
    };
    // The vertices sit half a pixel before the fitted edges: x = 0-0.5 and y = 225-0.5 at the
    // first corner, 800-0.5 and 375-0.5 at the fourth, where u = 1 covers the whole texture width.
    const std::vector<Vertex> corners = Device()->Last(D3DCall::DrawPrimitiveUP)->Vertices<Vertex>();
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0].x, -0.5f);
    EXPECT_EQ(corners[0].y, 224.5f);
    EXPECT_EQ(corners[3].x, 799.5f);
    EXPECT_EQ(corners[3].y, 374.5f);
    EXPECT_EQ(corners[3].u, 1.0f);
    const RECT& shown = CMovieMan::Instance().GetLastPictureRect();
    EXPECT_EQ(shown.top, 225);
    EXPECT_EQ(shown.bottom, 375);
    // Each picture's pixels went into the texture before it was drawn.
    EXPECT_EQ(Device()->Count(D3DCall::UnlockRect), 3u);

    EXPECT_EQ(states.GetRenderState(D3DRS_ZENABLE), zEnable);
    EXPECT_EQ(states.GetRenderState(D3DRS_LIGHTING), lighting);
    // Checks that playback released the picture's texture.
    EXPECT_EQ(Device()->LiveResourceCount(), resources) << "the picture's texture is released";
    EXPECT_EQ(QueuedMessages(), std::vector<UINT>{WM_CLOSE});
}

TEST_F(LogoTest, PicturesAreShownWhenTheyAreDue) {
    ASSERT_TRUE(Create());
    UseMovie(64, 48, {0x102030, 0x405060, 0x708090}, 40);
    AddFile("intro.avi");
    // With three pictures 40 ms apart, the first is shown at once and the third is due at 80 ms,
    // so playback lasts at least 80 ms.
    const uint32_t start = os::GetMilliseconds();
    EXPECT_TRUE(CMovieMan::Instance().PlayLogo("intro.avi"));
    EXPECT_GE(os::GetMilliseconds() - start, 80u);
    EXPECT_EQ(m_openedContainer, movie::Container::Probe);
}

TEST_F(LogoTest, AMovieThatCannotBeOpenedIsLoggedAndShowsNothing) {
    ASSERT_TRUE(Create());
    AddFile("logo.mpg");
    // An opener that fails fills the error text, which the log shows in brackets after the file
    // name.
    movie::SetMovieOpener([](os::File&, movie::Container, std::string& error) {
        error = "not a movie";
        return std::unique_ptr<movie::IMovie>();
    });
    QueueInput();
    Device()->ClearCalls();
    EXPECT_FALSE(CMovieMan::Instance().PlayLogo("logo.mpg"));
    EXPECT_NE(m_errors.Text().find("CMovieMan::PlayLogo: could not open logo.mpg [not a movie]"), std::string::npos)
        << m_errors.Text();
    // Nothing is presented, yet the queued input is still dropped and only the close remains.
    EXPECT_EQ(Device()->Count(D3DCall::Present), 0u);
    EXPECT_EQ(QueuedMessages(), std::vector<UINT>{WM_CLOSE});
}

TEST_F(LogoTest, TheInstallationsFileComesFirstAndAnyOtherIsOpenedOnce) {
    ASSERT_TRUE(Create());
    UseMovie(64, 48, {0x102030});
    // Listed and on disk: the installation check's file is the one read.
    AddFile("logo.mpg");
    // The disk copy now differs from the listed file, and the bytes read are the listed name, not
    // this text.
    ASSERT_TRUE(m_folder.Write("logo.mpg", "changed after the check"));
    EXPECT_TRUE(CMovieMan::Instance().PlayLogo("logo.mpg"));
    EXPECT_EQ(m_openedFile, "logo.mpg");
    // Not listed (the manifest cannot list the top of the program folder): read from disk.
    ASSERT_TRUE(m_folder.Write("intro.mpg", "unlisted movie"));
    EXPECT_TRUE(CMovieMan::Instance().PlayLogo("Intro.MPG"));
    // The bytes come from the disk file, found even though the name is given in a different case.
    EXPECT_EQ(m_openedFile, "unlisted movie");
    // Neither.
    m_openedFile.clear();
    // With the file in neither place the opener is never called, and "no such file" is logged.
    EXPECT_FALSE(CMovieMan::Instance().PlayLogo("missing.mpg"));
    EXPECT_TRUE(m_openedFile.empty());
    EXPECT_NE(m_errors.Text().find("CMovieMan::PlayLogo: could not open missing.mpg [no such file]"), std::string::npos)
        << m_errors.Text();
}

// Create is never called, so there is no device, and the opener is not reached.
TEST_F(LogoTest, WithoutADeviceNothingIsOpened) {
    AddFile("logo.mpg");
    UseMovie(64, 48, {0x102030});
    EXPECT_FALSE(CMovieMan::Instance().PlayLogo("logo.mpg"));
    EXPECT_TRUE(m_openedFile.empty());
}

}  // namespace
