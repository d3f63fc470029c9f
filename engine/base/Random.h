#pragma once
// The program's one seeded pseudo-random generator (Park-Miller, multiplier 16807, modulus
// 2^31 - 1) and the integer and float draws made from it. Start-up seeds it; the random
// choices of scripts, effects, motions, maps and ambience draw from it.
#include <cstdint>

void SetRandomSeed(uint32_t seed);
// The next state, in [1, 2^31 - 1]. A state of 0 or 2^31 - 1 stays at 2^31 - 1.
uint32_t GenerateRandom();
// min + GenerateRandom() modulo (max - min + 1), all unsigned 32-bit; min when that modulus is 0.
uint32_t GetRandom(uint32_t min, uint32_t max);
// GenerateRandom() * 2^-31 * (max - min) + min in float; max itself can come out.
float RandomFloat(float min, float max);
