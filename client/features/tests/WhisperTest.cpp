// Whisper windows: which line drawing starts from, how wrapped lines stack up the box, the line
// colours and the pool.
#include <gtest/gtest.h>

#include <string>

#include "client/features/Whisper.h"
#include "client/features/tests/ChatFixture.h"

namespace {

// Takes a window from the pool for each test and gives it back in TearDown unless a test cleared
// the pointer.
class WhisperTest : public chattest::ChatFixture {
protected:
    void TearDown() override {
        if (m_whisper) m_whisper->Delete();
        ChatFixture::TearDown();
    }

    CWhisper* m_whisper = CWhisper::New();
};

TEST_F(WhisperTest, StartIndexFollowsTheScrollPositionAndStaysOnTheLines) {
    struct Case {
        float height;
        int lines;
        float position;
        int start;
    };
    const Case cases[] = {
        {120.0f, 20, 1.0f, 19},  // fit 7
        {120.0f, 20, 0.0f, 6},  {120.0f, 20, 0.5f, 12}, {120.0f, 20, 2.0f, 19}, {120.0f, 20, -1.0f, -1},
        {120.0f, 5, 0.0f, 4},   {120.0f, 0, 1.0f, -1},  {10.0f, 3, 1.0f, 2},
    };
    for (const Case& c : cases) {
        m_whisper->Clear();
        m_whisper->SetBoxSize(300.0f, c.height);
        for (int i = 0; i < c.lines; ++i) m_whisper->AppendChat(0, "x");
        m_whisper->SetPosition(c.position);
        EXPECT_EQ(m_whisper->GetRenderStartIndex(), c.start) << c.height << "/" << c.lines << "/" << c.position;
        // Render runs after each case to show it stays within the lines even when the start is -1.
        m_whisper->Render(0.0f, 0.0f);  // never past the lines
    }
}

TEST_F(WhisperTest, WrappedLinesStackUpwardFromTheBottom) {
    m_whisper->SetBoxSize(50.0f, 120.0f);  // five characters of 9 pixels a line
    m_whisper->AppendChat(0, "abcd");
    m_whisper->AppendChat(0, "abcdefghijklmno");
    ASSERT_EQ(m_whisper->GetLine(1).text.GetTextLineCount(), 3);
    m_whisper->Render(20.0f, 200.0f);
    // The newest line, wrapped to three rows of 15 pixels, starts 45 above the box's bottom at y
    // 275, and the older single-row line sits on top of it at 260.
    EXPECT_EQ(m_whisper->GetLine(1).text.GetPosition().y, 200.0f + 120.0f - 45.0f);
    EXPECT_EQ(m_whisper->GetLine(0).text.GetPosition().y, 200.0f + 120.0f - 60.0f);
    EXPECT_EQ(m_whisper->GetLine(0).text.GetPosition().x, 20.0f);
}

TEST_F(WhisperTest, LinesTakeTheirTypesColour) {
    m_whisper->AppendChat(CWhisper::WHISPER_TYPE_GM, "gm");
    m_whisper->AppendChat(CWhisper::WHISPER_TYPE_SYSTEM, "system");
    m_whisper->AppendChat(CWhisper::WHISPER_TYPE_CHAT, "chat");
    // A type with no colour of its own, such as 7, is drawn white like chat.
    m_whisper->AppendChat(7, "other");
    EXPECT_EQ(m_whisper->GetLine(0).text.GetColor(), 0xFFFFA100u);
    EXPECT_EQ(m_whisper->GetLine(1).text.GetColor(), 0xFFFFC8C8u);
    EXPECT_EQ(m_whisper->GetLine(2).text.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(m_whisper->GetLine(3).text.GetColor(), 0xFFFFFFFFu);
}

TEST_F(WhisperTest, AReusedWindowKeepsItsBoxAndScroll) {
    m_whisper->SetBoxSize(300.0f, 30.0f);  // fit 1
    m_whisper->SetPosition(2.0f);          // stored as given
    m_whisper->AppendChat(0, "a");
    m_whisper->Delete();
    CWhisper* again = CWhisper::New();
    // Delete returns the window to the pool, and the next New gives back the same object with no
    // lines but the old box and scroll position.
    EXPECT_EQ(again, m_whisper);
    EXPECT_EQ(again->GetLineCount(), 0u);
    for (int i = 0; i < 4; ++i) again->AppendChat(0, "a");
    EXPECT_EQ(again->GetRenderStartIndex(), 3);  // 0 + 3 x 2.0, held to the newest line
    again->SetPosition(0.0f);
    EXPECT_EQ(again->GetRenderStartIndex(), 0);
}

}  // namespace
