#pragma once
// A fake game server for protocol tests, written from the protocol's packet tables (never from
// the client's code). Two halves:
// - GameServerCore, without sockets: the client packets it knows (size, and when a sequence byte
//   follows) with the check of every sequence byte against the shared table, the server's side
//   of the session cipher, and builders of server packets;
// - GameServerDriver, over a FakePeer on 127.0.0.1: scripted per test (send this, expect that
//   client packet), stepping the client meanwhile.
// Later protocol work adds its packets to both; the authentication fake and the sample server
// (tools/sample-server) reuse the core, which therefore links no test framework.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/SessionCipher.h"
#include "tests/support/FakePeer.h"

namespace testsupport {

using PacketBytes = std::vector<uint8_t>;

// When a sequence byte follows a client packet (with the client's sequence mode on).
enum class ClientSequence { Never, Always, WhileCiphered };

// One client packet as it arrived, without its sequence byte.
struct ClientPacket {
    uint8_t header = 0;
    PacketBytes bytes;  // the header included
};

// One account slot as the character lists and the create success carry it (65 bytes).
struct AccountSlotRecord {
    uint32_t id = 0;
    std::string name;
    uint8_t race = 0;
    uint8_t level = 0;
    uint32_t playTime = 0;
    uint8_t stats[4] = {};  // strength, vitality, dexterity, intelligence
    uint16_t form = 0;
    uint8_t changeNameFlag = 0;
    uint16_t hair = 0;
    uint16_t sash = 0;
    uint32_t address = 0;
    uint16_t port = 0;
};

// The main character as the Loading phase's packets carry it.
struct MainCharacterRecord {
    uint32_t vid = 0;
    uint16_t race = 0;
    std::string name;
    std::string music;
    float volume = 0.0f;
    int32_t x = 0, y = 0, z = 0;
    uint8_t empire = 0;
    uint8_t skillGroup = 0;
};

class GameServerCore {
public:
    // Knows the handshake's client packets: 0xFF (13, never), 0xFC (13, always), 0xFB (261,
    // never) and the pong 0xFE (1, while ciphered); and those of Login, Select and Loading, each
    // followed by a sequence byte: the logins 0x01 (49) and 0x6D (52), empire 0x5A (2), select
    // 0x06 (2), create 0x04 (34), delete 0x05 (10), rename 0x6A (27), enter 0x0A (1) and the
    // version report 0xFD or 0xF1 (67).
    GameServerCore();

    void AddClientPacket(uint8_t header, size_t size, ClientSequence sequence);
    // A client packet whose total size (header included) is the u16 at bytes 1-2; a size below
    // head or above most is an error.
    void AddVariableClientPacket(uint8_t header, size_t head, size_t most, ClientSequence sequence);
    // Whether the client was told to send sequence bytes.
    void SetSequenceMode(bool on) { m_sequenceMode = on; }

    // Bytes as they go on the wire: enciphered once the cipher is on.
    PacketBytes Seal(PacketBytes bytes);
    // Bytes from the wire, deciphered once the cipher is on, kept until whole packets are there.
    void Take(const uint8_t* bytes, size_t count);
    // The next whole client packet; false when none is complete or the input is wrong (an
    // unknown header, a wrong sequence byte: Error says which, and nothing more is taken).
    bool NextPacket(ClientPacket& packet);
    const std::string& Error() const { return m_error; }
    size_t PendingBytes() const { return m_input.size(); }
    // The bytes taken but not split into packets, handed over and forgotten.
    PacketBytes TakePending();

    // The server's side of the key agreement (the polarity opposite to the client's).
    bool BeginKeyAgreement(PacketBytes& publicData, uint16_t& agreedLength);
    bool CompleteKeyAgreement(uint16_t agreedLength, const uint8_t* data, size_t length);
    // From the byte after 0xFA on, both directions are enciphered.
    bool ActivateCipher();
    bool IsCipherActive() const { return m_cipher.IsActivated(); }

