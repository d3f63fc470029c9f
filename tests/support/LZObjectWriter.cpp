/*
 * Thin wrappers that let tests build LZ object blocks and read or patch their 32-bit header words.
 */
#include "tests/support/LZObjectWriter.h"

#include "tools/pack/PackBuilder.h"

namespace testsupport {

std::vector<uint8_t> WriteLZObject(std::span<const uint8_t> bytes, const uint8_t* key) {
    return packtool::WriteLZObject(bytes, key);
}

void SetLZObjectField(std::vector<uint8_t>& block, size_t offset, uint32_t value) {
    // Bytes go lowest first; at() throws std::out_of_range when offset + 4 is past the block's
    // end.
    for (size_t i = 0; i < 4; ++i) block.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLZObjectField(const std::vector<uint8_t>& block, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(block.at(offset + i)) << (8 * i);
    return value;
}

}  // namespace testsupport
