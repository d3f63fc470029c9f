/*
 * Loads every property file from a dedicated pack and indexes each one by CRC. Initialize opens
 * the pack only to list its index. Each entry is then read back by name through the pack manager
 * singleton. The reserved list goes to LoadReservedCRC, and every other file goes to Register,
 * which parses it and stores it under its CRC for Get.
 */
#include "world/map/PropertyManager.h"

#include <string>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/MemoryTextFileLoader.h"
#include "engine/base/NumberText.h"
#include "engine/base/VaskPackManager.h"

namespace {

// The whole file through the pack manager.
bool ReadWholeFile(CMappedFile& file, std::string_view fileName, const void** data) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    // Returns false when the pack manager singleton does not exist, so Initialize would open the
    // pack but register nothing.
    return packs && packs->Get(file, fileName, data);
}

}  // namespace

CPropertyManager::CPropertyManager() = default;

CPropertyManager::~CPropertyManager() {
    m_properties.clear();
    m_pack.reset();
}

bool CPropertyManager::Initialize(const char* packName) {
    const std::string name = packName ? packName : "";
    // A pack object opens once; a second call starts over with a new one.
    m_packEntries.clear();
    m_pack = std::make_unique<CVaskPack>();
    if (!m_pack->Create(m_packEntries, name.c_str(), "", true, nullptr)) {
        m_pack.reset();
        LogBoxFormat("Cannot open property pack file (filename %s)", name.c_str());
        return false;
    }
    // Register's result is ignored, so an unreadable or malformed entry is skipped and the rest
    // still load.
    for (const SPackIndexEntry& entry : m_pack->GetIndexEntries()) {
        if (EqualNoCaseASCII(entry.fileName, kReservedListName))
            LoadReservedCRC(entry.fileName);
        else
            Register(entry.fileName);
    }
    return true;
}

bool CPropertyManager::Register(std::string_view fileName, CProperty** property) {
    CMappedFile file;
    const void* data = nullptr;
    if (!ReadWholeFile(file, fileName, &data)) return false;

    const std::string name(fileName);
    auto parsed = std::make_unique<CProperty>(name);
    if (!parsed->ReadFromMemory(data, file.Size(), name.c_str())) return false;

    // operator[] creates an empty slot for a new CRC, so a non-null slot means a duplicate, and
    // the later file in index order wins.
    std::unique_ptr<CProperty>& slot = m_properties[parsed->GetCRC()];
    if (slot) {
        TraceFormat("Property already registered, replace %s to %s\n", slot->GetFileName().c_str(), name.c_str());
    }
    slot = std::move(parsed);
    if (property) *property = slot.get();
    return true;
}

bool CPropertyManager::LoadReservedCRC(std::string_view fileName) {
    CMappedFile file;
    const void* data = nullptr;
    if (!ReadWholeFile(file, fileName, &data)) return false;

    CMemoryTextFileLoader lines;
    lines.Bind(file.Size(), data);
    for (size_t i = 0; i < lines.GetLineCount(); ++i) {
        const std::string& line = lines.GetLineString(i);
        if (line.empty()) continue;
        m_reservedCRCs.insert(static_cast<uint32_t>(static_cast<uint64_t>(StringToInt64(line))));
    }
    return true;
}

bool CPropertyManager::Get(uint32_t crc, CProperty** property) const {
    const auto found = m_properties.find(crc);
    if (found == m_properties.end()) return false;
    *property = found->second.get();
    return true;
}
