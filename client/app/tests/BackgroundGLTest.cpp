// One frame of the background's test map through the application's game render on the OpenGL
// device, with snow falling round the centre: blue sky above the horizon, lit terrain below it,
// and white flakes that only the snow draws. The frame is saved as build/background.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/app/PythonApplication.h"
#include "client/app/tests/GLApplication.h"
#include "client/character/PythonBackground.h"
#include "client/character/tests/BackgroundFiles.h"
#include "engine/base/Random.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/Screen.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

int Red(DWORD pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(DWORD pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
int Blue(DWORD pixel) { return static_cast<int>(pixel & 0xFF); }
bool IsWhite(DWORD pixel) { return Red(pixel) > 220 && Green(pixel) > 220 && Blue(pixel) > 220; }

class BackgroundGLTest : public ::testing::Test {
protected:
    static int WhitePixels(const std::vector<DWORD>& frame) {
        int count = 0;
        for (DWORD pixel : frame) count += IsWhite(pixel);
        return count;
    }
};

TEST_F(BackgroundGLTest, TheMapWithSnowShowsSkyTerrainAndFlakes) {
    testsupport::ErrorStreamCapture errors;
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Write("torva2.cfg", apptest::kGLSettings));
    testsupport::ScopedCurrentFolder current(folder.Path());
    testsupport::PackedFiles::TEntries entries;
    const maptool::CMapFiles files = backgroundtest::BackgroundFiles();
    for (const auto& [name, bytes] : files.GetFiles())
        entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    auto packs = std::make_unique<testsupport::PackedFiles>(entries);
    ASSERT_TRUE(packs->IsReady());
    SetRandomSeed(4321);

    std::string why;
    std::unique_ptr<CPythonApplication> application = apptest::CreateGLApplication(&why);
    ASSERT_NE(application, nullptr) << why << "\n" << errors.Text();
    while (application->IsMessage()) application->MessageProcess();

    CPythonBackground& background = CPythonBackground::Instance();
    background.Initialize();
    background.Warp(1000, 1000);
    ASSERT_TRUE(background.IsMapReady()) << errors.Text();
    application->SetFrameSkip(false);
    // Looking along +y over the plane, the horizon in the upper half of the picture.
    application->SetCenterPosition(1000.0f, 1000.0f, background.GetHeight(1000.0f, 1000.0f));
    application->SetCamera(1500.0f, 10.0f, 0.0f, 100.0f);

    std::vector<DWORD> plain;
    for (int i = 0; i < 3; ++i) plain = apptest::GameFrame(*application);
    background.EnableSnow(true);
    std::vector<DWORD> snowing;
    // Flakes start 1500 to 2000 above the centre and fall 50 to 200 a second: the clock runs
    // ahead a little each frame so they reach the view.
    for (int i = 0; i < 40; ++i) {
        CTimer::Instance().AddTime(300);
        snowing = apptest::GameFrame(*application);
    }
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/background.png", kWidth, kHeight,
                                      std::vector<uint32_t>(snowing.begin(), snowing.end())));

    const DWORD sky = plain[10 * kWidth + kWidth / 2];
    EXPECT_GT(Blue(sky), Red(sky) + 60) << std::hex << sky;
    const DWORD ground = plain[(kHeight - 20) * kWidth + kWidth / 2];
    EXPECT_NE(ground & 0xFFFFFF, 0u) << "the terrain is drawn";
    EXPECT_LT(Blue(ground), Red(ground) + 60) << std::hex << ground << " is not sky";
    EXPECT_EQ(WhitePixels(plain), 0);
    EXPECT_GT(WhitePixels(snowing), 0) << "flakes are drawn";

    background.EnableSnow(false);
    application->Destroy();
    application.reset();
    packs.reset();
    SetDirect3DFactory(nullptr);
    window::Shutdown();
}

}  // namespace
