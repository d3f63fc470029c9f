// The SDL backend on SDL's offscreen video driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/window/KeyCodes.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/Window.h"
#include "tests/support/LoadedLibraries.h"

namespace {

// Leaves every message to DefWindowProc, so a close request behaves as unhandled.
LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window::DefWindowProc(window, message, wParam, lParam);
}

// Each test initialises the layer on SDL, creates one window and keeps its SDL_Window so it can
// read SDL's flags and window ID directly; TearDown shuts the layer down.
class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window::Initialize()) << window::GetLastError();
        // The static runs registration once per process, because a second RegisterClass with the
        // same name fails and classes survive Shutdown.
        static const bool registered = window::RegisterClass("sdl-window-test", &Procedure);
        ASSERT_TRUE(registered);
        m_window = window::CreateWindow("sdl-window-test", "Torva \xE2\x80\x94 test", WS_CAPTION | WS_SYSMENU);
        ASSERT_NE(m_window, nullptr) << window::GetLastError();
        m_sdl = window::GetSdlWindow(m_window);
        ASSERT_NE(m_sdl, nullptr);
        testsupport::KeepLoadedLibraries();
    }
    void TearDown() override { window::Shutdown(); }

    // Unlike the fixture's Drain, this keeps whole MSGs, including hwnd.
    std::vector<window::MSG> Drain() {
        std::vector<window::MSG> messages;
        window::MSG message;
        while (window::PeekMessage(&message, true)) messages.push_back(message);
        return messages;
    }
    // Matches any message with this id and both parameters, whatever its position and whatever
    // other messages there are.
    static bool Has(const std::vector<window::MSG>& messages, UINT id, WPARAM wParam, LPARAM lParam) {
        return std::any_of(messages.begin(), messages.end(), [&](const window::MSG& m) {
            return m.message == id && m.wParam == wParam && m.lParam == lParam;
        });
    }
    // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
    // value on error.
    void PushSdl(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    HWND m_window = nullptr;
    SDL_Window* m_sdl = nullptr;
};

TEST_F(SdlWindowTest, OpensAsAHiddenGLWindowAndResizes) {
    // A new window opens hidden and with the OpenGL flag set.
    const Uint32 flags = SDL_GetWindowFlags(m_sdl);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_STREQ(SDL_GetWindowTitle(m_sdl), "Torva \xE2\x80\x94 test");

    window::SetClientSize(m_window, 320, 240);
    window::ShowWindow(m_window, true);
    const auto messages = Drain();
    EXPECT_TRUE(Has(messages, WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 240)));
    EXPECT_TRUE(Has(messages, WM_ACTIVATEAPP, 1, 0));
    RECT rect;
    ASSERT_TRUE(window::GetClientRect(m_window, &rect));
    EXPECT_EQ(rect.right, 320);
    EXPECT_EQ(rect.bottom, 240);

    // Resizing a window that is already shown reports the new size straight away.
    window::SetClientSize(m_window, 640, 480);
    EXPECT_TRUE(Has(Drain(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)));
}

TEST_F(SdlWindowTest, SdlEventsBecomeMessages) {
    window::ShowWindow(m_window, true);
    Drain();
    // Every window event pushed below carries this ID so the layer routes it to m_window.
    const Uint32 id = SDL_GetWindowID(m_sdl);

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    PushSdl(close);
    // SDL_QUIT names no window.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    PushSdl(quit);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.keysym.scancode = SDL_SCANCODE_DOWN;
    PushSdl(key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    SDL_strlcpy(text.text.text, "z", sizeof(text.text.text));
    PushSdl(text);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = id;
    // y and preciseY are both set to the same 2 notches.
    wheel.wheel.y = 2;
    wheel.wheel.preciseY = 2.0f;
    PushSdl(wheel);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = id;
    button.button.button = SDL_BUTTON_RIGHT;
    button.button.x = 5;
    button.button.y = 6;
    PushSdl(button);

    const auto messages = Drain();
    // The check is for at least six because the offscreen driver may report more events after
    // these.
    ASSERT_GE(messages.size(), 6u);
    // The window's close comes first and SDL_QUIT second; both become WM_CLOSE for m_window.
    EXPECT_EQ(messages[0].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(messages[1].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(messages[1].hwnd, m_window);
    EXPECT_EQ(messages[2].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(messages[2].wParam, VK_DOWN);
    EXPECT_EQ(messages[3].message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(messages[3].wParam, static_cast<WPARAM>('z'));
    EXPECT_EQ(messages[4].message, static_cast<UINT>(WM_MOUSEWHEEL));
    // Two notches give 2 times WHEEL_DELTA, which is 240.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(messages[4].wParam), 240);
    EXPECT_EQ(messages[5].message, static_cast<UINT>(WM_RBUTTONDOWN));
    EXPECT_EQ(messages[5].lParam, MAKELPARAM(5, 6));
    // No quit unless the program posts one.
    EXPECT_TRUE(
        std::none_of(messages.begin(), messages.end(), [](const window::MSG& m) { return m.message == WM_QUIT; }));
}

TEST_F(SdlWindowTest, TheOffscreenDisplayOffersTheModesDevicesNeed) {
    const auto modes = window::GetDisplayModes();
    // The list is searched for this one mode rather than compared whole.
    EXPECT_NE(std::find(modes.begin(), modes.end(), window::DisplayMode{800, 600, 32, 60}), modes.end());
    const window::ScreenMetrics metrics = window::GetScreenMetrics();
    EXPECT_GT(metrics.width, 0);
    EXPECT_GT(metrics.workHeight, 0);
}

TEST_F(SdlWindowTest, CursorsCaptureAndFullScreenOnADisplayWithoutPointer) {
    // The offscreen display shows no pointer: its cursors exist and show nothing.
    const HCURSOR hand = window::LoadCursor(window::SystemCursor::Hand);
    ASSERT_NE(hand, nullptr) << window::GetLastError();
    window::SetCursor(hand);
    // The show counter starts at 0, so hiding takes it to -1 and showing brings it back to 0.
    EXPECT_EQ(window::ShowCursor(false), -1);
    EXPECT_EQ(window::ShowCursor(true), 0);
    window::DestroyCursor(hand);

    window::SetCapture(m_window);
    EXPECT_EQ(window::GetCapture(), m_window);
    window::ReleaseCapture();

    window::ShowWindow(m_window, true);
    // Changing the display mode puts the SDL window into full screen, and RestoreDisplayMode takes
    // it out.
    ASSERT_TRUE(window::ChangeDisplayMode(m_window, window::DisplayMode{800, 600, 32, 60})) << window::GetLastError();
    EXPECT_TRUE(SDL_GetWindowFlags(m_sdl) & SDL_WINDOW_FULLSCREEN);
    window::RestoreDisplayMode(m_window);
    EXPECT_FALSE(SDL_GetWindowFlags(m_sdl) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(SdlWindowTest, DestroyedWindowsHaveNoSdlWindow) {
    window::DestroyWindow(m_window);
    // Once the window is destroyed, its handle no longer maps to an SDL window.
    EXPECT_EQ(window::GetSdlWindow(m_window), nullptr);
}

}  // namespace
