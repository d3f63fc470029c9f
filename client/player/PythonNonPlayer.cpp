/*
 * Loads the monster table from a packed "mob_proto" file and answers lookups by race number.
 * LoadNonPlayerData fetches the file's bytes through the pack manager and hands them to
 * ReadNonPlayerData, which checks the header, decompresses the block and stores one immutable
 * record per vnum in a map. Each getter goes through GetTable and answers a zero or empty value
 * for an unknown vnum. The constructor registers a rank query with the actors that reads whichever
 * table is the singleton, and the destructor withdraws it.
 */
#include "client/player/PythonNonPlayer.h"

#include <cstring>

#include "client/character/InstanceBase.h"
#include "engine/base/Constants.h"
#include "engine/base/LZObject.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPackManager.h"
#include "platform/os/ByteReader.h"
#include "world/actor/BossRace.h"

namespace {

constexpr char kFourCC[4] = {'T', 'M', 'P', 'T'};
// Three 4-byte fields, 4 + 4 + 4 = 12 bytes before the compressed block; it appears only in the
// cut-short message.
constexpr size_t kHeaderSize = 12;  // fourcc, record count, block size

}  // namespace

CPythonNonPlayer::CPythonNonPlayer() {
    // The actors ask the table through its singleton, which this object is while it lives.
    ActorWorld::SetMonsterRankQuery([](uint32_t race, uint8_t* rank) {
        // The lambda captures nothing and looks the table up on each call, so it answers from the
        // live singleton and returns false when there is no table or no record for the race.
        const CPythonNonPlayer* table = CPythonNonPlayer::InstancePtr();
        const TMobTable* record = table ? table->GetTable(race) : nullptr;
        if (!record) return false;
        *rank = record->rank;
        return true;
    });
}

CPythonNonPlayer::~CPythonNonPlayer() {
    // An object the singleton does not name leaves the registered query in place.
    if (CPythonNonPlayer::InstancePtr() == this) ActorWorld::SetMonsterRankQuery({});
}

bool CPythonNonPlayer::LoadNonPlayerData(const char* fileName) {
    TraceFormat("CPythonNonPlayer::LoadNonPlayerData: %s, sizeof(TMobTable)=%u\n", fileName,
                static_cast<unsigned>(TMobTable::kRecordSize));
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    CMappedFile file;
    const void* data = nullptr;
    if (!packs || !fileName || !packs->Get(file, fileName, &data)) return false;
    return ReadNonPlayerData(data, file.Size(), fileName);
}

bool CPythonNonPlayer::ReadNonPlayerData(const void* data, size_t size, const char* fileName) {
    CByteReader reader(data, size);
    char fourCC[4] = {};
    // The first four bytes must match the "TMPT" code exactly; a file shorter than four bytes
    // fails the read and is refused the same way.
    if (!reader.ReadBytes(fourCC, sizeof fourCC) || std::memcmp(fourCC, kFourCC, sizeof kFourCC) != 0) {
        TraceError("CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto type %s", fileName);
        return false;
    }
    uint32_t count = 0, blockSize = 0;
    // A block size larger than the bytes left after the 12-byte header means a truncated file: a
    // 112-byte file naming a 200-byte block has 100 left and is refused.
    if (!reader.ReadU32(count) || !reader.ReadU32(blockSize) || blockSize > reader.Remaining()) {
        TraceError(
            "CPythonNonPlayer::LoadNonPlayerData: %s is cut short (%zu bytes, the header needs %zu and its "
            "block %u more)",
            fileName, size, kHeaderSize, blockSize);
        return false;
    }

    LZObject object;
    // Exactly blockSize bytes after the header are decompressed; any bytes past the block are
    // ignored.
    if (!CLZO::Decompress(object, reader.Current(), blockSize, constants::kMobProtoKey)) return false;

    const uint32_t decodedSize = object.GetSize();
    // A remainder means the decoded bytes are not whole records of the layout TMobTable::Read
    // expects.
    if (decodedSize % TMobTable::kRecordSize != 0) {
        TraceError("CPythonNonPlayer::LoadNonPlayerData: invalid size %u check data format.", decodedSize);
        return false;
    }
    const uint32_t recordsInBlock = decodedSize / TMobTable::kRecordSize;
    // Only the first count records are read, so a block of 10 records with count 8 loads 8, and
    // with count 12 loads nothing.
    if (count > recordsInBlock) {
        TraceError("CPythonNonPlayer::LoadNonPlayerData: %s names %u records, its block holds %u", fileName, count,
                   recordsInBlock);
        return false;
    }

    const uint8_t* records = object.GetBuffer();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = records + static_cast<size_t>(i) * TMobTable::kRecordSize;
        // The vnum is the record's first four bytes, read little-endian, and keys the map before
        // the rest is parsed.
        const uint32_t vnum = LoadLE32(record);
        // The first record of a vnum holds its place.
        if (m_records.contains(vnum)) continue;
        // Each record gets its own heap object, so pointers GetTable has handed out stay valid
        // while later loads insert into the map.
        m_records.emplace(vnum, std::make_unique<const TMobTable>(TMobTable::Read(record)));
    }
    return true;
}

