/*
 * Runs a one-shot channel status query. AddChannel fills the channel list, Request connects to the
 * first channel's host and port and sends one header byte, and each Update pumps the stream and
 * tries to parse the reply. The reply's entries are matched to channels by port and each match is
 * reported to the script handler. After a whole reply, a refused count or a failed send, the list
 * is cleared and the connection dropped, so each query needs its channels added again.
 */
#include "client/protocol/ServerStateChecker.h"

#include "engine/base/Log.h"
#include "engine/script/PythonCall.h"
#include "platform/os/ByteReader.h"

namespace {

constexpr uint8_t kRequestHeader = 0xCE;
constexpr uint8_t kReplyHeader = 0xD2;
constexpr size_t kReplyHeadSize = 5;  // header, count (i32)
constexpr size_t kEntrySize = 3;      // port (i16), state (u8)

}  // namespace

CServerStateChecker::CServerStateChecker() { Initialize(); }

// Drops the connection before the stream is destroyed.
CServerStateChecker::~CServerStateChecker() { Initialize(); }

void CServerStateChecker::AddChannel(int channel, const char* host, int port) {
    // A null host is kept as an empty string.
    m_channels.push_back(SChannel{channel, host ? host : "", port});
}

void CServerStateChecker::Notify(int channel, int state) {
    RunObjectMethod(m_handler.Get(), "NotifyChannelState", BuildIntArgs(channel, state));
}

void CServerStateChecker::NotifyAllUnreachable() {
    for (const SChannel& entry : m_channels) Notify(entry.channel, 0);
}

void CServerStateChecker::Request() {
    if (m_channels.empty()) return;
    // Every channel shares the first channel's endpoint; on a failed connect the channel list is
    // kept.
    if (!m_stream.ConnectToHost(m_channels.front().host.c_str(), m_channels.front().port)) {
        NotifyAllUnreachable();
        return;
    }
    m_stream.ClearRecvBuffer();
    m_stream.SetRecvBufferSize(kBufferSize);
    m_stream.SetSendBufferSize(kBufferSize);
    // A failed send resets the checker after reporting.
    if (!m_stream.Send(1, &kRequestHeader)) {
        NotifyAllUnreachable();
        Initialize();
    }
}

void CServerStateChecker::Update() {
    m_stream.Process();
    ReadReply();
}

void CServerStateChecker::ReadReply() {
    if (!m_stream.HasRecvBytes(1)) return;
    uint8_t head[kReplyHeadSize];
    m_stream.Peek(1, head);
    // Bytes that are not the reply header are dropped one at a time, so the stream resynchronizes
    // on the next 0xD2.
    if (head[0] != kReplyHeader) {
        m_stream.SkipRecvBytes(1);
        return;
    }
    // Waits until the whole five-byte head is buffered.
    if (!m_stream.Peek(sizeof head, head)) return;
    const int32_t count = static_cast<int32_t>(LoadLE32(head + 1));
    // (1024 - 5) / 3 = 339 entries at most; a larger count could never arrive in the buffer.
    constexpr int32_t kMaxEntries = static_cast<int32_t>((kBufferSize - kReplyHeadSize) / kEntrySize);
    if (count < 0 || count > kMaxEntries) {
        TraceError("CServerStateChecker::Update: refused reply [count %d]", count);
        Initialize();
        return;
    }
    // For count 2 the reply is 5 + 3 x 2 = 11 bytes.
    const size_t size = kReplyHeadSize + kEntrySize * static_cast<size_t>(count);
    // A partial reply stays buffered and is retried on a later Update.
    if (!m_stream.HasRecvBytes(size)) return;
    std::vector<uint8_t> reply(size);
    m_stream.Recv(size, reply.data());
    CByteReader reader(reply.data() + kReplyHeadSize, size - kReplyHeadSize);
    for (int32_t i = 0; i < count; ++i) {
        int16_t port = 0;
        uint8_t state = 0;
        reader.ReadI16(port);
        reader.ReadU8(state);
        for (const SChannel& entry : m_channels) {
            // The port on the wire is a signed 16-bit value, so the channel's port is truncated
            // the same way: 40000 matches -25536.
            if (static_cast<int16_t>(entry.port) != port) continue;
            Notify(entry.channel, state);
            // Only the first channel with a matching port is reported.
            break;
        }
    }
    Initialize();
}

void CServerStateChecker::Initialize() {
    m_channels.clear();
    m_stream.Disconnect();
}
