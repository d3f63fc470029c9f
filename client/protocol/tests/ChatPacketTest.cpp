// The Game phase's chat, whisper and messenger packets over a scene of characters: chat lines,
// bubbles, notices, server commands, emoticons and refused texts; the whisper renewal markers and
// the game window's whisper calls; the messenger's lists; and the chat requests as bytes.
#include <Python.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/character/PythonTextTail.h"
#include "client/features/PythonMessenger.h"
#include "client/features/PythonWhisper.h"
#include "client/protocol/EmpireText.h"
#include "client/protocol/tests/GameTestWorld.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/script/AbstractChat.h"
#include "tests/support/MemoryInstallationFiles.h"

namespace {

using namespace protocoltest;
using charactertest::kMonsterRace;

// VIDs of the two extra characters: kNpc is added with type 1 and kRival with type 6, so the tests
// can compare an NPC's talk with a player's.
constexpr uint32_t kNpc = 101, kRival = 102;
using Lines = std::vector<std::pair<int, std::string>>;

// Keeps every AppendChat call as a (type, text) pair in arrival order, so a test can compare the
// whole chat history at once.
class CChatRecorder final : public IAbstractChat {
public:
    void AppendChat(int type, const char* text) override { lines.emplace_back(type, text); }
    Lines lines;
};

// Header 0x04, a size placeholder that StateSize overwrites, the chat type, the speaker's VID, a
// byte 1, then the text with no terminator; "hi" gives 1+2+1+4+1+2 = 11 bytes, so the size field
// reads 11.
PacketBytes Chat(uint8_t type, uint32_t vid, const std::string& text) {
    return Bytes(0x04).U16(0).U8(type).U32(vid).U8(1).Text(text, text.size()).StateSize();
}
// Header 0x22, size, type, a 25-byte name field, then the text unterminated; "hi" from "Ana"
// totals 1+2+1+25+2 = 31 bytes.
PacketBytes Whisper(uint8_t type, const char* name, const std::string& text) {
    return Bytes(0x22).U16(0).U8(type).Text(name, 25).Text(text, text.size()).StateSize();
}

class ChatPacketTest : public GameWorldTest {
protected:
    // The main character, then the NPC and the rival in separate frames, each with its name; a
    // failed assert ends only this helper, not the calling test.
    void AddCharacters() {
        AddMain();
        Frame({CharacterAdd(kNpc, 1, kMonsterRace, 600, 700), AdditionalInfo({kNpc, "Guard"})});
        Frame({CharacterAdd(kRival, 6, kMonsterRace, 700, 700), AdditionalInfo({kRival, "Rival"})});
        ASSERT_NE(Instance(kRival), nullptr);
        ASSERT_NE(Instance(kNpc), nullptr);
    }
    std::string Bubble(uint32_t vid) {
        const CPythonTextTail::STextTail* tail = m_tails.FindChatTextTail(vid);
        return !tail ? "<none>" : tail->text ? tail->text->GetValue() : "<no text>";
    }

