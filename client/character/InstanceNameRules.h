#pragma once
// The tables the scripts fill at start-up for names over characters (name colours, alignment and
// prestige titles) and the rules that choose from them: the colour index of a character, the
// alignment grade, the prestige index, the level line. The three module-wide pair sets that mark
// PvP opponents, guilds at war and duel partners live here too, keyed by a 32-bit FNV-1 hash of
// the pair.
#include <cstdint>
#include <optional>
#include <string>

#include "client/character/InstanceAttackRules.h"

namespace InstanceNameRules {

struct SColor {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    bool operator==(const SColor&) const = default;
};
inline constexpr SColor kWhite{};

// Name colour indices.
enum ENameColor : int32_t {
    NAMECOLOR_MOB_IN_USE = 0,
    NAMECOLOR_NPC_IN_USE = 1,
    NAMECOLOR_PC_IN_USE = 2,  // 3, 4, 5 for empires 1, 2, 3
    NAMECOLOR_MOB = 7,
    NAMECOLOR_NPC = 8,
    NAMECOLOR_PC = 9,
    NAMECOLOR_EMPIRE_MOB = 14,
    NAMECOLOR_EMPIRE_NPC = 15,
    NAMECOLOR_EMPIRE_PC = 16,  // 17, 18, 19 for empires 1, 2, 3
    NAMECOLOR_FUNC = 21,
    NAMECOLOR_PK = 22,
    NAMECOLOR_PVP = 23,
    NAMECOLOR_PARTY = 24,
    NAMECOLOR_WARP = 25,
    NAMECOLOR_WAYPOINT = 26,
    NAMECOLOR_OFFLINE_SHOP = 27,
    NAMECOLOR_TORVA = 28,
    NAMECOLOR_EXTRA = 31,
    NAMECOLOR_NUM = 41,
};
inline constexpr int32_t kTitleColorCount = 9;
inline constexpr int32_t kPrestigeColorCount = 20;

// Table fills; an index outside the table (a negative one too) is refused with a line. The bytes
// become floats 0..1 with alpha 1.
bool RegisterNameColor(int32_t index, uint8_t r, uint8_t g, uint8_t b);
bool RegisterTitleColor(int32_t index, uint8_t r, uint8_t g, uint8_t b);
bool RegisterTitlePrestigeColor(int32_t index, uint8_t r, uint8_t g, uint8_t b);
void RegisterTitleName(int32_t grade, const char* text);
void RegisterTitlePrestigeName(int32_t index, const char* text);
// Copies the colours in use (0..5) from the empire colours (on) or the plain ones (off).
void SetEmpireNameMode(bool on);
// Lookups: opaque white outside their tables.
SColor GetIndexedNameColor(int32_t index);
SColor GetTitleColor(int32_t grade);
SColor GetPrestigeColor(int32_t index);
std::optional<std::string> GetTitleName(int32_t grade);
std::optional<std::string> GetPrestigeName(int32_t index);
// Empties every table (start-up state).
void ResetTables();

// 0 (12000 points or more) to 8 (-12000 or less); 4 is neutral.
uint32_t GetAlignmentGrade(int32_t alignment);
// Good for grades 0-3, neutral for 4, evil for 5-8.
uint32_t GetAlignmentType(int32_t alignment);
// v - 1 for 1..19, 19 for 0, else v.
int32_t GetPrestigeIndex(int32_t prestige);

// What the colour of a name is chosen from.
struct SNameColorFacts {
    InstanceAttackRules::EKind kind = InstanceAttackRules::EKind::Other;
    uint32_t race = 0;
    bool transformed = false;
    bool pkNamed = false;
    uint32_t empire = 0;
    // A main instance exists and this is another instance; the facts below are about the two.
    bool otherThanMain = false;
    uint32_t mainDuelMode = 0;
    bool duelPairWithMain = false;
    bool sameEmpireAsMain = true;
    bool pvpPairWithMain = false;
    bool guildWarWithMain = false;
    bool partyMemberOfMain = false;
};
// -1 (white) for a character without a colour of its own.
int32_t GetNameColorIndex(const SNameColorFacts& facts);

// The level line of a character label; nothing for characters without one.
struct SLevelLine {
    std::string text;
    SColor color;
};
enum class ELevelKind : uint8_t { Fighter, NPC, GrowingPet, Other };  // fighters: players, enemies, stones
std::optional<SLevelLine> GetLevelLine(ELevelKind kind, uint32_t race, int32_t level, bool gameMaster);

// The key of an unordered pair.
uint32_t GetPairKey(uint32_t a, uint32_t b);

enum class EPairSet : uint8_t { PvP, GuildWar, Duel };
void InsertPair(EPairSet set, uint32_t a, uint32_t b);
void RemovePair(EPairSet set, uint32_t a, uint32_t b);
bool FindPair(EPairSet set, uint32_t a, uint32_t b);
// Empties all three sets.
void ClearPairs();

}  // namespace InstanceNameRules