// Frees every record, invalidating all pointers GetTable or GetTableByVID returned.
void CPythonNonPlayer::Clear() { m_records.clear(); }

const TMobTable* CPythonNonPlayer::GetTable(uint32_t vnum) const {
    const auto found = m_records.find(vnum);
    return found != m_records.end() ? found->second.get() : nullptr;
}

bool CPythonNonPlayer::GetName(uint32_t vnum, const char** name) const {
    const TMobTable* table = GetTable(vnum);
    if (!table) return false;
    *name = table->localeName;
    return true;
}

const char* CPythonNonPlayer::GetMonsterName(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->localeName : "";
}

bool CPythonNonPlayer::GetInstanceType(uint32_t vnum, uint8_t* type) const {
    const TMobTable* table = GetTable(vnum);
    if (!table) return false;
    *type = table->type;
    return true;
}

uint8_t CPythonNonPlayer::GetEventType(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->clickEventType : uint8_t{ON_CLICK_EVENT_NONE};
}

const TMobTable* CPythonNonPlayer::GetTableByVID(uint32_t vid) const {
    const CInstanceBase* instance = CInstanceBase::FindInstance(vid);
    // The VID is resolved through CInstanceBase::FindInstance, and that character's own race
    // number picks the record.
    return instance ? GetTable(instance->GetVirtualNumber()) : nullptr;
}

uint8_t CPythonNonPlayer::GetEventTypeByVID(uint32_t vid) const {
    const TMobTable* table = GetTableByVID(vid);
    return table ? table->clickEventType : uint8_t{ON_CLICK_EVENT_NONE};
}

uint32_t CPythonNonPlayer::GetMonsterColor(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->tintColor : 0;
}

uint32_t CPythonNonPlayer::GetMonsterMaxHP(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->maxHP : 0;
}

uint32_t CPythonNonPlayer::GetMonsterRaceFlag(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->raceFlags : 0;
}

uint32_t CPythonNonPlayer::GetMonsterLevel(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->level : 0;
}

uint32_t CPythonNonPlayer::GetMonsterDamage1(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->damageMin : 0;
}

uint32_t CPythonNonPlayer::GetMonsterDamage2(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->damageMax : 0;
}

uint32_t CPythonNonPlayer::GetMonsterExp(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->exp : 0;
}

float CPythonNonPlayer::GetMonsterDamageMultiply(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->damageMultiply : 0.0f;
}

uint32_t CPythonNonPlayer::GetMonsterST(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->st : 0;
}

uint32_t CPythonNonPlayer::GetMonsterDX(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    return table ? table->dx : 0;
}

bool CPythonNonPlayer::IsMonsterStone(uint32_t vnum) const {
    const TMobTable* table = GetTable(vnum);
    // False for an unknown vnum; otherwise the record's type is compared with the stone type.
    return table && table->type == TMobTable::kTypeStone;
}
