#pragma once
// Every property file of the game, read once from the property pack and kept by CRC for the
// life of the map manager. The pack's own index says which files there are; their contents are
// read by name through the pack manager, so the pack must also be one of the listed packs.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "engine/base/Singleton.h"
#include "engine/base/VaskPack.h"
#include "world/map/Property.h"

class CPropertyManager : public CSingleton<CPropertyManager> {
public:
    static constexpr const char* kReservedListName = "property/reserve";

    CPropertyManager();
    ~CPropertyManager() override;

    // Opens the pack (e.g. "pack/property") and registers every entry in index order, reading
    // "property/reserve" as the reserved list instead. A pack that cannot be opened shows a
    // message box, leaves the manager empty and answers false.
    bool Initialize(const char* packName);
    // Reads and parses the file; a property of a CRC registered before replaces it, with a line
    // in the general log. The property is handed out when `property` is given.
    bool Register(std::string_view fileName, CProperty** property = nullptr);
    // Adds every non-empty line's decimal number to the reserved set.
    bool LoadReservedCRC(std::string_view fileName);

    // The property of the CRC; it lives as long as the manager.
    bool Get(uint32_t crc, CProperty** property) const;
    const std::set<uint32_t>& GetReservedCRCs() const { return m_reservedCRCs; }

private:
    std::map<uint32_t, std::unique_ptr<CProperty>> m_properties;
    std::set<uint32_t> m_reservedCRCs;
    // The property pack with a dictionary of its own, apart from the pack manager's.
    TPackEntryMap m_packEntries;
    std::unique_ptr<CVaskPack> m_pack;
};
