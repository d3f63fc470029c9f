#pragma once
// Floats from scripts and the server into 64-bit integers: NaN is 0 and values beyond the range
// saturate, where the plain cast would be undefined.
#include <cmath>
#include <cstdint>
#include <limits>

inline int64_t TruncateToInt64(float value) {
    if (value != value) return 0;
    if (!(value > -9.2e18f)) return std::numeric_limits<int64_t>::min();
    if (!(value < 9.2e18f)) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(value);
}

inline int64_t FloorToInt64(float value) { return TruncateToInt64(std::floor(value)); }
