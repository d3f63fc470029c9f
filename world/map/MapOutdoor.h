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
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/LensFlare.h"
#include "engine/graphics/Ray.h"
#include "engine/graphics/ScreenFilter.h"
#include "engine/graphics/SkyBox.h"
#include "world/map/MapBase.h"
#include "world/map/MonsterAreaInfo.h"
#include "world/map/TerrainIndexBuffers.h"
#include "world/map/TerrainPatch.h"
#include "world/map/TerrainQuadtree.h"
#include "world/map/TerrainSoftwareTransform.h"
#include "world/map/TextureSet.h"

class CArea;
class CGraphicObjectInstance;
class CSpeedTreeWrapper;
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
    // The map's portal flag and that of every area of the window; areas loaded later take it.
    void EnablePortal(bool enable);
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

    // ---------------------------------------------------------------------------------------
    // Per-frame work, heights, environment, decorations and shadows (MapOutdoorUpdate.cpp,
    // MapOutdoorHeight.cpp, MapOutdoorEnvironment.cpp, MapOutdoorDecorations.cpp,
    // MapOutdoorShadowTexture.cpp, MapOutdoorShadowReceivers.cpp, MapOutdoorMonsterArea.cpp).
public:
    // A sector part waits in its delete queue this long after the last delayed deletion.
    static constexpr uint32_t kDeleteQueueDelay = 60001;
    static constexpr uint32_t kHeightCacheBuckets = 100;
    static constexpr uint32_t kHeightCacheBucketSize = 200;
    static constexpr int32_t kHeightCacheLimit = 480000;
    static constexpr float kNoObjectHeight = -25000.0f;
    static constexpr uint16_t kDefaultShadowTextureSize = 512;
    static constexpr uint16_t kLowMemoryShadowTextureSize = 128;
    static constexpr size_t kMaxHeightReceivers = 100;
    static constexpr size_t kMaxPCBlockerCandidates = 512;
    static constexpr const char* kLensFlareFolder = "d:/dorn work/environment";

    // The patch step, the delete queues, the receivers, the sky box and the height cache.
    void UpdateFrame(float x, float y, float z);
    // Hands the patches of the view radius round cell (cellX, cellY) of the current sector to
    // the patch proxies and recomputes the quadtree's spheres.
    void AssignPatches(int32_t cellX, int32_t cellY);
    // With more than 9 terrains or areas held: the held sectors on the far side of the window
    // from the cell move to the delete queues (the queues are flushed first).
    void QueueFarSectors(int32_t cellX, int32_t cellY);
    void FlushDeleteQueues();
    // At most one queued terrain (else area) deleted per kDeleteQueueDelay ms, on a clock shared
    // by every map.
    void UpdateDeleteQueues();
    const std::vector<CTerrain*>& GetTerrainDeleteQueue() const { return m_terrainDeleteQueue; }
    const std::vector<CArea*>& GetAreaDeleteQueue() const { return m_areaDeleteQueue; }

    // Monster-area records: a free record (or a new one) put in use.
    CMonsterAreaInfo* AddMonsterAreaInfo();
    size_t GetMonsterAreaInfoCount() const { return m_monsterAreas.size(); }

    // Heights at map positions (y may come negated) and picking.
    float GetHeight(float x, float y) override;
    virtual float GetCacheHeight(float x, float y);
    float GetTerrainHeight(float x, float y) const;
    // Picks with the graphics base's current picking ray: objects, then the terrain.
    bool GetPickingPoint(D3DXVECTOR3* point);
    // The terrain alone, with the given ray.
    bool GetPickingPointWithRay(const SRay& ray, D3DXVECTOR3* point);
    // The window slot of the sector under a map position; false when it has none.
    bool GetTerrainNum(float x, float y, uint8_t* slot) const;
    void EnableHeightCache(bool enable) { m_heightCacheEnabled = enable; }
    bool IsHeightCacheEnabled() const { return m_heightCacheEnabled; }
    void ClearHeightCache();
    size_t GetHeightCacheSize() const;
    // The key of the 16 x 16 unit square of a map position; false outside 0..479999.
    static bool GetHeightCacheKey(float x, float y, uint32_t* key);

    // Environment: the screen filter, sky box and lens flare from the record.
    void SetEnvironmentDataPtr(const SEnvironmentData* data);
    // The same after the sky box dropped every texture it loaded.
    void ResetEnvironmentDataPtr(const SEnvironmentData* data);
    void ApplyLight(const SEnvironmentData* data, const D3DLIGHT8& light);
    void ApplyEnvironmentToForest();
    void SetSkyBox();
    // The record ApplyLight was given, for the terrain renderer.
    const SEnvironmentData* GetLightEnvironmentData() const { return m_lightEnvironmentData; }

    // Guild land shown over the window's terrains (rectangles in map units).
    void RegisterGuildArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void ClearGuildArea();
    void VisibleMarkedArea();
    void DisableMarkedArea();
    size_t GetGuildAreaCount() const { return m_guildAreas.size(); }
    // Map effects by id and the special tree.
    void CreateSpecialEffect(uint32_t id, float x, float y, float z, const char* effectFileName);
    void DeleteSpecialEffect(uint32_t id);
    // The effect instance index registered for the id; false when none.
    bool GetSpecialEffect(uint32_t id, uint32_t* instanceIndex) const;
    void SetXMasTree(float x, float y, float z, const char* treeFileName, const char* effectFileName);
    void DeleteXMasTree();
    CSpeedTreeWrapper* GetXMasTree() const { return m_xmasTree; }
    int64_t GetXMasTreeEffect() const { return m_xmasTreeEffect; }

    // The character shadow render target.
    void SetShadowTextureSize(uint16_t size);
    uint16_t GetShadowTextureSize() const { return m_shadowTextureSize; }
    void CreateCharacterShadowTexture();
    void ReleaseCharacterShadowTexture();
    bool BeginRenderCharacterShadowToTexture();
    void EndRenderCharacterShadowToTexture();
    IDirect3DTexture8* GetCharacterShadowTexture() const { return m_shadowTexture.Get(); }

    // Shadow receivers and PC blockers round the player at world position (x, y, z).
    void UpdateShadowReceiversAndPCBlockers(const D3DXVECTOR3& position);
    const std::vector<CGraphicObjectInstance*>& GetShadowReceivers() const { return m_shadowReceivers; }
    const std::vector<CGraphicObjectInstance*>& GetPCBlockers() const { return m_pcBlockers; }

