// The property file reader: the input is the file. A file that parses is asked for every key the
// areas and the converters read, and put through the four converters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/fuzz/QuietLog.h"
#include "world/map/Property.h"

namespace {

const char* const kKeys[] = {
    "propertytype",        "propertyname",     "treefile", "buildingfile", "shadowflag", "effectfile", "playtype",
    "ambiencesoundvector", "dungeonblockfile", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    CProperty property("property/fuzz.prb");
    if (!property.ReadFromMemory(data, static_cast<uint32_t>(size), "property/fuzz.prb")) return 0;
    for (const char* key : kKeys) {
        std::string value;
        property.GetString(key, value);
        std::vector<std::string> values;
        property.GetVector(key, values);
    }
    std::string type;
    if (property.GetString("propertytype", type)) GetPropertyType(type);
    SPropertyBuilding building;
    PropertyToBuilding(property, building);
    SPropertyEffect effect;
    PropertyToEffect(property, effect);
    SPropertyAmbience ambience;
    PropertyToAmbience(property, ambience);
    SPropertyDungeonBlock block;
    PropertyToDungeonBlock(property, block);
    return 0;
}
