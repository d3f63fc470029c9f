#pragma once
// The sample server's sockets: three listeners on 127.0.0.1 (auth, game, mark) and the
// clients' connections, in one poll loop over non-blocking sockets. What the clients' bytes
// mean is SampleWorld's.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/os/Socket.h"
#include "tools/sample-server/SampleWorld.h"

namespace sampleserver {

class SampleServer {
public:
    // What one client may have waiting to be sent before it counts as no longer reading.
    static constexpr size_t kMostPendingOutput = 256 * 1024;

    SampleServer(SampleSettings settings, SampleWorld::Log log);
    // Listens on the given ports (0: a free one); false with one log line when one fails.
    bool Listen(uint16_t authPort, uint16_t gamePort, uint16_t markPort);
    uint16_t GetPort(Service service) const;
    // "auth <port> game <port> mark <port>": the line the tool prints once listening.
    std::string DescribePorts() const;

    // Runs until stop answers true; dropAll answering true closes every client connection.
    void Run(const std::function<bool()>& stop, const std::function<bool()>& dropAll);
    // One turn: waits at most timeoutMilliseconds for sockets, then serves what is ready.
    void Turn(int timeoutMilliseconds);
    void DropAllClients(const std::string& reason);

private:
    uint32_t Now() const;
    void AcceptFrom(Service service);
    void ReceiveFrom(uint32_t id);
    void SendTo(uint32_t id);

    SampleWorld m_world;
    SampleWorld::Log m_log;
    os::Socket m_listeners[3];
    std::map<uint32_t, os::Socket> m_connections;
};

}  // namespace sampleserver
