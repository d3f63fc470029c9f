// What the game window hears of the player: a Python 2.7 window object records every call.
// The player borrows the window: once the scripts drop it, notifications go nowhere.
#include <Python.h>
#include <gtest/gtest.h>

#include <map>

#include "client/character/AbstractMiniMap.h"
#include "client/player/PythonPlayer.h"
#include "client/player/tests/PlayerTestSupport.h"
#include "client/player/tests/PlayerWindowModule.h"
#include "tests/support/ScriptHost.h"

namespace {

using namespace playertest;

// Each GameWindow method appends a tuple of its name and arguments to the global list calls, which
// Calls() reads and empties. Guild area changes are recorded under the short names 'Enter' and
// 'Exit'.
const char* const kWindowScript =
    "import playerwindow\n"
    "calls = []\n"
    "class GameWindow(object):\n"
    "    def RefreshInventory(self): calls.append(('RefreshInventory',))\n"
    "    def RefreshMobile(self): calls.append(('RefreshMobile',))\n"
    "    def OnChangePKMode(self): calls.append(('OnChangePKMode',))\n"
    "    def BINARY_ActEmotion(self, emotion): calls.append(('BINARY_ActEmotion', emotion))\n"
    "    def BINARY_Guild_EnterGuildArea(self, id): calls.append(('Enter', id))\n"
    "    def BINARY_Guild_ExitGuildArea(self, id): calls.append(('Exit', id))\n"
    "window = GameWindow()\n"
    "playerwindow.SetGameWindow(window)\n";

class PlayerNotificationTest : public PlayerTest {
protected:
    void SetUp() override {
        // Stops the test early if the host failed to come up with playerwindow registered, since
        // nothing below could run without it.
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(kWindowScript, "window.py"));
    }
    // The calls recorded since the last look.
    std::string Calls() {
        // value_or("?") turns a failed evaluation into a string that no expected list matches, so
        // a broken host shows up as a failed comparison.
        const std::string calls = m_host.Eval("calls").value_or("?");
        // Emptying the list in place means each check sees only the calls made after the previous
        // look.
        EXPECT_TRUE(m_host.Run("del calls[:]\n"));
        return calls;
    }

    // Building the host with the playerwindow init function is what lets the script's import
    // playerwindow resolve.
    testsupport::ScriptHost m_host{{initplayerwindow}};
};

TEST_F(PlayerNotificationTest, ChangesThatRefreshTheInventory) {
    const TItemCellPos cell(INVENTORY, 4);
    m_player.SetItemData(cell, Item(kSword));
    EXPECT_EQ(Calls(), "[]");  // the packet handlers refresh after storing
    m_player.SetItemCount(cell, 2);
    m_player.SetItemBind(cell, 1);
    m_player.SetItemTransmutation(cell, kArmor);
    m_player.SetQuickPage(-1);
    // SetItemCount, SetItemBind, SetItemTransmutation and SetQuickPage refresh once each, so there
    // are four entries. The quick page refreshes even for page -1.
    EXPECT_EQ(Calls(), "[('RefreshInventory',), ('RefreshInventory',), ('RefreshInventory',), ('RefreshInventory',)]");
    // Invalid cells and the sockets and attributes stay silent.
    m_player.SetItemCount(TItemCellPos(EQUIPMENT, 224), 2);
    m_player.SetItemTorvaSocket(cell, 0, 1);
    m_player.SetItemAttribute(cell, 0, 1, 1);
    EXPECT_EQ(Calls(), "[]");
}

