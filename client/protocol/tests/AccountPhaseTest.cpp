// The Login, Select and Loading phases: over loopback with the fake game server from the login
// to the enter-game request, the password's way out, and a table of server packets fed to
// each phase with the script callbacks they make (recorded by Python objects).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/protocol/ClientKey.h"
#include "client/protocol/tests/ProtocolTestSupport.h"
#include "client/protocol/tests/ScriptRecorder.h"
#include "tests/support/FakeGameServer.h"

namespace {

using protocoltest::Concat;
using protocoltest::Contains;
using protocoltest::Field;
using protocoltest::LE32;
using protocoltest::TakeCalls;
using protocoltest::TestNetworkStream;
using testsupport::AccountSlotRecord;
using testsupport::ClientPacket;
using testsupport::GameServerCore;
using testsupport::GameServerDriver;
using testsupport::MainCharacterRecord;
using testsupport::PacketBytes;

// Hands the recorders to the stream made last.
const char* const kRegisterRecorders =
    "nettest.SetHandler(handler)\n"
    "for index, window in enumerate(windows): nettest.SetPhaseWindow(index, window)\n";

// Fixture wiring the stream to the game server driver: the driver's pump callback runs the
// stream's Process, so the server side can wait on the client. Members build in declaration order,
// so the stream exists before the driver that captures it and outlives it on teardown.
class AccountPhaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(protocoltest::kRecorderScript, "recorder.py"));
        ASSERT_TRUE(m_server.Peer().IsListening());
        // Both ends run in sequence mode, so what the stream queues and what the server core
        // expects to parse stay in step.
        m_stream.EnableSequence(true);
        m_server.Core().SetSequenceMode(true);
    }

    bool Connect() { return protocoltest::ConnectToServer(m_stream, m_server); }
    bool StepUntil(const std::function<bool()>& done) { return protocoltest::StepUntil(m_stream, done); }
    // Steps until the calls recorded so far are the expected ones.
    bool StepUntilCalls(const std::string& calls) {
        // Calls are taken between steps, so they collect here across steps. The wanted text is
        // matched as a substring, so one recorded tuple matches anywhere inside a longer list.
        std::string seen;
        const bool done = StepUntil([&] {
            seen += TakeCalls(m_host);
            return seen.find(calls) != std::string::npos;
        });
        // On a timeout the failure shows every call seen, not just the last batch.
        if (!done) ADD_FAILURE() << "calls: " << seen;
        return done;
    }

    testsupport::ScriptHost m_host{{protocoltest::initnettest}};
    TestNetworkStream m_stream;
    // Any wait on the driver's side steps the client through this callback.
    GameServerDriver m_server{[this] { m_stream.Process(); }};
};

