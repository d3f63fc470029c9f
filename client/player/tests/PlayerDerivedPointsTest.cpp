// The derived points, worked out by hand for each race's main stat and both locale modes, and
// the extremes, which must come out without undefined behaviour (the sanitizer build checks).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "client/base/LocaleService.h"
#include "client/player/PlayerDerivedPoints.h"
#include "client/player/PythonPlayer.h"

namespace {

using PlayerDerivedPoints::Compute;
using PlayerDerivedPoints::SInputs;
using PlayerDerivedPoints::SResult;

SInputs Stats(uint32_t race, int32_t dx, bool maker) {
    SInputs in;
    in.level = 10;
    in.st = 20;
    in.dx = dx;
    in.iq = 5;
    in.race = race;
    in.minPower = 30;
    in.maxPower = 40;
    in.minMagicPower = 7;
    in.maxMagicPower = 9;
    in.bonus = 5;
    in.makerLocale = maker;
    return in;
}

struct SCase {
    const char* name;
    SInputs in;
    int32_t evade, hit, attackMin, attackMax;
};

TEST(PlayerDerivedPointsTest, ByRaceAndLocaleMode) {
    // Level 10, ST 20, IQ 5, weapon 30..40 with bonus 5: the weapon points are 35 and 45, the
    // magic ones 12 and 14. S = (ST x 4 + main stat x 2) / 3; the attack is
    // level x 2 + (S + (power + bonus) x 2) x rate.
    const SCase cases[] = {
        // DX 15: evade 1050 / 110 = 9; h = (60 + 20) / 6 = 13, hit 223 x 100 / 300 = 74;
        // S = 40: 20 + 110 x 74 / 100 = 101, 20 + 130 x 74 / 100 = 116.
        {"ST race", Stats(0, 15, false), 9, 74, 101, 116},
        // S = (80 + 30) / 3 = 36: 20 + 106 x 74 / 100 = 98, 20 + 126 x 74 / 100 = 113.
        {"DX race 1", Stats(1, 15, false), 9, 74, 98, 113},
        {"DX race 5", Stats(5, 15, false), 9, 74, 98, 113},
        // S = (80 + 10) / 3 = 30: 20 + 100 x 74 / 100 = 94, 20 + 120 x 74 / 100 = 108.
        {"IQ race 3", Stats(3, 15, false), 9, 74, 94, 108},
        {"IQ race 7", Stats(7, 15, false), 9, 74, 94, 108},
        // Maker's locale: h = DX, hit 225 x 100 / 300 = 75; rate (DX + 210) / 300 after the
        // product: 20 + 110 x 225 / 300 = 102, 20 + 130 x 225 / 300 = 117.
        {"maker ST race", Stats(0, 15, true), 9, 75, 102, 117},
        // DX 120: evade 7350 / 215 = 34; h = (480 + 20) / 6 = 83, hit 293 x 100 / 300 = 97;
        // 20 + 110 x 97 / 100 = 126, 20 + 130 x 97 / 100 = 146.
        {"high DX", Stats(0, 120, false), 34, 97, 126, 146},
        // Maker's locale caps h at 90 (hit 100) but not the rate: 20 + 110 x 330 / 300 = 141,
        // 20 + 130 x 330 / 300 = 163.
        {"maker high DX", Stats(0, 120, true), 34, 100, 141, 163},
        // DX -95 leaves no divisor: evade 0. h = (-380 + 20) / 6 = -60, hit 150 x 100 / 300 = 50;
        // 20 + 110 x 50 / 100 = 75, 20 + 130 x 50 / 100 = 85.
        {"DX -95", Stats(0, -95, false), 0, 50, 75, 85},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SResult out = Compute(c.in);
        EXPECT_EQ(out.evadeRate, c.evade);
        EXPECT_EQ(out.hitRate, c.hit);
        EXPECT_EQ(out.weaponMin, 35);
        EXPECT_EQ(out.weaponMax, 45);
        EXPECT_EQ(out.minMagicWeapon, 12);
        EXPECT_EQ(out.maxMagicWeapon, 14);
        EXPECT_EQ(out.attackMin, c.attackMin);
        EXPECT_EQ(out.attackMax, c.attackMax);
    }
}

TEST(PlayerDerivedPointsTest, ExtremesWrapToTheirLow32Bits) {
    for (bool maker : {false, true}) {
        for (uint32_t race : {0u, 1u, 3u}) {
            for (int32_t value : {INT_MIN, -95, -1, INT_MAX}) {
                SInputs in;
                in.level = value;
                in.st = value;
                in.dx = value;
                in.iq = value;
                in.race = race;
                in.minPower = in.maxPower = in.minMagicPower = in.maxMagicPower = UINT_MAX;
                in.bonus = UINT_MAX;
                in.makerLocale = maker;
                const SResult out = Compute(in);
                EXPECT_EQ(out.weaponMin, -2);  // 0x1FFFFFFFE keeps 0xFFFFFFFE
                EXPECT_EQ(out.maxMagicWeapon, -2);
                if (value == -95) {
                    EXPECT_EQ(out.evadeRate, 0);
                }
            }
        }
    }
    SInputs in;
    in.dx = INT_MAX;
    // (INT_MAX x 60 + 150) / (INT_MAX + 95), which 32 bits could not hold.
    EXPECT_EQ(Compute(in).evadeRate, 59);
}

TEST(PlayerDerivedPointsTest, ThePlayerRecomputesOnItsOwnPoints) {
    CPythonPlayer player;
    // A locale other than the maker's own.
    const std::string savedName = LocaleService_GetLocaleName(), savedPath = LocaleService_GetLocalePath();
    LocaleService_ForceSetLocale("germany", "locale/germany");
    ASSERT_FALSE(IsKALUMENMode());
    player.SetRace(1);
    player.SetStatus(CPythonPlayer::POINT_LEVEL, 10);
    player.SetStatus(CPythonPlayer::POINT_ST, 20);
    player.SetStatus(CPythonPlayer::POINT_IQ, 5);
    player.SetStatus(CPythonPlayer::POINT_DX, 15);
    player.SetWeaponPower(30, 40, 7, 9, 5);
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_EVADE_RATE), 9);
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_HIT_RATE), 74);
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_ATT_MIN), 98);
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_ATT_MAX), 113);
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_MIN_MAGIC_WEP), 12);

    // A value the server sends for a derived point is replaced by the client's own at once.
    player.SetStatus(CPythonPlayer::POINT_ATT_MIN, 999);
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_ATT_MIN), 98);
    // Point 0 is cleared by every recomputation; other points are kept as sent.
    player.SetStatus(CPythonPlayer::POINT_NONE, 7);
    player.SetStatus(CPythonPlayer::POINT_HP, 500);
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_NONE), 7);
    player.SetStatus(CPythonPlayer::POINT_LEVEL, 11);
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_NONE), 0);
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_HP), 500);
    EXPECT_EQ(player.GetStatus(CPythonPlayer::POINT_ATT_MIN), 100);  // 22 + 106 x 74 / 100

    // Point types past the table are refused and read as 0.
    player.SetStatus(255, 1);
    player.SetStatus(UINT32_MAX, 1);
    EXPECT_EQ(player.GetStatus(255), 0);
    EXPECT_EQ(player.GetStatus(254), 0);
    LocaleService_ForceSetLocale(savedName.c_str(), savedPath.c_str());
}

}  // namespace
