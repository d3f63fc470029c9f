/*
 * GameServerCore is the packet logic. It keeps a table of client packet types, decrypts arriving
 * bytes into a buffer, splits that buffer into packets, checks sequence bytes, holds the session
 * cipher and builds server packets. GameServerDriver joins a core to a FakePeer and a client-step
 * callback, which it calls between reads so that one thread drives both the server and the client
 * under test. RunHandshake sends phase 1 and the handshake, agrees keys, sends 0xFA unenciphered,
 * then switches the cipher on, so every later Send and Take goes through it. The first parse error
 * sticks and stops all further parsing.
 */
#include "tests/support/FakeGameServer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "engine/base/Constants.h"
#include "platform/os/ByteReader.h"

namespace testsupport {

namespace {

// How long a wait for the client lasts at most, in turns of about a millisecond.
constexpr int kExpectSteps = FakePeer::kTimeoutMilliseconds;

}  // namespace

GameServerCore::GameServerCore() {
    // The handshake echo and the key-agreement answer never carry a sequence byte, and the pong
    // carries one only once the cipher is active.
    AddClientPacket(0xFF, 13, ClientSequence::Never);         // handshake echo
    AddClientPacket(0xFC, 13, ClientSequence::Always);        // time-sync answer
    AddClientPacket(0xFB, 261, ClientSequence::Never);        // key-agreement answer
    AddClientPacket(0xFE, 1, ClientSequence::WhileCiphered);  // pong
    const std::pair<uint8_t, size_t> account[] = {{0x01, 49}, {0x6D, 52}, {0x5A, 2}, {0x06, 2},  {0x04, 34},
                                                  {0x05, 10}, {0x6A, 27}, {0x0A, 1}, {0xFD, 67}, {0xF1, 67}};
    for (const auto& [header, size] : account) AddClientPacket(header, size, ClientSequence::Always);
}

void GameServerCore::AddClientPacket(uint8_t header, size_t size, ClientSequence sequence) {
    // A most of 0 marks a fixed size. Adding a header again replaces its entry.
    m_clientTypes[header] = SClientType{size, sequence, 0};
}

void GameServerCore::AddVariableClientPacket(uint8_t header, size_t head, size_t most, ClientSequence sequence) {
    // The head is raised to at least 3 so the two size bytes after the header are always present;
    // the stated size must then lie between head and most.
    m_clientTypes[header] = SClientType{head < 3 ? 3 : head, sequence, most};
}

PacketBytes GameServerCore::Seal(PacketBytes bytes) {
    // Only once the cipher is active is anything encrypted, so packets sent before that, including
    // 0xFA, go out plain.
    if (m_cipher.IsActivated() && !bytes.empty()) m_cipher.Encrypt(bytes.data(), bytes.size());
    return bytes;
}

void GameServerCore::Take(const uint8_t* bytes, size_t count) {
    const size_t start = m_input.size();
    m_input.insert(m_input.end(), bytes, bytes + count);
    // Bytes already in the buffer are plaintext, so only the newly added tail is decrypted.
    if (m_cipher.IsActivated() && count > 0) m_cipher.Decrypt(m_input.data() + start, count);
}

PacketBytes GameServerCore::TakePending() {
    PacketBytes bytes;
    // Hands over the raw decrypted bytes and empties the buffer; the sequence index is left as it
    // is.
    bytes.swap(m_input);
    return bytes;
}

bool GameServerCore::NextPacket(ClientPacket& packet) {
    // After an error, NextPacket always fails until the core is replaced.
    if (!m_error.empty() || m_input.empty()) return false;
    const auto type = m_clientTypes.find(m_input[0]);
    if (type == m_clientTypes.end()) {
        char text[64];
        std::snprintf(text, sizeof text, "unknown client header 0x%02X", m_input[0]);
        m_error = text;
        return false;
    }
    const bool sequenced =
        m_sequenceMode && (type->second.sequence == ClientSequence::Always ||
                           (type->second.sequence == ClientSequence::WhileCiphered && m_cipher.IsActivated()));
    size_t size = type->second.size;
    if (type->second.most > 0) {
        if (m_input.size() < 3) return false;
        // The stated size is little-endian and counts the header: 10 00 means 16 bytes.
        size = m_input[1] | static_cast<size_t>(m_input[2]) << 8;
        if (size < type->second.size || size > type->second.most) {
            char text[80];
            std::snprintf(text, sizeof text, "client header 0x%02X: size %zu out of range", m_input[0], size);
            m_error = text;
            return false;
        }
    }
    // A packet that is not complete yet, with its sequence byte if it has one, returns false
    // without an error, so the caller reads more.
    if (m_input.size() < size + (sequenced ? 1 : 0)) return false;
    if (sequenced) {
        const uint8_t expected = constants::GetSequenceTable()[m_sequenceIndex];
        if (m_input[size] != expected) {
            char text[96];
            std::snprintf(text, sizeof text, "client header 0x%02X: sequence byte 0x%02X, expected 0x%02X", m_input[0],
                          m_input[size], expected);
            m_error = text;
            return false;
        }
        // The index moves on only after a match and wraps at the table size.
        m_sequenceIndex = (m_sequenceIndex + 1) % constants::kSequenceTableSize;
    }
    packet.header = m_input[0];
    packet.bytes.assign(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(size));
    // The sequence byte is removed from the buffer but is not part of packet.bytes.
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(size + (sequenced ? 1 : 0)));
    return true;
}

