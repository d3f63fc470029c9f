/*
 * Computes the derived points from SInputs in one pass: MainStat picks the race's attack stat, and
 * Compute works every formula in 64-bit integers before Low32 keeps the low 32 bits of each
 * result.
 */
#include "client/player/PlayerDerivedPoints.h"

#include <algorithm>

namespace PlayerDerivedPoints {
namespace {

// The low 32 bits, read as the signed point value.
int32_t Low32(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
// The signed overload goes through uint64_t so negative values keep their two's-complement low
// bits.
int32_t Low32(int64_t value) { return Low32(static_cast<uint64_t>(value)); }

}  // namespace

int32_t MainStat(const SInputs& in) {
    switch (in.race) {
        case 1:
        case 5:
            return in.dx;
        case 3:
        case 7:
            return in.iq;
        default:
            return in.st;
    }
}

SResult Compute(const SInputs& in) {
    SResult out;
    const int64_t dx = in.dx;
    const int64_t level = in.level;

    const int64_t evadeDivisor = dx + 95;
    // With DX 10 the evade rate is (600 + 150) / 105 = 7.
    out.evadeRate = evadeDivisor == 0 ? 0 : Low32((dx * 60 + 150) / evadeDivisor);

    const int64_t h = in.makerLocale ? dx : (dx * 4 + level * 2) / 6;
    // Outside the maker's locale, DX 30 at level 60 gives h = (120 + 120) / 6 = 40 and a hit rate
    // of 250 * 100 / 300 = 83; h is capped at 90, so the hit rate tops out at 100.
    const int64_t hitRate = (std::min<int64_t>(h, 90) + 210) * 100 / 300;
    out.hitRate = Low32(hitRate);

    const uint64_t bonus = in.bonus;
    out.weaponMin = Low32(in.minPower + bonus);
    out.weaponMax = Low32(in.maxPower + bonus);
    out.minMagicWeapon = Low32(in.minMagicPower + bonus);
    out.maxMagicWeapon = Low32(in.maxMagicPower + bonus);

    // The attack is unsigned: every step wraps on 64 bits, and only the low 32 bits are kept.
    const int64_t s = (static_cast<int64_t>(in.st) * 4 + static_cast<int64_t>(MainStat(in)) * 2) / 3;
    // The maker's locale rates the attack by (DX + 210) / 300, others by the hit rate over 100.
    const uint64_t rateNumerator = static_cast<uint64_t>(in.makerLocale ? dx + 210 : hitRate);
    const uint64_t rateDivisor = in.makerLocale ? 300 : 100;
    auto attack = [&](uint64_t power) {
        const uint64_t base = static_cast<uint64_t>(s) + (power + bonus) * 2;
        return Low32(static_cast<uint64_t>(level) * 2 + base * rateNumerator / rateDivisor);
    };
    out.attackMin = attack(in.minPower);
    out.attackMax = attack(in.maxPower);
    return out;
}

}  // namespace PlayerDerivedPoints
