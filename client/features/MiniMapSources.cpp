/*
 * Gives the mini map its view of the scene through two function-local objects. One reads
 * characters from the character manager and the other reads the outdoor map from the background.
 * Each call looks the managers up again. When a manager or the map is missing, the call answers
 * false, zeros, an empty name or a null texture, so the mini map may ask before the scene exists.
 * Describe turns a live instance into one record.
 */
#include "client/features/MiniMapSources.h"

#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "world/map/MapOutdoor.h"
#include "world/map/Terrain.h"

namespace {

SMiniMapCharacter Describe(CInstanceBase& instance, bool isMain) {
    SMiniMapCharacter character;
    character.vid = instance.GetVirtualID();
    const D3DXVECTOR3 position = instance.GetPixelPosition();
    character.x = position.x;
    character.y = position.y;
    character.rotation = instance.GetRotation();
    // The first test that holds chooses the kind. A character that passes none of them keeps
    // KIND_OTHER.
    if (instance.IsPC())
        character.kind = SMiniMapCharacter::KIND_PC;
    else if (instance.IsNPC())
        character.kind = SMiniMapCharacter::KIND_NPC;
    else if (instance.IsStone())
        character.kind = SMiniMapCharacter::KIND_STONE;
    else if (instance.IsEnemy())
        character.kind = SMiniMapCharacter::KIND_ENEMY;
    else if (instance.IsWarp())
        character.kind = SMiniMapCharacter::KIND_WARP;
    character.invisible = instance.IsInvisibility();
    character.isMain = isMain;
    character.nameColorIndex = instance.GetNameColorIndex();
    character.race = instance.GetRace();
    // The pointer comes from the instance's name string, so the record must be used during the
    // call that receives it.
    character.name = instance.GetNameString().c_str();
    return character;
}

class CSceneCharacters final : public IMiniMapCharacters {
public:
    void VisitCharacters(const std::function<bool(const SMiniMapCharacter&)>& visit) override {
        CPythonCharacterManager* manager = CPythonCharacterManager::InstancePtr();
        if (!manager) return;
        const CInstanceBase* main = manager->GetMainInstancePtr();
        // The main character is found by comparing pointers with the manager's main instance. A
        // visitor answering true ends the loop.
        for (const auto& [vid, instance] : manager->GetLiveInstances())
            if (visit(Describe(*instance, instance == main))) return;
    }
    bool GetMainCharacter(SMiniMapCharacter* main) override {
        CPythonCharacterManager* manager = CPythonCharacterManager::InstancePtr();
        CInstanceBase* instance = manager ? manager->GetMainInstancePtr() : nullptr;
        if (!instance) return false;
        *main = Describe(*instance, true);
        return true;
    }
    bool GetCharacterPosition(uint32_t vid, float* x, float* y) override {
        CPythonCharacterManager* manager = CPythonCharacterManager::InstancePtr();
        CInstanceBase* instance = manager ? manager->GetInstancePtr(vid) : nullptr;
        if (!instance) return false;
        const D3DXVECTOR3 position = instance->GetPixelPosition();
        *x = position.x;
        *y = position.y;
        return true;
    }
};

class CSceneWorld final : public IMiniMapWorld {
public:
    bool IsMapCreated() const override { return Map() != nullptr; }
    bool IsMapReady() const override {
        const CPythonBackground* background = CPythonBackground::InstancePtr();
        return background && background->IsMapReady();
    }
    std::string GetMapName() const override {
        const CMapOutdoor* map = Map();
        return map ? map->GetName() : std::string();
    }
    void GetMapSize(int32_t* width, int32_t* height) const override {
        // These stay 0 when there is no map, so the mini map then sees a 0 x 0 map.
        int16_t w = 0, h = 0;
        if (const CMapOutdoor* map = Map()) map->GetMapSize(&w, &h);
        *width = w;
        *height = h;
    }
    void GetBasePosition(int32_t* x, int32_t* y) const override {
        *x = *y = 0;
        if (const CMapOutdoor* map = Map()) map->GetBasePosition(x, y);
    }
    void GetCenterSector(int32_t* x, int32_t* y) const override {
        int16_t sx = 0, sy = 0;
        if (const CMapOutdoor* map = Map()) map->GetCurrentSector(&sx, &sy);
        *x = sx;
        *y = sy;
    }
    IDirect3DTexture8* GetSectorMiniMapTexture(uint8_t slot) const override {
        const CMapOutdoor* map = Map();
        CTerrain* terrain = nullptr;
        // An empty slot, a failed lookup and a null terrain all give null.
        if (!map || !map->GetTerrainPointer(slot, &terrain) || !terrain) return nullptr;
        return terrain->GetMiniMapTexture();
    }

private:
    // Looked up on every call rather than kept, so a map the background replaces is seen at once.
    static CMapOutdoor* Map() {
        const CPythonBackground* background = CPythonBackground::InstancePtr();
        return background ? background->GetMapOutdoor() : nullptr;
    }
};

}  // namespace

IMiniMapCharacters& GetSceneMiniMapCharacters() {
    // Made on the first call and shared by every later caller.
    static CSceneCharacters characters;
    return characters;
}

IMiniMapWorld& GetSceneMiniMapWorld() {
    static CSceneWorld world;
    return world;
}
