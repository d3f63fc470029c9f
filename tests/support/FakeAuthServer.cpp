#include "tests/support/FakeAuthServer.h"

namespace testsupport {

AuthServerDriver::AuthServerDriver(Step clientStep) : GameServerDriver(std::move(clientStep)) {
    // Adds the authentication packets to the client packets that the base core already knows.
    AddClientPackets(Core());
}

void AuthServerDriver::AddClientPackets(GameServerCore& core) {
    core.AddClientPacket(0xED, 65, ClientSequence::Always);  // login
    core.AddClientPacket(0x6C, 10, ClientSequence::Always);  // China matrix-card answer
    core.AddClientPacket(0xC9, 6, ClientSequence::Always);   // Taliko matrix-card answer
    core.AddClientPacket(0xCA, 10, ClientSequence::Always);  // pass-code answer
}

bool AuthServerDriver::RunLogin(ClientPacket& login) {
    // The order matters: phase 10 is sent first, then the login is awaited, and any other first
    // packet counts as failure.
    return Send(GameServerCore::Phase(10)) && Expect(login) && login.header == 0xED;
}

PacketBytes AuthServerDriver::AuthSuccess(uint32_t loginKey, uint8_t result) {
    PacketBytes bytes{0x96};
    // Little-endian: key 0x01020304 goes out as 04 03 02 01, followed by the result byte.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(loginKey >> shift));
    bytes.push_back(result);
    return bytes;
}

PacketBytes AuthServerDriver::PackRegistration(const std::string& name, uint8_t keyByte) {
    PacketBytes bytes{0x97};
    GameServerCore::AppendText(bytes, name, 256);
    // The key is 32 copies of keyByte.
    bytes.insert(bytes.end(), 32, keyByte);
    return bytes;
}

PacketBytes AuthServerDriver::MatrixQuiz(const std::string& text) {
    PacketBytes bytes{0xC9};
    // The text is cut or zero-padded to exactly 9 bytes.
    GameServerCore::AppendText(bytes, text, 9);
    return bytes;
}

PacketBytes StatusEndpoint::Reply(int32_t count, const std::vector<Entry>& entries) {
    PacketBytes bytes{0xD2};
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(count) >> shift));
    for (const Entry& entry : entries) {
        // Each entry takes 3 bytes: the port little-endian (a port of -1 goes out as FF FF), then
        // the state.
        const uint16_t port = static_cast<uint16_t>(entry.first);
        bytes.push_back(static_cast<uint8_t>(port));
        bytes.push_back(static_cast<uint8_t>(port >> 8));
        bytes.push_back(entry.second);
    }
    return bytes;
}

bool StatusEndpoint::AcceptRequest(const FakePeer::Step& step) {
    std::vector<uint8_t> request;
    // The request is read only after the connection is accepted, and only its one byte is checked.
    return m_peer.Accept(step) && m_peer.ReadFrame(1, request, step) && request[0] == 0xCE;
}

}  // namespace testsupport
