// The script module "net" as the scripts call it: each request's bytes as the loopback server
// receives them, or None with nothing sent for missing and wrong arguments; the module's values,
// switches and lists.
#include <gtest/gtest.h>

#include <string>

#include "client/features/GuildMarkManager.h"
#include "client/features/PythonGuild.h"
#include "client/protocol/AccountConnector.h"
#include "client/protocol/GuildMarkDownloader.h"
#include "client/protocol/GuildMarkUploader.h"
#include "client/protocol/PythonNetworkStreamModule.h"
#include "client/protocol/tests/GameTestWorld.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/FakeMarkServer.h"
#include "tests/support/PngWriter.h"
#include "tests/support/TempFolder.h"

namespace {

using protocoltest::Bytes;
using protocoltest::kMainVID;
using protocoltest::TakeCalls;
using testsupport::EvalOutcome;
using testsupport::PacketBytes;

// Builds a chat request as the server receives it: header 0xE7, a little-endian length, the chat
// type, then the text with one zero byte after it. The length counts the header (1), length (2),
// type (1), the text and the terminator, hence text.size() + 5; for "hi" that is 7, giving E7 07
// 00 type 'h' 'i' 00.
PacketBytes ChatBytes(const std::string& text, uint8_t type) {
    return Bytes(0xE7).U16(text.size() + 5).U8(type).Text(text, text.size() + 1);
}

// Builds a request that carries a 25-byte name field before the text, as whispers and mobile
// messages do. The length is 1 header + 2 length + 25 name + text + 1 terminator, so text.size() +
// 29; "psst" gives 33.
PacketBytes NamedText(uint8_t header, const char* name, const std::string& text) {
    return Bytes(header).U16(text.size() + 29).Text(name, 25).Text(text, text.size() + 1);
}

// Runs the net module's senders against the loopback game server of GameSenderWorldTest, so each
// call can be judged by the bytes that arrive there.
class NetModuleTest : public protocoltest::GameSenderWorldTest {
protected:
    // The base SetUp has to run before the script host imports anything: initnet registers the net
    // module, and only after that can "import net" succeed, which every Call relies on.
    void SetUp() override {
        GameSenderWorldTest::SetUp();
        initnet();
        ASSERT_TRUE(m_host.Run("import net\n"));
    }
    // The call's outcome as the script sees it, and every byte it sent.
    std::pair<std::string, PacketBytes> Call(const std::string& call) {
        // The script's answer is kept as its printed form, so a call that is rejected and one that
        // sends both show up as "None"; the bytes captured by Sent during the same evaluation tell
        // them apart.
        std::string outcome;
        const PacketBytes bytes = Sent([&] { outcome = EvalOutcome("net." + call); });
        return {outcome, bytes};
    }
    // Every case expects the answer "None", because the module answers None whether it sent or
    // refused. The only difference is the bytes: an empty PacketBytes means the call was refused,
    // or read its arguments and sent nothing. SCOPED_TRACE names the failing call.
    void ExpectCalls(std::initializer_list<std::pair<const char*, PacketBytes>> cases) {
        for (const auto& [call, bytes] : cases) {
            SCOPED_TRACE(call);
            EXPECT_EQ(Call(call), std::make_pair(std::string("None"), bytes));
        }
    }

