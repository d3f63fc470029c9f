#pragma once
// The sample world's locale tables: the rows of the item, skill and pet skill tables, in the
// sample installation's locale folder, with their icons; the monster table's rows. Written by
// code (SampleTables.cpp) for the sample installation and the tests.
#include <cstdint>
#include <string>

#include "tools/map/MapWriter.h"

namespace worldtool {

// The locale folder of the sample installation ("locale.cfg" names it) and its tables.
constexpr const char* kSampleLocaleFolder = "locale/english";
constexpr const char* kSampleItemList = "locale/english/item_list.txt";
constexpr const char* kSampleItemProto = "locale/english/item_proto";
constexpr const char* kSampleItemDesc = "locale/english/itemdesc.txt";
constexpr const char* kSampleMobProto = "locale/english/mob_proto";
constexpr const char* kSampleSkillDesc = "locale/english/SkillDesc.txt";
constexpr const char* kSampleSkillTable = "locale/english/SkillTable.txt";
constexpr const char* kSamplePetSkill = "locale/english/pet_skill.txt";

// The item table's rows. Each item's icon is "icon/item/<vnum, five digits>.tga" (the name the
// item data falls back to as well), 32 pixels wide and 32 high a cell of its size; only the
// sword has a model of its own, the others lie on the ground as the item bag.
constexpr uint32_t kSampleSwordVnum = 10;
constexpr uint32_t kSampleJerkinVnum = 20;
constexpr uint32_t kSampleBraceletVnum = 30;
constexpr uint32_t kSampleRedDraughtVnum = 50;
constexpr uint32_t kSampleBlueDraughtVnum = 51;
struct SSampleItem {
    uint32_t vnum;
    const char* name;
    const char* kind;  // the item list's second column
    uint8_t type;      // 1 weapon, 2 armour, 3 use
    uint8_t subType;   // weapon: 0 sword; armour: 0 body, 3 wrist; use: 0 potion
    uint8_t size;      // inventory cells, one above the other
    uint32_t wearFlags;
    uint8_t applyType;  // 0: none
    int32_t applyValue;
    int32_t values[6];  // weapon: 3, 4 the lowest and highest attack; armour: 1 the defence; potion: 0 HP, 1 SP
    const char* description;
};
inline constexpr SSampleItem kSampleItems[] = {
    {kSampleSwordVnum, "Short Sword", "WEAPON", 1, 0, 2, 16, 0, 0, {0, 0, 0, 12, 16, 0}, "A plain blade for a start."},
    {kSampleJerkinVnum, "Leather Jerkin", "ARMOR", 2, 0, 2, 1, 0, 0, {0, 8, 0, 0, 0, 0}, "Stiff leather, laced."},
    {kSampleBraceletVnum, "Copper Bracelet", "ARMOR", 2, 3, 1, 8, 1, 50, {0, 0, 0, 0, 0, 0}, "Warm on the wrist."},
    {kSampleRedDraughtVnum, "Red Draught", "ETC", 3, 0, 1, 0, 0, 0, {50, 0, 0, 0, 0, 0}, "Gives back 50 HP."},
    {kSampleBlueDraughtVnum, "Blue Draught", "ETC", 3, 0, 1, 0, 0, 0, {0, 50, 0, 0, 0, 0}, "Gives back 50 SP."},
};
// What a new character wears: the sword in its hand, the jerkin on its body.
inline constexpr uint32_t kSampleWornItems[] = {kSampleSwordVnum, kSampleJerkinVnum};
// What it carries besides, in inventory cells 0, 1, ...
inline constexpr uint32_t kSampleStartItems[] = {kSampleBraceletVnum, kSampleRedDraughtVnum, kSampleBlueDraughtVnum};
// What its quick-slot bar holds, in quick slots 0, 1, ...: the draughts, each an item it carries.
inline constexpr uint32_t kSampleQuickSlotItems[] = {kSampleRedDraughtVnum, kSampleBlueDraughtVnum};

// The skill table's rows ("SkillDesc.txt" and "SkillTable.txt"). The type text names the icon
// folder below "d:/dorn work/ui/skill/": an active skill has an icon a grade
// ("<icon>_01.sub" to "_03.sub"), a support skill one ("<icon>.sub"), each a part of the sheet
// "<icon>.tga" beside them. None plays a motion of its own.
struct SSampleSkill {
    uint32_t index;
    const char* typeText;
    const char* name;
    const char* icon;
    const char* attributes;   // "|"-separated
    const char* needWeapons;  // "|"-separated
    const char* affectText;
    const char* affectFormula;  // read by the table, which splits it into the lowest and highest value
    const char* needSPFormula;
    const char* coolTimeFormula;
    uint32_t range;
};
inline constexpr SSampleSkill kSampleSkills[] = {
    {1, "WARRIOR", "Cleave", "cleave", "ATTACK_SKILL|MELEE_ATTACK|NEED_TARGET|WEAPON_LIMITATION", "SWORD",
     "Damage %.0f to %.0f", "atk*(1.2+k*0.5)", "12+k*20", "8", 0},
    {2, "WARRIOR", "Whirlwind", "whirlwind", "ATTACK_SKILL|CIRCLE_RANGE|WEAPON_LIMITATION", "SWORD",
     "Damage %.0f to %.0f", "atk*(1.0+k*0.4)", "20+k*30", "15", 300},
    {3, "WARRIOR", "Iron Will", "iron_will", "TOGGLE", "", "Defence +%.0f", "10+k*40", "30+k*40", "60", 0},
    {121, "SUPPORT", "Mend", "mend", "CAN_USE_FOR_ME|ONLY_FOR_ALLIANCE", "", "Heals %.0f HP", "100+k*200", "40", "20",
     500},
};
// The pet skill table's one row, its icon "d:/dorn work/ui/skill/pet/<icon>.sub".
constexpr uint32_t kSamplePetSkillIndex = 1;
constexpr const char* kSamplePetSkillName = "Guard";
constexpr const char* kSamplePetSkillIcon = "guard";

// The item table, list and descriptions, the items' icons, the sword's model and texture and
// the item bag's.
void AddSampleItems(maptool::CMapFiles& files);
// The skill descriptions and table, the pet skill table, and their icons.
void AddSampleSkills(maptool::CMapFiles& files);
// The monster table: the wanderer and two more rows.
void AddSampleTables(maptool::CMapFiles& files);
// The icon file of an item ("icon/item/00010.tga").
std::string SampleItemIcon(uint32_t vnum);

}  // namespace worldtool
