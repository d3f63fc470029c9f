#pragma once
// Small helpers shared by the whole engine: min, max and clamp, a printf into a shared
// buffer, and strings that live as long as the process.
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

// Formats into one shared 256-byte buffer (cut to fit) and returns it; the next call
// overwrites it.
char* FormatToStaticBuffer(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Keeps a copy of the text until the process ends and returns that copy.
const char* StoreStaticString(const char* text);
