#pragma once
// The game stream as protocol tests drive it: its protected handlers and account slots opened,
// its buffers sized, and input handed in without a socket through the stream's feed.
#include <cstdint>
#include <vector>

#include "client/protocol/PythonNetworkStream.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"

namespace protocoltest {

class TestNetworkStream : public CPythonNetworkStream {
public:
    using CPythonNetworkStream::m_accountSlots;
    using CPythonNetworkStream::m_empireID;
    using CPythonNetworkStream::RecvHandshakeOKPacket;
    using CPythonNetworkStream::RecvHandshakePacket;

    explicit TestNetworkStream(size_t recvBufferSize = 4096, size_t sendBufferSize = 4096) {
        SetRecvBufferSize(recvBufferSize);
        SetSendBufferSize(sendBufferSize);
    }
    bool Feed(const std::vector<uint8_t>& bytes) { return FeedReceived(bytes.data(), bytes.size()); }
};

// Whether the quit message was posted (taking the queue's messages).
inline bool QuitPosted() {
    window::MSG message;
    bool quit = false;
    while (window::PeekMessage(&message, true)) quit = quit || message.message == WM_QUIT;
    return quit;
}

}  // namespace protocoltest
