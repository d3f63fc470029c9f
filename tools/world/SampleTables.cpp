#include "tools/world/SampleTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>

#include "tools/tables/ItemProtoWriter.h"
#include "tools/tables/MobProtoWriter.h"
#include "tools/world/SampleParts.h"
#include "tools/world/SampleWorld.h"

namespace worldtool {

namespace {

constexpr uint32_t kIconSide = 32;
constexpr uint32_t kIconGround = 0xFF1E2630;
constexpr uint32_t kIconRim = 0xFF6A5E48;
constexpr const char* kSkillFolder = "d:/dorn work/ui/skill/";
constexpr size_t kSkillGrades = 3;

// The colour at (x, y) of a picture; 0 leaves the ground.
using TPainter = std::function<uint32_t(int x, int y)>;

// A framed icon, the picture over a dark ground.
maptool::SImage Icon(uint32_t width, uint32_t height, const TPainter& paint) {
    maptool::SImage image;
    image.width = width;
    image.height = height;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const bool rim = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const uint32_t colour = rim ? 0 : paint(static_cast<int>(x), static_cast<int>(y));
            image.pixels.push_back(rim ? kIconRim : colour ? colour : kIconGround);
        }
    }
    return image;
}

bool Inside(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x < right && y >= top && y < bottom;
}
float Distance(int x, int y, float cx, float cy) {
    return std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
}

uint32_t Sword(int x, int y) {
    if (Inside(x, y, 14, 5, 18, 42)) return x == 14 ? 0xFFF0F2F8 : 0xFFC8CCD4;  // the blade, lit on its edge
    if (Inside(x, y, 7, 42, 25, 46)) return 0xFFC89A30;                         // the guard
    if (Inside(x, y, 14, 46, 18, 57)) return 0xFF5A3A20;                        // the grip
    return Distance(x, y, 16.0f, 59.0f) < 3.0f ? 0xFFC89A30 : 0;                // the pommel
}

uint32_t Jerkin(int x, int y) {
    if (Inside(x, y, 9, 10, 23, 54) && !(Inside(x, y, 13, 10, 19, 16))) return (y / 6) % 2 ? 0xFF8A5A30 : 0xFF7A4E28;
    if (Inside(x, y, 3, 12, 9, 34) || Inside(x, y, 23, 12, 29, 34)) return 0xFF6E4626;  // the sleeves
    return 0;
}

uint32_t Bracelet(int x, int y) {
    const float d = Distance(x, y, 16.0f, 16.0f);
    if (d >= 7.0f && d < 11.0f) return y < 14 ? 0xFFE09A60 : 0xFFB87040;
    return 0;
}

TPainter Draught(uint32_t colour) {
    return [colour](int x, int y) -> uint32_t {
        if (Inside(x, y, 13, 4, 19, 8)) return 0xFF8A6A48;   // the cork
        if (Inside(x, y, 14, 8, 18, 13)) return 0xFFB0C0C8;  // the neck
        const float d = Distance(x, y, 16.0f, 20.0f);
        if (d < 9.0f) return d > 7.5f ? 0xFFB0C0C8 : colour;  // the glass round the draught
        return 0;
    };
}

TPainter ItemPicture(uint32_t vnum) {
    switch (vnum) {
        case kSampleSwordVnum:
            return Sword;
        case kSampleJerkinVnum:
            return Jerkin;
        case kSampleBraceletVnum:
            return Bracelet;
        case kSampleRedDraughtVnum:
            return Draught(0xFFC02828);
        default:
            return Draught(0xFF2850C8);
    }
}

void SetName(char (&field)[SItemTable::kNameFieldSize + 1], const char* name) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name, std::min<size_t>(std::strlen(name), SItemTable::kNameFieldSize));
}

SItemTable ItemRecord(const SSampleItem& item) {
    SItemTable record{};
    record.dwVnum = item.vnum;
    SetName(record.szName, item.name);
    SetName(record.szLocaleName, item.name);
    record.bType = item.type;
    record.bSubType = item.subType;
    record.bSize = item.size;
    record.dwWearFlags = item.wearFlags;
    if (item.wearFlags) record.aLimits[0] = {1, 1};  // from level 1
    record.aApplies[0] = {item.applyType, item.applyValue};
    std::memcpy(record.alValues, item.values, sizeof record.alValues);
    return record;
}

