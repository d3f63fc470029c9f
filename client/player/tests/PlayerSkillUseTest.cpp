// The use of skills: refusals in the order they are checked, cool times, toggles, ranges and
// reservations, extra fly targets and guild skills. The game window is a Python object that
// records every call; requests are recorded by the sender fake.
#include <Python.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "client/character/AbstractGuild.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonSkill.h"
#include "client/player/tests/PlayerTestSupport.h"
#include "client/player/tests/PlayerWindowModule.h"
#include "engine/script/AbstractChat.h"
#include "tests/support/RecordingGameSenders.h"
#include "tests/support/ScriptHost.h"

namespace {

using namespace playertest;
using Lines = std::vector<std::string>;
using Skill = CPythonSkill;

// The vids of the main character and of the default monster. Requests name the target by vid, as
// in "use skill 5 2".
constexpr uint32_t kMainVid = 1;
constexpr uint32_t kMonsterVid = 2;
constexpr uint32_t kSlot = 1;
constexpr uint32_t kSkillIndex = 5;
// The only record in the item table that SetUp reads, so HasItem can recognise it.
constexpr uint32_t kEmptyBottle = 27995;

// Every method the player calls is recorded with its arguments.
const char* const kWindowScript =
    "import playerwindow\n" PLAYER_TEST_RECORDING_WINDOW "playerwindow.SetGameWindow(window)\n";

class FakeChat : public IAbstractChat {
public:
    // Stores each line as "type text", so tests compare the chat's type and text in one string.
    void AppendChat(int type, const char* text) override { lines.push_back(std::to_string(type) + " " + text); }
    std::vector<std::string> lines;
};

class FakeGuild : public IAbstractGuild {
public:
    bool GetGuildName(uint32_t, std::string*) const override { return false; }
    // The only switch the tests turn: HasEnemyGuild answers atWar, and names are never found.
    bool HasEnemyGuild() const override { return atWar; }
    bool atWar = false;
};

class PlayerSkillUseTest : public PlayerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(kWindowScript, "window.py"));
        // Builds an item proto holding only the bottle record and reads it into the fixture's item
        // table.
        const std::string bottle = itemtest::MakeItemProto({itemtest::MakeRecord(kEmptyBottle, "bottle")});
        ASSERT_TRUE(m_items.ReadItemTable(bottle.data(), static_cast<uint32_t>(bottle.size()), "bottle"));
        // The characters on the scene, as the character manager lists them for target searches.
        CInstanceBase::SetInstanceLister([this](std::vector<CInstanceBase*>& instances) {
            // Lists each character in m_byVid, so target searches see exactly the characters the
            // test created.
            for (const auto& [vid, instance] : m_byVid) instances.push_back(instance);
        });
        // Registers every skill the tests fetch through Record. Without its line, GetSkillData
        // fails for that index.
        const std::string desc = Desc(kSkillIndex) + Desc(7) + Desc(122) + Desc(131);
        ASSERT_TRUE(m_skills.RegisterSkillDescFromMemory(desc.data(), desc.size()));
        m_main = &MainCharacter(kMainVid);
        m_player.SetSkill(kSlot, kSkillIndex);
        m_player.SetSkillLevelWithoutGrade(kSlot, 1);
        m_player.SetStatus(CPythonPlayer::POINT_SP, 100);
        m_player.SetStatus(CPythonPlayer::POINT_HP, 100);
        // Replaces the record parsed from the description with the plain one, since Desc lines
        // carry only index, type and name.
        Record(kSkillIndex) = Plain(kSkillIndex);
    }
    void TearDown() override {
        // The lister lambda captures this, so it is cleared before the fixture goes away.
        m_skills.ClearSkillTable();
        CInstanceBase::SetInstanceLister({});
    }

    static std::string Desc(uint32_t index) {
        std::string line = std::to_string(index) + "\tactive\tskill";
        // Seventeen more tabs after the two already in the line give twenty columns; all of them
        // past the name are empty.
        for (int i = 3; i < 20; ++i) line += '\t';
        return line + "\n";
    }
    // A record that any main character may use at once: no motion, SP 10, cool time 30.
    static Skill::SSkillRecord Plain(uint32_t index, uint32_t attributes = 0) {
        Skill::SSkillRecord record;
        record.index = index;
        record.type = Skill::SKILL_TYPE_ACTIVE;
        record.noMotion = 1;
        record.needSPFormula = "10";
        // The base that CastingSpeedScalesTheCoolTime scales: 30 at casting speed 100.
        record.coolTimeFormula = "30";
        record.attributes = attributes;
        return record;
    }
    // Edits through the returned reference change the record the player reads on its next use.
    Skill::SSkillRecord& Record(uint32_t index) {
        Skill::SSkillRecord* record = nullptr;
        EXPECT_TRUE(m_skills.GetSkillData(index, &record));
        return *record;
    }
    // The calls the game window heard since the last look.
    std::string Calls() {
        const std::string calls = m_host.Eval("calls").value_or("?");
        EXPECT_TRUE(m_host.Run("del calls[:]\n"));
        return calls;
    }
    // Takes and clears the recorded requests, so each check sees only those sent since the last
    // call.
    Lines Sent() {
        Lines sent = m_senders.sent;
        m_senders.sent.clear();
        return sent;
    }
    CInstanceBase& Monster(int32_t x, int32_t y = 0, uint32_t vid = kMonsterVid) {
        // Places an enemy of the monster race at (x, y). Passing another vid adds a second monster
        // instead of moving the first.
        return Character(vid, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, x, y);
    }
    void SetAffect(uint32_t affect) {
        // Replaces the whole flag container, so only this one affect is set afterwards.
        CAffectFlagContainer flags;
        flags.Set(affect, true);
        m_main->SetAffectFlagContainer(flags);
    }

    testsupport::ScriptHost m_host{{initplayerwindow}};
    testsupport::RecordingGameSenders m_senders;
    FakeChat m_chat;
    Skill m_skills;
    CInstanceBase* m_main = nullptr;
};

