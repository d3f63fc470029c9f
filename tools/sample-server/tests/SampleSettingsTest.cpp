/*
 * Tests the sample server's settings: a text of one keyword per line parsed by ParseSampleSettings
 * into a default-constructed SampleSettings, the defaults that place the characters and the
 * wanderer on the sample map, the equipment cell SampleEquipmentCell gives each wearable sample
 * item, and the refusal of unreadable lines. Each test builds its own settings, so no state is
 * shared between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tools/sample-server/SampleSettings.h"

namespace {

using sampleserver::ParseSampleSettings;
using sampleserver::SampleSettings;

// Only the keys in the text change; password keeps its default, and the comment line is skipped.
// The npc_path numbers pair up into points, so six numbers give three, and quickslots values come
// as slot then cell, so 35 0 4 44 gives two entries.
TEST(SampleSettingsTest, FileValuesReplaceTheDefaults) {
    SampleSettings settings;
    std::string error;
    ASSERT_TRUE(
        ParseSampleSettings("# a comment\nlogin demo\nsequence_mode 1\ncharacter Zed 3 40 -5 7\n"
                            "npc_path 1 2 3 4 5 6\nitems 19\nwear 30\nquickslots 35 0 4 44\nstart_rotation 90\n",
                            settings, error))
        << error;
    EXPECT_EQ(settings.login, "demo");
    EXPECT_EQ(settings.password, "sample");
    EXPECT_TRUE(settings.sequenceMode);
    ASSERT_EQ(settings.characters.size(), 1u);
    EXPECT_EQ(settings.characters[0].name, "Zed");
    EXPECT_EQ(settings.characters[0].x, -5);
    EXPECT_EQ(settings.npcPath.size(), 3u);
    EXPECT_EQ(settings.items, std::vector<uint32_t>{19});
    // The test expects the value 30 on the wear line to equal kSampleBraceletVnum.
    EXPECT_EQ(settings.wear, std::vector<uint32_t>{worldtool::kSampleBraceletVnum});
    const std::vector<sampleserver::SampleQuickSlot> quickSlots{{35, 0}, {4, 44}};
    EXPECT_EQ(settings.quickSlots, quickSlots);
    EXPECT_EQ(settings.startRotation, 90);
}

// With no file the server plays on the sample map: the characters at its start point with the
// race it has, the wanderer on its loop.
TEST(SampleSettingsTest, DefaultsStandOnTheSampleMap) {
    const SampleSettings settings;
    ASSERT_FALSE(settings.characters.empty());
    for (const auto& character : settings.characters) {
        EXPECT_EQ(character.race, worldtool::kSamplePlayerRace) << character.name;
        // This is the Manhattan distance from the start point: the x and y offsets summed must
        // stay within 1000.
        EXPECT_LE(std::abs(character.x - worldtool::kSampleStart.x) + std::abs(character.y - worldtool::kSampleStart.y),
                  1000)
            << character.name;
    }
    EXPECT_EQ(settings.startRotation, worldtool::kSampleStartRotation);
    EXPECT_EQ(settings.npcRace, worldtool::kSampleWandererRace);
    const std::vector<std::pair<int32_t, int32_t>> loop{{17600, 8800}, {16800, 17200}, {8800, 17200}, {8400, 8400}};
    EXPECT_EQ(settings.npcPath, loop);
    // The sword and the jerkin are worn, not carried.
    const std::vector<uint32_t> worn{worldtool::kSampleSwordVnum, worldtool::kSampleJerkinVnum};
    EXPECT_EQ(settings.wear, worn);
    for (uint32_t vnum : worn) EXPECT_EQ(std::count(settings.items.begin(), settings.items.end(), vnum), 0) << vnum;
    // The draughts sit in the first quick slots, each pointing at the cell that carries it.
    ASSERT_EQ(settings.quickSlots.size(), 2u);
    const uint32_t draughts[] = {worldtool::kSampleRedDraughtVnum, worldtool::kSampleBlueDraughtVnum};
    for (uint8_t slot = 0; slot < 2; ++slot) {
        EXPECT_EQ(settings.quickSlots[slot].slot, slot);
        // The cell is an index into settings.items, so it is range-checked before the item is read
        // through it, and ASSERT stops the loop on a bad cell.
        ASSERT_LT(settings.quickSlots[slot].cell, settings.items.size());
        EXPECT_EQ(settings.items[settings.quickSlots[slot].cell], draughts[slot]);
    }
}

// A wear line without items dresses the characters in nothing; a quickslots line alike empties the bar.
TEST(SampleSettingsTest, AnEmptyWearLineWearsNothing) {
    SampleSettings settings;
    std::string error;
    // Keywords with no values are accepted and clear the defaults rather than keep them.
    ASSERT_TRUE(ParseSampleSettings("wear\nquickslots\n", settings, error)) << error;
    EXPECT_TRUE(settings.wear.empty());
    EXPECT_TRUE(settings.quickSlots.empty());
}

// Each wearable item of the sample table has the equipment cell its wear flags name.
TEST(SampleSettingsTest, WornItemsGoToTheCellOfTheirWearFlags) {
    const struct {
        uint32_t vnum;
        bool worn;
        uint16_t cell;
    } cases[] = {{worldtool::kSampleSwordVnum, true, 184},
                 {worldtool::kSampleJerkinVnum, true, 180},
                 {worldtool::kSampleBraceletVnum, true, 183},
                 {worldtool::kSampleRedDraughtVnum, false, 0},
                 {999, false, 0}};
    for (const auto& c : cases) {
        uint16_t cell = 0;
        // The cell is compared after the call, so for the draught and the unknown vnum 999 it must
        // still read 0.
        EXPECT_EQ(sampleserver::SampleEquipmentCell(c.vnum, cell), c.worn) << c.vnum;
        EXPECT_EQ(cell, c.cell) << c.vnum;
    }
}

TEST(SampleSettingsTest, LinesItCannotReadAreRefusedWithTheirNumber) {
    // Each text must be refused on its own. Among them are numbers out of range, too few values, a
    // login of 26 letters, repeated wear or quick-slot entries, a non-numeric item and a fifth
    // character line.
    const char* bad[] = {
        "empire 4",
        "sequence_mode 2",
        "character Zed 300 1 0 0",
        "character Zed 1 1 0",
        "npc_path 1 2 3",
        "login abcdefghijklmnopqrstuvwxyz",
        "view_radius 0",
        "start_rotation 360",
        "colour blue",
        "channel 1 2",
        "items 10 -5",
        "wear 50",
        "wear 999",
        "wear 10 10",
        "wear 10 sword",
        "quickslots 36 0",
        "quickslots 0 45",
        "quickslots 0",
        "quickslots 1 1 1 2",
        "character A 0 1 0 0\ncharacter B 0 1 0 0\ncharacter C 0 1 0 0\ncharacter D 0 1 0 0\ncharacter E 0 1 0 0",
    };
    for (const char* text : bad) {
        SampleSettings settings;
        std::string error;
        EXPECT_FALSE(ParseSampleSettings(text, settings, error)) << text;
        // rfind from position 0 can only match at the start, so this checks that the error begins
        // with "line ".
        EXPECT_EQ(error.rfind("line ", 0), 0u) << text;
    }
}

}  // namespace