    // GameRequests registers a member named Ana with pid 12 here. SendGuildRemoveMemberPacket then
    // looks the name up and sends the pid, not the name.
    CPythonGuild m_guild;
    CAccountConnector m_connector;
};

// The senders are guarded by the main character, so it is added first; without it no case would
// send anything.
TEST_F(NetModuleTest, GameRequests) {
    AddMain();
    CPythonGuild::SGuildMemberData member;
    member.pid = 12;
    member.name = "Ana";
    m_guild.RegisterMember(member);
    const PacketBytes none;
    // Positions go out as a window byte followed by a little-endian cell, and the one-argument
    // forms use window 1. SendItemSellPacket(0x0102) becomes 16 01 02 01, and
    // SendItemPickUpPacket(0x0A0B) sends its VID as the little-endian U32 0B 0A 00 00. Gold
    // amounts are U32 as well: 300 = 0x012C appears as 2C 01 00 00. Calls with too few, too many
    // or wrongly typed arguments must leave nothing on the wire.
    ExpectCalls({
        // Items: the short form is the inventory, the long one names the window.
        {"SendItemUsePacket(10)", {0x0B, 1, 10, 0}},
        {"SendItemUsePacket(2, 190)", {0x0B, 2, 190, 0}},
        {"SendItemUsePacket()", none},
        {"SendItemUsePacket(2, 190, 1)", none},
        {"SendItemUsePacket('10')", none},
        {"SendItemUseToItemPacket(10, 11)", {0x3C, 1, 10, 0, 1, 11, 0}},
        {"SendItemUseToItemPacket(1, 10, 2, 190)", {0x3C, 1, 10, 0, 2, 190, 0}},
        {"SendItemUseToItemPacket(1, 10, 2)", none},
        {"SendItemDropPacket(10)", {0xE0, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"SendItemDropPacket(2, 190)", {0xE0, 2, 190, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"SendElkDropPacket(300)", {0xE0, 0, 0, 0, 0x2C, 1, 0, 0, 0, 0, 0, 0}},
        {"SendChequeDropPacket(2)", {0xE0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
        {"SendItemDropPacketNew(10, 5)", {0x14, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}},
        {"SendItemDropPacketNew(2, 190, 5)", {0x14, 2, 190, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}},
        {"SendItemDropPacketNew(10)", none},
        {"SendGoldDropPacketNew(300)", {0x14, 0, 0, 0, 0x2C, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"SendChequeDropPacketNew(2)", {0x14, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}},
        {"SendItemDestroyPacket(10)", {0x15, 1, 10, 0}},
        {"SendItemSellPacket(0x0102)", {0x16, 1, 2, 1}},
        {"SendItemMovePacket(10, 11, 3)", {0x0D, 1, 10, 0, 1, 11, 0, 3}},
        {"SendItemMovePacket(1, 10, 1, 11, 3)", {0x0D, 1, 10, 0, 1, 11, 0, 3}},
        {"SendItemMovePacket(1, 10, 11, 3)", none},
        {"SendItemPickUpPacket(0x0A0B)", {0x0F, 0x0B, 0x0A, 0, 0}},
        {"SendGiveItemPacket(9, 10, 2)", {0x53, 9, 0, 0, 0, 1, 10, 0, 2}},
        {"SendGiveItemPacket(9, 2, 190, 2)", {0x53, 9, 0, 0, 0, 2, 190, 0, 2}},
        {"SendGiveItemPacket(9, 10)", none},
        {"Envanter_genislet()", {0x17}},
        {"SendSelectItemPacket(0x01020304)", {0x72, 4, 3, 2, 1}},
        // Characters and combat.
        {"SendCharacterPositionPacket(3)", {0x1C, 3}},
        {"SendOnClickPacket(77)", {0x1A, 77, 0, 0, 0}},
        {"SendOnClickPacket(None)", none},
        {"SendGroupMatch(1, 2)", {0x20, 1, 2}},
        {"SendGroupMatch(1)", none},
        {"SendChestDropInfo(0x0102)", {0xD7, 2, 1}},
        // Chat: without a type it is talk.
        {"SendChatPacket('hi')", ChatBytes("hi", 0)},
        {"SendChatPacket('hi', 3)", ChatBytes("hi", 3)},
        {"SendChatPacket('hi', 'x')", none},
        {"SendChatPacket(5)", none},
        {"SendWhisperPacket('Ana', 'psst')", NamedText(0x13, "Ana", "psst")},
        {"SendWhisperPacket('Ana')", none},
        {"SendMobileMessagePacket('Ana', 'sms')", NamedText(0x6B, "Ana", "sms")},
        {"SendMessengerAddByVIDPacket(7)", {0x43, 0, 7, 0, 0, 0}},
        {"SendMessengerAddByNamePacket('Bo')", Bytes(0x43).U8(1).Text("Bo", 24)},
        {"SendMessengerRemovePacket('Bo', 'Bo')", Bytes(0x43).U8(2).Text("Bo", 24)},
        {"ExitApplication()", ChatBytes("/quit", 0)},
        {"ExitGame()", ChatBytes("/phase_select", 0)},
        {"LogOutGame()", ChatBytes("/logout", 0)},
        // These read their argument and send nothing.
        {"SendExchangeItemDelPacket(1)", none},
        {"SendSafeboxSaveMoneyPacket(100)", none},
        {"SendSafeboxWithdrawMoneyPacket(100)", none},
        {"SendRequestRefineInfoPacket(1)", none},
        // Trade and NPC shop.
        {"SendExchangeStartPacket(7)", Bytes(0x1B).U8(0).U32(7).U8(0).U8(1).U16(0xFFFF)},
        {"SendExchangeItemAddPacket(1, 0x0109, 5)", Bytes(0x1B).U8(1).U32(0).U8(5).U8(1).U16(0x0109)},
        {"SendExchangeItemAddPacket(0x0109, 5)", none},
        {"SendExchangeElkAddPacket(900)", Bytes(0x1B).U8(3).U32(900).U8(0).U8(1).U16(0xFFFF)},
        {"SendExchangeAcceptPacket()", Bytes(0x1B).U8(4).U32(0).U8(0).U8(1).U16(0xFFFF)},
        {"SendExchangeExitPacket()", Bytes(0x1B).U8(5).U32(0).U8(0).U8(1).U16(0xFFFF)},
        {"SendExchangeWonAddPacket(3)", Bytes(0x1B).U8(6).U32(3).U8(0).U8(1).U16(0xFFFF)},
        {"SendShopEndPacket()", {0x32, 0}},
        {"SendShopBuyPacket(5)", {0x32, 1, 1, 5}},
        {"SendShopSellPacket(7)", {0x32, 2, 7}},
        {"SendShopSellPacketNew(7, 2)", {0x32, 3, 7, 2}},
        {"SendShopSellPacketNew(7)", none},
        // Safe box and mall: the item's position in its short or long form.
        {"SendSafeboxCheckinPacket(0x0109, 4)", {0x46, 4, 1, 9, 1}},
        {"SendSafeboxCheckinPacket(2, 0x0109, 4)", {0x46, 4, 2, 9, 1}},
        {"SendSafeboxCheckinPacket(4)", none},
        {"SendSafeboxCheckoutPacket(4, 0x0109)", {0x47, 4, 1, 9, 1}},
        {"SendSafeboxCheckoutPacket(4, 2, 0x0109)", {0x47, 4, 2, 9, 1}},
        {"SendSafeboxCheckoutPacket(4, 2, 0x0109, 1)", none},
        {"SendSafeboxItemMovePacket(4, 6, 2)", {0x4D, 1, 4, 0, 1, 6, 0, 2}},
        {"SendMallCheckoutPacket(2, 0x0109)", {0x45, 2, 1, 9, 1}},
        {"SendMallCheckoutPacket(2, 2, 0x0109)", {0x45, 2, 2, 9, 1}},
        {"SendMallCheckoutPacket(2)", none},
        {"SendRefinePacket(1, 2, 3, 4, 5, 6)", {0x60, 1, 2, 3, 4, 5, 6}},
        {"SendRefinePacket(1, 2, 3, 4, 5)", none},
        // Private search and offline shops.
        {"SendPrivateSearch('Ana', 7)", Bytes(0x94).Text("Ana", 25).U32(7)},
        {"SendPrivateSearch('Ana')", none},
        {"SendOfflineShopEndPacket()", {0x38, 0}},
        {"SendOfflineShopBuyPacket(4)", {0x38, 1, 1, 4}},
        {"SendChangeOfflineShopTime(2)", {0x38, 4, 2}},
        {"SendAddOfflineShopItem(3, 9, 500, 2)", Bytes(0x38).U8(5).U8(3).U8(9).U32(500).U32(2)},
        {"SendRemoveOfflineShopItem(3)", {0x38, 6, 3}},
        {"SendChangePriceOfflineShopItem(3, 600, 1)", Bytes(0x38).U8(7).U8(0).U8(3).U32(600).U32(1)},
        {"SendDestroyOfflineShop()", {0x38, 8}},
        {"SendRefreshOfflineShop()", {0x38, 9}},
        {"SendRefreshOfflineShopMoney()", {0x38, 10}},
        {"SendOfflineShopWithdrawMoney(800)", Bytes(0x38).U8(11).U32(800)},
        {"SendOfflineShopWithdrawCheque(8)", Bytes(0x38).U8(12).U32(8)},
        // Party and guild.
        {"SendPartyInvitePacket(3)", Bytes(0x48).U32(3)},
        {"SendPartyInviteAnswerPacket(3, 1)", Bytes(0x49).U32(3).U8(1)},
        {"SendPartyRemovePacket(5)", Bytes(0x4A).U32(5)},
        {"SendPartySetStatePacket(3, 1, 2)", Bytes(0x4B).U32(3).U8(1).U8(2)},
        {"SendPartySetStatePacket(3, 1)", none},
        {"SendPartyUseSkillPacket(4, 5)", Bytes(0x4C).U8(4).U32(5)},
        {"SendPartyParameterPacket(1)", {0x4E, 1}},
        {"SendPartyExitPacket()", none},  // the main character is in no party
        {"SendAnswerMakeGuildPacket('Guild')", Bytes(0x51).Text("Guild", 13)},
        {"SendGuildAddMemberPacket(7)", {0x50, 0, 7, 0, 0, 0}},
        {"SendGuildRemoveMemberPacket('Ana')", Bytes(0x50).U8(1).U32(12)},
        {"SendGuildChangeGradeAuthorityPacket(2, 3)", {0x50, 3, 2, 3}},
        {"SendGuildPostCommentPacket('hi')", {0x50, 5, 3, 'h', 'i', 0}},
        {"SendGuildUseSkillPacket(1, 2)", Bytes(0x50).U8(9).U32(1).U32(2)},
        {"SendGuildWithdrawMoneyPacket(9)", Bytes(0x50).U8(14).U32(9)},
        // Targets, quests, mini games.
        {"SendTargetInfoLoad(0x01020304)", {0x3B, 4, 3, 2, 1}},
        {"SendAttendanceGetReward()", {0xDC}},
        {"SendQuestConfirmPacket(1, 0x01020304)", {0x1F, 1, 4, 3, 2, 1}},
        {"SendQuestConfirmPacket(1)", none},
        {"SendUseFishBox(3, 0x0102)", {0xDB, 0, 3, 2, 1}},
        {"SendAddFishBox(4)", {0xDB, 1, 4}},
        {"MailBoxMail('Bob', 'Hi', 'Text', 1, 2)", none},
        // The account's requests.
        {"SendSelectEmpirePacket(2)", {0x5A, 2}},
        {"SendSelectCharacterPacket(1)", {0x06, 1}},
        {"SendSelectCharacterPacket()", none},
        {"SendCreateCharacterPacket(7, 'Eve', 2, 1, 2, 3, 4, 5)",
         protocoltest::Concat({{0x04, 7}, protocoltest::Field("Eve", 25), {2, 0, 1, 2, 3, 4, 5}})},
        {"SendCreateCharacterPacket(1, 'Eve', 2, 1, 2, 3, 4)", none},
        {"SendDestroyCharacterPacket(1, '1234567')",
         protocoltest::Concat({{0x05, 1}, protocoltest::Field("1234567", 8)})},
        {"SendChangeNamePacket(0, 'Eve')", protocoltest::Concat({{0x6A, 0}, protocoltest::Field("Eve", 25)})},
        {"SendEnterGamePacket()", {0x0A}},
    });
    // SendSelectEmpirePacket does more than send: the stream also keeps the chosen empire, so
    // GetEmpireID answers 2 after the list above.
    EXPECT_EQ(m_stream.GetEmpireID(), 2u);
}

// Unlike in GameRequests, where the main character is in no party and nothing is sent, here the
// party member with pid 5 is linked to the main VID. Leaving the party therefore sends a
// party-remove request (0x4A) for that pid.
TEST_F(NetModuleTest, PartyExitRemovesTheMainCharactersOwnMember) {
    AddMain();
    m_player.AppendPartyMember(5, "Hero");
    m_player.LinkPartyMember(5, kMainVID);
    EXPECT_EQ(Call("SendPartyExitPacket()"), std::make_pair(std::string("None"), PacketBytes(Bytes(0x4A).U32(5))));
}

// With no such member registered, the remove request is not sent at all. The error stream names
// the failing call and the name it looked for.
TEST_F(NetModuleTest, AGuildMemberUnknownByNameIsNotRemoved) {
    testsupport::ErrorStreamCapture errors;
    EXPECT_EQ(Call("SendGuildRemoveMemberPacket('Nobody')"), std::make_pair(std::string("None"), PacketBytes{}));
    EXPECT_NE(errors.Text().find("netSendGuildRemoveMemberPacket(szKey=Nobody) - Can't Find Guild Member"),
              std::string::npos);
}

// A password login is refused while the session is not enciphered. The refusal sends nothing and
// does not drop the connection, which stays online through five client steps.
TEST_F(NetModuleTest, APasswordLoginBeforeTheCipherSendsNothingAndKeepsTheConnection) {
    testsupport::ErrorStreamCapture errors;
    EXPECT_EQ(Call("SendLoginPacket('id', 'secret')"), std::make_pair(std::string("None"), PacketBytes{}));
    m_server.StepClient(5);
    EXPECT_TRUE(m_stream.IsOnline());
    EXPECT_NE(errors.Text().find("net.SendLoginPacket: the session is not enciphered"), std::string::npos);
    // Enciphered, the login goes.
    ASSERT_TRUE(m_server.RunHandshake()) << m_server.Core().Error();
    // The login is only accepted once the stream reports the cipher active after the server's
    // handshake. ReadAll discards what the handshake left at the server, so the following capture
    // holds only the login: header 0x01, a 31-byte id field and a 17-byte password field.
    ASSERT_TRUE(protocoltest::StepUntil(m_stream, [&] { return m_stream.IsCipherActive(); }));
    m_server.ReadAll(5);
    EXPECT_EQ(Call("SendLoginPacket('id', 'secret')"),
              std::make_pair(
                  std::string("None"),
                  protocoltest::Concat({{0x01}, protocoltest::Field("id", 31), protocoltest::Field("secret", 17)})));
}

// The emoticon list holds exactly 128 strings. The 129th registration is refused with an error
// that gives the size.
TEST_F(NetModuleTest, EmoticonsStopAt128AndOnlyRegisteredOnesAreSent) {
    ASSERT_TRUE(m_host.Run("for i in range(128): net.RegisterEmoticonString('e%d' % i)\n"));
    {
        testsupport::ErrorStreamCapture errors;
        ASSERT_TRUE(m_host.Run("net.RegisterEmoticonString('one too many')\n"));
        EXPECT_NE(errors.Text().find("Can't register emoticon string... vector is full (size:128)"), std::string::npos);
    }
    // SendEmoticon sends its registered string as talk, so index 127 sends "e127". Index 128, a
    // negative index and a missing argument all answer None and send nothing.
    ExpectCalls({
        {"SendEmoticon(127)", ChatBytes("e127", 0)},
        {"SendEmoticon(128)", {}},
        {"SendEmoticon(-1)", {}},
        {"SendEmoticon()", {}},
    });
}

// Only slots 0 to 6 are phase windows (see Constants), so setting or clearing slot 7 or -1 changes
// nothing. The trace of the four toggles runs as follows. The first reaches GAME. Clearing GAME
// with a window that is not the one set leaves GAME in place, so the second reaches GAME too.
// After setting OTHER the third reaches OTHER. Clearing OTHER leaves no game window, so the fourth
// is heard by no one.
TEST_F(NetModuleTest, PhaseWindowsOutsideTheSevenAreIgnored) {
    ASSERT_TRUE(
        m_host.Run("other = Recorder('OTHER')\n"
                   "net.SetPhaseWindow(7, other)\n"
                   "net.SetPhaseWindow(-1, other)\n"
                   "net.ClearPhaseWindow(7, other)\n"
                   "net.ToggleGameDebugInfo()\n"
                   "net.ClearPhaseWindow(net.PHASE_WINDOW_GAME, other)\n"
                   "net.ToggleGameDebugInfo()\n"
                   "net.SetPhaseWindow(net.PHASE_WINDOW_GAME, other)\n"
                   "net.ToggleGameDebugInfo()\n"
                   "net.ClearPhaseWindow(net.PHASE_WINDOW_GAME, other)\n"
                   "net.ToggleGameDebugInfo()\n"));
    EXPECT_EQ(TakeCalls(m_host),
              "[('GAME', 'ToggleDebugInfo'), ('GAME', 'ToggleDebugInfo'), ('OTHER', 'ToggleDebugInfo')]");
}

// Slots -1 and 5 fall outside the character slots. DirectEnter answers None for them, opens no new
// connection within 50 ms, and leaves the current one online.
TEST_F(NetModuleTest, DirectEnterOutsideTheSlotsStaysWhereItIs) {
    for (const char* call : {"DirectEnter(-1)", "DirectEnter(5)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(EvalOutcome(std::string("net.") + call), "None");
        EXPECT_FALSE(m_server.Peer().Accept({}, 50));
        EXPECT_TRUE(m_stream.IsOnline());
    }
    EXPECT_EQ(EvalOutcome("net.IsConnect()"), "1");
    // Disconnect takes the stream fully offline: IsConnect then answers 0 and the phase name
    // becomes OffLine.
    EXPECT_EQ(EvalOutcome("net.Disconnect()"), "None");
    EXPECT_EQ(EvalOutcome("(net.IsConnect(), net.IsTest())"), "(0, 0)");
    EXPECT_EQ(m_stream.GetPhaseName(), "OffLine");
}

// Pins the integer values the scripts see. The mark error codes have no 1 (2 to 7 follow
// ERROR_NONE's 0), and the empires count from 1, not 0. The NetMark tests below read their upload
// answers against these codes.
TEST_F(NetModuleTest, Constants) {
    EXPECT_EQ(
        EvalOutcome("[getattr(net, name) for name in ("
                    "'ERROR_NONE', 'ERROR_CONNECT_MARK_SERVER', 'ERROR_LOAD_MARK', 'ERROR_MARK_WIDTH', "
                    "'ERROR_MARK_HEIGHT', 'ERROR_MARK_UPLOAD_NEED_RECONNECT', 'ERROR_MARK_CHECK_NEED_RECONNECT', "
                    "'PHASE_WINDOW_LOGO', 'PHASE_WINDOW_LOGIN', 'PHASE_WINDOW_SELECT', 'PHASE_WINDOW_CREATE', "
                    "'PHASE_WINDOW_LOAD', 'PHASE_WINDOW_GAME', 'PHASE_WINDOW_EMPIRE', "
                    "'SERVER_COMMAND_LOG_OUT', 'SERVER_COMMAND_RETURN_TO_SELECT_CHARACTER', 'SERVER_COMMAND_QUIT', "
                    "'EMPIRE_A', 'EMPIRE_B', 'EMPIRE_C')]"),
        "[0, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 1, 2, 3]");
    // The slot data indices run 0 to 16 in exactly this order, the index that
    // GetAccountCharacterSlotData* take as its second argument.
    EXPECT_EQ(EvalOutcome("[getattr(net, 'ACCOUNT_CHARACTER_SLOT_' + name) for name in ("
                          "'ID', 'NAME', 'RACE', 'LEVEL', 'STR', 'DEX', 'HTH', 'INT', 'PLAYTIME', 'FORM', 'ADDR', "
                          "'PORT', 'GUILD_ID', 'GUILD_NAME', 'CHANGE_NAME_FLAG', 'HAIR', 'SASH')]"),
              "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]");
    // The refine results start at 5, not 0, and run to SUCCEED at 11.
    EXPECT_EQ(EvalOutcome("[getattr(net, 'DS_SUB_HEADER_REFINE_' + name) for name in ("
                          "'FAIL', 'FAIL_MAX_REFINE', 'FAIL_INVALID_MATERIAL', 'FAIL_NOT_ENOUGH_MONEY', "
                          "'FAIL_NOT_ENOUGH_MATERIAL', 'FAIL_TOO_MUCH_MATERIAL', 'SUCCEED')]"),
              "[5, 6, 7, 8, 9, 10, 11]");
}

// Preserved commands come back first in, first out. The call without an argument adds nothing
// visible. Once the queue is used up, the getter answers an empty string rather than failing.
TEST_F(NetModuleTest, PreservedServerCommandsComeBackInOrderThenEmpty) {
    ASSERT_TRUE(
        m_host.Run("net.PreserveServerCommand('first')\n"
                   "net.PreserveServerCommand('second')\n"
                   "net.PreserveServerCommand()\n"));
    EXPECT_EQ(EvalOutcome("[net.GetPreservedServerCommand() for i in range(3)]"), "['first', 'second', '']");
    ASSERT_TRUE(m_host.Run("net.SetServerInfo('Channel 1')\n"));
    EXPECT_EQ(EvalOutcome("net.GetServerInfo()"), "'Channel 1'");
}

// An appended insult is found by both checks until the chat filter is switched on. From then on
// only the chat check answers 0, while IsInsultIn still finds it.
TEST_F(NetModuleTest, TheChatFilterSilencesTheChatInsultCheck) {
    m_stream.GetInsultChecker().AppendInsult("bad");
    EXPECT_EQ(EvalOutcome("(net.IsInsultIn('so bad'), net.IsChatInsultIn('so bad'), net.IsInsultIn('good'))"),
              "(1, 1, 0)");
    ASSERT_TRUE(m_host.Run("net.EnableChatInsultFilter(1)\n"));
    EXPECT_TRUE(m_stream.IsChatInsultFilter());
    EXPECT_EQ(EvalOutcome("(net.IsInsultIn('so bad'), net.IsChatInsultIn('so bad'))"), "(1, 0)");
    ASSERT_TRUE(m_host.Run("net.EnableChatInsultFilter(0)\n"));
    EXPECT_FALSE(m_stream.IsChatInsultFilter());
    // Without the installation's packs there is no list to load.
    EXPECT_EQ(EvalOutcome("net.LoadInsultList('locale/insult.txt')"), "0");
}

// SetSkillGroupFake also asks the game window to refresh the character, which shows up as the
// single recorded call.
TEST_F(NetModuleTest, StateGettersAndSetters) {
    AddMain();
    ASSERT_TRUE(m_host.Run("net.SetSkillGroupFake(2)\n"));
    EXPECT_EQ(TakeCalls(m_host), "[('GAME', 'RefreshCharacter')]");
    // With an empty slot list, slot 9 gives 0 and slot 0's name gives an empty string. The guild
    // is 0 because the main character was added without one.
    EXPECT_EQ(EvalOutcome("(net.GetMainActorVID(), net.GetMainActorSkillGroup(), net.GetGuildID(), "
                          "net.GetBettingGuildWarValue('A'), net.GetAccountCharacterSlotDataInteger(9, 0), "
                          "net.GetAccountCharacterSlotDataString(0, net.ACCOUNT_CHARACTER_SLOT_NAME))"),
              "(1, 2, 0, 0, 0, '')");
    // The negative size is ignored, and the capacity stays at the last valid request, 65536.
    ASSERT_TRUE(m_host.Run("net.SetTCPRecvBufferSize(65536)\nnet.SetTCPRecvBufferSize(-1)\n"));
    EXPECT_EQ(m_stream.GetRecvBufferCapacity(), 65536u);
}

// The guild-mark methods over the fake mark server: the main character belongs to guild 42 once
// the test adds it.
class NetMarkTest : public NetModuleTest {
protected:
    // AddGuildMain places the main character in this guild. Uploads and symbols without an
    // explicit guild are expected to carry it.
    static constexpr uint32_t kGuild = 42;

    // The additional-info frame is what sets the stream's guild ID. The assertion stops a test
    // early if it did not, since every upload answer below depends on it.
    void AddGuildMain() {
        Frame({protocoltest::CharacterAdd(kMainVID, 6, charactertest::kMonsterRace, 0, 0),
               protocoltest::AdditionalInfo({.vid = kMainVID, .name = "Hero", .guild = kGuild})});
        ASSERT_EQ(m_stream.GetGuildID(), kGuild);
    }
    // Points the stream at the fake mark server. Without this, uploads go to whatever mark server
    // the stream had before.
    void UseMarkServer() {
        ASSERT_TRUE(m_stream.SetMarkServer(testsupport::FakePeer::kHost, m_markServer.Peer().GetPort()));
    }
    // Writes a solid image in the temp folder and returns its path. Each pixel is 0xFF102030, and
    // an upload sends it as the bytes 30 20 10 FF.
    std::string Png(const char* name, uint32_t width, uint32_t height) {
        const std::string path = m_folder / name;
        EXPECT_TRUE(testsupport::WritePng(path, width, height, std::vector<uint32_t>(width * height, 0xFF102030u)));
        return path;
    }
    // The upload the mark server takes after the login.
    bool TakeUpload(testsupport::Upload& upload, bool symbol) {
        // The && chain makes each step depend on the one before: accept, answer the mark login,
        // start the work, read one packet. The packet is then parsed as a symbol or a mark upload
        // depending on the flag.
        testsupport::MarkLogin login;
        testsupport::ClientPacket packet;
        return m_markServer.Accept() && m_markServer.RunMarkLogin(login) && m_markServer.StartWork() &&
               m_markServer.Expect(packet) &&
               (symbol ? testsupport::MarkServerDriver::ReadSymbolUpload(packet, upload)
                       : testsupport::MarkServerDriver::ReadMarkUpload(packet, upload));
    }

    // Opens up OnConnectSuccess so that a test can put the uploader into a working state without a
    // real connection.
    class TestUploader : public CGuildMarkUploader {
    public:
        using CGuildMarkUploader::OnConnectSuccess;
    };

    // m_uploader is declared before m_markServer because the server's step function calls
    // m_uploader.Process. The uploader is therefore built before the server and outlives it.
    testsupport::TempFolder m_folder;
    TestUploader m_uploader;
    testsupport::MarkServerDriver m_markServer{[this] { m_uploader.Process(); }};
};

// Before the additional info arrives there is no guild. UploadMark then answers 6
// (ERROR_MARK_UPLOAD_NEED_RECONNECT), never connects, and the uploader stays offline.
TEST_F(NetMarkTest, UploadMarkBeforeTheGuildIsKnownAnswers6WithoutConnecting) {
    UseMarkServer();
    EXPECT_EQ(EvalOutcome("net.UploadMark('" + Png("mark.png", 16, 12) + "')"), "6");
    EXPECT_FALSE(m_markServer.Peer().Accept({}, 50));
    EXPECT_EQ(m_uploader.GetState(), CGuildMarkUploader::STATE_OFFLINE);
}

TEST_F(NetMarkTest, AnUploadedMarkReachesTheServerAndStartsTheMarkDownload) {
    AddGuildMain();
    CGuildMarkDownloader downloader;
    CGuildMarkManager marks;
    {
        // A mark download elsewhere a moment ago: the pace would hold the next one back.
        testsupport::MarkServerDriver earlier([&] { downloader.Process(); });
        ASSERT_TRUE(m_stream.SetMarkServer(testsupport::FakePeer::kHost, earlier.Peer().GetPort()));
        // The download pace is static state of the stream class. Resetting it lets this mark
        // download go, and the new timestamp it leaves behind is what would hold the next one
        // back.
        CPythonNetworkStream::__ResetDownloadMarkPace();
        m_stream.__DownloadMark();
        // Other work since, so that a new mark download shows.
        m_stream.__DownloadSymbol({});
        ASSERT_EQ(downloader.GetWork(), CGuildMarkDownloader::WORK_SYMBOL);
    }
    UseMarkServer();
    // The guild has no mark yet: the scripts are told to check again later.
    EXPECT_EQ(EvalOutcome("net.UploadMark('" + Png("mark.png", 16, 12) + "')"), "7");
    // The upload of a guild without a mark answered 7 (ERROR_MARK_CHECK_NEED_RECONNECT). Despite
    // the pace, the downloader's work has moved from WORK_SYMBOL to WORK_MARK, so a new mark
    // download has started.
    EXPECT_EQ(downloader.GetWork(), CGuildMarkDownloader::WORK_MARK);
    testsupport::Upload upload;
    ASSERT_TRUE(TakeUpload(upload, false)) << m_markServer.Core().Error();
    EXPECT_EQ(upload.guildID, kGuild);
    ASSERT_EQ(upload.bytes.size(), CGuildMarkUploader::kMarkSize);
    // The mark is exactly kMarkSize bytes, and its first pixel arrives in little-endian order of
    // the 32-bit colour: 30 20 10 FF.
    EXPECT_EQ(PacketBytes(upload.bytes.begin(), upload.bytes.begin() + 4), PacketBytes({0x30, 0x20, 0x10, 0xFF}));
    // With a mark the upload is plainly done.
    ASSERT_TRUE(marks.AddMarkIDByGuildID(kGuild, 3));
    EXPECT_EQ(EvalOutcome("net.UploadMark('" + Png("mark.png", 16, 12) + "')"), "0");
    // The pace is reset again because its static state would otherwise carry into later tests.
    CPythonNetworkStream::__ResetDownloadMarkPace();
}

TEST_F(NetMarkTest, UploadErrorsAreMappedToTheScriptCodes) {
    AddGuildMain();
    UseMarkServer();
    // Marks must be 16 by 12 and symbols 64 by 128. One row too many answers 5 (ERROR_MARK_HEIGHT)
    // and one column too many answers 4 (ERROR_MARK_WIDTH). A missing file answers 3
    // (ERROR_LOAD_MARK), and in every one of these cases the uploader stays offline.
    const struct {
        const char* call;
        std::string file;
        const char* result;
    } cases[] = {
        {"UploadMark", Png("tall.png", 16, 13), "5"},    {"UploadMark", Png("wide.png", 17, 12), "4"},
        {"UploadMark", m_folder / "missing.png", "3"},   {"UploadSymbol", Png("symbol.png", 64, 127), "5"},
        {"UploadSymbol", m_folder / "missing.png", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(EvalOutcome(std::string("net.") + c.call + "('" + c.file + "')"), c.result);
        EXPECT_EQ(m_uploader.GetState(), CGuildMarkUploader::STATE_OFFLINE);
    }
    // TCP to the broadcast address cannot even be started.
    ASSERT_TRUE(m_stream.SetMarkServer("255.255.255.255", 1));
    EXPECT_EQ(EvalOutcome("net.UploadMark('" + Png("mark.png", 16, 12) + "')"), "2");
}

TEST_F(NetMarkTest, ASymbolGoesForTheMainGuildOrTheOneTheScriptNames) {
    AddGuildMain();
    UseMarkServer();
    const std::string symbol = Png("symbol.png", 64, 128);
    // Without a guild argument the symbol goes for the main character's guild, 42.
    EXPECT_EQ(EvalOutcome("net.UploadSymbol('" + symbol + "')"), "0");
    testsupport::Upload upload;
    ASSERT_TRUE(TakeUpload(upload, true)) << m_markServer.Core().Error();
    EXPECT_EQ(upload.guildID, kGuild);

    testsupport::MarkServerDriver other([this] { m_uploader.Process(); });
    EXPECT_EQ(EvalOutcome("net.SendGuildSymbol('" + std::string(testsupport::FakePeer::kHost) + "', " +
                          std::to_string(other.Peer().GetPort()) + ", '" + symbol + "', 77)"),
              "None");
    // The login record starts at 1 and 1, so reading back zeros proves the client sent a handle
    // and key of 0. The symbol upload that follows carries the guild the script named, 77, not the
    // main guild.
    testsupport::MarkLogin login{1, 1};
    testsupport::ClientPacket packet;
    ASSERT_TRUE(other.Accept() && other.RunMarkLogin(login) && other.StartWork() && other.Expect(packet));
    EXPECT_EQ(std::make_pair(login.handle, login.randomKey), std::make_pair(0u, 0u));
    ASSERT_TRUE(testsupport::MarkServerDriver::ReadSymbolUpload(packet, upload));
    EXPECT_EQ(upload.guildID, 77u);
}

// RecvGuildSymbol needs no main character or guild. It connects to the given server, logs in with
// a zero handle and key, and asks for guild 9.
TEST_F(NetMarkTest, OneGuildsSymbolIsAskedForAndTheUploaderStops) {
    CGuildMarkDownloader downloader;
    testsupport::MarkServerDriver server([&] { downloader.Process(); });
    EXPECT_EQ(EvalOutcome("net.RecvGuildSymbol('" + std::string(testsupport::FakePeer::kHost) + "', " +
                          std::to_string(server.Peer().GetPort()) + ", 9)"),
              "None");
    testsupport::MarkLogin login{1, 1};
    testsupport::ClientPacket packet;
    testsupport::SymbolRequest request;
    ASSERT_TRUE(server.Accept() && server.RunMarkLogin(login) && server.StartWork() && server.Expect(packet))
        << server.Core().Error();
    EXPECT_EQ(std::make_pair(login.handle, login.randomKey), std::make_pair(0u, 0u));
    ASSERT_TRUE(testsupport::MarkServerDriver::ReadSymbolRequest(packet, request));
    EXPECT_EQ(request.guildID, 9u);
    // The uploader forgets its work; the socket is left as it is.
    m_uploader.OnConnectSuccess();
    EXPECT_EQ(EvalOutcome("net.DisconnectUploader()"), "None");
    EXPECT_EQ(m_uploader.GetState(), CGuildMarkUploader::STATE_OFFLINE);
}

// Every malformed or unresolvable call must answer None and leave both the downloader and the
// uploader idle. The final Accept checks that none of them reached the mark server either.
TEST_F(NetMarkTest, WrongArgumentsAnswerNoneAndStartNothing) {
    AddGuildMain();
    UseMarkServer();
    CGuildMarkDownloader downloader;
    // The last two have their arguments, but a host without an address.
    for (const char* call :
         {"UploadMark()", "UploadMark(1)", "UploadSymbol()", "UploadSymbol(None)",
          "SendGuildSymbol('127.0.0.1', 1, 'symbol.png')", "SendGuildSymbol('127.0.0.1', '1', 'a', 2)",
          "RecvGuildSymbol('127.0.0.1', 1)", "RecvGuildSymbol(1, 2, 3)",
          "SendGuildSymbol('nowhere.invalid', 1, 'a', 2)", "RecvGuildSymbol('nowhere.invalid', 1, 3)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(EvalOutcome(std::string("net.") + call), "None");
        EXPECT_EQ(downloader.GetWork(), CGuildMarkDownloader::WORK_NONE);
        EXPECT_EQ(m_uploader.GetState(), CGuildMarkUploader::STATE_OFFLINE);
    }
    EXPECT_FALSE(m_markServer.Peer().Accept({}, 50));
}

}  // namespace
