#pragma once
// One record of the monster table file "mob_proto": 256 bytes per race number, of which the
// client reads the fields below; the record's bytes are kept whole beside them.
#include <array>
#include <cstddef>
#include <cstdint>

struct TMobTable {
    static constexpr size_t kRecordSize = 256;
    static constexpr size_t kNameSize = 25;  // the localized name's field; no terminator when full

    enum EStoneType : uint8_t { kTypeStone = 2 };

    uint32_t vnum = 0;
    char localeName[kNameSize + 1] = {};
    uint8_t type = 0;
    uint8_t rank = 0;  // 0 PAWN, 1 S_PAWN, 2 KNIGHT, 3 S_KNIGHT, 4 BOSS, 5 KING
    uint8_t level = 0;
    uint32_t exp = 0;
    uint32_t maxHP = 0;
    uint32_t raceFlags = 0;
    uint8_t st = 0;
    uint8_t dx = 0;
    uint32_t damageMin = 0;
    uint32_t damageMax = 0;
    uint8_t clickEventType = 0;
    float damageMultiply = 0.0f;
    // Blue, green, red and alpha bytes in file order, as one little-endian word; 0 for none.
    uint32_t tintColor = 0;

    std::array<uint8_t, kRecordSize> bytes{};

    // The fields of a record of kRecordSize bytes.
    static TMobTable Read(const uint8_t* record);
};
