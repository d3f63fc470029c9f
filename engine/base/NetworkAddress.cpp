/*
 * Set tries a host that starts with a digit as a dotted address first and falls back to lookup by
 * name. It stores address and port only when one succeeds.
 */
#include "engine/base/NetworkAddress.h"

#include "platform/os/Socket.h"

bool CNetworkAddress::Set(const char* host, int port) {
    if (!host) return false;
    uint32_t address = 0;
    const bool looksNumeric = host[0] >= '0' && host[0] <= '9';
    if (!(looksNumeric && os::ParseIPv4Address(host, address)) && !os::ResolveIPv4Address(host, address)) return false;
    m_address = address;
    m_port = static_cast<uint16_t>(port);
    return true;
}
