// Seeds of the world map targets. The sector files are written with the map writer (tools/map)
// behind the terrain target's selector byte (see TerrainFilesFuzz.cpp); the texture-set,
// property and environment files are texts as the map tools write them, and the ways they go
// wrong.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/SeedCorpora.h"
#include "tools/map/MapText.h"
#include "tools/map/MapWriter.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using maptool::SSectorData;
using testsupport::SeedBytes;

// The terrain target's first byte: the file (0 height, 1 tile, 2 attributes, 3 water, 4 shadow)
// and the height scale (0 for 0.5, 1 for 3e38, 2 for -1).
SeedBytes Sector(uint8_t file, uint8_t scale, const std::vector<uint8_t>& bytes, size_t cut = SIZE_MAX) {
    SeedBytes seed(bytes.size() + 1);
    seed[0] = static_cast<uint8_t>(file + 5 * scale);
    std::copy(bytes.begin(), bytes.end(), seed.begin() + 1);
    seed.resize(std::min(cut, bytes.size()) + 1);
    return seed;
}

// Water ids that cycle through 0..3 (one past the layers of a three-layer map).
SSectorData Water(std::vector<int32_t> heights, bool narrow, int idCycle = 4) {
    SSectorData sector;
    for (size_t i = 0; i < sector.waterIds.size(); ++i) sector.waterIds[i] = static_cast<uint8_t>(i % idCycle);
    sector.waterHeights = std::move(heights);
    sector.narrowWaterHeights = narrow;
    return sector;
}

void WriteTerrainFiles(testsupport::SeedCorpora& seeds) {
    using namespace maptool;
    // A slope along x with a bump in the middle; the same under the huge scale; cut short.
    SSectorData slope;
    for (int y = -1; y <= 129; ++y)
        for (int x = -1; x <= 129; ++x) {
            const int bump = std::max(0, 400 - 4 * ((x - 64) * (x - 64) + (y - 64) * (y - 64)));
            slope.Height(x, y) = static_cast<uint16_t>(100 + 10 * (x + 1) + bump);
        }
    seeds.Add("TerrainFiles", "height_slope", Sector(0, 0, EncodeHeightMap(slope)));
    seeds.Add("TerrainFiles", "height_huge_scale", Sector(0, 1, EncodeHeightMap(slope)));
    seeds.Add("TerrainFiles", "height_short", Sector(0, 0, EncodeHeightMap(slope), 1000));
    // Four tile indexes, one per quarter; cut short.
    SSectorData tiles;
    for (int j = -1; j <= 256; ++j)
        for (int i = -1; i <= 256; ++i) tiles.Tile(i, j) = static_cast<uint8_t>(1 + (i >= 128) + 2 * (j >= 128));
    seeds.Add("TerrainFiles", "tile_four_indexes", Sector(1, 0, EncodeTileMap(tiles)));
    seeds.Add("TerrainFiles", "tile_short", Sector(1, 0, EncodeTileMap(tiles), 499));
    // Attribute flags in stripes; a header cut short; a wrong magic.
    SSectorData flags;
    for (int y = 0; y < SSectorData::kAttrSide; ++y)
        for (int x = 0; x < SSectorData::kAttrSide; ++x) flags.Attribute(x, y) = static_cast<uint8_t>(1u << (x / 32));
    const std::vector<uint8_t> attributes = EncodeAttrMap(flags);
    seeds.Add("TerrainFiles", "attr_flags", Sector(2, 0, attributes));
    seeds.Add("TerrainFiles", "attr_cut_header", Sector(2, 0, attributes, 4));
    std::vector<uint8_t> wrongMagic = attributes;
    wrongMagic[0] ^= 0x03;
    seeds.Add("TerrainFiles", "attr_wrong_magic", Sector(2, 0, wrongMagic, 70));
    // Water: 16-bit and 32-bit layer heights, no layers, 255 layers, layers at both ends of the
    // 32-bit range (under the scale -1), and a file cut in its ids.
    seeds.Add("TerrainFiles", "water_narrow_two_layers", Sector(3, 0, EncodeWaterMap(Water({300, 600}, true))));
    const std::vector<uint8_t> three = EncodeWaterMap(Water({300, -100, 900}, false));
    seeds.Add("TerrainFiles", "water_wide_three_layers", Sector(3, 0, three));
    seeds.Add("TerrainFiles", "water_cut", Sector(3, 0, three, 20));
    seeds.Add("TerrainFiles", "water_no_layers", Sector(3, 0, EncodeWaterMap(SSectorData())));
    std::vector<int32_t> many;
    for (int i = 0; i < 255; ++i) many.push_back(300 * i - 400);
    seeds.Add("TerrainFiles", "water_255_layers", Sector(3, 0, EncodeWaterMap(Water(many, false, 256))));
    const std::vector<int32_t> extremes = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                           300};
    seeds.Add("TerrainFiles", "water_extreme_layers", Sector(3, 2, EncodeWaterMap(Water(extremes, false))));
    // A shadow gradient; cut short.
    SSectorData shadow;
    for (size_t i = 0; i < shadow.shadow.size(); ++i) shadow.shadow[i] = static_cast<uint16_t>(i);
    seeds.Add("TerrainFiles", "shadow_gradient", Sector(4, 0, EncodeShadowMap(shadow)));
    seeds.Add("TerrainFiles", "shadow_short", Sector(4, 0, EncodeShadowMap(shadow), 200));
    seeds.Add("TerrainFiles", "empty", ""sv);
}

