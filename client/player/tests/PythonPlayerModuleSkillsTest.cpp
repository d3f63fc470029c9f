// The "player" module's skill slots, quick slots and emotion icons from Python 2.7 scripts.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "client/player/tests/PlayerModuleTestSupport.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicSubImage.h"
#include "engine/script/ScriptHandle.h"

namespace {

using namespace playertest;

using PlayerModuleSkillsTest = PlayerModuleTest;

// Each case pairs a script expression with the repr() of its expected outcome; the state it reads
// is set on m_player directly in the lines before the table.
TEST_F(PlayerModuleSkillsTest, SkillSlots) {
    // Slot 4 holds skill index 1, so the first case reads GetSkillIndex(4) as 1 and, in the other
    // direction, GetSkillSlotIndex(1) as 4.
    m_player.SetSkill(4, 1);
    m_player.SetSkillLevel(1, 1, 24);  // master grade, level 5 of it
    // A cool time of 10.0 starting at 0.0; element 0 of GetSkillCoolTime(4) reads it back as 10.0.
    m_player.SetSkillCoolTime(4, 10.0f, 0.0f);
    // Only slot 4 is activated, so IsSkillActive answers 1 for it and 0 for slot 5.
    m_player.ActivavteSkill(4);
    // The expected percentages come from the C++ getters rather than a fixed table, so the check
    // holds whatever grade and level formula lies behind them.
    char powers[128];
    // %.17g prints enough significant digits to reproduce any double exactly, so the literal that
    // Python parses back is equal to the C++ value; for example 0.5 and 0.75 print as "(0.5,
    // 0.75)".
    std::snprintf(powers, sizeof(powers), "(%.17g, %.17g)",
                  static_cast<double>(m_player.GetSkillCurrentEfficientPercentage(4)),
                  static_cast<double>(m_player.GetSkillNextEfficientPercentage(4)));
    // The equality runs inside the script and is expected to answer True, so float repr rounding
    // never enters the comparison.
    const std::string powerCheck = std::string(
                                       "(p.GetSkillCurrentEfficientPercentage(4), "
                                       "p.GetSkillNextEfficientPercentage(4)) == ") +
                                   powers;
    // The row holding powerCheck keeps its c_str() pointer, so powerCheck must stay alive until
    // RunCases has finished.
    const SScriptCase cases[] = {
        {"(p.GetSkillIndex(4), p.GetSkillSlotIndex(1), p.GetSkillGrade(4), p.GetSkillLevel(4))", "(1, 4, 1, 5)",
         nullptr},
        {powerCheck.c_str(), "True", nullptr},
        // A skill index mapped to no slot answers None, not 0.
        {"(p.GetSkillSlotIndex(2), p.GetSkillSlotIndex())", "(None, None)", nullptr},
        // Slots past 254, negative ones included, read empty and are not written.
        {"(p.GetSkillIndex(300), p.GetSkillIndex(-1), p.GetSkillGrade(-1), p.GetSkillLevel(255))", "(0, 0, 0, 0)",
         nullptr},
        {"(p.GetSkillCurrentEfficientPercentage(255), p.GetSkillNextEfficientPercentage(-4))", "(0.0, 0.0)", nullptr},
        {"(p.SetSkill(255, 9), p.SetSkill(-1, 9), p.GetSkillSlotIndex(9), p.SetSkill(5))", "(None, None, None, None)",
         nullptr},
        {"(p.GetSkillCoolTime(4)[0], p.GetSkillCoolTime(300), p.IsSkillCoolTime(300))", "(10.0, (0.0, 0.0), 0)",
         nullptr},
        {"(p.IsSkillActive(4), p.IsSkillActive(5), p.IsSkillActive(-1))", "(1, 0, 0)", nullptr},
        {"(p.AffectIndexToSkillIndex(18), p.AffectIndexToSkillIndex(99), p.AffectIndexToSkillIndex())", "(19, 0, None)",
         nullptr},
        {"(p.SetSkill(6, 2), p.GetSkillSlotIndex(2), p.ClearSkillDict(), p.GetSkillSlotIndex(2))",
         "(None, 6, None, None)", nullptr},
    };
    // std::size passes the row count, so adding or removing a row needs no other change.
    RunCases(cases, std::size(cases));
}

// The presses have no skill set up, so every call falls on an empty slot, an out-of-range slot or
// a missing argument.
TEST_F(PlayerModuleSkillsTest, SkillSlotPresses) {
    MainCharacter(10);
    const SScriptCase cases[] = {
        {"p.ClickSkillSlot()", "<exceptions.TypeError>", nullptr},
        {"p.ChangeCurrentSkillNumberOnly('x')", "<exceptions.TypeError>", nullptr},
        // Empty slots and slots past 254 do nothing.
        {"(p.ClickSkillSlot(4), p.ClickSkillSlot(-1), p.ChangeCurrentSkillNumberOnly(300), p.UseGuildSkill())",
         "(None, None, None, None)", nullptr},
        {"(p.UseGuildSkill(4), p.UseGuildSkill(-1))", "(None, None)", nullptr},
    };
    RunCases(cases, std::size(cases));
    // None of the calls in the table may reach the network, not even the ones that answered None
    // without an error.
    EXPECT_TRUE(m_senders.sent.empty());
}

// Local quick slots are 8 to a page: page 1, local 2 is global 1*8+2 = 10.
TEST_F(PlayerModuleSkillsTest, QuickSlotsSeenAsPages) {
    // Global slot 10 holds inventory item 7, which both the local read on page 1 and the global
    // read return as (1, 7).
    m_player.SetQuickSlot(10, CPythonPlayer::SLOT_TYPE_INVENTORY, 7);
    // Slot 35 is the last slot that can be written; 36 already reads as empty (0, 0).
    m_player.SetQuickSlot(35, CPythonPlayer::SLOT_TYPE_EMOTION, 51);
    const SScriptCase cases[] = {
        {"(p.SetQuickPage(1), p.GetQuickPage(), p.LocalQuickSlotIndexToGlobalQuickSlotIndex(2))", "(None, 1, 10)",
         nullptr},
        {"(p.GetLocalQuickSlot(2), p.GetGlobalQuickSlot(10), p.GetGlobalQuickSlot(35))", "((1, 7), (1, 7), (3, 51))",
         nullptr},
        // Indexes past the slots, negative ones included, read as empty slots.
        {"(p.GetGlobalQuickSlot(36), p.GetGlobalQuickSlot(-1), p.GetLocalQuickSlot(-1), p.GetLocalQuickSlot(8))",
         "((0, 0), (0, 0), (0, 0), (0, 0))", nullptr},
        {"(p.GetLocalQuickSlot(), p.SetQuickPage())", "(None, None)", nullptr},
        // The requests carry global slot numbers.
        {"(p.RequestAddLocalQuickSlot(3, 1, 9), p.RequestAddToEmptyLocalQuickSlot(2, 4), "
         "p.RequestDeleteGlobalQuickSlot(11), p.RequestMoveGlobalQuickSlotToLocalQuickSlot(10, 0))",
         "(None, None, None, None)", nullptr},
        {"(p.RequestUseLocalQuickSlot(2), p.RemoveQuickSlotByValue(3, 51), p.RequestAddLocalQuickSlot(-1, 1, 1))",
         "(None, None, None)", nullptr},
        {"(p.RequestAddLocalQuickSlot(3, 1), p.RequestUseLocalQuickSlot(), p.RemoveQuickSlotByValue(3))",
         "(None, None, None)", nullptr},
    };
    // The requests below are only sent, not applied locally: slot 10 still holds item 7 after the
    // swap request, so the later use request sends "item use 1 7".
    RunCases(cases, std::size(cases));
    // Traced in order: add on local 3 of page 1 becomes global 11; add-to-empty takes the first
    // free local slot, 0, which is global 8; move 10 to local 0 becomes "swap 10 8"; removing
    // value 51 finds it in slot 35. The calls with index -1 or a missing argument send nothing.
    EXPECT_EQ(m_senders.sent,
              (std::vector<std::string>{"quick slot add 11 1 9", "quick slot add 8 2 4", "quick slot del 11",
                                        "quick slot swap 10 8", "item use 1 7", "quick slot del 35"}));
}

// Emotion icons are registered by number from a file name and read back as script handles of the
// loaded image.
TEST_F(PlayerModuleSkillsTest, EmotionIcons) {
    // The factory lets "sub" paths load as sub-images; the registrations in the table depend on
    // it.
    m_resources.RegisterResourceFactory("sub", [](const char* name) { return new CGraphicSubImage(name); });
    const SScriptCase cases[] = {
        // The first registration of a number stays.
        {"(p.RegisterEmotionIcon(1001, 'emotion/a.sub'), p.RegisterEmotionIcon(1001, 'emotion/b.sub'))", "(None, None)",
         nullptr},
        {"(p.GetEmotionIconImage(1002), p.RegisterEmotionIcon(1003), p.GetEmotionIconImage(1003))", "(0, None, 0)",
         nullptr},
        {"p.GetEmotionIconImage()", "None", nullptr},
    };
    RunCases(cases, std::size(cases));
    // The image is found under the first path because the second registration for 1001 was
    // ignored.
    CGraphicImage* first = CGraphicImage::Find("emotion/a.sub");
    ASSERT_NE(first, nullptr);
    // A registered icon answers its handle-table number as a Python 2 long, hence the "L"; an
    // unregistered number answers 0.
    EXPECT_EQ(testsupport::EvalOutcome("p.GetEmotionIconImage(1001)"),
              std::to_string(CScriptHandleTable::Add(first)) + "L");
    // Removes the image from the handle table so the handle does not stay registered after this
    // test.
    CScriptHandleTable::RemoveObject(first);
}

}  // namespace
