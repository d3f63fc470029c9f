// The "player" module from Python 2.7 scripts: its registration, the character and its
// relations, the points, target and party. One table of calls per family; each call's outcome
// is its repr() and the error it raised.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

#include "client/base/AppModuleValues.h"
#include "client/character/AbstractGuild.h"
#include "client/player/tests/PlayerModuleTestSupport.h"

namespace {

using namespace playertest;

// Guild lookup for the tests: names is edited directly, and clearing it makes every later lookup
// fail.
class FakeGuilds : public IAbstractGuild {
public:
    // An id missing from names returns false and leaves *name as it was; a found id copies its
    // name out.
    bool GetGuildName(uint32_t id, std::string* name) const override {
        const auto found = names.find(id);
        if (found == names.end()) return false;
        *name = found->second;
        return true;
    }
    // Always false, so no guild counts as an enemy in these tests.
    bool HasEnemyGuild() const override { return false; }
    std::map<uint32_t, std::string> names;
};

// Adds a way to make a main character carrying guild, alignment and prestige, which the plain
// helpers do not set.
class PlayerModuleCharacterTest : public PlayerModuleTest {
protected:
    // The main character with a guild, alignment and prestige.
    CInstanceBase& Main(uint32_t vid, uint32_t guild, int16_t alignment, int16_t prestige) {
        // Starts from a player-type create info and overrides only the fields the relation queries
        // read.
        SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
        info.vid = vid;
        info.isMain = true;
        info.guildId = guild;
        info.alignment = alignment;
        info.prestige = prestige;
        CInstanceBase& main = Character(info);
        // The player record is pointed at the VID only after the character exists, so queries
        // through it find the instance at once.
        m_player.SetMainCharacterIndex(vid);
        return main;
    }
};

// The two counts pin the module's whole surface: adding or removing any method or int constant
// changes 145 or 213 and needs this expectation updated.
TEST_F(PlayerModuleCharacterTest, TheModuleHasItsMethodsAndConstants) {
    const SScriptCase cases[] = {
        {"len([n for n in dir(p) if callable(getattr(p, n))])", "145", nullptr},
        {"len([n for n in dir(p) if type(getattr(p, n)) is int])", "213", nullptr},
        {"(p.LEVEL, p.SKILL_PASSIVE, p.SKILL_SUPPORT, p.WON, p.MAX_NUM, p.GROUND, p.SLOT_TYPE_OFFLINE_SHOP)",
         "(1, 27, 27, 144, 255, 6, 13)", nullptr},
        {"(p.MBF_AUTO, p.MBS_PRESS, p.MBT_RIGHT, p.EFFECT_PICK, p.PARTY_STATE_MAX_NUM, "
         "p.PARTY_EXP_DISTRIBUTION_PARITY, p.PK_MODE_MAX_NUM, p.BLOCK_PARTY_REQUEST, p.ON_TOP_WND_PET_FEED)",
         "(5, 1, 1, 0, 8, 1, 5, 32, 6)", nullptr},
        {"(p.INVENTORY_SLOT_COUNT, p.ITEM_CHEQUE, p.ATTRIBUTE_SLOT_MAX_NUM, p.REFINE_CANT_REFINE_ROD, "
         "p.REFINE_VNUM_POTION_EXTRA, p.ATTACH_TORVA_CANT_ATTACH_TO_EQUIPMENT, p.DETACH_TORVA_OK, "
         "p.AUTO_POTION_TYPE_SP, p.DRAGON_SOUL_SLOT_COUNT, p.DS_SUB_HEADER_DO_REFINE)",
         "(258, -2, 7, 7, 56003, 5, 1, 1, 960, 4)", nullptr},
        {"(p.SKILL_GRADE_PERFECT_MASTER, p.CATEGORY_PASSIVE, p.SKILL_SLOT_COUNT, p.SKILL_INDEX_SUMMON, p.EMOTION_SLAP)",
         "(3, 2, 255, 131, 53)", nullptr},
        // The do-nothing methods.
        {"(p.Render(), p.StartMouseWalking(1, 2), p.EndMouseWalking(), p.SetWeaponAttackBonusFlag(1), "
         "p.SetWeaponAttackBonusFlag())",
         "(None, None, None, None, None)", nullptr},
    };
    RunCases(cases, std::size(cases));
}

// The enemy at VID 20 exists, so the empty answers come from the missing main character and not
// from a missing target.
TEST_F(PlayerModuleCharacterTest, WithoutAMainCharacterTheAnswersAreEmpty) {
    // GetCharacterDistance answers -1.0 here and the guild name ''; alignment and prestige read
    // (0, 4), grade 4 for a value of 0.
    Character(20, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY);
    const SScriptCase cases[] = {
        {"(p.GetMainCharacterIndex(), p.IsActingEmotion(), p.IsInSafeArea(), p.IsMountingHorse(), p.GetPKMode())",
         "(0, 0, 0, 0, 0)", nullptr},
        {"(p.GetGuildID(), p.GetGuildName(), p.GetAlignmentData(), p.GetPrestigeData())", "(0, '', (0, 4), (0, 4))",
         nullptr},
        {"(p.GetCharacterDistance(20), p.CanAttackInstance(20), p.IsPVPInstance(20), p.IsSameEmpire(20))",
         "(-1.0, 0, 0, 0)", nullptr},
        {"(p.ShowPlayer(), p.HidePlayer())", "(None, None)", nullptr},
        // The VID becomes the player's before its character exists.
        {"(p.SetMainCharacterIndex(12), p.GetMainCharacterIndex(), p.IsMainCharacterIndex(12), p.GetGuildID())",
         "(None, 12, 1, 0)", nullptr},
        {"(p.SetMainCharacterIndex(), p.GetMainCharacterIndex())", "(None, 12)", nullptr},
    };
    RunCases(cases, std::size(cases));
}

// Covers the queries that need a main character, its guild and remembered relations to other VIDs.
TEST_F(PlayerModuleCharacterTest, CharacterAndRelations) {
    FakeGuilds guilds;
    guilds.names[5] = "Wolves";
    // Main character at VID 10 in guild 5, with alignment -100 and prestige 3.
    CInstanceBase& main = Main(10, 5, -100, 3);
    // Placed at (300, 400): the expected distance of 500.0 is the 3-4-5 triangle measured from the
    // main character at the origin.
    Character(20, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 300, 400);
    Character(30, 0, CActorInstance::INSTANCE_TYPE_PLAYER);
    m_player.SetName("Hero");
    // Only VID 20 is remembered, so IsCantFightInstance reads 1 for it and 0 for VID 30.
    m_player.RememberCantFightInstance(20);
    m_player.OpenPrivateShop();
    // The grade comes from the instance itself, so the case does not depend on the alignment grade
    // table.
    const std::string alignment = "(-100, " + std::to_string(main.GetAlignmentGrade()) + ")";
    const SScriptCase cases[] = {
        {"(p.GetMainCharacterIndex(), p.IsMainCharacterIndex(10), p.IsMainCharacterIndex(20))", "(10, 1, 0)", nullptr},
        {"(p.GetName(), p.GetMainCharacterName())", "('Hero', 'Hero')", nullptr},
        {"(p.GetCharacterDistance(20), p.GetCharacterDistance(99))", "(500.0, -1.0)", nullptr},
        {"(p.CanAttackInstance(20), p.CanAttackInstance(99), p.IsPVPInstance(30))", "(1, 0, 0)", nullptr},
        {"(p.IsChallengeInstance(20), p.IsRevengeInstance(20), p.IsCantFightInstance(20), p.IsCantFightInstance(30))",
         "(0, 0, 1, 0)", nullptr},
        {"(p.GetGuildID(), p.GetGuildName())", "(5, 'Wolves')", nullptr},
        {"p.GetAlignmentData()", alignment.c_str(), nullptr},
        // Prestige 3 is grade 2.
        {"p.GetPrestigeData()", "(3, 2)", nullptr},
        {"(p.IsObserverMode(), p.IsOpenPrivateShop(), p.HasMobilePhoneNumber())", "(0, 1, 0)", nullptr},
        // Unreadable VIDs answer None.
        {"(p.IsMainCharacterIndex(), p.IsMainCharacterIndex('x'), p.GetCharacterDistance())", "(None, None, None)",
         nullptr},
    };
    RunCases(cases, std::size(cases));

    // A watching player attacks nobody.
    m_player.SetObserverMode(true);
    // Observer mode turns CanAttackInstance(20) to 0 although the table answered 1 for it before.
    EXPECT_EQ(testsupport::EvalOutcome("(p.IsObserverMode(), p.CanAttackInstance(20))"), "(1, 0)");
    guilds.names.clear();
    // With the name gone from the map the module answers an empty string rather than raising.
    EXPECT_EQ(testsupport::EvalOutcome("p.GetGuildName()"), "''");
    // HidePlayer and ShowPlayer act on the main character's graphic instance, which the following
    // checks read directly.
    EXPECT_EQ(testsupport::EvalOutcome("p.HidePlayer()"), "None");
    EXPECT_FALSE(main.GetGraphicThingInstanceRef().IsShow());
    EXPECT_EQ(testsupport::EvalOutcome("p.ShowPlayer()"), "None");
    EXPECT_TRUE(main.GetGraphicThingInstanceRef().IsShow());
}

// Races 0-3 and 4-7 both give jobs 0-3, race 8 gives job 4 and race 9 gives job 0; GetRace echoes
// the race unchanged.
TEST_F(PlayerModuleCharacterTest, TheJobOfEachRace) {
    const char* const jobs[] = {"0", "1", "2", "3", "0", "1", "2", "3", "4", "0"};
    for (uint32_t race = 0; race < std::size(jobs); ++race) {
        m_player.SetRace(race);
        EXPECT_EQ(testsupport::EvalOutcome("p.GetJob()"), jobs[race]) << race;
        EXPECT_EQ(testsupport::EvalOutcome("p.GetRace()"), std::to_string(race));
    }
}

TEST_F(PlayerModuleCharacterTest, PointsAndMoney) {
    // Status 3 is read by GetEXP; status 11 by both GetElk and GetMoney.
    m_player.SetStatus(3, 123456);
    m_player.SetStatus(11, 5000);
    // Status 144 is read by both GetWon and GetCheque, and 145 by GetEnvanter.
    m_player.SetStatus(144, 7);
    m_player.SetStatus(145, 9);
    // Read back by the last case as shop money 5 and shop cheque 6.
    m_player.SetOfflineShopMoney(5, 6);
    // A SetStatus with a missing value leaves status 16 at 50; indexes 255 and -1 read 0.
    const SScriptCase cases[] = {
        {"(p.GetEXP(), p.GetElk(), p.GetMoney(), p.GetWon(), p.GetCheque(), p.GetEnvanter())",
         "(123456, 5000, 5000, 7, 7, 9)", nullptr},
        {"(p.SetStatus(16, 50), p.GetStatus(16), p.GetStatus(255), p.GetStatus(-1))", "(None, 50, 0, 0)", nullptr},
        {"(p.SetStatus(16), p.GetStatus(16), p.GetStatus())", "(None, 50, None)", nullptr},
        {"(p.SetPlayTime(77), p.GetPlayTime(), p.SetPlayTime())", "(None, 77, None)", nullptr},
        {"(p.GetCurrentOfflineShopMoney(), p.GetCurrentOfflineShopCheque())", "(5, 6)", nullptr},
    };
    RunCases(cases, std::size(cases));
}

// The attack speed decrease lives in process-wide settings, so they are saved here and restored at
// the end.
TEST_F(PlayerModuleCharacterTest, TwoHandedWeaponsShowASlowerAttack) {
    const SAppModuleValues saved = GetAppModuleValues();
    GetAppModuleValues().twoHandedWeaponAttackSpeedDecrease = 10;
    // Item 12 is a weapon of subtype 3; with it the read speed drops by the decrease set above,
    // 120 - 10 = 110.
    AddItem(12, "great sword", CItemData::ITEM_TYPE_WEAPON, 3);
    // Stores the added item so the item table knows vnum 12 by the time SetWeapon looks it up.
    StoreItems();
    CInstanceBase& main = MainCharacter(10);
    m_player.SetStatus(17, 120);
    EXPECT_TRUE(main.SetWeapon(2001));  // a bow
    // With the bow, status 17 reads the 120 set above unchanged, and status 16 stays 0 with either
    // weapon.
    EXPECT_EQ(testsupport::EvalOutcome("(p.GetStatus(17), p.GetStatus(16))"), "(120, 0)");
    EXPECT_TRUE(main.SetWeapon(12));
    EXPECT_EQ(testsupport::EvalOutcome("(p.GetStatus(17), p.GetStatus(16))"), "(110, 0)");
    // Every check above is an EXPECT, so this restore is always reached even when one of them
    // fails.
    GetAppModuleValues() = saved;
}

TEST_F(PlayerModuleCharacterTest, EffectsAndTheGameWindow) {
    // Both registrations return None but leave a RuntimeError set, so the outcome shows the two
    // together; a call missing its file name raises TypeError instead.
    const SScriptCase cases[] = {
        {"p.RegisterEffect(1, 'fx/pick.mse')",
         "None <exceptions.RuntimeError: CPythonPlayer::RegisterEffect(eEft=1, szFileName=fx/pick.mse>", nullptr},
        {"p.RegisterCacheEffect(-1, 'a')",
         "None <exceptions.RuntimeError: CPythonPlayer::RegisterEffect(eEft=-1, szFileName=a>", nullptr},
        {"p.RegisterEffect(0)", "<exceptions.TypeError>", nullptr},
        {"p.SetGameWindow()", "<exceptions.TypeError>", nullptr},
        {"(p.SetGameWindow(None), p.Update(), p.Clear())", "(None, None, None)", nullptr},
    };
    RunCases(cases, std::size(cases));
}

// The window script ends by handing its window to the module, so the module's callbacks are
// recorded in the script's calls list.
const char* const kWindowScript = PLAYER_TEST_RECORDING_WINDOW "p.SetGameWindow(window)\n";

TEST_F(PlayerModuleCharacterTest, InputAndCamera) {
    // The window is set before any character exists, so every callback in the table below is
    // recorded.
    ASSERT_TRUE(m_host.Run(kWindowScript, "window.py"));
    MainCharacter(10);
    CInstanceBase& other = Character(30, 0, CActorInstance::INSTANCE_TYPE_PLAYER);
    other.SetNameString("Mira");
    Character(20, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY);
    // Mouse buttons 0-2 are valid; button 1 starts as function 2, and out-of-range sets and gets
    // do nothing and read 0.
    const SScriptCase cases[] = {
        {"(p.SetMouseFunc(2, p.MBF_ATTACK), p.GetMouseFunc(2), p.GetMouseFunc(p.MBT_LEFT))", "(None, 3, 0)", nullptr},
        // Buttons past the middle one, negative ones included, are out of range.
        {"(p.SetMouseFunc(-1, 5), p.SetMouseFunc(3, 5), [p.GetMouseFunc(b) for b in (0, 1, 2, 3, -1)])",
         "(None, None, [0, 2, 3, 0, 0])", nullptr},
        {"(p.SetMouseState(-1, p.MBS_PRESS), p.SetMouseState(3, p.MBS_CLICK), p.SetMouseState(0))",
         "(None, None, None)", nullptr},
        {"(p.SetMouseFunc(1), p.GetMouseFunc(), p.SetMouseMiddleButtonState(), p.SetMouseMiddleButtonState(0))",
         "(None, None, None, None)", nullptr},
        {"(p.SetQuickCameraMode(1), p.SetQuickCameraMode(0))", "(None, None)", nullptr},
        {"p.SetQuickCameraMode()", "<exceptions.TypeError>", nullptr},
        {"(p.SetAutoCameraRotationSpeed(2.5), p.SetAutoCameraRotationSpeed(), p.ResetCameraRotation())",
         "(None, None, None)", nullptr},
        {"p.SetAttackKeyState()",
         "None <exceptions.RuntimeError: playerSetAttackKeyState(isPressed) - There is no first argument>", nullptr},
        {"p.SetSingleDIKKeyState()",
         "None <exceptions.RuntimeError: playerSetSingleDIKKeyState(eDIK, isPressed) - There is no first argument>",
         nullptr},
        {"p.SetSingleDIKKeyState(200)",
         "None <exceptions.RuntimeError: playerSetSingleDIKKeyState(eDIK, isPressed) - There is no second argument>",
         nullptr},
        {"(p.SetAttackKeyState(0), p.SetSingleDIKKeyState(200, 0), p.EndKeyWalkingImmediately(), p.ComboAttack())",
         "(None, None, None, None)", nullptr},
        // No ground item lies near.
        {"(p.PickCloseItem(), p.PickCloseItemVector(), p.SendClickItemPacket(5), p.SendClickItemPacket())",
         "(None, None, None, None)", nullptr},
        // Without a target the emotion is refused on the game window.
        {"(p.ActEmotion(5), p.ActEmotion(), calls)", "(None, None, [('OnCannotShotError', 10, 'NEED_TARGET')])",
         nullptr},
        // A player character opens its menu; a monster none.
        {"(p.OpenCharacterMenu(30), p.OpenCharacterMenu(20), p.OpenCharacterMenu(), calls[1:])",
         "(None, None, None, [('SetPCTargetBoard', 30, 'Mira')])", nullptr},
    };
    RunCases(cases, std::size(cases));
    // The key rows stop the character and the combo attacks; nothing else is sent.
    EXPECT_EQ(m_senders.sent, (std::vector<std::string>{"state 0 0 at 0 0 rotation 0", "state 0 0 at 0 0 rotation 0",
                                                        "state 3 14 at 0 0 rotation 0"}));
    // A targeted player gives the emotion a partner, so emotion 51 now sends a chat command naming
    // Mira where the table's ActEmotion(5) was refused.
    m_player.SetTarget(30, true);
    // Cleared so that only the emotion's packet is compared.
    m_senders.sent.clear();
    EXPECT_EQ(testsupport::EvalOutcome("p.ActEmotion(51)"), "None");
    EXPECT_EQ(m_senders.sent, (std::vector<std::string>{"chat /kiss Mira 0"}));
}

// Party members are added by PID; only member 7 is linked to a VID, so VID-based queries reach
// only it.
TEST_F(PlayerModuleCharacterTest, TargetAndParty) {
    MainCharacter(10);
    Character(20, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY);
    Character(30, 0, CActorInstance::INSTANCE_TYPE_PLAYER);
    m_player.AppendPartyMember(7, "leader");
    // Links PID 7 to VID 30, which makes IsPartyMember(30) and IsPartyLeader(30) answer 1.
    m_player.LinkPartyMember(7, 30);
    m_player.UpdatePartyMemberInfo(7, 1, 80);
    // Affect slot 6 set to -5: GetPartyMemberAffects(7) returns seven values with -5 last.
    m_player.UpdatePartyMemberAffect(7, 6, -5);
    m_player.AppendPartyMember(8, "member");
    m_player.UpdatePartyMemberInfo(8, 2, 40);
    // Three hits on VID 20; an unknown VID reads 0.
    m_player.SetHitCount(20, 3);
    const SScriptCase cases[] = {
        {"(p.SetTarget(20), p.GetTargetVID(), p.ClearTarget(), p.GetTargetVID())", "(None, 20, None, 0)", nullptr},
        {"(p.IsPartyMember(30), p.IsPartyMember(20), p.IsPartyLeader(30), p.IsPartyLeader(20))", "(1, 0, 1, 0)",
         nullptr},
        {"(p.IsPartyLeaderByPID(7), p.IsPartyLeaderByPID(8), p.IsPartyLeaderByPID(9))", "(1, 0, 0)", nullptr},
        {"(p.GetPartyMemberHPPercentage(7), p.GetPartyMemberState(8), p.GetPartyMemberHPPercentage(9), "
         "p.GetPartyMemberState(9))",
         "(80, 2, 0, 0)", nullptr},
        // A PID outside the party answers the single 0.
        {"(p.GetPartyMemberAffects(7), p.GetPartyMemberAffects(9))", "((0, 0, 0, 0, 0, 0, -5), 0)", nullptr},
        {"(p.RemovePartyMember(8), p.GetPartyMemberState(8), p.IsPartyLeaderByPID(7))", "(None, 0, 1)", nullptr},
        {"(p.ExitParty(), p.IsPartyMember(30), p.IsPartyLeaderByPID(7))", "(None, 0, 0)", nullptr},
        {"(p.GetHitCountByVID(20), p.GetHitCountByVID(21))", "(3, 0)", nullptr},
        // The checks start on.
        {"(p.ToggleCoolTime(), p.ToggleCoolTime(), p.ToggleLevelLimit())", "(0, 1, 0)", nullptr},
        {"(p.SetTarget(), p.IsPartyMember(), p.GetPartyMemberAffects())", "(None, None, None)", nullptr},
    };
    RunCases(cases, std::size(cases));
    // Only the target changes send anything: SetTarget(20) and ClearTarget, which sends target 0.
    EXPECT_EQ(m_senders.sent, (std::vector<std::string>{"target 20", "target 0"}));
}

}  // namespace