void WriteTextureSet(testsupport::SeedCorpora& seeds) {
    // Textures 1 and 3 with a gap between their keys; the second names a file that is no image.
    seeds.Add("TextureSet", "three_with_a_gap",
              "TextureSet\r\n"
              "TextureCount 3\r\n"
              "Texture001 \"textureset/a.dds\" 4 4 0 0 1 0 65535\r\n"
              "Texture003 \"textureset/b.txt\" 2.5 3 0.5 0.25 0 10 200\r\n"sv);
    // A texture in the block form.
    seeds.Add("TextureSet", "block_form",
              "TextureSet\n"
              "TextureCount 2\n"
              "Start Texture002\n"
              "\"textureset/a.dds\" 4 4\n"
              "0 0 1 0 0\n"
              "End\n"sv);
    // A count far past 255.
    seeds.Add("TextureSet", "count_past_255",
              "TextureSet\n"
              "TextureCount 4000000000\n"
              "Texture255 \"textureset/a.dds\" 4 4 0 0 1 0 0\n"sv);
    // A negative count.
    seeds.Add("TextureSet", "negative_count",
              "TextureSet\n"
              "TextureCount -7\n"sv);
    // A texture line short of its eight values.
    seeds.Add("TextureSet", "short_line",
              "TextureSet\n"
              "TextureCount 1\n"
              "Texture001 \"textureset/a.dds\" 4\n"sv);
    // A file without its "TextureSet" key.
    seeds.Add("TextureSet", "no_textureset_key",
              "TextureCount 1\n"
              "Texture001 a.dds 4 4 0 0 1 0 0\n"sv);
    // A quote left open and a count in exponent form.
    seeds.Add("TextureSet", "open_quote",
              "TextureSet\n"
              "TextureCount 1e9\n"
              "Texture001 \"textureset/a.dds 4 4 0 0 1 0 0\n"sv);
}

