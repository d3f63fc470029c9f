#pragma once
// The packet sizes of one protocol, by header byte; the protocol's own tables fill it in
// their constructors. A dynamic packet carries its real length inside itself and the size
// here is that of its fixed part.
#include <map>

class CNetworkPacketHeaderMap {
public:
    struct TPacketType {
        int size = 0;
        bool isDynamic = false;
    };

    virtual ~CNetworkPacketHeaderMap() = default;

    // Stores or replaces the entry.
    void Set(int header, TPacketType type) { m_headers[header] = type; }
    // False for an unknown header, leaving type untouched.
    bool Get(int header, TPacketType* type) const {
        const auto found = m_headers.find(header);
        if (found == m_headers.end()) return false;
        if (type) *type = found->second;
        return true;
    }

private:
    std::map<int, TPacketType> m_headers;
};
