/*
 * Drives a server over a loopback connection as a client would. Connect and RunHandshake bring the
 * connection to the enciphered state, and LogIn and EnterGame chain Send and Expect calls through
 * the server's phases. Incoming bytes are decrypted once the cipher is on and collected in
 * m_input. NextPacket then cuts them into packets by the header-size table, and Expect, Collect
 * and ExpectPhase sit on top of it. An unknown header or an impossible size sets m_failed, which
 * stays set and stops every later Expect and Collect. The static builders only lay out client
 * packet bytes and send nothing.
 */
#include "tests/support/ProtocolTestClient.h"

#include <chrono>
#include <map>

#include "engine/base/Constants.h"
#include "tests/support/FakeGameServer.h"

namespace testsupport {
namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// The server packets the client splits here: fixed sizes, or 0 for a variable packet whose
// total size is the u16 at bytes 1-2.
const std::map<uint8_t, size_t>& ServerSizes() {
    static const std::map<uint8_t, size_t> sizes{
        {0xFD, 2}, {0xFF, 13},  {0xFB, 261}, {0xFA, 4},  {0xFC, 1},    {0x2C, 1},  {0x96, 6},  {0x07, 10},
        {0x5A, 2}, {0x06, 337}, {0x20, 419}, {0x71, 46}, {0x10, 1021}, {0x14, 50}, {0x01, 43}, {0x88, 65},
        {0x02, 5}, {0x03, 24},  {0x6A, 5},   {0x79, 2},  {0x04, 0},    {0x22, 0},  {0x1C, 4}};
    return sizes;
}

void Append16(ClientBytes& bytes, uint16_t value) { GameServerCore::Append16(bytes, value); }
void Append32(ClientBytes& bytes, uint32_t value) { GameServerCore::Append32(bytes, value); }

}  // namespace

bool ProtocolTestClient::Connect(uint16_t port) {
    if (!m_socket.Open()) return false;
    const os::SocketResult result = m_socket.Connect(kLoopback, port);
    if (result == os::SocketResult::Failed) return false;
    // A connect still in progress has finished once the socket turns writable, and it succeeded
    // only if the socket reports no pending error.
    return result == os::SocketResult::Done ||
           (m_socket.WaitWritable(kTimeoutMilliseconds) && m_socket.ConnectError() == 0);
}

bool ProtocolTestClient::RunHandshake() {
    ServerPacket packet;
    if (!ExpectPhase(1) || !Expect(0xFF, packet)) return false;
    // The echo: time + 2 x delta, delta 0.
    const uint32_t time = U32At(packet.bytes, 5) + 2 * U32At(packet.bytes, 9);
    ClientBytes echo(packet.bytes.begin(), packet.bytes.begin() + 5);
    Append32(echo, time);
    Append32(echo, 0);
    // Handshake answers go out unsequenced and, since the cipher is still off, in plain bytes.
    if (!Send(echo, false) || !Expect(0xFB, packet)) return false;
    const uint16_t serverAgreed = static_cast<uint16_t>(packet.bytes[1] | packet.bytes[2] << 8);
    const uint16_t serverLength = static_cast<uint16_t>(packet.bytes[3] | packet.bytes[4] << 8);
    // The 0xFB packet is 261 bytes: header, two u16 fields, then at most 261 - 5 = 256 bytes of
    // the server's public data.
    if (serverLength > 256) return false;
    ClientBytes publicData(SessionCipher::kPublicDataLength, 0);
    size_t length = publicData.size();
    const size_t agreed = m_cipher.BeginKeyAgreement(publicData.data(), length);
    // An agreed value of 0 from BeginKeyAgreement means it failed; length comes back as the number
    // of public bytes actually written.
    if (agreed == 0 || !m_cipher.CompleteKeyAgreement(true, serverAgreed, packet.bytes.data() + 5, serverLength))
        return false;
    ClientBytes answer{0xFB};
    Append16(answer, static_cast<uint16_t>(agreed));
    Append16(answer, static_cast<uint16_t>(length));
    answer.insert(answer.end(), publicData.begin(), publicData.begin() + static_cast<ptrdiff_t>(length));
    // The answer uses the same 261-byte layout as the server's 0xFB, padded with zeros.
    answer.resize(261, 0);
    if (!Send(answer, false) || !Expect(0xFA, packet)) return false;
    // What came after 0xFA is enciphered already.
    m_cipher.SetActivated(true);
    // Bytes that came in the same read as 0xFA were stored undecrypted because the cipher was off
    // then, so they are decrypted now to match what Receive does from here on.
    if (!m_input.empty()) m_cipher.Decrypt(m_input.data(), m_input.size());
    return true;
}

