#pragma once
// A window of the desktop (SDL's offscreen video driver) with the graphics device made on the
// OpenGL device inside it, for the GL tests that draw through the screen and read back the
// presented picture. Everything the test made must be gone before the device goes in TearDown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/MSApplication.h"
#include "platform/d3d8/gl/GLDirect3D.h"
#include "tests/support/LoadedLibraries.h"

namespace graphicstest {

class GLScreenTest : public ::testing::Test {
protected:
    // Opens the window at that size and makes the device in it; a fatal failure when either
    // cannot be made (call it under ASSERT_NO_FATAL_FAILURE).
    void OpenScreen(int width, int height) {
        ASSERT_TRUE(m_app.Create("Torva2", BLACK_BRUSH, 0, WS_CAPTION | WS_SYSMENU, nullptr, 102))
            << window::GetLastError();
        m_windowOpen = true;
        testsupport::KeepLoadedLibraries();
        m_app.SetSize(width, height);
        m_app.Show(true);
        RegisterGLDirect3D();
        m_device = std::make_unique<CGraphicDevice>();
        m_device->SetBackBufferCount(2);
        ASSERT_EQ(m_device->Create(m_app.GetWindowHandle(), width, height, true, 32, 0), CGraphicDevice::CREATE_OK);
    }

    void TearDown() override {
        if (m_device) m_device->Destroy();
        m_device.reset();
        SetDirect3DFactory(nullptr);
        if (m_windowOpen) m_app.Destroy();
        window::Shutdown();
    }

    CMSApplication m_app;
    std::unique_ptr<CGraphicDevice> m_device;

private:
    bool m_windowOpen = false;
};

// Whether two read-back colours agree in red, green and blue within the tolerance (alpha is
// ignored: the back buffer's alpha is not what a test looks at).
inline bool NearColor(DWORD a, DWORD b, int tolerance = 24) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

}  // namespace graphicstest