bool GameServerCore::BeginKeyAgreement(PacketBytes& publicData, uint16_t& agreedLength) {
    // The buffer is sized to the largest public data, then cut to the length the cipher reports.
    publicData.assign(SessionCipher::kPublicDataLength, 0);
    size_t length = publicData.size();
    const size_t agreed = m_cipher.BeginKeyAgreement(publicData.data(), length);
    // An agreed length of 0 means the cipher could not begin.
    if (agreed == 0) return false;
    publicData.resize(length);
    agreedLength = static_cast<uint16_t>(agreed);
    return true;
}

bool GameServerCore::CompleteKeyAgreement(uint16_t agreedLength, const uint8_t* data, size_t length) {
    return m_cipher.CompleteKeyAgreement(false, agreedLength, data, length);
}

bool GameServerCore::ActivateCipher() {
    // Activation is refused until the key agreement has produced ciphers.
    if (!m_cipher.HasCiphers()) return false;
    m_cipher.SetActivated(true);
    return true;
}

PacketBytes GameServerCore::Phase(uint8_t phase) { return {0xFD, phase}; }

PacketBytes GameServerCore::Ping() { return {0x2C}; }

PacketBytes GameServerCore::Handshake(uint32_t handshake, uint32_t time, int32_t delta) {
    PacketBytes bytes{0xFF};
    Append32(bytes, handshake);
    Append32(bytes, time);
    Append32(bytes, static_cast<uint32_t>(delta));
    return bytes;
}

PacketBytes GameServerCore::HandshakeOK() { return {0xFC}; }

PacketBytes GameServerCore::KeyAgreement(uint16_t agreedLength, const PacketBytes& publicData) {
    PacketBytes bytes{0xFB};
    Append16(bytes, agreedLength);
    Append16(bytes, static_cast<uint16_t>(publicData.size()));
    bytes.insert(bytes.end(), publicData.begin(), publicData.end());
    // The header and two lengths take 5 bytes; the packet is then zero-padded, or cut, to 261
    // bytes.
    bytes.resize(261, 0);
    return bytes;
}

PacketBytes GameServerCore::KeyAgreementCompleted() { return {0xFA, 0, 0, 0}; }

PacketBytes GameServerCore::HybridCrypt(uint8_t header, const PacketBytes& payload) {
    PacketBytes bytes{header};
    // The stated size is the 7 fixed bytes (header, size, four zero bytes) plus the payload: a
    // 10-byte payload states 17.
    Append16(bytes, static_cast<uint16_t>(7 + payload.size()));
    Append32(bytes, 0);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

PacketBytes GameServerCore::Variable(uint8_t header, uint16_t statedSize, const PacketBytes& body) {
    PacketBytes bytes{header};
    // statedSize is written as given and never checked against the body, so a test can state a
    // wrong size.
    Append16(bytes, statedSize);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

void GameServerCore::AppendText(PacketBytes& bytes, const std::string& text, size_t width) {
    // For example, "abc" with width 9 gives abc plus 6 zero bytes; a text as long as the width has
    // no terminating zero.
    const size_t count = text.size() < width ? text.size() : width;
    bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count));
    bytes.insert(bytes.end(), width - count, 0);
}

