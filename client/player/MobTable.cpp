/*
 * Decodes one fixed-size monster record: Read copies all kRecordSize bytes into bytes, then takes
 * each client field from its fixed offset, reading multi-byte values as little-endian words so the
 * result does not depend on the host's byte order. The record pointer must hold kRecordSize
 * readable bytes.
 */
#include "client/player/MobTable.h"

#include <bit>
#include <cstring>

#include "platform/os/ByteReader.h"

namespace {

// Where the client's fields lie in a record.
constexpr size_t kVnumOffset = 0;
constexpr size_t kNameOffset = 29;
constexpr size_t kTypeOffset = 54;
constexpr size_t kRankOffset = 55;
constexpr size_t kLevelOffset = 57;
constexpr size_t kExpOffset = 67;
constexpr size_t kMaxHPOffset = 71;
constexpr size_t kRaceFlagsOffset = 83;
constexpr size_t kSTOffset = 91;
constexpr size_t kDXOffset = 92;
constexpr size_t kDamageMinOffset = 95;
constexpr size_t kDamageMaxOffset = 99;
constexpr size_t kClickEventOffset = 139;
constexpr size_t kDamageMultiplyOffset = 206;
constexpr size_t kTintColorOffset = 218;

}  // namespace

TMobTable TMobTable::Read(const uint8_t* record) {
    TMobTable table;
    std::memcpy(table.bytes.data(), record, kRecordSize);
    table.vnum = LoadLE32(record + kVnumOffset);
    // The name ends at its terminator or at the end of its field, whichever comes first.
    const void* end = std::memchr(record + kNameOffset, 0, kNameSize);
    const size_t nameLength =
        end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - (record + kNameOffset)) : kNameSize;
    // localeName has room for kNameSize plus one, so a full 25-byte name still gets its terminator
    // at index 25.
    std::memcpy(table.localeName, record + kNameOffset, nameLength);
    table.localeName[nameLength] = '\0';
    table.type = record[kTypeOffset];
    table.rank = record[kRankOffset];
    table.level = record[kLevelOffset];
    table.exp = LoadLE32(record + kExpOffset);
    table.maxHP = LoadLE32(record + kMaxHPOffset);
    table.raceFlags = LoadLE32(record + kRaceFlagsOffset);
    table.st = record[kSTOffset];
    table.dx = record[kDXOffset];
    table.damageMin = LoadLE32(record + kDamageMinOffset);
    table.damageMax = LoadLE32(record + kDamageMaxOffset);
    table.clickEventType = record[kClickEventOffset];
    // The multiplier is stored as the bit pattern of a float; bit_cast reinterprets the loaded
    // word without converting its value.
    table.damageMultiply = std::bit_cast<float>(LoadLE32(record + kDamageMultiplyOffset));
    table.tintColor = LoadLE32(record + kTintColorOffset);
    return table;
}
