#pragma once
// The sample world: the sample map with what lives on it, every file written by code. A person
// race (low-poly boxes on an eight-bone rig, with wait, walk, run, attack, damage and dead
// motions, footsteps in the walk and the run), a wanderer race on the same rig in other colours,
// the item, skill and monster tables with their icons (SampleTables.h), a sword, a click-marker
// effect and a footstep sound. The sampleworld command writes it all into a folder for the
// sample installation's pack, and the property pack beside it; tests load it from memory.
//
// Positions are map units (x east, y south, as the server counts them on this map, whose base
// is 0, 0; the client's world y is the negated map y). The map is 2 x 2 sectors, 51200 units a
// side; the pond sits round (12800, 12800), the house at (38400, 8000).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/map/MapWriter.h"
#include "tools/world/SampleTables.h"

namespace worldtool {

struct SMapPoint {
    int32_t x;
    int32_t y;
};

// Where a new character stands: on the grass east of the pond, facing it (west: degrees as the
// client turns an actor, 0 facing south, 90 east).
constexpr SMapPoint kSampleStart = {17600, 12800};
constexpr float kSampleStartRotation = 270.0f;
// The wanderer walks this loop round the pond, corner to corner, from the first point again.
constexpr SMapPoint kSampleWandererPath[] = {{17600, 8800}, {16800, 17200}, {8800, 17200}, {8400, 8400}};

// Race numbers: the playable race and the wanderer (a monster number, found in the monster
// table below).
constexpr uint32_t kSamplePlayerRace = 0;
constexpr uint32_t kSampleWandererRace = 101;
// Each race's folder (the race registers as "#<folder>"): "shape.msm", "motlist.txt", the body,
// its texture and the motions.
constexpr const char* kSamplePlayerFolder = "d:/dorn work/sample/person/";
constexpr const char* kSampleWandererFolder = "d:/dorn work/sample/wanderer/";
// The bones the weapon and the sword's model hang on.
constexpr const char* kSampleWeaponBone = "equip_right";
constexpr const char* kSampleSwordModel = "d:/dorn work/sample/item/sword.gr2";
constexpr const char* kSampleClickEffect = "d:/dorn work/sample/effect/click.mse";
constexpr const char* kSampleFootstepSound = "d:/dorn work/sample/sound/footstep.wav";
// The person's colours (0xAARRGGBB) as its texture holds them; the wanderer's shirt differs.
constexpr uint32_t kSampleSkinColour = 0xFFE0B48C;
constexpr uint32_t kSamplePersonShirt = 0xFFB03030;
constexpr uint32_t kSampleWandererShirt = 0xFF3080B0;
constexpr uint32_t kSampleTrousers = 0xFF383C70;
// The person stands this high (units).
constexpr float kSampleBodyHeight = 190.0f;

// The motions each race has, by their motion-list names, with their files' stems.
struct SSampleMotion {
    const char* listName;
    const char* stem;
};
inline constexpr SSampleMotion kSampleMotions[] = {
    {"WAIT", "wait"},           {"WALK", "walk"}, {"RUN", "run"}, {"NORMAL_ATTACK", "attack"},
    {"FRONT_DAMAGE", "damage"}, {"DEAD", "dead"}};

// The race folder's files (shape, motion list, body, texture, motion models and scripts).
void AddSampleRace(maptool::CMapFiles& files, const std::string& folder, uint32_t shirtColour);
// The sound script of a motion script: "sound/", its path below the asset root, ".mss".
std::string SampleSoundScriptName(const std::string& motionScript);
// The click marker and the footstep sound.
void AddSampleEffects(maptool::CMapFiles& files);
// The map's shared textures: the water's frames, the white texture and the blocker's.
void AddSampleSpecialTextures(maptool::CMapFiles& files);
// All of the above, the sample map and the property files the property pack names.
void AddSampleWorld(maptool::CMapFiles& files);

// A 16-bit mono PCM wave file: a short burst of fading noise.
std::vector<uint8_t> MakeFootstepWave();

// The command: sampleworld <folder> <property pack file>.
int RunSampleWorldCommand(const std::vector<std::string>& arguments, std::string& error);

}  // namespace worldtool
