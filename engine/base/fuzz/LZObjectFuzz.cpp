// Feeds arbitrary bytes to the LZO object decoders, as pack entries and table files reach them.
// The first byte chooses the path and whether a key is given; with a key, the next 16 bytes
// are the key. The rest is the block, in a buffer of exactly its length.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/LZObject.h"
#include "engine/base/Log.h"

namespace {

// Real sizes up to the 256 MiB limit are legal but make each run slow; large ones are folded
// below 1 MiB, keeping everything else of the header as it came.
void FoldLargeRealSize(std::vector<uint8_t>& block) {
    if (block.size() < LZObject::kHeaderSize) return;
    uint32_t realSize = 0;
    for (int i = 0; i < 4; ++i) realSize |= static_cast<uint32_t>(block[12 + i]) << (8 * i);
    if (realSize <= (1u << 20) || realSize > LZObject::kMaxSize) return;
    realSize &= (1u << 20) - 1;
    for (int i = 0; i < 4; ++i) block[12 + i] = static_cast<uint8_t>(realSize >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* quiet = [] {
        FILE* sink = std::fopen("/dev/null", "w");
        SetErrorStream(sink);
        return sink;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const uint8_t choice = data[0];
    ++data;
    --size;

    uint8_t key[16];
    const bool keyed = (choice & 1) != 0 && size >= sizeof(key);
    if (keyed) {
        std::memcpy(key, data, sizeof(key));
        data += sizeof(key);
        size -= sizeof(key);
    }
    std::vector<uint8_t> block(data, data + size);
    FoldLargeRealSize(block);

    LZObject object;
    const auto length = static_cast<uint32_t>(block.size());
    const uint8_t* blockBytes = block.empty() ? nullptr : block.data();
    bool decoded;
    if (choice & 2) {
        decoded = CLZO::Decompress(object, blockBytes, length, keyed ? key : nullptr);
    } else {
        decoded = DecodeLZObjectBlock(object, blockBytes, length, keyed ? key : nullptr);
    }
    // A decoded object holds exactly its real size; touch every byte of it.
    if (decoded) {
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < object.GetSize(); ++i) sum = sum + object.GetBuffer()[i];
    }
    return 0;
}