bool ProtocolTestClient::Send(const ClientBytes& packet, bool sequenced) {
    ClientBytes bytes(packet);
    if (m_sequenceMode && sequenced) {
        // The sequence byte is appended before encryption, so it is enciphered along with the
        // packet; the index advances only on sequenced sends in sequence mode, wrapping at the
        // table's size.
        bytes.push_back(constants::GetSequenceTable()[m_sequenceIndex]);
        m_sequenceIndex = (m_sequenceIndex + 1) % constants::kSequenceTableSize;
    }
    if (m_cipher.IsActivated()) m_cipher.Encrypt(bytes.data(), bytes.size());
    return SendRaw(bytes);
}

bool ProtocolTestClient::SendRaw(const ClientBytes& bytes) {
    size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMilliseconds);
    while (done < bytes.size()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // Waits at most 10 ms per round; a blocked or partial send simply retries until every byte
        // is out or the overall time runs out.
        m_socket.WaitWritable(10);
        size_t moved = 0;
        const os::SocketResult result = m_socket.Send(bytes.data() + done, bytes.size() - done, moved);
        if (result == os::SocketResult::Done) done += moved;
        if (result == os::SocketResult::Failed || result == os::SocketResult::Closed) return false;
    }
    return true;
}

bool ProtocolTestClient::Receive(int timeoutMilliseconds) {
    // Nothing readable within the time is not an error; true means the connection is still usable,
    // false means it was closed or failed.
    if (!m_socket.WaitReadable(timeoutMilliseconds)) return true;
    uint8_t chunk[8192];
    size_t moved = 0;
    const os::SocketResult result = m_socket.Receive(chunk, sizeof chunk, moved);
    if (result == os::SocketResult::WouldBlock) return true;
    if (result != os::SocketResult::Done) return false;
    // Each chunk is decrypted as it arrives, in arrival order, before it joins m_input.
    if (m_cipher.IsActivated()) m_cipher.Decrypt(chunk, moved);
    m_input.insert(m_input.end(), chunk, chunk + moved);
    return true;
}

bool ProtocolTestClient::NextPacket(ServerPacket& packet) {
    if (m_input.empty()) return false;
    const auto type = ServerSizes().find(m_input[0]);
    if (type == ServerSizes().end()) {
        m_failed = true;
        return false;
    }
    size_t size = type->second;
    if (size == 0) {
        // A variable packet's size cannot be known until bytes 1-2 are in; false with nothing
        // consumed means wait for more.
        if (m_input.size() < 3) return false;
        // Little-endian total size including the header: 0x04 0x0A 0x00 means a 10-byte packet.
        size = m_input[1] | static_cast<size_t>(m_input[2]) << 8;
        // A total under 3 could not even hold its own header and size field, so the stream can no
        // longer be split.
        if (size < 3) {
            m_failed = true;
            return false;
        }
    }
    if (m_input.size() < size) return false;
    packet.header = m_input[0];
    packet.bytes.assign(m_input.begin(), m_input.begin() + static_cast<ptrdiff_t>(size));
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<ptrdiff_t>(size));
    return true;
}

bool ProtocolTestClient::Expect(uint8_t header, ServerPacket& packet, int timeoutMilliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!m_failed) {
        // Buffered packets are checked before the deadline, so one already received is found even
        // after the time is up; any others are dropped.
        while (NextPacket(packet))
            if (packet.header == header) return true;
        if (m_failed || std::chrono::steady_clock::now() >= end) return false;
        if (!Receive(10)) return false;
    }
    return false;
}

bool ProtocolTestClient::ExpectPhase(uint8_t phase) {
    ServerPacket packet;
    // A phase packet is two bytes, the header 0xFD and the phase value.
    return Expect(0xFD, packet) && packet.bytes[1] == phase;
}

std::vector<ServerPacket> ProtocolTestClient::Collect(uint8_t header, int milliseconds) {
    std::vector<ServerPacket> found;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    ServerPacket packet;
    while (!m_failed && std::chrono::steady_clock::now() < end) {
        while (NextPacket(packet))
            if (packet.header == header) found.push_back(packet);
        // A close or failure ends collecting early, and what was found so far is returned.
        if (!Receive(10)) break;
    }
    return found;
}

