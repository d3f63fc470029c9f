#pragma once
// A fake authentication server and a fake channel-status endpoint for protocol tests, written
// from the protocol's packet tables.
// - AuthServerDriver: the game server's handshake (0xFA only after the client's key-agreement
//   answer has been read), then phase 10 and the client's login 0xED, the pack packets and the
//   answer 0x96 or 0x07. It knows the client's 0xED (65), 0x6C (10), 0xC9 (6) and 0xCA (10),
//   each followed by a sequence byte.
// - StatusEndpoint: reads the request byte 0xCE and answers 0xD2, count, {port, state}
//   entries, in as many writes as the test asks for.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FakeGameServer.h"

namespace testsupport {

class AuthServerDriver : public GameServerDriver {
public:
    explicit AuthServerDriver(Step clientStep);
    // The authentication connection's client packets, added to a core.
    static void AddClientPackets(GameServerCore& core);

    // Phase 1, handshake, key agreement, 0xFA: from here on the session is enciphered.
    bool RunAuthHandshake() { return RunHandshake(); }
    // Phase 10, then the client's login 0xED (its sequence byte checked).
    bool RunLogin(ClientPacket& login);

    static PacketBytes AuthSuccess(uint32_t loginKey, uint8_t result);
    // 0x97: pack name (256 bytes, as given, zero-padded) and a 32-byte key.
    static PacketBytes PackRegistration(const std::string& name, uint8_t keyByte);
    static PacketBytes MatrixQuiz(const std::string& text);
    static PacketBytes PasspodRequest() { return {0xCA}; }
};

class StatusEndpoint {
public:
    using Entry = std::pair<int16_t, uint8_t>;  // port, state

    FakePeer& Peer() { return m_peer; }
    // The reply's bytes; count is written as given (a test may state a count the entries do
    // not match).
    static PacketBytes Reply(int32_t count, const std::vector<Entry>& entries);
    // Takes the checker's connection and reads its request byte, stepping the client.
    bool AcceptRequest(const FakePeer::Step& step);

private:
    FakePeer m_peer;
};

}  // namespace testsupport
