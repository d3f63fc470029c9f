// The sample server program as the demo and the end-to-end tests run it: started in the
// background, driven by protocol-level test clients on its ports.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "client/features/GuildMarkManager.h"
#include "client/protocol/GuildMarkDownloader.h"
#include "engine/base/Constants.h"
#include "engine/base/LZObject.h"
#include "engine/base/NetworkAddress.h"
#include "platform/os/HeldFolder.h"
#include "tests/support/BackgroundProgram.h"
#include "tests/support/ErrorStreamCapture.h"
#include "tests/support/ProtocolTestClient.h"
#include "tests/support/TempFolder.h"
#include "tools/world/SampleTables.h"

namespace {

using testsupport::BackgroundProgram;
using testsupport::ProtocolTestClient;
using testsupport::ServerPacket;

// Two characters side by side; the NPC steps every 150 ms between a point next to them and
// one far outside their view radius of 1000.
constexpr const char* kSettings =
    "login tester\npassword secret\nview_radius 1000\nstart_rotation 90\n"
    "character Ayla 0 10 10000 10000\ncharacter Borin 1 5 10300 10000\n"
    "npc Guard 20016\nnpc_path 10000 10500 10000 30000\nnpc_step_milliseconds 150\n";

class SampleServerTest : public ::testing::Test {
protected:
    virtual const char* Settings() const { return kSettings; }

    void SetUp() override {
        ASSERT_TRUE(m_folder.Write("settings.txt", Settings()));
        ASSERT_TRUE(
            m_server.Start(TORVA2_SAMPLE_SERVER, {"--settings", m_folder / "settings.txt"}, m_folder / "log.txt"));
        unsigned auth = 0, game = 0, mark = 0;
        ASSERT_EQ(std::sscanf(m_server.FirstLine().c_str(), "auth %u game %u mark %u", &auth, &game, &mark), 3)
            << m_server.FirstLine();
        m_authPort = static_cast<uint16_t>(auth);
        m_gamePort = static_cast<uint16_t>(game);
        m_markPort = static_cast<uint16_t>(mark);
    }

    // A client in the Game phase with the slot's character.
    std::unique_ptr<ProtocolTestClient> Enter(uint8_t slot, uint32_t& vid) {
        auto client = std::make_unique<ProtocolTestClient>();
        if (!client->LogIn(m_gamePort, "tester", "secret") || !client->EnterGame(slot, vid)) return nullptr;
        return client;
    }

    std::string Log() const { return m_folder.Read("log.txt"); }

