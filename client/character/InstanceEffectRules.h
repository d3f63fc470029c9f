#pragma once
// The fixed rules of what is drawn over a character: the effect numbers the scripts register,
// the refine glows of weapons and armor, the layout of damage numbers, the smoke of stones and
// the pace of emoticons. Pure functions, no state.
#include <cstdint>
#include <string>
#include <vector>

namespace InstanceEffectRules {

enum EEffect : uint32_t {
    EFFECT_DUST = 0,
    EFFECT_STUN = 1,
    EFFECT_HIT = 2,
    EFFECT_SPAWN_APPEAR = 9,
    EFFECT_SPAWN_DISAPPEAR = 10,
    EFFECT_LEVELUP = 11,
    EFFECT_SKILLUP = 12,
    EFFECT_WEAPON_GLOW_ONE_HAND = 26,
    EFFECT_WEAPON_GLOW_TWO_HAND = 27,
    EFFECT_AFFECT = 29,
    EFFECT_EMOTICON = 94,
    EFFECT_SELECT = 223,
    EFFECT_TARGET = 224,
    EFFECT_HORSE_DUST = 230,
    EFFECT_REFINED = 231,
    EFFECT_SASH = 260,
    EFFECT_DAMAGE_TARGET = 290,
    EFFECT_DAMAGE_NOT_TARGET = 291,
    EFFECT_DAMAGE_SELFDAMAGE = 292,
    EFFECT_DAMAGE_SELFDAMAGE2 = 293,
    EFFECT_DAMAGE_MISS = 295,
    EFFECT_DAMAGE_TARGETMISS = 296,
    EFFECT_SERVER_NAMED = 312,
    EFEKT_BOSSA = 313,
    EFFECT_NUM = 317,
};
inline constexpr int32_t kAffectCount = 64;
inline constexpr int32_t kEmoticonCount = 128;
inline constexpr uint32_t kEmoticonPauseMs = 1000;

// An effect number the table holds; negative numbers are outside it.
inline bool IsEffectNumber(int64_t number) { return number >= 0 && number < EFFECT_NUM; }

// Refine glows of an item: c = refine level (vnum mod 10) + effect-level bonus, at least 3.
struct SRefineItem {
    uint8_t type = 0;  // 1 weapon, 2 armor
    uint8_t subType = 0;
    uint32_t vnum = 0;
    int32_t effectLevelBonus = 0;
};
// The weapon glows (none, one or two numbers) for the weapon and its effect value.
std::vector<uint32_t> GetWeaponRefineGlows(const SRefineItem& item, uint32_t weaponEffectValue);
// The armor glows: the special glows of some body armors, then the refine glow.
std::vector<uint32_t> GetArmorRefineGlows(const SRefineItem& item);

// The smoke type of a stone (0..3) from its affect flags.
uint32_t GetStoneSmokeType(uint64_t affectFlags);

// The emoticon is allowed at the time (application milliseconds) after the last one.
inline bool IsEmoticonPaceKept(uint32_t now, uint32_t lastEmoticon) { return now - lastEmoticon >= kEmoticonPauseMs; }

// One damage number to draw.
struct SDamageEntry {
    uint32_t damage = 0;
    uint8_t flags = 0;
    bool hurtIsMain = false;
    bool hurtIsTarget = false;
};
struct SDamageDigit {
    uint32_t digit = 0;
    float offset = 0.0f;  // units to the left in the view plane
    std::string texture;
};
struct SDamagePlan {
    uint32_t effect = 0;               // 0: nothing is drawn
    bool miss = false;                 // the effect alone, no digits
    std::vector<SDamageDigit> digits;  // least significant first
    bool truncated = false;            // digits past the eighth were dropped
};
inline constexpr uint32_t kMaxDamageDigits = 8;
inline constexpr float kDamageDigitGap = 30.0f;
// What an entry draws; the toggle alternates the two self-damage effects and flips on each use.
SDamagePlan PlanDamage(const SDamageEntry& entry, bool& selfDamageToggle);

}  // namespace InstanceEffectRules