// A skill's icons: a sheet of one 32-pixel square a grade (brighter as the grade rises, with a
// dot a grade) and a sub-image a square.
void AddSkillIcons(maptool::CMapFiles& files, const std::string& folder, const std::string& icon, size_t grades,
                   uint32_t colour) {
    maptool::SImage sheet;
    sheet.width = kIconSide * static_cast<uint32_t>(grades);
    sheet.height = kIconSide;
    sheet.pixels.resize(sheet.width * sheet.height);
    for (size_t grade = 0; grade < grades; ++grade) {
        const uint32_t light = static_cast<uint32_t>(grade) * 0x202020;
        const maptool::SImage square = Icon(kIconSide, kIconSide, [&](int x, int y) -> uint32_t {
            if (y >= 25 && y < 28 && x >= 6 && x < 6 + 5 * static_cast<int>(grade + 1) && (x - 6) % 5 < 3)
                return 0xFFF0E0A0;
            const float d = Distance(x, y, 16.0f, 14.0f);
            if (d < 9.0f) return d > 7.0f ? 0xFFF0E0A0 : colour + light;
            return 0;
        });
        for (uint32_t y = 0; y < kIconSide; ++y) {
            std::memcpy(&sheet.pixels[y * sheet.width + grade * kIconSide], &square.pixels[y * kIconSide],
                        kIconSide * sizeof(uint32_t));
        }
    }
    files.Add(folder + icon + ".tga", EncodeTga32(sheet));
    for (size_t grade = 0; grade < grades; ++grade) {
        char suffix[8] = "";
        if (grades > 1) std::snprintf(suffix, sizeof suffix, "_%02zu", grade + 1);
        const uint32_t left = static_cast<uint32_t>(grade) * kIconSide;
        files.Add(folder + icon + suffix + ".sub",
                  Bytes("title subimage\nversion 2.0\nimage " + icon + ".tga\nleft " + std::to_string(left) +
                        "\ntop 0\nright " + std::to_string(left + kIconSide) + "\nbottom " + std::to_string(kIconSide) +
                        "\n"));
    }
}

// Tab-separated fields, the line's end after them.
std::string TabLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + fields[i];
    return line + "\n";
}

}  // namespace

std::string SampleItemIcon(uint32_t vnum) {
    char name[32];
    std::snprintf(name, sizeof name, "icon/item/%05u.tga", vnum);
    return name;
}

void AddSampleItems(maptool::CMapFiles& files) {
    // The sword in its own file, rigid on its one bone: the blade forward (-y) from the grip.
    const SBox sword[] = {
        {{-1.5f, -95.0f, -4.0f}, {1.5f, -12.0f, 4.0f}, 0, 0},
        {{-9.0f, -12.0f, -3.0f}, {9.0f, -9.0f, 3.0f}, 0, 1},
        {{-2.0f, -9.0f, -2.0f}, {2.0f, 8.0f, 2.0f}, 0, 3},
    };
    const std::string folder = "d:/dorn work/sample/item/";
    files.Add(kSampleSwordModel, RigidModelBytes("sword", sword, std::size(sword), folder + "sword.dds"));
    files.Add(folder + "sword.dds", maptool::EncodeDds32(BandImage({0xFFC8CCD4, 0xFFC89A30, 0xFF5A3A20, 0xFF5A3A20})));
    // What an item without a model of its own looks like on the ground: a tied sack.
    const std::string bag = CItemData::kItemBagModelFileName;
    const std::string bagTexture = bag.substr(0, bag.rfind('.')) + ".dds";
    const SBox sack[] = {{{-14.0f, -14.0f, 0.0f}, {14.0f, 14.0f, 22.0f}, 0, 0},
                         {{-5.0f, -5.0f, 22.0f}, {5.0f, 5.0f, 30.0f}, 0, 1}};
    files.Add(bag, RigidModelBytes("item_bag", sack, std::size(sack), bagTexture));
    files.Add(bagTexture, maptool::EncodeDds32(BandImage({0xFF9A7A50, 0xFF6A4A2A, 0xFF6A4A2A, 0xFF6A4A2A})));

    std::vector<SItemTable> records;
    std::string list, descriptions;
    for (const SSampleItem& item : kSampleItems) {
        records.push_back(ItemRecord(item));
        const std::string icon = SampleItemIcon(item.vnum);
        files.Add(icon, EncodeTga32(Icon(kIconSide, kIconSide * item.size, ItemPicture(item.vnum))));
        std::vector<std::string> listFields = {std::to_string(item.vnum), item.kind, icon};
        if (item.vnum == kSampleSwordVnum) listFields.push_back(kSampleSwordModel);
        list += TabLine(listFields);
        descriptions += TabLine({std::to_string(item.vnum), item.name, item.description, ""});
    }
    files.Add(kSampleItemList, Bytes(list));
    files.Add(kSampleItemProto, tablestool::WriteItemProto(records));
    files.Add(kSampleItemDesc, Bytes(descriptions));
}

