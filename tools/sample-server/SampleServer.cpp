/*
 * Drives the sample server's sockets in a single-threaded poll loop. Three listeners sit in a
 * fixed order (auth, game, mark), and connections are keyed by the client id SampleWorld hands
 * out. Each Turn polls the listeners and connections, accepts and reads what is ready, ticks the
 * world, then sends queued output and removes closed clients. SampleWorld owns the meaning of the
 * bytes, the output queues and the closed state; this class only moves bytes and keeps the socket
 * map in step with the world's clients.
 */
#include "tools/sample-server/SampleServer.h"

#include <chrono>
#include <utility>
#include <vector>

namespace sampleserver {
namespace {

constexpr uint32_t kLoopback = 0x7F000001;
// Index i in both arrays is also the index into m_listeners, and GetPort casts a Service to that
// index. Auth, Game and Mark must therefore keep this order.
constexpr Service kServices[] = {Service::Auth, Service::Game, Service::Mark};
constexpr const char* kServiceNames[] = {"auth", "game", "mark"};

}  // namespace

SampleServer::SampleServer(SampleSettings settings, SampleWorld::Log log)
    : m_world(std::move(settings), log), m_log(std::move(log)) {}

bool SampleServer::Listen(uint16_t authPort, uint16_t gamePort, uint16_t markPort) {
    const uint16_t ports[] = {authPort, gamePort, markPort};
    for (int i = 0; i < 3; ++i) {
        // Backlog of 16 pending connections. Listening stops at the first failure, leaving earlier
        // listeners open.
        if (!m_listeners[i].Listen(kLoopback, ports[i], 16)) {
            if (m_log)
                m_log(std::string("SampleServer::Listen: cannot listen for ") + kServiceNames[i] + " on port " +
                      std::to_string(ports[i]));
            return false;
        }
    }
    // Read back from the socket, so a requested port 0 gives the world the real port.
    m_world.SetGamePort(GetPort(Service::Game));
    return true;
}

uint16_t SampleServer::GetPort(Service service) const { return m_listeners[static_cast<int>(service)].GetLocalPort(); }

std::string SampleServer::DescribePorts() const {
    std::string line;
    for (int i = 0; i < 3; ++i)
        line += std::string(i ? " " : "") + kServiceNames[i] + " " + std::to_string(GetPort(kServices[i]));
    return line;
}

uint32_t SampleServer::Now() const {
    // The static start is shared by every SampleServer and fixed by the first call. Times are
    // milliseconds since then, and the uint32_t wraps after about 49.7 days.
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

void SampleServer::Run(const std::function<bool()>& stop, const std::function<bool()>& dropAll) {
    while (!stop()) {
        if (dropAll && dropAll()) DropAllClients("all connections dropped on request");
        // The poll waits no longer than the world's next tick.
        Turn(static_cast<int>(m_world.MillisecondsToNextTick(Now())));
    }
    DropAllClients("server stopping");
}

void SampleServer::DropAllClients(const std::string& reason) {
    // Every client is closed with the reason first, then every one is removed, before the sockets
    // are dropped.
    for (auto& [id, connection] : m_connections) m_world.Close(id, reason);
    for (auto& [id, connection] : m_connections) m_world.Remove(id);
    m_connections.clear();
}

void SampleServer::Turn(int timeoutMilliseconds) {
    std::vector<os::PollEntry> entries;
    std::vector<uint32_t> ids;
    // Listeners come first, so entries[0..2] are the listeners and entries[3 + i] is the
    // connection of ids[i].
    for (const os::Socket& listener : m_listeners) entries.push_back({&listener});
    for (auto& [id, connection] : m_connections) {
        const PacketBytes* output = m_world.Output(id);
        // Writability is asked for only when the world has bytes queued for that client.
        entries.push_back({&connection, output && !output->empty()});
        ids.push_back(id);
    }
    // On a poll error the turn ends without accepting, reading or ticking.
    if (os::PollSockets(entries.data(), entries.size(), timeoutMilliseconds) < 0) return;
    for (int i = 0; i < 3; ++i)
        if (entries[i].readable) AcceptFrom(kServices[i]);
    for (size_t i = 0; i < ids.size(); ++i)
        if (entries[3 + i].readable) ReceiveFrom(ids[i]);
    // Ticks after the intake, so this turn's packets count before the world acts and queues
    // output.
    m_world.Tick(Now());
    // Everything queued goes out now as far as the sockets take it; closed clients go.
    for (uint32_t id : m_world.ClientIds()) {
        // SendTo can close the client, so the closed state is checked again after sending.
        if (!m_world.IsClosed(id)) SendTo(id);
        if (m_world.IsClosed(id)) {
            m_world.Remove(id);
            m_connections.erase(id);
        }
    }
}

void SampleServer::AcceptFrom(Service service) {
    os::Socket connection;
    // Accepts until the listener has none left, so one readable signal drains the whole backlog.
    while (m_listeners[static_cast<int>(service)].Accept(connection) == os::SocketResult::Done) {
        const uint32_t id = m_world.AddClient(service, Now());
        m_connections[id] = std::move(connection);
    }
}

void SampleServer::ReceiveFrom(uint32_t id) {
    uint8_t chunk[4096];
    // The id comes from this turn's snapshot of m_connections, so the entry exists.
    os::Socket& connection = m_connections[id];
    // At most a few chunks a turn, so one busy client cannot hold the others up.
    for (int turn = 0; turn < 4 && !m_world.IsClosed(id); ++turn) {
        size_t moved = 0;
        const os::SocketResult result = connection.Receive(chunk, sizeof chunk, moved);
        if (result == os::SocketResult::WouldBlock) return;
        if (result != os::SocketResult::Done) {
            // A peer close and a receive error both close the client, differing only in the
            // reason.
            m_world.Close(id, result == os::SocketResult::Closed ? "closed by the client" : "receive failed");
            return;
        }
        m_world.Intake(id, chunk, moved, Now());
    }
}

void SampleServer::SendTo(uint32_t id) {
    PacketBytes* output = m_world.Output(id);
    if (!output || output->empty()) return;
    size_t moved = 0;
    const os::SocketResult result = m_connections[id].Send(output->data(), output->size(), moved);
    if (result == os::SocketResult::Done)
        output->erase(output->begin(), output->begin() + static_cast<ptrdiff_t>(moved));
    if (result == os::SocketResult::Failed || result == os::SocketResult::Closed)
        m_world.Close(id, "send failed");
    else if (output->size() > kMostPendingOutput)
        m_world.Close(id, "the client stopped reading");
}

}  // namespace sampleserver
