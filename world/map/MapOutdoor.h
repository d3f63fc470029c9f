#pragma once
// The outdoor map: a grid of W x H sectors of 25600 units, read from a map folder with
// "MapProperty.txt", "Setting.txt" and one sub-folder per sector ("%06u", sx x 1000 + sy). It
// keeps a 3 x 3 window of sectors round the player: the terrain (CTerrain) and the area (CArea)
// of each, taken from their pools. Sectors left behind stay held in the lists until the delete
// queues take them; every held or queued terrain and area goes back to its pool when the map is
// destroyed, before the pools are freed.
//
// Window slot of sector (sx, sy) round the current sector (cx, cy): (sx - cx) + 3 (sy - cy) + 4.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/LensFlare.h"
#include "engine/graphics/ScreenFilter.h"
#include "engine/graphics/SkyBox.h"
#include "world/map/MapBase.h"
#include "world/map/TerrainIndexBuffers.h"
#include "world/map/TerrainPatch.h"
#include "world/map/TerrainQuadtree.h"
#include "world/map/TextureSet.h"

class CArea;
class CTerrain;

class CMapOutdoor : public CMapBase {
public:
    static constexpr int32_t kSectorSize = 25600;
    static constexpr int32_t kWindowSlotCount = 9;
    static constexpr int32_t kCellsPerPatch = 16;
    static constexpr int32_t kPatchSize = 3200;
    // The window holds one sector round the player: no view reaches past 128 cells.
    static constexpr int32_t kMaxViewRadius = 128;
    static constexpr int32_t kMaxMapSide = 256;
    static constexpr uint32_t kWaterTextureCount = 30;
    static constexpr float kPatchTextureScale = 1.0f / 3200.0f;
    static constexpr float kWaterDepthRange = 400.0f;
    static constexpr uint32_t kDefaultSplatLimit = 50000;
    static constexpr const char* kEnvironmentFolder = "d:/dorn work/environment/";
    static constexpr const char* kWhiteTextureName = "d:/dorn work/special/white.dds";
    static constexpr const char* kPCBlockerTextureName = "d:/dorn Work/special/PCBlockerAlpha.dds";

    // Parts the render passes draw (the visible-part mask).
    enum EPart : uint32_t {
        PART_TERRAIN = 1u << 0,
        PART_OBJECT = 1u << 1,
        PART_CLOUD = 1u << 2,
        PART_WATER = 1u << 3,
        PART_TREE = 1u << 4,
        PART_SKY = 1u << 5,
        PART_ALL = 0xFFFFFFFFu,
    };

    CMapOutdoor();
    ~CMapOutdoor() override;

    // A script or server coordinate rounded down to an int: out-of-range values saturate and a
    // value that is no number counts as 0.
    static int32_t FloorCoordinate(float value);

    // Releases the water textures, then Destroy and Initialize.
    void Clear() override;
    // Every member to its start value.
    bool Initialize() override;
    // Frees the loaded world: the window, the patch machinery, the pooled terrains and areas.
    bool Destroy() override;
    // Destroy, the settings, the patch machinery, the first window round (x, y, z), and the
    // environment file path. Always true: a bad "Setting.txt" is logged and loading goes on.
    bool Load(float x, float y, float z) override;
    // Moves the window when the player has crossed into another sector. Always true.
    bool Update(float x, float y, float z) override;
    // The ambience of every area of the window at the listener's position.
    void UpdateAmbience(float x, float y, float z) override;

    // CMapOutdoor::GetHeight and CMapOutdoor::GetCacheHeight: the terrain-and-object height and
    // its cache join here with the map's picking queries.

    bool LoadSetting(const char* fileName);
    // One sector's terrain / area into the lists (true at once when already held).
    bool LoadTerrain(uint16_t sx, uint16_t sy);
    bool LoadArea(uint16_t sx, uint16_t sy);
    // Empty the list, the delete queue and the slots, giving every terrain / area back to its
    // pool.
    void ClearTerrainWindow();
    void ClearAreaWindow();
    // Rebuilds the 9 terrain and 9 area slots from the lists round the current sector.
    void AssignWindowSlots();

    // The patch machinery over the patch proxies.
    void BuildQuadTree();
    void DestroyQuadTree();
    void SetIndexBuffer();