void AddSampleSkills(maptool::CMapFiles& files) {
    const uint32_t colours[] = {0xFF903020, 0xFF306090, 0xFF607080, 0xFF309050};
    std::string descriptions, table;
    for (size_t i = 0; i < std::size(kSampleSkills); ++i) {
        const SSampleSkill& skill = kSampleSkills[i];
        const bool support = std::strcmp(skill.typeText, "SUPPORT") == 0;
        const std::string folder = std::string(kSkillFolder) + (support ? "common/support/" : "warrior/");
        AddSkillIcons(files, folder, skill.icon, support ? 1 : kSkillGrades, colours[i % std::size(colours)]);
        // Index, type, name, two grade names, description, three conditions, (unused),
        // attributes, weapons, icon, motion (none), grade motion count, target count, loop
        // count, three affects of text and two formulas, level limit, maximum level.
        std::vector<std::string> desc(28);
        desc[0] = std::to_string(skill.index);
        desc[1] = skill.typeText;
        desc[2] = skill.name;
        desc[10] = skill.attributes;
        desc[11] = skill.needWeapons;
        desc[12] = skill.icon;
        desc[17] = skill.affectText;
        desc[27] = "20";
        descriptions += TabLine(desc);
        // Twenty-seven columns: index, name, ..., maximum level, level limit, ..., the affect,
        // need SP, duration, continuation SP, cool time formulas, ..., range, and a last one
        // the client does not read, filled: a line ending in a tab has no empty last field.
        std::vector<std::string> row(27);
        row[0] = std::to_string(skill.index);
        row[1] = skill.name;
        row[4] = "20";
        row[7] = skill.affectFormula;
        row[8] = skill.needSPFormula;
        row[11] = skill.coolTimeFormula;
        row[25] = std::to_string(skill.range);
        row[26] = "0";
        table += TabLine(row);
    }
    files.Add(kSampleSkillDesc, Bytes(descriptions));
    files.Add(kSampleSkillTable, Bytes(table));
    // The reader leaves the last line alone, so the row ends with its line break.
    files.Add(kSamplePetSkill, Bytes(TabLine({std::to_string(kSamplePetSkillIndex), kSamplePetSkillName,
                                              kSamplePetSkillIcon, "PASSIVE", "Stays close and guards.", "5"})));
    AddSkillIcons(files, std::string(kSkillFolder) + "pet/", kSamplePetSkillIcon, 1, 0xFF807040);
}

void AddSampleTables(maptool::CMapFiles& files) {
    std::vector<tablestool::SMobRecord> records(3);
    records[0].vnum = kSampleWandererRace;
    records[0].name = "Wanderer";
    records[0].level = 3;
    records[0].maxHP = 120;
    records[0].damageMin = 4;
    records[0].damageMax = 8;
    records[1].vnum = 102;
    records[1].name = "Pond Crab";
    records[1].level = 1;
    records[1].maxHP = 60;
    records[2].vnum = 103;
    records[2].name = "Hill Boar";
    records[2].rank = 1;
    records[2].level = 5;
    records[2].maxHP = 300;
    files.Add(kSampleMobProto, tablestool::WriteMobProto(records));
}

}  // namespace worldtool