void GameServerCore::Append16(PacketBytes& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void GameServerCore::Append32(PacketBytes& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

PacketBytes GameServerCore::WithSize(PacketBytes bytes) {
    // The packet is padded to 3 bytes so the size field fits. The size counts the whole packet,
    // little-endian: 300 bytes give 2C 01.
    if (bytes.size() < 3) bytes.resize(3, 0);
    bytes[1] = static_cast<uint8_t>(bytes.size());
    bytes[2] = static_cast<uint8_t>(bytes.size() >> 8);
    return bytes;
}

PacketBytes GameServerCore::SlotRecord(const AccountSlotRecord& slot) {
    PacketBytes bytes;
    Append32(bytes, slot.id);
    AppendText(bytes, slot.name, 25);
    bytes.push_back(slot.race);
    bytes.push_back(slot.level);
    Append32(bytes, slot.playTime);
    bytes.insert(bytes.end(), slot.stats, slot.stats + 4);
    Append16(bytes, slot.form);
    bytes.push_back(slot.changeNameFlag);
    Append16(bytes, slot.hair);
    Append16(bytes, slot.sash);
    // Twelve 0xEE filler bytes here and one at the end make each record 65 bytes.
    bytes.insert(bytes.end(), 12, 0xEE);
    Append32(bytes, slot.address);
    Append16(bytes, slot.port);
    bytes.push_back(0xEE);
    return bytes;
}

PacketBytes GameServerCore::CharacterList(uint8_t header, const std::vector<AccountSlotRecord>& slots) {
    // Header 0x06 carries 4 slots and any other header carries 5. Slots the test did not give are
    // default records.
    const size_t count = header == 0x06 ? 4 : 5;
    PacketBytes bytes{header};
    for (size_t i = 0; i < count; ++i) {
        const PacketBytes record = SlotRecord(i < slots.size() ? slots[i] : AccountSlotRecord{});
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    // After the records come one id per slot (100, 101, ...) and one 13-byte name per slot ("G0",
    // "G1", ...).
    for (size_t i = 0; i < count; ++i) Append32(bytes, static_cast<uint32_t>(i + 100));
    for (size_t i = 0; i < count; ++i) AppendText(bytes, "G" + std::to_string(i), 13);
    Append32(bytes, 0x11223344);  // mark-server handle
    Append32(bytes, 0x55667788);  // and random key
    return bytes;
}

PacketBytes GameServerCore::LoginFailure(const std::string& status) {
    PacketBytes bytes{0x07};
    AppendText(bytes, status, 9);
    return bytes;
}

PacketBytes GameServerCore::Empire(uint8_t empire) { return {0x5A, empire}; }

PacketBytes GameServerCore::LoginKey(uint32_t key) {
    PacketBytes bytes{0x76};
    Append32(bytes, key);
    return bytes;
}

PacketBytes GameServerCore::MatrixCard(uint32_t first, uint32_t second) {
    PacketBytes bytes{0x74};
    Append32(bytes, first);
    Append32(bytes, second);
    return bytes;
}

PacketBytes GameServerCore::CreateSuccess(uint8_t slot, const AccountSlotRecord& record) {
    PacketBytes bytes{0x08, slot};
    const PacketBytes body = SlotRecord(record);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

PacketBytes GameServerCore::CreateFailure(uint8_t reason) { return {0x09, reason}; }

PacketBytes GameServerCore::DeleteSuccess(uint8_t slot) { return {0x0A, slot}; }

PacketBytes GameServerCore::ChangeName(uint32_t id, const std::string& name) {
    PacketBytes bytes{0x6B};
    Append32(bytes, id);
    AppendText(bytes, name, 25);
    return bytes;
}

PacketBytes GameServerCore::MainCharacter(uint8_t header, const MainCharacterRecord& main) {
    PacketBytes bytes{header};
    Append32(bytes, main.vid);
    Append16(bytes, main.race);
    AppendText(bytes, main.name, 25);
    // Only 0x89 and 0x8A carry the music name, only 0x8A carries the volume, and 0x0F leaves out
    // the empire byte.
    if (header == 0x89 || header == 0x8A) AppendText(bytes, main.music, 25);
    if (header == 0x8A) {
        uint32_t volume = 0;
        // The volume's four bytes are copied unchanged into an integer so they can go out
        // little-endian.
        std::memcpy(&volume, &main.volume, sizeof volume);
        Append32(bytes, volume);
    }
    for (int32_t value : {main.x, main.y, main.z}) Append32(bytes, static_cast<uint32_t>(value));
    if (header != 0x0F) bytes.push_back(main.empire);
    bytes.push_back(main.skillGroup);
    return bytes;
}

PacketBytes GameServerCore::Points(int32_t first) {
    PacketBytes bytes{0x10};
    // 255 consecutive values starting at first, 4 bytes each, follow the header: 1021 bytes in
    // all.
    for (int32_t i = 0; i < 255; ++i) Append32(bytes, static_cast<uint32_t>(first + i));
    return bytes;
}

// The packet is sealed at send time, so whether it is encrypted depends on the cipher state at
// that moment.
bool GameServerDriver::Send(const PacketBytes& packet) { return m_peer.Write(m_core.Seal(packet), m_clientStep); }

bool GameServerDriver::ReadInto(int steps) {
    PacketBytes bytes;
    for (int i = 0; i < steps; ++i) {
        // The client is stepped before every read so it can produce the bytes being waited for.
        if (m_clientStep) m_clientStep();
        if (!m_peer.ReadAvailable(bytes)) return false;
        if (!bytes.empty()) {
            m_core.Take(bytes.data(), bytes.size());
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Running out of steps with nothing read is not a failure; false means only that the peer's
    // read failed.
    return true;
}

bool GameServerDriver::Expect(ClientPacket& packet) {
    for (int i = 0; i < kExpectSteps; ++i) {
        if (m_core.NextPacket(packet)) return true;
        if (!m_core.Error().empty()) return false;
        // When the connection fails, whatever is already buffered still gets one last parse.
        if (!ReadInto(1)) return m_core.NextPacket(packet);
    }
    return false;
}

bool GameServerDriver::ExpectSilence(int steps) {
    const size_t before = m_core.PendingBytes();
    // Read failures are ignored here; silence means only that no new bytes reached the core.
    for (int i = 0; i < steps; ++i) ReadInto(1);
    return m_core.PendingBytes() == before;
}

void GameServerDriver::StepClient(int steps) {
    for (int i = 0; i < steps; ++i)
        if (m_clientStep) m_clientStep();
}

PacketBytes GameServerDriver::ReadAll(int steps) {
    for (int i = 0; i < steps; ++i) ReadInto(1);
    // The bytes come back unparsed, already decrypted if the cipher is active.
    return m_core.TakePending();
}

bool GameServerDriver::RunKeyAgreement() {
    ClientPacket packet;
    if (!Send(GameServerCore::Phase(1)) || !Send(GameServerCore::Handshake(7, 1000, 0))) return false;
    if (!Expect(packet) || packet.header != 0xFF) return false;
    return AgreeKeys();
}

bool GameServerDriver::AgreeKeys() {
    PacketBytes publicData;
    uint16_t agreedLength = 0;
    if (!m_core.BeginKeyAgreement(publicData, agreedLength)) return false;
    if (!Send(GameServerCore::KeyAgreement(agreedLength, publicData))) return false;
    ClientPacket packet;
    if (!Expect(packet) || packet.header != 0xFB) return false;
    CByteReader answer(packet.bytes.data(), packet.bytes.size());
    uint16_t clientAgreed = 0, clientLength = 0;
    // The answer is checked as: header skipped, agreed length, data length, and the data must fit
    // in what remains.
    if (!answer.Skip(1) || !answer.ReadU16(clientAgreed) || !answer.ReadU16(clientLength) ||
        clientLength > answer.Remaining())
        return false;
    return m_core.CompleteKeyAgreement(agreedLength, answer.Current(), clientLength);
}

bool GameServerDriver::RunHandshake() {
    // 0xFA is sealed before activation, so it goes out plain; from then on both directions are
    // enciphered.
    if (!RunKeyAgreement() || !Send(GameServerCore::KeyAgreementCompleted())) return false;
    return m_core.ActivateCipher();
}

}  // namespace testsupport