void WriteProperty(testsupport::SeedCorpora& seeds) {
    // One file of each type.
    seeds.Add("Property", "building",
              "KPRT\r\n"
              "3204491812\r\n"
              "PropertyType Building\r\n"
              "PropertyName House\r\n"
              "BuildingFile \"d:/dorn work/obj/house.gr2\"\r\n"
              "ShadowFlag 1\r\n"sv);
    seeds.Add("Property", "tree",
              "KPRT\r\n"
              "17\r\n"
              "PropertyType Tree\r\n"
              "PropertyName Pine\r\n"
              "TreeFile \"d:/dorn work/tree/pine.spt\"\r\n"sv);
    seeds.Add("Property", "effect",
              "KPRT\r\n"
              "18\r\n"
              "PropertyType Effect\r\n"
              "PropertyName Fire\r\n"
              "EffectFile fire.mse\r\n"sv);
    seeds.Add("Property", "ambience",
              "KPRT\r\n"
              "19\r\n"
              "PropertyType Ambience\r\n"
              "PropertyName Birds\r\n"
              "PlayType LOOP\r\n"
              "PlayInterval 5\r\n"
              "PlayIntervalVariation 2\r\n"
              "AmbienceSoundVector a.wav \"b c.wav\"\r\n"
              "MaxVolumeAreaPercentage 0.5\r\n"sv);
    seeds.Add("Property", "dungeon_block",
              "KPRT\r\n"
              "20\r\n"
              "PropertyType DungeonBlock\r\n"
              "PropertyName Hall\r\n"
              "DungeonBlockFile hall.gr2\r\n"sv);
    // Lines ended by LF alone.
    seeds.Add("Property", "lf_after_fourcc",
              "KPRT\n"
              "21\n"
              "PropertyType Tree\n"sv);
    // Another FourCC.
    seeds.Add("Property", "other_fourcc",
              "PRTK\r\n"
              "22\r\n"sv);
    // The header alone.
    seeds.Add("Property", "header_only", "KPRT\r\n"sv);
    // An open quote and keys without values.
    seeds.Add("Property", "open_quote_and_empty_keys",
              "KPRT\r\n"
              "4294967295\r\n"
              "PropertyType \"Building\r\n"
              "PropertyName\r\n"
              "\r\n"
              "\t \r\n"
              "BuildingFile\r\n"sv);
    // A CRC far past 64 bits; a key repeated in two cases.
    seeds.Add("Property", "huge_crc_and_repeats",
              "KPRT\r\n"
              "99999999999999999999999abc\r\n"
              "propertytype Effect\r\n"
              "PROPERTYTYPE Building\r\n"
              "PropertyName a\r\n"
              "EffectFile\r\n"
              "EffectFile x.mse\r\n"sv);
    // Double-byte text that ends in a lead byte.
    seeds.Add("Property", "double_byte_text",
              "KPRT\r\n"
              "5\r\n"
              "PropertyName \xb0\xa1\xb0\n"
              "\xa2\r\n"
              "\xff"sv);
}

void WriteEnvironmentData(testsupport::SeedCorpora& seeds) {
    // Every group and key of a map's environment.
    seeds.Add("EnvironmentData", "full",
              "Reserved 0\r\n"
              "Group DirectionalLight\r\n"
              "{\r\n"
              "\tDirection 0.5 0.5 -0.7\r\n"
              "\tGroup Background\r\n"
              "\t{\r\n"
              "\t\tEnable 1\r\n"
              "\t\tDiffuse 1 1 1 1\r\n"
              "\t\tAmbient 0.3 0.3 0.3 1\r\n"
              "\t}\r\n"
              "\tGroup Character\r\n"
              "\t{\r\n"
              "\t\tEnable 1\r\n"
              "\t\tDiffuse 0.8 0.8 0.8 1\r\n"
              "\t\tAmbient 0.4 0.4 0.4 1\r\n"
              "\t}\r\n"
              "}\r\n"
              "Group Material\r\n"
              "{\r\n"
              "\tDiffuse 1 1 1 1\r\n"
              "\tAmbient 1 1 1 1\r\n"
              "\tEmissive 0 0 0 1\r\n"
              "}\r\n"
              "Group Fog\r\n"
              "{\r\n"
              "\tEnable 1\r\n"
              "\tIsDensity 0\r\n"
              "\tNearDistance 12800\r\n"
              "\tFarDistance 17920\r\n"
              "\tColor 0.5 0.6 0.7 1\r\n"
              "}\r\n"
              "Group Filter\r\n"
              "{\r\n"
              "\tEnable 0\r\n"
              "\tColor 0.3 0.1 0.1 0\r\n"
              "\tAlphaSrc 2\r\n"
              "\tAlphaDest 2\r\n"
              "}\r\n"
              "Group SkyBox\r\n"
              "{\r\n"
              "\tbTextureRenderMode 0\r\n"
              "\tScale 3500 3500 3500\r\n"
              "\tGradientLevelUpper 1\r\n"
              "\tGradientLevelLower 1\r\n"
              "\tFrontFaceFileName \"d:/dorn work/sky/front.dds\"\r\n"
              "\tCloudScale 200000 200000\r\n"
              "\tCloudHeight 30000\r\n"
              "\tCloudTextureScale 4 4\r\n"
              "\tCloudSpeed 0.001 0.001\r\n"
              "\tCloudTextureFileName \"d:/dorn work/sky/cloud.dds\"\r\n"
              "\tCloudColor 1 1 1 1 0.5 0.5 0.5 1\r\n"
              "\tGradient 0.2 0.3 0.9 1 0.5 0.6 1 1 0.5 0.6 1 1 0.8 0.8 0.8 1\r\n"
              "}\r\n"
              "Group LensFlare\r\n"
              "{\r\n"
              "\tEnable 1\r\n"
              "\tBrightnessColor 1 1 1 1\r\n"
              "\tMaxBrightness 1\r\n"
              "\tMainFlareEnable 1\r\n"
              "\tMainFlareTextureFileName flare.dds\r\n"
              "\tMainFlareSize 0.2\r\n"
              "}\r\n"sv);
    // A gradient list that disagrees with its levels.
    seeds.Add("EnvironmentData", "gradient_mismatch",
              "Group SkyBox\r\n"
              "{\r\n"
              "GradientLevelUpper 255\r\n"
              "GradientLevelLower 255\r\n"
              "Gradient 1 1 1 1 1 1 1 1\r\n"
              "CloudColor 1 1 1 1\r\n"
              "}\r\n"sv);
    // A gradient list that matches three levels.
    seeds.Add(
        "EnvironmentData", "gradient_many_levels",
        "Group SkyBox\r\n"
        "{\r\n"
        "GradientLevelUpper 2\r\n"
        "GradientLevelLower 1\r\n"
        "Gradient 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\r\n"
        "}\r\n"sv);
    // Values of the wrong count or beyond every range.
    seeds.Add("EnvironmentData", "wrong_counts",
              "Group Fog\r\n"
              "{\r\n"
              "Color 1 0 0\r\n"
              "NearDistance\r\n"
              "FarDistance 1e999\r\n"
              "Enable -1\r\n"
              "}\r\n"
              "Group Filter\r\n"
              "{\r\n"
              "AlphaSrc 99999\r\n"
              "}\r\n"
              "Group DirectionalLight\r\n"
              "{\r\n"
              "Direction nan inf 1\r\n"
              "}\r\n"sv);
    // Unbalanced braces and an open quote.
    seeds.Add("EnvironmentData", "unbalanced_braces",
              "Group Fog\r\n"
              "{\r\n"
              "{\r\n"
              "Enable 1\r\n"
              "}\r\n"
              "Group SkyBox\r\n"
              "}\r\n"
              "}\r\n"
              "\"open\r\n"sv);
    // A blank file.
    seeds.Add("EnvironmentData", "blank", "\r\n"sv);
}

