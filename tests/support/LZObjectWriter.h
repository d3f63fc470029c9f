#pragma once
// Writes "TCOZ" blocks (LZO1X-999 stream, optionally XTEA-enciphered) for fixtures, with the
// pack builder's writer.
#include <cstdint>
#include <span>
#include <vector>

namespace testsupport {

// A plain block when key is null, else one enciphered with the 16-byte key. Empty when the
// bytes cannot be compressed.
std::vector<uint8_t> WriteLZObject(std::span<const uint8_t> bytes, const uint8_t* key = nullptr);

// Overwrites the little-endian 32-bit word at offset (4 enciphered size, 8 compressed size,
// 12 real size), for blocks made wrong on purpose.
void SetLZObjectField(std::vector<uint8_t>& block, size_t offset, uint32_t value);
uint32_t GetLZObjectField(const std::vector<uint8_t>& block, size_t offset);

}  // namespace testsupport
