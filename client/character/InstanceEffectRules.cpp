/*
 * Computes what is drawn over a character: refine glow numbers for weapons and armour, a stone's
 * smoke type from its affect bits, and the digit layout of a damage number. Only PlanDamage has a
 * side effect, flipping the caller's self-damage toggle.
 */
#include "client/character/InstanceEffectRules.h"

#include <algorithm>

namespace InstanceEffectRules {

namespace {

// The sum is taken in 64 bits and clamped to 3..1000 before the shift down: vnum 19 with bonus 1
// gives grade 7, and any sum below 3 gives 0.
int32_t GetRefineGrade(const SRefineItem& item) {
    const int64_t sum = static_cast<int64_t>(item.vnum % 10) + item.effectLevelBonus;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 3, 1000)) - 3;
}

// The four fixed glows by effect value, highest first.
uint32_t ByValue(uint32_t value, uint32_t base) {
    if (value >= 3250) return base + 3;
    if (value >= 2500) return base + 2;
    if (value >= 300) return base + 1;
    return base;
}

}  // namespace

// Grade 7 is the first to glow. An effect value of 100 or more switches to the fixed glows by
// value, so grade 8, sub type 2, value 0 gives 236, while value 2600 gives 267.
std::vector<uint32_t> GetWeaponRefineGlows(const SRefineItem& item, uint32_t value) {
    if (item.type != 1) return {};
    const int32_t k = GetRefineGrade(item);
    if (k < 7) return {};
    const bool fixed = value >= 100;
    const uint32_t ku = static_cast<uint32_t>(k);
    switch (item.subType) {
        case 1:
            if (fixed) return {ByValue(value, 273), ByValue(value, 277)};
            return {ku + 234, ku + 237};
        case 2:
            return {fixed ? ByValue(value, 265) : ku + 228};
        case 4:
        case 6:
            return {fixed ? ByValue(value, 273) : ku + 234};
        case 5:
            return {fixed ? ByValue(value, 269) : ku + 231};
        case 9:
            if (fixed) return {ByValue(value, 281), ByValue(value, 285)};
            return {ku + 243, ku + 246};
        default:
            return {fixed ? ByValue(value, 261) : ku + 225};
    }
}

std::vector<uint32_t> GetArmorRefineGlows(const SRefineItem& item) {
    if (item.type != 2) return {};
    std::vector<uint32_t> glows;
    // Two listed ranges of body armour return their single special glow at once and never add the
    // refine glow. The first range keeps it, so at grade 9 it adds 249.
    if (item.subType == 0) {
        const uint32_t vnum = item.vnum;
        if ((vnum >= 12010 && vnum <= 12049) || (vnum >= 21080 && vnum <= 21089)) glows = {256, 257};
        if (vnum >= 20760 && vnum <= 20959) return {258};
        if (vnum >= 20010 && vnum <= 20019) return {259};
    }
    const int32_t k = GetRefineGrade(item);
    if (k >= 7) glows.push_back(static_cast<uint32_t>(k) + 240);
    return glows;
}

uint32_t GetStoneSmokeType(uint64_t flags) {
    const auto any = [&](std::initializer_list<int> bits) {
        for (int bit : bits)
            if (flags & (uint64_t{1} << bit)) return true;
        return false;
    };
    if (any({7})) return 3;
    if (any({4, 5, 6})) return 2;
    if (any({1, 2, 3})) return 1;
    return 0;
}

SDamagePlan PlanDamage(const SDamageEntry& entry, bool& selfDamageToggle) {
    SDamagePlan plan;
    // A miss draws only its effect, even when the hurt character is neither the main instance nor
    // its target.
    if (entry.flags & ((1u << 2) | (1u << 3))) {
        plan.effect = entry.hurtIsMain ? EFFECT_DAMAGE_MISS : EFFECT_DAMAGE_TARGETMISS;
        plan.miss = true;
        return plan;
    }
    const char* prefix = nullptr;
    if (entry.hurtIsMain) {
        prefix = "damage_";
        plan.effect = selfDamageToggle ? EFFECT_DAMAGE_SELFDAMAGE2 : EFFECT_DAMAGE_SELFDAMAGE;
        selfDamageToggle = !selfDamageToggle;
    } else if (entry.hurtIsTarget) {
        prefix = "target_";
        plan.effect = EFFECT_DAMAGE_TARGET;
    } else {
        return plan;
    }
    uint32_t rest = entry.damage;
    // Digits go least significant first, 30 units apart: 305 gives 5 at 0, 0 at 30 and 3 at 60. A
    // damage of 0 draws the effect without digits.
    for (uint32_t i = 0; rest != 0; ++i, rest /= 10) {
        if (i == kMaxDamageDigits) {
            plan.truncated = true;
            break;
        }
        const uint32_t digit = rest % 10;
        plan.digits.push_back(
            {digit, kDamageDigitGap * static_cast<float>(i),
             "d:/dorn work/effect/affect/damagevalue/" + std::string(prefix) + std::to_string(digit) + ".dds"});
    }
    return plan;
}

}  // namespace InstanceEffectRules
