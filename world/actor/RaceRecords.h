#pragma once
// The records through which race data files and motion scripts say how actors hit and are hit:
// attack records, hit windows with timed weapon positions, collision spheres, and what a race
// attaches to its bones. Readers work on the current group of a group-file loader, answer true
// or false and log nothing; they stop at the first missing required item and keep what they
// read. Counts from a file never size a list beyond the child groups the node has.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d8/D3DX8Math.h"

class CTextFileLoader;
namespace os {
class File;
}

namespace NRaceData {

struct SAttackData {
    uint32_t attackType = 0;
    uint32_t hittingType = 0;
    float invisibleTime = 0.0f;
    float externalForce = 0.0f;
    float stiffenTime = 0.0f;
    uint32_t hitLimitCount = 0;
};

// One "hitposition" entry: the first position is the entry's second triple, the second its first.
struct SHitTimePosition {
    D3DXVECTOR3 v3LastPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
};

// One hit window of a motion.
struct SHitData {
    float attackingStartTime = 0.0f;
    float attackingEndTime = 0.0f;
    float weaponLength = 0.0f;
    std::string attackingBoneName;
    std::map<float, SHitTimePosition> hitPositions;
};

struct SMotionAttackData : SAttackData {
    uint32_t motionType = 0;
    std::vector<SHitData> hitData;
};

struct SSphereData {
    D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

struct SCollisionData {
    virtual ~SCollisionData() = default;
    uint32_t collisionType = 0;
    std::vector<SSphereData> spheres;
};

struct SAttachingEffectData {
    virtual ~SAttachingEffectData() = default;
    std::string effectScriptName;
    D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 v3Rotation{0.0f, 0.0f, 0.0f};  // degrees
};

struct SAttachingObjectData {
    virtual ~SAttachingObjectData() = default;
    std::string objectScriptName;
};

enum EAttachingDataType : uint32_t {
    ATTACHING_DATA_TYPE_NONE = 0,
    ATTACHING_DATA_TYPE_COLLISION_DATA = 1,
    ATTACHING_DATA_TYPE_EFFECT = 2,
    ATTACHING_DATA_TYPE_OBJECT = 3,
};

// What a race fixes to a bone. The typed record (at most one, by type) comes from its pool and
// goes back there when the list that holds the record is cleared with ClearAttachingData.
struct SAttachingData {
    uint32_t attachingDataType = 0;
    uint32_t isAttaching = 0;
    uint32_t attachingModelIndex = 0;
    std::string attachingBoneName;
    SCollisionData* collisionData = nullptr;
    SAttachingEffectData* effectData = nullptr;
    SAttachingObjectData* objectData = nullptr;
};
using TAttachingDataVector = std::vector<SAttachingData>;

bool LoadAttackData(CTextFileLoader& loader, SAttackData& data);
bool LoadHitData(CTextFileLoader& loader, SHitData& data);
bool LoadMotionAttackData(CTextFileLoader& loader, SMotionAttackData& data);
bool LoadCollisionData(CTextFileLoader& loader, SCollisionData& data);
bool LoadAttachingEffectData(CTextFileLoader& loader, SAttachingEffectData& data);
bool LoadAttachingObjectData(CTextFileLoader& loader, SAttachingObjectData& data);
// Replaces the list; without "attachingdatacount" the list is left as it was.
bool LoadAttachingData(CTextFileLoader& loader, TAttachingDataVector& list);
// Empties the list, giving its typed records back to their pools.
void ClearAttachingData(TAttachingDataVector& list);

void SaveAttackData(os::File& file, int indent, const SAttackData& data);
void SaveCollisionData(os::File& file, int indent, const SCollisionData& data);

// Deletes every pooled collision, attaching-effect and attaching-object record; at resource
// shutdown, once no race data holds one.
void DestroyPools();

}  // namespace NRaceData
