// What the game window hears of the player: a Python 2.7 window object records every call.
// The player borrows the window: once the scripts drop it, notifications go nowhere.
#include <Python.h>
#include <gtest/gtest.h>

#include "client/player/PythonPlayer.h"
#include "client/player/tests/PlayerTestSupport.h"
#include "tests/support/ScriptHost.h"

namespace {

using namespace playertest;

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

void initplayertest() { Py_InitModule("playertest", g_methods); }

const char* const kWindowScript =
    "import playertest\n"
    "calls = []\n"
    "class GameWindow(object):\n"
    "    def RefreshInventory(self): calls.append(('RefreshInventory',))\n"
    "    def RefreshMobile(self): calls.append(('RefreshMobile',))\n"
    "    def OnChangePKMode(self): calls.append(('OnChangePKMode',))\n"
    "    def BINARY_ActEmotion(self, emotion): calls.append(('BINARY_ActEmotion', emotion))\n"
    "window = GameWindow()\n"
    "playertest.SetGameWindow(window)\n";

class PlayerNotificationTest : public PlayerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(kWindowScript, "window.py"));
    }
    // The calls recorded since the last look.
    std::string Calls() {
        const std::string calls = m_host.Eval("calls").value_or("?");
        EXPECT_TRUE(m_host.Run("del calls[:]\n"));
        return calls;
    }

    testsupport::ScriptHost m_host{{initplayertest}};
};

TEST_F(PlayerNotificationTest, ChangesThatRefreshTheInventory) {
    const TItemCellPos cell(INVENTORY, 4);
    m_player.SetItemData(cell, Item(kSword));
    EXPECT_EQ(Calls(), "[]");  // the packet handlers refresh after storing
    m_player.SetItemCount(cell, 2);
    m_player.SetItemBind(cell, 1);
    m_player.SetItemTransmutation(cell, kArmor);
    m_player.SetQuickPage(-1);
    EXPECT_EQ(Calls(), "[('RefreshInventory',), ('RefreshInventory',), ('RefreshInventory',), ('RefreshInventory',)]");
    // Invalid cells and the sockets and attributes stay silent.
    m_player.SetItemCount(TItemCellPos(EQUIPMENT, 224), 2);
    m_player.SetItemTorvaSocket(cell, 0, 1);
    m_player.SetItemAttribute(cell, 0, 1, 1);
    EXPECT_EQ(Calls(), "[]");
}

TEST_F(PlayerNotificationTest, ModesAndEmotions) {
    m_player.SetMobileFlag(1);
    CInstanceBase& main = MainCharacter(3);
    CInstanceBase& other = Character(4, 1, CActorInstance::INSTANCE_TYPE_PLAYER);
    main.SetPKMode(2);
    main.SetPKMode(2);   // unchanged: no notice
    other.SetPKMode(1);  // not the player's own character
    m_player.SetQuickSlot(0, CPythonPlayer::SLOT_TYPE_EMOTION, 12);
    m_player.SetQuickSlot(1, CPythonPlayer::SLOT_TYPE_INVENTORY, 5);
    m_player.RequestUseLocalQuickSlot(0);
    m_player.RequestUseLocalQuickSlot(1);
    m_player.RequestUseLocalQuickSlot(8);  // past the page's slots
    EXPECT_EQ(Calls(), "[('RefreshMobile',), ('OnChangePKMode',), ('BINARY_ActEmotion', 12)]");
}

TEST_F(PlayerNotificationTest, ADroppedWindowHearsNothing) {
    ASSERT_TRUE(m_host.Run("import weakref\nprobe = weakref.ref(window)\ndel window\n"));
    EXPECT_EQ(m_host.Eval("probe() is None").value_or("?"), "True");
    m_player.SetMobileFlag(1);
    m_player.SetQuickPage(1);
    m_player.NotifyChangePKMode();
    EXPECT_EQ(Calls(), "[]");
}

TEST_F(PlayerNotificationTest, AWindowWithoutTheMethodIsNoError) {
    ASSERT_TRUE(m_host.Run("class Bare(object): pass\nbare = Bare()\nplayertest.SetGameWindow(bare)\n"));
    m_player.SetMobileFlag(1);
    m_player.SetQuickPage(1);
    EXPECT_EQ(Calls(), "[]");
    EXPECT_EQ(m_host.Eval("1 + 1").value_or("?"), "2");  // no error left pending
}

}  // namespace
