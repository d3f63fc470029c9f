#pragma once
// The NPC and warp list of a map: "<locale>/map/<map>_point.txt", read as multiple text data.
// Every record is a key "0", "1", ... with the values type name, x, y and name; only the keys 0
// up to the number of records minus 1 are looked up. Only "NPC" and "WARP" records are kept:
// the other type names, names that are no type, and records of fewer than four values are
// skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/TextFileLoader.h"

struct SAtlasPoint {
    uint8_t type = 0;  // 3 NPC, 5 warp
    float x = 0.0f;    // world units local to the map
    float y = 0.0f;
    std::string name;
};

// The file's name for the locale path and map name, cut to 64 characters.
std::string MakeAtlasPointFileName(const std::string& localePath, const std::string& mapName);
std::vector<SAtlasPoint> ReadAtlasPoints(const CTokenVectorMap& data);
