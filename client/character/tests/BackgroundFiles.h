#pragma once
// The files of the background's tests, written by the map writer and served from an in-memory
// pack: an atlas of two maps in the locale folder, "map_n_snowm_01" (4 x 1 sectors at global
// (0, 0), its environment "reserved" 1) and "map_dungeon_02" (1 x 1 at (204800, 0), "reserved"
// 0); "map_indoor" is an indoor map, which the client cannot load. Both environments have a blue sky gradient.
#include <string>
#include <vector>

#include "client/character/PythonBackground.h"
#include "engine/effect/tests/EffectFiles.h"
#include "world/map/SnowEnvironment.h"
#include "world/map/tests/MapFixture.h"

namespace backgroundtest {

constexpr const char* kSnowMap = "map_n_snowm_01";
constexpr const char* kDungeonMap = "map_dungeon_02";
constexpr uint32_t kDungeonBaseX = 204800;
constexpr uint32_t kIndoorBaseX = 307200;

// The first entry never matches (its base is negative, compared unsigned); the snow map's
// rectangle is also covered by a later entry, which loses to it.
constexpr const char* kAtlas =
    "map_below_zero -25600 0 1 1\r\n"
    "map_n_snowm_01 0 0 4 1\r\n"
    "map_shadowed 0 0 1 1\r\n"
    "map_dungeon_02 204800 0 1 1\r\n"
    "map_indoor 307200 0 1 1\r\n";

inline std::string Environment(int reserved) {
    return "Reserved " + std::to_string(reserved) +
           "\r\n"
           "Group DirectionalLight\r\n{\r\n    Direction 0 0 -1\r\n"
           "    Group Background\r\n    {\r\n        Enable 1\r\n        Diffuse 0.25 0.25 0.25 1\r\n"
           "        Ambient 0.2 0.2 0.2 1\r\n    }\r\n"
           "    Group Character\r\n    {\r\n        Enable 1\r\n        Diffuse 1 0.5 0.5 1\r\n"
           "        Ambient 0.5 0.5 0.5 1\r\n    }\r\n}\r\n"
           "Group Fog\r\n{\r\n    Enable 1\r\n    IsDensity 0\r\n    NearDistance 3000\r\n    FarDistance 6000\r\n"
           "    Color 0.5 0.5 0.5 1\r\n}\r\n"
           "Group SkyBox\r\n{\r\n    bTextureRenderMode 0\r\n    Scale 3000 3000 3000\r\n"
           "    GradientLevelUpper 1\r\n    GradientLevelLower 1\r\n"
           "    Gradient 0.2 0.4 0.8 1 0.2 0.4 0.8 1 0.2 0.4 0.8 1 0.2 0.4 0.8 1\r\n}\r\n";
}

inline void AddMap(maptool::CMapFiles& files, const std::string& name, int width, int height) {
    const std::string size = std::to_string(width) + " " + std::to_string(height);
    maptest::AddMapProperty(files, name, maptest::SMapText());
    maptest::AddSetting(files, name, maptest::SMapText().Size(size));
    const maptool::SSectorData sector = maptest::PlaneSector();
    for (int sy = 0; sy < height; ++sy)
        for (int sx = 0; sx < width; ++sx) maptest::AddSector(files, name, sx, sy, sector);
}

inline maptool::CMapFiles BackgroundFiles() {
    maptool::CMapFiles files;
    files.Add("locale/dorn/AtlasInfo.txt", maptest::Bytes(kAtlas));
    AddMap(files, kSnowMap, 4, 1);
    AddMap(files, kDungeonMap, 1, 1);
    maptest::AddMapProperty(files, "map_indoor", maptest::SMapText().Type("Indoor"));
    maptool::AddTextureSet(files, "textureset/test.txt", maptest::Textures(2));
    files.Add("d:/dorn work/environment/01.msenv", maptest::Bytes(Environment(1)));
    files.Add("d:/dorn work/environment/02.msenv", maptest::Bytes(Environment(0)));
    const std::string effect = effecttest::EffectScript(effecttest::LightGroup(100.0f));
    for (const char* name : {CPythonBackground::kMarkerEffect, CPythonBackground::kReservedMarkerEffect})
        files.Add(name, maptest::Bytes(effect));
    const std::vector<uint8_t> snow = maptool::EncodeDds32(maptool::MakeCheckerImage(4, 2, 0xFFFFFFFF, 0x80FFFFFF));
    files.Add(CSnowEnvironment::kTextureFileName, snow);
    return files;
}

}  // namespace backgroundtest
