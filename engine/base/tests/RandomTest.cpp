#include <gtest/gtest.h>

#include "engine/base/Random.h"

namespace {

TEST(Random, ParkMillerSequence) {
    SetRandomSeed(1);
    EXPECT_EQ(GenerateRandom(), 16807u);
    EXPECT_EQ(GenerateRandom(), 282475249u);
    EXPECT_EQ(GenerateRandom(), 1622650073u);
    // The minimal standard's published check: the 10000th value from seed 1.
    SetRandomSeed(1);
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i) value = GenerateRandom();
    EXPECT_EQ(value, 1043618065u);
}

TEST(Random, StuckStatesStayAtTheModulus) {
    for (uint32_t seed : {0u, 2147483647u}) {
        SetRandomSeed(seed);
        EXPECT_EQ(GenerateRandom(), 2147483647u);
        EXPECT_EQ(GenerateRandom(), 2147483647u);
    }
}

TEST(Random, GetRandomStaysInRange) {
    SetRandomSeed(1);
    EXPECT_EQ(GetRandom(7, 7), 7u);
    EXPECT_EQ(GetRandom(10, 20), 10u + 282475249u % 11u);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t value = GetRandom(3, 6);
        ASSERT_GE(value, 3u);
        ASSERT_LE(value, 6u);
    }
    // max one below min leaves nothing to divide by.
    EXPECT_EQ(GetRandom(5, 4), 5u);
    EXPECT_EQ(GetRandom(0, 0xFFFFFFFFu), 0u);
}

TEST(Random, RandomFloatCanReachMax) {
    SetRandomSeed(1);
    EXPECT_FLOAT_EQ(RandomFloat(0.0f, 1.0f), 16807.0f / 2147483648.0f);
    // This seed's next value is 2^31 - 2, which rounds to 2^31 as a float.
    SetRandomSeed(739806647);
    EXPECT_EQ(RandomFloat(2.0f, 5.0f), 5.0f);
    SetRandomSeed(99);
    for (int i = 0; i < 1000; ++i) {
        const float value = RandomFloat(-1.0f, 1.0f);
        ASSERT_GE(value, -1.0f);
        ASSERT_LE(value, 1.0f);
    }
}

}  // namespace
