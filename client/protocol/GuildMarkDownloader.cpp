/*
 * Downloads guild mark images or guild symbol files over a connection of its own. A connect call
 * records the handle, random key, work and guild ids, and the state becomes login once the stream
 * connects. Each Process runs the stream, then reads at most one packet: it peeks the header,
 * waits for the size GetMessageSize gives and dispatches. The work phase starts the chosen work:
 * for marks, an index request and then one block request per image, each answered by a block
 * message, with m_imageCounter carrying the image across; for symbols, one request per guild, with
 * each reply written to disk.
 */
#include "client/protocol/GuildMarkDownloader.h"

#include <string>

#include "client/base/FrontEndGlobals.h"
#include "client/character/PythonCharacterManager.h"
#include "client/features/GuildMarkImage.h"
#include "client/features/GuildMarkManager.h"
#include "client/protocol/GuildMarkProtocol.h"
#include "client/protocol/PacketView.h"
#include "engine/base/Hash.h"
#include "engine/base/InstallationFiles.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "platform/os/ByteReader.h"
#include "platform/os/File.h"
#include "platform/os/HeldFolder.h"

namespace {

// The whole size of a message of the header, or its head when the size is stated inside; 0 for
// a header the downloader does not know.
size_t GetMessageSize(uint8_t header) {
    // For the block, index and symbol messages these sizes cover only the head; __TakeMessage then
    // waits for the stated total.
    switch (header) {
        case HEADER_MARK_GC_PING:
        case HEADER_MARK_GC_BLOCK_REQUEST:
            return 1;
        case HEADER_MARK_GC_BLOCK:
            return kMarkBlockHeadSize;
        case HEADER_MARK_GC_INDEX:
        case HEADER_MARK_GC_SYMBOL:
            return 7;
        case HEADER_MARK_GC_KEY_AGREEMENT_COMPLETED:
            return 4;
        case HEADER_MARK_GC_KEY_AGREEMENT:
            return 261;
        case HEADER_MARK_GC_PHASE:
            return 2;
        case HEADER_MARK_GC_HANDSHAKE:
            return 13;
        default:
            return 0;
    }
}

// A name from the front end in the installation's normal form.
std::string ToDiskName(std::string name) {
    // Only ASCII capitals are lowered and backslashes become slashes, so "Symbol\A.JPG" turns into
    // "symbol/a.jpg".
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '\\') c = '/';
    }
    return name;
}

}  // namespace

CGuildMarkDownloader::CGuildMarkDownloader() {
    SetRecvBufferSize(kRecvBufferSize);
    SetSendBufferSize(kSendBufferSize);
    __Initialize();
}

CGuildMarkDownloader::~CGuildMarkDownloader() { CNetworkStream::Disconnect(); }

void CGuildMarkDownloader::__Initialize() {
    // Resets the per-connection state but keeps m_folder and m_message; it runs before each
    // connect, on every disconnect path and after a failed frame.
    m_state = STATE_OFFLINE;
    m_imageCounter = 0;
    m_handle = 0;
    m_randomKey = 0;
    m_work = WORK_NONE;
    m_guildIDs.clear();
}

bool CGuildMarkDownloader::__Connect(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey, EWork work,
                                     const std::vector<uint32_t>& guildIDs) {
    // The reset comes first so that an earlier connection's counter and guild list cannot leak in;
    // the state stays offline until OnConnectSuccess.
    __Initialize();
    m_guildIDs = guildIDs;
    m_handle = handle;
    m_randomKey = randomKey;
    m_work = work;
    return Connect(address, kConnectLimitSeconds);
}

bool CGuildMarkDownloader::ConnectForMarks(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey) {
    return __Connect(address, handle, randomKey, WORK_MARK, {});
}

bool CGuildMarkDownloader::ConnectForSymbols(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey,
                                             const std::vector<uint32_t>& guildIDs) {
    return __Connect(address, handle, randomKey, WORK_SYMBOL, guildIDs);
}

void CGuildMarkDownloader::Process() {
    // The stream's step runs first so that bytes which arrived this frame are seen; a false state
    // step, which the complete state always gives, resets and closes.
    CNetworkStream::Process();
    if (!__StateProcess()) {
        __Initialize();
        CNetworkStream::Disconnect();
    }
}

