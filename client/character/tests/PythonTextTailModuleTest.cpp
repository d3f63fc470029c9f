/*
 * Tests the textTail script module through a ScriptHost built over the TextTailTest fixture's
 * tails, instances and timer. Each test imports the module as t and drives it with Eval. It then
 * checks the C++ side through m_tails, or through the instances made by Player. Eval turns a
 * raised exception into "<raised>", so an answer of "None" shows that the module returned quietly
 * instead of failing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "client/character/PythonTextTailModule.h"
#include "client/character/tests/TextTailTestSupport.h"
#include "engine/graphics/Screen.h"
#include "engine/model/GraphicThingInstance.h"
#include "tests/support/ScriptHost.h"

namespace instancetest {
namespace {

class TextTailModuleTest : public TextTailTest {
protected:
    TextTailModuleTest() { EXPECT_TRUE(m_host.Run("import textTail as t\n")); }

    // "<raised>" keeps a raised exception apart from a real "None" answer.
    std::string Eval(const std::string& expression) { return m_host.Eval(expression).value_or("<raised>"); }

    testsupport::ScriptHost m_host{inittextTail};
};

// None of these eleven calls raises: unreadable or missing arguments return None.
TEST_F(TextTailModuleTest, UnreadableArgumentsAnswerNoneWithoutAnError) {
    const char* const calls[] = {
        "t.ShowCharacterTextTail('x')",
        "t.ShowItemTextTail()",
        "t.GetPosition(None)",
        "t.IsChat()",
        "t.Pick(1)",
        "t.SelectItemName('a')",
        "t.EnablePKTitle()",
        "t.RegisterCharacterTextTail(1, 2)",
        "t.RegisterChatTail(1)",
        "t.RegisterInfoTail('a', 'b')",
        "t.AttachTitle(1, 'x', 1.0, 1.0)",
    };
    for (const char* call : calls) EXPECT_EQ(Eval(call), "None") << call;
}

TEST_F(TextTailModuleTest, LinesLabelsAndTitlesThroughTheModule) {
    // Vid 1 is the main instance; vid 2 stands at 100, -50.
    Player(1, 0.0f, 0.0f, true);
    Player(2, 100.0f, -50.0f);
    // IsChat answers 1 or 0. The info tail for vid 3 is dropped quietly because no instance exists
    // for it.
    EXPECT_EQ(Eval("(t.RegisterChatTail(2, 'hi'), t.IsChat(2), t.IsChat(3), t.RegisterInfoTail(3, 'no one'))"),
              "(None, 1, 0, None)");
    EXPECT_EQ(Eval("(t.UpdateAllTextTail(), t.UpdateShowingTextTail(), t.ArrangeTextTail(), t.Render())"),
              "(None, None, None, None)");
    // The chat line showed the label; it stands 17 above the line.
    const CPythonTextTail::STextTail* chat = m_tails->FindChatTextTail(2);
    // GetPosition reports the label, not the line: x 100, the chat line's y minus 17, and z 0.
    EXPECT_EQ(Eval("t.GetPosition(2)"), "(100.0, " + std::to_string(static_cast<int>(chat->y) - 17) + ".0, 0.0)");

    // With PK titles on, AttachTitle with the color 1.0, 0.5, 0.0 gives the title text the color
    // 0xFFFF8000.
    EXPECT_EQ(Eval("(t.EnablePKTitle(1), t.AttachTitle(2, 'Hero', 1.0, 0.5, 0.0))"), "(None, None)");
    ASSERT_NE(m_tails->FindCharacterTextTail(2)->titleText, nullptr);
    EXPECT_EQ(m_tails->FindCharacterTextTail(2)->titleText->GetColor(), 0xFFFF8000u);
    // With PK titles off, AttachTitle on vid 1 creates no title.
    EXPECT_EQ(Eval("(t.EnablePKTitle(0), t.AttachTitle(1, 'Hero', 1.0, 0.5, 0.0))"), "(None, None)");
    EXPECT_EQ(m_tails->FindCharacterTextTail(1)->titleText, nullptr);

    // Registered again in white, 10 above the actor.
    EXPECT_EQ(Eval("t.RegisterCharacterTextTail(0, 0, 2)"), "None");
    EXPECT_FLOAT_EQ(m_tails->FindCharacterTextTail(2)->height,
                    m_instances[1]->GetGraphicThingInstanceRef().GetHeight() + 10.0f);
    // Clear drops the chat line, so IsChat(2) falls back to 0.
    EXPECT_EQ(Eval("(t.HideAllTextTail(), t.ShowAllTextTail(), t.Clear(), t.IsChat(2))"), "(None, None, None, 0)");
}

TEST_F(TextTailModuleTest, PositionsWithoutALabelAndPicking) {
    EXPECT_EQ(Eval("t.GetPosition(5)"), "(0.0, 0.0, 0.0)");  // neither a label nor a main character
    // Once a main instance exists, an unlabeled vid gets the projected screen position of the main
    // instance, compared here at one decimal.
    CInstanceBase& main = Player(1, 30.0f, -40.0f, true);
    D3DXVECTOR3 position;
    main.GetGraphicThingInstanceRef().GetPosition(&position);
    float x = 0.0f, y = 0.0f;
    CScreen::ProjectPosition(position.x, position.y, position.z, &x, &y);
    char expected[96];
    std::snprintf(expected, sizeof(expected), "(%.1f, %.1f, 0.0)", x, y);
    EXPECT_EQ(Eval("tuple(round(v, 1) for v in t.GetPosition(5))"), expected);

    CGraphicThingInstance owner;
    owner.SetPosition(200.0f, 100.0f, 0.0f);
    m_tails->RegisterItemTextTail(9, "Axe", &owner);
    // The item name is placed at its owner's spot, so picking at 200, 100 hits vid 9. Picking at
    // 0, 0 returns -1.
    EXPECT_EQ(Eval("(t.ShowItemTextTail(9), t.UpdateShowingTextTail(), t.ArrangeTextTail(), t.Pick(200, 100), "
                   "t.Pick(0, 0), t.SelectItemName(9))"),
              "(None, None, None, 9, -1, None)");
}

TEST_F(TextTailModuleTest, WithoutTheTextTailsEveryMethodAnswersNone) {
    // With the tails object gone, every method checks for it and returns None. A new object is put
    // back so the fixture still has one afterwards.
    m_tails.reset();
    EXPECT_EQ(Eval("(t.Clear(), t.Render(), t.IsChat(1), t.Pick(1, 2), t.GetPosition(1), t.RegisterChatTail(1, 'x'))"),
              "(None, None, None, None, None, None)");
    m_tails = std::make_unique<CPythonTextTail>();
}

}  // namespace
}  // namespace instancetest