// The map target's selector byte: 0 "Setting.txt", 1 "MapProperty.txt", 2 "AreaProperty.txt".
void WriteMapSetting(testsupport::SeedCorpora& seeds) {
    const auto add = [&seeds](const char* name, char file, std::string_view text) {
        seeds.Add("MapSetting", name, std::string(1, file) + std::string(text));
    };
    constexpr std::string_view kSetting =
        "ScriptType MapSetting\r\nViewRadius 128\r\nCellScale 200\r\nHeightScale 0.5\r\nMapSize 2 2\r\n"
        "TextureSet test.txt\r\n";
    add("setting", 0,
        std::string(kSetting) +
            "TerrainVisible 0\r\nBasePosition 256000 512000\r\n"
            "Environment day.msenv\r\n");
    add("setting_without_mapsize", 0,
        "ScriptType MapSetting\r\nViewRadius 128\r\nCellScale 200\r\nHeightScale 0.5\r\nTextureSet test.txt\r\n");
    add("setting_mapsize_0_10", 0,
        "ScriptType MapSetting\r\nViewRadius 64\r\nCellScale 200\r\nHeightScale 1\r\nMapSize 0 10\r\n"
        "TextureSet textureset\\test.txt\r\n");
    add("setting_mapsize_256_and_one_value", 0,
        "ScriptType MapSetting\r\nViewRadius 16\r\nCellScale\r\nHeightScale 1e39\r\nMapSize 256\r\n"
        "TextureSet test.txt\r\n");
    add("setting_huge_numbers", 0,
        "ScriptType MapSetting\r\nViewRadius 99999999999999999999\r\nCellScale 200\r\nHeightScale -3\r\n"
        "MapSize 256 256\r\nTextureSet test.txt\r\nBasePosition -99999999999 1\r\nEnvironment\r\n");
    add("setting_block_form", 0,
        "ScriptType MapSetting\r\nstart ViewRadius\r\n32\r\nend\r\nCellScale 1\r\nHeightScale 1\r\n"
        "MapSize 1 1\r\nTextureSet \"test.txt\r\n");
    add("property_indoor", 1, "ScriptType MapProperty\r\nMapType Indoor\r\n");
    add("property_invalid_with_parent", 1, "ScriptType MapProperty\r\nMapType Invalid\r\nParentMapName map_fuzz\r\n");
    add("property_wrong_script", 1, "ScriptType MapSetting\r\nMapType Outdoor\r\nParentMapName\r\n");
    add("area_property", 2, "ScriptType AreaProperty\r\nAreaName \"a long name with blanks\"\r\n");
    add("area_property_without_name", 2, "ScriptType AreaProperty\r\n");
    add("area_property_wrong_script", 2, "ScriptType MapProperty\r\nAreaName x\r\n");
}