TEST_F(PlayerSkillUseTest, RefusalsInTheOrderTheyAreChecked) {
    struct SCase {
        const char* name;
        std::function<void(Skill::SSkillRecord&)> setup;
        std::string calls;  // the window's calls; "[]" for a use
    };
    // Each refusal case differs from "usable" by one change, and the expected tuple names the
    // check that fails first.
    const SCase cases[] = {
        {"usable", [](Skill::SSkillRecord&) {}, "[]"},
        {"a horse skill on foot", [](Skill::SSkillRecord& r) { r.attributes = Skill::SKILL_ATTRIBUTE_HORSE_SKILL; },
         "[('OnCannotUseSkill', 1, 'HAVE_TO_RIDE')]"},
        {"no empty bottle", [](Skill::SSkillRecord& r) { r.attributes = Skill::SKILL_ATTRIBUTE_NEED_EMPTY_BOTTLE; },
         "[('OnCannotUseSkill', 1, 'NEED_EMPTY_BOTTLE')]"},
        {"no poison bottle", [](Skill::SSkillRecord& r) { r.attributes = Skill::SKILL_ATTRIBUTE_NEED_POISON_BOTTLE; },
         "[('OnCannotUseSkill', 1, 'NEED_POISON_BOTTLE')]"},
        {"holding a fishing rod", [&](Skill::SSkillRecord&) { m_main->SetMotionMode(MOTION_MODE_FISHING); },
         "[('OnCannotUseSkill', 1, 'REMOVE_FISHING_ROD')]"},
        {"not learned", [&](Skill::SSkillRecord&) { m_player.SetSkillLevelWithoutGrade(kSlot, 0); },
         "[('OnCannotUseSkill', 1, 'NOT_YET_LEARN')]"},
        {"a sword skill with bare hands",
         [](Skill::SSkillRecord& r) {
             r.attributes = Skill::SKILL_ATTRIBUTE_WEAPON_LIMITATION;
             r.needWeapons = Skill::SKILL_NEED_WEAPON_SWORD;
         },
         "[('OnCannotUseSkill', 1, 'NOT_MATCHABLE_WEAPON')]"},
        {"a bow without arrows",
         [&](Skill::SSkillRecord& r) {
             r.attributes = Skill::SKILL_ATTRIBUTE_WEAPON_LIMITATION;
             r.needWeapons = Skill::SKILL_NEED_WEAPON_BOW;
             m_main->SetWeapon(2001);
         },
         "[('OnCannotShotError', 1, 'EMPTY_ARROW')]"},
        {"cooling", [&](Skill::SSkillRecord&) { m_player.SetSkillCoolTime(kSlot, 10.0f, m_timer->GetCurrentSecond()); },
         "[('OnCannotUseSkill', 1, 'WAIT_COOLTIME')]"},
        {"HP below the need",
         [&](Skill::SSkillRecord& r) {
             r.attributes = Skill::SKILL_ATTRIBUTE_USE_HP;
             // With USE_HP the need of 10 is compared with HP, and 9 falls short.
             m_player.SetStatus(CPythonPlayer::POINT_HP, 9);
         },
         "[('OnCannotUseSkill', 1, 'NOT_ENOUGH_HP')]"},
        {"SP below the need", [&](Skill::SSkillRecord&) { m_player.SetStatus(CPythonPlayer::POINT_SP, 9); },
         "[('OnCannotUseSkill', 1, 'NOT_ENOUGH_SP')]"},
        {"usable without SP",
         [&](Skill::SSkillRecord& r) {
             r.attributes = Skill::SKILL_ATTRIBUTE_CAN_USE_IF_NOT_ENOUGH;
             // SP 1 is below the need of 10, but the attribute lets the use through.
             m_player.SetStatus(CPythonPlayer::POINT_SP, 1);
         },
         "[]"},
        {"a charge while the server frees charges skips the cool time",
         [&](Skill::SSkillRecord& r) {
             r.attributes = Skill::SKILL_ATTRIBUTE_CHARGE_ATTACK;
             SetAffect(33);
             m_player.SetSkillCoolTime(kSlot, 10.0f, m_timer->GetCurrentSecond());
         },
         "[]"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores record, level, cool time, SP, HP, motion mode, weapon and affects before each
        // case, so a case sees only its own setup.
        Skill::SSkillRecord& record = Record(kSkillIndex);
        record = Plain(kSkillIndex);
        m_player.SetSkillLevelWithoutGrade(kSlot, 1);
        m_player.SetSkillCoolTime(kSlot, 0.0f, 0.0f);
        m_player.SetStatus(CPythonPlayer::POINT_SP, 100);
        m_player.SetStatus(CPythonPlayer::POINT_HP, 100);
        m_main->SetMotionMode(MOTION_MODE_GENERAL);
        m_main->SetWeapon(0);
        m_main->SetAffectFlagContainer(CAffectFlagContainer());
        c.setup(record);
        m_player.ClickSkillSlot(kSlot);
        const std::string calls = Calls();
        // A use must show RunUseSkillEvent and send one "use skill 5 0" (target 0 from the skill
        // window). A refusal must match the tuple exactly and send nothing.
        const bool used = c.calls == "[]";
        // A use ends with the cool-time event.
        EXPECT_EQ(used ? calls.find("('RunUseSkillEvent', 1, ") != std::string::npos : calls == c.calls, true) << calls;
        EXPECT_EQ(Sent(), used ? Lines{"use skill 5 0"} : Lines{});
    }
}

TEST_F(PlayerSkillUseTest, BottlesMayLieInTheDragonSoulWindow) {
    Record(kSkillIndex).attributes = Skill::SKILL_ATTRIBUTE_NEED_EMPTY_BOTTLE;
    // A potion in the inventory does not count as the empty bottle.
    m_player.SetItemData(TItemCellPos(INVENTORY, 5), Item(kPotion));
    m_player.ClickSkillSlot(kSlot);
    EXPECT_EQ(Sent(), Lines{});
    EXPECT_EQ(Calls(), "[('OnCannotUseSkill', 1, 'NEED_EMPTY_BOTTLE')]");
    // A bottle in dragon soul cell 959 satisfies the need, as HasItem confirms.
    m_player.SetItemData(TItemCellPos(DRAGON_SOUL_INVENTORY, 959), Item(kEmptyBottle));
    ASSERT_TRUE(m_player.HasItem(kEmptyBottle));
    m_player.ClickSkillSlot(kSlot);
    EXPECT_EQ(Sent(), Lines{"use skill 5 0"});
}

TEST_F(PlayerSkillUseTest, CastingSpeedScalesTheCoolTime) {
    struct SCase {
        int32_t castingSpeed;
        float coolTime;
    };
    // Casting speed 100 leaves the base of 30; 50 lengthens it to 45; 150 shortens it to 19.8;
    // INT_MAX gives 0, so no cool time at all; INT_MIN gives a large finite value rather than a
    // wrapped one.
    const SCase cases[] = {{50, 45.0f}, {100, 30.0f}, {150, 19.8f}, {INT_MAX, 0.0f}, {INT_MIN, 644245184.0f}};
    for (const SCase& c : cases) {
        m_player.SetStatus(CPythonPlayer::POINT_CASTING_SPEED, c.castingSpeed);
        // Cleared before each click, so the previous case's cool time does not refuse the use.
        m_player.SetSkillCoolTime(kSlot, 0.0f, 0.0f);
        m_player.ClickSkillSlot(kSlot);
        EXPECT_FLOAT_EQ(m_player.GetSkillCoolTime(kSlot), c.coolTime) << c.castingSpeed;
        EXPECT_TRUE(m_player.IsSkillCoolTime(kSlot) == (c.coolTime > 0.0f)) << c.castingSpeed;
    }
}

TEST_F(PlayerSkillUseTest, AnActiveToggleIsTurnedOff) {
    Skill::SSkillRecord& record = Record(kSkillIndex);
    record.attributes = Skill::SKILL_ATTRIBUTE_TOGGLE | Skill::SKILL_ATTRIBUTE_STANDING_SKILL;
    // Marks the toggle as active, so the next click turns it off rather than on.
    m_player.ActivavteSkill(kSlot);
    m_player.ClickSkillSlot(kSlot);  // from the skill window: target 0
    EXPECT_EQ(Sent(), Lines{"use skill 5 0"});
    record.attributes = Skill::SKILL_ATTRIBUTE_TOGGLE;
    m_player.ClickSkillSlot(kSlot);  // through the full use: the slot number
    EXPECT_EQ(Sent(), Lines{"use skill 5 1"});
    // With no cool time left, the toggle can be turned on again at once.
    EXPECT_EQ(m_player.GetSkillCoolTime(kSlot), 0.0f) << "turning off starts no cool time";
}

TEST_F(PlayerSkillUseTest, AMeleeSkillOutOfReachIsReserved) {
    Record(kSkillIndex).attributes = Skill::SKILL_ATTRIBUTE_NEED_TARGET | Skill::SKILL_ATTRIBUTE_MELEE_ATTACK;
    // The monster is 171 units away: out of reach, so nothing is sent and the player keeps a skill
    // reservation on its vid, the slot and range 160.
    Monster(0, 171);
    m_player.SetTarget(kMonsterVid, true);
    // Discards the target request that SetTarget sends, leaving only what the click sends.
    Sent();
    m_player.ClickSkillSlot(kSlot);
    EXPECT_EQ(Sent(), Lines{});
    EXPECT_EQ(m_player.GetReservationKind(), CPythonPlayer::RESERVATION_SKILL);
    EXPECT_EQ(m_player.GetReservedInstanceVID(), kMonsterVid);
    EXPECT_EQ(m_player.GetReservedSkillSlot(), kSlot);
    EXPECT_EQ(m_player.GetReservedSkillRange(), 160u);

    // Within reach the skill goes to the target.
    Monster(0, 169, 3);
    m_player.SetTarget(3, true);
    Sent();
    m_player.ClickSkillSlot(kSlot);
    EXPECT_EQ(Sent(), Lines{"use skill 5 3"});
    EXPECT_EQ(m_player.GetReservationKind(), CPythonPlayer::RESERVATION_NONE);
}

TEST_F(PlayerSkillUseTest, HugeBowDistancesDoNotWrapTheRange) {
    Record(kSkillIndex).attributes = Skill::SKILL_ATTRIBUTE_NEED_TARGET;
    Record(kSkillIndex).range = 100;
    Monster(0, 5000);
    m_player.SetTarget(kMonsterVid, true);
    Sent();
    // Adding INT_MAX to the range of 100 must not overflow into a short reach, so the target 5000
    // units away stays within it.
    m_player.SetStatus(CPythonPlayer::POINT_BOW_DISTANCE, INT_MAX);
    m_player.ClickSkillSlot(kSlot);
    EXPECT_EQ(Sent(), Lines{"use skill 5 2"}) << "far within the range";
    // Cleared so the second click is not refused by the cool time the first use started.
    m_player.SetSkillCoolTime(kSlot, 0.0f, 0.0f);
    // A negative range is no limit rather than a wrapped huge one.
    m_player.SetStatus(CPythonPlayer::POINT_BOW_DISTANCE, INT_MIN);
    m_player.ClickSkillSlot(kSlot);
    EXPECT_EQ(Sent(), Lines{"use skill 5 2"});
}

TEST_F(PlayerSkillUseTest, RidingNeedsTheRidingSkillForSkills) {
    m_main->MountHorse(instancetest::kMountRace);
    ASSERT_TRUE(m_main->IsMountingHorse());
    // The riding skill 130 at level 15 sits in slot 109. The mounted click on slot 1 is still
    // refused, with no window call and no request.
    m_player.SetSkill(109, 130);
    m_player.SetSkillLevel(130, CPythonPlayer::SKILL_GRADE_NORMAL, 15);
    m_player.ClickSkillSlot(kSlot);
    EXPECT_EQ(Sent(), Lines{});
    EXPECT_EQ(Calls(), "[]") << "refused before any check that tells";
}

TEST_F(PlayerSkillUseTest, SkillOneThirtyOneNeverLacksSP) {
    m_player.SetSkill(4, 131);
    m_player.SetSkillLevelWithoutGrade(4, 1);
    Record(131) = Plain(131);
    // The need of 1000 far exceeds the player's 100 SP, yet the use is sent.
    Record(131).needSPFormula = "1000";
    m_player.ClickSkillSlot(4);
    EXPECT_EQ(Sent(), Lines{"use skill 131 0"});
}

TEST_F(PlayerSkillUseTest, ANeedOfZeroIsStrangeDataAndRefused) {
    Record(kSkillIndex).needSPFormula = "0";
    m_player.ClickSkillSlot(kSlot);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Calls(), "[('OnCannotUseSkill', 1, 'NOT_ENOUGH_SP')]");
    // The refusal reads like a lack of SP, and a notice of type 1 goes to the chat.
    EXPECT_EQ(m_chat.lines, Lines{"1 !!! Find strange game data. Please reinstall torva2."});
}

