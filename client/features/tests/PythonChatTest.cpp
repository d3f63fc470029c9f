// The chat: what an arrangement shows, how view and edit sets fade their lines, the 300-line
// history against a set's shown list, the colour shared by sets without their own, delayed
// lines, the ignore list, the refused font and the whisper registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/features/PythonChat.h"
#include "client/features/Whisper.h"
#include "client/features/tests/ChatFixture.h"

namespace {

class PythonChatTest : public chattest::ChatFixture {
protected:
    void TearDown() override {
        m_chat.Destroy();
        ChatFixture::TearDown();
    }

    void AppendLines(int count, int type = CPythonChat::CHAT_TYPE_TALKING) {
        for (int i = 0; i < count; ++i) m_chat.AppendChat(type, ("line " + std::to_string(m_appended++)).c_str());
    }
    // The texts of the set's shown lines, oldest first.
    std::vector<std::string> Shown(int id) {
        std::vector<std::string> texts;
        const CPythonChat::SChatSet* set = m_chat.GetChatSet(id);
        for (size_t k = 0; set && k < set->showing.size(); ++k) texts.push_back(set->showing[k]->text.GetValue());
        return texts;
    }
    float Alpha(int id, size_t k) {
        const CPythonChat::SChatSet* set = m_chat.GetChatSet(id);
        return m_chat.LineColor(*set->showing[k], id)[3];
    }

