#pragma once
// The text files of a map as the client reads them: the map's property and setting files, a
// sector's area property, object and ambience files, property files, environment files and the
// atlas list. Each maker writes exactly what it is given (a key left out is not written), so a
// test can write a broken file as easily as a good one. Lines end with CR LF.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace maptool {

class CMapFiles;

// Key and value lines; a line with an empty value is the key alone.
using TKeyValues = std::vector<std::pair<std::string, std::string>>;

// "Key value" lines.
std::string MakeKeyValueText(const TKeyValues& lines);
// Replaces the value of every line of the key (matched without case), or appends the line.
void SetKeyValue(TKeyValues& lines, const std::string& key, const std::string& value);
// Drops every line of the key (matched without case).
void RemoveKey(TKeyValues& lines, const std::string& key);
void AddText(CMapFiles& files, const std::string& name, const std::string& text);

// "MapProperty.txt": the map type ("Outdoor", "Indoor", "Invalid"), and the parent map when
// one is named.
std::string MakeMapPropertyText(const std::string& mapType, const std::string& parentMapName = "");

// The lines of a good "Setting.txt" for a map of width x height sectors.
struct SMapSetting {
    int32_t viewRadius = 128;
    int32_t cellScale = 200;
    float heightScale = 0.5f;
    uint32_t width = 2;
    uint32_t height = 2;
    std::string textureSet = "sample.txt";
    int32_t baseX = 0;
    int32_t baseY = 0;
    // Not written when empty.
    std::string environment;
};
TKeyValues MakeSettingLines(const SMapSetting& setting);

// "AreaProperty.txt" of a sector.
std::string MakeAreaPropertyText(const std::string& areaName);

// One entry of "AreaData.txt". The rotation token is written as given ("45", "10#20#30"),
// and nothing after it when it is empty; the height bias only when the rotation is written.
struct SAreaObject {
    float x = 0.0f;
    float y = 0.0f;  // world y: the negated map y
    float z = 0.0f;
    uint32_t crc = 0;
    std::string rotation;
    float heightBias = 0.0f;
    std::vector<uint32_t> portalIds;
};
// The object count is the entries' unless one is given.
std::string MakeAreaDataText(const std::vector<SAreaObject>& objects, const std::string* count = nullptr);

// One entry of "AreaAmbienceData.txt".
struct SAmbienceObject {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t crc = 0;
    uint32_t range = 0;
    float maxVolumeAreaPercentage = 0.0f;
};
std::string MakeAreaAmbienceDataText(const std::vector<SAmbienceObject>& objects, const std::string* count = nullptr);

// A property file: "KPRT", CR LF, the CRC line, then the key lines.
std::string MakePropertyText(uint32_t crc, const TKeyValues& lines);
// The usual keys of each property type.
TKeyValues TreePropertyLines(const std::string& name, const std::string& treeFile);
TKeyValues BuildingPropertyLines(const std::string& name, const std::string& modelFile, int32_t shadowFlag);
TKeyValues EffectPropertyLines(const std::string& name, const std::string& effectFile);
TKeyValues AmbiencePropertyLines(const std::string& name, const std::string& playType, float interval,
                                 float intervalVariation, const std::vector<std::string>& soundFiles);
TKeyValues DungeonBlockPropertyLines(const std::string& name, const std::string& modelFile);

// An environment file (".msenv"): light, material, fog, filter, sky box and lens flare groups.
struct SEnvironmentText {
    float lightDirection[3] = {0.0f, 0.6f, -0.8f};
    float backgroundDiffuse[4] = {0.9f, 0.85f, 0.8f, 1.0f};
    float backgroundAmbient[4] = {0.45f, 0.45f, 0.5f, 1.0f};
    float characterDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float characterAmbient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    bool fog = true;
    float fogNear = 12800.0f;
    float fogFar = 17920.0f;
    float fogColor[4] = {0.55f, 0.65f, 0.8f, 1.0f};
    float skyUpper[4] = {0.25f, 0.45f, 0.8f, 1.0f};
    float skyLower[4] = {0.7f, 0.8f, 0.95f, 1.0f};
};
std::string MakeEnvironmentText(const SEnvironmentText& environment);

// One line of "AtlasInfo.txt": name, base x and y in world units, width and height in sectors.
struct SAtlasEntry {
    std::string name;
    int32_t baseX = 0;
    int32_t baseY = 0;
    int32_t width = 0;
    int32_t height = 0;
};
std::string MakeAtlasInfoText(const std::vector<SAtlasEntry>& entries);

}  // namespace maptool
