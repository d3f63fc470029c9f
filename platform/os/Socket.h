#pragma once
// TCP sockets and name resolution, in place of the Windows socket library.
// Keeps: IPv4 stream sockets that never block, connects that complete later, one look with a
// zero timeout for readable and writable, sends and receives that answer "would block"
// instead of waiting, a receive of 0 bytes meaning the peer closed, and a host name resolved
// to its first IPv4 address.
// Does not keep: the library start-up and clean-up (Linux needs none), the size limit of
// select sets, or the signal a send on a closed connection would raise (never raised here).
// Linux form: a refused connect also reports writable, so the connect's own result is read
// back with ConnectError before a writable socket counts as connected.
// Addresses and ports are host-order numbers (127.0.0.1 is 0x7F000001).
#include <cstddef>
#include <cstdint>
#include <functional>

namespace os {

enum class SocketResult {
    Done,        // the call did its work (a connect finished at once, bytes moved)
    WouldBlock,  // nothing could be done now: a connect under way, no bytes to move
    Closed,      // a receive found the peer's end of the connection closed
    Failed,      // any other error; errno says which
};

struct PollEntry;

// One socket; owns its descriptor, closes it when destroyed. Moves, never copies.
class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Closes what was open, then makes a non-blocking TCP socket.
    bool Open();
    void Close();
    bool IsOpen() const { return m_descriptor >= 0; }

    // Starts a connect to address:port. WouldBlock means it is under way; Process it with
    // Poll and ConnectError.
    SocketResult Connect(uint32_t address, uint16_t port);
    // The result of a connect under way once the socket polls writable: 0 when connected,
    // else the error it ended with (ECONNREFUSED and the like).
    int ConnectError() const;

    // Looks without waiting. Readable also when the peer closed or an error is pending (the
    // next receive reports it); writable also when an error is pending (the next send or
    // ConnectError reports it). False when the look itself fails.
    bool Poll(bool& readable, bool& writable) const;

    // Up to count bytes; on Done, moved says how many.
    SocketResult Send(const void* bytes, size_t count, size_t& moved);
    SocketResult Receive(void* bytes, size_t count, size_t& moved);

    // The listening side, for servers on this machine (the test servers). Port 0 picks a
    // free port; GetLocalPort tells which.
    bool Listen(uint32_t address, uint16_t port, int backlog);
    uint16_t GetLocalPort() const;
    // A connection waiting on a listening socket, made non-blocking; WouldBlock when none.
    SocketResult Accept(Socket& connection);
    // Waits up to timeoutMilliseconds for readable (or writable); false on timeout.
    bool WaitReadable(int timeoutMilliseconds) const;
    bool WaitWritable(int timeoutMilliseconds) const;

private:
    friend int PollSockets(PollEntry* entries, size_t count, int timeoutMilliseconds);
    int m_descriptor = -1;
};

// One socket of a poll over several: what to wait for, and what the poll found.
struct PollEntry {
    const Socket* socket = nullptr;
    bool wantWrite = false;  // readable is always watched
    bool readable = false;   // also when the peer closed or an error is pending
    bool writable = false;
};

// Waits up to timeoutMilliseconds (-1: no limit) until one of the sockets is ready and fills
// in readable and writable. Answers how many are ready; 0 on the time-out or when a signal
// came first (so a loop can look at what the signal asked); -1 when the poll itself fails.
// A closed socket in the list is never ready.
int PollSockets(PollEntry* entries, size_t count, int timeoutMilliseconds);

// Dotted decimal "a.b.c.d" only; no name resolution.
bool ParseIPv4Address(const char* text, uint32_t& address);
// The first IPv4 address the name resolves to (the hosts file, then DNS; blocks while it
// asks). False when it does not resolve.
bool ResolveIPv4Address(const char* name, uint32_t& address);
// Replaces name resolution (not the dotted parse), for tests; an empty function restores it.
void SetNameResolver(std::function<bool(const char* name, uint32_t& address)> resolver);

}  // namespace os