private:
    void PatchStep(float x, float y);
    void RecomputeQuadTreeSpheres(CTerrainQuadtreeNode* node);
    void DestroySpecialEffects();
    void DestroyMonsterAreas();
    bool MarchTerrain(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float length, D3DXVECTOR3* hit) const;
    float ComputeHeight(float x, float y, bool withObjects);

    std::vector<std::unique_ptr<CMonsterAreaInfo>> m_monsterAreas;
    std::vector<std::unique_ptr<CMonsterAreaInfo>> m_freeMonsterAreas;

    std::array<std::vector<std::pair<uint32_t, float>>, kHeightCacheBuckets> m_heightCache;
    bool m_heightCacheEnabled = false;

    const SEnvironmentData* m_lightEnvironmentData = nullptr;

    struct SGuildArea {
        int32_t x1, y1, x2, y2;
    };
    std::vector<SGuildArea> m_guildAreas;
    std::map<uint32_t, uint32_t> m_specialEffects;
    CSpeedTreeWrapper* m_xmasTree = nullptr;
    int64_t m_xmasTreeEffect = -1;

    D3DPtr<IDirect3DTexture8> m_shadowTexture;
    D3DPtr<IDirect3DSurface8> m_shadowSurface;
    D3DPtr<IDirect3DSurface8> m_shadowDepthSurface;
    D3DPtr<IDirect3DSurface8> m_savedRenderTarget;
    D3DPtr<IDirect3DSurface8> m_savedDepthSurface;
    D3DVIEWPORT8 m_savedViewport{};
    D3DVIEWPORT8 m_shadowViewport{};
    uint16_t m_shadowTextureSize = kDefaultShadowTextureSize;

    std::vector<CGraphicObjectInstance*> m_shadowReceivers;
    std::vector<CGraphicObjectInstance*> m_pcBlockers;
    // ---------------------------------------------------------------------------------------
    // Render passes (MapOutdoorRender*.cpp); the terrain renderers that the terrain pass calls
    // live in MapOutdoorTerrain*.cpp.
