/*
 * Builds the file name of a map's NPC and warp list and turns its parsed records into atlas
 * points. A record's type is its index among the seven type names, and only NPC (3) and WARP (5)
 * records are kept.
 */
#include "client/features/AtlasPointFile.h"

#include <array>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"

namespace {

constexpr size_t kFileNameMaxLength = 64;
constexpr size_t kValueCount = 4;
constexpr uint8_t kTypeNPC = 3;
constexpr uint8_t kTypeWarp = 5;
constexpr std::array<std::string_view, 7> kTypeNames = {"OPC",     "OPCPVP", "OPCPVPSELF", "NPC",
                                                        "MONSTER", "WARP",   "WAYPOINT"};

}  // namespace

std::string MakeAtlasPointFileName(const std::string& localePath, const std::string& mapName) {
    std::string name = localePath + "/map/" + mapName + "_point.txt";
    // A name longer than 64 characters is cut short, dropping the end of "_point.txt" first.
    if (name.size() > kFileNameMaxLength) name.resize(kFileNameMaxLength);
    return name;
}

std::vector<SAtlasPoint> ReadAtlasPoints(const CTokenVectorMap& data) {
    std::vector<SAtlasPoint> points;
    // Keys are looked up as "0" to size()-1. With the keys "0" and "2", size is 2, so record "2"
    // is never read.
    for (size_t i = 0; i < data.size(); ++i) {
        const auto found = data.find(std::to_string(i));
        if (found == data.end()) continue;
        const CTokenVector& values = found->second;
        if (values.size() < kValueCount) {
            TraceError("ReadAtlasPoints: record %zu has %zu of its 4 values", i, values.size());
            continue;
        }
        size_t type = 0;
        while (type < kTypeNames.size() && kTypeNames[type] != values[0]) ++type;
        if (type != kTypeNPC && type != kTypeWarp) continue;
        SAtlasPoint point;
        point.type = static_cast<uint8_t>(type);
        point.x = static_cast<float>(StringToDouble(values[1]));
        point.y = static_cast<float>(StringToDouble(values[2]));
        point.name = values[3];
        points.push_back(std::move(point));
    }
    return points;
}
