/*
 * Builds the table of item kinds from the locale's item files and answers lookups by vnum.
 * LoadItemList and ReadItemTable create items in m_items, which owns them and gives them back to
 * the pool in Destroy. The description file only fills items that already exist, while the scale
 * file creates any vnum it names. Records with a vnum range are also listed in m_rangeItems, which
 * is searched when a vnum has no entry of its own. The selected item points into the map and is
 * cleared along with it.
 */
#include "world/actor/ItemManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/base/Constants.h"
#include "engine/base/LZObject.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/MemoryTextFileLoader.h"
#include "engine/base/NumberText.h"
#include "engine/base/VaskPackManager.h"
#include "platform/os/ByteReader.h"

namespace {

// The only TIPX version accepted; any other version refuses the whole file.
constexpr uint32_t kCurrentVersion = 1;
// The icon of an item whose own icon and whose fallbacks are all missing.
constexpr uint32_t kFallbackIconVnum = 27995;

// The whole file through the pack manager; false when it cannot be served.
bool ReadPackFile(CMappedFile& file, const char* fileName, const void** data) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    // A null name fails here and never reaches the pack manager.
    return packs && fileName && packs->Get(file, fileName, data);
}

bool IsFileInPacks(const char* fileName) {
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    return packs && packs->IsExist(fileName);
}

// A decimal field as the data writes vnums: the low 32 bits of the number, 0 when none.
uint32_t ParseVnum(const std::string& text) { return static_cast<uint32_t>(StringToInt64(text)); }

// h = h * 33 + byte from 5381, the bytes signed, over the name up to its terminator.
uint32_t ItemNameHash(const char* name) {
    // Example: "A" gives 5381 * 33 + 65 = 177638. A byte above 0x7F counts as negative, so 0xC0
    // adds 0xFFFFFFC0, which subtracts 64 modulo 2^32.
    uint32_t hash = 5381;
    for (size_t i = 0; i < SItemTable::kNameFieldSize && name[i]; ++i)
        hash = hash * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(name[i])));
    return hash;
}

void FormatIconName(char (&buffer)[32], uint32_t vnum) {
    // %05d pads to five digits, so vnum 11 gives "icon/item/00011.tga". Longer numbers are written
    // in full, and any 32-bit vnum fits in the 32-byte buffer.
    std::snprintf(buffer, sizeof buffer, "icon/item/%05d.tga", static_cast<int>(vnum));
}

// Drops a double quote that opens a value of two or more characters, and the one closing it.
void Unquote(std::string& value) {
    // "abc" in quotes and "abc with only the opening quote both become abc. A lone quote
    // character, being shorter than 2, is kept.
    if (value.size() < 2 || value.front() != '"') return;
    value.erase(0, 1);
    if (!value.empty() && value.back() == '"') value.pop_back();
}

}  // namespace

CItemManager::CItemManager() = default;

CItemManager::~CItemManager() { Destroy(); }

void CItemManager::Destroy() {
    // Each item goes back through CItemData::Delete. m_rangeItems holds only aliases of these same
    // items, so it is just emptied.
    for (auto& [vnum, item] : m_items) CItemData::Delete(item);
    m_items.clear();
    m_rangeItems.clear();
    // Without this the selected pointer would point at an item that is back in the pool.
    m_selectedItem = nullptr;
}

CItemData* CItemManager::MakeItemData(uint32_t vnum) {
    auto found = m_items.find(vnum);
    if (found != m_items.end()) return found->second;
    // A pool object may have been used before, so it is cleared before it enters the map.
    CItemData* item = CItemData::New();
    item->Clear();
    m_items.emplace(vnum, item);
    return item;
}

CItemData* CItemManager::FindItemData(uint32_t vnum) const {
    auto found = m_items.find(vnum);
    if (found != m_items.end()) return found->second;
    // Sums in 64 bits: a range reaching past the last vnum still ends where it should.
    for (CItemData* item : m_rangeItems) {
        const uint64_t first = item->GetTable().dwVnum;
        const uint64_t range = item->GetTable().dwVnumRange;
        // A record at 1000 with range 10 answers 1001 to 1009. Vnum 1000 itself is found through
        // the map, and 1010 is outside the range. When ranges overlap, the first one in table
        // order wins.
        if (first < vnum && vnum < first + range) return item;
    }
    return nullptr;
}

bool CItemManager::GetItemDataPointer(uint32_t vnum, CItemData** item) {
    if (vnum == 0) return false;
    CItemData* found = FindItemData(vnum);
    if (!found) {
        TracenFormat(" CItemManager::GetItemDataPointer - FIND ERROR [%d]\n", static_cast<int>(vnum));
        return false;
    }
    // A null out pointer still returns true, which lets a caller check only that the vnum exists.
    if (item) *item = found;
    return true;
}