public:
    // A visible patch: its distance from the eye in the ground plane and its proxy index.
    using TVisiblePatch = std::pair<float, int32_t>;
    using TVisiblePatchList = std::vector<TVisiblePatch>;

    static constexpr float kWaterTextureScale = 1.0f / 800.0f;
    static constexpr uint32_t kWaterFrameMilliseconds = 70;
    static constexpr uint32_t kMarkedAreaPulsePeriod = 3000;
    static constexpr uint32_t kPatchVertexCount = 289;

    // The main pass behind CMapBase::Render: objects, trees, terrain, blended objects.
    void OnRender() override;
    void RenderSky();
    void RenderCloud();
    void RenderBeforeLensFlare();
    void RenderAfterLensFlare();
    // The guild-area overlay over the visible patches, pulsing on the os clock.
    void RenderMarkedArea();
    // The overlay's opacity that many milliseconds after its first frame.
    static float GetMarkedAreaAlpha(uint32_t elapsedMilliseconds);
    void RenderWater();
    void RenderPCBlocker();
    void RenderEffect();
    void RenderCollision();

    void SetVisiblePart(int32_t part, bool on);
    bool IsVisiblePart(int32_t part) const;
    void SetSplatLimit(int32_t limit) { m_splatLimit = static_cast<uint32_t>(limit < 0 ? 0 : limit); }
    void SetDrawShadow(bool draw) { m_drawShadow = draw; }
    bool IsDrawShadow() const { return m_drawShadow; }
    void SetDrawCharacterShadow(bool draw) { m_drawCharacterShadow = draw; }
    bool IsDrawCharacterShadow() const { return m_drawCharacterShadow; }
    void SetWireframe(bool wireframe) { m_wireframe = wireframe; }
    bool IsWireframe() const { return m_wireframe; }

    // For the terrain renderers: sets the index buffer of the level (0-2) on the device and
    // gives its primitive count and type; false for another level.
    bool SelectIndexBuffer(uint8_t level, uint32_t* primitiveCount, D3DPRIMITIVETYPE* primitiveType);
    // Distances (world units) from which patches use detail levels 2 and 1.
    float GetFarPatchDistance() const;
    float GetNearPatchDistance() const;
    // The patch of a used proxy again in wireframe, fog and textures off.
    void RenderPatchWireframe(int32_t proxyIndex, uint32_t primitiveCount, D3DPRIMITIVETYPE primitiveType);
    // The terrain renderers: each draws the visible patch list.
    void DrawTerrainHardware();
    void DrawTerrainSoftware();

    const TVisiblePatchList& GetVisiblePatchList() const { return m_visiblePatches; }
    const D3DXPLANE* GetFrustumPlanes() const { return m_frustumPlanes; }
    // (-eye x, -eye y) of the last terrain pass.
    const D3DXVECTOR2& GetNegatedEyePosition() const { return m_negatedEye; }
    // The two rendered-object counters the object pass resets every frame.
    void GetRenderedObjectCounts(uint32_t* first, uint32_t* second) const;

    // Texture matrices of the passes and the terrain renderers.
    const D3DXMATRIX& GetSectorMatrix() const { return m_sectorMatrix; }
    void SetSectorTranslation(float x, float y, float z);
    const D3DXMATRIX& GetInverseViewMatrix() const { return m_inverseViewMatrix; }
    const D3DXMATRIX& GetSplatAlphaMatrix() const { return m_splatAlphaMatrix; }
    const D3DXMATRIX& GetShadowMatrix() const { return m_shadowMatrix; }
    const D3DXMATRIX& GetCharacterShadowView() const { return m_characterShadowView; }
    const D3DXMATRIX& GetCharacterShadowScale() const { return m_characterShadowScale; }
    const D3DXMATRIX& GetCharacterShadowTextureMatrix() const { return m_characterShadowTextureMatrix; }
    const D3DXMATRIX& GetPCBlockerMatrix() const { return m_pcBlockerMatrix; }
    // The water wave: the sector matrix's z while water is drawn.
    float GetWaterWave() const { return m_waterWave; }

