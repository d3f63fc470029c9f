#pragma once
// The application on the real window system (SDL's offscreen driver) and the OpenGL device,
// made and created as the scripts create it: 800 x 600, windowed. The test enters a folder
// holding its "torva2.cfg" first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/PythonApplication.h"
#include "client/base/FrontEndGlobals.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/Screen.h"
#include "platform/d3d8/gl/GLDirect3D.h"
#include "platform/window/Window.h"
#include "tests/support/LoadedLibraries.h"

namespace apptest {

constexpr char kGLSettings[] = "WIDTH 800\nHEIGHT 600\nWINDOWED 1\nBPP 32\n";

// Null, with the reason in *why, when the window system or the device cannot be had.
inline std::unique_ptr<CPythonApplication> CreateGLApplication(std::string* why) {
    if (!window::Initialize()) {
        *why = window::GetLastError();
        return nullptr;
    }
    RegisterGLDirect3D();
    auto application = std::make_unique<CPythonApplication>();
    // The scripts name the default font before the window is made; the text tails take it.
    SetDefaultFontName("DejaVu Sans:12");
    if (!application->Create("Torva2", 800, 600, true)) {
        *why = "Create failed";
        return nullptr;
    }
    testsupport::KeepLoadedLibraries();
    return application;
}

// The application's step, the game update and a game render of its own scene, cleared to
// black first; the presented picture, 800 pixels a row.
inline std::vector<DWORD> GameFrame(CPythonApplication& application) {
    application.Process();
    application.UpdateGame();
    CScreen::SetClearColor(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(CScreen::Begin());
    CScreen::Clear();
    application.RenderGame();
    CScreen::End();
    CScreen::Show();
    UINT width = 0, height = 0;
    std::vector<DWORD> pixels;
    EXPECT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &pixels));
    EXPECT_EQ(width, 800u);
    return pixels;
}

}  // namespace apptest