    testsupport::TempFolder m_folder;
    BackgroundProgram m_server;
    uint16_t m_authPort = 0, m_gamePort = 0, m_markPort = 0;
};

TEST_F(SampleServerTest, AuthAnswersALoginKeyThatLogsInOnceOrAWrongPassword) {
    ProtocolTestClient refused, accepted;
    ServerPacket answer;
    ASSERT_TRUE(refused.Connect(m_authPort) && refused.RunHandshake() && refused.ExpectPhase(10));
    ASSERT_TRUE(refused.Send(ProtocolTestClient::AuthLogin("tester", "wrong")));
    ASSERT_TRUE(refused.Expect(0x07, answer));
    EXPECT_EQ(ProtocolTestClient::TextAt(answer.bytes, 1, 9), "WRONGPWD");

    ASSERT_TRUE(accepted.Connect(m_authPort) && accepted.RunHandshake() && accepted.ExpectPhase(10));
    ASSERT_TRUE(accepted.Send(ProtocolTestClient::AuthLogin("tester", "secret")));
    ASSERT_TRUE(accepted.Expect(0x96, answer));
    EXPECT_EQ(answer.bytes[5], 1);
    const uint32_t key = ProtocolTestClient::U32At(answer.bytes, 1);

    ProtocolTestClient game, again;
    ASSERT_TRUE(game.Connect(m_gamePort) && game.RunHandshake() && game.ExpectPhase(2));
    ASSERT_TRUE(game.Send(ProtocolTestClient::KeyLogin("tester", key)));
    ServerPacket list;
    ASSERT_TRUE(game.Expect(0x20, list));
    // Each slot points at this server.
    EXPECT_EQ(ProtocolTestClient::TextAt(list.bytes, 1 + 4, 25), "Ayla");
    EXPECT_EQ(ProtocolTestClient::U32At(list.bytes, 1 + 58), 0x0100007Fu);
    EXPECT_EQ(list.bytes[1 + 62] | list.bytes[1 + 63] << 8, m_gamePort);
    ASSERT_TRUE(again.Connect(m_gamePort) && again.RunHandshake() && again.ExpectPhase(2));
    ASSERT_TRUE(again.Send(ProtocolTestClient::KeyLogin("tester", key)));
    EXPECT_TRUE(again.Expect(0x07));
}

TEST_F(SampleServerTest, MovesAndChatReachTheOthersAndWhispersTheirTarget) {
    uint32_t aylaVid = 0, borinVid = 0;
    auto ayla = Enter(0, aylaVid);
    ASSERT_TRUE(ayla);
    auto borin = Enter(1, borinVid);
    ASSERT_TRUE(borin);
    ServerPacket packet;
    // Each sees the other come in.
    ASSERT_TRUE(ayla->Expect(0x88, packet));
    while (ProtocolTestClient::U32At(packet.bytes, 1) != borinVid) ASSERT_TRUE(ayla->Expect(0x88, packet));
    EXPECT_EQ(ProtocolTestClient::TextAt(packet.bytes, 5, 25), "Borin");
    // And stands as the settings turn every character.
    ASSERT_TRUE(borin->Expect(0x01, packet));
    while (ProtocolTestClient::U32At(packet.bytes, 1) != aylaVid) ASSERT_TRUE(borin->Expect(0x01, packet));
    const uint32_t rotationBits = ProtocolTestClient::U32At(packet.bytes, 13);
    float rotation = 0.0f;
    std::memcpy(&rotation, &rotationBits, sizeof rotation);
    EXPECT_EQ(rotation, 90.0f);

    ASSERT_TRUE(ayla->Send(ProtocolTestClient::State(1, 18, 10100, 10200, 777)));
    ASSERT_TRUE(borin->Expect(0x03, packet));
    while (ProtocolTestClient::U32At(packet.bytes, 4) != aylaVid) ASSERT_TRUE(borin->Expect(0x03, packet));
    EXPECT_EQ(packet.bytes[1], 1);
    EXPECT_EQ(packet.bytes[3], 18);
    EXPECT_EQ(ProtocolTestClient::U32At(packet.bytes, 8), 10100u);
    EXPECT_EQ(ProtocolTestClient::U32At(packet.bytes, 12), 10200u);
    EXPECT_EQ(ProtocolTestClient::U32At(packet.bytes, 16), 777u);

    ASSERT_TRUE(ayla->Send(ProtocolTestClient::Chat(0, "hello")));
    for (ProtocolTestClient* listener : {ayla.get(), borin.get()}) {
        ASSERT_TRUE(listener->Expect(0x04, packet));
        EXPECT_EQ(packet.bytes[3], 0);
        EXPECT_EQ(ProtocolTestClient::U32At(packet.bytes, 4), aylaVid);
        EXPECT_EQ(std::string(packet.bytes.begin() + 9, packet.bytes.end()), "Ayla : hello");
    }

    ASSERT_TRUE(borin->Send(ProtocolTestClient::Whisper("Ayla", "psst")));
    ASSERT_TRUE(ayla->Expect(0x22, packet));
    EXPECT_EQ(packet.bytes[3], 0);
    EXPECT_EQ(ProtocolTestClient::TextAt(packet.bytes, 4, 25), "Borin");
    EXPECT_EQ(std::string(packet.bytes.begin() + 29, packet.bytes.end()), "psst");

    ASSERT_TRUE(borin->Send(ProtocolTestClient::Whisper("Nobody", "psst")));
    ASSERT_TRUE(borin->Expect(0x22, packet));
    EXPECT_NE(packet.bytes[3], 0);
    EXPECT_NE(packet.bytes[3], 5);
    EXPECT_NE(packet.bytes[3], 255);
    EXPECT_EQ(ProtocolTestClient::TextAt(packet.bytes, 4, 25), "Nobody");

    ASSERT_TRUE(ayla->Send(ProtocolTestClient::Chat(0, "/quit")));
    ASSERT_TRUE(ayla->Expect(0x04, packet));
    EXPECT_EQ(packet.bytes[3], 5);
    EXPECT_EQ(std::string(packet.bytes.begin() + 9, packet.bytes.end()), "quit");

    const std::string log = Log();
    EXPECT_NE(log.find("move Ayla 10100 10200"), std::string::npos) << log;
    EXPECT_NE(log.find("chat Ayla : hello"), std::string::npos) << log;
}

// The additional information's parts: body, weapon, then the unread word, hair, sash and the
// weapon's second value, none of them worn.
void ExpectWornParts(const ServerPacket& info) {
    ASSERT_EQ(info.bytes.size(), 65u);
    EXPECT_EQ(info.bytes[30] | info.bytes[31] << 8, static_cast<int>(worldtool::kSampleJerkinVnum));
    EXPECT_EQ(info.bytes[32] | info.bytes[33] << 8, static_cast<int>(worldtool::kSampleSwordVnum));
    EXPECT_EQ(std::vector<uint8_t>(info.bytes.begin() + 34, info.bytes.begin() + 42), std::vector<uint8_t>(8, 0));
}

// The built-in wear: the loading character finds the sword and the jerkin in their equipment
// cells of the inventory window and the rest in the first cells; its own view and the other
// player's show both as its parts.
TEST_F(SampleServerTest, WornItemsFillTheirEquipmentCellsAndShowAsPartsToEveryone) {
    ProtocolTestClient ayla;
    ServerPacket main, packet;
    ASSERT_TRUE(ayla.LogIn(m_gamePort, "tester", "secret"));
    ASSERT_TRUE(ayla.Send({0x06, 0}) && ayla.ExpectPhase(4) && ayla.Expect(0x71, main));
    const uint32_t aylaVid = ProtocolTestClient::U32At(main.bytes, 1);
    std::map<uint16_t, uint32_t> cells;
    for (const ServerPacket& item : ayla.Collect(0x14, 300)) {
        EXPECT_EQ(item.bytes[1], 1) << "the inventory window";
        EXPECT_EQ(item.bytes[8], 1) << "count";
        cells[static_cast<uint16_t>(item.bytes[2] | item.bytes[3] << 8)] = ProtocolTestClient::U32At(item.bytes, 4);
    }
    const std::map<uint16_t, uint32_t> expected{{0, worldtool::kSampleBraceletVnum},
                                                {1, worldtool::kSampleRedDraughtVnum},
                                                {2, worldtool::kSampleBlueDraughtVnum},
                                                {180, worldtool::kSampleJerkinVnum},
                                                {184, worldtool::kSampleSwordVnum}};
    EXPECT_EQ(cells, expected);
    ASSERT_TRUE(ayla.Send({0x0A}) && ayla.ExpectPhase(5) && ayla.Expect(0x88, packet));
    EXPECT_EQ(ProtocolTestClient::U32At(packet.bytes, 1), aylaVid);
    ExpectWornParts(packet);

    uint32_t borinVid = 0;
    auto borin = Enter(1, borinVid);
    ASSERT_TRUE(borin);
    ASSERT_TRUE(ayla.Expect(0x88, packet));
    while (ProtocolTestClient::U32At(packet.bytes, 1) != borinVid) ASSERT_TRUE(ayla.Expect(0x88, packet));
    ExpectWornParts(packet);
    ASSERT_TRUE(borin->Expect(0x88, packet));
    while (ProtocolTestClient::U32At(packet.bytes, 1) != aylaVid) ASSERT_TRUE(borin->Expect(0x88, packet));
    ExpectWornParts(packet);
}

// The built-in quick slots: the loading character finds the draughts of inventory cells 1 and 2
// in quick slots 0 and 1; using one from the bar sends an item use the server reads and passes
// over, and the client plays on.
TEST_F(SampleServerTest, TheDraughtsFillTheFirstQuickSlotsAndTheirUseIsPassedOver) {
    ProtocolTestClient ayla;
    ASSERT_TRUE(ayla.LogIn(m_gamePort, "tester", "secret"));
    ASSERT_TRUE(ayla.Send({0x06, 0}) && ayla.ExpectPhase(4));
    std::vector<std::vector<uint8_t>> slots;
    for (const ServerPacket& slot : ayla.Collect(0x1C, 300)) slots.push_back(slot.bytes);
    const std::vector<std::vector<uint8_t>> expected{{0x1C, 0, 1, 1}, {0x1C, 1, 1, 2}};
    EXPECT_EQ(slots, expected);

    ServerPacket packet;
    ASSERT_TRUE(ayla.Send({0x0A}) && ayla.ExpectPhase(5));
    ASSERT_TRUE(ayla.Send({0x0B, 1, 1, 0}));
    ASSERT_TRUE(ayla.Send(ProtocolTestClient::Chat(0, "after the draught")));
    ASSERT_TRUE(ayla.Expect(0x04, packet));
    EXPECT_EQ(std::string(packet.bytes.begin() + 9, packet.bytes.end()), "Ayla : after the draught");
    EXPECT_EQ(Log().find("close"), std::string::npos) << Log();
}

TEST_F(SampleServerTest, TheNpcIsAddedMovedAndRemovedByTheViewRadius) {
    uint32_t vid = 0;
    auto ayla = Enter(0, vid);
    ASSERT_TRUE(ayla);
    ServerPacket packet;
    // However its walk stands when the character enters, it comes within the radius, steps
    // out of it (a move, then the removal) and comes back.
    ASSERT_TRUE(ayla->Expect(0x03, packet));
    EXPECT_EQ(ProtocolTestClient::U32At(packet.bytes, 4), 1u);
    EXPECT_EQ(ProtocolTestClient::U32At(packet.bytes, 12), 30000u);
    ASSERT_TRUE(ayla->Expect(0x02, packet));
    EXPECT_EQ(ProtocolTestClient::U32At(packet.bytes, 1), 1u);
    ASSERT_TRUE(ayla->Expect(0x01, packet));
    EXPECT_EQ(ProtocolTestClient::U32At(packet.bytes, 1), 1u);
    EXPECT_EQ(packet.bytes[29], 1);  // an NPC
    EXPECT_EQ(ProtocolTestClient::U32At(packet.bytes, 21), 10500u);
    ASSERT_TRUE(ayla->Expect(0x88, packet));
    EXPECT_EQ(ProtocolTestClient::TextAt(packet.bytes, 5, 25), "Guard");
}

TEST_F(SampleServerTest, AGarbageClientIsDroppedWhileAnotherPlaysOn) {
    uint32_t vid = 0;
    auto ayla = Enter(0, vid);
    ASSERT_TRUE(ayla);
    // In Select: an unknown header, a Game packet out of its phase, a chat of a size out of range.
    const testsupport::ClientBytes garbage[] = {
        {0x00, 0x01}, ProtocolTestClient::State(1, 0, 0, 0, 0), {0xE7, 0xFF, 0xFF, 0}};
    for (const auto& bytes : garbage) {
        SCOPED_TRACE(bytes[0]);
        ProtocolTestClient bad;
        ASSERT_TRUE(bad.LogIn(m_gamePort, "tester", "secret"));
        ASSERT_TRUE(bad.Send(bytes));
        EXPECT_TRUE(bad.ExpectClose());
    }
    ProtocolTestClient raw;
    ASSERT_TRUE(raw.Connect(m_gamePort));
    ASSERT_TRUE(raw.SendRaw({0x42, 0x42, 0x42}));
    EXPECT_TRUE(raw.ExpectClose());

    ServerPacket packet;
    ASSERT_TRUE(ayla->Send(ProtocolTestClient::Chat(6, "still here")));
    ASSERT_TRUE(ayla->Expect(0x04, packet));
    EXPECT_EQ(std::string(packet.bytes.begin() + 9, packet.bytes.end()), "Ayla : still here");
    EXPECT_NE(Log().find("out of its phase"), std::string::npos);
}

// Ayla never reads again while Borin's talk piles up for her: once more waits for her than the
// server keeps, she is dropped (Borin sees her go) and Borin plays on.
TEST_F(SampleServerTest, AClientThatStopsReadingIsDropped) {
    uint32_t aylaVid = 0, borinVid = 0;
    auto ayla = Enter(0, aylaVid);
    ASSERT_TRUE(ayla);
    auto borin = Enter(1, borinVid);
    ASSERT_TRUE(borin);
    const std::string text(400, 'x');
    bool dropped = false;
    for (int i = 0; i < 40000 && !dropped; ++i) {
        ASSERT_TRUE(borin->Send(ProtocolTestClient::Chat(0, text)));
        if (i % 100 != 99) continue;
        for (const ServerPacket& removal : borin->Collect(0x02, 5))
            dropped = dropped || ProtocolTestClient::U32At(removal.bytes, 1) == aylaVid;
    }
    EXPECT_TRUE(dropped);
    EXPECT_NE(Log().find("the client stopped reading"), std::string::npos);
    ASSERT_TRUE(borin->Send(ProtocolTestClient::Chat(0, "alone")));
    EXPECT_TRUE(borin->Expect(0x04));
}

TEST_F(SampleServerTest, UserOneClosesEveryClientAndTermEndsWithZero) {
    uint32_t vid = 0;
    auto ayla = Enter(0, vid);
    ASSERT_TRUE(ayla);
    ASSERT_TRUE(m_server.Signal(SIGUSR1));
    EXPECT_TRUE(ayla->ExpectClose());
    EXPECT_EQ(m_server.Stop(SIGTERM), 0);
}

// The client's mark download against the mark port: logged in, one index entry, the block
// request of image 0 answered with no blocks, and the download completes without an error line.
// Garbage on the same port closes only that client.
TEST_F(SampleServerTest, TheMarkDownloadCompletesWithoutAnErrorLine) {
    const testsupport::ClientBytes garbage[] = {{0x42, 0x42, 0x42}, {0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (const auto& bytes : garbage) {
        SCOPED_TRACE(bytes[0]);
        ProtocolTestClient bad;
        ASSERT_TRUE(bad.Connect(m_markPort));
        ASSERT_TRUE(bad.SendRaw(bytes));
        EXPECT_TRUE(bad.ExpectClose());
    }

    testsupport::ErrorStreamCapture errors;
    CLZO lzo;  // the mark store compresses the blocks of a new image
    os::HeldFolder held;
    ASSERT_TRUE(held.Open(m_folder.Path()));
    CGuildMarkManager marks;
    marks.SetProgramFolder(&held);
    marks.SetMarkPathPrefix("p");
    CGuildMarkDownloader downloader;
    downloader.SetProgramFolder(&held);
    CNetworkAddress address;
    ASSERT_TRUE(address.Set("127.0.0.1", m_markPort));
    ASSERT_TRUE(downloader.ConnectForMarks(address, 0, 0));
    bool loggedIn = false, done = false;
    for (int i = 0; i < 5000 && !done; ++i) {
        downloader.Process();
        loggedIn = loggedIn || downloader.GetState() == CGuildMarkDownloader::STATE_LOGIN;
        done = loggedIn && downloader.GetState() == CGuildMarkDownloader::STATE_OFFLINE;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done);
    EXPECT_FALSE(downloader.IsOnline());
    EXPECT_EQ(marks.GetMarkImageCount(), 1u);
    EXPECT_EQ(errors.Text(), "");
    const std::string log = Log();
    EXPECT_NE(log.find("mark login"), std::string::npos) << log;
    EXPECT_NE(log.find("mark blocks 0"), std::string::npos) << log;
    EXPECT_NE(log.find("handshake echo on the mark service"), std::string::npos) << log;
}

// The built-in account with sequence bytes on: a client that sends them right plays, one
// that sends a wrong one is closed.
class SequencedSampleServerTest : public SampleServerTest {
protected:
    const char* Settings() const override { return "sequence_mode 1\n"; }
};

TEST_F(SequencedSampleServerTest, AWrongSequenceByteClosesTheClient) {
    ProtocolTestClient right(true), wrong(false);
    uint32_t vid = 0;
    ASSERT_TRUE(right.LogIn(m_gamePort, "sample", "sample"));
    ASSERT_TRUE(right.EnterGame(0, vid));
    ASSERT_TRUE(right.Send(ProtocolTestClient::Chat(0, "in step")));
    EXPECT_TRUE(right.Expect(0x04));

    ASSERT_TRUE(wrong.Connect(m_gamePort) && wrong.RunHandshake() && wrong.ExpectPhase(2));
    ASSERT_TRUE(wrong.Send(ProtocolTestClient::Login("sample", "sample")));
    const uint8_t outOfStep = constants::GetSequenceTable()[0] ^ 0xFF;
    ASSERT_TRUE(wrong.Send({outOfStep}, false));
    EXPECT_TRUE(wrong.ExpectClose());
    EXPECT_NE(Log().find("sequence byte"), std::string::npos) << Log();
}

// The real client's script through the net module against this server (login, select, load,
// Game, chat, "/quit") is SampleServerScriptTest.

}  // namespace
