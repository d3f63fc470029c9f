/*
 * One upload runs over its own connection. A start resets the fields, sizes the buffers, begins
 * the connect and loads the file into m_mark or m_symbol; OnConnectSuccess later enters the login
 * state. Each Process frame then walks the login chain, whose phase step sends the upload. Any
 * failed step or unusable file resets the fields and closes the socket.
 */
#include "client/protocol/GuildMarkUploader.h"

#include <cstring>
#include <iterator>

#include "client/protocol/GuildMarkProtocol.h"
#include "client/protocol/PacketView.h"
#include "client/protocol/ProtocolHeaders.h"
#include "engine/base/Log.h"
#include "platform/d3d8/ImageFile.h"
#include "platform/os/File.h"

CGuildMarkUploader::CGuildMarkUploader() {
    SetRecvBufferSize(kBufferSize);
    SetSendBufferSize(kBufferSize);
}

CGuildMarkUploader::~CGuildMarkUploader() { CNetworkStream::Disconnect(); }

// The socket is left alone, so callers that mean to close it call Disconnect next; shrink_to_fit
// gives back the symbol's memory.
void CGuildMarkUploader::ResetConnection() {
    m_state = STATE_OFFLINE;
    m_handle = 0;
    m_randomKey = 0;
    m_guildID = 0;
    m_symbol.clear();
    m_symbol.shrink_to_fit();
}

bool CGuildMarkUploader::__Connect(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey,
                                   uint32_t guildID, EWork work, size_t sendBufferSize, uint32_t& error) {
    ResetConnection();
    SetRecvBufferSize(kBufferSize);
    // The symbol start passes 65536, so a symbol packet of up to 0xFFFF bytes can be queued whole.
    SetSendBufferSize(sendBufferSize);
    if (!Connect(address, kConnectLimitSeconds)) {
        error = ERROR_CONNECT;
        return false;
    }
    // The ids are stored only once the connect has started; the login and upload packets read them
    // later.
    m_handle = handle;
    m_randomKey = randomKey;
    m_guildID = guildID;
    m_work = work;
    return true;
}

bool CGuildMarkUploader::ConnectForMarkUpload(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey,
                                              uint32_t guildID, const char* fileName, uint32_t& error) {
    if (!__Connect(address, handle, randomKey, guildID, WORK_MARK, kBufferSize, error)) return false;
    if (__LoadMark(fileName, error)) return true;
    // The connection would otherwise go on and send whatever the mark buffer held before.
    ResetConnection();
    CNetworkStream::Disconnect();
    return false;
}

bool CGuildMarkUploader::ConnectForSymbolUpload(const CNetworkAddress& address, uint32_t handle, uint32_t randomKey,
                                                uint32_t guildID, const char* fileName, uint32_t& error) {
    if (!__Connect(address, handle, randomKey, guildID, WORK_SYMBOL, kSymbolSendBufferSize, error)) return false;
    if (__LoadSymbol(fileName, error)) return true;
    ResetConnection();
    CNetworkStream::Disconnect();
    return false;
}

// --- Upload files ---

