#pragma once
// The sample server's sessions without sockets: what each client's bytes ask for and what goes
// back to it and to the others. Every connection runs the handshake and key agreement, then
// its service: Auth (phase 10, the login 0xED answered 0x96 or 0x07), Game (Login, Select,
// Loading, Game) or Mark (its login 0x64 in place of the echo, then the work phase: the mark index
// holds one entry, mark id 0, and every block request is answered by a count of 0). One NPC walks its path; each Game
// client sees it while it is within the view radius. Malformed input (an unknown header, a size out of range, a wrong
// sequence byte, a packet out of its phase) closes that client with one log line; the others go on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeGameServer.h"
#include "tools/sample-server/SamplePackets.h"
#include "tools/sample-server/SampleSettings.h"

namespace sampleserver {

enum class Service { Auth, Game, Mark };
enum class SessionState { Handshake, Auth, Login, Select, Loading, Game, Mark };

class SampleWorld {
public:
    using Log = std::function<void(const std::string& line)>;
    // What one client may have buffered, unread, before it is dropped.
    static constexpr size_t kMostPendingInput = 8192;

    SampleWorld(SampleSettings settings, Log log);
    ~SampleWorld();
    // The game port the character list points every slot at (127.0.0.1).
    void SetGamePort(uint16_t port) { m_gamePort = port; }

    // A new connection: the phase and the handshake are queued for it.
    uint32_t AddClient(Service service, uint32_t now);
    // For the fuzz targets: a connection already in a state, without a cipher.
    uint32_t AddClientInState(Service service, SessionState state, uint32_t now);
    // Bytes from the client, as they came off the wire.
    void Intake(uint32_t id, const uint8_t* bytes, size_t count, uint32_t now);
    // Pings and the NPC's walk, as the clock says.
    void Tick(uint32_t now);

    // Sealed bytes waiting to go to the client; the caller takes what it sent.
    PacketBytes* Output(uint32_t id);
    bool IsClosed(uint32_t id) const;
    // Closes with one log line (nothing more goes to the client); the others are told.
    void Close(uint32_t id, const std::string& reason);
    // Forgets a closed client.
    void Remove(uint32_t id);
    std::vector<uint32_t> ClientIds() const;
    // The milliseconds until Tick has something to do.
    uint32_t MillisecondsToNextTick(uint32_t now) const;

private:
    struct Session;

    Session* Find(uint32_t id) const;
    void Send(Session& session, const PacketBytes& packet);
    void Handle(Session& session, const testsupport::ClientPacket& packet, uint32_t now);
    void HandleHandshake(Session& session, const testsupport::ClientPacket& packet);
    void HandleAuth(Session& session, const testsupport::ClientPacket& packet);
    void HandleLogin(Session& session, const testsupport::ClientPacket& packet);
    void HandleSelect(Session& session, const testsupport::ClientPacket& packet);
    void HandleLoading(Session& session, const testsupport::ClientPacket& packet, uint32_t now);
    void HandleGame(Session& session, const testsupport::ClientPacket& packet);
    void HandleChat(Session& session, const testsupport::ClientPacket& packet);
    void HandleWhisper(Session& session, const testsupport::ClientPacket& packet);
    void HandleMark(Session& session, const testsupport::ClientPacket& packet);
    void EnterGame(Session& session, uint32_t now);
    void LeaveGame(Session& session);
    void SendCharacterList(Session& session);
    SampleActor ActorOf(const Session& session) const;
    SampleActor NpcActor() const;
    // Adds or removes the NPC for a client as it comes within or leaves the view radius.
    void UpdateNpcView(Session& session);
    void WalkNpc(uint32_t now);
    void LogEvent(const Session& session, const std::string& event);
    bool Accepts(SessionState state, uint8_t header) const;

    SampleSettings m_settings;
    Log m_log;
    std::map<uint32_t, std::unique_ptr<Session>> m_sessions;
    std::map<uint32_t, std::string> m_loginKeys;  // issued by Auth, for the key login
    uint32_t m_nextId = 1;
    uint32_t m_nextLoginKey = 0x5A3C0001;
    uint16_t m_gamePort = 0;
    // The NPC: where it stands on its path and when it moves next.
    size_t m_npcPoint = 0;
    int32_t m_npcX = 0, m_npcY = 0;
    uint8_t m_npcRotation = 0;
    uint32_t m_nextNpcStep = 0;
    bool m_npcStarted = false;
};

}  // namespace sampleserver
