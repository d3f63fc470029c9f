#include <gtest/gtest.h>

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
