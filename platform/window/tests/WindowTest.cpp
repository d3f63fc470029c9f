#include <gtest/gtest.h>

#include <algorithm>

#include "platform/window/tests/WindowFixture.h"

namespace {

class WindowTest : public windowtest::WindowFixture {};

TEST_F(WindowTest, ClassesAreRegisteredOncePerName) {
    EXPECT_FALSE(window::RegisterClass("window-layer-test", &Record));
    EXPECT_FALSE(window::RegisterClass("", &Record));
    EXPECT_FALSE(window::RegisterClass("no procedure", nullptr));
    EXPECT_EQ(window::CreateWindow("never registered", "x", 0), nullptr);
    EXPECT_NE(window::GetLastError().find("never registered"), std::string::npos);
}

TEST_F(WindowTest, BackendFailureFailsCreation) {
    m_fake->FailNextCreate("no display");
    EXPECT_EQ(window::CreateWindow("window-layer-test", "x", 0), nullptr);
    EXPECT_NE(window::GetLastError().find("no display"), std::string::npos);
}

TEST_F(WindowTest, WindowOperationsReachTheBackend) {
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

    window::SetWindowUserData(m_window, 1234);
    EXPECT_EQ(window::GetWindowUserData(m_window), 1234);

    POINT cursor;
    m_fake->SetCursor(POINT{-3, 9});
    ASSERT_TRUE(window::GetCursorClientPosition(m_window, &cursor));
    EXPECT_EQ(cursor.x, -3);
    m_fake->SetCursor(POINT{0, 0}, false);
    EXPECT_FALSE(window::GetCursorClientPosition(m_window, &cursor));
}

TEST_F(WindowTest, DisplayModesAddAStandardListToTheDesktop) {
    m_fake->SetDisplay(window::DisplayMode{1600, 900, 32, 75},
                       {{1600, 900, 32, 75}, {800, 600, 32, 60}, {1600, 900, 16, 75}}, RECT{0, 24, 1600, 900});
    const std::vector<window::DisplayMode> modes = window::GetDisplayModes();
    for (const window::DisplayMode& wanted : std::vector<window::DisplayMode>{{800, 600, 32, 60},
                                                                           {800, 600, 16, 60},
                                                                           {1024, 768, 32, 60},
                                                                           {1280, 720, 16, 60},
                                                                           {1920, 1080, 32, 60},
                                                                           {1600, 900, 32, 75},
                                                                           {1600, 900, 16, 75}}) {
        EXPECT_EQ(std::count(modes.begin(), modes.end(), wanted), 1) << wanted.width << "x" << wanted.height << "x"
                                                                     << wanted.bitsPerPixel;
    }
    EXPECT_TRUE(std::is_sorted(modes.begin(), modes.end(), [](const auto& a, const auto& b) {
        return std::tie(a.width, a.height, a.bitsPerPixel, a.refreshRate) <
               std::tie(b.width, b.height, b.bitsPerPixel, b.refreshRate);
    }));

    const window::ScreenMetrics metrics = window::GetScreenMetrics();
    EXPECT_EQ(metrics.width, 1600);
    EXPECT_EQ(metrics.height, 900);
    EXPECT_EQ(metrics.workWidth, 1600);
    EXPECT_EQ(metrics.workHeight, 876);
}

TEST_F(WindowTest, ShutdownForgetsWindowsButKeepsClasses) {
    window::Shutdown();
    EXPECT_FALSE(window::IsWindow(m_window));
    EXPECT_TRUE(Dispatched().empty());  // no procedure hears of it
    window::UseFakeBackend();
    EXPECT_NE(window::CreateWindow("window-layer-test", "again", 0), nullptr);
}

}  // namespace
