#pragma once
// One sector's placed objects: trees, buildings, effects, ambience sounds and dungeon blocks,
// read from the sector folder's "AreaData.txt" and "AreaAmbienceData.txt". Each entry names a
// property by CRC; the property's type decides what the entry becomes. The outdoor map takes
// areas from the pool, loads them, updates and draws them while their sector is in its window,
// and gives them back with Delete.
//
// Everything an area builds comes from pools that live until FreeInstancePools, which the map
// calls when it goes (after giving back every area it holds) and the application at resource
// shutdown; the attribute instances of areas have a pool of their own, apart from the one of
// actors and models.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/DynamicPool.h"
#include "engine/graphics/Screen.h"
#include "platform/d3d8/D3DX8Math.h"
#include "world/map/Property.h"

class CAttributeInstance;
class CDungeonBlock;
class CEffectInstance;
class CGraphicObjectInstance;
class CGraphicThingInstance;
class CMapOutdoor;
class CProperty;
class CSpeedTreeWrapper;

// One entry of either area file.
struct SObjectData {
    static constexpr uint32_t kPortalCount = 8;

    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    uint32_t crc = 0;
    // Portal numbers the object belongs to; the list ends at the first 0.
    uint8_t portalIds[kPortalCount] = {};
    // Degrees, passed in this order as yaw, pitch and roll.
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    // Added to z wherever the object is placed.
    float heightBias = 0.0f;
    // Ambience entries only: the audible radius and the inner fraction of it at full volume.
    uint32_t range = 0;
    float maxVolumeAreaPercentage = 0.0f;
};

class CArea {
public:
    // A placed ambience sound.
    struct SAmbienceInstance : public CScreen {
        enum class EPlayMode { None, Once, Step, Loop };

        SAmbienceInstance() = default;
        ~SAmbienceInstance() override = default;

        // Resets everything to the state of a new instance.
        void Reset();
        // Chooses the update from the play type: exactly "ONCE", "STEP" or "LOOP"; anything
        // else leaves the instance silent.
        void SetPlayMode(const std::string& playType);
        // Plays, stops and fades the sound for a listener at (x, y, z).
        void Update(float listenerX, float listenerY, float listenerZ);
        // 1 inside the max-volume part of the range, falling to 0 at its edge.
        float GetVolumeFromDistance(float distance) const;

        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;  // the height bias included
        uint32_t range = 0;
        float maxVolumeAreaPercentage = 0.0f;
        // The sound service's 3D instance index; -1 when none plays.
        int32_t playingSound = -1;
        // Application seconds (step mode).
        float nextPlayTime = 0.0f;
        SPropertyAmbience property;
        EPlayMode playMode = EPlayMode::None;

    private:
        void UpdateOnce(float listenerX, float listenerY, float listenerZ);
        void UpdateStep(float listenerX, float listenerY, float listenerZ);
        void UpdateLoop(float listenerX, float listenerY, float listenerZ);
        // The distance to the listener, and whether the listener is in range.
        float DistanceTo(float listenerX, float listenerY, float listenerZ) const;
        bool IsInRange(float distance) const;
        // The first file of the sound list, or null when the list is empty.
        const std::string* GetSoundFile() const;
    };

    // What one entry became.
    struct SObjectInstance {
        SObjectInstance() = default;
        virtual ~SObjectInstance() = default;

        // Type none, every pointer none, effect id and index -1.
        void Reset();

        EPropertyType type = PROPERTY_TYPE_NONE;
        CAttributeInstance* attributeInstance = nullptr;
        CSpeedTreeWrapper* tree = nullptr;
        int32_t shadowFlag = 0;
        CGraphicThingInstance* building = nullptr;
        // The case-insensitive CRC of the normalised effect file name; -1 after a failed
        // registration.
        uint32_t effectId = UINT32_MAX;
        // Key into the area's effect instance map, or -1.
        int32_t effectInstanceIndex = -1;
        SAmbienceInstance* ambience = nullptr;
        CDungeonBlock* dungeonBlock = nullptr;
    };

    using TObjectDataVector = std::vector<SObjectData>;
    using TObjectInstanceVector = std::vector<SObjectInstance*>;

    static constexpr uint16_t kNoCoordinate = 255;
    static constexpr const char* kObjectFileName = "AreaData.txt";
    static constexpr const char* kAmbienceFileName = "AreaAmbienceData.txt";
    // The collision box a building gets when its model has no attribute file.
    static constexpr const char* kDummyCollisionName = "DummyCollisionOBB";

    CArea();
    virtual ~CArea();
    CArea(const CArea&) = delete;
    CArea& operator=(const CArea&) = delete;

    static CArea* New();
    // Clears the area and gives it back (null is ignored).
    static void Delete(CArea* area);
    // Deletes every object the area pools (and the dungeon block pool) ever made. Every area
    // must have been given back first. Safe to call again.
    static void FreeInstancePools();
    // How many areas the pool has made (for the map's tests and statistics).
    static size_t GetAreaPoolObjectCount();
    static size_t GetAttributeInstancePoolObjectCount();