TEST_F(AccountPhaseTest, KeyLoginToEnterGame) {
    m_stream.SetLoginInfo("hero", "secret");
    // A nonzero login key makes the stream send the key login instead of the id and password. That
    // packet is header 0x6D, the id in a 31-byte field, the key, then each client key word,
    // little-endian.
    m_stream.SetLoginKey(0xCAFEBABE);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(m_server.RunHandshake());
    // Phase 2 is the login phase. Entering it is what sends the login packet.
    ASSERT_TRUE(m_server.Send(GameServerCore::Phase(2)));
    ClientPacket login;
    ASSERT_TRUE(m_server.Expect(login));
    PacketBytes expected = Concat({{0x6D}, Field("hero", 31), LE32(0xCAFEBABE)});
    for (uint32_t word : GetClientKey()) expected = Concat({expected, LE32(word)});
    EXPECT_EQ(login.bytes, expected);
    // The handshake and the login start are the only script calls up to this point.
    EXPECT_EQ(TakeCalls(m_host), "[('LOGIN', 'OnHandShake'), ('LOGIN', 'OnLoginStart')]");

    AccountSlotRecord first;
    first.id = 7;
    first.name = "Ann";
    ASSERT_TRUE(m_server.Send(GameServerCore::Empire(1)));
    // List header 0x20 with a single record, which fills slot 0.
    ASSERT_TRUE(m_server.Send(GameServerCore::CharacterList(0x20, {first})));
    ASSERT_TRUE(StepUntilCalls("('SELECT', 'Refresh')"));
    // The empire is already known (1), so phase 3 leads to character selection, not empire
    // selection.
    ASSERT_TRUE(m_server.Send(GameServerCore::Phase(3)));
    ASSERT_TRUE(StepUntilCalls("('handler', 'SetSelectCharacterPhase')"));
    // Slot 0, string type 1, reads back the name from the list.
    EXPECT_STREQ(m_stream.GetAccountCharacterSlotDataString(0, 1), "Ann");

    ASSERT_TRUE(m_stream.SendSelectCharacterPacket(0));
    ClientPacket select;
    ASSERT_TRUE(m_server.Expect(select));
    // The select packet is header 0x06 and the slot index.
    EXPECT_EQ(select.bytes, (PacketBytes{0x06, 0}));

    MainCharacterRecord main;
    main.vid = 42;
    main.name = "Ann";
    main.x = 1200;
    main.y = -300;
    main.empire = 1;
    ASSERT_TRUE(m_server.Send(GameServerCore::Phase(4)));
    // The main character packet stores the VID and empire and passes its x and y to LoadData.
    ASSERT_TRUE(m_server.Send(GameServerCore::MainCharacter(0x71, main)));
    ASSERT_TRUE(StepUntilCalls("('LOAD', 'LoadData', 1200, -300)"));
    EXPECT_EQ(m_stream.GetMainActorVID(), 42u);
    EXPECT_EQ(m_stream.GetMainActorEmpire(), 1u);
    // A game-phase packet already reaches the game window while the phase is still named Loading.
    ASSERT_TRUE(m_server.Send(GameServerCore::Points(5)));
    ASSERT_TRUE(StepUntilCalls("('GAME', 'RefreshStatus')"));
    EXPECT_EQ(m_stream.GetPhaseName(), "Loading");
    // The main character's packet sent the client's version report.
    ClientPacket report;
    ASSERT_TRUE(m_server.Expect(report)) << m_server.Core().Error();
    EXPECT_EQ(report.header, 0xFD);
    EXPECT_EQ(report.bytes.size(), 67u);

    // The enter-game request leaves at once, without a frame of the client.
    ASSERT_TRUE(m_stream.SendEnterGamePacket());
    PacketBytes bytes;
    // No Process runs here, so the raw socket is polled directly. Each try sleeps 1 ms, and the
    // loop ends at the first bytes or after kTimeoutMilliseconds tries.
    for (int i = 0; i < testsupport::FakePeer::kTimeoutMilliseconds && bytes.empty(); ++i) {
        ASSERT_TRUE(m_server.Peer().ReadAvailable(bytes));
        if (bytes.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The raw bytes are handed to the core to be parsed like any other packet.
    m_server.Core().Take(bytes.data(), bytes.size());
    ClientPacket enter;
    ASSERT_TRUE(m_server.Core().NextPacket(enter)) << m_server.Core().Error();
    EXPECT_EQ(enter.bytes, PacketBytes{0x0A});
}

TEST_F(AccountPhaseTest, APasswordLeavesOnlyEnciphered) {
    // Phase 2 on a session whose key agreement is done but whose cipher is still off.
    m_stream.SetLoginInfo("hero", "secret");
    ASSERT_TRUE(Connect());
    // Only the key agreement runs, so the cipher is not yet on when phase 2 arrives.
    ASSERT_TRUE(m_server.RunKeyAgreement());
    ASSERT_TRUE(m_server.Send(GameServerCore::Phase(2)));
    // Nothing the client wrote contains the password. The stream ends offline, yet the login phase
    // was still announced to the handler.
    const PacketBytes plain = m_server.ReadAll(40);
    EXPECT_FALSE(Contains(plain, "secret"));
    EXPECT_FALSE(m_stream.IsOnline());
    EXPECT_NE(TakeCalls(m_host).find("('handler', 'SetLoginPhase')"), std::string::npos);

    // Enciphered, the id is cut to 30 characters and the password sent once, then wiped.
    const std::string id(31, 'i');
    m_stream.SetLoginInfo(id.c_str(), "secret");
    // The first session has gone offline, so a new driver and connection are set up for the same
    // stream. The order is connect, accept, then step until online.
    GameServerDriver server{[this] { m_stream.Process(); }};
    server.Core().SetSequenceMode(true);
    ASSERT_TRUE(m_stream.ConnectGameServer(testsupport::FakePeer::kHost, server.Peer().GetPort()));
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(StepUntil([&] { return m_stream.IsOnline(); }));
    ASSERT_TRUE(server.RunHandshake());
    ASSERT_TRUE(server.Send(GameServerCore::Phase(2)));
    ClientPacket login;
    ASSERT_TRUE(server.Expect(login)) << server.Core().Error();
    // The id and password login is header 0x01, the id in a 31-byte field and the password in a
    // 17-byte field.
    EXPECT_EQ(login.bytes, Concat({{0x01}, Field(id, 31), Field("secret", 17)}));
    // Entering the login phase again resends the login, now with an empty password field. This
    // shows the first send cleared it.
    m_stream.SetLoginPhase();
    ASSERT_TRUE(server.Expect(login)) << server.Core().Error();
    EXPECT_EQ(login.bytes, Concat({{0x01}, Field(id, 31), Field("", 17)}));
}

TEST_F(AccountPhaseTest, SendersQueueTheirPacketsWithTheirSequenceByte) {
    struct SCase {
        const char* name;
        std::function<bool()> send;
        PacketBytes expected;
    };
    // Each case is a sender and the exact bytes it queues. The create case sends a 30-character
    // name into a 25-byte field and race 0x1FF, which leaves as 0xFF. The delete case cuts its
    // 10-character code to an 8-byte field.
    const SCase cases[] = {
        {"empire", [&] { return m_stream.SendSelectEmpirePacket(3); }, {0x5A, 3}},
        {"select", [&] { return m_stream.SendSelectCharacterPacket(4); }, {0x06, 4}},
        {"create: the race's low byte, five values in order",
         [&] {
             return m_stream.SendCreateCharacterPacket(2, std::string(30, 'c').c_str(), 0x1FF, {1, 2, 3, 4, 5});
         },
         Concat({{0x04, 2}, Field(std::string(30, 'c'), 25), {0xFF, 0, 1, 2, 3, 4, 5}})},
        {"delete", [&] { return m_stream.SendDestroyCharacterPacket(1, "1234567890"); },
         Concat({{0x05, 1}, Field("1234567890", 8)})},
        {"rename", [&] { return m_stream.SendChangeNamePacket(0, "Eve"); }, Concat({{0x6A, 0}, Field("Eve", 25)})},
    };
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(m_server.RunHandshake());
    // The senders run only after the cipher is active, so every packet leaves enciphered and the
    // core deciphers it.
    ASSERT_TRUE(StepUntil([&] { return m_stream.IsCipherActive(); }));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.send());
        ClientPacket packet;
        ASSERT_TRUE(m_server.Expect(packet)) << m_server.Core().Error();
        EXPECT_EQ(packet.bytes, c.expected);
    }
    // Sending the empire choice also stores it as the stream's empire.
    EXPECT_EQ(m_stream.GetEmpireID(), 3u);
}