TEST_F(PlayerNotificationTest, ModesAndEmotions) {
    m_player.SetMobileFlag(1);
    // Only the main character's PK mode changes reach OnChangePKMode: the repeated SetPKMode(2)
    // and the other player's change add nothing, so one entry is recorded.
    CInstanceBase& main = MainCharacter(3);
    CInstanceBase& other = Character(4, 1, CActorInstance::INSTANCE_TYPE_PLAYER);
    main.SetPKMode(2);
    main.SetPKMode(2);   // unchanged: no notice
    other.SetPKMode(1);  // not the player's own character
    m_player.SetQuickSlot(0, CPythonPlayer::SLOT_TYPE_EMOTION, 12);
    m_player.SetQuickSlot(1, CPythonPlayer::SLOT_TYPE_INVENTORY, 5);
    // Slot 0 holds emotion 12 and produces BINARY_ActEmotion with 12. Slot 1 points at inventory
    // cell 5 and produces no window call.
    m_player.RequestUseLocalQuickSlot(0);
    m_player.RequestUseLocalQuickSlot(1);
    m_player.RequestUseLocalQuickSlot(8);  // past the page's slots
    EXPECT_EQ(Calls(), "[('RefreshMobile',), ('OnChangePKMode',), ('BINARY_ActEmotion', 12)]");
}

// Guild lands by the x coordinate alone: [100, 200] is guild 7, [201, 300] guild 8.
class StripMiniMap final : public IAbstractMiniMap {
public:
    bool LoadAtlas() override { return false; }
    uint32_t GetGuildAreaID(uint32_t x, uint32_t) const override {
        // Storing x in the mutable field despite const lets the test see the last position
        // queried. Any x outside both strips gets 0xFFFFFFFFu.
        asked = x;
        return x >= 100 && x <= 200 ? 7 : x > 200 && x <= 300 ? 8 : 0xFFFFFFFFu;
    }
    mutable uint32_t asked = 0;
};

TEST_F(PlayerNotificationTest, TheGuildLandUnderTheMainCharacter) {
    StripMiniMap miniMap;
    m_player.Update();  // no main character: nothing asked
    EXPECT_EQ(miniMap.asked, 0u);
    CInstanceBase& main = MainCharacter(3);
    // Traced: 50 is in no strip and gives nothing; 150.9 enters 7; 160 stays in 7 and is silent;
    // 250 enters 8 with no Exit in between; the first 400 gives one Exit carrying -1; the repeated
    // 400 is silent.
    const float steps[] = {50.0f, 150.9f, 160.0f, 250.0f, 400.0f, 400.0f};
    for (float x : steps) {
        main.SetPixelPosition(D3DXVECTOR3(x, 10.0f, 0.0f));
        m_player.Update();
    }
    // asked ends at 400, the last x, so the area was looked up on the updates once a main
    // character existed.
    EXPECT_EQ(miniMap.asked, 400u);
    EXPECT_EQ(Calls(), "[('Enter', 7), ('Enter', 8), ('Exit', -1)]");
}

TEST_F(PlayerNotificationTest, ADroppedWindowHearsNothing) {
    // The weak reference shows the script held the only strong reference: after del, probe() gives
    // None, so the player kept none of its own.
    ASSERT_TRUE(m_host.Run("import weakref\nprobe = weakref.ref(window)\ndel window\n"));
    EXPECT_EQ(m_host.Eval("probe() is None").value_or("?"), "True");
    m_player.SetMobileFlag(1);
    m_player.SetQuickPage(1);
    // None of the three notifications reaches a window or raises.
    m_player.NotifyChangePKMode();
    EXPECT_EQ(Calls(), "[]");
}

TEST_F(PlayerNotificationTest, AWindowWithoutTheMethodIsNoError) {
    ASSERT_TRUE(m_host.Run("class Bare(object): pass\nbare = Bare()\nplayerwindow.SetGameWindow(bare)\n"));
    // Methods missing on the window are skipped: nothing is recorded, and the next evaluation
    // still succeeds.
    m_player.SetMobileFlag(1);
    m_player.SetQuickPage(1);
    EXPECT_EQ(Calls(), "[]");
    EXPECT_EQ(m_host.Eval("1 + 1").value_or("?"), "2");  // no error left pending
}

}  // namespace
