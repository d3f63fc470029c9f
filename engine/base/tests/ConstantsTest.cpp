#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/base/Constants.h"
#include "engine/base/Hash.h"

namespace {

// Peers (the server, the tools, the fake servers) hold the same values: a change here breaks
// every pack and every connection made with the old ones, so the values are pinned.
TEST(ConstantsTest, SharedValuesArePinned) {
    EXPECT_EQ(constants::kPackIndexLengthMask, 0x7A3C91E5u);
    EXPECT_EQ(constants::kPackKeyMultiplier, 0x3B9F5C27u);
    EXPECT_EQ(constants::kCommandLineTokenXorOffset, 0x5A);
    EXPECT_EQ(GetCRC32(constants::kLocaleAddressKey, sizeof(constants::kLocaleAddressKey)), 0xa2d35ad6u);
    // The item table's key, read as the four little-endian words the cipher takes.
    const uint32_t itemProtoWords[4] = {0x9D7F3EC0, 0x2C6E5A1B, 0x7B0A8D4F, 0x1D5F9C3E};
    for (int i = 0; i < 4; ++i) {
        const uint8_t* bytes = constants::kItemProtoKey + 4 * i;
        EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24, itemProtoWords[i]);
    }
    // The monster table's key, in memory order.
    const uint8_t mobProtoKey[16] = {0x8e, 0x2f, 0xc5, 0xd0, 0x3a, 0x9b, 0x7c, 0x4e,
                                     0x6d, 0x1c, 0x2b, 0x0a, 0x5e, 0x8f, 0x3d, 0x7c};
    EXPECT_EQ(std::memcmp(constants::kMobProtoKey, mobProtoKey, sizeof mobProtoKey), 0);
}

TEST(ConstantsTest, SequenceTableComesFromItsGenerator) {
    const auto& table = constants::GetSequenceTable();
    ASSERT_EQ(table.size(), 32768u);
    const uint8_t head[8] = {0x51, 0xe0, 0x7b, 0x01, 0xe6, 0xf9, 0xba, 0xfc};
    for (size_t i = 0; i < sizeof(head); ++i) EXPECT_EQ(table[i], head[i]) << i;
    EXPECT_EQ(GetCRC32(table.data(), table.size()), 0x1bea259bu);
    EXPECT_EQ(std::set<uint8_t>(table.begin(), table.end()).size(), 256u);
    EXPECT_EQ(&constants::GetSequenceTable(), &table);  // made once
}

}  // namespace
