#pragma once
// The one current world map of the client and every question asked about its ground. It makes
// the map object (always an outdoor map; an indoor map is refused), loads it by name, keeps the
// environment records by index and applies the current one to the render state, owns the
// property manager and the tree forest, and reads the atlas of map origins. It is the physics
// world the actors ask and the terrain the projectiles fly into.
//
// Positions are map positions (x, -y of the world) unless said otherwise. Without a map object
// the queries answer 0, false or 0xFFFFFFFF.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/Screen.h"
#include "world/actor/ActorWorld.h"
#include "world/actor/FlyTerrain.h"
#include "world/map/EnvironmentData.h"
#include "world/map/PropertyManager.h"
#include "world/map/SpeedTreeForestDirectX8.h"

class CMapOutdoor;
class CTerrain;

struct SAtlasRecord {
    std::string mapName;
    int32_t baseX = 0;
    int32_t baseY = 0;
    int32_t width = 0;   // sectors
    int32_t height = 0;  // sectors
    int32_t endX = 0;    // baseX + width x 25600
    int32_t endY = 0;
};

// The records of an atlas text: one "name base-x base-y width height" line each (more tokens are
// ignored). A line with fewer tokens, a number that is not a whole 32-bit integer, or an end
// that does not fit 32 bits is skipped.
std::vector<SAtlasRecord> ParseAtlasInfo(std::string_view text);

class CMapManager : public CScreen, public IPhysicsWorld, public IFlyTerrain {
public:
    static constexpr const char* kDefaultAtlasFileName = "AtlasInfo.txt";
    static constexpr float kExponentialFogDensity = 0.00015f;

    CMapManager();
    ~CMapManager() override;

    // Map object and loading.
    virtual void Clear();
    virtual CMapOutdoor* AllocMap();
    virtual bool LoadMap(const std::string& name, float x, float y, float z);
    void CreateMap();
    // Every environment record and the map object go.
    void Destroy();
    CMapOutdoor* GetMapOutdoor() const { return m_map.get(); }
    bool IsMapCreated() const { return m_map != nullptr; }
    bool IsMapReady() const;
    // World position.
    bool UpdateMap(float x, float y, float z);
    void UpdateAmbience(float x, float y, float z);
    void EnableSoftwareTiling(bool enable) { m_softwareTiling = enable; }
    bool IsSoftwareTilingEnabled() const;
    void SetRenderSort(int32_t mode);
    void SetTransparentTree(bool transparent);

    // Environment records.
    bool RegisterEnvironmentData(uint32_t index, const std::string& fileName);
    bool GetEnvironmentData(uint32_t index, SEnvironmentData** data) const;
    void SetEnvironmentData(SEnvironmentData* data);
    void SetEnvironmentDataPtr(SEnvironmentData* data);
    void SelectEnvironmentData(uint32_t index);
    void SetEnvironmentFog(bool enable);
    SEnvironmentData* GetCurrentEnvironmentData() const { return m_currentEnvironment; }
    // Applies the current environment to the render state / restores the two states it saved.
    void BeginEnvironment();
    void EndEnvironment();
    // The fog colour as the device takes it: each channel clamped to 0..1, x 255 + 0.5.
    static DWORD PackFogColor(const D3DXCOLOR& color);

    // Ground queries.
    // Terrain and objects (the map's height query).
    float GetHeight(float x, float y);
    float GetTerrainHeight(float x, float y) override;
    bool GetWaterHeight(int32_t x, int32_t y, int32_t* height);
    bool GetNormal(int32_t x, int32_t y, D3DXVECTOR3* normal);
    DWORD GetShadowMapColor(float x, float y);
    bool isAttrOn(float x, float y, uint8_t flag);
    bool isAttrOn(int32_t x, int32_t y, uint8_t flag);
    // World position: blocked (attribute bit 1) at (x, -y).
    bool isPhysicalCollision(const D3DXVECTOR3& point) override;

    // Portals of the window's areas.
    void AddShowingPortalID(int32_t id);
    void ClearPortal();
    void RefreshPortal();

    // Atlas: the file named by the path, else "AtlasInfo.txt"; appended to the list.
    void SetAtlasInfoFileName(const std::string& fileName) { m_atlasInfoFileName = fileName; }
    bool LoadAtlasInfo();
    const std::vector<SAtlasRecord>& GetAtlasInfo() const { return m_atlasInfo; }

    // The terrain renderer's statistics of the last frame: patches, draw calls, the mean squared
    // draws per patch and the texture indexes drawn; all zero and empty without a map object.
    void GetRenderedSplatNum(int32_t* patches, int32_t* splats, float* average, std::vector<int32_t>* textures) const;
    // The two counters the object pass resets each frame; zeros without a map object.
    void GetRenderedGraphicThingInstanceNum(uint32_t* first, uint32_t* second) const;

    CPropertyManager& GetPropertyManager() { return m_propertyManager; }
    CSpeedTreeForestDirectX8& GetForest() { return m_forest; }

private:
    // The terrain of the window holding sector (sx, sy); null when none.
    CTerrain* FindTerrain(int32_t sx, int32_t sy) const;
    bool IsInsideMap(int32_t x, int32_t y) const;

    CPropertyManager m_propertyManager;
    std::map<uint32_t, std::unique_ptr<SEnvironmentData>> m_environments;
    SEnvironmentData* m_currentEnvironment = nullptr;
    std::unique_ptr<CMapOutdoor> m_map;
    CSpeedTreeForestDirectX8 m_forest;
    std::vector<SAtlasRecord> m_atlasInfo;
    bool m_softwareTiling = false;
    std::string m_atlasInfoFileName;
};