    // The tests read these after each frame: recorded chat lines, bubbles by VID, whisper name
    // lists and messenger state.
    CChatRecorder m_chat;
    CPythonTextTail m_tails;
    CPythonWhisper m_whisper;
    CPythonMessenger m_messenger;
};

TEST_F(ChatPacketTest, ChatFromCharacters) {
    AddCharacters();
    // After registration, a normal chat whose message part equals "(wave)" counts as this
    // emoticon.
    m_stream.RegisterEmoticonString("(wave)");
    // Type 6 still reaches the chat as a line, as the check further down shows.
    Frame({Chat(6, kRival, "Rival : shout")});
    EXPECT_EQ(Bubble(kRival), "<none>");  // a shout has no bubble
    Frame({Chat(0, kRival, "Rival : (wave)")});
    EXPECT_EQ(Bubble(kRival), "<none>");  // an emoticon instead of a line and a bubble
    EXPECT_EQ(m_chat.lines, (Lines{{6, "Rival : shout"}}));

    // The Guard (type 1) gets a bubble but no chat line; the rival's type 3 packet replaces the
    // "hello" bubble with the empty message after its colon.
    Frame({Chat(0, kRival, "Rival : hello"), Chat(0, kNpc, "Guard : halt"), Chat(3, kRival, "Rival :")});
    // The bubble holds only the part after "Guard : ".
    EXPECT_EQ(Bubble(kNpc), "halt");
    // A ':' that ends the text leaves an empty message, inside the text.
    EXPECT_EQ(Bubble(kRival), "");
    // Only players' lines reach the chat.
    EXPECT_EQ(m_chat.lines, (Lines{{6, "Rival : shout"}, {0, "Rival : hello"}, {3, "Rival :"}}));
}

TEST_F(ChatPacketTest, FilteredShoutsAndAnotherEmpiresTalk) {
    AddCharacters();
    // Empire 2's table: every lower-case letter becomes 'q', the syllable (176, 161) becomes
    // (177, 162).
    std::vector<uint8_t> table(4752, 0);
    // Bytes 0-25 map the upper-case letters to themselves and bytes 26-51 map each lower-case
    // letter to 'q'.
    for (int i = 0; i < 26; ++i) table[i] = static_cast<uint8_t>('A' + i), table[26 + i] = 'q';
    // The first syllable pair comes right after the 52 letter bytes, the same position
    // characters[0..1] has in EmpireTextTest.
    table[52] = 0xB1, table[53] = 0xA2;
    testsupport::MemoryInstallationFiles files;
    testsupport::ScopedInstallationFiles registered{files};
    CVaskPackManager packs;
    // The table must be in the in-memory installation before LoadConvertTable reads it for empire
    // 2.
    files.Add("locale/x/lang2.cvt", table);
    ASSERT_TRUE(m_stream.LoadConvertTable(2, "locale/x/lang2.cvt"));
    // With "knave" listed and the filter on, each match becomes five '*', one per letter.
    m_stream.GetInsultChecker().AppendInsult("knave");
    m_stream.EnableChatInsultFilter(true);

    // VID 103 is a type-6 character of empire 2, so its talk can be converted.
    Frame({CharacterAdd(103, 6, kMonsterRace, 800, 700), AdditionalInfo({.vid = 103, .name = "Far", .empire = 2})});
    // With VID 0, "knave: you knave" keeps the part before the colon and masks the rest; "no colon
    // knave" has no colon and passes through unmasked.
    Frame({Chat(6, 0, "knave: you knave"), Chat(6, 0, "no colon knave")});
    // Both lines are only masked here: the rival shares the main character's empire, and the
    // language mode is still off for Far.
    Frame({Chat(0, kRival, "Rival : a knave"), Chat(0, 103, "Far : hi \xB0\xA1 knave")});
    // Without the language mode the other empire's talk is only filtered.
    m_stream.SetEmpireLanguageMode(1);
    // Now Far's message is converted after "Far : ": "hi" becomes "qq", the pair B0 A1 becomes B1
    // A2, and "knave" becomes "qqqqq", so nothing is left to mask.
    Frame({Chat(0, 103, "Far : hi \xB0\xA1 knave")});
    EXPECT_EQ(m_chat.lines, (Lines{{6, "knave: you *****"},
                                   {6, "no colon knave"},
                                   {0, "Rival : a *****"},
                                   {0, "Far : hi \xB0\xA1 *****"},
                                   {0, "Far : qq \xB1\xA2 qqqqq"}}));
    // The bubble carries the converted message without the name.
    EXPECT_EQ(Bubble(103), "qq \xB1\xA2 qqqqq");
}

TEST_F(ChatPacketTest, SystemTextsCommandsAndRefusals) {
    AddCharacters();
    // Tip (2) and big (8) texts become window calls and chat lines; type 9 gives neither.
    EXPECT_EQ(Frame({Chat(2, 0, "tip"), Chat(8, 0, "big"), Chat(9, 0, "ignored")}),
              "[('GAME', 'BINARY_SetTipMessage', 'tip'), ('GAME', 'BINARY_SetBigMessage', 'big')]");
    // An unknown speaker VID gives no call, and the line count checked below shows it adds no line
    // either.
    EXPECT_EQ(Frame({Chat(0, 999, "nobody")}), "[]");
    EXPECT_EQ(m_chat.lines, (Lines{{2, "tip"}, {8, "big"}}));
    // A type 5 text runs as a server command and adds no chat line.
    EXPECT_EQ(Frame({Chat(5, 0, "combo 1")}), "[('GAME', 'BINARY_ServerCommand_Run', 'combo 1')]");
    // Texts beyond the client's buffers are passed over; the stream goes on.
    m_whisper.AddName("Ana", 0);
    // The 1025-byte chat and the 513-byte whisper are skipped whole, and the following hit count
    // is still handled.
    EXPECT_EQ(Frame({Chat(2, 0, std::string(1025, 'x')), Whisper(0, "Ana", std::string(513, 'y')), HitCount(3)}),
              "[('GAME', 'RefreshHitCount', 3)]");
    // Ana stays listed because the oversized whisper was never processed.
    EXPECT_TRUE(m_whisper.HasName("Ana", 0));
    // The 19-byte marker plus 493 bytes makes 512, so this whisper is accepted and its marker
    // removes Ana from list 0.
    Frame({Whisper(0, "Ana", "|?whisper_renewal<|" + std::string(493, 'y'))});
    EXPECT_FALSE(m_whisper.HasName("Ana", 0));  // 512 bytes are within
    // Only the tip and big lines: the command, the refused texts and the whispers added none.
    EXPECT_EQ(m_chat.lines.size(), 2u);
}

TEST_F(ChatPacketTest, Whispers) {
    struct SCase {
        PacketBytes packet;
        const char* calls;
        bool listed;
    };
    // The rows run in order on one whisper list: a '>' marker anywhere in the text lists Ana with
    // no call, and only the final '<' marker removes her; types 0 and 5 prefix "name : ", types 4
    // and 255 go to the system-message call without the prefix, and type 3 goes to the error call.
    const SCase cases[] = {
        {Whisper(0, "Ana", "x|?whisper_renewal>|y"), "[]", true},
        {Whisper(0, "Ana", "hi"), "[('GAME', 'OnRecvWhisper', 0, 'Ana', 'Ana : hi')]", true},
        {Whisper(5, "GM", "note"), "[('GAME', 'OnRecvWhisper', 5, 'GM', 'GM : note')]", true},
        {Whisper(4, "Sys", "gone"), "[('GAME', 'OnRecvWhisperSystemMessage', 4, 'Sys', 'gone')]", true},
        {Whisper(255, "Sys", "gone"), "[('GAME', 'OnRecvWhisperSystemMessage', 255, 'Sys', 'gone')]", true},
        {Whisper(3, "Bo", "err"), "[('GAME', 'OnRecvWhisperError', 3, 'Bo', 'err')]", true},
        {Whisper(0, "Ana", "|?whisper_renewal<|"), "[]", false},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(Frame({c.packet}), c.calls);
        EXPECT_EQ(m_whisper.HasName("Ana", CPythonWhisper::LIST_RECEIVED), c.listed);
    }
    // The line is cut at 255 bytes.
    const std::string calls = Frame({Whisper(0, "Ana", std::string(400, 'z'))});
    // The cut includes the prefix: "Ana : " is 6 bytes, plus 249 'z' makes 255.
    EXPECT_NE(calls.find("'Ana : " + std::string(249, 'z') + "')"), std::string::npos);
}

TEST_F(ChatPacketTest, MessengerLists) {
    // Recorder('MSG') logs each handler method call under "MSG" in the same list the game window's
    // calls go to.
    ASSERT_TRUE(m_host.Run("messenger = Recorder('MSG')\n"));
    PyObject* handler = PyObject_GetAttrString(PyImport_AddModule("__main__"), "messenger");
    ASSERT_NE(handler, nullptr);
    m_messenger.SetMessengerHandler(handler);
    // Releases the reference PyObject_GetAttrString returned once the handler has been handed
    // over.
    Py_DECREF(handler);
    // One list entry: a state byte, the name's length byte, and the name; it returns the same
    // builder so calls can nest.
    const auto entry = [](Bytes& bytes, uint8_t state, const std::string& name) -> Bytes& {
        return bytes.U8(state).U8(name.size()).Text(name, name.size());
    };
    // Sub-header 3 carries a list of entries.
    Bytes list = Bytes(0x4A).U16(0).U8(3);
    // Ana with state 3 gives OnLogin and then OnMobile(…, 1); Bo with state 0 gives OnLogout.
    entry(entry(list, 3, "Ana"), 0, "Bo").StateSize();
    EXPECT_EQ(Frame({list}),
              "[('MSG', 'OnLogin', 0, 'Ana'), ('MSG', 'OnMobile', 0, 'Ana', 1), ('MSG', 'OnLogout', 0, 'Bo')]");
    // Sub-header 6 has no action; its payload goes with the packet.
    EXPECT_EQ(Frame({Bytes(0x4A).U16(0).U8(4).U8(2).Text("Di", 2).StateSize(),
                     Bytes(0x4A).U16(0).U8(7).U8(1).U8(2).Text("Di", 2).StateSize(),
                     Bytes(0x4A).U16(0).U8(6).U32(0).StateSize()}),
              "[('MSG', 'OnLogin', 0, 'Di'), ('GAME', 'RefreshTargetBoardByName', 'Di'), "
              "('MSG', 'OnMobile', 0, 'Di', 1)]");
    // A name over 24 bytes, in a list or alone, changes nothing; the stream goes on.
    Bytes longName = Bytes(0x4A).U16(0).U8(3);
    // Ed's entry is valid, but the 25-byte name in the same list makes the whole list refused, so
    // Ed gets no call either.
    entry(entry(longName, 1, "Ed"), 1, std::string(25, 'n')).StateSize();
    EXPECT_EQ(
        Frame({longName, Bytes(0x4A).U16(0).U8(4).U8(25).Text(std::string(25, 'n'), 25).StateSize(), HitCount(4)}),
        "[('GAME', 'RefreshHitCount', 4)]");
}

TEST(EmpireTextTest, LettersAndSyllablesFromTheTable) {
    // Reversed alphabets, so 'a' becomes 'z' and 'X' becomes 'C'.
    uint8_t upper[26], lower[26];
    for (int i = 0; i < 26; ++i) {
        upper[i] = static_cast<uint8_t>('Z' - i);
        lower[i] = static_cast<uint8_t>('z' - i);
    }
    std::vector<uint8_t> characters(4700, 0);
    characters[0] = 0xB1, characters[1] = 0xA2;        // lead 176, trail 161
    characters[4698] = 0xC8, characters[4699] = 0xFE;  // lead 200, trail 254
    // The letter tables and the syllable bytes are all read through this table; the syllable bytes
    // not set above stay 0.
    const SEmpireTextTable table{upper, lower, characters.data(), characters.size()};
    struct SCase {
        std::string text, converted;
    };
    // Digits, spaces and punctuation keep their bytes; only letters and syllable pairs in the
    // table change.
    const SCase cases[] = {
        {"abc XYZ 1!", "zyx CBA 1!"}, {"\xB0\xA1 \xC8\xFE", "\xB1\xA2 \xC8\xFE"},
        {"\xC8\xFE", "\xC8\xFE"},     {"\x81z", "\x81z"},  // another two-byte character stays, its trail byte too
        {"\xB0\xFF", "\xB0\xFF"},                          // trail 255 is no syllable
        {"a\xB0", "z\xB0"},                                // a lead byte at the end stays
    };
    for (const SCase& c : cases) {
        std::string text = c.text;
        // Converts in place, with the length taken from the string and not from a terminator.
        ConvertEmpireText(table, text.data(), text.size());
        EXPECT_EQ(text, c.converted) << c.text;
    }
}

class ChatSenderTest : public GameSenderWorldTest {
protected:
    // The size field counts the header, the size, the type, the text and its terminator: "hi"
    // gives 2 + 5 = 7.
    static PacketBytes ChatBytes(const std::string& text, uint8_t type) {
        return Bytes(0xE7).U16(text.size() + 5).U8(type).Text(text, text.size() + 1);
    }
    // Size is the header, the size, the 25-byte name, the text and its terminator: "psst" gives 4
    // + 29 = 33.
    static PacketBytes NamedText(uint8_t header, const char* name, const std::string& text) {
        return Bytes(header).U16(text.size() + 29).Text(name, 25).Text(text, text.size() + 1);
    }
};

TEST_F(ChatSenderTest, RequestBytes) {
    // The rows share one stream: a lone '/' sends itself until "/dance" is sent, then repeats
    // "/dance" even after plain talk; empty and 512-character chats and 255-byte whispers send
    // nothing; a 30-character friend name is cut to 23 bytes plus a terminator in its 24-byte
    // field; VID 7 goes out little-endian.
    ExpectRequests({
        {"a lone / before any command", [&] { m_stream.SendChatPacket("/", 0); }, ChatBytes("/", 0)},
        {"a command", [&] { m_stream.SendChatPacket("/dance", 0); }, ChatBytes("/dance", 0)},
        {"talk", [&] { m_stream.SendChatPacket("hi", 3); }, ChatBytes("hi", 3)},
        {"a lone / repeats the command", [&] { m_stream.SendChatPacket("/", 0); }, ChatBytes("/dance", 0)},
        {"empty", [&] { m_stream.SendChatPacket("", 0); }, PacketBytes{}},
        {"511 characters", [&] { m_stream.SendChatPacket(std::string(511, 'a').c_str(), 0); },
         ChatBytes(std::string(511, 'a'), 0)},
        {"512 characters", [&] { m_stream.SendChatPacket(std::string(512, 'a').c_str(), 0); }, PacketBytes{}},
        {"leave to the selection", [&] { m_stream.ExitGame(); }, ChatBytes("/phase_select", 0)},
        {"whisper", [&] { m_stream.SendWhisperPacket("Ana", "psst"); }, NamedText(0x13, "Ana", "psst")},
        {"a whisper of 254", [&] { m_stream.SendWhisperPacket("Ana", std::string(254, 'w').c_str()); },
         NamedText(0x13, "Ana", std::string(254, 'w'))},
        {"a whisper of 255", [&] { m_stream.SendWhisperPacket("Ana", std::string(255, 'w').c_str()); }, PacketBytes{}},
        {"mobile", [&] { m_stream.SendMobileMessagePacket("Ana", "sms"); }, NamedText(0x6B, "Ana", "sms")},
        {"friend by VID", [&] { m_stream.SendMessengerAddByVIDPacket(7); }, PacketBytes{0x43, 0, 7, 0, 0, 0}},
        {"friend by name", [&] { m_stream.SendMessengerAddByNamePacket(std::string(30, 'n').c_str()); },
         Bytes(0x43).U8(1).Text(std::string(23, 'n'), 24)},
        {"friend removed", [&] { m_stream.SendMessengerRemovePacket("Bo", "Bo"); }, Bytes(0x43).U8(2).Text("Bo", 24)},
    });
    // A mobile message too long for the send buffer is refused whole.
    EXPECT_EQ(Sent([&] { EXPECT_FALSE(m_stream.SendMobileMessagePacket("Ana", std::string(70000, 'm').c_str())); }),
              PacketBytes{});
}

}  // namespace
