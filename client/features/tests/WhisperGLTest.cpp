// A whisper window drawn on the OpenGL device: lines wrapped past the box's width and stacked
// past its top leave ink inside the box and none outside it. The font's cells are no taller
// than the line step, as the client's are (a taller font would reach below the box's bottom:
// the text clips only the lines above the top).
#include <gtest/gtest.h>

#include <vector>

#include "client/features/ChatFont.h"
#include "client/features/Whisper.h"
#include "engine/base/Locale.h"
#include "engine/graphics/GraphicText.h"
#include "tests/support/GLScreenFixture.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr RECT kBox{100, 100, 300, 175};  // 200 x 75: four lines of 15 pixels fit

CGraphicText* g_font = nullptr;

class WhisperGLTest : public graphicstest::GLScreenTest {
protected:
    void SetUp() override { SetDefaultCodePage(1252); }
    void TearDown() override {
        CWhisper::DestroySystem();
        SetChatFontSource(nullptr);
        SetDefaultCodePage(0);
        GLScreenTest::TearDown();
    }
};

TEST_F(WhisperGLTest, NothingIsDrawnOutsideTheBox) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    CGraphicText font("DejaVu Sans:12.fnt");
    font.AddReference();
    ASSERT_FALSE(font.IsEmpty());
    g_font = &font;
    SetChatFontSource([] { return g_font; });

    CWhisper* whisper = CWhisper::New();
    whisper->SetBoxSize(static_cast<float>(kBox.right - kBox.left), static_cast<float>(kBox.bottom - kBox.top));
    for (int i = 0; i < 6; ++i) whisper->AppendChat(0, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW MMMMMMMM");

    std::vector<DWORD> pixels;
    ASSERT_NO_FATAL_FAILURE(DrawFrame2D(
        kWidth, kHeight,
        [&](CStateManager&) { whisper->Render(static_cast<float>(kBox.left), static_cast<float>(kBox.top)); },
        &pixels));
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if ((pixels[y * kWidth + x] & 0xFFFFFF) == 0) continue;
            const bool inBox = x >= kBox.left && x < kBox.right && y >= kBox.top && y < kBox.bottom;
            (inBox ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 500);
    EXPECT_EQ(outside, 0);

    whisper->Delete();
    CWhisper::DestroySystem();
    font.Release();
}

}  // namespace