bool CGuildMarkDownloader::__StateProcess() {
    switch (m_state) {
        case STATE_LOGIN:
            return __LoginState_Process();
        case STATE_COMPLETE:
            return false;
        default:
            return true;
    }
}

void CGuildMarkDownloader::__SetCompleteState() {
    m_state = STATE_COMPLETE;
    if (CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr())
        characters->RefreshAllGuildMarks();
}

bool CGuildMarkDownloader::__LoginState_Process() {
    uint8_t header = 0;
    if (!Peek(1, &header)) return true;
    // With the cipher on, a lone 0 header byte is dropped, and that ends this frame's step.
    if (header == 0 && IsCipherActive()) return SkipRecvBytes(1);
    const size_t size = GetMessageSize(header);
    // An unknown header cannot be framed, so the false result closes the connection.
    if (size == 0) {
        TraceError("CGuildMarkDownloader::__LoginState_Process: unknown header %u", header);
        return false;
    }
    // Nothing is consumed until the head is buffered, so a split packet is retried whole on a
    // later frame.
    if (!HasRecvBytes(size)) return true;
    switch (header) {
        case HEADER_MARK_GC_HANDSHAKE:
            return __LoginState_RecvHandshake();
        case HEADER_MARK_GC_KEY_AGREEMENT:
            return __LoginState_RecvKeyAgreement();
        case HEADER_MARK_GC_KEY_AGREEMENT_COMPLETED:
            return __LoginState_RecvKeyAgreementCompleted();
        case HEADER_MARK_GC_PING:
            return __LoginState_RecvPing();
        case HEADER_MARK_GC_PHASE:
            return __LoginState_RecvPhase();
        case HEADER_MARK_GC_INDEX:
            return __LoginState_RecvMarkIndex();
        case HEADER_MARK_GC_BLOCK:
            return __LoginState_RecvMarkBlock();
        case HEADER_MARK_GC_SYMBOL:
            return __LoginState_RecvSymbolData();
        default:
            // A server 0x65 carries nothing: consumed, so it cannot stall what follows.
            return SkipRecvBytes(1);
    }
}

// --- Handshake ---
// A reply that does not fit the send buffer is not sent (the server gives up in time); only a
// failed key agreement or cipher switch ends the connection here.

bool CGuildMarkDownloader::__LoginState_RecvHandshake() {
    RecvMarkHandshake(*this, m_handle, m_randomKey);
    return true;
}

bool CGuildMarkDownloader::__LoginState_RecvPing() {
    RecvMarkPing(*this);
    return true;
}

bool CGuildMarkDownloader::__LoginState_RecvKeyAgreement() {
    return RecvMarkKeyAgreement(*this, "CGuildMarkDownloader::__LoginState_RecvKeyAgreement");
}

bool CGuildMarkDownloader::__LoginState_RecvKeyAgreementCompleted() { return RecvMarkKeyAgreementCompleted(*this); }

bool CGuildMarkDownloader::__LoginState_RecvPhase() {
    uint8_t phase = 0;
    // A failed read or any other phase is ignored and the connection stays open; only the work
    // phase sends, and the connection stays whatever the send answers.
    if (!RecvMarkPhase(*this, phase) || phase != kMarkWorkPhase) return true;
    if (m_work == WORK_MARK)
        __SendMarkIndexRequest();
    else if (m_work == WORK_SYMBOL)
        __SendSymbolRequests();
    return true;
}

// --- Requests ---

bool CGuildMarkDownloader::__SendMarkIndexRequest() {
    return SendPacket(*this, CPacketWriter(HEADER_MARK_CG_INDEX_REQUEST), ESequence::Without);
}

