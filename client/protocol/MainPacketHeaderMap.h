#pragma once
// The game server's packets as the frame check knows them: for every header the client accepts,
// the packet's size and whether it is variable (a variable packet carries its whole length in
// bytes 1-2, and the size here is that of its fixed part). One table for the process, made on
// first use; a flat array of 256 entries so a lookup is one index.
#include <array>
#include <cstdint>

#include "engine/base/NetworkPacketHeaderMap.h"

class CMainPacketHeaderMap : public CNetworkPacketHeaderMap {
public:
    struct SEntry {
        uint16_t size = 0;
        bool isDynamic = false;
        bool isKnown = false;
    };

    CMainPacketHeaderMap();
    static const CMainPacketHeaderMap& Instance();

    // The header's entry; isKnown is false for a header the client does not accept.
    const SEntry& Find(uint8_t header) const { return m_entries[header]; }

private:
    std::array<SEntry, 256> m_entries{};
};