TEST_F(PlayerSkillUseTest, ASearchingSkillFirstPicksItsVictim) {
    Record(kSkillIndex).attributes = Skill::SKILL_ATTRIBUTE_SEARCH_TARGET;
    Monster(0, 100);
    // With no target, the first click picks the monster 100 units away, sends "target 2" and
    // reports NEED_TARGET. The second click then uses the skill on it.
    m_player.ClickSkillSlot(kSlot);
    EXPECT_EQ(m_player.GetTargetVID(), kMonsterVid);
    EXPECT_EQ(Calls(), "[('OnCannotUseSkill', 1, 'NEED_TARGET')]");
    EXPECT_EQ(Sent(), Lines{"target 2"});
    m_player.ClickSkillSlot(kSlot);
    EXPECT_EQ(Sent(), Lines{"use skill 5 2"});
}

TEST_F(PlayerSkillUseTest, SpreadShotsScatterAroundTheTarget) {
    // Nobody else stands within the fan: every extra shot goes to a point 8000 units away within
    // 10 degrees of the target's direction (up the y axis of the scripts, down the world's).
    Monster(0, 100);
    Skill::SSkillRecord& record = Record(kSkillIndex);
    record = Plain(kSkillIndex, Skill::SKILL_ATTRIBUTE_NEED_TARGET | Skill::SKILL_ATTRIBUTE_FAN_RANGE);
    record.range = 500;
    // The count includes the main target: 5 gives four extra shots before the use.
    record.targetCountFormula = "5";
    m_player.SetTarget(kMonsterVid, true);
    Sent();
    m_player.ClickSkillSlot(kSlot);
    const Lines sent = Sent();
    ASSERT_EQ(sent.size(), 5u);  // four extra shots and the use
    for (size_t i = 0; i < 4; ++i) {
        float x = 0.0f, y = 0.0f;
        // Each extra shot must parse as a point; its distance from the origin is checked next.
        ASSERT_EQ(std::sscanf(sent[i].c_str(), "add fly target 0 %f %f", &x, &y), 2) << sent[i];
        EXPECT_NEAR(std::hypot(x, y), 8000.0f, 1.0f) << sent[i];
        // With 8000 * sin(10 degrees) ≈ 1389.2, plus 1 unit of slack, |x| must stay within about
        // 1390.2.
        EXPECT_LE(std::fabs(x), 8000.0f * std::sin(10.0f * 3.14159265f / 180.0f) + 1.0f) << sent[i];
        EXPECT_LT(y, 0.0f) << sent[i];
    }
    EXPECT_EQ(sent[4], "use skill 5 2");

    // A count from broken data ends at the first refused send.
    record.targetCountFormula = "4000000000";
    m_player.SetSkillCoolTime(kSlot, 0.0f, 0.0f);
    // Every send now fails, so the loop over four billion shots stops after its first request. The
    // use is still sent, giving two lines.
    m_senders.answer = false;
    m_player.ClickSkillSlot(kSlot);
    const Lines refused = Sent();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].rfind("add fly target 0 ", 0), 0u);
    EXPECT_EQ(refused[1], "use skill 5 2");
}

