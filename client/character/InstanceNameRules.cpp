/*
 * Keeps the script-filled colour and title tables and the three pair sets in one function-local
 * static reached through Tables(), and implements the rules that read them. SetEmpireNameMode
 * copies the current base colours into the in-use slots 0 to 5, so it only reflects colours
 * registered before it runs. GetNameColorIndex returns an index into the same table that
 * GetIndexedNameColor reads.
 */
#include "client/character/InstanceNameRules.h"

#include <array>
#include <cstdio>
#include <map>
#include <unordered_set>

#include "engine/base/Log.h"

namespace InstanceNameRules {

namespace {

// Kept as one struct so ResetTables can replace everything with a single assignment; pairs is
// indexed by the EPairSet value.
struct STables {
    std::array<SColor, NAMECOLOR_NUM> nameColors{};
    std::array<SColor, kTitleColorCount> titleColors{};
    std::array<SColor, kPrestigeColorCount> prestigeColors{};
    std::map<int32_t, std::string> titleNames;
    std::map<int32_t, std::string> prestigeNames;
    std::array<std::unordered_set<uint32_t>, 3> pairs;
};

// Built on first use, so calls from other translation units during start-up see a constructed
// table.
STables& Tables() {
    static STables tables;
    return tables;
}

SColor FromBytes(uint8_t r, uint8_t g, uint8_t b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

template <size_t N>
bool StoreColor(std::array<SColor, N>& table, const char* what, int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    // The check is made on the signed index, so a negative index is refused instead of wrapping; a
    // refused index leaves the table unchanged.
    if (index < 0 || index >= static_cast<int32_t>(N)) {
        TraceError("CInstanceBase::%s: index out of range [%d of %zu]", what, index, N);
        return false;
    }
    table[static_cast<size_t>(index)] = FromBytes(r, g, b);
    return true;
}

template <size_t N>
SColor LookUp(const std::array<SColor, N>& table, int32_t index) {
    // Slots never registered are also white, since value-initialised SColor entries default to 1.0
    // everywhere.
    if (index < 0 || index >= static_cast<int32_t>(N)) return kWhite;
    return table[static_cast<size_t>(index)];
}

std::optional<std::string> Find(const std::map<int32_t, std::string>& names, int32_t index) {
    const auto it = names.find(index);
    // Returns nothing for an unregistered index, which keeps it apart from a name registered as
    // empty text.
    if (it == names.end()) return std::nullopt;
    return it->second;
}

}  // namespace

bool RegisterNameColor(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    return StoreColor(Tables().nameColors, "RegisterNameColor", index, r, g, b);
}

bool RegisterTitleColor(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    return StoreColor(Tables().titleColors, "RegisterTitleColor", index, r, g, b);
}

bool RegisterTitlePrestigeColor(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    return StoreColor(Tables().prestigeColors, "RegisterTitlePrestigeColor", index, r, g, b);
}

// A null text is stored as an empty name; registering the same index again overwrites it.
void RegisterTitleName(int32_t grade, const char* text) { Tables().titleNames[grade] = text ? text : ""; }

void RegisterTitlePrestigeName(int32_t index, const char* text) { Tables().prestigeNames[index] = text ? text : ""; }

void SetEmpireNameMode(bool on) {
    auto& colors = Tables().nameColors;
    if (on) {
        colors[NAMECOLOR_MOB_IN_USE] = colors[NAMECOLOR_EMPIRE_MOB];
        colors[NAMECOLOR_NPC_IN_USE] = colors[NAMECOLOR_EMPIRE_NPC];
        // Slot 2, for players without an empire, takes the plain player colour in both modes;
        // slots 3 to 5 take 17 to 19 when the mode is on.
        colors[NAMECOLOR_PC_IN_USE] = colors[NAMECOLOR_PC];
        for (int32_t empire = 1; empire <= 3; ++empire)
            colors[NAMECOLOR_PC_IN_USE + empire] = colors[NAMECOLOR_EMPIRE_PC + empire];
    } else {
        colors[NAMECOLOR_MOB_IN_USE] = colors[NAMECOLOR_MOB];
        colors[NAMECOLOR_NPC_IN_USE] = colors[NAMECOLOR_NPC];
        for (int32_t empire = 0; empire <= 3; ++empire) colors[NAMECOLOR_PC_IN_USE + empire] = colors[NAMECOLOR_PC];
    }
}

SColor GetIndexedNameColor(int32_t index) { return LookUp(Tables().nameColors, index); }
SColor GetTitleColor(int32_t grade) { return LookUp(Tables().titleColors, grade); }
SColor GetPrestigeColor(int32_t index) { return LookUp(Tables().prestigeColors, index); }
std::optional<std::string> GetTitleName(int32_t grade) { return Find(Tables().titleNames, grade); }
std::optional<std::string> GetPrestigeName(int32_t index) { return Find(Tables().prestigeNames, index); }

void ResetTables() { Tables() = STables{}; }

uint32_t GetAlignmentGrade(int32_t alignment) {
    // At the boundaries, 0 is grade 4 and -1 is grade 5; -4000 already falls to grade 6, while
    // 4000 stays at grade 2.
    if (alignment >= 12000) return 0;
    if (alignment >= 8000) return 1;
    if (alignment >= 4000) return 2;
    if (alignment >= 1000) return 3;
    if (alignment >= 0) return 4;
    if (alignment > -4000) return 5;
    if (alignment > -8000) return 6;
    if (alignment > -12000) return 7;
    return 8;
}

uint32_t GetAlignmentType(int32_t alignment) {
    const uint32_t grade = GetAlignmentGrade(alignment);
    if (grade <= 3) return InstanceAttackRules::ALIGNMENT_TYPE_GOOD;
    if (grade == 4) return InstanceAttackRules::ALIGNMENT_TYPE_NEUTRAL;
    return InstanceAttackRules::ALIGNMENT_TYPE_EVIL;
}

int32_t GetPrestigeIndex(int32_t prestige) {
    // Values outside 0..19 pass through, so 25 yields an index past the 20 prestige colours and
    // looks up white.
    if (prestige >= 1 && prestige <= 19) return prestige - 1;
    if (prestige == 0) return 19;
    return prestige;
}

int32_t GetNameColorIndex(const SNameColorFacts& facts) {
    using InstanceAttackRules::EKind;
    // Transformation is checked before stone, so a transformed stone takes the monster colour;
    // kinds without a rule return -1.
    if (facts.kind != EKind::Player) {
        if (facts.kind == EKind::NPC)
            return facts.race >= 30000 && facts.race <= 30007 ? NAMECOLOR_OFFLINE_SHOP : NAMECOLOR_NPC_IN_USE;
        if (facts.kind == EKind::Enemy || facts.transformed) return NAMECOLOR_MOB_IN_USE;
        if (facts.kind == EKind::Stone) return NAMECOLOR_TORVA;
        return -1;
    }
    if (facts.pkNamed) return NAMECOLOR_PK;
    // Empires above 3 fall back to slot 2: empire 2 gives 4, and empire 7 gives 2.
    const int32_t own = NAMECOLOR_PC_IN_USE + static_cast<int32_t>(facts.empire <= 3 ? facts.empire : 0);
    if (facts.otherThanMain) {
        // While the main instance duels, the party colour never applies: mode 1 shows every
        // player's own colour, and mode 2 marks only the duel partner.
        if (facts.mainDuelMode == 1) return own;
        if (facts.mainDuelMode == 2) return facts.duelPairWithMain ? NAMECOLOR_PVP : own;
        if (!facts.sameEmpireAsMain || facts.pvpPairWithMain) return NAMECOLOR_PVP;
        if (facts.guildWarWithMain) return NAMECOLOR_PVP;
    }
    if (facts.partyMemberOfMain) return NAMECOLOR_PARTY;
    return own;
}

std::optional<SLevelLine> GetLevelLine(ELevelKind kind, uint32_t race, int32_t level, bool gameMaster) {
    char text[32];
    std::snprintf(text, sizeof(text), "Lv %d", level);
    const SColor green{0.596f, 1.0f, 0.2f, 1.0f};
    switch (kind) {
        case ELevelKind::Fighter:
            return SLevelLine{gameMaster ? "[GM] " : text, green};
        case ELevelKind::NPC:
            if (race == 30000 || (race >= 30002 && race <= 30004)) return SLevelLine{text, green};
            return std::nullopt;
        case ELevelKind::GrowingPet:
            return SLevelLine{text, SColor{1.0f, 1.0f, 0.0f, 1.0f}};
        default:
            return std::nullopt;
    }
}

uint32_t GetPairKey(uint32_t a, uint32_t b) {
    // Ordering the pair makes the key symmetric, so GetPairKey(7, 3) equals GetPairKey(3, 7). Each
    // id is hashed as four bytes, low byte first, from a starting hash of 0.
    const uint32_t halves[2] = {a < b ? a : b, a < b ? b : a};
    uint32_t hash = 0;
    for (uint32_t half : halves) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash *= 16777619u;
            hash ^= (half >> shift) & 0xffu;
        }
    }
    return hash;
}

void InsertPair(EPairSet set, uint32_t a, uint32_t b) {
    // Inserting an existing pair, or removing an absent one, changes nothing.
    Tables().pairs[static_cast<size_t>(set)].insert(GetPairKey(a, b));
}

void RemovePair(EPairSet set, uint32_t a, uint32_t b) {
    Tables().pairs[static_cast<size_t>(set)].erase(GetPairKey(a, b));
}

bool FindPair(EPairSet set, uint32_t a, uint32_t b) {
    return Tables().pairs[static_cast<size_t>(set)].contains(GetPairKey(a, b));
}

void ClearPairs() {
    for (auto& set : Tables().pairs) set.clear();
}

}  // namespace InstanceNameRules
