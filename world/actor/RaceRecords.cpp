/*
 * Reads and writes the race records declared with it, each reader working on the loader's current
 * group. A required key that is missing ends a reader with false, and the fields read before it
 * stay set; optional keys fall back to zero or empty. Lists of child groups are cleared first and
 * then filled one child at a time, each entered by index, so a count larger than the children
 * present fails at the first absent child and keeps the children already read. The typed attaching
 * records come from three file-local pools: the attaching readers take them, ClearAttachingData
 * gives them back, and DestroyPools deletes them.
 */
#include "world/actor/RaceRecords.h"

#include <algorithm>
#include <cmath>

#include "engine/base/DynamicPool.h"
#include "engine/base/NumberText.h"
#include "engine/base/TextFileLoader.h"
#include "engine/effect/EffectManager.h"
#include "platform/os/File.h"

namespace NRaceData {

namespace {

// These pools are reachable only from this file: records leave them through TakeFrom and return
// only through ClearAttachingData or DestroyPools.
CDynamicPool<SCollisionData> g_collisionDataPool;
CDynamicPool<SAttachingEffectData> g_attachingEffectDataPool;
CDynamicPool<SAttachingObjectData> g_attachingObjectDataPool;

// A pooled record, as new.
template <typename T>
T* TakeFrom(CDynamicPool<T>& pool) {
    // Assigning a fresh T over what Alloc returned means the caller sees every field at its
    // default, whatever the record held before.
    T* record = pool.Alloc();
    *record = T{};
    return record;
}

template <typename T>
void GiveBack(CDynamicPool<T>& pool, T*& record) {
    // A null pointer is skipped and the pointer is cleared in every case, so clearing the same
    // list a second time gives nothing back twice.
    if (record) pool.Free(record);
    record = nullptr;
}

float ToFloat(const std::string& text) { return static_cast<float>(StringToDouble(text)); }

}  // namespace

// Only "attacktype" and "hitlimitcount" are optional and fall back to 0; the required keys are
// read in order, so a missing "invisibletime" returns false with the hitting type and stiffen time
// already stored.
bool LoadAttackData(CTextFileLoader& loader, SAttackData& data) {
    if (!loader.ReadKeyDWORD("attacktype", data.attackType)) data.attackType = 0;
    if (!loader.ReadKeyDWORD("hittingtype", data.hittingType)) return false;
    if (!loader.ReadKeyFloat("stiffentime", data.stiffenTime)) return false;
    if (!loader.ReadKeyFloat("invisibletime", data.invisibleTime)) return false;
    if (!loader.ReadKeyFloat("externalforce", data.externalForce)) return false;
    if (!loader.ReadKeyDWORD("hitlimitcount", data.hitLimitCount)) data.hitLimitCount = 0;
    return true;
}

bool LoadHitData(CTextFileLoader& loader, SHitData& data) {
    if (!loader.ReadKeyFloat("attackingstarttime", data.attackingStartTime)) return false;
    if (!loader.ReadKeyFloat("attackingendtime", data.attackingEndTime)) return false;
    // The bone name and the weapon length are optional; without them the window keeps an empty
    // name and a length of 0.
    if (!loader.ReadKeyString("attackingbone", data.attackingBoneName)) data.attackingBoneName.clear();
    if (!loader.ReadKeyFloat("weaponlength", data.weaponLength)) data.weaponLength = 0.0f;

    // The map is emptied first, so a window without "hitposition" ends with no positions and still
    // returns true.
    data.hitPositions.clear();
    const CTokenVector* values = nullptr;
    if (loader.FindKeyValues("hitposition", &values)) {
        // Groups of seven: time, first triple, second triple; a short tail is ignored.
        for (size_t at = 0; at + 7 <= values->size(); at += 7) {
            const float time = ToFloat((*values)[at]);
            // A time that is not a number cannot be ordered among the others.
            if (std::isnan(time)) continue;
            // Keyed by time, so entries come out in time order and a repeated time overwrites the
            // earlier entry; for example 14 values with times 0.3 and 0.1 give the order 0.1, 0.3,
            // while 13 values give only one entry.
            SHitTimePosition& position = data.hitPositions[time];
            position.v3Position = {ToFloat((*values)[at + 1]), ToFloat((*values)[at + 2]), ToFloat((*values)[at + 3])};
            position.v3LastPosition = {ToFloat((*values)[at + 4]), ToFloat((*values)[at + 5]),
                                       ToFloat((*values)[at + 6])};
        }
    }
    return true;
}

bool LoadMotionAttackData(CTextFileLoader& loader, SMotionAttackData& data) {
    if (!LoadAttackData(loader, data)) return false;
    // "motiontype" wins when present; "attackingtype" is read only in its absence, and with
    // neither the record fails after its attack fields were already read.
    if (!loader.ReadKeyDWORD("motiontype", data.motionType) && !loader.ReadKeyDWORD("attackingtype", data.motionType))
        return false;

    data.hitData.clear();
    uint32_t count = 0;
    // Without a count, the single hit window is read from the current group itself rather than
    // from a child.
    if (!loader.ReadKeyDWORD("hitdatacount", count)) {
        data.hitData.emplace_back();
        return LoadHitData(loader, data.hitData.back());
    }
    // Children by position: the walk ends at the last child the group has, whatever the count.
    for (uint32_t i = 0; i < count; ++i) {
        if (!loader.EnterChildNodeByIndex(i)) return false;
        CTextFileLoaderNodeGuard back(loader);
        data.hitData.emplace_back();
        if (!LoadHitData(loader, data.hitData.back())) return false;
    }
    return true;
}

bool LoadCollisionData(CTextFileLoader& loader, SCollisionData& data) {
    if (!loader.ReadKeyDWORD("collisiontype", data.collisionType)) return false;
    uint32_t count = 0;
    if (!loader.ReadKeyDWORD("spheredatacount", count)) return false;

    // The spheres that exist are kept as they are read; a missing one ends the read.
    data.spheres.clear();
    // Bounding the reserve by the child count keeps a large count in the file from reserving room
    // for spheres that cannot exist.
    data.spheres.reserve(std::min(count, loader.GetChildNodeCount()));
    for (uint32_t i = 0; i < count; ++i) {
        // Each sphere is looked up by the name "spheredata" and its index; the first index with no
        // such child returns false, keeping the spheres pushed before it.
        if (!loader.EnterIndexedChildNode("spheredata", i)) return false;
        CTextFileLoaderNodeGuard back(loader);
        SSphereData sphere;
        if (!loader.ReadKeyFloat("radius", sphere.radius)) return false;
        if (!loader.ReadKeyPosition("position", sphere.v3Position)) return false;
        data.spheres.push_back(sphere);
    }
    return true;
}

bool LoadAttachingEffectData(CTextFileLoader& loader, SAttachingEffectData& data) {
    if (!loader.ReadKeyString("effectscriptname", data.effectScriptName)) return false;
    if (!loader.ReadKeyPosition("effectposition", data.v3Position)) data.v3Position = {0.0f, 0.0f, 0.0f};
    if (!loader.ReadKeyPosition("effectrotation", data.v3Rotation)) data.v3Rotation = {0.0f, 0.0f, 0.0f};
    // The effect script is registered only when an effect manager exists; without one the record
    // is still filled and the read succeeds.
    if (CEffectManager* effects = CEffectManager::InstancePtr()) effects->RegisterEffect(data.effectScriptName.c_str());
    return true;
}

bool LoadAttachingObjectData(CTextFileLoader& loader, SAttachingObjectData& data) {
    return loader.ReadKeyString("objectscriptname", data.objectScriptName);
}

namespace {

bool LoadOneAttachingData(CTextFileLoader& loader, SAttachingData& data) {
    if (!loader.ReadKeyDWORD("attachingdatatype", data.attachingDataType)) return false;
    if (!loader.ReadKeyDWORD("isattaching", data.isAttaching)) return false;
    if (!loader.ReadKeyDWORD("attachingmodelindex", data.attachingModelIndex)) return false;
    if (!loader.ReadKeyString("attachingbonename", data.attachingBoneName)) return false;
    // At most one typed record is taken, chosen by the type; any other type, NONE included, leaves
    // the three pointers as resize made them, null, and succeeds.
    switch (data.attachingDataType) {
        case ATTACHING_DATA_TYPE_COLLISION_DATA:
            data.collisionData = TakeFrom(g_collisionDataPool);
            // When the typed read fails, the record stays on the entry, so it goes back to its
            // pool with the next ClearAttachingData on the list.
            return LoadCollisionData(loader, *data.collisionData);
        case ATTACHING_DATA_TYPE_EFFECT:
            data.effectData = TakeFrom(g_attachingEffectDataPool);
            return LoadAttachingEffectData(loader, *data.effectData);
        case ATTACHING_DATA_TYPE_OBJECT:
            data.objectData = TakeFrom(g_attachingObjectDataPool);
            return LoadAttachingObjectData(loader, *data.objectData);
        default:
            return true;
    }
}

}  // namespace

bool LoadAttachingData(CTextFileLoader& loader, TAttachingDataVector& list) {
    uint32_t count = 0;
    if (!loader.ReadKeyDWORD("attachingdatacount", count)) return false;

    // Sized to the count, but never past the children the group has: a count beyond them
    // fails at the first missing child anyway.
    ClearAttachingData(list);
    // Example: a count of 5 in a group with 3 children sizes the list to 3; children 0 to 2 load,
    // i equal to 3 returns false, and the three loaded entries remain.
    list.resize(std::min(count, loader.GetChildNodeCount()));
    for (uint32_t i = 0; i < count; ++i) {
        // The size check keeps list[i] in range when the count exceeds the children.
        if (i >= list.size() || !loader.EnterIndexedChildNode("attachingdata", i)) return false;
        CTextFileLoaderNodeGuard back(loader);
        if (!LoadOneAttachingData(loader, list[i])) return false;
    }
    return true;
}

void ClearAttachingData(TAttachingDataVector& list) {
    for (SAttachingData& data : list) {
        GiveBack(g_collisionDataPool, data.collisionData);
        GiveBack(g_attachingEffectDataPool, data.effectData);
        GiveBack(g_attachingObjectDataPool, data.objectData);
    }
    list.clear();
}

void SaveAttackData(os::File& file, int indent, const SAttackData& data) {
    // One line per field, the unsigned fields printed as int and the times and force with %f.
    FilePrintIndented(file, indent, "AttackType           %d\n", static_cast<int>(data.attackType));
    FilePrintIndented(file, indent, "HittingType          %d\n", static_cast<int>(data.hittingType));
    FilePrintIndented(file, indent, "StiffenTime          %f\n", data.stiffenTime);
    FilePrintIndented(file, indent, "InvisibleTime        %f\n", data.invisibleTime);
    FilePrintIndented(file, indent, "ExternalForce        %f\n", data.externalForce);
    FilePrintIndented(file, indent, "HitLimitCount        %d\n", static_cast<int>(data.hitLimitCount));
}

void SaveCollisionData(os::File& file, int indent, const SCollisionData& data) {
    FilePrintIndented(file, indent, "CollisionType        %d\n", static_cast<int>(data.collisionType));
    FilePrintIndented(file, indent, "\n");
    // The count written is the number of spheres held, and the groups that follow are numbered
    // from 00 with two digits.
    FilePrintIndented(file, indent, "SphereDataCount      %d\n", static_cast<int>(data.spheres.size()));
    for (size_t i = 0; i < data.spheres.size(); ++i) {
        const SSphereData& sphere = data.spheres[i];
        FilePrintIndented(file, indent, "Group SphereData%02u\n", static_cast<unsigned>(i));
        FilePrintIndented(file, indent, "{\n");
        FilePrintIndented(file, indent + 1, "Radius           %f\n", sphere.radius);
        FilePrintIndented(file, indent + 1, "Position         %f %f %f\n", sphere.v3Position.x, sphere.v3Position.y,
                          sphere.v3Position.z);
        FilePrintIndented(file, indent, "}\n");
    }
}

// Any record still pointed to by an attaching entry would be left dangling, so every list must be
// cleared first.
void DestroyPools() {
    g_collisionDataPool.Destroy();
    g_attachingEffectDataPool.Destroy();
    g_attachingObjectDataPool.Destroy();
}

}  // namespace NRaceData
