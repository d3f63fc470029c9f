/*
 * Folds the oversized real size of a "TCOZ" block in place so a fuzz run stays fast.
 */
#include "tests/support/FuzzSupport.h"

#include <cstring>

#include "engine/base/LZObject.h"
#include "platform/os/ByteReader.h"

namespace testsupport {

void FoldLZObjectRealSize(uint8_t* block, size_t length) {
    constexpr size_t kRealSizeAt = 12;
    // Blocks shorter than the header, or not starting with "TCOZ", are left untouched.
    if (length < LZObject::kHeaderSize || std::memcmp(block, "TCOZ", 4) != 0) return;
    const uint32_t realSize = LoadLE32(block + kRealSizeAt);
    // Sizes up to 1 MiB or above the reader's maximum are kept. Otherwise the low 20 bits stay:
    // 0x00300005 becomes 5, and exactly 2 MiB becomes 0.
    if (realSize <= (1u << 20) || realSize > LZObject::kMaxSize) return;
    StoreLE32(block + kRealSizeAt, realSize & ((1u << 20) - 1));
}

}  // namespace testsupport