    // Accessors.
    void GetMapSize(int16_t* width, int16_t* height) const;
    int16_t GetWidth() const { return m_width; }
    int16_t GetHeight() const { return m_height; }
    // The sector at the centre of the window; -1 before the first update.
    void GetCurrentSector(int16_t* x, int16_t* y) const;
    void GetPreviousSector(int16_t* x, int16_t* y) const;
    // False when the slot is past 8 or empty.
    bool GetTerrainPointer(uint8_t slot, CTerrain** terrain) const;
    bool GetAreaPointer(uint8_t slot, CArea** area) const;
    // The slot of sector (sx, sy) in the window; false when it has none.
    bool GetWindowSlot(int32_t sx, int32_t sy, uint8_t* slot) const;
    void GetBasePosition(int32_t* x, int32_t* y) const;
    int32_t GetViewRadius() const { return m_viewRadius; }
    float GetHeightScale() const { return m_heightScale; }
    bool IsTerrainVisible() const { return m_terrainVisible; }
    const std::string& GetEnvironmentFileName() const { return m_environmentFileName; }
    // The environment file chosen by Load; the map manager registers it under index 0.
    const std::string& GetEnvironmentFilePath() const { return m_environmentFilePath; }
    CTextureSet& GetTextureSet() { return m_textureSet; }
    const std::vector<CTerrain*>& GetTerrainList() const { return m_terrains; }
    const std::vector<CArea*>& GetAreaList() const { return m_areas; }
    uint16_t GetPatchCountPerSide() const { return m_patchCountPerSide; }
    std::vector<CTerrainPatchProxy>& GetPatchProxies() { return m_patchProxies; }
    CTerrainQuadtreeNode* GetQuadTreeRoot() const { return m_quadTreeRoot.get(); }
    CTerrainIndexBuffers& GetIndexBuffers() { return m_indexBuffers; }
    void GetCurrentPatch(int32_t* x, int32_t* y) const;
    const D3DXVECTOR3& GetLastUpdatePosition() const { return m_lastUpdatePosition; }
    CSkyBox& GetSkyBox() { return m_skyBox; }
    CLensFlare& GetLensFlare() { return m_lensFlare; }
    CScreenFilter& GetScreenFilter() { return m_screenFilter; }

    // Flags and render settings the background and the passes use.
    void SetDungeon(bool dungeon) { m_isDungeon = dungeon; }
    bool IsDungeon() const { return m_isDungeon; }
    void EnablePortal(bool enable) { m_portalEnabled = enable; }
    bool IsPortalEnabled() const { return m_portalEnabled; }
    void SetRenderSort(int32_t mode) { m_renderSort = mode; }
    int32_t GetRenderSort() const { return m_renderSort; }
    void SetTransparentTree(bool transparent) { m_transparentTree = transparent; }
    bool IsTransparentTree() const { return m_transparentTree; }
    uint32_t GetVisiblePartMask() const { return m_visiblePartMask; }
    uint32_t GetSplatLimit() const { return m_splatLimit; }

private:
    std::string SectorFolder(uint16_t sx, uint16_t sy) const;
    // The start values of the settings, the window and the flags.
    void InitializeSettings();
    void InitializeWindow();
    void LoadWaterTextures();
    void ReleaseWaterTextures();
    void ChooseEnvironmentFilePath();

    // Settings.
    int32_t m_viewRadius = 0;
    float m_heightScale = 0.0f;
    int16_t m_width = 0;
    int16_t m_height = 0;
    int32_t m_baseX = 0;
    int32_t m_baseY = 0;
    bool m_terrainVisible = false;
    std::string m_environmentFileName;
    std::string m_environmentFilePath;
    CTextureSet m_textureSet;

    // The window and the held sectors.
    D3DXVECTOR3 m_lastUpdatePosition{0.0f, 0.0f, 0.0f};
    int16_t m_currentX = -1;
    int16_t m_currentY = -1;
    int16_t m_previousX = -1;
    int16_t m_previousY = -1;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    std::array<CTerrain*, kWindowSlotCount> m_terrainSlots{};
    std::array<CArea*, kWindowSlotCount> m_areaSlots{};
    std::vector<CTerrain*> m_terrains;
    std::vector<CArea*> m_areas;
    std::vector<CTerrain*> m_terrainDeleteQueue;
    std::vector<CArea*> m_areaDeleteQueue;

    // The patch machinery.
    uint16_t m_patchCountPerSide = 0;
    std::vector<CTerrainPatchProxy> m_patchProxies;
    std::unique_ptr<CTerrainQuadtreeNode> m_quadTreeRoot;
    CTerrainIndexBuffers m_indexBuffers;
    int32_t m_currentPatchX = -1;
    int32_t m_currentPatchY = -1;
    int32_t m_lastPatchX = -1;
    int32_t m_lastPatchY = -1;

    // Rendering.
    uint32_t m_visiblePartMask = PART_ALL;
    uint32_t m_splatLimit = kDefaultSplatLimit;
    bool m_transparentTree = true;
    int32_t m_renderSort = 0;
    std::array<CGraphicImageInstance, kWaterTextureCount> m_waterTextures;
    CGraphicImageInstance m_whiteTexture;
    CGraphicImageInstance m_pcBlockerTexture;

    // Environment.
    CSkyBox m_skyBox;
    CLensFlare m_lensFlare;
    CScreenFilter m_screenFilter;

    bool m_isDungeon = false;
    bool m_portalEnabled = false;
};
