// The application on the real window system (SDL's offscreen driver) and the OpenGL device:
// created as the scripts create it, a few frames, the game update and render, and the
// teardown in its order.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/app/PythonApplication.h"
#include "client/app/tests/GLApplication.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "platform/window/Window.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(PythonApplicationGLTest, CreatesRunsFramesAndDestroysInOrder) {
    testsupport::ErrorStreamCapture errors;
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("torva2.cfg", apptest::kGLSettings));
    testsupport::ScopedCurrentFolder current(folder.Path());

    std::string why;
    // The drop effect the ground items load when the window is made, and the atlas the
    // background reads.
    testsupport::PackedFiles packs(
        testsupport::PackedFiles::TEntries{{CPythonItem::kDropEffectFileName, "BoundingSphereRadius 0\n"},
                                           {"locale/dorn/atlasinfo.txt", "map_test 0 0 1 1\n"}});
    std::unique_ptr<CPythonApplication> application = apptest::CreateGLApplication(&why);
    ASSERT_NE(application, nullptr) << why << "\n" << errors.Text();
    const HWND hwnd = application->GetWindowHandle();
    ASSERT_NE(CGraphicBase::Device, nullptr);
    EXPECT_EQ(CGraphicImageInstance::GetReservedCount(), 32u);
    while (application->IsMessage()) application->MessageProcess();
    EXPECT_FALSE(application->IsMinimized());

    application->SetFrameSkip(false);
    application->SetCursorNum(CPythonApplication::CURSOR_SHAPE_NORMAL);
    for (int frame = 0; frame < 5; ++frame) {
        application->Process();
        application->UpdateGame();
        application->RenderGame();
    }
    UINT width = 0;
    UINT height = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &pixels)) << "frames were presented";
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(height, 600u);
    // On a real clock a loaded machine may be late by 500 ms and jump ahead; the exact steps are
    // the scheduler's own tests.
    EXPECT_GE(application->GetGlobalTime(), 0.083f - 1e-6f) << "at least five fixed steps";

    // The device goes before the window it draws in; then the window and its cursors.
    application->Destroy();
    EXPECT_EQ(CGraphicBase::Device, nullptr);
    EXPECT_FALSE(window::IsWindow(hwnd));
    EXPECT_TRUE(folder.Exists("torva2.cfg"));
    application.reset();
    SetDirect3DFactory(nullptr);
    window::Shutdown();
    EXPECT_EQ(errors.Text(), "");
}

TEST(PythonApplicationGLTest, ModelPreviewTexturesGoBeforeALostDeviceIsResetAndComeBackAfter) {
    testsupport::ErrorStreamCapture errors;
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("torva2.cfg", apptest::kGLSettings));
    testsupport::ScopedCurrentFolder current(folder.Path());
    testsupport::PackedFiles packs(
        testsupport::PackedFiles::TEntries{{CPythonItem::kDropEffectFileName, "BoundingSphereRadius 0\n"}});
    std::string why;
    std::unique_ptr<CPythonApplication> application = apptest::CreateGLApplication(&why);
    ASSERT_NE(application, nullptr) << why << "\n" << errors.Text();
    while (application->IsMessage()) application->MessageProcess();
    application->SetFrameSkip(false);

    CModelPreviewManager& previews = CModelPreviewManager::Instance();
    ASSERT_TRUE(previews.CreateRenderTarget(1, 64, 48));
    const std::shared_ptr<CModelPreview> preview = previews.GetPreview(1);
    // Held, so that a texture made again cannot take the old one's address.
    IDirect3DTexture8* before = preview->GetTexture().GetD3DTexture();
    ASSERT_NE(before, nullptr);
    before->AddRef();
    ASSERT_TRUE(SetGLDeviceLostState(CGraphicBase::Device, D3DERR_DEVICENOTRESET));
    for (int frame = 0; frame < 10 && CScreen::IsLostDevice(); ++frame) application->Process();
    EXPECT_FALSE(CScreen::IsLostDevice());
    EXPECT_NE(preview->GetTexture().GetD3DTexture(), nullptr);
    EXPECT_NE(preview->GetTexture().GetD3DTexture(), before);
    before->Release();

    application->Destroy();
    EXPECT_EQ(previews.GetPreviewCount(), 0u) << "the previews go at shutdown";
    application.reset();
    SetDirect3DFactory(nullptr);
    window::Shutdown();
}

}  // namespace
