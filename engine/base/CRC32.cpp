#include "engine/base/CRC32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Table k advances a byte through k further zero bytes, so eight bytes are looked up at once.
using TSliceTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr TSliceTables MakeSliceTables() {
    TSliceTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ kPolynomial : value >> 1;
        tables[0][i] = value;
    }
    for (size_t k = 1; k < tables.size(); ++k) {
        for (uint32_t i = 0; i < 256; ++i) tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    }
    return tables;
}

constexpr TSliceTables kTables = MakeSliceTables();

// The eight-byte step reads the bytes as little-endian words, as the engine's machines are.
static_assert(std::endian::native == std::endian::little);

inline uint32_t LoadWord(const uint8_t* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

uint32_t UpdateSliced(uint32_t state, const uint8_t* bytes, size_t length) {
    for (; length >= 8; bytes += 8, length -= 8) {
        const uint32_t low = LoadWord(bytes) ^ state;
        const uint32_t high = LoadWord(bytes + 4);
        state = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
                kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
                kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    }
    for (; length > 0; ++bytes, --length) state = UpdateCRC32Byte(state, *bytes);
    return state;
}

#if defined(__x86_64__)

// Carry-less folding works on the reflected polynomial: a 128-bit lane is moved across n bits
// by multiplying its halves with x^(n+32) and x^(n-32) mod P, reflected into 32 bits and moved
// up one; the last 64 bits are reduced with x^64 mod P and Barrett's floor(x^64 / P).
constexpr uint64_t kFullPolynomial = 0x104C11DB7;  // P with its x^32 term, not reflected

constexpr uint64_t Reflect(uint64_t value, int bits) {
    uint64_t reflected = 0;
    for (int i = 0; i < bits; ++i) reflected |= ((value >> i) & 1) << (bits - 1 - i);
    return reflected;
}

constexpr int64_t FoldConstant(int power) {
    uint64_t remainder = 1;
    for (int i = 0; i < power; ++i) {
        remainder <<= 1;
        if (remainder & (uint64_t{1} << 32)) remainder ^= kFullPolynomial;
    }
    return static_cast<int64_t>(Reflect(remainder, 32) << 1);
}

constexpr int64_t BarrettQuotient() {
    // floor(x^64 / P): long division of polynomials over GF(2).
    unsigned __int128 dividend = static_cast<unsigned __int128>(1) << 64;
    uint64_t quotient = 0;
    for (int shift = 64 - 32; shift >= 0; --shift) {
        if ((dividend >> (shift + 32)) & 1) {
            dividend ^= static_cast<unsigned __int128>(kFullPolynomial) << shift;
            quotient |= uint64_t{1} << shift;
        }
    }
    return static_cast<int64_t>(Reflect(quotient, 33));
}

constexpr int64_t kFold4Low = FoldConstant(4 * 128 + 32);
constexpr int64_t kFold4High = FoldConstant(4 * 128 - 32);
constexpr int64_t kFold1Low = FoldConstant(128 + 32);
constexpr int64_t kFold1High = FoldConstant(128 - 32);
constexpr int64_t kFold64 = FoldConstant(64);
constexpr int64_t kReflectedPolynomial = static_cast<int64_t>(Reflect(kFullPolynomial, 33));
constexpr int64_t kBarrettMu = BarrettQuotient();
static_assert(kFold4Low == 0x154442bd4 && kFold4High == 0x1c6e41596 && kFold1Low == 0x1751997d0 &&
              kFold1High == 0x0ccaa009e && kFold64 == 0x163cd6124 && kReflectedPolynomial == 0x1DB710641 &&
              kBarrettMu == 0x1F7011641);

constexpr size_t kLane = 16;
constexpr size_t kMinFoldLength = 4 * kLane;

__attribute__((target("pclmul"))) inline __m128i Fold(__m128i lane, __m128i constants, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

inline __m128i Load(const uint8_t* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }

// The state after a whole number of 16-byte lanes, at least four of them.
__attribute__((target("pclmul"))) uint32_t UpdateFolded(uint32_t state, const uint8_t* bytes, size_t length) {
    __m128i lanes[4] = {Load(bytes), Load(bytes + kLane), Load(bytes + 2 * kLane), Load(bytes + 3 * kLane)};
    lanes[0] = _mm_xor_si128(lanes[0], _mm_cvtsi32_si128(static_cast<int>(state)));
    bytes += kMinFoldLength;
    length -= kMinFoldLength;

    const __m128i fold4 = _mm_set_epi64x(kFold4High, kFold4Low);
    for (; length >= kMinFoldLength; bytes += kMinFoldLength, length -= kMinFoldLength) {
        for (size_t i = 0; i < 4; ++i) lanes[i] = Fold(lanes[i], fold4, Load(bytes + i * kLane));
    }
    const __m128i fold1 = _mm_set_epi64x(kFold1High, kFold1Low);
    __m128i folded = Fold(lanes[0], fold1, lanes[1]);
    folded = Fold(folded, fold1, lanes[2]);
    folded = Fold(folded, fold1, lanes[3]);
    for (; length >= kLane; bytes += kLane, length -= kLane) folded = Fold(folded, fold1, Load(bytes));

    // 128 bits to 64: the low half moves up across 64 bits onto the high half.
    folded = _mm_xor_si128(_mm_clmulepi64_si128(folded, fold1, 0x10), _mm_srli_si128(folded, 8));
    // 64 bits to 32 (kept in bits 32..63).
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    folded = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(folded, low32), _mm_set_epi64x(0, kFold64), 0x00),
                           _mm_srli_si128(folded, 4));
    // Barrett reduction to the 32-bit remainder.
    const __m128i barrett = _mm_set_epi64x(kBarrettMu, kReflectedPolynomial);
    __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(folded, low32), barrett, 0x10);
    quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low32), barrett, 0x00);
    folded = _mm_xor_si128(folded, quotient);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(folded, 4)));
}

bool HasCarrylessMultiply() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("pclmul"));
    return has;
}

#endif

}  // namespace

uint32_t UpdateCRC32Byte(uint32_t state, uint8_t byte) { return (state >> 8) ^ kTables[0][(state ^ byte) & 0xFF]; }

uint32_t UpdateCRC32(uint32_t state, const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
    if (length >= kMinFoldLength && HasCarrylessMultiply()) {
        const size_t folded = length - length % kLane;
        state = UpdateFolded(state, bytes, folded);
        bytes += folded;
        length -= folded;
    }
#endif
    return UpdateSliced(state, bytes, length);
}
