#pragma once
// The Game phase over a scene of characters: the character world (whose clock the test moves),
// the main player, a monster table of one race, the recorder objects of the scripts, and the
// game stream entered into Game with main character VID 1.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "client/character/AbstractNonPlayer.h"
#include "client/character/tests/CharacterWorld.h"
#include "client/player/PythonPlayer.h"
#include "client/protocol/tests/GamePackets.h"
#include "client/protocol/tests/ProtocolTestSupport.h"
#include "client/protocol/tests/ScriptRecorder.h"

namespace protocoltest {

constexpr uint32_t kMainVID = 1;
inline const char* const kMonsterName = "Wolf";

class COneMonsterTable final : public IAbstractNonPlayer {
public:
    bool GetName(uint32_t race, const char** name) const override {
        if (race != charactertest::kMonsterRace) return false;
        *name = kMonsterName;
        return true;
    }
    uint32_t GetMonsterColor(uint32_t) const override { return 0; }
    uint8_t GetEventType(uint32_t) const override { return 0; }
};

class GameStream : public TestNetworkStream {
public:
    using TestNetworkStream::SetMainActorVID;
    using TestNetworkStream::TestNetworkStream;
    const SNetworkActorRecord* Actor(uint32_t vid) { return GetNetworkActorManager().FindActor(vid); }
    size_t ActorCount() { return GetNetworkActorManager().GetActorCount(); }
};

class GameWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_world.IsReady());
        ASSERT_TRUE(m_host.IsReady());
        ASSERT_TRUE(m_host.Run(kRecorderScript, "recorder.py"));
        m_stream.SetMainActorVID(kMainVID);
        m_stream.SetGamePhase();
        m_stream.OnProcess();
        TakeCalls(m_host);
    }
    // Feeds the packets and runs one frame, the clock moved first; the script calls it made.
    std::string Frame(const std::vector<PacketBytes>& packets, uint32_t milliseconds = 0) {
        for (const PacketBytes& packet : packets) EXPECT_TRUE(m_stream.Feed(packet));
        m_world.Tick(milliseconds);
        m_stream.OnProcess();
        return TakeCalls(m_host);
    }
    // The main character, added and completed, standing at the origin.
    void AddMain() {
        Frame({CharacterAdd(kMainVID, 6, charactertest::kMonsterRace, 0, 0), AdditionalInfo({kMainVID, "Hero"})});
        ASSERT_NE(m_world.Manager().GetMainInstancePtr(), nullptr);
    }
    CInstanceBase* Instance(uint32_t vid) { return m_world.Manager().GetInstancePtr(vid); }

    charactertest::CCharacterWorld m_world;
    COneMonsterTable m_monsters;
    CPythonPlayer m_player;
    testsupport::ScriptHost m_host{{initnettest}};
    GameStream m_stream{16384, 4096};
};

// The same with the stream connected to a loopback server that receives its requests.
class GameSenderWorldTest : public GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        ASSERT_TRUE(ConnectToServer(m_stream, m_server));
    }
    // Every byte the calls queued, as the server receives them.
    PacketBytes Sent(const std::function<void()>& calls) {
        calls();
        return m_server.ReadAll(5);
    }
    // A request and the bytes it queues.
    struct SRequestCase {
        const char* name;
        std::function<void()> call;
        PacketBytes bytes;
    };
    void ExpectRequests(std::initializer_list<SRequestCase> cases) {
        for (const SRequestCase& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Sent(c.call), c.bytes);
        }
    }

    testsupport::GameServerDriver m_server{[this] { m_stream.Process(); }};
};

}  // namespace protocoltest