private:
    // Render-state start values (the matrices depend on the screen size).
    void InitializeRenderMatrices();
    void UpdateCharacterShadowMatrices();
    void RenderObjects();
    void RenderShadowReceivers();
    void RenderTrees();
    void RenderTerrain();
    void RenderBlendedObjects();
    // Builds the frustum from the current camera; false without one.
    bool BuildFrustum();
    // The quadtree walk against the frustum: appends every visible leaf below the node
    // (`inside`: the node is known to be wholly in view).
    void CollectVisibleLeaves(const CTerrainQuadtreeNode* node, bool inside,
                              std::vector<const CTerrainQuadtreeNode*>* leaves) const;
    void CollectVisiblePatches();
    void AdvanceWaterWave(uint32_t now);

    bool m_drawShadow = false;
    bool m_drawCharacterShadow = false;
    bool m_wireframe = false;
    TVisiblePatchList m_visiblePatches;
    D3DXPLANE m_frustumPlanes[6]{};
    D3DXVECTOR2 m_negatedEye{0.0f, 0.0f};
    uint32_t m_renderedObjectCounts[2] = {};

    D3DXMATRIX m_sectorMatrix;
    D3DXMATRIX m_inverseViewMatrix;
    D3DXMATRIX m_splatAlphaMatrix;
    D3DXMATRIX m_shadowMatrix;
    D3DXMATRIX m_characterShadowView;
    D3DXMATRIX m_characterShadowScale;
    D3DXMATRIX m_characterShadowTextureMatrix;
    D3DXMATRIX m_pcBlockerMatrix;

    // The water wave moves from its start to its target over the interval.
    float m_waterWave = 0.0f;
    float m_waterWaveStart = 0.0f;
    float m_waterWaveTarget = 0.0f;
    uint32_t m_waterWaveBegin = 0;
    uint32_t m_waterWaveInterval = 0;
    bool m_waterWaveStarted = false;
    // The os clock of the first guild overlay drawn; the pulse counts from it.
    uint32_t m_markedAreaStart = 0;
    bool m_markedAreaStarted = false;

    // ---------------------------------------------------------------------------------------
    // The terrain renderers (MapOutdoorTerrainRender*.cpp).
public:
    // Draw calls, patches drawn, the sum over patches of the squared draws per patch and the
    // texture indexes drawn (ascending) of the last frame.
    struct STerrainRenderStatistics {
        uint32_t splatCount = 0;
        uint32_t patchCount = 0;
        uint64_t splatSquareSum = 0;
        std::vector<uint32_t> textureIndexes;
    };
    static constexpr uint32_t kSoftwareBufferCount = 8;
    // The near band ends this far before the fog starts; the fog band this far past its end.
    static constexpr float kNearBandMargin = 3200.0f;
    static constexpr float kHardwareFogBandMargin = 1600.0f;
    static constexpr float kSoftwareFogBandMargin = 800.0f;
    static constexpr float kDefaultFogNear = 5000.0f;
    static constexpr float kDefaultFogFar = 10000.0f;

    // One patch of the hardware renderer: its layers and shadow, or its fog-coloured silhouette.
    void DrawPatchHardware(int32_t proxyIndex, D3DPRIMITIVETYPE type, uint32_t count);
    void DrawPatchFogColour(int32_t proxyIndex, D3DPRIMITIVETYPE type, uint32_t count);
    // The same for the software renderer.
    void DrawPatchSoftware(const STerrainTransformContext& context, int32_t proxyIndex, D3DPRIMITIVETYPE type,
                           uint32_t count, bool inFogBand);
    void DrawPatchSoftwareFogColour(const STerrainTransformContext& context, int32_t proxyIndex, D3DPRIMITIVETYPE type,
                                    uint32_t count);
    // The 289 vertices of the proxy's patch into `out`.
    void TransformPatchSoftware(const STerrainTransformContext& context, STerrainTransformedVertex* out,
                                const CTerrainPatchProxy& proxy, int32_t sectorX, int32_t sectorY, bool inFogBand,
                                bool characterShadow) const;
    // The two rings of software-tiling buffers: made once with the map, released with it.
    bool CreateSoftwareBuffers();
    void DestroySoftwareBuffers();
    bool HasSoftwareBuffers() const { return static_cast<bool>(m_softwareVertexBuffers[0]); }

    const STerrainRenderStatistics& GetTerrainStatistics() const { return m_terrainStatistics; }
    // Patches, draw calls, the mean squared draws per patch (0 without patches) and the list.
    void GetRenderedSplatNum(int32_t* patches, int32_t* splats, float* average, std::vector<int32_t>* textures) const;
    // Software lighting recomputes a patch's colours when this changes (with every new light).
    uint32_t GetLightVersion() const { return m_lightVersion; }

