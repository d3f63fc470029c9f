#pragma once
// The game stream as protocol tests drive it: its protected handlers and account slots opened,
// its buffers sized, and input handed in without a socket through the stream's feed.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "client/protocol/PythonNetworkStream.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "tests/support/FakeGameServer.h"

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

// A login script through the net module: recorders for the handler, the seven phase windows and
// the account connector, each call kept in `calls`; slot 0 is selected and the game entered once
// the map loads. A recorder's reaction answers for the call.
inline constexpr char kNetRecorderScript[] =
    "import net\n"
    "calls = []\n"
    "class Recorder(object):\n"
    "    def __init__(self, name, reactions=None):\n"
    "        self.name = name\n"
    "        self.reactions = reactions or {}\n"
    "    def __getattr__(self, method):\n"
    "        if method.startswith('__'): raise AttributeError(method)\n"
    "        def record(*args):\n"
    "            calls.append((self.name, method) + args)\n"
    "            if method in self.reactions: return self.reactions[method]()\n"
    "        return record\n"
    "def enter():\n"
    "    net.SendEnterGamePacket()\n"
    "    net.StartGame()\n"
    "handler = Recorder('handler', {'SetSelectCharacterPhase': lambda: net.SendSelectCharacterPacket(0)})\n"
    "windows = [Recorder(name) for name in ('LOGO', 'LOGIN', 'SELECT', 'CREATE', 'LOAD', 'GAME', 'EMPIRE')]\n"
    "windows[net.PHASE_WINDOW_LOAD].reactions['LoadData'] = enter\n"
    "net.SetHandler(handler)\n"
    "for index, window in enumerate(windows): net.SetPhaseWindow(index, window)\n"
    "# The connector holds its handler weakly: the recorder needs a name to outlive this line.\n"
    "connector = Recorder('connector')\n"
    "net.SetAccountConnectorHandler(connector)\n"
    "net.SetPacketSequenceMode()\n";

// Runs step, about every millisecond, until done answers true (asked once per turn); false
// after the fake peer's time-out.
inline bool StepUntil(const std::function<void()>& step, const std::function<bool()>& done) {
    for (int i = 0; i < testsupport::FakePeer::kTimeoutMilliseconds; ++i) {
        if (done()) return true;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The same with the stream's frames.
inline bool StepUntil(CNetworkStream& stream, const std::function<bool()>& done) {
    return StepUntil([&] { stream.Process(); }, done);
}

// Connects the stream to the fake server and lets both sides see the connection.
inline bool ConnectToServer(TestNetworkStream& stream, testsupport::GameServerDriver& server) {
    return stream.ConnectGameServer(testsupport::FakePeer::kHost, server.Peer().GetPort()) && server.Accept() &&
           StepUntil(stream, [&] { return stream.IsOnline(); });
}

// The bytes of the packets one after the other.
inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> packets) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& packet : packets) bytes.insert(bytes.end(), packet.begin(), packet.end());
    return bytes;
}

// A client text field as it goes on the wire: at most width - 1 characters, zero-padded.
inline std::vector<uint8_t> Field(const std::string& text, size_t width) {
    std::vector<uint8_t> bytes(width, 0);
    std::copy_n(text.begin(), std::min(text.size(), width - 1), bytes.begin());
    return bytes;
}

inline std::vector<uint8_t> LE32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

inline bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Whether the quit message was posted (taking the queue's messages).
inline bool QuitPosted() {
    window::MSG message;
    bool quit = false;
    while (window::PeekMessage(&message, true)) quit = quit || message.message == WM_QUIT;
    return quit;
}

}  // namespace protocoltest
