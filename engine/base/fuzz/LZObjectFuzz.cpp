// Feeds arbitrary bytes to the LZO object decoders, as pack entries and table files reach them.
// The first byte chooses the path and whether a key is given; with a key, the next 16 bytes
// are the key. The rest is the block, in a buffer of exactly its length.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/LZObject.h"
#include "engine/base/fuzz/QuietLog.h"
#include "tests/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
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
    // Real sizes up to the 256 MiB limit are legal but make each run slow.
    testsupport::FoldLZObjectRealSize(block.data(), block.size());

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
