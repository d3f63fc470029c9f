#pragma once
// A fake guild-mark server, written from the mark service's message table, over the game
// server's fake core (handshake, key agreement, session cipher) on a FakePeer. No test
// framework: the sample server builds on it as well.
// - MarkServerDriver: scripted (send this, expect that client message), stepping the client.
//   It knows the client's mark login 0x64 (9), index request 0x68 (1), block request 0x65
//   (322), symbol request 0x71 (13), mark upload 0x66 (773) and symbol upload 0x70 (stated
//   size, head 7), none of them followed by a sequence byte.
// - MarkServerBook: what a server holds (the mark index, compressed blocks per image, symbol
//   files, the uploads it took); MarkServerDriver::Serve answers a client from it.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "tests/support/FakeGameServer.h"

namespace testsupport {

struct MarkBlockRecord {
    uint8_t index = 0;
    uint32_t crc = 0;  // of the raw block, as the client's request lists it
    PacketBytes compressed;
};

struct MarkServerBook {
    std::vector<std::pair<uint16_t, uint16_t>> index;        // guild id, mark id
    std::map<uint8_t, std::vector<MarkBlockRecord>> blocks;  // by image index
    std::map<uint32_t, PacketBytes> symbols;                 // by guild id
    // Taken uploads: the mark pixels (768 bytes) and the symbol files, by guild id.
    std::map<uint32_t, PacketBytes> uploadedMarks;
    std::map<uint32_t, PacketBytes> uploadedSymbols;
};

// The fields of the client's messages.
struct MarkLogin {
    uint32_t handle = 0;
    uint32_t randomKey = 0;
};
struct BlockRequest {
    uint8_t imageIndex = 0;
    std::vector<uint32_t> crcs;  // 80
};
struct SymbolRequest {
    uint32_t guildID = 0;
    uint32_t crc = 0;
    uint32_t size = 0;
};
struct Upload {
    uint32_t guildID = 0;
    PacketBytes bytes;  // the mark pixels or the symbol file
};

class MarkServerDriver : public GameServerDriver {
public:
    static constexpr uint32_t kBlockCount = 80;

    explicit MarkServerDriver(Step clientStep);

    // The client's mark messages above, for a core that serves them.
    static void AddClientPackets(GameServerCore& core);

    // Phase 1, the handshake, the client's mark login, the key agreement and 0xFA: from here on
    // the session is enciphered. The login's fields go to login.
    bool RunMarkLogin(MarkLogin& login);
    // The phase that starts the client's work.
    bool StartWork() { return Send(GameServerCore::Phase(2)); }
    // Answers the client's requests from the book until it closes the connection or nothing
    // arrives for the given number of steps; false on a message the server does not know.
    bool Serve(MarkServerBook& book, int idleSteps);

    // Server messages; the stated sizes are computed unless a test states its own.
    static PacketBytes MarkIndex(const std::vector<std::pair<uint16_t, uint16_t>>& entries);
    static PacketBytes MarkIndexStating(uint32_t totalSize, uint16_t count, const PacketBytes& body);
    static PacketBytes MarkBlocks(uint8_t imageIndex, const std::vector<MarkBlockRecord>& blocks);
    static PacketBytes MarkBlocksStating(uint32_t totalSize, uint8_t imageIndex, uint32_t blockCount,
                                         const PacketBytes& body);
    static PacketBytes SymbolData(uint32_t guildID, const PacketBytes& file);
    static PacketBytes SymbolDataStating(uint16_t totalSize, uint32_t guildID, const PacketBytes& file);

    // Client messages read back; false when the packet is not that message.
    static bool ReadLogin(const ClientPacket& packet, MarkLogin& login);
    static bool ReadBlockRequest(const ClientPacket& packet, BlockRequest& request);
    static bool ReadSymbolRequest(const ClientPacket& packet, SymbolRequest& request);
    static bool ReadMarkUpload(const ClientPacket& packet, Upload& upload);
    static bool ReadSymbolUpload(const ClientPacket& packet, Upload& upload);

private:
    bool Answer(MarkServerBook& book, const ClientPacket& packet);
};

}  // namespace testsupport
