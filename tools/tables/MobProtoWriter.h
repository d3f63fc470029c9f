#pragma once
// Writes monster table files ("mob_proto") for the tests and the sample installation: records
// of 256 bytes, one after the other, packed into an LZO object enciphered with the table key,
// behind the 12-byte header (fourcc "TMPT", record count, block size).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tablestool {

constexpr size_t kMobRecordSize = 256;

// The fields of a record the client reads; every other byte of the record is zero.
struct SMobRecord {
    uint32_t vnum = 0;
    std::string name;  // 25 bytes or more fill the field without a terminator (cut at 25)
    uint8_t type = 0;  // 2: a stone
    uint8_t rank = 0;  // 0 PAWN .. 5 KING
    uint8_t level = 0;
    uint32_t exp = 0;
    uint32_t maxHP = 0;
    uint32_t raceFlags = 0;
    uint8_t st = 0;
    uint8_t dx = 0;
    uint32_t damageMin = 0;
    uint32_t damageMax = 0;
    uint8_t clickEventType = 0;
    float damageMultiply = 1.0f;
    // Written little-endian: blue, green, red, alpha (0xAARRGGBB).
    uint32_t tintColor = 0;
};

// The 256 bytes of a record.
std::vector<uint8_t> EncodeMobRecord(const SMobRecord& record);

// The file around record bytes (any length, so tests can write blocks that are no whole number
// of records): the header's count as given, the block made with the key (the table key when
// null). Empty when the bytes cannot be compressed.
std::vector<uint8_t> WriteMobProtoFile(std::span<const uint8_t> recordBytes, uint32_t count,
                                       const uint8_t* key = nullptr);
// The file of the records, counted.
std::vector<uint8_t> WriteMobProto(const std::vector<SMobRecord>& records);

// A text listing: one record a line, fields separated by tabs, in the order vnum, name, type,
// rank, level, exp, max HP, race flags, ST, DX, damage minimum, damage maximum, click event
// type, damage multiplier, tint colour. Only the first two are required; missing fields keep
// the defaults above. Numbers are decimal or 0x-hexadecimal; the multiplier is a decimal
// fraction. Empty lines and lines starting with "#" are skipped. False with the line's number
// and fault in error.
bool ParseMobListing(std::string_view text, std::vector<SMobRecord>& records, std::string& error);

}  // namespace tablestool