TEST_F(PlayerSkillUseTest, GuildSkillsWaitForAWar) {
    FakeGuild guild;
    m_player.SetSkill(8, 7);
    Record(7) = Plain(7, Skill::SKILL_ATTRIBUTE_ONLY_FOR_GUILD_WAR);
    Record(7).type = Skill::SKILL_TYPE_GUILD;
    m_player.ClickSkillSlot(8);
    // Refused while HasEnemyGuild answers false.
    EXPECT_EQ(Calls(), "[('OnCannotUseSkill', 1, 'ONLY_FOR_GUILD_WAR')]");
    EXPECT_EQ(Sent(), Lines{});
    guild.atWar = true;
    m_player.ClickSkillSlot(8);
    // The skill motion starts (its state goes first) and the request follows.
    const Lines sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "guild skill 7 0");
    // The third click hits the cool time that the guild skill use started.
    m_player.ClickSkillSlot(8);
    EXPECT_EQ(Calls().find("('OnCannotUseSkill', 1, 'WAIT_COOLTIME')") != std::string::npos, true);
}

TEST_F(PlayerSkillUseTest, TheComboSkillAndTheQuickSlots) {
    m_player.SetSkill(6, 122);
    // Skill 122 in slot 6 is refused until it has a level, then sent with target 0.
    m_player.ClickSkillSlot(6);
    EXPECT_EQ(Calls(), "[('OnCannotUseSkill', 1, 'NOT_YET_LEARN')]");
    m_player.SetSkillLevelWithoutGrade(6, 1);
    m_player.ClickSkillSlot(6);
    EXPECT_EQ(Sent(), Lines{"use skill 122 0"});

    // A skill quick slot pointing at kSlot uses skill 5 just as the skill window click does.
    m_player.SetQuickSlot(0, CPythonPlayer::SLOT_TYPE_SKILL, kSlot);
    m_player.RequestUseLocalQuickSlot(0);
    EXPECT_EQ(Sent(), Lines{"use skill 5 0"});
}

}  // namespace