bool CItemManager::SelectItemData(uint32_t vnum) {
    CItemData* found = FindItemData(vnum);
    if (!found) {
        TracenFormat(" CItemManager::SelectItemData - FIND ERROR [%d]\n", static_cast<int>(vnum));
        return false;
    }
    m_selectedItem = found;
    return true;
}

bool CItemManager::LoadItemList(const char* fileName) {
    CMappedFile file;
    const void* data = nullptr;
    if (!ReadPackFile(file, fileName, &data)) return false;

    CMemoryTextFileLoader loader;
    loader.Bind(file.Size(), data);
    std::vector<std::string> tokens;
    for (size_t line = 0; line < loader.GetLineCount(); ++line) {
        // Lines that do not split are skipped without a log; only a wrong field count is reported.
        // The second field is never read here.
        if (!loader.SplitLine(line, tokens, "\t")) continue;
        if (tokens.size() != 3 && tokens.size() != 4) {
            TraceError(" CItemManager::LoadItemList(%s) - StrangeLine in %zu\n", fileName, line);
            continue;
        }
        // An existing item is reused, so a repeated vnum line overwrites the earlier icon and
        // model.
        CItemData* item = MakeItemData(ParseVnum(tokens[0]));
        item->SetDefaultItemData(tokens[2].c_str(), tokens.size() == 4 ? tokens[3].c_str() : nullptr);
    }
    return true;
}

bool CItemManager::LoadItemTable(const char* fileName) {
    CMappedFile file;
    const void* data = nullptr;
    if (!ReadPackFile(file, fileName, &data)) return false;
    return ReadItemTable(data, file.Size(), fileName);
}

bool CItemManager::ReadItemTable(const void* data, uint32_t size, const char* fileName) {
    CByteReader reader(data, size);
    char fourCC[5] = {};
    // The four-character tag picks the layout. TIPX adds a version and a record size to the
    // header; TIPT goes straight to the count.
    if (!reader.ReadBytes(fourCC, 4)) {
        TraceError("CPythonItem::LoadItemTable: invalid item proto type %s", fileName);
        return false;
    }
    if (std::memcmp(fourCC, "TIPX", 4) == 0) {
        uint32_t version = 0, stride = 0;
        if (!reader.ReadU32(version) || !reader.ReadU32(stride)) {
            TraceError("CItemManager::LoadItemTable: item_proto[%s] ends inside its header", fileName);
            return false;
        }
        if (version != kCurrentVersion) {
            TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] VERSION[%d]", fileName,
                       static_cast<int>(version));
            return false;
        }
        if (stride != SItemTable::kRecordSize) {
            TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] STRIDE[%d] != sizeof(SItemTable)", fileName,
                       static_cast<int>(stride));
            return false;
        }
    } else if (std::memcmp(fourCC, "TIPT", 4) != 0) {
        TraceError("CPythonItem::LoadItemTable: invalid item proto type %s", fileName);
        return false;
    }

    // Both forms share the record count and the compressed data size. The size is checked against
    // the remaining bytes before the decoder sees it.
    uint32_t count = 0, dataSize = 0;
    if (!reader.ReadU32(count) || !reader.ReadU32(dataSize)) {
        TraceError("CItemManager::LoadItemTable: item_proto[%s] ends inside its header", fileName);
        return false;
    }
    if (dataSize > reader.Remaining()) {
        TraceError("CItemManager::LoadItemTable: item_proto[%s] names %u data bytes, %zu follow", fileName, dataSize,
                   reader.Remaining());
        return false;
    }
    LZObject object;
    // A failure here stops the load before any item is created or changed.
    if (!CLZO::Decompress(object, reader.Current(), dataSize, constants::kItemProtoKey)) {
        TraceError("CItemManager::LoadItemTable: item_proto[%s] cannot be decoded", fileName);
        return false;
    }

    CByteReader records(object.GetBuffer(), object.GetSize());
    // The header's count is capped by what the decoded bytes hold. A count of 100 with 1560 bytes
    // reads 10 records; 1600 bytes also gives 10, and the last 40 bytes are ignored.
    const uint32_t recordCount = std::min<uint32_t>(count, object.GetSize() / SItemTable::kRecordSize);
    // Maps a name hash to a vnum for icon fallbacks. emplace keeps the first vnum seen for each
    // name.
    std::unordered_map<uint32_t, uint32_t> vnumByName;
    vnumByName.reserve(recordCount);
    SItemTable table;
    char iconName[32];
    // UINT64_MAX never equals a 32-bit icon vnum, so the first fallback is always looked up in the
    // packs.
    uint64_t lastFallbackVnum = UINT64_MAX;  // none yet
    bool lastFallbackExists = false;
    // The loop also stops at the first record that cannot be read.
    for (uint32_t i = 0; i < recordCount && SItemTable::Read(records, table); ++i) {
        const uint32_t nameHash = ItemNameHash(table.szName);
        // Items already present, from the item list, keep their icon and model; only their record
        // is replaced.
        auto found = m_items.find(table.dwVnum);
        CItemData* item;
        if (found == m_items.end()) {
            FormatIconName(iconName, table.dwVnum);
            if (!IsFileInPacks(iconName)) {
                const auto named = vnumByName.find(nameHash);
                // The fallback is the icon of an earlier record with the same name hash, otherwise
                // the vnum rounded down to a multiple of ten. Vnum 11025 with no icon and no
                // earlier namesake tries 11020, and if that is missing too, the fixed fallback
                // vnum's icon.
                const uint32_t iconVnum = named != vnumByName.end() ? named->second : table.dwVnum / 10 * 10;
                FormatIconName(iconName, iconVnum);
                // Neighbouring records (the levels of one item) share their fallback: the pack's
                // answer for the last one is kept for the next.
                if (iconVnum != lastFallbackVnum) {
                    lastFallbackVnum = iconVnum;
                    lastFallbackExists = IsFileInPacks(iconName);
                }
                if (!lastFallbackExists) FormatIconName(iconName, kFallbackIconVnum);
            }
            item = CItemData::New();
            item->Clear();
            // Set up with an icon name only, so the item has no hand model and shows the bag model
            // on the ground.
            item->SetDefaultItemData(iconName);
            m_items.emplace(table.dwVnum, item);
        } else {
            item = found->second;
        }
        vnumByName.emplace(nameHash, table.dwVnum);
        item->SetItemTableData(table);
        // Range records are listed in table order, which FindItemData searches first to last.
        if (table.dwVnumRange != 0) m_rangeItems.push_back(item);
    }
    return true;
}

