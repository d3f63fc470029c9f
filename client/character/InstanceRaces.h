#pragma once
// The fixed race lists and the motion-mode table a character instance decides by: growing
// pets, shown scales, boss markers, mounts and their levels, doors and short-range NPCs, the
// job and sex of a player race. Pure lookups, no state.
#include <cstdint>

namespace InstanceRaces {

// The growing pets whose race moves one up past level 80.
bool IsGrowingPetGrownRace(uint32_t race);
// The race a character of the race and level is shown as (a grown pet is race + 1).
uint32_t GetShownGrowingPetRace(uint32_t race, int32_t level);
// The scale of a non-player race at a level: a few large monsters, the growing pets by level.
float GetRaceScale(uint32_t race, int32_t level);
// The races that carry the boss marker.
bool IsBossMarkerRace(uint32_t race);
// 0 for a race that is no mount or an unranked one, else 1 to 3.
uint32_t GetMountLevel(uint32_t mountRace);
// Mounts on which the rider counts as riding a war horse.
bool IsRestrictedMountRace(uint32_t mountRace);
// Mounts whose name label rises by the fixed 100 rather than their race's height.
bool IsFixedHeightMountRace(uint32_t mountRace);
// Guild objects standing at the position their affect words carry.
bool IsFixedPositionRace(uint32_t race);
bool IsAttackableDoorRace(uint32_t race);
bool IsUnselectableDoorRace(uint32_t race);
bool IsShortRangeNPCRace(uint32_t race);
// The boss marker is never put on these races.
bool IsBossMarkerExemptRace(uint32_t race);

}  // namespace InstanceRaces

// 0 warrior, 1 assassin, 2 sura, 3 shaman, 4 wolfman; other races 0.
uint32_t RaceToJob(uint32_t race);
// 1 for races 0, 2, 5, 7 and 8, else 0.
uint32_t RaceToSex(uint32_t race);

// What the motion mode of a character is chosen from.
struct SMotionModeChoice {
    bool transformed = false;
    bool weddingDress = false;
    bool riding = false;
    uint32_t weaponVnum = 0;
    bool weaponKnown = false;  // the item table has the weapon
    uint8_t itemType = 0;
    uint8_t itemSubType = 0;
    int32_t itemValue3 = 0;  // a costume weapon's weapon kind
    uint32_t arrowType = 0;
};

// The first row of the mode table that holds: transformed, wedding dress, hand-mode weapons,
// fishing rods, costume weapons by their kind, then weapons by their sub type.
uint32_t ChooseMotionMode(const SMotionModeChoice& choice);
