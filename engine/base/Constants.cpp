/*
 * Defines the values declared in Constants.h: fixed masks, a multiplier and 16-byte format keys as
 * plain constants, and the sequence table. GetSequenceTable builds that table through
 * MakeSequenceTable on its first call and keeps it in a function-local static, whose
 * initialization C++ runs once even with concurrent callers.
 */
#include "engine/base/Constants.h"

namespace constants {

const uint8_t kCommandLineTokenXorOffset = 0x5A;

const uint32_t kPackIndexLengthMask = 0x7A3C91E5;
const uint32_t kPackKeyMultiplier = 0x3B9F5C27;

const uint8_t kPackIndexKey[16] = {0x3c, 0x7d, 0x5e, 0x10, 0xf4, 0xa2, 0xc6, 0xd8,
                                   0xe0, 0xb9, 0x73, 0x5f, 0xa1, 0xc4, 0xd6, 0xe2};
const uint8_t kPackEntryKey[16] = {0x5d, 0x1f, 0x93, 0xc0, 0xa7, 0xe4, 0xb2, 0xd6,
                                   0x5c, 0x8f, 0x0e, 0x3a, 0x91, 0xd7, 0xc4, 0xb0};
const uint8_t kLocaleAddressKey[16] = {0x91, 0x2e, 0x6b, 0xd4, 0x08, 0xc3, 0x7f, 0x55,
                                       0xe9, 0x1a, 0xb6, 0x43, 0x2c, 0xf0, 0x87, 0x6d};
const uint8_t kItemProtoKey[16] = {0xc0, 0x3e, 0x7f, 0x9d, 0x1b, 0x5a, 0x6e, 0x2c,
                                   0x4f, 0x8d, 0x0a, 0x7b, 0x3e, 0x9c, 0x5f, 0x1d};

namespace {

std::array<uint8_t, kSequenceTableSize> MakeSequenceTable() {
    std::array<uint8_t, kSequenceTableSize> table{};
    uint32_t state = 0x9E3779B9;
    for (uint8_t& byte : table) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Only the top eight bits of each state become a table byte; the whole 32-bit state goes
        // on to the next step.
        byte = static_cast<uint8_t>(state >> 24);
    }
    return table;
}

}  // namespace

const std::array<uint8_t, kSequenceTableSize>& GetSequenceTable() {
    static const std::array<uint8_t, kSequenceTableSize> table = MakeSequenceTable();
    return table;
}

}  // namespace constants
