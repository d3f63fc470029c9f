/*
 * Maps race, mount and weapon data to presentation facts: fixed race and mount ranges, model
 * scale, growing-pet shape, the job and sex of player races, and the motion mode of a character.
 * Most tests compare the number against inclusive ranges through InRanges, and every function is
 * pure. ChooseMotionMode applies its rules in priority order and shares one weapon-kind table
 * between plain and costume weapons.
 */
#include "client/character/InstanceRaces.h"

#include <algorithm>
#include <initializer_list>

#include "world/actor/ActorConstants.h"

namespace {

// Both ends are inclusive; a single race is written as {n, n}.
struct SRange {
    uint32_t first;
    uint32_t last;
};

// Scans in order and stops at the first range holding the race; an empty list matches nothing.
bool InRanges(uint32_t race, std::initializer_list<SRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [race](SRange r) { return race >= r.first && race <= r.last; });
}

// Item types and weapon kinds the mode table reads.
constexpr uint8_t kItemTypeRod = 13;
constexpr uint8_t kItemTypeCostume = 28;

// Foot and riding mode of a weapon kind (a weapon sub type, or a costume weapon's value 3).
uint32_t WeaponKindMode(int32_t kind, bool riding, uint32_t arrowType) {
    // Kinds 6 to 8 and any unknown kind fall to the general modes; the special bow stance applies
    // only on foot.
    switch (kind) {
        case 0:
            return riding ? MOTION_MODE_HORSE_ONEHAND_SWORD : MOTION_MODE_ONEHAND_SWORD;
        case 1:
            return riding ? MOTION_MODE_HORSE_DUALHAND_SWORD : MOTION_MODE_DUALHAND_SWORD;
        case 2:
            if (riding) return MOTION_MODE_HORSE_BOW;
            return arrowType == 7 ? MOTION_MODE_BOW_SPECIAL : MOTION_MODE_BOW;
        case 3:
            return riding ? MOTION_MODE_HORSE_TWOHAND_SWORD : MOTION_MODE_TWOHAND_SWORD;
        case 4:
            return riding ? MOTION_MODE_HORSE_BELL : MOTION_MODE_BELL;
        case 5:
            return riding ? MOTION_MODE_HORSE_FAN : MOTION_MODE_FAN;
        case 9:
            return riding ? MOTION_MODE_HORSE_CLAW : MOTION_MODE_CLAW;
        default:
            return riding ? MOTION_MODE_HORSE : MOTION_MODE_GENERAL;
    }
}

}  // namespace

