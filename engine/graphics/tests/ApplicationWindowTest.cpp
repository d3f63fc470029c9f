// The application window on a real window of the desktop (SDL's offscreen video driver).
#include <gtest/gtest.h>

#include "engine/graphics/MSApplication.h"
#include "tests/support/LoadedLibraries.h"

namespace {

bool Drain(CMSApplication& app) {
    while (app.IsMessage()) {
        if (!app.MessageProcess()) return false;
    }
    return true;
}

TEST(ApplicationWindowTest, OpensResizesAndCloses) {
    CMSApplication app;
    ASSERT_TRUE(app.Create("Torva2", BLACK_BRUSH, 0, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, nullptr, 102))
        << window::GetLastError();
    testsupport::KeepLoadedLibraries();
    HWND handle = app.GetWindowHandle();

    app.SetSize(800, 600);
    app.Show(true);
    EXPECT_TRUE(Drain(app));
    EXPECT_TRUE(app.IsActive());
    EXPECT_TRUE(app.IsVisible());
    RECT rect;
    app.GetClientRect(&rect);
    EXPECT_EQ(rect.right, 800);
    EXPECT_EQ(rect.bottom, 600);

    app.SetSize(1024, 768);
    EXPECT_TRUE(Drain(app));
    app.GetClientRect(&rect);
    EXPECT_EQ(rect.right, 1024);
    EXPECT_EQ(rect.bottom, 768);
    EXPECT_TRUE(app.IsActive());

    // The application's close handling posts the quit that ends its loop.
    app.WindowProcedure(handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(Drain(app));
    EXPECT_FALSE(window::IsWindow(handle));
    app.Destroy();
    EXPECT_EQ(app.GetWindowHandle(), nullptr);
    window::Shutdown();
}

}  // namespace