void WriteAtlasInfo(testsupport::SeedCorpora& seeds) {
    seeds.Add("AtlasInfo", "three_maps", "map_a 0 0 4 5\r\nmap_b 409600 0 2 2\r\nmap_c -25600 -51200 1 1 extra\r\n"sv);
    seeds.Add("AtlasInfo", "bad_lines",
              "short 1 2 3\nwords x 0 1 1\nhalf 12abc 0 1 1\nhuge 2147483647 0 1 1\n\n \t\nlast 1 2 3 4"sv);
}

// The area target's first byte: even for "AreaData.txt", odd for "AreaAmbienceData.txt". Its
// properties: 100 builds nothing, 200 and 4294967295 are ambience sounds, 300 has no type.
std::string AreaSeed(bool ambience, std::string_view text) { return (ambience ? "\x01" : "\x00"s) + std::string(text); }

void WriteAreaFiles(testsupport::SeedCorpora& seeds) {
    using maptool::SAreaObject;
    // Every token form: rotations with and without "#", height biases, eight portal ids and more.
    const std::vector<SAreaObject> objects = {
        {100, -200, 10, 100, "45", 0, {}}, {1, 2, 3, 100, "10#20#30", 5, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {1, 2, 3, 200, "12.7", -5, {1}},   {1, 2, 3, 300, "", 0, {}},
        {1, 2, 3, 777, "#", 0, {}},
    };
    seeds.Add("AreaFiles", "objects", AreaSeed(false, maptool::MakeAreaDataText(objects)));
    // Keys past 999, a capital O, short entries, a count far past the keys, a block form.
    seeds.Add("AreaFiles", "keys_and_counts",
              AreaSeed(false,
                       "AreaDataFile\r\nObjectCount 99999999999\r\n"
                       "Object000 0 0 0 100\r\nobject1000 1 1 1 100 1#2#3 0 1\r\nobject002 1 2\r\n"
                       "object5 0 0 0 100\r\nStart object003\r\n4 5 6\r\n100 90\r\nEnd\r\n"sv));
    seeds.Add("AreaFiles", "negative_count",
              AreaSeed(false, "AreaDataFile\r\nObjectCount -1\r\nObject000 0 0 0 100\r\n"sv));
    seeds.Add("AreaFiles", "no_header", AreaSeed(false, "ObjectCount 1\r\nObject000 0 0 0 100\r\n"sv));
    // Ambience: ranges, percentages, no range, an unknown CRC, a range past 32 bits.
    const std::vector<maptool::SAmbienceObject> sounds = {
        {0, 0, 0, 200, 1000, 0.5f}, {0, 0, 0, 4294967295u, 100, 2.0f}, {0, 0, 0, 9, 10, 0}, {0, 0, 0, 200, 0, 0}};
    seeds.Add("AreaFiles", "ambience", AreaSeed(true, maptool::MakeAreaAmbienceDataText(sounds)));
    seeds.Add("AreaFiles", "ambience_short_and_huge",
              AreaSeed(true,
                       "AreaAmbienceDataFile\r\nObjectCount 3\r\nObject000 0 0 0 200\r\n"
                       "Object001 0 0 0 200 99999999999 -1\r\nObject002 nan inf -inf 200 50 nan\r\n"sv));
    seeds.Add("AreaFiles", "empty", AreaSeed(true, ""sv));
}

void Write(testsupport::SeedCorpora& seeds) {
    WriteAreaFiles(seeds);
    WriteTerrainFiles(seeds);
    WriteTextureSet(seeds);
    WriteProperty(seeds);
    WriteEnvironmentData(seeds);
    WriteMapSetting(seeds);
    WriteAtlasInfo(seeds);
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
