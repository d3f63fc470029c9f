// One interface frame on the OpenGL device, drawn the way the main loop draws it (interface
// render state, then the window tree): a button, an image box and a text line. The picture is
// saved as "WidgetFrame.png" beside the test for a person to look at, and probed: each widget's
// colour where it stands, the button's over visual once the pointer is on it, the text's ink
// inside its line only, the background elsewhere.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Locale.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageBox.h"
#include "engine/ui/PythonGraphic.h"
#include "engine/ui/TextLine.h"
#include "engine/ui/WindowManager.h"
#include "engine/ui/tests/WidgetFixture.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"
#include "tests/support/ScriptHost.h"

namespace {

// The probe helper `at` indexes pixels as y * kWidth + x, so it relies on the presented image
// being exactly this wide; the frame lambda checks that width.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Colours here are 0xRRGGBB with no alpha. The image files get 0xFF000000 or-ed in, and `at` masks
// read pixels to 24 bits. The background matches the clear colour 0x20/255, 0x30/255, 0x40/255 set
// in the frame lambda.
constexpr DWORD kBackground = 0x203040;
constexpr DWORD kUp = 0x2040E0;
constexpr DWORD kOver = 0x20C040;
constexpr DWORD kImage = 0xF0D020;

class WidgetGLTest : public graphicstest::GLScreenTest {
protected:
    // The test switches to code page 1252. Resetting to 0 here restores the default even when an
    // assertion ends the test early.
    void TearDown() override {
        SetDefaultCodePage(0);
        GLScreenTest::TearDown();
    }
};

TEST_F(WidgetGLTest, AButtonAnImageBoxAndATextLineInOneFrame) {
    SetDefaultCodePage(1252);
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    // Up and over visuals are 40 x 20, so the button at (20, 20) covers x 20..59 and y 20..39. The
    // picture is 30 x 30, so at (100, 20) it covers x 100..129 and y 20..49. The probe points
    // below sit on these corners and just outside them.
    testsupport::PackedFiles files({{"ui/up.tga", uitest::SolidTga(40, 20, 0xFF000000 | kUp)},
                                    {"ui/over.tga", uitest::SolidTga(40, 20, 0xFF000000 | kOver)},
                                    {"ui/picture.tga", uitest::SolidTga(30, 30, 0xFF000000 | kImage)}});
    ASSERT_TRUE(files.IsReady());
    testsupport::ScriptHost host;
    ASSERT_TRUE(host.IsReady());
    {
        CResourceManager resources;
        // Resources are made by file extension: "tga" names become CGraphicImage and "fnt" names
        // become CGraphicText.
        resources.RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
        resources.RegisterResourceFactory("fnt", [](const char* name) { return new CGraphicText(name); });
        UI::CWindowManager manager;
        manager.SetScreenSize(kWidth, kHeight);
        manager.SetClientSize(kWidth, kHeight);
        CPythonGraphic graphic;

        UI::CButton* button = manager.RegisterButton(nullptr, "UI");
        ASSERT_TRUE(button->SetUpVisual("ui/up.tga"));
        ASSERT_TRUE(button->SetOverVisual("ui/over.tga"));
        button->SetPosition(20, 20);
        button->Show();
        UI::CImageBox* image = manager.RegisterImageBox(nullptr, "UI");
        ASSERT_TRUE(image->LoadImage("ui/picture.tga"));
        image->SetPosition(100, 20);
        image->Show();
        UI::CTextLine* line = manager.RegisterTextLine(nullptr, "UI");
        line->SetFontName("DejaVu Sans:24");
        // A null text pointer means the font could not be made. Stopping here keeps the ink probes
        // below from failing without a clear cause.
        ASSERT_NE(line->GetTextInstance().GetTextPointer(), nullptr);
        line->GetTextInstance().SetColor(0xFFFFFFFF);
        line->SetText("Torva");
        line->SetPosition(20, 100);
        line->Show();

        // Renders one frame in the main loop's order: clear, interface render state, update,
        // render the window tree, end and present. It then reads back the presented image and,
        // given a name, writes it as a PNG.
        auto frame = [&](const char* pngName) {
            std::vector<DWORD> pixels;
            CScreen::SetClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f);
            EXPECT_TRUE(CScreen::Begin());
            CScreen::Clear();
            graphic.SetInterfaceRenderState();
            manager.Update();
            manager.Render();
            CScreen::End();
            CScreen::Show();
            UINT width = 0, height = 0;
            EXPECT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &pixels));
            EXPECT_EQ(width, static_cast<UINT>(kWidth));
            // Forcing alpha opaque makes the written PNG viewable regardless of what alpha the
            // read-back gives.
            for (DWORD& pixel : pixels) pixel |= 0xFF000000;
            if (pngName) {
                EXPECT_TRUE(testsupport::WritePng(pngName, width, height, pixels));
            }
            return pixels;
        };
        auto at = [](const std::vector<DWORD>& pixels, int x, int y) { return pixels[y * kWidth + x] & 0xFFFFFF; };

        const std::vector<DWORD> first = frame("WidgetFrame.png");
        ASSERT_EQ(first.size(), static_cast<size_t>(kWidth * kHeight));
        // (59, 39) is the last pixel of the 40 x 20 button placed at (20, 20).
        for (auto [x, y] : {std::pair{20, 20}, {40, 30}, {59, 39}}) EXPECT_EQ(at(first, x, y), kUp) << x << "," << y;
        for (auto [x, y] : {std::pair{100, 20}, {115, 35}, {129, 49}})
            EXPECT_EQ(at(first, x, y), kImage) << x << "," << y;
        // Each point is one pixel outside a widget edge: left of, right of and below the button,
        // then left of, right of and below the image. (300, 200) is far from every widget.
        for (auto [x, y] : {std::pair{19, 20}, {60, 30}, {40, 40}, {99, 20}, {130, 35}, {115, 50}, {300, 200}})
            EXPECT_EQ(at(first, x, y), kBackground) << x << "," << y;
        // The text's ink lies in its line, right of its left edge, and nowhere below or right.
        int32_t textWidth = 0, textHeight = 0;
        line->GetTextInstance().GetTextSize(&textWidth, &textHeight);
        ASSERT_GT(textWidth, 40);
        int inside = 0, outside = 0, white = 0;
        // The scan starts at row 60, below the button (last row 39) and the image (last row 49),
        // so any non-background pixel found belongs to the text.
        for (int y = 60; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const DWORD pixel = at(first, x, y);
                const bool ink = pixel != kBackground;
                // The text's box allows two rows beyond its measured height.
                const bool inLine = x >= 20 && x < 20 + textWidth && y >= 100 && y < 100 + textHeight + 2;
                if (ink && inLine) ++inside;
                if (ink && !inLine) ++outside;
                // This counts only pixels at the full text colour 0xFFFFFF, so blended edge pixels
                // alone cannot satisfy the check.
                if (inLine && pixel == 0xFFFFFF) ++white;
            }
        }
        EXPECT_GT(inside, 100);
        EXPECT_GT(white, 50) << "full strokes in the text's colour";
        EXPECT_EQ(outside, 0);

        // The pointer on the button brings its over visual.
        manager.RunMouseMove(30, 25);
        // This frame is not saved. (40, 30) lies inside the button, which now shows its over
        // colour; the image must be unchanged.
        const std::vector<DWORD> second = frame(nullptr);
        EXPECT_EQ(at(second, 40, 30), kOver);
        EXPECT_EQ(at(second, 115, 35), kImage);

        // The windows go first, then the reserved windows, the image instance system and the
        // resource maps, all before the manager and the resource manager leave scope.
        manager.DestroyWindow(button);
        manager.DestroyWindow(image);
        manager.DestroyWindow(line);
        manager.DestroyReservedWindows();
        CGraphicImageInstance::DestroySystem();
        resources.__DestroyDeletingResourceMap();
        resources.__DestroyResourceMap();
    }
}

}  // namespace
