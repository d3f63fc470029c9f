#pragma once
// A protocol-level client for server tests: the client's side of the handshake and key
// agreement over a blocking-with-time-limit loopback connection, client packets built from the
// protocol's tables, and the server's packets split by their known sizes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/SessionCipher.h"
#include "platform/os/Socket.h"

namespace testsupport {

using ClientBytes = std::vector<uint8_t>;

struct ServerPacket {
    uint8_t header = 0;
    std::vector<uint8_t> bytes;  // the header included
};

class ProtocolTestClient {
public:
    static constexpr int kTimeoutMilliseconds = 3000;

    explicit ProtocolTestClient(bool sequenceMode = false) : m_sequenceMode(sequenceMode) {}

    bool Connect(uint16_t port);
    void Close() { m_socket.Close(); }
    // Phase 1, the handshake echo, the key agreement, 0xFA: the cipher is on afterwards.
    bool RunHandshake();
    // A client packet (header included), enciphered once the cipher is on, then the sequence
    // byte when sequence mode is on and sequenced is true.
    bool Send(const ClientBytes& packet, bool sequenced = true);
    // Bytes as given, past the cipher.
    bool SendRaw(const ClientBytes& bytes);

    // Reads server packets until one with this header arrives; those before it are dropped.
    // False on the time-out, a close or a header it does not know.
    bool Expect(uint8_t header, ServerPacket& packet, int timeoutMilliseconds = kTimeoutMilliseconds);
    bool Expect(uint8_t header) {
        ServerPacket packet;
        return Expect(header, packet);
    }
    // A phase packet with this value.
    bool ExpectPhase(uint8_t phase);
    // Every packet of this header that arrives within the time.
    std::vector<ServerPacket> Collect(uint8_t header, int milliseconds);
    // Whether the server closes the connection within the time.
    bool ExpectClose(int timeoutMilliseconds = kTimeoutMilliseconds);

    // Handshake, the plain login 0x01, the character list and Select.
    bool LogIn(uint16_t port, const std::string& login, const std::string& password);
    // From Select: the slot's 0x06, Loading and its main character, 0x0A and the Game phase.
    // vid is the main character's.
    bool EnterGame(uint8_t slot, uint32_t& vid);

    static ClientBytes AuthLogin(const std::string& login, const std::string& password);
    static ClientBytes Login(const std::string& login, const std::string& password);
    static ClientBytes KeyLogin(const std::string& login, uint32_t key);
    static ClientBytes State(uint8_t function, uint8_t rotation, int32_t x, int32_t y, uint32_t time);
    static ClientBytes Chat(uint8_t type, const std::string& text);
    static ClientBytes Whisper(const std::string& target, const std::string& text);
    // A zero-terminated text of a server packet's field.
    static std::string TextAt(const std::vector<uint8_t>& bytes, size_t offset, size_t width);
    static uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset);

private:
    bool Receive(int timeoutMilliseconds);
    bool NextPacket(ServerPacket& packet);

    os::Socket m_socket;
    SessionCipher m_cipher;
    std::vector<uint8_t> m_input;
    bool m_sequenceMode;
    uint32_t m_sequenceIndex = 0;
    bool m_failed = false;
};

}  // namespace testsupport