bool CGuildMarkUploader::__LoadImageFile(const char* fileName, uint32_t width, uint32_t height,
                                         std::vector<uint8_t>& bytes, std::vector<uint32_t>* pixels,
                                         uint32_t& error) const {
    // ERROR_LOAD covers every early exit; only the size checks replace it, and success clears it.
    error = ERROR_LOAD;
    os::File file;
    uint64_t size = 0;
    // The size is checked before the buffer is resized, so a file over 4 MiB is never read into
    // memory.
    if (!fileName || !file.Open(fileName, os::FileAccess::Read, os::FileCreation::OpenExisting) ||
        !file.GetSize(size) || size > kMaxFileSize) {
        TraceError("CGuildMarkUploader: cannot read %s", fileName ? fileName : "");
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    // An empty file skips the read and goes straight to the decoder with no bytes.
    if (!bytes.empty() && !file.ReadAt(bytes.data(), bytes.size(), 0)) {
        TraceError("CGuildMarkUploader: cannot read %s", fileName);
        return false;
    }
    DecodedImage image;
    std::string why;
    if (!DecodeImageFile(bytes.data(), bytes.size(), &image, &why)) {
        TraceError("CGuildMarkUploader: %s is no image (%s)", fileName, why.c_str());
        return false;
    }
    if (image.width != width) {
        error = ERROR_WIDTH;
        return false;
    }
    if (image.height != height) {
        error = ERROR_HEIGHT;
        return false;
    }
    if (pixels) pixels->assign(image.pixels.begin(), image.pixels.end());
    error = ERROR_NONE;
    return true;
}

bool CGuildMarkUploader::__LoadMark(const char* fileName, uint32_t& error) {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> pixels;
    if (!__LoadImageFile(fileName, kMarkWidth, kMarkHeight, bytes, &pixels, error)) return false;
    // ARGB words to blue, green, red, alpha bytes, top row first.
    uint8_t* out = m_mark;
    // Each 32-bit pixel becomes four bytes, low byte first: 0x80FF2010 is written as 10 20 FF 80.
    for (uint32_t argb : pixels) {
        *out++ = static_cast<uint8_t>(argb);
        *out++ = static_cast<uint8_t>(argb >> 8);
        *out++ = static_cast<uint8_t>(argb >> 16);
        *out++ = static_cast<uint8_t>(argb >> 24);
    }
    return true;
}

bool CGuildMarkUploader::__LoadSymbol(const char* fileName, uint32_t& error) {
    // The bytes that were checked are the bytes uploaded: the file is read once.
    std::vector<uint8_t> bytes;
    if (!__LoadImageFile(fileName, kSymbolWidth, kSymbolHeight, bytes, nullptr, error)) return false;
    // On failure m_symbol stays empty, because __Connect already cleared it.
    m_symbol = std::move(bytes);
    return true;
}

// --- The chain ---

void CGuildMarkUploader::Process() {
    CNetworkStream::Process();
    if (!__StateProcess()) {
        ResetConnection();
        CNetworkStream::Disconnect();
    }
}

bool CGuildMarkUploader::__StateProcess() { return m_state == STATE_LOGIN ? __LoginState_Process() : true; }

bool CGuildMarkUploader::__LoginState_Process() {
    using Handler = bool (CGuildMarkUploader::*)();
    struct SStep {
        uint8_t header;
        size_t size;
        Handler handler;
    };
    // Steps run in this order, once per frame. A packet whose step has already passed waits for
    // the next frame. A handshake queued behind a phase is read in the same frame, but a phase
    // queued behind a handshake waits.
    static constexpr SStep kChain[] = {
        {HEADER_MARK_GC_PHASE, 2, &CGuildMarkUploader::__LoginState_RecvPhase},
        {HEADER_MARK_GC_HANDSHAKE, kHandshakePacketSize, &CGuildMarkUploader::__LoginState_RecvHandshake},
        {HEADER_MARK_GC_PING, 1, &CGuildMarkUploader::__LoginState_RecvPing},
        {HEADER_MARK_GC_KEY_AGREEMENT, kKeyAgreementPacketSize, &CGuildMarkUploader::__LoginState_RecvKeyAgreement},
        {HEADER_MARK_GC_KEY_AGREEMENT_COMPLETED, 4, &CGuildMarkUploader::__LoginState_RecvKeyAgreementCompleted},
    };
    uint8_t header = 0;
    for (const SStep& step : kChain) {
        if (m_state != STATE_LOGIN) return true;  // a finished upload reads nothing more
        // A step runs only when the front header is its own and its whole fixed size has arrived;
        // otherwise it is passed over for this frame.
        if (!Peek(1, &header) || header != step.header || !HasRecvBytes(step.size)) continue;
        if (!(this->*step.handler)()) return false;
    }
    if (m_state != STATE_LOGIN || !Peek(1, &header)) return true;
    // The server's filler byte of an enciphered session.
    if (header == 0 && IsCipherActive()) return SkipRecvBytes(1);
    // A header outside the chain would block everything behind it for good.
    for (const SStep& step : kChain)
        if (step.header == header) return true;
    // Only a header the chain does not name gets here. A known header is short of bytes or its
    // step has passed, and it waits.
    TraceError("CGuildMarkUploader::__LoginState_Process: unknown header %u", header);
    return false;
}

bool CGuildMarkUploader::__LoginState_RecvHandshake() { return RecvMarkHandshake(*this, m_handle, m_randomKey); }

bool CGuildMarkUploader::__LoginState_RecvPing() { return RecvMarkPing(*this); }

bool CGuildMarkUploader::__LoginState_RecvKeyAgreement() {
    // Besides any close done inside the key-agreement answer, the upload is cleared here at once;
    // Process then resets and closes as for any failed step.
    if (RecvMarkKeyAgreement(*this, "CGuildMarkUploader::__LoginState_RecvKeyAgreement")) return true;
    ResetConnection();
    return false;
}

bool CGuildMarkUploader::__LoginState_RecvKeyAgreementCompleted() { return RecvMarkKeyAgreementCompleted(*this); }

bool CGuildMarkUploader::__LoginState_RecvPhase() {
    uint8_t phase = 0;
    if (!RecvMarkPhase(*this, phase)) return false;
    if (phase != kMarkWorkPhase) return true;
    if (m_work == WORK_MARK) {
        CPacketWriter upload(HEADER_MARK_CG_UPLOAD);
        // 773 bytes: header, guild id and the 768 mark bytes, within the 1024-byte send buffer.
        upload.U32(m_guildID).Bytes(m_mark, sizeof m_mark);
        return SendPacket(*this, upload, ESequence::Without);
    }
    if (m_symbol.empty()) return false;
    // The 7 head bytes are the header, the 16-bit total and the guild id; a 3000-byte file gives a
    // total of 3007.
    const size_t total = kSymbolHeadSize + m_symbol.size();
    // The total must fit its 16-bit field and the whole packet must fit the send buffer. Both are
    // checked before anything is queued, so a head never goes out without its body.
    if (total > 0xFFFF || !CanSend(total)) {
        TraceError("CGuildMarkUploader::__LoginState_RecvPhase: symbol of %zu bytes does not fit", m_symbol.size());
        return false;
    }
    CPacketWriter head(HEADER_MARK_CG_SYMBOL_UPLOAD);
    head.U16(static_cast<uint16_t>(total)).U32(m_guildID);
    if (!SendPacket(*this, head, ESequence::Without) || !Send(m_symbol.size(), m_symbol.data())) return false;
    FlushSendBuffer();
    m_state = STATE_COMPLETE;
    ResetConnection();
    return true;
}