private:
    struct STerrainFog {
        DWORD color = 0xFFFFFFFF;
        float nearDistance = kDefaultFogNear;
        float farDistance = kDefaultFogFar;
    };
    using TTerrainPatchDraw = std::function<void(int32_t, D3DPRIMITIVETYPE, uint32_t)>;
    using TSplatLayerSetup = std::function<void(const STerrainTexture&, bool)>;
    // A layer draw counted for no texture index (the shadow pass).
    static constexpr uint32_t kNoTextureIndex = 0xFFFFFFFF;

    STerrainFog GetTerrainFog() const;
    STerrainTransformContext MakeTerrainTransformContext(const STerrainFog& fog) const;
    // Draws the list from `first` while the distance is at most `bandEnd`, raising the level of
    // detail by distance unless it is fixed; stops at the splat limit. The index after the band.
    size_t DrawTerrainBand(size_t first, float bandEnd, bool fixedLevel, uint32_t* level,
                           const TTerrainPatchDraw& draw);
    // The splat layers of one patch with the selected primitives; the number of draws.
    uint32_t DrawSplatLayers(CTerrain& terrain, int32_t patchNum, const TSplatLayerSetup& setup);
    // The terrain of a proxy that can be drawn; null when anything is missing.
    CTerrain* GetDrawableTerrain(const CTerrainPatchProxy& proxy) const;
    void SetTerrainLayerStages(bool modulateStageZero);
    void SetShadowStages(IDirect3DTexture8* shadowTexture, bool characterShadow);
    void RestoreLayerStagesAfterShadow();
    void RestoreTerrainStages();
    void ResetTerrainStatistics();
    void FinishTerrainStatistics();
    void CountTerrainDraw(uint32_t textureIndex);
    void CountTerrainPatch(uint32_t draws);
    bool IsSplatLimitReached() const;
    IDirect3DVertexBuffer8* NextSoftwareVertexBuffer();
    IDirect3DVertexBuffer8* NextSoftwarePositionBuffer();
    // Copies the transformed vertices (layer or shadow coordinates) into the buffer and sets it
    // as stream 0; false when it cannot be locked.
    bool FillSoftwareVertexBuffer(IDirect3DVertexBuffer8* buffer, bool shadowCoordinates);

    STerrainRenderStatistics m_terrainStatistics;
    std::bitset<CTextureSet::kMaxTextureCount> m_drawnTextureMask;
    D3DPRIMITIVETYPE m_terrainPrimitiveType = D3DPT_TRIANGLESTRIP;
    uint32_t m_terrainPrimitiveCount = 0;
    uint32_t m_lightVersion = 1;
    std::array<D3DPtr<IDirect3DVertexBuffer8>, kSoftwareBufferCount> m_softwareVertexBuffers;
    std::array<D3DPtr<IDirect3DVertexBuffer8>, kSoftwareBufferCount> m_softwarePositionBuffers;
    uint32_t m_softwareVertexBufferIndex = 0;
    uint32_t m_softwarePositionBufferIndex = 0;
    std::array<STerrainTransformedVertex, CTerrainPatch::kVertexCount> m_transformedVertices{};
};
