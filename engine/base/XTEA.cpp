/*
 * Implements the XTEA block cipher with 32 cycles on 8-byte blocks, reading data and the 16-byte
 * key as little-endian 32-bit words. Each buffer function first asks PaddedLength to round the
 * length up to whole blocks and check the buffers. TransformBuffer then runs the chosen block
 * function block by block and zero-pads a final block that the source only partly covers. The
 * answer is the padded length, or 0 on refusal.
 */
#include "engine/base/XTEA.h"

#include <cstring>

#include "engine/base/Log.h"
#include "platform/os/ByteReader.h"

namespace {

// In the decipher, kDelta × kCycles wraps modulo 2^32 to give the starting sum.
constexpr uint32_t kDelta = 0x9E3779B9;
constexpr uint32_t kCycles = 32;
constexpr uint32_t kBlockSize = 8;

using BlockFunction = void (*)(uint32_t, uint32_t, const uint32_t[4], uint32_t[2]);

// Both words are loaded before any byte is stored, so in and out may be the same block.
void TransformBlock(BlockFunction function, const uint8_t* in, uint8_t* out, const uint32_t key[4]) {
    uint32_t result[2];
    function(LoadLE32(in), LoadLE32(in + 4), key, result);
    StoreLE32(out, result[0]);
    StoreLE32(out + 4, result[1]);
}

// The padded length, or 0 after a log line when the buffers cannot take it.
uint32_t PaddedLength(const char* caller, size_t destinationSize, size_t sourceSize, const uint8_t* key,
                      uint32_t length) {
    // Done in 64 bits so a length near UINT32_MAX cannot wrap: length 13 gives 16, and length 0
    // gives 0, which callers also see as 0.
    const uint64_t padded = (static_cast<uint64_t>(length) + kBlockSize - 1) / kBlockSize * kBlockSize;
    if (!key || padded > UINT32_MAX || padded > destinationSize || length > sourceSize) {
        TraceError("%s: buffers too small or no key [length %u, destination %zu, source %zu]", caller, length,
                   destinationSize, sourceSize);
        return 0;
    }
    return static_cast<uint32_t>(padded);
}

// Runs the block function over the padded length; the last block, when the source does not
// hold all of it, is taken from a zero-padded copy.
void TransformBuffer(BlockFunction function, uint8_t* destination, const uint8_t* source, size_t sourceSize,
                     const uint8_t* keyBytes, uint32_t padded) {
    const uint32_t key[4] = {LoadLE32(keyBytes), LoadLE32(keyBytes + 4), LoadLE32(keyBytes + 8),
                             LoadLE32(keyBytes + 12)};
    for (uint32_t offset = 0; offset < padded; offset += kBlockSize) {
        // The source always covers at least one byte of the last block, since the padded length is
        // less than length + 8. With a source size of 13, the block at offset 8 takes 5 bytes and
        // 3 zeros.
        if (offset + kBlockSize <= sourceSize) {
            TransformBlock(function, source + offset, destination + offset, key);
        } else {
            uint8_t tail[kBlockSize] = {};
            std::memcpy(tail, source + offset, sourceSize - offset);
            TransformBlock(function, tail, destination + offset, key);
        }
    }
}

}  // namespace

void XTEAEncipherBlock(uint32_t first, uint32_t second, const uint32_t key[4], uint32_t out[2]) {
    uint32_t sum = 0;
    for (uint32_t cycle = 0; cycle < kCycles; ++cycle) {
        // The first half uses key[sum & 3] before sum grows; the second half uses bits 11 and 12
        // of the grown sum.
        first += (((second << 4) ^ (second >> 5)) + second) ^ (sum + key[sum & 3]);
        sum += kDelta;
        second += (((first << 4) ^ (first >> 5)) + first) ^ (sum + key[(sum >> 11) & 3]);
    }
    out[0] = first;
    out[1] = second;
}

void XTEADecipherBlock(uint32_t first, uint32_t second, const uint32_t key[4], uint32_t out[2]) {
    // Deciphering undoes the rounds in reverse order, starting from the final sum.
    uint32_t sum = kDelta * kCycles;
    for (uint32_t cycle = 0; cycle < kCycles; ++cycle) {
        second -= (((first << 4) ^ (first >> 5)) + first) ^ (sum + key[(sum >> 11) & 3]);
        sum -= kDelta;
        first -= (((second << 4) ^ (second >> 5)) + second) ^ (sum + key[sum & 3]);
    }
    out[0] = first;
    out[1] = second;
}

uint32_t XTEAEncipher(std::span<uint8_t> destination, std::span<uint8_t> source, const uint8_t* key, uint32_t length) {
    const uint32_t padded = PaddedLength("XTEAEncipher", destination.size(), source.size(), key, length);
    if (padded == 0) return 0;
    // Callers read the padding back from their source buffer when it has room for it.
    size_t sourceSize = length;
    // When the source can take the padding, it is zeroed in place, so the source holds exactly the
    // bytes that were enciphered; otherwise the tail copy pads with the same zeros, and the output
    // is the same.
    if (source.size() >= padded) {
        std::memset(source.data() + length, 0, padded - length);
        sourceSize = padded;
    }
    TransformBuffer(XTEAEncipherBlock, destination.data(), source.data(), sourceSize, key, padded);
    return padded;
}

uint32_t XTEADecipher(std::span<uint8_t> destination, std::span<const uint8_t> source, const uint8_t* key,
                      uint32_t length) {
    const uint32_t padded = PaddedLength("XTEADecipher", destination.size(), source.size(), key, length);
    if (padded == 0) return 0;
    // The source is read-only here, so only as much of it as exists is read, up to the padded
    // length.
    TransformBuffer(XTEADecipherBlock, destination.data(), source.data(),
                    source.size() < padded ? source.size() : padded, key, padded);
    return padded;
}