namespace InstanceRaces {

bool IsGrowingPetGrownRace(uint32_t race) {
    for (uint32_t pet : {34036u, 34041u, 34045u, 34049u, 34053u, 34064u})
        if (race == pet) return true;
    return false;
}

uint32_t GetShownGrowingPetRace(uint32_t race, int32_t level) {
    // Level 80 keeps the race; 81 and up shows the next one, so 34041 at level 81 shows 34042.
    return IsGrowingPetGrownRace(race) && level > 80 ? race + 1 : race;
}

float GetRaceScale(uint32_t race, int32_t level) {
    switch (race) {
        case 20084:
        case 9013:
            return 1.5f;
        case 20016:
        case 9003:
            return 1.0f;
        case 6420:
            return 1.7f;
        default:
            break;
    }
    // Scale grows 0.006 per level from 0.78: level 50 gives 1.08 and level 119 about 1.49, then
    // level 120 jumps to 2.0.
    if (race >= 34041 && race <= 34065) return level == 120 ? 2.0f : 0.78f + 0.006f * static_cast<float>(level);
    return 1.0f;
}

bool IsBossMarkerRace(uint32_t race) {
    return InRanges(race, {{155, 155},   {191, 194},   {491, 494},   {591, 592},   {691, 692},   {791, 793},
                           {1091, 1092}, {1096, 1096}, {1191, 1192}, {1304, 1304}, {1306, 1306}, {1334, 1334},
                           {1901, 1902}, {1907, 1907}, {2091, 2091}, {2101, 2101}, {2191, 2191}, {2206, 2207},
                           {2306, 2306}, {2492, 2492}, {2495, 2495}, {2591, 2591}, {2595, 2596}, {2598, 2598},
                           {3090, 3091}, {3190, 3191}, {3290, 3291}, {3390, 3391}, {3490, 3491}, {3590, 3591},
                           {3595, 3596}, {3690, 3691}, {3790, 3791}, {3890, 3891}, {5001, 5002}, {5161, 5163}});
}

uint32_t GetMountLevel(uint32_t mountRace) {
    // The first tier that holds the mount wins; mounts outside every tier give 0.
    if (InRanges(mountRace, {{20101, 20103}})) return 1;
    if (InRanges(mountRace, {{20104, 20106}, {20205, 20208}, {20214, 20214}, {20217, 20217}})) return 2;
    if (InRanges(mountRace,
                 {{20107, 20125}, {20209, 20212}, {20215, 20215}, {20218, 20222}, {20224, 20227}, {20229, 20249}}))
        return 3;
    return 0;
}

bool IsRestrictedMountRace(uint32_t mountRace) {
    return InRanges(mountRace, {{20205, 20212},
                                {20214, 20215},
                                {20217, 20218},
                                {20224, 20225},
                                {20229, 20230},
                                {20234, 20235},
                                {20237, 20238}});
}

bool IsFixedHeightMountRace(uint32_t mountRace) { return InRanges(mountRace, {{20101, 20109}, {20029, 20030}}); }

bool IsFixedPositionRace(uint32_t race) { return race >= 14201 && race <= 14204; }

bool IsAttackableDoorRace(uint32_t race) { return race == 13000 || (race >= 30111 && race <= 30119); }

bool IsUnselectableDoorRace(uint32_t race) { return race == 13001; }

bool IsShortRangeNPCRace(uint32_t race) { return InRanges(race, {{20047, 20059}, {30301, 30305}}); }

bool IsBossMarkerExemptRace(uint32_t race) { return race >= 20035 && race <= 20037; }

}  // namespace InstanceRaces

uint32_t RaceToJob(uint32_t race) {
    // Races 0 to 7 cycle through jobs 0 to 3, so race 5 gives 1; race 8 gives 4, and any other
    // race gives 0.
    if (race <= 7) return race % 4;
    return race == 8 ? 4 : 0;
}

uint32_t RaceToSex(uint32_t race) {
    // Unknown races also give 0.
    switch (race) {
        case 0:
        case 2:
        case 5:
        case 7:
        case 8:
            return 1;
        default:
            return 0;
    }
}

uint32_t ChooseMotionMode(const SMotionModeChoice& choice) {
    // The rules run in this order: transformation, wedding dress, the listed weapon vnums, an
    // unknown weapon, a rod, then the weapon kind. The kind is read from value 3 for costumes and
    // from the sub type otherwise. Sub type 2 with arrow type 7 gives the special bow on foot and
    // the horse bow when riding.
    if (choice.transformed) return MOTION_MODE_GENERAL;
    if (choice.weddingDress) return MOTION_MODE_WEDDING_DRESS;
    if (choice.weaponVnum >= 29101 && choice.weaponVnum <= 29110)
        return choice.riding ? MOTION_MODE_HORSE : MOTION_MODE_GENERAL;
    if (!choice.weaponKnown) return choice.riding ? MOTION_MODE_HORSE : MOTION_MODE_GENERAL;
    if (choice.itemType == kItemTypeRod) return choice.riding ? MOTION_MODE_HORSE : MOTION_MODE_FISHING;
    if (choice.itemType == kItemTypeCostume) return WeaponKindMode(choice.itemValue3, choice.riding, choice.arrowType);
    return WeaponKindMode(choice.itemSubType, choice.riding, choice.arrowType);
}
