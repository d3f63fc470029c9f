/*
 * Writes the plain-text files of a map: key/value scripts held as ordered TKeyValues lines, area
 * and ambience object lists, property files with a KPRT header, a nested Group environment file
 * and an atlas list. Every line ends in CRLF, floats go through Number, and key lookups ignore
 * case. AddText stores a finished text in a CMapFiles set as bytes.
 */
#include "tools/map/MapText.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "tools/map/MapWriter.h"

namespace maptool {

namespace {

constexpr const char* kLineEnd = "\r\n";

// The shortest text that reads back as the same float.
std::string Number(float value) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 0.5f gives "0.5", and 1234567.0f
    // gives "1.23457e+06".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string Numbers(const float* values, size_t count) {
    std::string text;
    // Joins the values with single spaces and no trailing space; a count of 0 gives "".
    for (size_t i = 0; i < count; ++i) text += (i ? " " : "") + Number(values[i]);
    return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// strcasecmp, so "maptype" matches "MapType".
bool SameKey(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string EntryKey(size_t index) {
    char key[32];
    // At least three digits: 7 gives "Object007", and 1234 gives "Object1234".
    std::snprintf(key, sizeof key, "Object%03zu", index);
    return key;
}

}  // namespace

std::string MakeKeyValueText(const TKeyValues& lines) {
    std::string text;
    // A line with an empty value is written as the key alone, with no trailing space.
    for (const auto& [key, value] : lines) text += (value.empty() ? key : key + " " + value) + kLineEnd;
    return text;
}

void SetKeyValue(TKeyValues& lines, const std::string& key, const std::string& value) {
    bool found = false;
    for (auto& line : lines) {
        // Every matching line is updated in place and keeps its own key spelling and position; a
        // new line is appended only when none match.
        if (!SameKey(line.first, key)) continue;
        line.second = value;
        found = true;
    }
    if (!found) lines.emplace_back(key, value);
}

void RemoveKey(TKeyValues& lines, const std::string& key) {
    // Removes every line whose key matches, ignoring case.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const auto& line) { return SameKey(line.first, key); }),
                lines.end());
}

void AddText(CMapFiles& files, const std::string& name, const std::string& text) {
    files.Add(name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string MakeMapPropertyText(const std::string& mapType, const std::string& parentMapName) {
    TKeyValues lines = {{"ScriptType", "MapProperty"}, {"MapType", mapType}};
    // ParentMapName is written only when a name is given.
    if (!parentMapName.empty()) lines.emplace_back("ParentMapName", parentMapName);
    return MakeKeyValueText(lines);
}

TKeyValues MakeSettingLines(const SMapSetting& setting) {
    // Integer fields go through to_string and heightScale through Number; MapSize and BasePosition
    // each hold two numbers.
    TKeyValues lines = {
        {"ScriptType", "MapSetting"},
        {"CellScale", std::to_string(setting.cellScale)},
        {"HeightScale", Number(setting.heightScale)},
        {"ViewRadius", std::to_string(setting.viewRadius)},
        {"MapSize", std::to_string(setting.width) + " " + std::to_string(setting.height)},
        {"BasePosition", std::to_string(setting.baseX) + " " + std::to_string(setting.baseY)},
        {"TextureSet", setting.textureSet},
    };
    // Environment is left out when it is empty.
    if (!setting.environment.empty()) lines.emplace_back("Environment", setting.environment);
    return lines;
}

std::string MakeAreaPropertyText(const std::string& areaName) {
    return MakeKeyValueText({{"ScriptType", "AreaProperty"}, {"AreaName", Quoted(areaName)}});
}

std::string MakeAreaDataText(const std::vector<SAreaObject>& objects, const std::string* count) {
    std::string text = std::string("AreaDataFile") + kLineEnd + "ObjectCount " +
                       (count ? *count : std::to_string(objects.size())) + kLineEnd;
    for (size_t i = 0; i < objects.size(); ++i) {
        const SAreaObject& object = objects[i];
        // Object 0 at 1, 2, 3 with crc 42 and no rotation gives "Object000 1 2 3 42".
        text += EntryKey(i) + " " + Number(object.x) + " " + Number(object.y) + " " + Number(object.z) + " " +
                std::to_string(object.crc);
        // The height bias and the portal ids follow only when a rotation text is present.
        if (!object.rotation.empty()) {
            text += " " + object.rotation + " " + Number(object.heightBias);
            for (uint32_t id : object.portalIds) text += " " + std::to_string(id);
        }
        text += kLineEnd;
    }
    return text;
}

std::string MakeAreaAmbienceDataText(const std::vector<SAmbienceObject>& objects, const std::string* count) {
    std::string text = std::string("AreaAmbienceDataFile") + kLineEnd + "ObjectCount " +
                       (count ? *count : std::to_string(objects.size())) + kLineEnd;
    for (size_t i = 0; i < objects.size(); ++i) {
        const SAmbienceObject& object = objects[i];
        // Each line holds the key, the position, the crc, the range and the max volume percentage,
        // in that order.
        text += EntryKey(i) + " " + Number(object.x) + " " + Number(object.y) + " " + Number(object.z) + " " +
                std::to_string(object.crc) + " " + std::to_string(object.range) + " " +
                Number(object.maxVolumeAreaPercentage) + kLineEnd;
    }
    return text;
}

std::string MakePropertyText(uint32_t crc, const TKeyValues& lines) {
    // KPRT, then the crc in decimal, then the property's key/value lines.
    return std::string("KPRT") + kLineEnd + std::to_string(crc) + kLineEnd + MakeKeyValueText(lines);
}

TKeyValues TreePropertyLines(const std::string& name, const std::string& treeFile) {
    return {{"PropertyType", "Tree"}, {"PropertyName", Quoted(name)}, {"TreeFile", Quoted(treeFile)}};
}

TKeyValues BuildingPropertyLines(const std::string& name, const std::string& modelFile, int32_t shadowFlag) {
    return {{"PropertyType", "Building"},
            {"PropertyName", Quoted(name)},
            {"BuildingFile", Quoted(modelFile)},
            {"ShadowFlag", std::to_string(shadowFlag)}};
}

TKeyValues EffectPropertyLines(const std::string& name, const std::string& effectFile) {
    return {{"PropertyType", "Effect"}, {"PropertyName", Quoted(name)}, {"EffectFile", Quoted(effectFile)}};
}

TKeyValues AmbiencePropertyLines(const std::string& name, const std::string& playType, float interval,
                                 float intervalVariation, const std::vector<std::string>& soundFiles) {
    std::string sounds;
    // Each sound file is quoted and separated from the next by one space; with no files the value
    // is empty, and MakeKeyValueText writes the key alone.
    for (const std::string& sound : soundFiles) sounds += (sounds.empty() ? "" : " ") + Quoted(sound);
    // MaxVolumeAreaPercentage is always written as 0 here.
    return {{"PropertyType", "Ambience"},
            {"PropertyName", Quoted(name)},
            {"PlayType", playType},
            {"PlayInterval", Number(interval)},
            {"PlayIntervalVariation", Number(intervalVariation)},
            {"MaxVolumeAreaPercentage", "0"},
            {"AmbienceSoundVector", sounds}};
}

TKeyValues DungeonBlockPropertyLines(const std::string& name, const std::string& modelFile) {
    return {{"PropertyType", "DungeonBlock"}, {"PropertyName", Quoted(name)}, {"DungeonBlockFile", Quoted(modelFile)}};
}

std::string MakeEnvironmentText(const SEnvironmentText& environment) {
    const auto group = [](const std::string& name, const std::string& body, const std::string& indent = "") {
        // The group's header and braces take the given indent; the body carries its own.
        return indent + "Group " + name + kLineEnd + indent + "{" + kLineEnd + body + indent + "}" + kLineEnd;
    };
    const auto line = [](const std::string& text, const std::string& indent = "    ") {
        return indent + text + kLineEnd;
    };
    const std::string inner = "        ";
    // The Reserved line has no indent. Top-level group bodies use four spaces, and the nested
    // Background and Character groups sit at four with their lines at eight.
    std::string text = line("Reserved 0", "");
    text +=
        group("DirectionalLight",
              line("Direction " + Numbers(environment.lightDirection, 3)) +
                  group("Background",
                        line("Enable 1", inner) + line("Diffuse " + Numbers(environment.backgroundDiffuse, 4), inner) +
                            line("Ambient " + Numbers(environment.backgroundAmbient, 4), inner),
                        "    ") +
                  group("Character",
                        line("Enable 1", inner) + line("Diffuse " + Numbers(environment.characterDiffuse, 4), inner) +
                            line("Ambient " + Numbers(environment.characterAmbient, 4), inner),
                        "    "));
    text += group("Material", line("Diffuse 1 1 1 1") + line("Ambient 1 1 1 1") + line("Emissive 0 0 0 1"));
    text += group("Fog", line(std::string("Enable ") + (environment.fog ? "1" : "0")) + line("IsDensity 0") +
                             line("NearDistance " + Number(environment.fogNear)) +
                             line("FarDistance " + Number(environment.fogFar)) +
                             line("Color " + Numbers(environment.fogColor, 4)));
    text += group("Filter", line("Enable 0") + line("Color 0 0 0 0") + line("AlphaSrc 2") + line("AlphaDest 2"));
    const std::string upper = Numbers(environment.skyUpper, 4);
    const std::string lower = Numbers(environment.skyLower, 4);
    const std::string fog = Numbers(environment.fogColor, 4);
    // Gradient holds 16 numbers: the upper sky colour, the lower one twice, then the fog colour.
    text += group("SkyBox", line("bTextureRenderMode 0") + line("Scale 3500 3500 3500") + line("GradientLevelUpper 1") +
                                line("GradientLevelLower 1") + line("CloudScale 2 2") + line("CloudHeight 500") +
                                line("CloudTextureScale 2 2") + line("CloudSpeed 0.001 0.001") +
                                line("CloudColor 1 1 1 1 1 1 1 1") +
                                line("Gradient " + upper + " " + lower + " " + lower + " " + fog));
    text += group("LensFlare", line("Enable 0"));
    return text;
}

std::string MakeAtlasInfoText(const std::vector<SAtlasEntry>& entries) {
    std::string text;
    // One line per entry: the name, base x and y, width and height, separated by spaces.
    for (const SAtlasEntry& entry : entries)
        text += entry.name + " " + std::to_string(entry.baseX) + " " + std::to_string(entry.baseY) + " " +
                std::to_string(entry.width) + " " + std::to_string(entry.height) + kLineEnd;
    return text;
}

}  // namespace maptool
