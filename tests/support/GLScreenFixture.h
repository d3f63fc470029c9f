#pragma once
// A window of the desktop (SDL's offscreen video driver) with the graphics device made on the
// OpenGL device inside it, for the GL tests that draw through the screen and read back the
// presented picture. Everything the test made must be gone before the device goes in TearDown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/MSApplication.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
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

    // One frame of 2D drawing over black on the whole screen (blending on, no depth test, no
    // culling), then the presented picture; a fatal failure when it cannot be read back (call it
    // under ASSERT_NO_FATAL_FAILURE).
    void DrawFrame2D(int width, int height, const std::function<void(CStateManager&)>& draw,
                     std::vector<DWORD>* pixels) {
        CScreen::SetClearColor(0.0f, 0.0f, 0.0f);
        CScreen::SetOrtho2D(static_cast<float>(width), static_cast<float>(height), 400.0f);
        ASSERT_TRUE(CScreen::Begin());
        CScreen::Clear();
        CStateManager& states = CStateManager::Instance();
        states.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        states.SetRenderState(D3DRS_ZENABLE, FALSE);
        states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        draw(states);
        states.SetTexture(0, nullptr);
        CScreen::End();
        CScreen::Show();

        UINT shownWidth = 0, shownHeight = 0;
        ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &shownWidth, &shownHeight, pixels));
        ASSERT_EQ(shownWidth, static_cast<UINT>(width));
        ASSERT_EQ(shownHeight, static_cast<UINT>(height));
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