bool CItemManager::LoadItemDesc(const char* fileName) {
    CMappedFile file;
    const void* data = nullptr;
    if (!ReadPackFile(file, fileName, &data)) {
        TracenFormat("CItemManager::LoadItemDesc(c_szFileName=%s) - Load Error", fileName);
        return false;
    }
    CMemoryTextFileLoader loader;
    loader.Bind(file.Size(), data);
    std::vector<std::string> fields;
    for (size_t line = 0; line < loader.GetLineCount(); ++line) {
        // Lines that do not split are skipped. Short lines are padded to four fields, so a missing
        // description or summary reads as empty.
        if (!loader.SplitLineByTab(line, fields)) continue;
        if (fields.size() < 4) fields.resize(4);
        // Quotes come off every field, the vnum included, before it is parsed.
        for (std::string& field : fields) Unquote(field);
        auto found = m_items.find(ParseVnum(fields[0]));
        // Only vnums already known get text; descriptions never create items.
        if (found == m_items.end()) continue;
        found->second->SetDescription(fields[2].c_str());
        found->second->SetSummary(fields[3].c_str());
    }
    return true;
}

bool CItemManager::LoadItemScale(const char* fileName) {
    CMappedFile file;
    const void* data = nullptr;
    if (!ReadPackFile(file, fileName, &data)) return false;
    CMemoryTextFileLoader loader;
    loader.Bind(file.Size(), data);
    std::vector<std::string> fields;
    for (size_t line = 0; line < loader.GetLineCount(); ++line) {
        // An empty line (the one after a file's last line break) is no line of data.
        if (loader.GetLineString(line).empty()) continue;
        // The fields are the vnum, job name and sex, then the six numbers. Any field past the
        // ninth is ignored.
        if (!loader.SplitLineByTab(line, fields) || fields.size() < 9) {
            TraceError("LoadItemScale: invalid line %zu (%s).", line, fileName);
            continue;
        }
        const std::string numbers[6] = {fields[3], fields[4], fields[5], fields[6], fields[7], fields[8]};
        // Five vnums from the line's, summed in 64 bits: none wraps round to a low vnum.
        const uint64_t first = ParseVnum(fields[0]);
        // Each line covers its vnum and the four above it, so a line for 11000 scales 11000 to
        // 11004 and creates any that are missing. A line at 4294967294 sets only two vnums.
        for (uint64_t vnum = first; vnum < first + 5 && vnum <= UINT32_MAX; ++vnum)
            MakeItemData(static_cast<uint32_t>(vnum))->SetItemScale(fields[1], fields[2], numbers);
    }
    return true;
}
