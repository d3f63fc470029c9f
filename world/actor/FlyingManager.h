#pragma once
// The projectiles of the world: fly scripts loaded once and kept by the id of their file name,
// the projectile kinds the server names by index, and every projectile in flight, updated and
// drawn each frame in the order they were made. Owned by the application; motion events, the
// game connection and the scripts reach it through its singleton.
#include <cstdint>
#include <list>
#include <map>

#include "engine/base/Singleton.h"
#include "platform/d3d8/D3DX8Math.h"
#include "world/actor/FlyTarget.h"

class CActorInstance;
class CFlyingData;
class CFlyingInstance;
class IFlyTerrain;

class CFlyingManager : public CSingleton<CFlyingManager> {
public:
    // What the server's projectile index names: how it is launched and its data's id.
    enum EIndexFlyType : uint8_t {
        INDEX_FLY_TYPE_NORMAL = 0,        // from the shooter at the target
        INDEX_FLY_TYPE_FIRE_CRACKER = 1,  // high up to a random point ahead of the shooter
        INDEX_FLY_TYPE_AUTO_FIRE = 2,     // from above the shooter at the target
    };
    struct SIndexFlyData {
        uint8_t type;
        uint32_t crc;
    };

    CFlyingManager();
    ~CFlyingManager() override;
    CFlyingManager(const CFlyingManager&) = delete;
    CFlyingManager& operator=(const CFlyingManager&) = delete;

    // Loads and keeps a fly script once; false when it is already kept (no log) or cannot be
    // loaded.
    bool RegisterFlyingData(const char* fileName);
    // The same, with the id always written; a name already kept is logged.
    bool RegisterFlyingData(const char* fileName, uint32_t& crc);
    // The script (loaded now, or already kept) under the server's index with its launch type;
    // an index already known keeps its first entry. False when the script cannot be loaded.
    bool RegisterIndexFlyData(uint32_t index, uint8_t type, const char* fileName);

    // A new projectile of the data from the start towards the target, or null for an unknown id.
    CFlyingInstance* CreateFlyingInstanceFlyTarget(uint32_t crc, const D3DXVECTOR3& start, const CFlyTarget& target,
                                                   bool applyDamage);
    // The server's shot of a registered index from one actor at the other (for the types that
    // aim at it), logged and refused for an unknown index.
    void CreateIndexedFly(uint32_t index, CActorInstance* shooter, CActorInstance* target);
    // The same from a shooter standing at the position facing the rotation (degrees).
    void CreateIndexedFly(uint32_t index, const D3DXVECTOR3& shooterPosition, float shooterRotation,
                          IFlyTargetableObject* target);

    void Update();
    void Render();

    void DeleteAllInstances();
    // Every projectile and every kept script gone, the terrain forgotten; the indexes stay.
    void Destroy();

    // The ground projectiles fly into, or null (no ground test).
    void SetTerrain(IFlyTerrain* terrain) { m_terrain = terrain; }
    IFlyTerrain* GetTerrain() const { return m_terrain; }

    // Null for an unknown id.
    CFlyingData* GetFlyingData(uint32_t crc) const;
    uint32_t GetFlyingDataCount() const { return static_cast<uint32_t>(m_flyingDataMap.size()); }
    // False for an unknown index.
    bool GetIndexFlyData(uint32_t index, SIndexFlyData& data) const;
    uint32_t GetInstanceCount() const { return static_cast<uint32_t>(m_instances.size()); }
    const std::list<CFlyingInstance*>& GetInstances() const { return m_instances; }

private:
    // Loads and keeps the script under the id; false when it cannot be read.
    bool LoadFlyingData(const char* fileName, uint32_t crc);

    std::map<uint32_t, CFlyingData*> m_flyingDataMap;
    std::map<uint32_t, SIndexFlyData> m_indexFlyDataMap;
    std::list<CFlyingInstance*> m_instances;
    IFlyTerrain* m_terrain = nullptr;
    uint32_t m_idCounter = 0;
};
