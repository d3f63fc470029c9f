/*
 * Implements the mark driver on top of the game-server fake: it registers the client's mark
 * messages with the shared core, runs the mark login up to the enciphered session, answers
 * requests from a MarkServerBook, and builds and reads each mark message. RunMarkLogin comes
 * first, since it turns on the cipher that every later Send and Expect pass through. Serve pulls
 * whole packets from the core, reading more from the peer when none is complete, and hands each
 * one to Answer. Answer reads the request with a Read function and replies with a builder. Each
 * builder computes its stated size and passes it to a Stating variant, so tests can also state
 * wrong sizes.
 */
#include "tests/support/FakeMarkServer.h"

#include "engine/base/Hash.h"
#include "platform/os/ByteReader.h"

namespace testsupport {

namespace {

void AppendBytes(PacketBytes& bytes, const PacketBytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

// The header byte, a u32 guild id and the 768 pixel bytes; ReadMarkUpload checks for 773 - 5 = 768
// bytes after the id.
constexpr size_t kMarkUploadSize = 773;

}  // namespace

MarkServerDriver::MarkServerDriver(Step clientStep) : GameServerDriver(std::move(clientStep)) {
    AddClientPackets(Core());
}

void MarkServerDriver::AddClientPackets(GameServerCore& core) {
    // The fixed sizes include the header byte. The block request is 2 + 4 * 80 = 322 bytes:
    // header, image index and one u32 CRC per block.
    core.AddClientPacket(0x64, 9, ClientSequence::Never);
    core.AddClientPacket(0x68, 1, ClientSequence::Never);
    core.AddClientPacket(0x65, 2 + 4 * kBlockCount, ClientSequence::Never);
    core.AddClientPacket(0x71, 13, ClientSequence::Never);
    core.AddClientPacket(0x66, kMarkUploadSize, ClientSequence::Never);
    // The symbol upload's head of 7 is header, u16 total and u32 guild id; 0xFFFF is the most a
    // u16 total can state.
    core.AddVariableClientPacket(0x70, 7, 0xFFFF, ClientSequence::Never);
}

bool MarkServerDriver::RunMarkLogin(MarkLogin& login) {
    ClientPacket packet;
    // Here the client answers the handshake with its mark login, so the driver sends phase and
    // handshake itself and reads the login before agreeing keys.
    if (!Send(GameServerCore::Phase(1)) || !Send(GameServerCore::Handshake(7, 1000, 0))) return false;
    if (!Expect(packet) || !ReadLogin(packet, login)) return false;
    if (!AgreeKeys()) return false;
    if (!Send(GameServerCore::KeyAgreementCompleted())) return false;
    // The completion packet is sent before the cipher is turned on, so it goes out plain;
    // everything after it is enciphered in both directions.
    return Core().ActivateCipher();
}

bool MarkServerDriver::Serve(MarkServerBook& book, int idleSteps) {
    // idle counts consecutive turns in which no packet was answered and no byte arrived. With
    // idleSteps 3, three quiet reads in a row end the loop with true.
    for (int idle = 0; idle < idleSteps;) {
        ClientPacket packet;
        if (Core().NextPacket(packet)) {
            if (!Answer(book, packet)) return false;
            idle = 0;
            continue;
        }
        // After a core error NextPacket takes nothing more, so serving stops rather than spinning.
        if (!Core().Error().empty()) return false;
        const size_t before = Core().PendingBytes();
        if (!ReadInto(1)) {
            // The client closed: what it sent before still counts.
            while (Core().NextPacket(packet))
                if (!Answer(book, packet)) return false;
            return Core().Error().empty();
        }
        // Any new byte resets the count, even one that only extends an incomplete packet.
        idle = Core().PendingBytes() == before ? idle + 1 : 0;
    }
    return true;
}

// False on an unknown header, a message that does not read back, or a failed send; true when no
// reply is due.
bool MarkServerDriver::Answer(MarkServerBook& book, const ClientPacket& packet) {
    switch (packet.header) {
        case 0x68:
            return Send(MarkIndex(book.index));
        case 0x65: {
            BlockRequest request;
            if (!ReadBlockRequest(packet, request)) return false;
            std::vector<MarkBlockRecord> changed;
            // operator[] gives an empty list for an unknown image, so the reply then carries zero
            // blocks. A block goes out only when its index is below 80 and the client's CRC
            // differs: a client listing 0 for block 3 while the book holds another CRC gets block
            // 3.
            for (const MarkBlockRecord& block : book.blocks[request.imageIndex])
                if (block.index < kBlockCount && request.crcs[block.index] != block.crc) changed.push_back(block);
            return Send(MarkBlocks(request.imageIndex, changed));
        }
        case 0x71: {
            SymbolRequest request;
            if (!ReadSymbolRequest(packet, request)) return false;
            const auto found = book.symbols.find(request.guildID);
            // An unknown guild gets no reply at all.
            if (found == book.symbols.end()) return true;
            const PacketBytes& file = found->second;
            // A matching size and CRC32 mean the client's copy is current, so nothing is sent.
            if (request.size == file.size() && request.crc == GetCRC32(file.data(), file.size())) return true;
            return Send(SymbolData(request.guildID, file));
        }
        case 0x66: {
            Upload upload;
            if (!ReadMarkUpload(packet, upload)) return false;
            // A later upload for the same guild replaces the earlier one.
            book.uploadedMarks[upload.guildID] = upload.bytes;
            return true;
        }
        case 0x70: {
            Upload upload;
            if (!ReadSymbolUpload(packet, upload)) return false;
            book.uploadedSymbols[upload.guildID] = upload.bytes;
            return true;
        }
        // The pong is accepted without a reply.
        case 0xFE:
            return true;
        default:
            return false;
    }
}

// --- Server messages ---

PacketBytes MarkServerDriver::MarkIndex(const std::vector<std::pair<uint16_t, uint16_t>>& entries) {
    PacketBytes body;
    for (const auto& [guildID, markID] : entries) {
        GameServerCore::Append16(body, guildID);
        GameServerCore::Append16(body, markID);
    }
    // 7 is header + u32 size + u16 count, plus 4 bytes per entry; two entries give 15.
    return MarkIndexStating(static_cast<uint32_t>(7 + body.size()), static_cast<uint16_t>(entries.size()), body);
}

PacketBytes MarkServerDriver::MarkIndexStating(uint32_t totalSize, uint16_t count, const PacketBytes& body) {
    PacketBytes bytes{0x66};
    GameServerCore::Append32(bytes, totalSize);
    GameServerCore::Append16(bytes, count);
    AppendBytes(bytes, body);
    return bytes;
}

PacketBytes MarkServerDriver::MarkBlocks(uint8_t imageIndex, const std::vector<MarkBlockRecord>& blocks) {
    PacketBytes body;
    for (const MarkBlockRecord& block : blocks) {
        body.push_back(block.index);
        GameServerCore::Append32(body, static_cast<uint32_t>(block.compressed.size()));
        AppendBytes(body, block.compressed);
    }
    // 10 is header + u32 size + image index + u32 count; each block adds 1 + 4 + its compressed
    // length.
    return MarkBlocksStating(static_cast<uint32_t>(10 + body.size()), imageIndex, static_cast<uint32_t>(blocks.size()),
                             body);
}

PacketBytes MarkServerDriver::MarkBlocksStating(uint32_t totalSize, uint8_t imageIndex, uint32_t blockCount,
                                                const PacketBytes& body) {
    PacketBytes bytes{0x64};
    GameServerCore::Append32(bytes, totalSize);
    bytes.push_back(imageIndex);
    GameServerCore::Append32(bytes, blockCount);
    AppendBytes(bytes, body);
    return bytes;
}

PacketBytes MarkServerDriver::SymbolData(uint32_t guildID, const PacketBytes& file) {
    // 7 is header + u16 size + u32 guild id; a 100-byte file gives 107.
    return SymbolDataStating(static_cast<uint16_t>(7 + file.size()), guildID, file);
}

PacketBytes MarkServerDriver::SymbolDataStating(uint16_t totalSize, uint32_t guildID, const PacketBytes& file) {
    PacketBytes bytes{0x85};
    GameServerCore::Append16(bytes, totalSize);
    GameServerCore::Append32(bytes, guildID);
    AppendBytes(bytes, file);
    return bytes;
}

// --- Client messages ---

bool MarkServerDriver::ReadLogin(const ClientPacket& packet, MarkLogin& login) {
    CByteReader reader(packet.bytes.data(), packet.bytes.size());
    return packet.header == 0x64 && reader.Skip(1) && reader.ReadU32(login.handle) && reader.ReadU32(login.randomKey);
}

bool MarkServerDriver::ReadBlockRequest(const ClientPacket& packet, BlockRequest& request) {
    CByteReader reader(packet.bytes.data(), packet.bytes.size());
    if (packet.header != 0x65 || !reader.Skip(1) || !reader.ReadU8(request.imageIndex)) return false;
    // Sized to exactly 80 before reading, so a reused request holds no leftover CRCs.
    request.crcs.assign(kBlockCount, 0);
    for (uint32_t& crc : request.crcs)
        if (!reader.ReadU32(crc)) return false;
    return true;
}

bool MarkServerDriver::ReadSymbolRequest(const ClientPacket& packet, SymbolRequest& request) {
    CByteReader reader(packet.bytes.data(), packet.bytes.size());
    return packet.header == 0x71 && reader.Skip(1) && reader.ReadU32(request.guildID) && reader.ReadU32(request.crc) &&
           reader.ReadU32(request.size);
}

bool MarkServerDriver::ReadMarkUpload(const ClientPacket& packet, Upload& upload) {
    CByteReader reader(packet.bytes.data(), packet.bytes.size());
    if (packet.header != 0x66 || !reader.Skip(1) || !reader.ReadU32(upload.guildID)) return false;
    // Everything after the guild id is taken as the pixels.
    upload.bytes.assign(reader.Current(), reader.Current() + reader.Remaining());
    return upload.bytes.size() == kMarkUploadSize - 5;
}

bool MarkServerDriver::ReadSymbolUpload(const ClientPacket& packet, Upload& upload) {
    CByteReader reader(packet.bytes.data(), packet.bytes.size());
    uint16_t total = 0;
    if (packet.header != 0x70 || !reader.Skip(1) || !reader.ReadU16(total) || !reader.ReadU32(upload.guildID))
        return false;
    upload.bytes.assign(reader.Current(), reader.Current() + reader.Remaining());
    // The stated total is compared with the whole packet's length, header included.
    return total == packet.bytes.size();
}

}  // namespace testsupport
