// The logo movie decoded from a real file and shown on the OpenGL device: the picture fitted
// into the window with black bands, read back from what was presented.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/app/MovieMan.h"
#include "client/app/PythonApplication.h"
#include "client/app/tests/GLApplication.h"
#include "engine/base/FolderInstallationFiles.h"
#include "engine/graphics/GraphicBase.h"
#include "platform/window/Window.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/MemoryInstallationFiles.h"
#include "tests/support/MovieWriter.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/TempFolder.h"

namespace {

bool IsNear(DWORD pixel, DWORD expected) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>(pixel >> shift & 0xFF), b = static_cast<int>(expected >> shift & 0xFF);
        if (a - b > 24 || b - a > 24) return false;
    }
    return true;
}

TEST(LogoGLTest, TheMoviePlaysFittedIntoTheWindow) {
    if (!movie::CanDecodeMovies()) GTEST_SKIP() << "built without a movie decoder";
    testsupport::ErrorStreamCapture errors;
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("torva2.cfg", apptest::kGLSettings));
    // Twice as wide as the window's shape: bands of 150 rows above and below. The last picture's
    // lower half is blue.
    ASSERT_TRUE(testsupport::WriteSolidColorMovie(folder / "logo.mpg", testsupport::MovieFormat::MpegProgramStream, 160,
                                                  60, {0x2040E0, 0x20C040}, 25, 0x2040E0));
    testsupport::ScopedCurrentFolder current(folder.Path());
    // The drop effect the ground items load when the window is made.
    testsupport::PackedFiles packs(
        testsupport::PackedFiles::TEntries{{CPythonItem::kDropEffectFileName, "BoundingSphereRadius 0\n"}});
    CAllowListInstallationFiles files(folder.Path());
    files.Allow("logo.mpg");
    testsupport::ScopedInstallationFiles installation(files);
    std::string why;
    std::unique_ptr<CPythonApplication> application = apptest::CreateGLApplication(&why);
    ASSERT_NE(application, nullptr) << why << "\n" << errors.Text();

    EXPECT_TRUE(CMovieMan::Instance().PlayLogo("logo.mpg"));
    UINT width = 0, height = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &pixels));
    ASSERT_EQ(width * height, pixels.size());
    const auto at = [&](UINT x, UINT y) { return pixels[y * width + x] & 0xFFFFFF; };
    EXPECT_TRUE(IsNear(at(400, 200), 0x20C040)) << std::hex << at(400, 200);
    EXPECT_TRUE(IsNear(at(5, 155), 0x20C040)) << std::hex << at(5, 155);
    EXPECT_TRUE(IsNear(at(400, 400), 0x2040E0)) << std::hex << at(400, 400);
    EXPECT_TRUE(IsNear(at(795, 445), 0x2040E0)) << std::hex << at(795, 445);
    EXPECT_EQ(at(400, 100), 0u);
    EXPECT_EQ(at(400, 500), 0u);

    application->Destroy();
    application.reset();
    SetDirect3DFactory(nullptr);
    window::Shutdown();
    EXPECT_EQ(errors.Text(), "");
}

}  // namespace