bool ProtocolTestClient::ExpectClose(int timeoutMilliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (std::chrono::steady_clock::now() < end) {
        // A close (or failure) is what is expected; any data that arrives meanwhile is discarded.
        if (!Receive(10)) return true;
        m_input.clear();
    }
    return false;
}

bool ProtocolTestClient::LogIn(uint16_t port, const std::string& login, const std::string& password) {
    // Login goes out sequenced; 0x20 must arrive between phases 2 and 3.
    return Connect(port) && RunHandshake() && ExpectPhase(2) && Send(Login(login, password)) && Expect(0x20) &&
           ExpectPhase(3);
}

bool ProtocolTestClient::EnterGame(uint8_t slot, uint32_t& vid) {
    ServerPacket main;
    if (!Send({0x06, slot}) || !ExpectPhase(4) || !Expect(0x71, main)) return false;
    vid = U32At(main.bytes, 1);
    ServerPacket own;
    // The 0x01 packet's u32 at bytes 1-4 must be the same vid that the 0x71 packet named.
    return Send({0x0A}) && ExpectPhase(5) && Expect(0x01, own) && U32At(own.bytes, 1) == vid;
}

ClientBytes ProtocolTestClient::AuthLogin(const std::string& login, const std::string& password) {
    ClientBytes bytes{0xED};
    GameServerCore::AppendText(bytes, login, 31);
    GameServerCore::AppendText(bytes, password, 17);
    // Sixteen zero bytes in place of a client key.
    bytes.insert(bytes.end(), 16, 0);  // client key
    return bytes;
}

ClientBytes ProtocolTestClient::Login(const std::string& login, const std::string& password) {
    ClientBytes bytes{0x01};
    GameServerCore::AppendText(bytes, login, 31);
    GameServerCore::AppendText(bytes, password, 17);
    return bytes;
}

ClientBytes ProtocolTestClient::KeyLogin(const std::string& login, uint32_t key) {
    ClientBytes bytes{0x6D};
    GameServerCore::AppendText(bytes, login, 31);
    Append32(bytes, key);
    bytes.insert(bytes.end(), 16, 0);
    return bytes;
}

ClientBytes ProtocolTestClient::State(uint8_t function, uint8_t rotation, int32_t x, int32_t y, uint32_t time) {
    // Header 0x07, the function, a zero byte, then the rotation; negative coordinates are sent as
    // their two's-complement bits.
    ClientBytes bytes{0x07, function, 0, rotation};
    Append32(bytes, static_cast<uint32_t>(x));
    Append32(bytes, static_cast<uint32_t>(y));
    Append32(bytes, time);
    return bytes;
}

ClientBytes ProtocolTestClient::Chat(uint8_t type, const std::string& text) {
    // Bytes 1-2 stay zero when WithSize receives the packet, and the text ends with a zero byte.
    ClientBytes bytes{0xE7, 0, 0, type};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return GameServerCore::WithSize(bytes);
}

ClientBytes ProtocolTestClient::Whisper(const std::string& target, const std::string& text) {
    ClientBytes bytes{0x13, 0, 0};
    // Bytes 1-2 stay zero as in Chat; the target takes a 25-wide text field before the
    // zero-terminated message.
    GameServerCore::AppendText(bytes, target, 25);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return GameServerCore::WithSize(bytes);
}

std::string ProtocolTestClient::TextAt(const std::vector<uint8_t>& bytes, size_t offset, size_t width) {
    std::string text;
    // Stops at the first zero byte, at the field's width or at the end of the packet; an offset
    // past the end gives an empty text.
    for (size_t i = offset; i < offset + width && i < bytes.size() && bytes[i] != 0; ++i)
        text.push_back(static_cast<char>(bytes[i]));
    return text;
}

uint32_t ProtocolTestClient::U32At(const std::vector<uint8_t>& bytes, size_t offset) {
    // A short packet reads as 0, which cannot be told apart from a real zero value.
    if (offset + 4 > bytes.size()) return 0;
    // Little-endian; the top byte is made unsigned before shifting by 24 so the result never
    // passes through a signed int's sign bit.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

}  // namespace testsupport
