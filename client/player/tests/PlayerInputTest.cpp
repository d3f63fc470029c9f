// The player's keys and buttons as moves of the main character, the camera's turn while
// walking sideways, the pick-up rules of ground items, emotions and the frame's reservations.
#include <Python.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/player/PythonItem.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonSkill.h"
#include "client/player/tests/PlayerTestSupport.h"
#include "client/player/tests/PlayerWindowModule.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/InputKeyboard.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/RecordingGameSenders.h"
#include "tests/support/ScriptHost.h"
#include "world/actor/tests/ActorMotionTestSupport.h"
#include "world/actor/tests/ItemProtoBuilder.h"

// The presses and clicks the picking scene would make, given their ground point or character.
class PlayerInputTestAccess {
public:
    // Opens the player's private press and click handlers to the tests so they can act as the
    // picking scene would.
    static void PressGround(CPythonPlayer& player, CInstanceBase& main, const D3DXVECTOR3& point) {
        player.__OnPressGround(main, point);
    }
    static void PressItem(CPythonPlayer& player, CInstanceBase& main, uint32_t itemVid) {
        player.__OnPressItem(main, itemVid);
    }
    static void PressActor(CPythonPlayer& player, CInstanceBase& main, uint32_t vid) {
        // Passes false for the third argument in every press made here.
        player.__OnPressActor(main, vid, false);
    }
    static void ClickActor(CPythonPlayer& player, CInstanceBase& main, uint32_t vid) {
        player.__OnClickActor(main, vid);
    }
};

namespace {

using namespace playertest;
using Lines = std::vector<std::string>;
using Player = CPythonPlayer;

// Vid 1 is the main character, 2 a monster, 3 an NPC, and 7 the ground item.
constexpr uint32_t kMainVid = 1;
constexpr uint32_t kMonsterVid = 2;
constexpr uint32_t kNpcVid = 3;
constexpr uint32_t kPickaxe = 29101;
constexpr uint32_t kOreVeinRace = 20047;
constexpr uint32_t kItemVid = 7;
constexpr uint32_t kRod = 27400;
constexpr uint8_t kItemTypeRod = 13;
// The test item whose anti-flags get kAntiFlagGive, making the party-pick rule refuse it when it
// belongs to another member.
constexpr uint32_t kUngivable = 71;
constexpr uint32_t kAntiFlagGive = 0x2000;
// DirectInput scan codes, defined here for the key-state calls.
constexpr int DIK_LCONTROL = 29;
constexpr int DIK_UP = 200;
constexpr int DIK_LEFT = 203;
constexpr int DIK_RIGHT = 205;
constexpr int DIK_DOWN = 208;

// Builds a recording game window in Python and registers it, so the player's callbacks collect in
// the script's calls list.
const char* const kWindowScript =
    "import playerwindow\n" PLAYER_TEST_RECORDING_WINDOW "playerwindow.SetGameWindow(window)\n";

// The keyboard's table, pressed and released by the test.
class TestKeyboard : public CInputKeyboard {
public:
    // Resets the keyboard when it goes out of scope, so a key held by one test, such as Ctrl, is
    // not still down in the next.
    ~TestKeyboard() override { ResetKeyboard(); }

protected:
    // Key callbacks do nothing; only the key table's state is read.
    void OnKeyDown(int) override {}
    void OnKeyUp(int) override {}
};

class FrameApplication : public testsupport::FakeApplication {
public:
    // Every frame lasts 0.1 s, so a turn speed of 20 gives 2 degrees a frame.
    float GetGlobalElapsedTime() override { return elapsed; }
    float elapsed = 0.1f;
};

class PlayerInputTest : public PlayerTest {
protected:
    void SetUp() override {
        // An ASSERT failing in SetUp ends the test before the main character is made.
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(kWindowScript, "window.py"));
        m_main = &MainCharacter(kMainVid);
    }
    std::string Calls() {
        // Reads the repr of the recorded calls, or "?" if evaluation fails, then empties the list
        // so each check sees only new calls.
        const std::string calls = m_host.Eval("calls").value_or("?");
        EXPECT_TRUE(m_host.Run("del calls[:]\n"));
        return calls;
    }
    Lines Sent() {
        // Returns the lines sent so far and empties the record.
        Lines sent = m_senders.sent;
        m_senders.sent.clear();
        return sent;
    }
    // The NPC clicks sent, without the stops that come with them.
    Lines Clicks() {
        Lines clicks;
        for (const std::string& line : Sent())
            if (line.rfind("click ", 0) == 0) clicks.push_back(line);
        return clicks;
    }
    // The main character's walking direction, 0..360.
    float Walking() const {
        // Adding 360 before fmod maps a rotation of -90 to 270; it relies on the rotation not
        // being below -360.
        const float rotation = std::fmod(m_main->GetAdvancingRotation() + 360.0f, 360.0f);
        return rotation;
    }
    // An NPC of the race, by default 50 units away within reach of a click.
    CInstanceBase& Npc(uint32_t race, int32_t x = 50) {
        // Character's fourth argument is the x position, so the default places the NPC 50 units
        // out.
        return Reachable(Character(kNpcVid, race, CActorInstance::INSTANCE_TYPE_NPC, x));
    }
    // The character gets the sphere an attack or click reaches for.
    static CInstanceBase& Reachable(CInstanceBase& other) {
        // A defending sphere of radius 0 is all the attack and click distance checks need here.
        ActorMotionTestAccess::AddDefendingSphere(other.GetGraphicThingInstanceRef(), 0.0f);
        return other;
    }
    // Frames of the player's update and the main character until the reservation is done. The
    // other character stands still: the test's sphere has no race data to move with.
    int FramesWhileReserved() {
        // The kind in effect at the start is the one waited on; 300 frames is the cap, so a result
        // of 300 means it never ended.
        const uint32_t kind = m_player.GetReservationKind();
        int frames = 0;
        for (; frames < 300 && m_player.GetReservationKind() == kind; ++frames) {
            m_player.Update();
            Frame(*m_main);
        }
        return frames;
    }
    void ReleaseKeys() {
        // Releases all four direction keys so each case starts standing.
        for (int key : {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT}) m_player.SetSingleDIKKeyState(key, false);
    }

