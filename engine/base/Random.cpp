#include "engine/base/Random.h"

namespace {

int32_t g_randomState = 0;

}  // namespace

void SetRandomSeed(uint32_t seed) { g_randomState = static_cast<int32_t>(seed); }

uint32_t GenerateRandom() {
    // Schrage's form of state * 16807 mod (2^31 - 1): the wrapped 32-bit difference is exact.
    const int32_t state = g_randomState;
    const uint32_t product = static_cast<uint32_t>(state) * 16807u;
    const uint32_t correction = static_cast<uint32_t>(state / 127773) * 2147483647u;
    int32_t next = static_cast<int32_t>(product - correction);
    if (next <= 0) next += 2147483647;
    g_randomState = next;
    return static_cast<uint32_t>(next);
}

uint32_t GetRandom(uint32_t min, uint32_t max) {
    const uint32_t range = max - min + 1;
    if (range == 0) return min;  // max one below min: nothing to divide by
    return min + GenerateRandom() % range;
}

float RandomFloat(float min, float max) {
    return static_cast<float>(GenerateRandom()) * (1.0f / 2147483648.0f) * (max - min) + min;
}
