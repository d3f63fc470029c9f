#pragma once
// An IPv4 address and port of a server.
#include <cstdint>

class CNetworkAddress {
public:
    CNetworkAddress() = default;

    // A host in dotted decimal ("127.0.0.1") is parsed without any lookup; anything else,
    // including a name that merely starts with a digit, is resolved by name (the first IPv4
    // address). False, with nothing changed, when the host gives no address.
    bool Set(const char* host, int port);

    // Host-order numbers: 127.0.0.1 is 0x7F000001.
    uint32_t GetIP() const { return m_address; }
    uint16_t GetPort() const { return m_port; }

private:
    uint32_t m_address = 0;
    uint16_t m_port = 0;
};
