/*
 * Checks the window wrapper over the fake backend: class registration and naming, the active and
 * visible flags driven by messages, sizing through the pump, title conversion from the locale code
 * page, creation failure, re-creation and destruction, and cursor and screen queries. Each test
 * takes a fresh fake backend and shuts it down afterwards. The default code page is set to 1252
 * before each test so titles convert the same way every time. Pump stands in for a message loop by
 * dispatching whatever the fake has queued.
 */
#include <gtest/gtest.h>

#include <regex>

#include "engine/base/Locale.h"
#include "engine/graphics/MSWindow.h"
#include "platform/window/FakeBackend.h"

namespace {

// The style used for every window in these tests.
constexpr DWORD kWindowed = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

class MSWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_fake = &window::UseFakeBackend();
        // Titles passed as bytes are converted from this code page until a test switches it.
        SetDefaultCodePage(1252);
    }
    void TearDown() override { window::Shutdown(); }

    // Takes and dispatches every waiting message.
    static void Pump() {
        window::MSG message;
        while (window::PeekMessage(&message, true)) window::DispatchMessage(message);
    }

    window::FakeBackend* m_fake = nullptr;
};

// A second window procedure, so the same style and brush can register under another class name.
LRESULT OtherProcedure(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The two windows get separate handles from a single class registration.
TEST_F(MSWindowTest, ClassIsRegisteredOnceAndNamedWithoutAddresses) {
    CMSWindow first;
    CMSWindow second;
    ASSERT_TRUE(first.Create("one", BLACK_BRUSH, 0, kWindowed, nullptr, 102));
    ASSERT_TRUE(second.Create("two", BLACK_BRUSH, 0, kWindowed, nullptr, 102));
    EXPECT_NE(first.GetWindowHandle(), second.GetWindowHandle());

    CMSWindow probe;
    const char* name = probe.RegisterWindowClass(0, BLACK_BRUSH, &OtherProcedure);
    // The name is built from the registration arguments and a short hex tag, with no addresses in
    // it.
    EXPECT_TRUE(std::regex_match(name, std::regex("vask - s0:b4:p:[0-9a-f]{1,2}"))) << name;
    // The same arguments give the same kept name; another procedure another name.
    EXPECT_EQ(probe.RegisterWindowClass(0, BLACK_BRUSH, &OtherProcedure), name);
    EXPECT_STRNE(probe.RegisterWindowClass(7, BLACK_BRUSH, &OtherProcedure), name);
    first.Destroy();
    second.Destroy();
}

TEST_F(MSWindowTest, ActivationAndSizeMessagesSetTheFlags) {
    CMSWindow shell;
    ASSERT_TRUE(shell.Create("flags", BLACK_BRUSH, 0, kWindowed, nullptr, 102));
    struct Case {
        UINT message;
        WPARAM wParam;
        bool active;
        bool visible;
    };
    // The cases run in sequence on one window, each after the one before. WM_ACTIVATEAPP changes
    // only the active flag; a restored or maximized WM_SIZE sets both flags, and a minimized one
    // clears both.
    const Case cases[] = {
        {WM_ACTIVATEAPP, 1, true, false},      {WM_ACTIVATEAPP, 0, false, false},
        {WM_ACTIVATEAPP, 2, true, false},      {WM_ACTIVATEAPP, 3, false, false},
        {WM_SIZE, SIZE_RESTORED, true, true},  {WM_SIZE, SIZE_MINIMIZED, false, false},
        {WM_SIZE, SIZE_MAXIMIZED, true, true}, {WM_SIZE, SIZE_MINIMIZED, false, false},
    };
    for (const Case& c : cases) {
        shell.WindowProcedure(shell.GetWindowHandle(), c.message, c.wParam, 0);
        EXPECT_EQ(shell.IsActive(), c.active) << c.message << " " << c.wParam;
        EXPECT_EQ(shell.IsVisible(), c.visible) << c.message << " " << c.wParam;
    }
    shell.Destroy();
}

TEST_F(MSWindowTest, ShowingThroughThePumpMakesTheWindowActive) {
    CMSWindow shell;
    ASSERT_TRUE(shell.Create("shown", BLACK_BRUSH, 0, kWindowed, nullptr, 102));
    // The size is set before Show, so the pumped messages report 800 by 600 and the native window
    // sits at x 0.
    shell.SetSize(800, 600);
    shell.Show(true);
    Pump();
    EXPECT_TRUE(shell.IsActive());
    EXPECT_TRUE(shell.IsVisible());
    const window::FakeBackend::Window* native = m_fake->Find(shell.GetWindowHandle());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->width, 800);
    EXPECT_EQ(native->x, 0);
    RECT rect;
    shell.GetClientRect(&rect);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);
    shell.Destroy();
}

