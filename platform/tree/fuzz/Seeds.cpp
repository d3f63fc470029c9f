// Seeds of the tree runtime's target (see SpeedTreeFuzz.cpp): any bytes are a tree; from 13
// bytes on, the first ones steer the run (seed, size, variance, options).
#include <bit>
#include <cstdint>
#include <limits>
#include <string_view>

#include "tests/support/SeedCorpora.h"

namespace {

using namespace std::string_view_literals;
using testsupport::Bytes;
using testsupport::Join;
using testsupport::LE32;
using testsupport::SeedBytes;

SeedBytes Float(float value) { return LE32(std::bit_cast<uint32_t>(value)); }

void Write(testsupport::SeedCorpora& seeds) {
    // Trees from bytes too short to steer anything.
    seeds.Add("SpeedTree", "one-byte", "x"sv);
    seeds.Add("SpeedTree", "text", "tree: oak, 1200 units, two branch levels\n"sv);
    seeds.Add("SpeedTree", "zeros", SeedBytes(64, 0));
    // 600 bytes of noise from a fixed linear congruential sequence.
    SeedBytes noise(600);
    uint32_t state = 2463534242u;
    for (uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    seeds.Add("SpeedTree", "noise-600", noise);
    // Seed 7, size 900 with variance 150, options: size, flipped coordinates, baked light, the
    // rocking groups 3.
    seeds.Add("SpeedTree", "steered-size", Join({LE32(7), Float(900.0f), Float(150.0f), Bytes("\x37palm"sv)}));
    // Sizes far beyond every bound with every option on.
    seeds.Add("SpeedTree", "steered-huge", Join({LE32(0xFFFFFFFFu), Float(1e30f), Float(1e30f), Bytes("\xffx"sv)}));
    // A size that is not a number and a variance of minus infinity.
    seeds.Add("SpeedTree", "steered-nan",
              Join({LE32(3), LE32(0x7FFFFFFFu), Float(-std::numeric_limits<float>::infinity()), Bytes("\x0d"sv)}));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