    void SetCoordinate(uint16_t x, uint16_t y);
    void GetCoordinate(uint16_t* x, uint16_t* y) const;
    void SetMapOutDoor(CMapOutdoor* map) { m_mapOutdoor = map; }
    CMapOutdoor* GetMapOutDoor() const { return m_mapOutdoor; }

    // Clears the area, reads both files of the sector folder (the path ends with a separator;
    // either file may be missing) and builds the instances. Always true.
    bool Load(const char* folderPath);
    // Every object given back, every list and the effect map emptied, portals off; the
    // coordinates stay.
    void Clear();

    // The frame: levels of detail of shown buildings, animation of animated ones.
    void Update();
    // Every ambience instance with a range hears the listener at (x, y, z).
    void UpdateAmbience(float x, float y, float z);
    // Updates the area's effects, drops the dead ones, and draws the rest in the effect
    // service's order.
    void RenderEffect();
    void RenderDungeon();
    void RenderCollision();
    // Appends every shown building without (respectively with) a blended material.
    void CollectRenderObject(std::vector<CGraphicObjectInstance*>& objects) const;
    void CollectBlendRenderObject(std::vector<CGraphicObjectInstance*>& objects) const;

    void EnablePortal(int32_t flag) { m_portalFlag = flag; }
    bool IsPortalEnabled() const { return m_portalFlag != 0; }
    void AddShowingPortalID(int32_t id) { m_showingPortals.insert(id); }
    void ClearShowingPortalID() { m_showingPortals.clear(); }
    const std::set<int32_t>& GetShowingPortalIDs() const { return m_showingPortals; }
    // Refills the tree, building and dungeon block lists: everything with portals off, else
    // what one of the showing portals sees.
    void RefreshPortal();

    uint32_t GetObjectDataCount() const { return static_cast<uint32_t>(m_objectData.size()); }
    bool GetObjectDataPointer(uint32_t index, const SObjectData** data) const;
    uint32_t GetObjectInstanceCount() const { return static_cast<uint32_t>(m_objectInstances.size()); }
    bool GetObjectInstancePointer(uint32_t index, const SObjectInstance** instance) const;

    // The draw lists.
    const std::vector<CSpeedTreeWrapper*>& GetTrees() const { return m_trees; }
    const std::vector<CGraphicThingInstance*>& GetBuildings() const { return m_buildings; }
    const std::vector<CGraphicThingInstance*>& GetAnimatedBuildings() const { return m_animatedBuildings; }
    const std::vector<CGraphicThingInstance*>& GetShadowBuildings() const { return m_shadowBuildings; }
    const std::vector<SAmbienceInstance*>& GetAmbiences() const { return m_ambiences; }
    const std::vector<CDungeonBlock*>& GetDungeonBlocks() const { return m_dungeonBlocks; }
    size_t GetEffectInstanceCount() const { return m_effectInstances.size(); }

    // A rotation token: "a#b#c" gives (a, b, c), a single number n gives (0, 0, n); each value
    // read as a decimal integer.
    static void ParseRotationToken(const std::string& token, float rotation[3]);

private:
    bool __LoadObject(const char* fileName);
    bool __LoadAmbience(const char* fileName);
    void BuildInstances();
    void BuildObjectInstance(const SObjectData& data, const CProperty& property, SObjectInstance& instance);
    void SetTree(const SObjectData& data, const CProperty& property, SObjectInstance& instance);
    void SetBuilding(const SObjectData& data, const CProperty& property, SObjectInstance& instance);
    void SetEffect(const SObjectData& data, const CProperty& property, SObjectInstance& instance);
    void SetAmbience(const SObjectData& data, const CProperty& property, SObjectInstance& instance);
    void SetDungeonBlock(const SObjectData& data, const CProperty& property, SObjectInstance& instance);
    // The attribute file of a building or dungeon block; `building` null for a block.
    void AttachAttributeData(const std::string& fileName, CGraphicThingInstance* building, SObjectInstance& instance);
    void RefreshDrawLists();
    void ClearObjectInstance(SObjectInstance& instance);
    bool IsVisibleThroughPortals(const SObjectData& data) const;

    TObjectDataVector m_objectData;
    TObjectInstanceVector m_objectInstances;

    std::vector<CSpeedTreeWrapper*> m_trees;
    std::vector<CGraphicThingInstance*> m_buildings;
    std::vector<CDungeonBlock*> m_dungeonBlocks;
    std::vector<CGraphicThingInstance*> m_animatedBuildings;
    std::vector<CGraphicThingInstance*> m_shadowBuildings;
    std::vector<SAmbienceInstance*> m_ambiences;

    uint16_t m_x = kNoCoordinate;
    uint16_t m_y = kNoCoordinate;
    CMapOutdoor* m_mapOutdoor = nullptr;
    std::map<int32_t, CEffectInstance*> m_effectInstances;
    int32_t m_portalFlag = 0;
    std::set<int32_t> m_showingPortals;

    static CDynamicPool<CArea> ms_areaPool;
    static CDynamicPool<SObjectInstance> ms_objectInstancePool;
    static CDynamicPool<SAmbienceInstance> ms_ambienceInstancePool;
    static CDynamicPool<CAttributeInstance> ms_attributeInstancePool;
};