bool CGuildMarkDownloader::__SendBlockRequest() {
    uint32_t crcs[CGuildMarkImage::BLOCK_TOTAL_COUNT];
    CGuildMarkManager* marks = CGuildMarkManager::InstancePtr();
    // With no manager, or no CRC list for the current image, the download ends in the complete
    // state, which closes on the next frame.
    if (!marks || !marks->GetBlockCRCList(m_imageCounter, crcs)) {
        __SetCompleteState();
        return true;
    }
    CPacketWriter request(HEADER_MARK_CG_BLOCK_REQUEST);
    // The request is the header, a u8 image index, then each block's u32 CRC in order.
    request.U8(m_imageCounter);
    for (uint32_t crc : crcs) request.U32(crc);
    // The counter moves on before the send, so when the block reply arrives it already names the
    // next image to ask for.
    ++m_imageCounter;
    return SendPacket(*this, request, ESequence::Without);
}

bool CGuildMarkDownloader::__SendSymbolRequests() {
    const os::HeldFolder* folder = __GetFolder();
    // Each guild's request carries the local file's CRC and size, or 0 and 0 when the folder or
    // the file is missing or its size cannot be read.
    for (uint32_t guildID : m_guildIDs) {
        uint32_t crc = 0;
        uint64_t size = 0;
        os::File file;
        if (folder && folder->OpenFile(ToDiskName(GetGuildSymbolFileName(guildID)), file) && file.GetSize(size)) {
            crc = GetFileHandleCRC32(file);
        } else {
            size = 0;
        }
        CPacketWriter request(HEADER_MARK_CG_SYMBOL_REQUEST);
        request.U32(guildID).U32(crc).U32(static_cast<uint32_t>(size));
        if (!SendPacket(*this, request, ESequence::Without)) return false;
    }
    return true;
}

// --- Messages with a stated size ---

bool CGuildMarkDownloader::__TakeMessage(size_t headSize, size_t sizeBytes, bool& waiting) {
    uint8_t head[5] = {};
    waiting = true;
    if (!Peek(1 + sizeBytes, head)) return true;
    // The size sits at offset 1: with sizeBytes 2 and bytes 0x10 0x00 there, total is 16.
    const size_t total = sizeBytes == 2 ? LoadLE16(head + 1) : LoadLE32(head + 1);
    // A message the buffer can never hold would wait for ever; one shorter than its head
    // cannot be framed.
    if (total < headSize || total > GetRecvBufferCapacity()) {
        TraceError("CGuildMarkDownloader: message refused [header %u, size %zu]", head[0], total);
        return false;
    }
    if (!HasRecvBytes(total)) return true;
    waiting = false;
    // m_message is reused for every message; Recv consumes the whole message, header and size
    // included.
    m_message.resize(total);
    return Recv(total, m_message.data());
}

bool CGuildMarkDownloader::__LoginState_RecvMarkIndex() {
    bool waiting = false;
    if (!__TakeMessage(kMarkIndexHeadSize, 4, waiting)) return false;
    if (waiting) return true;
    // Layout: header, u32 total, u16 count, then count pairs of a u16 guild id and a u16 mark id.
    CByteReader message(m_message.data(), m_message.size());
    uint16_t count = 0;
    message.Skip(5);
    message.ReadU16(count);
    // The pairs must fill the rest exactly: a count of 3 needs 12 bytes, which makes a total of
    // 19.
    if (message.Remaining() != size_t{count} * 4) {
        TraceError("CGuildMarkDownloader::RecvMarkIndex: %u entries in %zu bytes", count, m_message.size());
        return false;
    }
    CGuildMarkManager* marks = CGuildMarkManager::InstancePtr();
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t guildID = 0, markID = 0;
        message.ReadU16(guildID);
        message.ReadU16(markID);
        if (marks) marks->AddMarkIDByGuildID(guildID, markID);
    }
    if (marks) marks->LoadMarkImages();
    m_imageCounter = 0;
    __SendBlockRequest();
    return true;
}

