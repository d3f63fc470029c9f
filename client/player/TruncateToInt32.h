#pragma once
// A float truncated toward zero into 32 bits, saturating where the plain cast would be undefined
// (out of range) and 0 for NaN: positions and stamina from the server arrive as any float.
#include <cstdint>
#include <limits>

inline int32_t TruncateToInt32(float value) {
    if (value != value) return 0;
    if (!(value > -2147483648.0f)) return std::numeric_limits<int32_t>::min();
    if (!(value < 2147483648.0f)) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
