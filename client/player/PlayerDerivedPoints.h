#pragma once
// The points the client works out itself from the level, the three stats, the race and the
// weapon power: evade rate, hit rate, weapon and magic weapon points, and the attack range.
// The arithmetic runs on 64 bits and keeps the low 32 bits of each result, so values that
// stayed within 32 bits come out as they always did and extreme ones wrap without undefined
// behaviour; a DX of -95 (no divisor) gives an evade rate of 0.
#include <cstdint>

namespace PlayerDerivedPoints {

struct SInputs {
    int32_t level = 0;
    int32_t st = 0;
    int32_t dx = 0;
    int32_t iq = 0;
    uint32_t race = 0;
    uint32_t minPower = 0;
    uint32_t maxPower = 0;
    uint32_t minMagicPower = 0;
    uint32_t maxMagicPower = 0;
    uint32_t bonus = 0;
    bool makerLocale = false;  // the maker's own locale rates hits by DX alone
};

struct SResult {
    int32_t evadeRate = 0;
    int32_t hitRate = 0;
    int32_t weaponMin = 0;  // minimum attack plus bonus
    int32_t weaponMax = 0;
    int32_t minMagicWeapon = 0;
    int32_t maxMagicWeapon = 0;
    int32_t attackMin = 0;
    int32_t attackMax = 0;
};

// The stat that adds to ST in the attack: DX for races 1 and 5, IQ for 3 and 7, else ST.
int32_t MainStat(const SInputs& in);
SResult Compute(const SInputs& in);

}  // namespace PlayerDerivedPoints