    // The host registers the playerwindow module that the window script imports.
    testsupport::ScriptHost m_host{{initplayerwindow}};
    testsupport::RecordingGameSenders m_senders;
    CInstanceBase* m_main = nullptr;
};

TEST_F(PlayerInputTest, MouseFunctionsOfTheThreeButtons) {
    // The left button defaults to the smart function; only buttons 0 to 2 exist, so button 3 is
    // refused and reads back as 0.
    EXPECT_EQ(m_player.GetMouseFunc(Player::MBT_LEFT), Player::MBF_SMART);
    EXPECT_TRUE(m_player.SetMouseFunc(Player::MBT_MIDDLE, Player::MBF_ATTACK));
    EXPECT_EQ(m_player.GetMouseFunc(Player::MBT_MIDDLE), Player::MBF_ATTACK);
    EXPECT_FALSE(m_player.SetMouseFunc(3, Player::MBF_MOVE));
    EXPECT_EQ(m_player.GetMouseFunc(3), 0u);
    EXPECT_FALSE(m_player.SetMouseState(3, Player::MBS_PRESS));
}

TEST_F(PlayerInputTest, DirectionKeysWalkAlongTheScreen) {
    // The screen is 800 x 600: a corner lies 53.13 degrees off the vertical.
    struct SCase {
        std::vector<int> keys;
        float direction;
    };
    const SCase cases[] = {
        {{DIK_UP}, 0.0f},
        {{DIK_RIGHT}, 270.0f},
        {{DIK_DOWN}, 180.0f},
        {{DIK_LEFT}, 90.0f},
        {{DIK_UP, DIK_LEFT}, 53.13f},
        {{DIK_DOWN, DIK_RIGHT}, 233.13f},
        {{DIK_UP, DIK_DOWN}, 0.0f},      // up wins
        {{DIK_LEFT, DIK_RIGHT}, 90.0f},  // left wins
    };
    for (const SCase& c : cases) {
        ReleaseKeys();
        // Both keys of a pair are pressed together; the conflicting pairs show up and left winning
        // over their opposites.
        for (int key : c.keys) m_player.SetSingleDIKKeyState(key, true);
        EXPECT_TRUE(m_main->IsWalking());
        // The shift by 0.01 lets a heading just under 360 compare as 0: 359.995 + 0.01 gives 0.005
        // after fmod, and 0.005 minus 0.01 is -0.005.
        EXPECT_NEAR(std::fmod(Walking() + 0.01f, 360.0f) - 0.01f, c.direction, 0.01f) << c.keys.size();
    }
    ReleaseKeys();
    EXPECT_FALSE(m_main->IsWalking());
    // Scan code 30 is not one of the four direction keys, so it starts no walk.
    m_player.SetSingleDIKKeyState(30, true);  // not a direction key
    EXPECT_FALSE(m_main->IsWalking());
}

