#pragma once
// What the sample server plays: one account, its characters, the wandering NPC. Built-in
// defaults, each of which a small text file may replace, one "key value..." a line:
//   login sample                 password sample             empire 1
//   sequence_mode 0|1            channel 1                   view_radius 5000
//   character <name> <race> <level> <x> <y>   (at most 4 lines; the first replaces the defaults)
//   npc <name> <race>            npc_path <x> <y> [<x> <y> ...]
//   npc_step_milliseconds 1000   ping_milliseconds 10000     items <vnum> [<vnum> ...]
//   wear <vnum> [<vnum> ...]     (items of the sample item table, each in its own equipment cell)
//   quickslots <slot> <cell> [<slot> <cell> ...]  (quick slots 0..35, each the item in an inventory cell)
//   start_rotation 270           (degrees, 0 facing south, 90 east: how the characters stand)
// Positions are global map coordinates; '#' starts a comment line. The defaults play on the
// sample map: the characters at its start point with its playable race, wearing and carrying the
// sample's starting items, its wanderer on its loop.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tools/world/SampleWorld.h"

namespace sampleserver {

// The sample map's wanderer loop as the settings hold a path.
inline std::vector<std::pair<int32_t, int32_t>> SampleWandererPath() {
    std::vector<std::pair<int32_t, int32_t>> path;
    for (const worldtool::SMapPoint& point : worldtool::kSampleWandererPath) path.emplace_back(point.x, point.y);
    return path;
}

// A quick slot that holds the item in an inventory cell.
struct SampleQuickSlot {
    uint8_t slot = 0;
    uint8_t cell = 0;
    bool operator==(const SampleQuickSlot&) const = default;
};
// The number of quick slots and of inventory cells the settings may fill.
constexpr size_t kQuickSlotCount = 36;
constexpr size_t kMostItems = 45;

// The sample's quick-slot items, each in the slot of its place in the list, pointing at the
// inventory cell the start items put it in.
std::vector<SampleQuickSlot> SampleStartQuickSlots();

struct SampleCharacter {
    std::string name;
    uint8_t race = 0;
    uint8_t level = 1;
    int32_t x = 0;
    int32_t y = 0;
};

struct SampleSettings {
    std::string login = "sample";
    std::string password = "sample";
    uint8_t empire = 1;
    bool sequenceMode = false;
    uint8_t channel = 1;
    int32_t viewRadius = 5000;
    // The second character stands a few steps east of the first.
    std::vector<SampleCharacter> characters{
        {"Ayla", worldtool::kSamplePlayerRace, 10, worldtool::kSampleStart.x, worldtool::kSampleStart.y},
        {"Borin", worldtool::kSamplePlayerRace, 8, worldtool::kSampleStart.x + 400, worldtool::kSampleStart.y}};
    // Every character starts facing this way; on the sample map, the pond.
    uint16_t startRotation = static_cast<uint16_t>(worldtool::kSampleStartRotation);
    std::string npcName = "Wanderer";
    uint16_t npcRace = worldtool::kSampleWandererRace;
    std::vector<std::pair<int32_t, int32_t>> npcPath = SampleWandererPath();
    uint32_t npcStepMilliseconds = 1000;
    uint32_t pingMilliseconds = 10000;
    // In the inventory cells from 0, one item each.
    std::vector<uint32_t> items{std::begin(worldtool::kSampleStartItems), std::end(worldtool::kSampleStartItems)};
    // What every character wears, each item in its equipment cell.
    std::vector<uint32_t> wear{std::begin(worldtool::kSampleWornItems), std::end(worldtool::kSampleWornItems)};
    // What every character finds on its quick-slot bar.
    std::vector<SampleQuickSlot> quickSlots = SampleStartQuickSlots();
};

// The equipment cells of the inventory window the character packets show a part of.
constexpr uint16_t kBodyCell = 180;
constexpr uint16_t kWeaponCell = 184;
// The equipment cell an item of the sample item table is worn in, by its wear flags; false for
// an item the table lacks or one that is not worn.
bool SampleEquipmentCell(uint32_t vnum, uint16_t& cell);

// Reads the file's settings over the defaults; false (with one line in error) on a line it
// cannot read, or when the file cannot be opened.
bool LoadSampleSettings(const std::string& path, SampleSettings& settings, std::string& error);
// The same for the file's text.
bool ParseSampleSettings(const std::string& text, SampleSettings& settings, std::string& error);

}  // namespace sampleserver
