#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/os/PackedBlocks.h"

namespace {

uintptr_t Address(const void* block) { return reinterpret_cast<uintptr_t>(block); }

TEST(PackedBlocksTest, BlocksStartOnCacheLinesAndHoldTheirBytes) {
    for (size_t bytes : {size_t{0}, size_t{1}, size_t{64}, size_t{65}, size_t{1920}, size_t{16 * 1024},
                         size_t{16 * 1024 + 1}, size_t{100000}}) {
        std::vector<void*> blocks;
        for (int i = 0; i < 3; ++i) {
            void* block = os::AllocatePackedBlock(bytes);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(Address(block) % 64, 0u) << bytes;
            std::memset(block, i + 1, bytes);
            blocks.push_back(block);
        }
        for (int i = 0; i < 3 && bytes > 0; ++i)
            EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[bytes - 1], i + 1) << bytes;
        for (void* block : blocks) os::FreePackedBlock(block, bytes);
    }
}

// A second crowd, made after the first was freed in no particular order, gets the same blocks
// back in address order: walking it reads memory forwards, as walking the first did.
TEST(PackedBlocksTest, FreedBlocksComeBackLowestAddressFirst) {
    if (!os::kBlocksPacked) GTEST_SKIP() << "blocks come from the heap under the address sanitiser";
    constexpr size_t kBytes = 200;  // a size class of its own in this test
    // Three whole chunks of 256 blocks: the heap may place a later chunk below an earlier one,
    // and a part-used chunk there would rightly hand out its never-used blocks first.
    constexpr size_t kCount = 3 * 256;
    std::vector<void*> first;
    for (size_t i = 0; i < kCount; ++i) first.push_back(os::AllocatePackedBlock(kBytes));
    std::vector<void*> freeing = first;
    for (size_t i = 0; i < freeing.size(); ++i) std::swap(freeing[i], freeing[(i * 7919) % freeing.size()]);
    for (void* block : freeing) os::FreePackedBlock(block, kBytes);

    std::vector<void*> second;
    for (size_t i = 0; i < kCount; ++i) second.push_back(os::AllocatePackedBlock(kBytes));
    std::vector<void*> sorted = first;
    std::sort(sorted.begin(), sorted.end(), [](void* a, void* b) { return Address(a) < Address(b); });
    EXPECT_EQ(second, sorted);
    // Within a chunk the blocks follow each other at the block size (256: four lines).
    EXPECT_EQ(Address(second[1]) - Address(second[0]), 256u);

    // A block freed in the middle is the next one handed out.
    os::FreePackedBlock(second[kCount / 2], kBytes);
    os::FreePackedBlock(second[kCount - 1], kBytes);
    EXPECT_EQ(os::AllocatePackedBlock(kBytes), second[kCount / 2]);
    EXPECT_EQ(os::AllocatePackedBlock(kBytes), second[kCount - 1]);
    for (void* block : second) os::FreePackedBlock(block, kBytes);
}

TEST(PackedBlocksTest, ContainersUseThem) {
    std::vector<int, os::PackedAllocator<int>> values;
    for (int i = 0; i < 5000; ++i) values.push_back(i);  // grows through several size classes to the heap
    EXPECT_EQ(Address(values.data()) % 64, 0u);
    EXPECT_EQ(values[4999], 4999);
    values.resize(3);
    values.shrink_to_fit();
    EXPECT_EQ(values, (std::vector<int, os::PackedAllocator<int>>{0, 1, 2}));
}

}  // namespace
