/*
 * Parses property files into a map from lower-cased keys to value lists, and converts typed
 * properties into plain records. ReadFromMemory checks the six-byte header, takes the CRC from the
 * first text line and stores every later line through PutVector. The getters look keys up in the
 * same lower case. Each converter first checks the type and name through ReadNameOfType, then
 * reads its required keys, and returns false at the first one missing.
 */
#include "world/map/Property.h"

#include <array>
#include <cstring>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/MemoryTextFileLoader.h"
#include "engine/base/NumberText.h"
#include "platform/os/ByteReader.h"

namespace {

constexpr char kFourCC[4] = {'K', 'P', 'R', 'T'};
// The four FourCC bytes plus CR LF.
constexpr uint32_t kHeaderSize = 6;

struct SPropertyTypeName {
    EPropertyType type;
    const char* name;
};
// GetPropertyType compares against these names with case, so "tree" maps to NONE.
constexpr std::array<SPropertyTypeName, 6> kTypeNames = {{
    {PROPERTY_TYPE_NONE, "None"},
    {PROPERTY_TYPE_TREE, "Tree"},
    {PROPERTY_TYPE_BUILDING, "Building"},
    {PROPERTY_TYPE_EFFECT, "Effect"},
    {PROPERTY_TYPE_AMBIENCE, "Ambience"},
    {PROPERTY_TYPE_DUNGEON_BLOCK, "DungeonBlock"},
}};

float ToFloat(const std::string& text) { return static_cast<float>(StringToDouble(text)); }

// The name and type every converter needs; false unless the type is exactly `type`.
bool ReadNameOfType(const CProperty& property, EPropertyType type, std::string& name) {
    std::string typeName;
    if (!property.GetString("propertytype", typeName)) return false;
    if (!property.GetString("propertyname", name)) return false;
    return GetPropertyType(typeName) == type;
}

// The model file beside which the attribute file lies.
std::string AttributeFileOf(const std::string& modelFile) { return RemoveFileExtension(modelFile) + ".mdatr"; }

}  // namespace

CProperty::CProperty(std::string_view fileName) { NormalizePathCopy(fileName, m_fileName); }

bool CProperty::ReadFromMemory(const void* data, uint32_t size, const char* fileName) {
    CByteReader reader(data, size);
    char fourCC[4];
    uint8_t lineBreak[2];
    if (size < kHeaderSize || !reader.ReadBytes(fourCC, sizeof fourCC) ||
        std::memcmp(fourCC, kFourCC, sizeof fourCC) != 0)
        return false;
    if (!reader.ReadBytes(lineBreak, sizeof lineBreak) || lineBreak[0] != '\r' || lineBreak[1] != '\n') {
        TraceError("CProperty::ReadFromMemory: File format error after FourCC: %s\n", fileName ? fileName : "");
        return false;
    }

    CMemoryTextFileLoader lines;
    // The loader sees only the bytes after the header, so its first line holds the CRC text.
    lines.Bind(reader.Remaining(), reader.Current());
    m_crcText = lines.GetLineString(0);
    // The text is read as a 64-bit number and cut to 32 bits: 4294967296 becomes 0, and -1 becomes
    // 4294967295.
    m_crc = static_cast<uint32_t>(static_cast<uint64_t>(StringToInt64(m_crcText)));

    std::vector<std::string> tokens;
    for (size_t i = 1; i < lines.GetLineCount(); ++i) {
        if (lines.SplitLineWithCode(i, tokens, " \t") != 0) continue;
        std::string key = std::move(tokens[0]);
        ToLowerString(key);
        // A key with no values is still stored with an empty list, so GetVector then succeeds and
        // GetString fails.
        tokens.erase(tokens.begin());
        PutVector(key, tokens);
    }
    return true;
}

bool CProperty::GetString(std::string_view key, std::string& value) const {
    std::string lowerKey(key);
    ToLowerString(lowerKey);
    const auto found = m_data.find(lowerKey);
    if (found == m_data.end() || found->second.empty()) return false;
    value = found->second.front();
    return true;
}

bool CProperty::GetVector(std::string_view key, std::vector<std::string>& values) const {
    std::string lowerKey(key);
    ToLowerString(lowerKey);
    const auto found = m_data.find(lowerKey);
    if (found == m_data.end()) return false;
    values.insert(values.end(), found->second.begin(), found->second.end());
    return true;
}

void CProperty::PutVector(std::string_view key, const std::vector<std::string>& values) {
    std::string lowerKey(key);
    ToLowerString(lowerKey);
    // try_emplace leaves an existing key's values untouched, so the first line with a given key
    // wins and later repeats are dropped.
    m_data.try_emplace(std::move(lowerKey), values);
}

EPropertyType GetPropertyType(std::string_view typeName) {
    for (const SPropertyTypeName& entry : kTypeNames) {
        if (typeName == entry.name) return entry.type;
    }
    return PROPERTY_TYPE_NONE;
}

bool PropertyToBuilding(const CProperty& property, SPropertyBuilding& building) {
    if (!ReadNameOfType(property, PROPERTY_TYPE_BUILDING, building.name)) return false;
    if (!property.GetString("buildingfile", building.fileName)) return false;
    building.attributeDataFileName = AttributeFileOf(building.fileName);
    std::string shadowFlag;
    // A missing shadow flag defaults to 0 instead of failing the conversion.
    building.shadowFlag =
        property.GetString("shadowflag", shadowFlag) ? static_cast<int32_t>(StringToInt64(shadowFlag)) : 0;
    return true;
}

bool PropertyToEffect(const CProperty& property, SPropertyEffect& effect) {
    if (!ReadNameOfType(property, PROPERTY_TYPE_EFFECT, effect.name)) return false;
    return property.GetString("effectfile", effect.fileName);
}

bool PropertyToAmbience(const CProperty& property, SPropertyAmbience& ambience) {
    if (!ReadNameOfType(property, PROPERTY_TYPE_AMBIENCE, ambience.name)) return false;
    std::string interval, variation;
    if (!property.GetString("playtype", ambience.playType) || !property.GetString("playinterval", interval) ||
        !property.GetString("playintervalvariation", variation))
        return false;
    // Interval and variation are required, but only the percentage is optional, and it defaults to
    // 0.
    ambience.playInterval = ToFloat(interval);
    ambience.playIntervalVariation = ToFloat(variation);
    std::string percentage;
    ambience.maxVolumeAreaPercentage =
        property.GetString("maxvolumeareapercentage", percentage) ? ToFloat(percentage) : 0.0f;
    // The list is cleared first because GetVector appends. A missing sound vector fails the whole
    // conversion after every other field has been set.
    ambience.soundFiles.clear();
    return property.GetVector("ambiencesoundvector", ambience.soundFiles);
}

bool PropertyToDungeonBlock(const CProperty& property, SPropertyDungeonBlock& dungeonBlock) {
    if (!ReadNameOfType(property, PROPERTY_TYPE_DUNGEON_BLOCK, dungeonBlock.name)) return false;
    if (!property.GetString("dungeonblockfile", dungeonBlock.fileName)) return false;
    // The attribute name is derived rather than read, so "blocks/gate.gr2" gives
    // "blocks/gate.mdatr".
    dungeonBlock.attributeDataFileName = AttributeFileOf(dungeonBlock.fileName);
    return true;
}
