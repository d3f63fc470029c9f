#pragma once
// Insides of the tree runtime, included only by its own sources: the data of one computed tree,
// which its instances share read-only, and the generator that makes it from the file's hash.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/tree/SpeedTreeRT.h"

struct SVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline SVec3 operator+(SVec3 a, SVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline SVec3 operator-(SVec3 a, SVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline SVec3 operator*(SVec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(SVec3 a, SVec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline SVec3 Cross(SVec3 a, SVec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The unit vector along v, or the fallback when v has (nearly) no length.
SVec3 Normalized(SVec3 v, SVec3 fallback);

// Branches or fronds: the vertices of all levels one after the other, and one strip per level.
struct SIndexedPart {
    std::vector<float> coords;
    std::vector<uint32_t> colors;
    std::vector<float> texCoords0;
    std::vector<float> texCoords1;
    std::vector<uint16_t> strips[CSpeedTreeRT::kLodLevelCount];
    // What the geometry record points at: each level's strip length and start.
    uint32_t stripLengths[CSpeedTreeRT::kLodLevelCount] = {};
    const uint16_t* stripStarts[CSpeedTreeRT::kLodLevelCount] = {};

    uint32_t VertexCount() const { return static_cast<uint32_t>(coords.size() / 3); }
};

// The leaves of one level: a prefix of the full-detail leaves, on larger cards.
struct SLeafLevel {
    std::vector<float> centers;
    std::vector<uint32_t> colors;
    std::vector<uint16_t> cards;
};

// Leaf card shapes; a card is a shape in one rocking group: card = shape + kCardShapes * group.
constexpr uint32_t kCardShapes = 4;
constexpr int32_t kMaxRockingGroups = 16;
constexpr int32_t kMaxWindMatrices = 16;
constexpr int32_t kMaxForcedLeaves = 10000;

struct SCollisionShape {
    CSpeedTreeRT::ECollisionType type = CSpeedTreeRT::CollisionSphere;
    float position[3] = {};
    float dimensions[3] = {};
};

struct STreeData {
    SIndexedPart branches;
    SIndexedPart fronds;
    SLeafLevel leaves[CSpeedTreeRT::kLodLevelCount];
    uint32_t rockingGroups = 1;
    // Half the side of each card shape at each level, and each shape's corner coordinates.
    float cardHalfSizes[CSpeedTreeRT::kLodLevelCount][kCardShapes] = {};
    std::vector<float> cardTexCoords;  // per card (shape and group), 8 values
    float box[6] = {};
    float crownCenterZ = 0.0f;
    float billboardTexCoords[2][8] = {};
    SCollisionShape collision[2];
    float materials[3][CSpeedTreeRT::kMaterialFloatCount] = {};  // branch, frond, leaf

    uint32_t CardCount() const { return kCardShapes * rockingGroups; }
};

// What a compute is made from, besides the class-wide camera and time.
struct STreeRecipe {
    uint64_t fileHash = 0;
    uint32_t seed = 1;
    float size = -1.0f;  // the height when size and variance are both 0 or more
    float variance = -1.0f;
    int32_t forcedLeafCount = -1;
    int32_t rockingGroups = 1;
    bool flipTexCoords = false;
    bool lightBranches = false;
    bool lightFronds = false;
    bool lightLeaves = false;
    float light[CSpeedTreeRT::kLightAttributeCount] = {};
};

// Fills data from the recipe; false with the reason when the tree cannot be made.
bool GenerateTree(const STreeRecipe& recipe, STreeData& data, std::string& error);

// The 64-bit FNV-1a hash of the bytes.
uint64_t HashTreeBytes(const uint8_t* bytes, uint32_t count);