bool CGuildMarkDownloader::__LoginState_RecvMarkBlock() {
    bool waiting = false;
    if (!__TakeMessage(kMarkBlockHeadSize, 4, waiting)) return false;
    if (waiting) return true;
    // Layout: header, u32 total, u8 image index, u32 block count, then for each block a u8 index,
    // a u32 size and that many bytes.
    CByteReader message(m_message.data(), m_message.size());
    uint8_t imageIndex = 0;
    uint32_t blockCount = 0;
    message.Skip(5);
    message.ReadU8(imageIndex);
    message.ReadU32(blockCount);
    // Every block must lie inside the message, and the blocks must fill it: checked before any
    // block is used, so a refused message changes nothing.
    CByteReader walk = message;
    for (uint32_t i = 0; i < blockCount; ++i) {
        uint8_t blockIndex = 0;
        uint32_t size = 0;
        if (!walk.ReadU8(blockIndex) || !walk.ReadU32(size) || !walk.Skip(size)) {
            TraceError("CGuildMarkDownloader::RecvMarkBlock: block %u of %u outside the message", i, blockCount);
            return false;
        }
    }
    if (walk.Remaining() != 0) {
        TraceError("CGuildMarkDownloader::RecvMarkBlock: %zu bytes after %u blocks", walk.Remaining(), blockCount);
        return false;
    }
    CGuildMarkManager* marks = CGuildMarkManager::InstancePtr();
    for (uint32_t i = 0; i < blockCount; ++i) {
        uint8_t blockIndex = 0;
        uint32_t size = 0;
        message.ReadU8(blockIndex);
        message.ReadU32(size);
        // An oversized block is logged and passed over, and the other blocks are still saved.
        if (size >= kMaxBlockSize) {
            TraceError("RecvMarkBlock: data corrupted");
        } else if (marks) {
            marks->SaveBlockFromCompressedData(imageIndex, blockIndex, message.Current(), size);
        }
        message.Skip(size);
    }
    // The image is saved and reloaded only when the message brought at least one block.
    if (blockCount != 0 && marks) {
        marks->SaveMarkImage(imageIndex);
        // Marks on screen change at once.
        std::string fileName;
        CResourceManager* resources = CResourceManager::InstancePtr();
        if (resources && marks->GetMarkImageFilename(imageIndex, fileName)) {
            CResource* resource = resources->GetResourcePointer(fileName.c_str());
            if (resource && resource->IsType(CGraphicImage::Type())) resource->Reload();
        }
    }
    // m_imageCounter was already advanced by the last request, so this asks for the next image
    // while one remains; otherwise the download completes.
    if (marks && m_imageCounter < marks->GetMarkImageCount())
        __SendBlockRequest();
    else
        __SetCompleteState();
    return true;
}

// --- Symbols ---

const os::HeldFolder* CGuildMarkDownloader::__GetFolder() const {
    // A set m_folder wins over the installation's folder; a folder that is not open counts as
    // none, so requests carry 0 and saving logs an error.
    const os::HeldFolder* folder = m_folder ? m_folder : GetHeldProgramFolder();
    return folder && folder->IsOpen() ? folder : nullptr;
}

bool CGuildMarkDownloader::__LoginState_RecvSymbolData() {
    bool waiting = false;
    if (!__TakeMessage(kSymbolHeadSize, 2, waiting)) return false;
    if (waiting) return true;
    // The guild id follows the header and the two-byte size; __TakeMessage has already ensured
    // that the message is at least kSymbolHeadSize long, so the data size cannot underflow.
    const uint32_t guildID = LoadLE32(m_message.data() + 3);
    __SaveSymbol(guildID, m_message.data() + kSymbolHeadSize, m_message.size() - kSymbolHeadSize);
    return true;
}

void CGuildMarkDownloader::__SaveSymbol(uint32_t guildID, const uint8_t* data, size_t size) const {
    const std::string fileName = ToDiskName(GetGuildSymbolFileName(guildID));
    const os::HeldFolder* folder = __GetFolder();
    if (!folder) {
        TraceError("CGuildMarkDownloader::__SaveSymbol: no program folder [%s]", fileName.c_str());
        return;
    }
    // Every folder on the way, then the file; none of them may be a link.
    for (size_t slash = fileName.find('/'); slash != std::string::npos; slash = fileName.find('/', slash + 1))
        folder->MakeFolder(fileName.substr(0, slash));
    if (!folder->WriteFile(fileName, data, size))
        TraceError("CGuildMarkDownloader::__SaveSymbol: cannot write %s", fileName.c_str());
}