    CPythonChat m_chat;
    int m_appended = 0;
};

TEST_F(PythonChatTest, ArrangementShowsWhatFitsUpToTheScrollPosition) {
    struct Case {
        int height, step;
        float end;
        int count;
        int first, last;  // the shown lines, -1 for none
    };
    const Case cases[] = {
        {100, 15, 1.0f, 20, 13, 19},                             // running heights 12 .. 102 below 115: seven lines
        {100, 15, 0.0f, 20, 1, 7},                               // the oldest screenful ends at line `visible`
        {100, 15, 0.5f, 20, 7, 13},  {0, 15, 1.0f, 20, 19, 19},  // only the newest
        {100, 15, 1.0f, 3, 0, 2},    {100, 15, 1.0f, 0, -1, -1}, {30, 10, 1.0f, 10, 7, 9},  // 12, 22, 32 below 40
    };
    for (const Case& c : cases) {
        m_chat.Destroy();
        m_appended = 0;
        m_chat.CreateChatSet(0);
        m_chat.SetHeight(0, c.height);
        m_chat.SetStep(0, c.step);
        AppendLines(c.count);
        m_chat.SetEndPos(0, c.end);
        m_chat.ArrangeShowingChat(0);
        const std::vector<std::string> shown = Shown(0);
        std::vector<std::string> expected;
        for (int i = c.first; i >= 0 && i <= c.last; ++i) expected.push_back("line " + std::to_string(i));
        EXPECT_EQ(shown, expected) << c.height << "/" << c.step << "/" << c.end << "/" << c.count;
        EXPECT_EQ(m_chat.GetVisibleLineCount(0), static_cast<int>(expected.size()));
    }
}

TEST_F(PythonChatTest, SettingsThatWouldBreakTheArrangementChangeNothing) {
    m_chat.CreateChatSet(0);
    m_chat.SetHeight(0, 100);
    m_chat.SetStep(0, 0);
    m_chat.SetStep(0, -3);
    EXPECT_EQ(m_chat.GetLineStep(0), 15);
    AppendLines(3);
    m_chat.ToggleChatMode(0, 9);
    m_chat.DisableChatMode(0, -1);
    m_chat.ArrangeShowingChat(0);
    EXPECT_EQ(m_chat.GetLineCount(0), 3);
    m_chat.DisableChatMode(0, CPythonChat::CHAT_TYPE_TALKING);
    EXPECT_EQ(m_chat.GetLineCount(0), 0);
    EXPECT_EQ(m_chat.GetVisibleLineCount(0), 0);
    m_chat.ToggleChatMode(0, CPythonChat::CHAT_TYPE_TALKING);
    EXPECT_EQ(m_chat.GetVisibleLineCount(0), 3);
    // An unknown id does nothing and answers 0.
    m_chat.SetStep(7, 20);
    EXPECT_EQ(m_chat.GetLineStep(7), 0);
    EXPECT_EQ(m_chat.GetLineCount(7), 0);
}

TEST_F(PythonChatTest, EndPositionIsClampedAndAnEqualOneDoesNotArrange) {
    m_chat.CreateChatSet(0);
    m_chat.SetHeight(0, 100);
    AppendLines(3);
    m_chat.SetEndPos(0, 1.5f);
    EXPECT_EQ(m_chat.GetChatSet(0)->endPosition, 1.0f);
    EXPECT_EQ(m_chat.GetVisibleLineCount(0), 3);  // appended in view state, never arranged
    m_chat.DisableChatMode(0, CPythonChat::CHAT_TYPE_TALKING);
    m_chat.EnableChatMode(0, CPythonChat::CHAT_TYPE_INFO);
    AppendLines(2, CPythonChat::CHAT_TYPE_TALKING);  // a view set takes every new line
    EXPECT_EQ(m_chat.GetVisibleLineCount(0), 2);
    m_chat.SetEndPos(0, 1.0f);
    EXPECT_EQ(m_chat.GetVisibleLineCount(0), 2);
    m_chat.SetEndPos(0, 0.5f);
    EXPECT_EQ(m_chat.GetVisibleLineCount(0), 0);
}

TEST_F(PythonChatTest, ViewSetsFadeOldLinesAndAllButTheNewestFour) {
    m_chat.CreateChatSet(0);
    m_chat.SetPosition(0, 10, 300);
    m_application.globalTime = 100.0f;
    AppendLines(5);
    m_chat.Update(0);
    // Five recent lines: the oldest fades, the newest four keep their alpha.
    EXPECT_FLOAT_EQ(Alpha(0, 0), 0.9f);
    for (size_t k = 1; k < 5; ++k) EXPECT_FLOAT_EQ(Alpha(0, k), 1.0f) << k;
    // Placed oldest first, the newest one step above the anchor.
    const CPythonChat::SChatSet* set = m_chat.GetChatSet(0);
    EXPECT_EQ(set->showing[0]->text.GetPosition().y, 300.0f - 5 * 15.0f);
    EXPECT_EQ(set->showing[4]->text.GetPosition().y, 300.0f - 15.0f);
    EXPECT_EQ(set->showing[4]->text.GetPosition().x, 10.0f);

    // After five seconds every line fades; a tenth per update leaves alpha 0.9^22 < 0.1.
    m_application.globalTime = 105.0f;
    for (int update = 2; update <= 21; ++update) m_chat.Update(0);
    EXPECT_EQ(m_chat.GetVisibleLineCount(0), 5);
    m_chat.Update(0);
    EXPECT_EQ(Shown(0), std::vector<std::string>({"line 1", "line 2", "line 3", "line 4"}));
    m_chat.Update(0);
    EXPECT_EQ(m_chat.GetVisibleLineCount(0), 0);
    EXPECT_EQ(m_chat.GetHistory().size(), 5u);  // the history keeps them
}

TEST_F(PythonChatTest, CloseMakesViewSetsFadeAtOnce) {
    m_chat.CreateChatSet(1);
    m_application.globalTime = 50.0f;
    AppendLines(2);
    m_chat.Close();
    m_chat.Update(1);
    EXPECT_FLOAT_EQ(Alpha(1, 0), 0.9f);
    EXPECT_FLOAT_EQ(Alpha(1, 1), 0.9f);
}

TEST_F(PythonChatTest, EditSetsFadeTowardTheNewestLine) {
    m_chat.CreateChatSet(0);
    m_chat.SetHeight(0, 15);  // visible = 2
    m_chat.SetBoardState(0, CPythonChat::BOARD_STATE_EDIT);
    AppendLines(5);  // rearranged on every line: 12 and 27 are below 30, two shown
    EXPECT_EQ(m_chat.GetVisibleLineCount(0), 2);
    m_chat.SetHeight(0, 100);
    m_chat.ArrangeShowingChat(0);
    EXPECT_EQ(m_chat.GetVisibleLineCount(0), 5);
    // visible = 7: a = 5 - 7 + 2 = 0, every alpha rises (already full: stays 1).
    m_chat.Update(0);
    EXPECT_FLOAT_EQ(Alpha(0, 0), 1.0f);
    // visible = 2: a = 5, c = 0.2; the targets are 0, 0.2, 0.4, 0.6, 0.8.
    m_chat.SetHeight(0, 15);
    m_chat.Update(0);
    const float expected[] = {0.9f, 0.92f, 0.94f, 0.96f, 0.98f};
    for (size_t k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(Alpha(0, k), expected[k]) << k;
    // Rising again once everything fits: 0.05 per update up to 1.
    m_chat.SetHeight(0, 100);
    m_chat.Update(0);
    EXPECT_FLOAT_EQ(Alpha(0, 0), 0.95f);
    EXPECT_FLOAT_EQ(Alpha(0, 4), 1.0f);
}

TEST_F(PythonChatTest, TheLineLeavingTheHistoryLeavesTheShownListsToo) {
    m_chat.CreateChatSet(0);  // view: takes every line
    m_chat.CreateChatSet(2);
    m_chat.SetBoardState(2, CPythonChat::BOARD_STATE_LOG);
    AppendLines(300);
    EXPECT_EQ(m_chat.GetVisibleLineCount(0), 300);
    AppendLines(1);
    EXPECT_EQ(m_chat.GetHistory().size(), 300u);
    EXPECT_EQ(m_chat.GetLineCount(0), 300);
    const std::vector<std::string> shown = Shown(0);
    ASSERT_EQ(shown.size(), 300u);
    EXPECT_EQ(shown.front(), "line 1");
    EXPECT_EQ(shown.back(), "line 300");
    // The dropped line's object is reused by the next line; no list still holds it as old.
    AppendLines(1);
    const std::vector<std::string> again = Shown(0);
    EXPECT_EQ(again.front(), "line 2");
    EXPECT_EQ(again.back(), "line 301");
    for (size_t k = 0; k < 300; ++k) EXPECT_EQ(m_chat.GetChatSet(0)->showing[k], m_chat.GetHistory()[k]) << k;
}

TEST_F(PythonChatTest, ADroppedLineIsNotShownWithTheTextOfItsReuse) {
    AppendLines(1, CPythonChat::CHAT_TYPE_INFO);
    AppendLines(299);
    m_chat.CreateChatSet(0);
    m_chat.SetHeight(0, 100);
    m_chat.DisableChatMode(0, CPythonChat::CHAT_TYPE_TALKING);  // shows line 0 alone
    ASSERT_EQ(Shown(0), std::vector<std::string>({"line 0"}));
    AppendLines(1);  // line 0 leaves the history; its object comes back as line 300
    EXPECT_EQ(Shown(0), std::vector<std::string>({"line 300"}));
}

TEST_F(PythonChatTest, SetsWithoutTheirOwnColourShareOne) {
    m_chat.CreateChatSet(5);
    m_chat.CreateChatSet(6);
    m_chat.CreateChatSet(0);
    AppendLines(1);
    m_application.globalTime = 10.0f;
    m_chat.Update(5);
    m_chat.Update(6);  // fades the same colour again
    const CPythonChat::SChatSet* six = m_chat.GetChatSet(6);
    EXPECT_EQ(six->showing[0]->text.GetColor() >> 24, static_cast<uint32_t>(0.81f * 255.0f + 0.5f));
    m_chat.Update(0);
    EXPECT_FLOAT_EQ(Alpha(0, 0), 0.9f);  // set 0 fades its own copy
}

TEST_F(PythonChatTest, ColoursConvertAndUnknownTypesAreBlue) {
    EXPECT_EQ(m_chat.GetChatColor(CPythonChat::CHAT_TYPE_TALKING), 0xFFFFFFFFu);
    EXPECT_EQ(m_chat.GetChatColor(CPythonChat::CHAT_TYPE_WHISPER), 0xFF4AE14Au);
    EXPECT_EQ(m_chat.GetChatColor(CPythonChat::CHAT_TYPE_INFO), 0xFFFFC8C8u);
    EXPECT_EQ(m_chat.GetChatColor(9), 0xFF0000FFu);
    EXPECT_EQ(m_chat.GetChatColor(-1), 0xFF0000FFu);
    m_chat.SetChatColor(3, 255, 0, 128);
    m_chat.SetChatColor(9, 1, 2, 3);
    EXPECT_EQ(m_chat.GetChatColor(3), 0xFFFF0080u);
    EXPECT_EQ(CPythonChat::ColorToARGB({2.0f, -1.0f, 0.5f, 1.0f}), 0xFFFF0080u);
    m_chat.Destroy();
    EXPECT_EQ(m_chat.GetChatColor(3), 0xFF8AFFF2u);
}

TEST_F(PythonChatTest, DelayedLinesComeAtTheFirstUpdatePastTheirTime) {
    m_chat.CreateChatSet(0);
    m_chat.AppendChatWithDelay(CPythonChat::CHAT_TYPE_NOTICE, "later", 100);
    m_chat.AppendChatWithDelay(CPythonChat::CHAT_TYPE_INFO, "now", 0);
    m_chat.Update(0);
    EXPECT_EQ(m_chat.GetHistory().size(), 0u);  // the clock has not moved past the call
    m_timer.AddTime(1);
    m_chat.Update(0);
    ASSERT_EQ(m_chat.GetHistory().size(), 1u);
    EXPECT_EQ(m_chat.GetHistory()[0]->text.GetValue(), "now");
    m_timer.AddTime(100);
    m_chat.Update(0);
    ASSERT_EQ(m_chat.GetHistory().size(), 2u);
    EXPECT_EQ(m_chat.GetHistory()[1]->type, CPythonChat::CHAT_TYPE_NOTICE);
}

TEST_F(PythonChatTest, WithoutTheFontTheLineIsRefused) {
    SetChatFontSource(nullptr);
    CWhisper whisper;
    m_chat.AppendChat(0, "lost");
    whisper.AppendChat(0, "lost");
    const std::string text = Errors();
    EXPECT_EQ(m_chat.GetHistory().size(), 0u);
    EXPECT_EQ(whisper.GetLineCount(), 0u);
    EXPECT_NE(text.find("CPythonChat::AppendChat - CANNOT_FIND_DEFAULT_FONT"), std::string::npos);
    EXPECT_NE(text.find("CWhisper::AppendChat - CANNOT_FIND_DEFAULT_FONT"), std::string::npos);
}

TEST_F(PythonChatTest, IgnoreListTogglesAndKeepsThroughDestroy) {
    m_chat.IgnoreCharacter("Ana");
    EXPECT_TRUE(m_chat.IsIgnoreCharacter("Ana"));
    EXPECT_FALSE(m_chat.IsIgnoreCharacter("ana"));
    m_chat.Destroy();
    EXPECT_TRUE(m_chat.IsIgnoreCharacter("Ana"));
    m_chat.IgnoreCharacter("Ana");
    EXPECT_FALSE(m_chat.IsIgnoreCharacter("Ana"));
}

TEST_F(PythonChatTest, WhisperWindowsAreKeptByNameAndReused) {
    CWhisper* first = m_chat.CreateWhisper("Bo");
    EXPECT_EQ(m_chat.CreateWhisper("Bo"), first);
    m_chat.AppendWhisper(CWhisper::WHISPER_TYPE_CHAT, "Bo", "hi");
    m_chat.AppendWhisper(CWhisper::WHISPER_TYPE_GM, "Cy", "hello");
    CWhisper* cy = nullptr;
    ASSERT_TRUE(m_chat.GetWhisper("Cy", &cy));
    EXPECT_EQ(cy->GetLineCount(), 1u);
    m_chat.ClearWhisper("Bo");
    CWhisper* found = nullptr;
    EXPECT_FALSE(m_chat.GetWhisper("Bo", &found));
    // The pool hands the cleared window out again, empty.
    CWhisper* again = m_chat.CreateWhisper("Di");
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->GetLineCount(), 0u);
    m_chat.DestroyWhisper();
    EXPECT_FALSE(m_chat.GetWhisper("Cy", &found));
}

}  // namespace