TEST_F(PlayerInputTest, APrivateShopBlocksPressesAndKeys) {
    // While the shop is open, neither a direction key nor a left press followed by Update starts a
    // walk.
    m_player.OpenPrivateShop();
    m_player.SetSingleDIKKeyState(DIK_UP, true);
    EXPECT_FALSE(m_main->IsWalking());
    m_player.SetMouseState(Player::MBT_LEFT, Player::MBS_PRESS);
    m_player.Update();
    EXPECT_FALSE(m_main->IsWalking());
    // After closing, the same key walks again.
    m_player.ClosePrivateShop();
    m_player.SetSingleDIKKeyState(DIK_UP, true);
    EXPECT_TRUE(m_main->IsWalking());
}

TEST_F(PlayerInputTest, WalkingSidewaysTurnsTheCamera) {
    // The camera stands 3000 units behind and above the origin, with z up, looking at it.
    CCameraManager cameras;
    FrameApplication application;
    m_player.SetAutoCameraRotationSpeed(20.0f);
    CCamera& camera = *cameras.GetCurrentCamera();
    camera.SetViewParams(D3DXVECTOR3(0.0f, -3000.0f, 3000.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                         D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    struct SCase {
        int key;
        float turn;  // degrees per frame: speed x elapsed, signed by the side
    };
    for (const SCase& c :
         {SCase{DIK_LEFT, -2.0f}, SCase{DIK_RIGHT, 2.0f}, SCase{DIK_UP, 0.0f}, SCase{DIK_DOWN, 0.0f}}) {
        ReleaseKeys();
        m_player.SetSingleDIKKeyState(c.key, true);
        // Held, the key walks on and turns the camera each frame.
        for (int frame = 0; frame < 3; ++frame) {
            const float before = camera.GetHeading();
            m_player.Update();
            // remainder keeps a wrap such as 358 degrees as -2, so the per-frame turn compares
            // directly: left gives -2, right +2, up and down 0.
            EXPECT_NEAR(std::remainder(camera.GetHeading() - before, 360.0f), c.turn, 1e-3f) << c.key;
        }
    }
}

TEST_F(PlayerInputTest, CtrlWithTheSmartButtonAttacks) {
    TestKeyboard keyboard;
    // Holding Ctrl makes the smart left button attack instead of walking.
    keyboard.KeyDown(DIK_LCONTROL);
    m_player.SetMouseState(Player::MBT_LEFT, Player::MBS_PRESS);
    EXPECT_TRUE(m_main->IsAttacking());
    EXPECT_FALSE(m_main->IsWalking());
}

TEST_F(PlayerInputTest, EmotionsNeedALiveTarget) {
    // Without a target the emotion only reports NEED_TARGET to the window.
    m_player.ActEmotion(0);
    EXPECT_EQ(Calls(), "[('OnCannotShotError', 1, 'NEED_TARGET')]");
    CInstanceBase& other = Character(kMonsterVid, 0, CActorInstance::INSTANCE_TYPE_PLAYER, 100);
    other.SetNameString("Mira");
    m_player.SetTarget(kMonsterVid, true);
    // Discards the lines that setting the target sent.
    Sent();
    // Emotion 7 toward the player named Mira goes out as a chat command.
    m_player.ActEmotion(7);
    EXPECT_EQ(Sent(), Lines{"chat /kiss Mira 0"});
}

TEST_F(PlayerInputTest, AReservedSkillIsUsedOnceTheTargetIsInReach) {
    CPythonSkill skills;
    // Skill 5 is active and named skill; the loop adds 17 more tabs to the 2 already there, giving
    // 20 fields.
    std::string desc = "5\tactive\tskill";
    for (int i = 3; i < 20; ++i) desc += '\t';
    desc += "\n";
    ASSERT_TRUE(skills.RegisterSkillDescFromMemory(desc.data(), desc.size()));
    CPythonSkill::SSkillRecord* record = nullptr;
    ASSERT_TRUE(skills.GetSkillData(5, &record));
    // No motion, a cost of 1 SP against 50, and needing a melee target makes the click reserve the
    // skill until the target is within reach.
    record->noMotion = 1;
    record->needSPFormula = "1";
    record->attributes = CPythonSkill::SKILL_ATTRIBUTE_NEED_TARGET | CPythonSkill::SKILL_ATTRIBUTE_MELEE_ATTACK;
    m_player.SetSkill(1, 5);
    m_player.SetSkillLevelWithoutGrade(1, 1);
    m_player.SetStatus(Player::POINT_SP, 50);
    CInstanceBase& monster =
        Character(kMonsterVid, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 0, 400);
    m_player.SetTarget(kMonsterVid, true);
    m_player.ClickSkillSlot(1);
    ASSERT_EQ(m_player.GetReservationKind(), Player::RESERVATION_SKILL);
    Sent();

    // Each frame walks the main character on until it is within the reserved range.
    int frames = 0;
    for (; frames < 300 && m_player.GetReservationKind() == Player::RESERVATION_SKILL; ++frames) {
        m_player.Update();
        Frame(*m_main);
        Step(monster);
    }
    EXPECT_EQ(m_player.GetReservationKind(), Player::RESERVATION_NONE) << frames << " frames";
    const Lines sent = Sent();
    ASSERT_FALSE(sent.empty());
    // The final line uses skill 5 on target vid 2, and it is sent only once the main character is
    // within 170 units.
    EXPECT_EQ(sent.back(), "use skill 5 2");
    EXPECT_LT(m_main->GetDistance(monster), 170.0f);
    // Clears the skill table that this test filled.
    skills.ClearSkillTable();
}

TEST_F(PlayerInputTest, AGroundPressWalksFromFortyUnitsOn) {
    struct SCase {
        float distance;
        bool walks;
    };
    for (const SCase& c : {SCase{39.0f, false}, SCase{40.0f, true}}) {
        // Each case starts from a stopped character at its current place.
        m_main->StopAndNotify();
        Frame(*m_main);
        const D3DXVECTOR3 here = m_main->GetPixelPosition();
        PlayerInputTestAccess::PressGround(m_player, *m_main, D3DXVECTOR3(here.x + c.distance, here.y, here.z));
        // A press may either walk at once or reserve a move; both count as walking. 39 units
        // starts neither, 40 starts one.
        const bool moving = m_main->IsWalking() || m_player.GetReservationKind() == Player::RESERVATION_MOVE;
        EXPECT_EQ(moving, c.walks) << c.distance;
    }
}

TEST_F(PlayerInputTest, NpcClicksWithinASecondSendOne) {
    EXPECT_TRUE(m_main->IsWithinAttackDistance(Npc(instancetest::kMonsterRace)));
    Sent();
    // The first click is sent; the second, 600 ms later, is not.
    PlayerInputTestAccess::ClickActor(m_player, *m_main, kNpcVid);
    m_milliseconds += 600;
    PlayerInputTestAccess::ClickActor(m_player, *m_main, kNpcVid);
    EXPECT_EQ(Clicks(), Lines{"click 3"});
    m_milliseconds += 400;
    // 1000 ms after the first click, a click is sent again.
    PlayerInputTestAccess::ClickActor(m_player, *m_main, kNpcVid);
    EXPECT_EQ(Clicks(), Lines{"click 3"});
}

TEST_F(PlayerInputTest, NoMiningOnHorseback) {
    SItemTable pickaxe = itemtest::MakeRecord(kPickaxe, "pickaxe");
    pickaxe.bType = CItemData::ITEM_TYPE_WEAPON;
    const std::string table = itemtest::MakeItemProto({pickaxe});
    ASSERT_TRUE(m_items.ReadItemTable(table.data(), static_cast<uint32_t>(table.size()), "pickaxe"));
    Register(kOreVeinRace);
    Npc(kOreVeinRace);
    // With a pickaxe equipped and mounted, a click on the ore vein reports OnCannotMining and
    // sends no click.
    m_main->ChangeWeapon(kPickaxe);
    ASSERT_EQ(m_main->GetPartItemID(CRaceData::PART_WEAPON), kPickaxe);
    m_main->MountHorse(instancetest::kMountRace);
    Sent();
    PlayerInputTestAccess::ClickActor(m_player, *m_main, kNpcVid);
    EXPECT_EQ(Calls(), "[('OnCannotMining',)]");
    EXPECT_TRUE(Clicks().empty());
    m_main->DismountHorse();
    // Once dismounted, the same click goes out.
    PlayerInputTestAccess::ClickActor(m_player, *m_main, kNpcVid);
    EXPECT_EQ(Clicks(), Lines{"click 3"});
}

// Ground items dropped beside the main character.
class PlayerGroundItemTest : public PlayerInputTest {
protected:
    void SetUp() override {
        PlayerInputTest::SetUp();
        // Registers the ungivable item before each ground-item test and names the player Ana, the
        // owner used in the cases.
        SItemTable ungivable = itemtest::MakeRecord(kUngivable, "ungivable");
        ungivable.dwAntiFlags = kAntiFlagGive;
        const std::string table = itemtest::MakeItemProto({ungivable});
        ASSERT_TRUE(m_items.ReadItemTable(table.data(), static_cast<uint32_t>(table.size()), "ungivable"));
        m_ground.Create();
        m_player.SetName("Ana");
    }
    void TearDown() override {
        // The ground items are destroyed before the base teardown runs.
        m_ground.Destroy();
        PlayerInputTest::TearDown();
    }
    // An item lying on the ground (not falling) at the pixel position.
    void Drop(uint32_t vnum, float x, float y = 0.0f) { m_ground.CreateItem(kItemVid, vnum, 0, x, y, 0.0f, false); }

    CPythonItem m_ground;
};

TEST_F(PlayerGroundItemTest, AnItemWithin150UnitsIsPickedAtOnce) {
    // At 150 units the pick-up is sent at once, with no reservation.
    Drop(kSword, 150.0f);
    Sent();
    PlayerInputTestAccess::PressItem(m_player, *m_main, kItemVid);
    EXPECT_EQ(m_player.GetReservationKind(), Player::RESERVATION_NONE);
    const Lines sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "pick up 7");
}

TEST_F(PlayerGroundItemTest, AFartherItemIsPickedOnceWithin20Units) {
    // One unit past 150, a press reserves the pick-up and sends nothing yet.
    Drop(kSword, 151.0f);
    Sent();
    PlayerInputTestAccess::PressItem(m_player, *m_main, kItemVid);
    EXPECT_EQ(m_player.GetReservationKind(), Player::RESERVATION_PICK_UP);
    EXPECT_TRUE(Sent().empty());
    // The frames walk the character to the item; the pick-up goes out from within 20 units.
    int frames = 0;
    for (; frames < 300 && m_player.GetReservationKind() == Player::RESERVATION_PICK_UP; ++frames) {
        m_player.Update();
        Frame(*m_main);
    }
    const Lines sent = Sent();
    ASSERT_FALSE(sent.empty());
    // The pick-up goes out exactly once, after more than one frame, and from within 20 units of
    // the item.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "pick up 7"), 1);
    EXPECT_EQ(m_player.GetReservationKind(), Player::RESERVATION_NONE) << frames << " frames";
    EXPECT_GT(frames, 1);
    EXPECT_LT(Distance(*m_main, 151.0f, 0.0f), 20.0f);
}

TEST_F(PlayerGroundItemTest, OthersItemsArePickedByTheirPartyUnlessTheyCannotBeGiven) {
    // Mira is in the party; Olek is not.
    m_player.AppendPartyMember(5, "Mira");
    struct SCase {
        uint32_t vnum;
        const char* owner;
        bool picked;
    };
    // Unowned, own and party items are picked; a stranger's item is not. An ungivable item is
    // picked only by its owner, not by a party member.
    const SCase cases[] = {
        {kSword, "", true},      {kSword, "Ana", true},     {kSword, "Mira", true},
        {kSword, "Olek", false}, {kUngivable, "Ana", true}, {kUngivable, "Mira", false},
    };
    for (const SCase& c : cases) {
        m_ground.DeleteItem(kItemVid);
        Drop(c.vnum, 50.0f);
        m_ground.SetOwnership(kItemVid, c.owner);
        Sent();
        // Clears both records so each case sees only its own pick-up or refusal.
        Calls();
        m_player.SendClickItemPacket(kItemVid);
        EXPECT_EQ(Sent(), c.picked ? Lines{"pick up 7"} : Lines{}) << c.vnum << " " << c.owner;
        EXPECT_EQ(Calls(), c.picked ? "[]" : "[('OnCannotPickItem',)]") << c.vnum << " " << c.owner;
    }
}

TEST_F(PlayerGroundItemTest, CloseItemsArePickedAroundTheCharacterAwayFromTheAxes) {
    // The character stands at (1000, 1000); (1000, -1000), its mirror in the x axis, is 2000 away.
    constexpr float kX = 1000.0f;
    constexpr float kY = 1000.0f;
    m_main->SetPixelPosition(D3DXVECTOR3(kX, kY, 0.0f));
    struct SCase {
        float x;
        float y;
        bool picked;  // by PickCloseItem (300 units)
        bool listed;  // by PickCloseItemVector (1000 units)
    };
    // 299 units is within 300 and is picked; 301 and 999 are only within the 1000-unit list; 1001
    // and the mirror point are out of both.
    const SCase cases[] = {
        {kX, kY, true, true},           {kX + 299.0f, kY, true, true},    {kX, kY - 301.0f, false, true},
        {kX + 999.0f, kY, false, true}, {kX, kY + 1001.0f, false, false}, {kX, -kY, false, false},
    };
    for (const SCase& c : cases) {
        m_ground.DeleteItem(kItemVid);
        Drop(kSword, c.x, c.y);
        Sent();
        m_player.PickCloseItem();
        EXPECT_EQ(Sent(), c.picked ? Lines{"pick up 7"} : Lines{}) << c.x << ", " << c.y;
        m_player.PickCloseItemVector();
        EXPECT_EQ(Sent(), c.listed ? Lines{"pick up 7"} : Lines{}) << c.x << ", " << c.y;
    }
}

TEST_F(PlayerInputTest, AFarNpcIsClickedOnceTheFramesWalkedToIt) {
    // At 800 units the click reserves an attack-style approach and sends no click until the frames
    // bring the NPC into reach.
    CInstanceBase& npc = Npc(instancetest::kMonsterRace, 800);  // NPCs are reached from 500 units
    Sent();
    PlayerInputTestAccess::ClickActor(m_player, *m_main, kNpcVid);
    EXPECT_EQ(m_player.GetReservationKind(), Player::RESERVATION_ATTACK);
    EXPECT_TRUE(Clicks().empty());
    const int frames = FramesWhileReserved();
    EXPECT_EQ(m_player.GetReservationKind(), Player::RESERVATION_NONE) << frames << " frames";
    EXPECT_GT(frames, 1);
    // Exactly one click arrives, after more than one frame, with the NPC in reach.
    EXPECT_EQ(Clicks(), Lines{"click 3"});
    EXPECT_TRUE(m_main->IsWithinAttackDistance(npc));
}

TEST_F(PlayerInputTest, AFarMonsterIsTargetedOnceTheFramesWalkedToIt) {
    CInstanceBase& monster =
        Reachable(Character(kMonsterVid, instancetest::kMonsterRace, CActorInstance::INSTANCE_TYPE_ENEMY, 400));
    // A press on a monster 400 units off reserves an attack on vid 2 rather than attacking at
    // once.
    PlayerInputTestAccess::PressActor(m_player, *m_main, kMonsterVid);
    EXPECT_EQ(m_player.GetReservationKind(), Player::RESERVATION_ATTACK);
    EXPECT_EQ(m_player.GetReservedInstanceVID(), kMonsterVid);
    EXPECT_FALSE(m_main->IsWithinAttackDistance(monster));
    const int frames = FramesWhileReserved();
    EXPECT_EQ(m_player.GetReservationKind(), Player::RESERVATION_NONE) << frames << " frames";
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(m_main->IsWithinAttackDistance(monster));
    // Once the monster is reached, the reservation ends and the monster becomes the target.
    EXPECT_EQ(m_player.GetTargetVID(), kMonsterVid);
}

TEST_F(PlayerInputTest, AGroundPressDuringAnAttackWalksAfterIt) {
    // The ground press comes while the attack runs, so it is only reserved as a move.
    m_main->InputAttackForward();
    ASSERT_TRUE(m_main->IsUsingEmotionOrAttack());
    const D3DXVECTOR3 here = m_main->GetPixelPosition();
    PlayerInputTestAccess::PressGround(m_player, *m_main, D3DXVECTOR3(here.x + 300.0f, here.y, here.z));
    EXPECT_EQ(m_player.GetReservationKind(), Player::RESERVATION_MOVE);
    EXPECT_FALSE(m_main->IsWalking());
    // The walk waits for the attack's end, then a tenth of a second: 6 or 7 frames of 16-17 ms.
    int frames = 0, attackEnd = -1;
    for (; frames < 300 && m_player.GetReservationKind() == Player::RESERVATION_MOVE; ++frames) {
        // The first frame found not attacking is recorded before that frame's update.
        if (attackEnd < 0 && !m_main->IsUsingEmotionOrAttack()) attackEnd = frames;
        m_player.Update();
        Frame(*m_main);
    }
    EXPECT_EQ(m_player.GetReservationKind(), Player::RESERVATION_NONE) << frames << " frames";
    ASSERT_GT(attackEnd, 0);
    EXPECT_GE(frames - attackEnd, 6);
    EXPECT_LE(frames - attackEnd, 7);
    EXPECT_FALSE(m_main->IsUsingEmotionOrAttack());
    EXPECT_TRUE(m_main->IsWalking());
}

TEST_F(PlayerInputTest, AKeyCancelsFishingOnceEveryHalfSecond) {
    // Frames run until the cast turns into fishing, giving up after 300.
    m_main->StartFishing(0.0f);
    for (int frame = 0; frame < 300 && !m_main->IsFishing(); ++frame) Frame(*m_main);
    ASSERT_TRUE(m_main->IsFishing());
    Sent();
    m_player.SetSingleDIKKeyState(DIK_UP, true);
    // A direction key while fishing sends one fishing line.
    EXPECT_EQ(Sent(), Lines{"fishing 0"});
    // The second press within 500 ms of the timer's clock sends nothing.
    for (int frame = 0; frame < 20; ++frame) Tick();
    m_player.SetSingleDIKKeyState(DIK_UP, true);
    EXPECT_TRUE(Sent().empty());
    // After 32 ticks in all, the next press is sent again.
    for (int frame = 0; frame < 12; ++frame) Tick();
    m_player.SetSingleDIKKeyState(DIK_UP, true);
    EXPECT_EQ(Sent(), Lines{"fishing 0"});
}

TEST_F(PlayerInputTest, TheAttackKeyWithARodCastsOnlyOnWaterAndPullsWhenFishing) {
    SItemTable rod = itemtest::MakeRecord(kRod, "rod");
    // The rod's type puts the main character into fishing mode once it is equipped.
    rod.bType = kItemTypeRod;
    const std::string table = itemtest::MakeItemProto({rod});
    ASSERT_TRUE(m_items.ReadItemTable(table.data(), static_cast<uint32_t>(table.size()), "rod"));
    m_main->ChangeWeapon(kRod);
    ASSERT_TRUE(m_main->IsFishingMode());
    Sent();
    // No map, no water within reach.
    m_player.SetAttackKeyState(true);
    EXPECT_EQ(Calls(), "[('OnFishingWrongPlace',)]");
    EXPECT_TRUE(Sent().empty());
    m_main->StartFishing(0.0f);
    for (int frame = 0; frame < 300 && !m_main->IsFishing(); ++frame) Frame(*m_main);
    ASSERT_TRUE(m_main->IsFishing());
    // While fishing, the same key sends a fishing line and reports nothing to the window.
    m_player.SetAttackKeyState(true);
    EXPECT_EQ(Sent(), Lines{"fishing 0"});
    EXPECT_EQ(Calls(), "[]");
}

}  // namespace
