/*
 * Wraps Linux TCP sockets in one owning Socket class whose descriptor is -1 whenever nothing is
 * open. Sockets are made non-blocking and close-on-exec, so Connect, Send, Receive and Accept
 * answer WouldBlock instead of waiting. Callers learn readiness from Poll, WaitReadable,
 * WaitWritable or PollSockets. Most calls are retried when a signal interrupts them, but
 * PollSockets returns 0 so a loop can react to the signal. Name lookup uses an optional
 * replacement function first, else getaddrinfo.
 */
#include "platform/os/Socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace os {
namespace {

// Empty until SetNameResolver stores a function; being a function-local static, it is built on
// first use.
std::function<bool(const char*, uint32_t&)>& NameResolver() {
    static std::function<bool(const char*, uint32_t&)> resolver;
    return resolver;
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = htonl(address);
    return result;
}

bool IsWouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Any returned event counts, errors and hang-ups included, since only poll's count is checked; an
// interrupted poll starts again with the full timeout.
bool WaitFor(int descriptor, short events, int timeoutMilliseconds) {
    if (descriptor < 0) return false;
    pollfd entry{descriptor, events, 0};
    int ready;
    do {
        ready = poll(&entry, 1, timeoutMilliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace

Socket::~Socket() { Close(); }

// The source is left at -1 so that its destructor closes nothing.
Socket::Socket(Socket&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // The self-move guard keeps Close from shutting the descriptor that is about to be taken.
        Close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

bool Socket::Open() {
    Close();
    m_descriptor = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return m_descriptor >= 0;
}

void Socket::Close() {
    if (m_descriptor < 0) return;
    close(m_descriptor);
    m_descriptor = -1;
}

SocketResult Socket::Connect(uint32_t address, uint16_t port) {
    const sockaddr_in target = MakeAddress(address, port);
    if (connect(m_descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0)
        return SocketResult::Done;
    // An interrupted connect goes on by itself and ends like one under way.
    if (errno == EINPROGRESS || errno == EINTR || IsWouldBlock(errno)) return SocketResult::WouldBlock;
    return SocketResult::Failed;
}

int Socket::ConnectError() const {
    int error = 0;
    socklen_t length = sizeof(error);
    // When getsockopt itself fails, its own errno is returned, so a failed look never reads as
    // connected.
    if (getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

bool Socket::Poll(bool& readable, bool& writable) const {
    readable = writable = false;
    if (m_descriptor < 0) return false;
    pollfd entry{m_descriptor, POLLIN | POLLOUT, 0};
    int ready;
    do {
        ready = poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    // POLLNVAL means the descriptor is not open, so nothing is reported.
    if (ready < 0 || (entry.revents & POLLNVAL)) return false;
    readable = (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    writable = (entry.revents & (POLLOUT | POLLERR)) != 0;
    return true;
}

SocketResult Socket::Send(const void* bytes, size_t count, size_t& moved) {
    moved = 0;
    ssize_t sent;
    do {
        // MSG_NOSIGNAL makes a send on a closed connection fail with EPIPE instead of raising
        // SIGPIPE.
        sent = send(m_descriptor, bytes, count, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return IsWouldBlock(errno) ? SocketResult::WouldBlock : SocketResult::Failed;
    // A partial send is still Done: with count 100, moved may be 40, and the caller sends the
    // other 60 later.
    moved = static_cast<size_t>(sent);
    return SocketResult::Done;
}

SocketResult Socket::Receive(void* bytes, size_t count, size_t& moved) {
    moved = 0;
    ssize_t received;
    do {
        received = recv(m_descriptor, bytes, count, 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) return IsWouldBlock(errno) ? SocketResult::WouldBlock : SocketResult::Failed;
    // A zero-byte read means the peer closed only when bytes were asked for; a count of 0 gives
    // Done with moved 0.
    if (received == 0 && count > 0) return SocketResult::Closed;
    moved = static_cast<size_t>(received);
    return SocketResult::Done;
}

bool Socket::Listen(uint32_t address, uint16_t port, int backlog) {
    if (!Open()) return false;
    const int reuse = 1;
    // Lets a port still held by a recently closed connection be bound again.
    setsockopt(m_descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    const sockaddr_in local = MakeAddress(address, port);
    if (bind(m_descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0 ||
        listen(m_descriptor, backlog) != 0) {
        // errno is saved across Close so the caller sees why bind or listen failed, not what close
        // did.
        const int error = errno;
        Close();
        errno = error;
        return false;
    }
    return true;
}

uint16_t Socket::GetLocalPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof(local);
    if (m_descriptor < 0 || getsockname(m_descriptor, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

SocketResult Socket::Accept(Socket& connection) {
    int descriptor;
    do {
        descriptor = accept4(m_descriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return IsWouldBlock(errno) ? SocketResult::WouldBlock : SocketResult::Failed;
    // The target is closed only once a connection has been taken, so WouldBlock or Failed leave it
    // as it was.
    connection.Close();
    connection.m_descriptor = descriptor;
    return SocketResult::Done;
}

bool Socket::WaitReadable(int timeoutMilliseconds) const { return WaitFor(m_descriptor, POLLIN, timeoutMilliseconds); }

bool Socket::WaitWritable(int timeoutMilliseconds) const { return WaitFor(m_descriptor, POLLOUT, timeoutMilliseconds); }

int PollSockets(PollEntry* entries, size_t count, int timeoutMilliseconds) {
    std::vector<pollfd> descriptors(count);
    for (size_t i = 0; i < count; ++i) {
        entries[i].readable = entries[i].writable = false;
        const int descriptor = entries[i].socket ? entries[i].socket->m_descriptor : -1;
        // poll passes over negative descriptors.
        descriptors[i] = pollfd{descriptor, static_cast<short>(POLLIN | (entries[i].wantWrite ? POLLOUT : 0)), 0};
    }
    const int ready = poll(descriptors.data(), descriptors.size(), timeoutMilliseconds);
    // An interrupted poll is not retried; it answers 0 with every flag cleared, so the caller's
    // loop can look at a stop request.
    if (ready < 0) return errno == EINTR ? 0 : -1;
    for (size_t i = 0; i < count; ++i) {
        const short found = descriptors[i].revents;
        entries[i].readable = (found & (POLLIN | POLLHUP | POLLERR)) != 0;
        entries[i].writable = (found & (POLLOUT | POLLERR)) != 0;
    }
    return ready;
}

bool ParseIPv4Address(const char* text, uint32_t& address) {
    in_addr parsed{};
    if (!text || inet_pton(AF_INET, text, &parsed) != 1) return false;
    address = ntohl(parsed.s_addr);
    return true;
}

bool ResolveIPv4Address(const char* name, uint32_t& address) {
    if (!name) return false;
    // A stored resolver answers alone, with no fall-back to getaddrinfo.
    if (NameResolver()) return NameResolver()(name, address);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &results) != 0 || !results) return false;
    // Only the first result is used; the hints allow IPv4 only, so ai_addr holds a sockaddr_in.
    const auto* first = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
    address = ntohl(first->sin_addr.s_addr);
    freeaddrinfo(results);
    return true;
}

void SetNameResolver(std::function<bool(const char*, uint32_t&)> resolver) { NameResolver() = std::move(resolver); }

}  // namespace os
