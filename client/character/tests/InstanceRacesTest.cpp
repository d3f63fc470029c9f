/*
 * Checks the race lookups that client characters use. These cover growing-pet race and scale by
 * level, membership of the fixed race lists, mount levels, the job and sex of the ten player
 * races, and the motion mode picked from the equipped weapon on foot and when riding. Most checks
 * are tables looped over, with each failing case printing the input it used.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "client/character/InstanceRaces.h"
#include "world/actor/ActorConstants.h"

namespace {

using namespace InstanceRaces;

// A base growing-pet race changes to the next race only past level 80, and a race that is already
// grown stays as it is. Scale rises by 0.006 a level from 0.78, so level 81 gives 1.266. Level 120
// expects exactly 2.0, which is not what that line gives (1.5). Three fixed races expect their own
// constant scale, and an ordinary race expects 1.0.
TEST(InstanceRacesTest, GrowingPetsGrowPastLevelEightyAndScaleByLevel) {
    EXPECT_EQ(GetShownGrowingPetRace(34041, 80), 34041u);
    EXPECT_EQ(GetShownGrowingPetRace(34041, 81), 34042u);
    EXPECT_EQ(GetShownGrowingPetRace(34042, 81), 34042u);  // not a base race
    EXPECT_FLOAT_EQ(GetRaceScale(34041, 81), 0.78f + 0.006f * 81.0f);
    EXPECT_EQ(GetRaceScale(34041, 120), 2.0f);
    EXPECT_FLOAT_EQ(GetRaceScale(34065, 10), 0.84f);
    EXPECT_EQ(GetRaceScale(34066, 10), 1.0f);
    EXPECT_EQ(GetRaceScale(20084, 1), 1.5f);
    EXPECT_EQ(GetRaceScale(6420, 1), 1.7f);
    EXPECT_EQ(GetRaceScale(101, 1), 1.0f);
}

// Each case puts one race inside a list and two races outside it. The outside races need not be
// next to the inside one (13001 lies below 30111); they only have to miss the list.
TEST(InstanceRacesTest, RaceListsHoldTheirEnds) {
    struct Case {
        bool (*test)(uint32_t);
        uint32_t in, outBelow, outAbove;
    };
    const Case cases[] = {
        {IsBossMarkerRace, 191, 190, 195},
        {IsBossMarkerRace, 5163, 5160, 5164},
        {IsBossMarkerRace, 155, 154, 156},
        {IsRestrictedMountRace, 20205, 20204, 20213},
        {IsRestrictedMountRace, 20238, 20236, 20239},
        {IsFixedHeightMountRace, 20109, 20100, 20110},
        {IsFixedPositionRace, 14201, 14200, 14205},
        {IsShortRangeNPCRace, 30305, 30300, 30306},
        {IsAttackableDoorRace, 30111, 13001, 30120},
        {IsUnselectableDoorRace, 13001, 13000, 13002},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.test(c.in)) << c.in;
        EXPECT_FALSE(c.test(c.outBelow)) << c.outBelow;
        EXPECT_FALSE(c.test(c.outAbove)) << c.outAbove;
    }
    int bosses = 0;
    // A bool adds as 0 or 1, so this counts matches. The result pins the boss list below 10000 at
    // exactly 64 races, and adding or removing one fails here.
    for (uint32_t race = 0; race < 10000; ++race) bosses += IsBossMarkerRace(race);
    EXPECT_EQ(bosses, 64);
}

// Level 0 is expected both for non-mount races (101, 20030) and for some races inside the mount
// numbers (20213, 20223, 20228, 20250), so those numbers have gaps.
TEST(InstanceRacesTest, MountLevels) {
    const struct {
        uint32_t race, level;
    } cases[] = {{20101, 1}, {20103, 1}, {20104, 2}, {20205, 2}, {20214, 2}, {20217, 2}, {20107, 3}, {20125, 3},
                 {20213, 0}, {20223, 0}, {20228, 0}, {20249, 3}, {20250, 0}, {20030, 0}, {101, 0}};
    for (const auto& c : cases) EXPECT_EQ(GetMountLevel(c.race), c.level) << c.race;
}

// Races 0 to 9 index both arrays by position. For example, race 8 expects job 4 and sex 1, and it
// is the only race here with job 4.
TEST(InstanceRacesTest, JobAndSexOfPlayerRaces) {
    const uint32_t jobs[] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 0};
    const uint32_t sexes[] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 0};
    for (uint32_t race = 0; race < 10; ++race) {
        EXPECT_EQ(RaceToJob(race), jobs[race]) << race;
        EXPECT_EQ(RaceToSex(race), sexes[race]) << race;
    }
}

// Each choice is run twice, once as given and once with riding set. Most weapons map to a
// different mode when riding, while transformed and wedding dress give the same mode either way.
TEST(InstanceRacesTest, MotionModeTableOnFootAndRiding) {
    struct Case {
        SMotionModeChoice choice;
        uint32_t foot, riding;
    };
    // Builds a known weapon of the given item type and sub type. The vnum defaults to 11, and
    // 29101 is the case that expects the hand modes.
    auto weapon = [](uint8_t type, uint8_t sub, int32_t value3 = 0, uint32_t arrow = 0, uint32_t vnum = 11) {
        SMotionModeChoice c;
        c.weaponVnum = vnum;
        c.weaponKnown = true;
        c.itemType = type;
        c.itemSubType = sub;
        c.itemValue3 = value3;
        c.arrowType = arrow;
        return c;
    };
    SMotionModeChoice transformed = weapon(1, 0);
    transformed.transformed = true;
    transformed.weddingDress = true;
    SMotionModeChoice wedding = weapon(1, 0);
    wedding.weddingDress = true;
    SMotionModeChoice unknown = weapon(1, 0);
    unknown.weaponKnown = false;
    // Transformed wins over the wedding dress (1, not 18). An unknown weapon, a default choice and
    // sub type 10 all fall back to 1 on foot and 10 riding. Arrow type 7 changes only the foot
    // mode of sub type 2 (19 instead of 6). Costume type 28 ignores its sub type and uses value 3,
    // with value 6 giving the fallback.
    const Case cases[] = {
        {transformed, 1, 1},
        {wedding, 18, 18},
        {weapon(1, 0, 0, 0, 29101), 1, 10},  // hand-mode weapons
        {weapon(13, 0), 9, 10},
        {unknown, 1, 10},
        {SMotionModeChoice{}, 1, 10},
        {weapon(1, 0), 2, 11},
        {weapon(1, 1), 4, 13},
        {weapon(1, 2), 6, 15},
        {weapon(1, 2, 0, 7), 19, 15},
        {weapon(1, 3), 3, 12},
        {weapon(1, 4), 8, 17},
        {weapon(1, 5), 7, 16},
        {weapon(1, 9), 5, 14},
        {weapon(1, 10), 1, 10},
        {weapon(28, 0, 3), 3, 12},  // a costume weapon goes by its value 3
        {weapon(28, 5, 2, 7), 19, 15},
        {weapon(28, 0, 6), 1, 10},
    };
    for (const Case& c : cases) {
        // The copies leave the const case untouched, and only the riding flag differs between the
        // two calls.
        SMotionModeChoice foot = c.choice, riding = c.choice;
        riding.riding = true;
        EXPECT_EQ(ChooseMotionMode(foot), c.foot) << c.choice.itemType << "/" << int(c.choice.itemSubType);
        EXPECT_EQ(ChooseMotionMode(riding), c.riding) << c.choice.itemType << "/" << int(c.choice.itemSubType);
    }
}

}  // namespace
