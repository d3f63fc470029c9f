#pragma once
// The program's own XTEA: 32 cycles with the constant 0x9E3779B9; each 8-byte block is two
// 32-bit words and the 16-byte key four 32-bit words, all read and written little-endian.
// The buffer routines work on whole blocks: a length is padded with zero bytes up to the next
// multiple of 8, and they answer that padded length (0 when they did nothing).
#include <cstdint>
#include <span>

void XTEAEncipherBlock(uint32_t first, uint32_t second, const uint32_t key[4], uint32_t out[2]);
void XTEADecipherBlock(uint32_t first, uint32_t second, const uint32_t key[4], uint32_t out[2]);

// Enciphers the first length bytes of the source into the destination (which may be the
// source itself). The zero padding is written into the source, after its length bytes, when
// the source span has room for it; otherwise the tail is padded in a copy and the source is
// left as it is. Nothing is done (0) when the destination cannot hold the padded length or the
// source does not hold length bytes.
uint32_t XTEAEncipher(std::span<uint8_t> destination, std::span<uint8_t> source, const uint8_t* key, uint32_t length);

// Deciphers the padded length of the source into the destination (which may be the source
// itself). Source bytes beyond its span count as zero; the same refusals as above apply.
uint32_t XTEADecipher(std::span<uint8_t> destination, std::span<const uint8_t> source, const uint8_t* key,
                      uint32_t length);
