// An event set drawn on the OpenGL device: only the lines of the visible window leave ink, the
// current line counting as the line after the filed ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/base/FrontEndGlobals.h"
#include "client/features/PythonEventManager.h"
#include "engine/base/Locale.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/GraphicText.h"
#include "tests/support/GLScreenFixture.h"

namespace {

// The frame is 200 by 200 pixels.
constexpr int kWidth = 200;
constexpr int kHeight = 200;
// The event set is drawn from this origin, and `InkedLines` starts its scan there.
constexpr int kLeft = 20;
constexpr int kTop = 20;

// A real OpenGL screen: the set is drawn into a frame whose pixels are read back.
class EventManagerGLTest : public graphicstest::GLScreenTest {
protected:
    // Code page 1252, a factory that loads `fnt` resources as `CGraphicText`, and a 12-point
    // default font. Forgetting the cached default font makes the next lookup load this name. The
    // timer leaves real-time mode before any update.
    void SetUp() override {
        SetDefaultCodePage(1252);
        m_resources.RegisterResourceFactory("fnt", [](const char* name) { return new CGraphicText(name); });
        SetDefaultFontName("DejaVu Sans:12");
        ForgetDefaultFont();
        m_timer.SetRealTimeMode(false);
    }
    // The sets are destroyed before the font and the resource map they draw with, and the code
    // page goes back to 0.
    void TearDown() override {
        m_events.Destroy();
        ReleaseDefaultFont();
        m_resources.__DestroyResourceMap();
        SetDefaultCodePage(0);
        GLScreenTest::TearDown();
    }

    // The lines (0-7) with ink in the middle rows of their 16-pixel band.
    std::string InkedLines(const std::vector<DWORD>& pixels) {
        std::string lines;
        for (int line = 0; line < 8; ++line) {
            int ink = 0;
            for (int y = kTop + line * 16 + 3; y < kTop + line * 16 + 11; ++y)
                for (int x = kLeft; x < kLeft + 100; ++x) ink += (pixels[y * kWidth + x] & 0xFFFFFF) != 0;
            // More than 20 inked pixels are needed, so stray antialiasing from a neighbouring band
            // does not mark a line.
            if (ink > 20) lines += std::to_string(line);
        }
        return lines;
    }

    // The timer is declared before the resources and the manager, so it is built first and
    // released last.
    CTimer m_timer;
    CResourceManager m_resources;
    CPythonEventManager m_events;
};

// Eight `MMMM` runs with seven `[ENTER]`s give seven filed lines, with the eighth run left as the
// current line, which takes line number 7 in the window.
TEST_F(EventManagerGLTest, OnlyTheVisibleWindowIsDrawn) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    // `[DELAY value;0]` removes the typing delay, so the whole script types within a few updates.
    const int index = m_events.RegisterEventSetFromString(
        "[DELAY value;0]MMMM[ENTER]MMMM[ENTER]MMMM[ENTER]MMMM[ENTER]MMMM[ENTER]MMMM[ENTER]MMMM[ENTER]MMMM");
    ASSERT_EQ(index, 0);
    m_events.SetEventSetWidth(index, 160);
    // The loop is bounded at 50 updates so a set that never waits fails at the assertion instead
    // of hanging.
    for (int i = 0; i < 50 && !m_events.IsWait(index); ++i) m_events.UpdateEventSet(index, kLeft, kTop);
    ASSERT_TRUE(m_events.IsWait(index));
    m_events.UpdateEventSet(index, kLeft, kTop);
    // Only the filed lines are counted: 7, not 8.
    ASSERT_EQ(m_events.GetLineCount(index), 7);

    // Each window is a start line and a count. The expected string lists the lines that must show
    // ink.
    const struct {
        int start, count;
        const char* inked;
    } windows[] = {{3, 5, "34567"}, {3, 4, "3456"}, {0, 2, "01"}, {7, 5, "7"}};
    for (const auto& window : windows) {
        m_events.SetVisibleStartLine(index, window.start);
        m_events.SetVisibleLineCount(index, window.count);
        std::vector<DWORD> pixels;
        ASSERT_NO_FATAL_FAILURE(DrawFrame2D(
            kWidth, kHeight, [&](CStateManager&) { m_events.RenderEventSet(index); }, &pixels));
        EXPECT_EQ(InkedLines(pixels), window.inked) << window.start << "+" << window.count;
    }
}

}  // namespace
