// The player's keys and buttons as moves of the main character, the camera's turn while
// walking sideways, the pick-up rules of ground items, emotions and the frame's reservations.
#include <Python.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/player/PythonPlayer.h"
#include "client/player/PythonSkill.h"
#include "client/player/tests/PlayerTestSupport.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/InputKeyboard.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/RecordingGameSenders.h"
#include "tests/support/ScriptHost.h"

namespace {

using namespace playertest;
using Lines = std::vector<std::string>;
using Player = CPythonPlayer;

constexpr uint32_t kMainVid = 1;
constexpr uint32_t kMonsterVid = 2;
constexpr int DIK_LCONTROL = 29;
constexpr int DIK_UP = 200;
constexpr int DIK_LEFT = 203;
constexpr int DIK_RIGHT = 205;
constexpr int DIK_DOWN = 208;

PyObject* SetGameWindow(PyObject*, PyObject* args) {
    PyObject* window = nullptr;
    if (!PyArg_ParseTuple(args, "O", &window)) return nullptr;
    CPythonPlayer::Instance().SetGameWindow(window);
    Py_RETURN_NONE;
}

PyMethodDef g_methods[] = {
    {"SetGameWindow", SetGameWindow, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

void initinputtest() { Py_InitModule("inputtest", g_methods); }

const char* const kWindowScript = "import inputtest\n" PLAYER_TEST_RECORDING_WINDOW "inputtest.SetGameWindow(window)\n";

// The keyboard's table, pressed and released by the test.
class TestKeyboard : public CInputKeyboard {
public:
    ~TestKeyboard() override { ResetKeyboard(); }

protected:
    void OnKeyDown(int) override {}
    void OnKeyUp(int) override {}
};

class FrameApplication : public testsupport::FakeApplication {
public:
    float GetGlobalElapsedTime() override { return elapsed; }
    float elapsed = 0.1f;
};

class PlayerInputTest : public PlayerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(kWindowScript, "window.py"));
        m_main = &MainCharacter(kMainVid);
    }
    std::string Calls() {
        const std::string calls = m_host.Eval("calls").value_or("?");
        EXPECT_TRUE(m_host.Run("del calls[:]\n"));
        return calls;
    }
    Lines Sent() {
        Lines sent = m_senders.sent;
        m_senders.sent.clear();
        return sent;
    }
    // The main character's walking direction, 0..360.
    float Walking() const {
        const float rotation = std::fmod(m_main->GetAdvancingRotation() + 360.0f, 360.0f);
        return rotation;
    }
    void ReleaseKeys() {
        for (int key : {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT}) m_player.SetSingleDIKKeyState(key, false);
    }

    testsupport::ScriptHost m_host{{initinputtest}};
    testsupport::RecordingGameSenders m_senders;
    CInstanceBase* m_main = nullptr;
};

TEST_F(PlayerInputTest, MouseFunctionsOfTheThreeButtons) {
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
        for (int key : c.keys) m_player.SetSingleDIKKeyState(key, true);
        EXPECT_TRUE(m_main->IsWalking());
        EXPECT_NEAR(std::fmod(Walking() + 0.01f, 360.0f) - 0.01f, c.direction, 0.01f) << c.keys.size();
    }
    ReleaseKeys();
    EXPECT_FALSE(m_main->IsWalking());
    m_player.SetSingleDIKKeyState(30, true);  // not a direction key
    EXPECT_FALSE(m_main->IsWalking());
}

TEST_F(PlayerInputTest, APrivateShopBlocksPressesAndKeys) {
    m_player.OpenPrivateShop();
    m_player.SetSingleDIKKeyState(DIK_UP, true);
    EXPECT_FALSE(m_main->IsWalking());
    m_player.SetMouseState(Player::MBT_LEFT, Player::MBS_PRESS);
    m_player.Update();
    EXPECT_FALSE(m_main->IsWalking());
    m_player.ClosePrivateShop();
    m_player.SetSingleDIKKeyState(DIK_UP, true);
    EXPECT_TRUE(m_main->IsWalking());
}

TEST_F(PlayerInputTest, WalkingSidewaysTurnsTheCamera) {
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
            EXPECT_NEAR(std::remainder(camera.GetHeading() - before, 360.0f), c.turn, 1e-3f) << c.key;
        }
    }
}

TEST_F(PlayerInputTest, CtrlWithTheSmartButtonAttacks) {
    TestKeyboard keyboard;
    keyboard.KeyDown(DIK_LCONTROL);
    m_player.SetMouseState(Player::MBT_LEFT, Player::MBS_PRESS);
    EXPECT_TRUE(m_main->IsAttacking());
    EXPECT_FALSE(m_main->IsWalking());
}

TEST_F(PlayerInputTest, EmotionsNeedALiveTarget) {
    m_player.ActEmotion(0);
    EXPECT_EQ(Calls(), "[('OnCannotShotError', 1, 'NEED_TARGET')]");
    CInstanceBase& other = Character(kMonsterVid, 0, CActorInstance::INSTANCE_TYPE_PLAYER, 100);
    other.SetNameString("Mira");
    m_player.SetTarget(kMonsterVid, true);
    Sent();
    m_player.ActEmotion(7);
    EXPECT_EQ(Sent(), Lines{"chat /kiss Mira 0"});
}

TEST_F(PlayerInputTest, AReservedSkillIsUsedOnceTheTargetIsInReach) {
    CPythonSkill skills;
    std::string desc = "5\tactive\tskill";
    for (int i = 3; i < 20; ++i) desc += '\t';
    desc += "\n";
    ASSERT_TRUE(skills.RegisterSkillDescFromMemory(desc.data(), desc.size()));
    CPythonSkill::SSkillRecord* record = nullptr;
    ASSERT_TRUE(skills.GetSkillData(5, &record));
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
    EXPECT_EQ(sent.back(), "use skill 5 2");
    EXPECT_LT(m_main->GetDistance(monster), 170.0f);
    skills.ClearSkillTable();
}

}  // namespace
