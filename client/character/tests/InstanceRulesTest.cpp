/*
 * Tests the rule modules behind instances. These are whether one side may attack another, attack
 * reach, the angle bands used to pick targets, the symmetric pair key and its PvP, duel and
 * guild-war sets, the name, title and prestige colour tables with their empire mode, alignment
 * grades, level lines, refine glows, stone smoke and the damage digit plan. Attack cases are built
 * from SSide values made by two helpers, plus SPairFacts flags. The pair sets and colour tables
 * are shared state, so tests call ClearPairs or ResetTables first, and the colour fixture resets
 * in both SetUp and TearDown.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "client/character/InstanceAttackRules.h"
#include "client/character/InstanceEffectRules.h"
#include "client/character/InstanceNameRules.h"

namespace {

using namespace InstanceAttackRules;

// Builds a player side. Empire defaults to 1 and guild to 0, and the guild cases treat guild 0 as
// having no guild.
SSide Player(uint32_t vid, uint8_t pkMode, uint32_t empire = 1, uint32_t guild = 0) {
    SSide side;
    side.vid = vid;
    side.kind = EKind::Player;
    side.pkMode = pkMode;
    side.empire = empire;
    side.guildId = guild;
    return side;
}

// Builds a non-player side with only kind and vid set; every other field keeps its SSide default.
SSide Of(EKind kind, uint32_t vid) {
    SSide side;
    side.kind = kind;
    side.vid = vid;
    return side;
}

// Each case names the rule expected to decide. An observer pair or equal vids refuse first: vid 1
// against vid 1 is refused even though the pk modes differ.
TEST(InstanceAttackRulesTest, EachRuleDecides) {
    const SSide free = Player(1, PK_MODE_FREE);
    const SSide protect = Player(2, PK_MODE_PROTECT);
    SSide peace = Player(3, PK_MODE_PEACE);
    SSide guild = Player(4, PK_MODE_GUILD);
    SSide guildless = Player(5, PK_MODE_PEACE);
    SSide duelStarting = Player(6, PK_MODE_PEACE);
    // Duel mode 1 refuses players but still allows monsters and stones. Duel mode 2 allows a
    // player only as the duel partner, even one from another empire.
    duelStarting.duelMode = 1;
    SSide duelling = duelStarting;
    duelling.duelMode = 2;
    SSide pkNamed = Player(7, PK_MODE_PROTECT);
    pkNamed.pkNamed = true;
    SSide otherEmpire = Player(8, PK_MODE_PROTECT, 2);
    // The same other-empire player who can be attacked becomes unattackable once it is flagged as
    // a game master.
    SSide gameMaster = otherEmpire;
    gameMaster.gameMaster = true;
    SSide noEmpire = Player(9, PK_MODE_PEACE, 0);
    SSide goodRevenge = Player(10, PK_MODE_REVENGE);
    goodRevenge.alignmentType = ALIGNMENT_TYPE_GOOD;
    SSide evilRevenge = goodRevenge;
    evilRevenge.alignmentType = ALIGNMENT_TYPE_EVIL;
    SSide evil = Player(11, PK_MODE_PEACE);
    evil.alignmentType = ALIGNMENT_TYPE_EVIL;
    SSide evilProtect = Player(12, PK_MODE_PROTECT);
    evilProtect.alignmentType = ALIGNMENT_TYPE_EVIL;
    SSide transformedNpc = Of(EKind::NPC, 13);
    transformedNpc.transformed = true;
    const SSide stone = Of(EKind::Stone, 20), enemy = Of(EKind::Enemy, 21), npc = Of(EKind::NPC, 22),
                building = Of(EKind::Building, 23), door = Of(EKind::AttackableDoor, 24), object = Of(EKind::Other, 25);
    // Each SPairFacts value turns on a single fact, and none keeps every fact off.
    SPairFacts none, observer, party, duelPair, pvp, war;
    observer.observer = true;
    party.sameParty = true;
    duelPair.duelPair = true;
    pvp.pvpPair = true;
    war.guildWar = true;

    const struct {
        const char* name;
        SSide self, other;
        SPairFacts pair;
        bool attackable;
    } cases[] = {
        {"observer", free, enemy, observer, false},
        {"same vid", free, Player(1, PK_MODE_PEACE), none, false},
        {"stone vs player", stone, peace, none, true},
        {"stone vs enemy", stone, enemy, none, false},
        {"enemy vs player", enemy, peace, none, true},
        {"enemy vs building", enemy, building, none, true},
        {"enemy vs enemy", enemy, Of(EKind::Enemy, 30), none, false},
        {"npc vs player", npc, peace, none, false},
        {"transformed vs enemy", transformedNpc, enemy, none, true},
        {"transformed vs building", transformedNpc, building, none, false},
        {"player vs stone", peace, stone, none, true},
        {"player vs enemy", peace, enemy, none, true},
        {"player vs attackable door", peace, door, none, true},
        {"player vs npc", free, npc, none, false},
        {"player vs object", free, object, none, false},
        {"duel 1 vs player", duelStarting, Player(40, PK_MODE_FREE, 2), none, false},
        {"duel 1 vs enemy", duelStarting, enemy, none, true},
        {"duel 1 vs stone", duelStarting, stone, none, true},
        {"duel 2 partner", duelling, peace, duelPair, true},
        {"duel 2 other empire, no partner", duelling, otherEmpire, none, false},
        {"free vs protect", free, protect, none, false},
        {"free vs protect at guild war", free, protect, war, true},
        {"free vs peace", free, peace, none, true},
        {"free vs peace in party", free, peace, party, false},
        {"guild, both guildless", guild, guildless, none, false},
        {"guild, same guild duelling",
         [&] {
             // A guild-mode player in guild 7 who is duelling; together with duelPair, this lets a
             // member of the same guild be attacked.
             SSide s = Player(4, PK_MODE_GUILD, 1, 7);
             s.duelMode = 2;
             return s;
         }(),
         Player(41, PK_MODE_PEACE, 1, 7), duelPair, true},
        {"guild vs other guild", Player(4, PK_MODE_GUILD, 1, 7), Player(42, PK_MODE_PEACE, 1, 8), none, true},
        {"guild vs same guild other empire", Player(4, PK_MODE_GUILD, 1, 7), Player(43, PK_MODE_PEACE, 2, 7), none,
         false},
        {"pk named outside party", peace, pkNamed, none, true},
        {"pk named in party", peace, pkNamed, party, false},
        {"other empire", peace, otherEmpire, none, true},
        {"other empire game master", peace, gameMaster, none, false},
        {"other without empire", peace, noEmpire, none, false},
        {"pvp pair", peace, protect, pvp, true},
        {"revenge good vs evil", goodRevenge, evil, none, true},
        {"revenge good vs good", goodRevenge, peace, none, false},
        {"revenge evil vs neutral", evilRevenge, peace, none, true},
        {"revenge evil vs evil", evilRevenge, evil, none, false},
        {"revenge vs evil protect", goodRevenge, evilProtect, none, false},
        {"revenge vs evil in party", goodRevenge, evil, party, false},
        {"protect vs peace", protect, peace, none, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAttackable(c.self, c.other, c.pair), c.attackable) << c.name;
}

// Expected reaches per race and flags: 20047 expects 100 with a bonus of 100, 30305 expects 100,
// and 20060 expects 500. Race 101 with the third argument set expects 2400 plus the bonus (35
// gives 2435). With that argument clear it expects 150, and the bonus is ignored.
TEST(InstanceAttackRulesTest, ReachByRaceStanceAndBowBonus) {
    EXPECT_EQ(GetAttackReach(20047, true, true, 100.0f), 100.0f);
    EXPECT_EQ(GetAttackReach(30305, false, false, 0.0f), 100.0f);
    EXPECT_EQ(GetAttackReach(20060, true, true, 0.0f), 500.0f);
    EXPECT_EQ(GetAttackReach(101, false, true, 0.0f), 2400.0f);
    EXPECT_EQ(GetAttackReach(101, false, true, 35.0f), 2435.0f);
    EXPECT_EQ(GetAttackReach(101, false, false, 35.0f), 150.0f);
}

// The nearest-target band is 50 degrees at distance 0 and 10 at 1500. The sight band is 30 at 500
// and 20 at 5000. IsWithinBand wraps at 360, so 179 and -179 are 2 apart and 350 and 0 are 10
// apart. The edge counts, so a band of 10 holds and a band of 9 does not.
TEST(InstanceAttackRulesTest, BandsNarrowWithDistanceUpToAThousand) {
    EXPECT_FLOAT_EQ(GetNearestTargetBand(1500.0f), 10.0f);
    EXPECT_FLOAT_EQ(GetNearestTargetBand(0.0f), 50.0f);
    EXPECT_FLOAT_EQ(GetSightBand(500.0f), 30.0f);
    EXPECT_FLOAT_EQ(GetSightBand(5000.0f), 20.0f);
    EXPECT_TRUE(IsWithinBand(179.0f, -179.0f, 10.0f));  // across the seam
    EXPECT_TRUE(IsWithinBand(350.0f, 0.0f, 10.0f));
    EXPECT_FALSE(IsWithinBand(350.0f, 0.0f, 9.0f));
}

// A candidate is distance, angle and a flag. FindNearest takes a maximum distance and a facing,
// and returns -1 when no candidate qualifies, as with a range of 1400 against two candidates at
// 1500.
TEST(InstanceAttackRulesTest, NearestTargetUsesTheBandOfItsDistanceAndKeepsOrderOnTies) {
    // 1500 away: 10 degrees. The first candidate lies just outside, the second inside.
    const SCandidate far[] = {{1500.0f, 11.0f, true}, {1500.0f, 9.0f, true}};
    EXPECT_EQ(FindNearest(far, 2000.0f, 0.0f), 1);
    EXPECT_EQ(FindNearest(far, 1400.0f, 0.0f), -1);
    const SCandidate ties[] = {{300.0f, 0.0f, true}, {200.0f, 5.0f, true}, {200.0f, -5.0f, true}};
    // Two candidates tie at 200, and the earlier index wins. FindInRange sorts by distance and
    // keeps tied entries in input order, which gives 1, 2, 0.
    EXPECT_EQ(FindNearest(ties, 1000.0f, 0.0f), 1);
    EXPECT_EQ(FindInRange(ties), (std::vector<size_t>{1, 2, 0}));
    const SCandidate sight[] = {{100.0f, 90.0f, true},
                                {100.0f, 50.0f, true},
                                {50.0f, 88.0f, false},
                                {900.0f, 110.0f, true},
                                {900.0f, 113.0f, true}};
    // Facing 90, the candidate at angle 50 is too far off at distance 100. The one with its flag
    // false is dropped even at 2 degrees off. At 900, 20 degrees off is inside the band and 23 is
    // outside.
    EXPECT_EQ(FindInSight(sight, 90.0f), (std::vector<size_t>{0, 3}));
}

using namespace InstanceNameRules;

// Swapping the two vids must give the same key, and 0,0 hashes to 0. The two fixed values pin the
// exact hash, so any change to byte order or arithmetic fails here.
TEST(InstancePairKeyTest, KeysAreSymmetricFnv1OverBothHalves) {
    EXPECT_EQ(GetPairKey(5, 9), GetPairKey(9, 5));
    EXPECT_EQ(GetPairKey(0, 0), 0u);
    // Bytes 0,0,0,0 then 1,0,0,0: the 1 lands in an empty hash, then three multiplications.
    EXPECT_EQ(GetPairKey(1, 0), 1055306571u);
    EXPECT_EQ(GetPairKey(5, 9), 3187259380u);
}

// Inserting 9,5 and then 5,9 lands on one key, so a single remove clears it. The three sets are
// separate, and ClearPairs empties all of them at once.
TEST(InstancePairKeyTest, SetsAreSeparateAndClearTogether) {
    ClearPairs();
    InsertPair(EPairSet::PvP, 9, 5);
    InsertPair(EPairSet::PvP, 5, 9);
    InsertPair(EPairSet::GuildWar, 3, 4);
    EXPECT_TRUE(FindPair(EPairSet::PvP, 5, 9));
    EXPECT_FALSE(FindPair(EPairSet::Duel, 5, 9));
    RemovePair(EPairSet::PvP, 5, 9);
    EXPECT_FALSE(FindPair(EPairSet::PvP, 9, 5));
    InsertPair(EPairSet::Duel, 1, 2);
    ClearPairs();
    EXPECT_FALSE(FindPair(EPairSet::GuildWar, 4, 3));
    EXPECT_FALSE(FindPair(EPairSet::Duel, 1, 2));
}

// Every name slot gets a red byte equal to its index, so RedOf reveals which slot a colour in use
// was copied from.
class InstanceNameColorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTables();
        for (int32_t index = 0; index < NAMECOLOR_NUM; ++index)
            RegisterNameColor(index, static_cast<uint8_t>(index), 0, 0);
    }
    void TearDown() override { ResetTables(); }
    // Turns the float channel back into a byte, rounding to nearest with the added 0.5.
    static uint8_t RedOf(int32_t index) { return static_cast<uint8_t>(GetIndexedNameColor(index).r * 255.0f + 0.5f); }
};

// Index 41 and -1 lie outside the name table, 9 outside the title table and 20 outside the
// prestige table. Reads there return kWhite and registration returns false. Slot 19 is the last
// prestige slot, and the byte 255 becomes 1.0.
TEST_F(InstanceNameColorTest, OutsideTheTableIsWhiteAndRefused) {
    EXPECT_EQ(GetIndexedNameColor(41), kWhite);
    EXPECT_EQ(GetIndexedNameColor(-1), kWhite);
    EXPECT_FALSE(RegisterNameColor(41, 1, 2, 3));
    EXPECT_FALSE(RegisterNameColor(-1, 1, 2, 3));
    EXPECT_FALSE(RegisterTitleColor(9, 1, 2, 3));
    EXPECT_FALSE(RegisterTitleColor(-1, 1, 2, 3));
    EXPECT_FALSE(RegisterTitlePrestigeColor(20, 1, 2, 3));
    EXPECT_FALSE(RegisterTitlePrestigeColor(-1, 1, 2, 3));
    EXPECT_TRUE(RegisterTitlePrestigeColor(19, 255, 0, 0));
    EXPECT_EQ(GetPrestigeColor(19), (SColor{1.0f, 0.0f, 0.0f, 1.0f}));
}

// With the mode off, slots 2 to 5 use slot 9's colour and slots 0 and 1 use 7 and 8. With it on,
// slots 0, 1 and 4 use 14, 15 and 18. Colours are copied when the mode is set, which is why the
// later registration only shows after the second call.
TEST_F(InstanceNameColorTest, EmpireNameModeCopiesTheColoursInUse) {
    SetEmpireNameMode(false);
    for (int32_t index : {2, 3, 4, 5}) EXPECT_EQ(RedOf(index), 9) << index;
    EXPECT_EQ(RedOf(0), 7);
    EXPECT_EQ(RedOf(1), 8);
    SetEmpireNameMode(true);
    EXPECT_EQ(RedOf(0), 14);
    EXPECT_EQ(RedOf(1), 15);
    EXPECT_EQ(RedOf(2), 9);
    EXPECT_EQ(RedOf(4), 18);
    RegisterNameColor(18, 200, 0, 0);  // reaches the colour in use only when the mode is set again
    EXPECT_EQ(RedOf(4), 18);
    SetEmpireNameMode(true);
    EXPECT_EQ(RedOf(4), 200);
}

// The helper with starts from a player of empire 2 that is not the main instance and applies one
// change. The helper kind sets kind, race and transformed. NPC race 30007 gets 27, other NPCs 1,
// enemies and transformed characters 0, stones 28, and buildings -1.
TEST_F(InstanceNameColorTest, ColourIndexOfEachKindOfCharacter) {
    const auto with = [](auto change) {
        SNameColorFacts facts;
        facts.kind = EKind::Player;
        facts.empire = 2;
        facts.otherThanMain = true;
        change(facts);
        return GetNameColorIndex(facts);
    };
    const auto kind = [&](EKind k, uint32_t race = 0, bool transformed = false) {
        return with([&](SNameColorFacts& f) {
            f.kind = k;
            f.race = race;
            f.transformed = transformed;
        });
    };
    EXPECT_EQ(kind(EKind::NPC, 30007), 27);
    EXPECT_EQ(kind(EKind::NPC, 30008), 1);
    EXPECT_EQ(kind(EKind::Enemy), 0);
    EXPECT_EQ(kind(EKind::Other, 0, true), 0);
    EXPECT_EQ(kind(EKind::Stone), 28);
    EXPECT_EQ(kind(EKind::Building), -1);
    // Being pk-named gives 22, a plain same-empire player 4, and a player with no empire 2.
    EXPECT_EQ(with([](SNameColorFacts& f) { f.pkNamed = true; }), 22);
    EXPECT_EQ(with([](SNameColorFacts&) {}), 4);
    EXPECT_EQ(with([](SNameColorFacts& f) { f.empire = 0; }), 2);
    // While the main character's duel mode is 1, a PvP pair no longer colours as 23 and falls back
    // to 4.
    EXPECT_EQ(with([](SNameColorFacts& f) {
                  f.mainDuelMode = 1;
                  f.pvpPairWithMain = true;
              }),
              4);
    EXPECT_EQ(with([](SNameColorFacts& f) {
                  f.mainDuelMode = 2;
                  f.duelPairWithMain = true;
              }),
              23);
    // In duel mode 2 another empire falls back to 4, and only the duel partner gets 23.
    EXPECT_EQ(with([](SNameColorFacts& f) {
                  f.mainDuelMode = 2;
                  f.sameEmpireAsMain = false;
              }),
              4);
    EXPECT_EQ(with([](SNameColorFacts& f) { f.sameEmpireAsMain = false; }), 23);
    EXPECT_EQ(with([](SNameColorFacts& f) { f.pvpPairWithMain = true; }), 23);
    // A guild war outranks party membership, which on its own gives 24.
    EXPECT_EQ(with([](SNameColorFacts& f) {
                  f.guildWarWithMain = true;
                  f.partyMemberOfMain = true;
              }),
              23);
    EXPECT_EQ(with([](SNameColorFacts& f) { f.partyMemberOfMain = true; }), 24);
    // The main instance itself is not compared with itself.
    EXPECT_EQ(with([](SNameColorFacts& f) {
                  f.otherThanMain = false;
                  f.sameEmpireAsMain = false;
              }),
              4);
}

// Grades step at 12000, 8000, 4000, 1000 and 0 going down, with the upper bound included. Below 0
// the grades step at -4000, -8000 and -12000, each bound belonging to the lower grade, and -32768
// still gives 8. The type is good from 1000, neutral from 0 to 999, and evil below 0.
TEST(InstanceTitleTest, AlignmentGradesAndTypes) {
    const struct {
        int32_t alignment;
        uint32_t grade;
    } cases[] = {{12000, 0}, {11999, 1}, {8000, 1},  {4000, 2},  {3999, 3},   {1000, 3},   {999, 4},   {0, 4},
                 {-1, 5},    {-3999, 5}, {-4000, 6}, {-8000, 7}, {-11999, 7}, {-12000, 8}, {-32768, 8}};
    for (const auto& c : cases) EXPECT_EQ(GetAlignmentGrade(c.alignment), c.grade) << c.alignment;
    EXPECT_EQ(GetAlignmentType(1000), ALIGNMENT_TYPE_GOOD);
    EXPECT_EQ(GetAlignmentType(999), ALIGNMENT_TYPE_NEUTRAL);
    EXPECT_EQ(GetAlignmentType(-1), ALIGNMENT_TYPE_EVIL);
}

// GetPrestigeIndex shifts 1 to 19 down by one and maps 0 to 19, while 20 and negative values pass
// through unchanged. Slot 20 accepts a name but has no colour, so its colour reads kWhite. After a
// reset, title 3 has no name.
TEST(InstanceTitleTest, PrestigeIndexAndItsWhiteTwentieth) {
    EXPECT_EQ(GetPrestigeIndex(1), 0);
    EXPECT_EQ(GetPrestigeIndex(19), 18);
    EXPECT_EQ(GetPrestigeIndex(0), 19);
    EXPECT_EQ(GetPrestigeIndex(20), 20);
    EXPECT_EQ(GetPrestigeIndex(-3), -3);
    ResetTables();
    RegisterTitlePrestigeName(20, "Legend");
    EXPECT_EQ(GetPrestigeName(GetPrestigeIndex(20)), "Legend");
    EXPECT_EQ(GetPrestigeColor(GetPrestigeIndex(20)), kWhite);
    EXPECT_FALSE(GetTitleName(3).has_value());
    ResetTables();
}

TEST(InstanceTitleTest, LevelLines) {
    const SColor green{0.596f, 1.0f, 0.2f, 1.0f};
    // Fighter race 101 at level 75 gets the text shown in green. The GM flag replaces the whole
    // text with the tag. NPC 30003 gets a line and 30001 none, growing pets get yellow, and kind
    // Other gets no line.
    auto line = GetLevelLine(ELevelKind::Fighter, 101, 75, false);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "Lv 75");
    EXPECT_EQ(line->color, green);
    EXPECT_EQ(GetLevelLine(ELevelKind::Fighter, 101, 75, true)->text, "[GM] ");
    EXPECT_TRUE(GetLevelLine(ELevelKind::NPC, 30003, 1, false));
    EXPECT_FALSE(GetLevelLine(ELevelKind::NPC, 30001, 1, false));
    EXPECT_EQ(GetLevelLine(ELevelKind::GrowingPet, 34041, 3, false)->color, (SColor{1.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(GetLevelLine(ELevelKind::Other, 0, 3, false));
}

using namespace InstanceEffectRules;

// SRefineItem holds item type, sub type, vnum and bonus, with type 1 a weapon and type 2 armor.
// Vnum 19 shows no glow at bonus 0 and glow 232 at bonus 1. The second argument picks a tier at
// 100, 300, 2500 and 3250, while 0 and 99 share one tier. Sub types 1 and 9 give two glows each.
TEST(InstanceRefineGlowTest, WeaponGlowsBySubTypeAndValue) {
    const auto weapon = [](uint8_t subType, uint32_t vnum, int32_t bonus) {
        return SRefineItem{1, subType, vnum, bonus};
    };
    EXPECT_TRUE(GetWeaponRefineGlows(weapon(3, 19, 0), 0).empty());  // +9: k = 6
    EXPECT_EQ(GetWeaponRefineGlows(weapon(3, 19, 1), 0), (std::vector<uint32_t>{232}));
    EXPECT_TRUE(GetWeaponRefineGlows(weapon(3, 10, -5), 0).empty());  // a low sum counts as 3
    const struct {
        uint8_t subType;
        uint32_t value;
        std::vector<uint32_t> glows;
    } cases[] = {
        {1, 0, {241, 244}},    {1, 99, {241, 244}},   {1, 100, {273, 277}}, {1, 300, {274, 278}},
        {1, 2500, {275, 279}}, {1, 3250, {276, 280}}, {2, 0, {235}},        {2, 3250, {268}},
        {4, 300, {274}},       {6, 0, {241}},         {5, 2500, {271}},     {5, 0, {238}},
        {9, 100, {281, 285}},  {9, 0, {250, 253}},    {0, 3249, {263}},     {7, 0, {232}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetWeaponRefineGlows(weapon(c.subType, 19, 1), c.value), c.glows) << int(c.subType) << " " << c.value;
    EXPECT_TRUE(GetWeaponRefineGlows(SRefineItem{2, 1, 19, 1}, 0).empty());  // armor is no weapon
}

// Body armor vnums 12010, 12049 and 21089 give 256 and 257, while 12050 gives nothing. 20769 and
// 20959 give 258, and 20019 gives 259. The refine glow is appended after the special glows (12049
// with bonus 1 ends in 247), and 11999 with bonus 3 gives 249. Item type 3 gives no glow.
TEST(InstanceRefineGlowTest, ArmorSpecialsAndRefineGlow) {
    const auto armor = [](uint8_t subType, uint32_t vnum, int32_t bonus) {
        return GetArmorRefineGlows(SRefineItem{2, subType, vnum, bonus});
    };
    EXPECT_EQ(armor(0, 12010, 0), (std::vector<uint32_t>{256, 257}));
    EXPECT_EQ(armor(0, 12049, 1), (std::vector<uint32_t>{256, 257, 247}));
    EXPECT_EQ(armor(0, 21089, 0), (std::vector<uint32_t>{256, 257}));
    EXPECT_TRUE(armor(0, 12050, 0).empty());
    EXPECT_EQ(armor(0, 20769, 5), (std::vector<uint32_t>{258}));
    EXPECT_EQ(armor(0, 20959, 0), (std::vector<uint32_t>{258}));
    EXPECT_EQ(armor(0, 20019, 5), (std::vector<uint32_t>{259}));
    EXPECT_EQ(armor(1, 12019, 1), (std::vector<uint32_t>{247}));  // not body armor: refine glow only
    EXPECT_EQ(armor(0, 11999, 3), (std::vector<uint32_t>{249}));
    EXPECT_TRUE(GetArmorRefineGlows(SRefineItem{3, 0, 12019, 9}).empty());
}

// The smoke type is read from a bit mask: bits 2 and 5 give 2, bits 7 and 1 give 3, bit 3 gives 1,
// and bits 0 and 8 give 0. Effect 316 is accepted, while 317 and -1 are not. 11000 against 10000
// keeps the pace and 10999 does not, so a gap of exactly 1000 counts.
TEST(InstanceEffectRulesTest, StoneSmokeAndEffectNumbers) {
    EXPECT_EQ(GetStoneSmokeType((1u << 2) | (1u << 5)), 2u);
    EXPECT_EQ(GetStoneSmokeType(1u << 7 | 1u << 1), 3u);
    EXPECT_EQ(GetStoneSmokeType(1u << 3), 1u);
    EXPECT_EQ(GetStoneSmokeType(1u << 0 | 1u << 8), 0u);
    EXPECT_TRUE(IsEffectNumber(316));
    EXPECT_FALSE(IsEffectNumber(317));
    EXPECT_FALSE(IsEffectNumber(-1));
    EXPECT_FALSE(IsEmoticonPaceKept(10999, 10000));
    EXPECT_TRUE(IsEmoticonPaceKept(11000, 10000));
}

TEST(InstanceDamageDigitsTest, TargetDigitsRightToLeftWithTheirTextures) {
    bool toggle = false;
    // The fields are damage, flag bits, then whether the hit is on the main character and whether
    // it is on the target. 1230 becomes digits 0, 3, 2, 1 from the right, each 30 further along.
    // Target damage leaves the toggle unchanged.
    const SDamagePlan plan = PlanDamage({1230, 0, false, true}, toggle);
    EXPECT_EQ(plan.effect, EFFECT_DAMAGE_TARGET);
    ASSERT_EQ(plan.digits.size(), 4u);
    const uint32_t digits[] = {0, 3, 2, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plan.digits[i].digit, digits[i]);
        EXPECT_EQ(plan.digits[i].offset, 30.0f * static_cast<float>(i));
    }
    EXPECT_EQ(plan.digits[0].texture, "d:/dorn work/effect/affect/damagevalue/target_0.dds");
    EXPECT_EQ(plan.digits[3].texture, "d:/dorn work/effect/affect/damagevalue/target_1.dds");
    EXPECT_FALSE(toggle);
}

// Damage to the main character flips the toggle on each call, so the effect alternates between the
// two self-damage effects. Flag bit 2 on the main character is a miss with no digits, and bit 3 on
// the target is a target miss. Zero damage gives no digits.
TEST(InstanceDamageDigitsTest, SelfDamageAlternatesMissesAndLimits) {
    bool toggle = false;
    EXPECT_EQ(PlanDamage({5, 0, true, false}, toggle).effect, EFFECT_DAMAGE_SELFDAMAGE);
    const SDamagePlan second = PlanDamage({5, 0, true, false}, toggle);
    EXPECT_EQ(second.effect, EFFECT_DAMAGE_SELFDAMAGE2);
    EXPECT_EQ(second.digits.at(0).texture, "d:/dorn work/effect/affect/damagevalue/damage_5.dds");
    EXPECT_EQ(PlanDamage({5, 0, true, false}, toggle).effect, EFFECT_DAMAGE_SELFDAMAGE);

    const SDamagePlan miss = PlanDamage({99, 1u << 2, true, true}, toggle);
    EXPECT_TRUE(miss.miss);
    EXPECT_EQ(miss.effect, EFFECT_DAMAGE_MISS);
    EXPECT_TRUE(miss.digits.empty());
    EXPECT_EQ(PlanDamage({99, 1u << 3, false, true}, toggle).effect, EFFECT_DAMAGE_TARGETMISS);
    EXPECT_EQ(PlanDamage({99, 0, false, false}, toggle).effect, 0u);  // neither main nor target
    EXPECT_TRUE(PlanDamage({0, 0, false, true}, toggle).digits.empty());

    // At most eight digits are planned, so the last offset is 7 × 30 = 210. For 123456789 the
    // digits run 9 down to 2 from the right, the 1 is dropped, and truncated is set.
    const SDamagePlan eight = PlanDamage({99999999, 0, false, true}, toggle);
    EXPECT_EQ(eight.digits.size(), 8u);
    EXPECT_FALSE(eight.truncated);
    EXPECT_EQ(eight.digits.back().offset, 210.0f);
    const SDamagePlan nine = PlanDamage({123456789, 0, false, true}, toggle);
    EXPECT_EQ(nine.digits.size(), 8u);
    EXPECT_TRUE(nine.truncated);
    EXPECT_EQ(nine.digits.back().digit, 2u);
}

}  // namespace