    // Server packets.
    static PacketBytes Phase(uint8_t phase);
    static PacketBytes Ping();
    static PacketBytes Handshake(uint32_t handshake, uint32_t time, int32_t delta);
    static PacketBytes HandshakeOK();
    static PacketBytes KeyAgreement(uint16_t agreedLength, const PacketBytes& publicData);
    static PacketBytes KeyAgreementCompleted();
    // 0x98 or 0x99: header, total size, 4 unread bytes, payload.
    static PacketBytes HybridCrypt(uint8_t header, const PacketBytes& payload);
    // A variable packet of any header with a stated total size and body bytes, for frame tests.
    static PacketBytes Variable(uint8_t header, uint16_t statedSize, const PacketBytes& body);

    // Login, Select and Loading.
    static PacketBytes SlotRecord(const AccountSlotRecord& slot);
    // 0x06 with the first four slots, 0x20 with all five; guild IDs i + 100, names "G<i>".
    static PacketBytes CharacterList(uint8_t header, const std::vector<AccountSlotRecord>& slots);
    static PacketBytes LoginFailure(const std::string& status);
    static PacketBytes Empire(uint8_t empire);
    static PacketBytes LoginKey(uint32_t key);
    static PacketBytes MatrixCard(uint32_t first, uint32_t second);
    static PacketBytes CreateSuccess(uint8_t slot, const AccountSlotRecord& record);
    static PacketBytes CreateFailure(uint8_t reason);
    static PacketBytes DeleteSuccess(uint8_t slot);
    static PacketBytes ChangeName(uint32_t id, const std::string& name);
    // 0x0F, 0x71, 0x89 or 0x8A, with the fields that header carries.
    static PacketBytes MainCharacter(uint8_t header, const MainCharacterRecord& main);
    // 0x10: point i holds first + i.
    static PacketBytes Points(int32_t first);
    // A fixed-width text field, and little-endian words.
    static void AppendText(PacketBytes& bytes, const std::string& text, size_t width);
    static void Append16(PacketBytes& bytes, uint16_t value);
    static void Append32(PacketBytes& bytes, uint32_t value);
    // Writes a variable packet's total size (its length) into bytes 1-2.
    static PacketBytes WithSize(PacketBytes bytes);

private:
    struct SClientType {
        size_t size = 0;  // the head of a variable packet
        ClientSequence sequence = ClientSequence::Never;
        size_t most = 0;  // 0: a fixed packet
    };
    std::map<uint8_t, SClientType> m_clientTypes;
    PacketBytes m_input;
    std::string m_error;
    SessionCipher m_cipher;
    uint32_t m_sequenceIndex = 0;
    bool m_sequenceMode = false;
};

class GameServerDriver {
public:
    using Step = std::function<void()>;
    // clientStep runs the client (its stream's Process) while the driver waits.
    explicit GameServerDriver(Step clientStep) : m_clientStep(std::move(clientStep)) {}

    FakePeer& Peer() { return m_peer; }
    GameServerCore& Core() { return m_core; }
    bool Accept() { return m_peer.Accept(m_clientStep); }

    // Sends server packets (sealed as the cipher stands).
    bool Send(const PacketBytes& packet);
    // Steps the client until one whole client packet arrived; false on a time-out or an error of
    // the core.
    bool Expect(ClientPacket& packet);
    // Steps the client that many times and answers whether no client byte arrived meanwhile.
    bool ExpectSilence(int steps);
    // Steps the client that many times.
    void StepClient(int steps);
    // Steps the client that many times and gives every byte that arrived meanwhile (deciphered
    // once the cipher is on), taking them away from the packet split.
    PacketBytes ReadAll(int steps);

    // The server's side of the handshake before the cipher: phase 1, a handshake with delta 0
    // and its echo, the key agreement and its plain answer; the server's agreement is complete.
    bool RunKeyAgreement();
    // The same, then 0xFA with the cipher on.
    bool RunHandshake();

protected:
    // Steps the client until bytes arrived (taken into the core) or the steps ran out; false
    // when the client closed the connection.
    bool ReadInto(int steps);
    // The key agreement once the handshake is answered: the server's public data out, the
    // client's 0xFB in; the server's agreement is complete.
    bool AgreeKeys();

private:
    FakePeer m_peer;
    GameServerCore m_core;
    Step m_clientStep;
};

}  // namespace testsupport