// Server packets fed to a phase without a socket.
TEST_F(AccountPhaseTest, PhasePackets) {
    // DIRECT_LOGIN calls DirectEnter(0) before the login phase. It has no login or select window
    // to call.
    enum EPhase { LOGIN, SELECT, LOADING, DIRECT_LOGIN };
    AccountSlotRecord record;
    record.id = 2;
    record.name = "Bo";
    record.level = 9;
    // Slots carry ids 1 to 5 in the five-record list and 11 to 14 in the four-record list, so the
    // output shows which list filled each slot.
    std::vector<AccountSlotRecord> five(5);
    for (uint32_t i = 0; i < 5; ++i) five[i].id = i + 1;
    std::vector<AccountSlotRecord> four(4);
    for (uint32_t i = 0; i < 4; ++i) four[i].id = i + 11;
    MainCharacterRecord main;
    main.vid = 9;
    main.name = "Cy";
    main.music = "field.mp3";
    main.volume = 0.5f;
    main.x = 3;
    main.y = 4;
    main.empire = 3;
    struct SCase {
        const char* name;
        EPhase phase;
        std::vector<PacketBytes> packets;
        const char* calls;
        std::function<void(TestNetworkStream&)> check;
    };
    // Reads integer type 0 of slots 0 to 4, each followed by a space. For example, ids 1 to 5 with
    // slot 1 cleared give "1 0 3 4 5 ".
    const auto slotIDs = [](TestNetworkStream& stream) {
        std::string ids;
        for (uint32_t slot = 0; slot < 5; ++slot)
            ids += std::to_string(stream.GetAccountCharacterSlotDataInteger(slot, 0)) + " ";
        return ids;
    };
    const SCase cases[] = {
        {"direct enter: no login or select window, Select asks for Loading",
         DIRECT_LOGIN,
         {GameServerCore::CharacterList(0x20, five), GameServerCore::Phase(3)},
         "[('handler', 'SetLoadingPhase')]",
         nullptr},
        {"no empire yet",
         LOGIN,
         {GameServerCore::Empire(0), GameServerCore::Phase(3)},
         "[('handler', 'SetSelectEmpirePhase')]",
         nullptr},
        {"a known empire",
         LOGIN,
         {GameServerCore::Empire(2), GameServerCore::Phase(3)},
         "[('handler', 'SetSelectCharacterPhase')]",
         [](TestNetworkStream& stream) { EXPECT_EQ(stream.GetEmpireID(), 2u); }},
        {"0x06 keeps slot 4",
         LOGIN,
         {GameServerCore::CharacterList(0x20, five), GameServerCore::CharacterList(0x06, four)},
         "[('SELECT', 'Refresh'), ('SELECT', 'Refresh')]",
         [&](TestNetworkStream& stream) {
             EXPECT_EQ(slotIDs(stream), "11 12 13 14 5 ");
             EXPECT_EQ(stream.GetAccountCharacterSlotDataInteger(4, 12), 104u);
             EXPECT_STREQ(stream.GetAccountCharacterSlotDataString(4, 13), "G4");
             EXPECT_EQ(stream.GetMarkServerHandle(), 0x11223344u);
         }},
        {"login failure, second factor",
         LOGIN,
         {GameServerCore::LoginFailure("WRONGPWD12"),
          GameServerCore::MatrixCard(0x01020304, 0x05060708),
          {0xCA},
          GameServerCore::LoginKey(77)},
         "[('LOGIN', 'OnLoginFailure', 'WRONGPWD1'), ('LOGIN', 'OnMatrixCard', 1, 2, 3, 4, 5, 6, 7, 8), "
         "('LOGIN', 'BINARY_OnNEWMORVATPasspodRequest')]",
         [](TestNetworkStream& stream) { EXPECT_EQ(stream.GetLoginKey(), 77u); }},
        {"a rename of no slot's character",
         SELECT,
         {GameServerCore::CharacterList(0x20, five), GameServerCore::ChangeName(99, "Dee")},
         "[('SELECT', 'Refresh'), ('SELECT', 'OnCreateFailure', 100)]",
         nullptr},
        {"a rename",
         SELECT,
         {GameServerCore::CharacterList(0x20, five), GameServerCore::ChangeName(2, "Dee")},
         "[('SELECT', 'Refresh'), ('SELECT', 'OnChangeName', 1, 'Dee')]",
         [](TestNetworkStream& stream) { EXPECT_STREQ(stream.GetAccountCharacterSlotDataString(1, 1), "Dee"); }},
        {"create success in slot 5 changes nothing, in slot 4 fills it",
         SELECT,
         {GameServerCore::CreateSuccess(5, record), GameServerCore::CreateSuccess(4, record)},
         "[('CREATE', 'OnCreateSuccess')]",
         [&](TestNetworkStream& stream) {
             EXPECT_EQ(slotIDs(stream), "0 0 0 0 2 ");
             EXPECT_EQ(stream.GetAccountCharacterSlotDataInteger(4, 3), 9u);
         }},
        {"create failure",
         SELECT,
         {GameServerCore::CreateFailure(3)},
         "[('CREATE', 'OnCreateFailure', 3), ('SELECT', 'OnCreateFailure', 3)]",
         nullptr},
        {"delete success",
         SELECT,
         {GameServerCore::CharacterList(0x20, five), GameServerCore::DeleteSuccess(1),
          GameServerCore::DeleteSuccess(7)},
         "[('SELECT', 'Refresh'), ('SELECT', 'OnDeleteSuccess', 1), ('SELECT', 'OnDeleteSuccess', 7)]",
         [&](TestNetworkStream& stream) { EXPECT_EQ(slotIDs(stream), "1 0 3 4 5 "); }},
        {"main character with music, then one without an empire",
         LOADING,
         {GameServerCore::MainCharacter(0x8A, main)},
         "[('LOAD', 'LoadData', 3, 4)]",
         [&](TestNetworkStream& stream) {
             EXPECT_EQ(CPythonNetworkStream::GetFieldMusicFileName(), "field.mp3");
             EXPECT_EQ(CPythonNetworkStream::GetFieldMusicVolume(), 0.5f);
             EXPECT_EQ(stream.GetMainActorEmpire(), 3u);
             stream.Feed(GameServerCore::MainCharacter(0x0F, main));
             stream.OnProcess();
             EXPECT_EQ(stream.GetMainActorEmpire(), 0u);
             EXPECT_EQ(CPythonNetworkStream::GetFieldMusicFileName(), "field.mp3");
         }},
        {"a game header in Loading is consumed",
         LOADING,
         {PacketBytes(50, 0x13), GameServerCore::Points(0)},
         "[('GAME', 'RefreshStatus')]",
         nullptr},
    };
    // Each case gets a new stream. The recorders are registered again because they attach to the
    // stream made last.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestNetworkStream stream;
        ASSERT_TRUE(m_host.Run(kRegisterRecorders));
        stream.SetLoginKey(1);  // a key login: nothing needs the cipher
        if (c.phase == DIRECT_LOGIN) stream.DirectEnter(0);
        if (c.phase == LOGIN || c.phase == DIRECT_LOGIN) stream.SetLoginPhase();
        if (c.phase == SELECT) {
            // The empire is set before Select, so that phase starts from a known empire.
            stream.m_empireID = 1;
            stream.SetSelectPhase();
        }
        if (c.phase == LOADING) stream.SetLoadingPhase();
        // Drops the calls made by entering the phase, so only calls caused by the packets are
        // compared.
        TakeCalls(m_host);
        for (const PacketBytes& packet : c.packets) {
            ASSERT_TRUE(stream.Feed(packet));
            EXPECT_TRUE(stream.OnProcess());
        }
        EXPECT_EQ(TakeCalls(m_host), c.calls);
        if (c.check) c.check(stream);
    }
}

}  // namespace
