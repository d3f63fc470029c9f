/*
 * Checks the window layer's operations other than message translation against the fake backend.
 * These are class registration, creation failures, geometry and titles, display modes and screen
 * metrics, mouse capture, the cursor show counter, full screen, minimising, flashing, the scroll
 * lock and shutdown. Each test starts from the fixture's hidden window and reads the result back
 * through the layer or from the fake's record of the native window.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window/tests/WindowFixture.h"

namespace {

class WindowTest : public windowtest::WindowFixture {};

TEST_F(WindowTest, ClassesAreRegisteredOncePerName) {
    // The fixture has already registered this name, so registering it again fails; an empty name
    // and a null procedure are refused as well.
    EXPECT_FALSE(window::RegisterClass("window-layer-test", &Record));
    EXPECT_FALSE(window::RegisterClass("", &Record));
    EXPECT_FALSE(window::RegisterClass("no procedure", nullptr));
    EXPECT_EQ(window::CreateWindow("never registered", "x", 0), nullptr);
    // The failure leaves a message in GetLastError that names the unknown class.
    EXPECT_NE(window::GetLastError().find("never registered"), std::string::npos);
}

TEST_F(WindowTest, BackendFailureFailsCreation) {
    // The fake's next native creation fails with this text, and the layer passes the text on
    // through GetLastError.
    m_fake->FailNextCreate("no display");
    EXPECT_EQ(window::CreateWindow("window-layer-test", "x", 0), nullptr);
    EXPECT_NE(window::GetLastError().find("no display"), std::string::npos);
}

TEST_F(WindowTest, WindowOperationsReachTheBackend) {
    // native points at the fake's own record, so the checks further down see changes made through
    // the layer.
    const window::FakeBackend::Window* native = m_fake->Find(m_window);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->width, 1);  // made hidden at one pixel
    EXPECT_FALSE(native->shown);

    window::SetClientSize(m_window, 0, 0);  // the desktop refuses empty windows
    RECT rect;
    ASSERT_TRUE(window::GetClientRect(m_window, &rect));
    EXPECT_EQ(rect.right, 1);

    window::SetClientSize(m_window, 800, 600);
    window::SetWindowPosition(m_window, 30, 40);
    window::SetWindowTitle(m_window, "Torva");
    window::ShowWindow(m_window, true);
    ASSERT_TRUE(window::GetClientRect(m_window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
    EXPECT_EQ(native->x, 30);
    EXPECT_EQ(native->y, 40);
    EXPECT_EQ(native->title, "Torva");
    EXPECT_TRUE(native->shown);

    // Any integer can be stored per window, and it is returned unchanged.
    window::SetWindowUserData(m_window, 1234);
    EXPECT_EQ(window::GetWindowUserData(m_window), 1234);

    POINT cursor;
    // Client positions may be negative, for example when the pointer is left of the window.
    m_fake->SetCursor(POINT{-3, 9});
    ASSERT_TRUE(window::GetCursorClientPosition(m_window, &cursor));
    EXPECT_EQ(cursor.x, -3);
    // With false as its second argument the fake reports no cursor position, and the layer then
    // returns false.
    m_fake->SetCursor(POINT{0, 0}, false);
    EXPECT_FALSE(window::GetCursorClientPosition(m_window, &cursor));
}

TEST_F(WindowTest, DisplayModesAddAStandardListToTheDesktop) {
    // The desktop reports its current mode, a list with that mode plus one more at 32 and 16 bits,
    // and a work area whose top is at 24.
    m_fake->SetDisplay(window::DisplayMode{1600, 900, 32, 75},
                       {{1600, 900, 32, 75}, {800, 600, 32, 60}, {1600, 900, 16, 75}}, RECT{0, 24, 1600, 900});
    const std::vector<window::DisplayMode> modes = window::GetDisplayModes();
    // Each wanted mode appears exactly once: modes from the desktop and from the layer's standard
    // list are both present, and duplicates between them are merged.
    for (const window::DisplayMode& wanted : std::vector<window::DisplayMode>{{800, 600, 32, 60},
                                                                              {800, 600, 16, 60},
                                                                              {1024, 768, 32, 60},
                                                                              {1280, 720, 16, 60},
                                                                              {1920, 1080, 32, 60},
                                                                              {1600, 900, 32, 75},
                                                                              {1600, 900, 16, 75}}) {
        EXPECT_EQ(std::count(modes.begin(), modes.end(), wanted), 1)
            << wanted.width << "x" << wanted.height << "x" << wanted.bitsPerPixel;
    }
    // Modes are ordered by width, then height, bits per pixel and refresh rate.
    EXPECT_TRUE(std::is_sorted(modes.begin(), modes.end(), [](const auto& a, const auto& b) {
        return std::tie(a.width, a.height, a.bitsPerPixel, a.refreshRate) <
               std::tie(b.width, b.height, b.bitsPerPixel, b.refreshRate);
    }));

    const window::ScreenMetrics metrics = window::GetScreenMetrics();
    EXPECT_EQ(metrics.width, 1600);
    EXPECT_EQ(metrics.height, 900);
    EXPECT_EQ(metrics.workWidth, 1600);
    // The work height is 900 minus the work area's top of 24, which is 876.
    EXPECT_EQ(metrics.workHeight, 876);
}

TEST_F(WindowTest, OneWindowHoldsTheCaptureUntilReleasedOrDestroyed) {
    EXPECT_EQ(window::GetCapture(), nullptr);
    // A handle that names no window leaves the capture unset.
    window::SetCapture(reinterpret_cast<HWND>(0x1));  // no such window
    EXPECT_EQ(window::GetCapture(), nullptr);

    window::SetCapture(m_window);
    EXPECT_EQ(window::GetCapture(), m_window);
    // Capture in the layer is mirrored by the fake's mouse capture.
    EXPECT_TRUE(m_fake->IsMouseCaptured());
    window::ReleaseCapture();
    EXPECT_EQ(window::GetCapture(), nullptr);
    EXPECT_FALSE(m_fake->IsMouseCaptured());

    window::SetCapture(m_window);
    // Destroying the capturing window also releases the capture.
    window::DestroyWindow(m_window);
    EXPECT_EQ(window::GetCapture(), nullptr);
    EXPECT_FALSE(m_fake->IsMouseCaptured());
}

TEST_F(WindowTest, TheCursorShowsWhileTheCounterIsNotNegative) {
    const HCURSOR arrow = window::LoadCursor(window::SystemCursor::Arrow);
    const HCURSOR hand = window::LoadCursor(window::SystemCursor::Hand);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(m_fake->FindCursor(hand)->shape, window::SystemCursor::Hand);
    EXPECT_EQ(m_fake->ShownCursor(), nullptr) << "nothing is set before the program asks";

    // SetCursor returns the previous cursor, which is null the first time.
    EXPECT_EQ(window::SetCursor(arrow), nullptr);
    EXPECT_EQ(m_fake->ShownCursor(), arrow);
    // ShowCursor returns the new counter value, and below 0 no pointer is shown.
    EXPECT_EQ(window::ShowCursor(false), -1);
    EXPECT_EQ(m_fake->ShownCursor(), nullptr);
    EXPECT_EQ(window::SetCursor(hand), arrow);
    EXPECT_EQ(m_fake->ShownCursor(), nullptr) << "a new shape stays hidden below 0";
    EXPECT_EQ(window::ShowCursor(false), -2);
    EXPECT_EQ(window::ShowCursor(true), -1);
    EXPECT_EQ(m_fake->ShownCursor(), nullptr);
    // Back at 0, the shape set last, the hand, appears.
    EXPECT_EQ(window::ShowCursor(true), 0);
    EXPECT_EQ(m_fake->ShownCursor(), hand);

    EXPECT_EQ(window::SetCursor(nullptr), hand);
    EXPECT_EQ(m_fake->ShownCursor(), nullptr) << "no cursor set shows no pointer";
    window::SetCursor(hand);
    // Destroying the cursor that is set hides it and removes it from the fake.
    window::DestroyCursor(hand);
    EXPECT_EQ(m_fake->ShownCursor(), nullptr);
    EXPECT_EQ(m_fake->FindCursor(hand), nullptr);
    EXPECT_EQ(window::SetCursor(hand), nullptr) << "a destroyed cursor is no cursor";
    EXPECT_EQ(m_fake->ShownCursor(), nullptr);

    // The fake fails to load this one shape, and the error text names LoadCursor.
    m_fake->FailCursor(window::SystemCursor::SizeNS);
    EXPECT_EQ(window::LoadCursor(window::SystemCursor::SizeNS), nullptr);
    EXPECT_NE(window::GetLastError().find("LoadCursor"), std::string::npos);
}

TEST_F(WindowTest, FullScreenModesMinimisingFlashingAndTheScrollLock) {
    const window::DisplayMode mode{800, 600, 16, 60};
    // While full screen, the fake stores the requested mode; RestoreDisplayMode clears it.
    ASSERT_TRUE(window::ChangeDisplayMode(m_window, mode));
    EXPECT_EQ(m_fake->Find(m_window)->fullscreen, mode);
    window::RestoreDisplayMode(m_window);
    EXPECT_FALSE(m_fake->Find(m_window)->fullscreen.has_value());
    // When the fake refuses display modes, the change fails and no mode is stored.
    m_fake->RefuseDisplayModes(true);
    EXPECT_FALSE(window::ChangeDisplayMode(m_window, mode));
    EXPECT_FALSE(m_fake->Find(m_window)->fullscreen.has_value());

    window::ShowWindow(m_window, true);
    // The messages from showing are drained so that only the minimise report is compared.
    Drain();
    window::MinimizeWindow(m_window);
    EXPECT_EQ(Drain(), (std::vector<windowtest::Seen>{{WM_SIZE, SIZE_MINIMIZED, 0}}));

    window::FlashWindow(m_window);
    // The fake counts each flash.
    EXPECT_EQ(m_fake->Find(m_window)->flashes, 1);

    EXPECT_FALSE(window::IsScrollLockOn());
    // Scroll lock is read from the fake's modifier state.
    m_fake->SetModifiers(window::mod::kScrollLock);
    EXPECT_TRUE(window::IsScrollLockOn());

    // A client position that was set is read back as given; a null window fails.
    EXPECT_TRUE(window::SetCursorClientPosition(m_window, 40, 50));
    POINT cursor;
    ASSERT_TRUE(window::GetCursorClientPosition(m_window, &cursor));
    EXPECT_EQ(cursor.x, 40);
    EXPECT_EQ(cursor.y, 50);
    EXPECT_FALSE(window::SetCursorClientPosition(nullptr, 1, 1));
}

TEST_F(WindowTest, ShutdownForgetsWindowsButKeepsClasses) {
    // TearDown calls Shutdown again after this one.
    window::Shutdown();
    EXPECT_FALSE(window::IsWindow(m_window));
    // Shutdown sends no WM_DESTROY to the procedure.
    EXPECT_TRUE(Dispatched().empty());  // no procedure hears of it
    // The fake backend has to be selected again after Shutdown, but the class registered in SetUp
    // still works.
    window::UseFakeBackend();
    EXPECT_NE(window::CreateWindow("window-layer-test", "again", 0), nullptr);
}

}  // namespace
