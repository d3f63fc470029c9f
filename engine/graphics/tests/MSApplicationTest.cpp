/*
 * Checks the application's message loop over the fake window backend: IsMessage tells whether a
 * message waits, and MessageProcess handles one and answers false once the quit message arrives. A
 * recording subclass logs each message and its wParam before passing it to the base procedure.
 * Creating and showing the window queues a restored WM_SIZE and WM_ACTIVATEAPP 1, which the first
 * drain of each test takes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/MSApplication.h"
#include "platform/window/FakeBackend.h"
#include "platform/window/KeyCodes.h"

namespace {

class RecordingApplication : public CMSApplication {
public:
    // Logs the message and then forwards it, so the base behaviour being tested stays the same.
    LRESULT WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam) override {
        seen.push_back({uiMsg, wParam});
        return CMSApplication::WindowProcedure(hWnd, uiMsg, wParam, lParam);
    }
    std::vector<std::pair<UINT, WPARAM>> seen;
};

class MSApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_fake = &window::UseFakeBackend();
        ASSERT_TRUE(m_app.Create("app", BLACK_BRUSH, 0, WS_CAPTION, nullptr, 102));
        m_app.Show(true);
    }
    void TearDown() override {
        m_app.Destroy();
        window::Shutdown();
    }

    void PushToWindow(window::InputEvent event) {
        event.window = m_app.GetWindowHandle();
        m_fake->Push(std::move(event));
    }

    // The application's loop: drain messages; false once the quit message came.
    bool DrainLoop() {
        while (m_app.IsMessage()) {
            if (!m_app.MessageProcess()) return false;
        }
        return true;
    }

    window::FakeBackend* m_fake = nullptr;
    RecordingApplication m_app;
};

// The drain sees the size and activation from Show, the lost focus as WM_ACTIVATEAPP 0, then
// WM_CLOSE and WM_DESTROY before the quit ends the loop.
TEST_F(MSApplicationTest, CloseEndsTheLoopAfterWhatCameBefore) {
    window::InputEvent focus;
    focus.type = window::EventType::FocusLost;
    PushToWindow(focus);
    window::InputEvent close;
    close.type = window::EventType::Close;
    PushToWindow(close);

    EXPECT_FALSE(DrainLoop());
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_SIZE, SIZE_RESTORED}, {WM_ACTIVATEAPP, 1}, {WM_ACTIVATEAPP, 0}, {WM_CLOSE, 0}, {WM_DESTROY, 0}};
    EXPECT_EQ(m_app.seen, expected);
    EXPECT_FALSE(m_app.IsActive());
}

// The desktop's quit event is handled as WM_CLOSE: the call that handles it answers true, and only
// the next call answers false for the posted quit.
TEST_F(MSApplicationTest, DesktopQuitRequestIsACloseNotAQuit) {
    EXPECT_TRUE(DrainLoop());
    window::InputEvent quit;
    quit.type = window::EventType::Quit;
    m_fake->Push(quit);
    ASSERT_TRUE(m_app.IsMessage());
    EXPECT_TRUE(m_app.MessageProcess());  // the close message, which posts the quit
    EXPECT_EQ(m_app.seen.back().first, static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(m_app.MessageProcess());
}

// A key down for DIK_BACK yields WM_KEYDOWN with VK_BACK, followed by WM_CHAR 8.
TEST_F(MSApplicationTest, KeyMessagesAreTranslatedIntoCharacters) {
    EXPECT_TRUE(DrainLoop());
    m_app.seen.clear();
    window::InputEvent key;
    key.type = window::EventType::KeyDown;
    key.scancode = window::ScancodeFromDik(DIK_BACK);
    PushToWindow(key);
    EXPECT_TRUE(DrainLoop());
    const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}};
    EXPECT_EQ(m_app.seen, expected);
}

// The queued focus change is still handled as WM_ACTIVATEAPP before the program's quit ends the
// loop.
TEST_F(MSApplicationTest, QuitPostedByTheProgramWaitsForQueuedMessages) {
    EXPECT_TRUE(DrainLoop());
    m_app.seen.clear();
    window::InputEvent focus;
    focus.type = window::EventType::FocusLost;
    PushToWindow(focus);
    window::PostQuitMessage(0);
    EXPECT_FALSE(DrainLoop());
    ASSERT_EQ(m_app.seen.size(), 1u);
    EXPECT_EQ(m_app.seen[0].first, static_cast<UINT>(WM_ACTIVATEAPP));
}

}  // namespace
