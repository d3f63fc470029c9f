#pragma once
// The game's map manager: the outdoor map of CMapManager plus what the game decides about it.
// Five view-distance sets and the far clip, the shadow level, warping to the map that holds a
// global position (the atlas), snow, portals in dungeons, guild land, the seasonal tree, the
// quest direction markers that follow characters or wait for their ground, and the collision
// adjustment of pushed characters against the scene. A member of the application; the game
// update and render and the "background" module drive it. Main thread only.
//
// Positions are map positions (global minus the map base) unless said otherwise.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "client/character/ActorInstanceBackground.h"
#include "engine/base/Singleton.h"
#include "world/map/MapManager.h"
#include "world/map/SnowEnvironment.h"

class CInstanceBase;
struct SRay;

class CPythonBackground : public CMapManager, public CSingleton<CPythonBackground> {
public:
    enum EShadowLevel {
        SHADOW_NONE,
        SHADOW_GROUND,
        SHADOW_GROUND_AND_SOLO,
        SHADOW_ALL,
        SHADOW_ALL_HIGH,
        SHADOW_ALL_MAX,
    };
    // The bit numbers of the outdoor map's visible-part mask; the shop part hides shops.
    enum EPart { PART_TERRAIN, PART_OBJECT, PART_CLOUD, PART_WATER, PART_TREE, PART_SKY, PART_SHOP, PART_NUM };
    enum EViewDistance { DISTANCE0, DISTANCE1, DISTANCE2, DISTANCE3, DISTANCE4, NUM_DISTANCE_SET };

    static constexpr float kDefaultFarClip = 25600.0f;
    static constexpr float kMaplessFarClip = 50000.0f;
    static constexpr const char* kPropertyPack = "pack/property";
    static constexpr const char* kXMasTreeMapName = "map_n_snowm_01";
    static constexpr const char* kMarkerEffect = "d:/dorn work/effect/etc/direction/direction_land.mse";
    static constexpr const char* kReservedMarkerEffect = "d:/dorn work/effect/direction/direction_land2.mse";
    // A portal pass ray goes this far straight up from the player.
    static constexpr float kPortalRayLength = 25000.0f;

    // What one view-distance set makes of a far clip F: fog from 0.5 F to 0.7 F, the sky box
    // scaled 0.6 F on every axis.
    struct SViewDistanceSet {
        float fogStart = 0.0f;
        float fogEnd = 0.0f;
        float farClip = 0.0f;
        D3DXVECTOR3 skyBoxScale{0.0f, 0.0f, 0.0f};
    };
    static SViewDistanceSet MakeViewDistanceSet(float farClip);

    // Loads the atlas of the locale folder.
    CPythonBackground();
    ~CPythonBackground() override;

    // Map life. The first Initialize of the process opens the property pack; every one creates
    // (or clears) the outdoor map and the snow.
    void Initialize();
    void Destroy();
    // To the map whose atlas rectangle holds the global position; a failed load ends the client.
    void Warp(uint32_t x, uint32_t y);
    const std::string& GetWarpMapName() const { return m_warpMapName; }
    void GlobalPositionToLocalPosition(int32_t& x, int32_t& y) const;
    void LocalPositionToGlobalPosition(int32_t& x, int32_t& y) const;
    void RegisterDungeonMapName(const char* name);
    // The first atlas entry in file order whose rectangle holds the point (compared unsigned);
    // null when none.
    const SAtlasRecord* GetMapInfoByGlobalPosition(uint32_t x, uint32_t y) const;

    // View distance and shadows. An index outside 0..4 is refused with a log line.
    void SetViewDistanceSet(int32_t index, float farClip);
    void SelectViewDistanceNum(int32_t index);
    float GetFarClip();
    void GetDistanceSetInfo(int32_t* index, float* fogStart, float* fogEnd, float* farClip) const;
    const SViewDistanceSet& GetViewDistanceSet(int32_t index) const { return m_viewDistanceSets[index]; }
    bool SetShadowLevel(int32_t level);
    int32_t GetShadowLevel() const { return m_shadowLevel; }
    // The settings' shadow level.
    void RefreshShadowLevel();
    void CreateCharacterShadowTexture();
    void ReleaseCharacterShadowTexture();

    // Parts of the map; false without a map.
    bool SetVisiblePart(int32_t part, bool show);
    bool IsVisiblePart(int32_t part) const;
    bool SetSplatLimit(int32_t count);
    void VisibleGuildArea();
    void DisableGuildArea();
    bool IsGuildAreaVisible() const { return m_guildAreaVisible; }
    // Guild land in global positions (the map takes map positions).
    void RegisterGuildArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void ClearGuildArea();
    void SetXMasTree(int32_t level);
    void EnableSnow(bool on);
    CSnowEnvironment& GetSnowEnvironment() { return m_snow; }

    // Quest direction markers by key: on a character (by VID) or at a global position.
    void CreateTargetEffect(uint32_t key, uint32_t vid);
    void CreateTargetEffectAtPosition(uint32_t key, int32_t x, int32_t y);
    void CreateReservedTargetEffectAtPosition(uint32_t key, int32_t x, int32_t y);
    void DeleteTargetEffect(uint32_t key);
    const std::map<uint32_t, uint32_t>& GetVIDMarkers() const { return m_vidMarkers; }
    const std::map<uint32_t, std::pair<int32_t, int32_t>>& GetPendingMarkers() const { return m_pendingMarkers; }
    const std::set<int32_t>& GetPortalIDs() const { return m_portalIDs; }

    // Per frame and rendering; each does nothing until the map is ready. The position is in the
    // scripts' convention (y negated).
    void Update(float x, float y, float z);
    void Render();
    void RenderSnow();
    void RenderPCBlocker();
    void RenderCollision();
    void RenderSky();
    void RenderCloud();
    void RenderWater();
    void RenderEffect();
    void RenderBeforeLensFlare();
    void RenderAfterLensFlare();
    void RenderCharacterShadowToTexture();
    void SetCharacterDirLight();
    void SetBackgroundDirLight();
    int32_t GetRenderShadowTime() const { return m_renderShadowTime; }
    // Adjusts a pushed character against the objects it overlaps; true when it stays blocked.
    bool CheckAdvancing(CInstanceBase& instance);

    // Picking.
    bool GetPickingPoint(D3DXVECTOR3* point);
    bool GetPickingPointWithRay(const SRay& ray, D3DXVECTOR3* point);

private:
    bool IsValidViewDistance(int32_t index, const char* caller) const;
    void CreateTargetEffectAt(uint32_t key, int32_t x, int32_t y, const char* effectFileName);
    void UpdatePortals(const D3DXVECTOR3& position);
    void UpdateMarkers();

    CActorInstanceBackground m_actorBackground{*this};
    std::string m_warpMapName;
    CSnowEnvironment m_snow;
    int32_t m_xmasTreeLevel = 0;
    int32_t m_shadowLevel = SHADOW_NONE;
    int32_t m_viewDistanceNum = DISTANCE0;
    bool m_guildAreaVisible = false;
    int32_t m_renderShadowTime = 0;
    int32_t m_mapBaseX = 0;
    int32_t m_mapBaseY = 0;
    std::array<SViewDistanceSet, NUM_DISTANCE_SET> m_viewDistanceSets;
    std::set<int32_t> m_portalIDs;
    std::set<std::string> m_dungeonMapNames;
    std::map<uint32_t, uint32_t> m_vidMarkers;
    std::map<uint32_t, std::pair<int32_t, int32_t>> m_pendingMarkers;
};
