#pragma once
// Small helpers shared by the whole engine: min, max and clamp, wrapping 32-bit arithmetic, white
// space, a printf into a shared buffer, and strings that live as long as the process.
#include <cstdint>

inline int MaxInt(int a, int b) { return a > b ? a : b; }
inline int MinInt(int a, int b) { return a < b ? a : b; }
inline float MaxFloat(float a, float b) { return a > b ? a : b; }
inline float MinFloat(float a, float b) { return a < b ? a : b; }

// The value limited to [min, max]; when max < min, the larger of min and value.
inline int ClampInt(int min, int value, int max) {
    if (max < min) return MaxInt(min, value);
    return value < min ? min : (value > max ? max : value);
}

// x = value when value > min, else min; then max when x > max, else x (max wins over min).
inline float ClampFloat(float value, float min, float max) {
    const float x = value > min ? value : min;
    return x > max ? max : x;
}

// Sum and difference modulo 2^32: arithmetic on numbers the scripts or the data choose wraps like
// the 32-bit registers it was written for instead of overflowing.
inline int32_t WrapAdd32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The C locale's white space (blank, tab, line feed, vertical tab, form feed, carriage return),
// whatever locale the process runs in. No such byte is part of a double-byte character.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Formats into one shared 256-byte buffer (cut to fit) and returns it; the next call
// overwrites it.
char* FormatToStaticBuffer(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Keeps a copy of the text until the process ends and returns that copy.
const char* StoreStaticString(const char* text);
