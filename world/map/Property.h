#pragma once
// A property file describes one kind of placeable world object (tree, building, effect,
// ambience sound, dungeon block): the bytes "KPRT", CR LF, a line with the property's CRC in
// decimal, then lines of a key and its values. Keys are matched whatever their case; values
// keep theirs. Areas name their objects by the CRC and build them through the converters.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

enum EPropertyType {
    PROPERTY_TYPE_NONE = 0,
    PROPERTY_TYPE_TREE = 1,
    PROPERTY_TYPE_BUILDING = 2,
    PROPERTY_TYPE_EFFECT = 3,
    PROPERTY_TYPE_AMBIENCE = 4,
    PROPERTY_TYPE_DUNGEON_BLOCK = 5,
};

class CProperty {
public:
    // The name is kept in normal form (lower case, "/" separators).
    explicit CProperty(std::string_view fileName);
    virtual ~CProperty() = default;
    CProperty(const CProperty&) = delete;
    CProperty& operator=(const CProperty&) = delete;

    // Parses the file image. Refused silently when it is shorter than six bytes or does not begin
    // with "KPRT"; refused with a log line naming the file when CR LF does not follow. True also
    // for a file with nothing after its CRC line.
    bool ReadFromMemory(const void* data, uint32_t size, const char* fileName);

    uint32_t GetCRC() const { return m_crc; }
    const std::string& GetCRCText() const { return m_crcText; }
    const std::string& GetFileName() const { return m_fileName; }

    // The key's first value; false when the key is absent or has no value.
    bool GetString(std::string_view key, std::string& value) const;
    // Appends every value of the key; false when the key is absent.
    bool GetVector(std::string_view key, std::vector<std::string>& values) const;
    // Stores the values under the lower-cased key unless the key is there already.
    void PutVector(std::string_view key, const std::vector<std::string>& values);

private:
    std::string m_fileName;
    std::string m_crcText;
    uint32_t m_crc = 0;
    std::map<std::string, std::vector<std::string>> m_data;
};

struct SPropertyBuilding {
    std::string name;
    std::string fileName;
    std::string attributeDataFileName;  // the model file with ".mdatr" for its extension
    int32_t shadowFlag = 0;
};

struct SPropertyEffect {
    std::string name;
    std::string fileName;
};

struct SPropertyAmbience {
    std::string name;
    std::string playType;
    float playInterval = 0.0f;  // seconds
    float playIntervalVariation = 0.0f;
    float maxVolumeAreaPercentage = 0.0f;
    std::vector<std::string> soundFiles;
};

struct SPropertyDungeonBlock {
    std::string name;
    std::string fileName;
    std::string attributeDataFileName;
};

// The type whose name equals the text exactly ("Tree", "Building", ...); NONE for anything else.
EPropertyType GetPropertyType(std::string_view typeName);

// Each fills the record from a property of its type. False when "PropertyType" or
// "PropertyName" is missing, the type is another one, or a required key is missing; the
// record may then be partly filled and is not to be used.
bool PropertyToBuilding(const CProperty& property, SPropertyBuilding& building);
bool PropertyToEffect(const CProperty& property, SPropertyEffect& effect);
bool PropertyToAmbience(const CProperty& property, SPropertyAmbience& ambience);
bool PropertyToDungeonBlock(const CProperty& property, SPropertyDungeonBlock& dungeonBlock);
