#pragma once
// The sample map: a small outdoor map of width x height sectors (2 x 2 by default) with rolling
// hills, three ground textures, a pond, a blocked square, trees and a building, with every file
// the client reads for it. Tests write it into memory and change what they need; the samplemap
// command writes it to a folder for the sample world.
//
// Where things are (sector (sx, sy), cell (cx, cy) of 200 world units; world y is the negated map
// y):
// - the pond: sector (0, 0), a circle of radius kPondRadius cells round cell (64, 64), water
//   layer 0 at raw height kWaterRawHeight;
// - the blocked square: sector (width - 1, height - 1), attribute cells 120 to 135 on both axes
//   (kBlockedFlag);
// - the trees: kTreesPerSector per sector, kSampleTreeCRC; the building: sector (width - 1, 0),
//   kSampleBuildingCRC, turned by "0#0#30".
#include <cstdint>
#include <string>
#include <vector>

#include "tools/map/MapText.h"
#include "tools/map/MapWriter.h"

namespace maptool {

constexpr uint32_t kSampleTreeCRC = 1001;
constexpr uint32_t kSampleBuildingCRC = 2001;
constexpr const char* kSampleTreeFile = "d:/dorn work/tree/sample_pine.spt";
constexpr const char* kSampleBuildingFile = "d:/dorn work/building/sample_house.gr2";
constexpr const char* kSampleTextureSet = "textureset/sample.txt";
constexpr const char* kSampleEnvironment = "sample.msenv";
constexpr const char* kPropertyPackName = "pack/property";
constexpr uint32_t kTreesPerSector = 6;
constexpr int kPondRadius = 10;
constexpr int32_t kWaterRawHeight = 1780;
constexpr uint8_t kBlockedFlag = 0x01;
constexpr float kSampleHeightScale = 0.5f;

struct SSampleMapOptions {
    // The map folder, also the map's name.
    std::string name = "map_sample";
    uint32_t width = 2;
    uint32_t height = 2;
    std::string mapType = "Outdoor";
    std::string parentMapName;
    // Written as the map's "Environment" key and as a file of that name in the map folder; no
    // key and no file when empty.
    std::string environment = kSampleEnvironment;
};

// The terrain of sector (sx, sy): heights, tiles, water, attributes, a shadow texture shading
// the slopes and a mini map.
SSectorData MakeSampleSector(const SSampleMapOptions& options, uint32_t sx, uint32_t sy);
// The raw height of map vertex (gx, gy) (cells from the map's corner, across sectors).
uint16_t SampleRawHeight(int32_t gx, int32_t gy);
// The objects of sector (sx, sy) in its "AreaData.txt".
std::vector<SAreaObject> MakeSampleAreaObjects(const SSampleMapOptions& options, uint32_t sx, uint32_t sy);
// The map folder's files, the texture set, the tree and building files with their textures and
// "AtlasInfo.txt" (the map alone at base 0, 0).
void AddSampleMap(CMapFiles& files, const SSampleMapOptions& options = {});
// The entries of the property pack: the tree and building properties and "property/reserve".
void AddSampleProperties(CMapFiles& files);
// The property pack itself ("<pack name>.velmarix" bytes).
std::vector<uint8_t> MakeSamplePropertyPack();

// The command: writes the map's files below the folder and the property pack as
// "pack/property.velmarix" there. Arguments: <folder> [--name <map>] [--size <w> <h>].
int RunSampleMapCommand(const std::vector<std::string>& arguments, std::string& error);

}  // namespace maptool