// The title is converted from the current code page before it reaches the fake; the second Create
// reuses the object after the code page is switched to 949.
TEST_F(MSWindowTest, TitlesAreConvertedFromTheLocaleCodePage) {
    CMSWindow shell;
    ASSERT_TRUE(shell.Create("Caf\xE9", BLACK_BRUSH, 0, kWindowed, nullptr, 102));
    EXPECT_EQ(m_fake->Find(shell.GetWindowHandle())->title, "Caf\xC3\xA9");

    SetDefaultCodePage(949);
    ASSERT_TRUE(shell.Create("\xC7\xD1", BLACK_BRUSH, 0, kWindowed, nullptr, 102));  // one Korean syllable
    EXPECT_EQ(m_fake->Find(shell.GetWindowHandle())->title, "\xED\x95\x9C");
    // Switching the default code page also changes the code page that characters are read in.
    EXPECT_EQ(window::GetInputCodePage(), 949u);  // characters come in it too
    shell.SetText("\xB0\xA1");
    EXPECT_EQ(m_fake->Find(shell.GetWindowHandle())->title, "\xEA\xB0\x80");
    shell.Destroy();
}

// FailNextCreate makes the next native creation fail, so Create answers false and no handle is
// kept.
TEST_F(MSWindowTest, CreateFailsWhenTheWindowCannotBeMade) {
    CMSWindow shell;
    m_fake->FailNextCreate("no display");
    EXPECT_FALSE(shell.Create("x", BLACK_BRUSH, 0, kWindowed, nullptr, 102));
    EXPECT_EQ(shell.GetWindowHandle(), nullptr);
}

// Creating again destroys the first native window, so only one exists. Destroy then clears the
// handle and the visible flag, and a second Destroy does nothing.
TEST_F(MSWindowTest, DestroyAndRecreate) {
    CMSWindow shell;
    ASSERT_TRUE(shell.Create("x", BLACK_BRUSH, 0, kWindowed, nullptr, 102));
    HWND first = shell.GetWindowHandle();
    shell.Show(true);
    // Creating again replaces the window.
    ASSERT_TRUE(shell.Create("y", BLACK_BRUSH, 0, kWindowed, nullptr, 102));
    EXPECT_FALSE(window::IsWindow(first));
    EXPECT_EQ(m_fake->WindowCount(), 1u);
    shell.Destroy();
    EXPECT_EQ(shell.GetWindowHandle(), nullptr);
    EXPECT_FALSE(shell.IsVisible());
    EXPECT_EQ(m_fake->WindowCount(), 0u);
    shell.Destroy();  // nothing held: nothing happens
}

// Deleting the object without Destroy leaves the native window alive; pumping its messages must
// use default handling, and the window is destroyed directly afterwards.
TEST_F(MSWindowTest, AWindowOutlivingItsObjectGetsDefaultHandling) {
    auto shell = std::make_unique<CMSWindow>();
    ASSERT_TRUE(shell->Create("orphan", BLACK_BRUSH, 0, kWindowed, nullptr, 102));
    HWND handle = shell->GetWindowHandle();
    shell.reset();  // without Destroy
    ASSERT_TRUE(window::IsWindow(handle));
    window::ShowWindow(handle, true);
    Pump();  // must not reach the deleted object
    window::DestroyWindow(handle);
}

// The position comes from the fake cursor. When the fake reports failure, GetMousePosition answers
// false and leaves the point zeroed. The screen size is the fake's 1024 by 768.
TEST_F(MSWindowTest, MousePositionAndScreenSize) {
    CMSWindow shell;
    ASSERT_TRUE(shell.Create("x", BLACK_BRUSH, 0, kWindowed, nullptr, 102));
    m_fake->SetCursor(POINT{12, -4});
    POINT point;
    ASSERT_TRUE(shell.GetMousePosition(&point));
    EXPECT_EQ(point.x, 12);
    EXPECT_EQ(point.y, -4);
    m_fake->SetCursor(POINT{12, -4}, false);
    EXPECT_FALSE(shell.GetMousePosition(&point));
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(shell.GetScreenWidth(), 1024);
    EXPECT_EQ(shell.GetScreenHeight(), 768);
    shell.Destroy();
}

}  // namespace
