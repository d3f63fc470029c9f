#pragma once
// The mini map in a corner of the game screen and the atlas, the picture of the whole current
// map. Each frame the game window calls Update with the player's position and Render with its
// screen position: the 3x3 loaded sectors are drawn from their mini-map textures through a
// filter image whose alpha shapes the map, the characters around the player as coloured dots by
// kind, then the player's arrow, target marks and the camera's direction. The protocol feeds it
// moving marks (party members far away), target way points and guild lands; the event scripts
// place signal points. The atlas (PythonMiniMapAtlas.cpp) draws the whole map's picture with the
// map's NPCs and warps from its point file, way points and guild lands, and names what lies
// under a screen point.
//
// Characters and the map are read through the narrow interfaces of MiniMapSources.h; the clock
// is injectable. Mark lists keep their storage between frames.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/character/AbstractMiniMap.h"
#include "client/features/MiniMapSources.h"
#include "engine/base/Singleton.h"
#include "engine/graphics/GraphicExpandedImageInstance.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicIndexBuffer.h"
#include "engine/graphics/GraphicVertexBuffer.h"
#include "engine/graphics/Screen.h"
#include "engine/script/ScriptObject.h"

class CPythonMiniMap : public CScreen, public CSingleton<CPythonMiniMap>, public IAbstractMiniMap {
public:
    // The mark types of the atlas records, the point file and the way points.
    enum EMarkType : uint8_t {
        TYPE_OPC,
        TYPE_OPCPVP,
        TYPE_OPCPVPSELF,
        TYPE_NPC,
        TYPE_MONSTER,
        TYPE_WARP,
        TYPE_WAYPOINT,
        TYPE_PARTY,
        TYPE_EMPIRE,
        TYPE_TARGET = 13,
    };
    enum EMarkList { LIST_PARTY, LIST_OTHER_PC, LIST_NPC, LIST_STONE, LIST_MONSTER, LIST_WARP, LIST_SHOP, LIST_COUNT };

    static constexpr float kMinScale = 0.5f;
    static constexpr float kMaxScale = 4.0f;
    static constexpr float kCellSize = 200.0f;      // world units of a terrain cell
    static constexpr float kSectorSize = 25600.0f;  // world units of a sector
    static constexpr float kWayPointRim = 55.0f;    // pixels: farther target marks are pinned here
    static constexpr uint32_t kMovingMarkMilliseconds = 1000;
    static constexpr uint32_t kFirstSignalID = 255;
    static constexpr uint32_t kNoGuildArea = 0xFFFFFFFFu;
    static constexpr int32_t kPartyColorIndex = 24;
    static constexpr uint32_t kShopRaceFirst = 30000;
    static constexpr uint32_t kShopRaceLast = 30007;
    static constexpr size_t kMiniWayPointImageCount = 12;
    static constexpr size_t kWayPointImageCount = 15;
    static constexpr size_t kTargetMarkImageCount = 2;

    struct SMiniMapMark {
        float x = 0.0f;  // the mark image's top-left screen position
        float y = 0.0f;
        uint32_t colorIndex = 0;
    };
    struct SMovingMark {
        float currentX = 0.0f, currentY = 0.0f;
        float startX = 0.0f, startY = 0.0f;
        float targetX = 0.0f, targetY = 0.0f;
        uint32_t startTime = 0, endTime = 0;
    };
    struct SMapMarkInfo {
        uint8_t type = 0;
        uint32_t id = 0;
        float x = 0.0f, y = 0.0f;                // world units local to the map
        float atlasX = 0.0f, atlasY = 0.0f;      // pixels on the atlas picture
        float miniMapX = 0.0f, miniMapY = 0.0f;  // screen pixels, target way points only
        uint32_t vid = 0;                        // the character a target way point follows
        std::string name;
    };
    struct SGuildArea {
        uint32_t guildID = 0;
        int32_t x = 0, y = 0, width = 0, height = 0;
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;  // on the atlas
    };
    struct SSignalPoint {
        float x = 0.0f, y = 0.0f;
        uint32_t id = 0;
    };
    // What lies under a screen point.
    struct SInfo {
        std::string name;
        float x = 0.0f, y = 0.0f;
        uint32_t color = 0;  // ARGB
        uint32_t guildID = 0;
    };
    using TMarks = std::vector<SMiniMapMark>;
    using TMapMarks = std::vector<SMapMarkInfo>;

    // Over the client's character manager and background.
    CPythonMiniMap();
    CPythonMiniMap(IMiniMapCharacters& characters, IMiniMapWorld& world);
    ~CPythonMiniMap() override;
    using CSingleton<CPythonMiniMap>::Instance;
    using CSingleton<CPythonMiniMap>::InstancePtr;

    // The application's milliseconds and the game clock's seconds; null restores the defaults.
    void SetClock(std::function<uint32_t()> milliseconds, std::function<float()> seconds);

    // Loads the images and builds the sector buffers; true when both buffers were built.
    bool Create();
    // Signal points, the atlas window, buffers, images and way points go; mark lists, moving
    // marks, atlas marks and guild lands stay.
    void Destroy();

    // 0.5 to 4.
    void SetScale(float scale);
    void ScaleUp();
    void ScaleDown();
    // Takes effect at the next change of scale, centre or screen position.
    void SetMiniMapSize(float width, float height);
    void SetCenterPosition(float x, float y);
    void Update(float x, float y);
    void Render(float x, float y);
    void Show() { m_shown = true; }
    void Hide() { m_shown = false; }
    bool CanShow() const { return m_shown; }
    // The character under a screen point of the mini map.
    bool GetMiniMapInfo(float x, float y, SInfo* info);

    void AddMovingMark(uint32_t id, float x, float y);
    void MoveMovingMark(uint32_t id, float x, float y);
    void RemoveMovingMark(uint32_t id);

    // A way point of an id already held changes nothing.
    void AddWayPoint(uint8_t type, uint32_t id, float x, float y, const std::string& name, uint32_t vid);
    void RemoveWayPoint(uint32_t id);
    SMapMarkInfo* GetWayPoint(uint32_t id);
    void SetWayPointPosition(SMapMarkInfo& record, float x, float y);
    void AddTargetWayPoint(uint32_t id, const std::string& name) { AddTargetWayPointAt(id, name, 0); }
    void AddTargetWayPointAt(uint32_t id, const std::string& name, uint32_t vid);
    // Global world coordinates; a point outside the current map is ignored, and so is any for a
    // way point whose character is loaded.
    void UpdateTargetWayPoint(uint32_t id, uint32_t x, uint32_t y);
    void RemoveTargetWayPoint(uint32_t id) { RemoveWayPoint(id); }

    void ClearGuildArea() { m_guildAreas.clear(); }
    void RegisterGuildArea(uint32_t guildID, int32_t x, int32_t y, int32_t width, int32_t height);
    uint32_t GetGuildAreaID(uint32_t x, uint32_t y) const override;

    // --- The atlas (PythonMiniMapAtlas.cpp) ---
    bool LoadAtlas() override;
    void ClearAtlasMarkInfo();
    // The protocol's NPC list: type 1 an NPC, type 3 a warp (named by its first word).
    void AddAtlasMarkInfo(uint8_t type, const std::string& name, int32_t x, int32_t y);
    void UpdateAtlas();
    void RenderAtlas(float x, float y);
    void ShowAtlas() { m_atlasShown = true; }
    void HideAtlas() { m_atlasShown = false; }
    bool CanShowAtlas() const { return m_atlasShown; }
    bool IsAtlas() const { return m_hasAtlas; }
    bool GetAtlasInfo(float x, float y, SInfo* info);
    bool GetAtlasSize(float* width, float* height) const;
    void RegisterAtlasWindow(ScriptHandler window) { m_atlasWindow.Set(window); }
    void UnregisterAtlasWindow() { m_atlasWindow.Reset(); }
    void OpenAtlasWindow();
    void SetAtlasCenterPosition(int32_t x, int32_t y);
    // The event scripts' marks: way points of type 6 with ids from 255 up.
    void AddSignalPoint(float x, float y);
    void ClearAllSignalPoint();

    // --- What the tests and the module read ---
    float GetScale() const { return m_scale; }
    float GetRadius() const { return m_radius; }
    const TMarks& GetMarks(EMarkList list) const { return m_marks[list]; }
    const std::map<uint32_t, SMovingMark>& GetMovingMarks() const { return m_movingMarks; }
    const TMapMarks& GetWayPoints() const { return m_wayPoints; }
    const TMapMarks& GetAtlasNPCMarks() const { return m_atlasNPCMarks; }
    const TMapMarks& GetAtlasWarpMarks() const { return m_atlasWarpMarks; }
    const std::vector<SGuildArea>& GetGuildAreas() const { return m_guildAreas; }
    const std::vector<SSignalPoint>& GetSignalPoints() const { return m_signalPoints; }
    IDirect3DTexture8* GetSectorTexture(size_t slot) const {
        return slot < m_sectorTextures.size() ? m_sectorTextures[slot] : nullptr;
    }
    const D3DXMATRIX& GetSectorGridMatrix() const { return m_sectorGridMatrix; }
    // GetIndexedNameColor as ARGB: a channel of 1 or more 255, 0 or less 0, else x 255 + 0.5.
    static uint32_t GetIndexedNameColorARGB(int32_t index);

private:
    // The image of the file through the resource manager; false when there is none.
    static bool LoadImageFile(CGraphicImageInstance& instance, const std::string& fileName);
    // The character's name, position and name colour as what lies under a point.
    static void DescribeCharacter(const SMiniMapCharacter& character, SInfo* info);
    // 540 minus a character's rotation, brought into 0..360: the arrow images point up at 0.
    static float MarkRotation(float rotation);
    void __Initialize();
    void UpdateTransforms();
    uint32_t Now() const;
    // (dx, dy) in pixels from the centre to the world point; false outside the radius.
    bool ToMarkOffset(float worldX, float worldY, float* dx, float* dy) const;
    void AddMark(EMarkList list, float dx, float dy, uint32_t colorIndex);
    void CollectCharacterMark(const SMiniMapCharacter& character);
    void UpdateMovingMarks();
    void UpdateTargetWayPoints();
    void RenderSectors();
    void RenderMarks();
    void RenderMarkList(const TMarks& marks, uint32_t color);
    void RenderTargetMark(int32_t x, int32_t y);
    void RenderWayPointAnimation(int32_t x, int32_t y);
    void RenderMiniWayPointAnimation(int32_t x, int32_t y);
    void ReleaseImages();
    void WorldToAtlasPosition(float x, float y, float* atlasX, float* atlasY) const;
    void __LoadAtlasMarkInfo();
    bool AtlasHit(const TMapMarks& marks, float wx, float wy, float tx, float ty, bool needAtlasPosition,
                  int32_t colorIndex, SInfo* info) const;

    IMiniMapCharacters& m_characters;
    IMiniMapWorld& m_world;
    std::function<uint32_t()> m_milliseconds;
    std::function<float()> m_seconds;

    // The mini map.
    float m_width = 128.0f;
    float m_height = 128.0f;
    float m_scale = 2.0f;
    float m_centerX = 0.0f, m_centerY = 0.0f;
    float m_centerCellX = 0.0f, m_centerCellY = 0.0f;
    float m_screenX = 0.0f, m_screenY = 0.0f;
    float m_radius = 64.0f;
    std::array<IDirect3DTexture8*, IMiniMapWorld::kSectorSlotCount> m_sectorTextures{};
    CGraphicImageInstance m_filterImage;
    CGraphicExpandedImageInstance m_cameraImage;
    CGraphicExpandedImageInstance m_playerMark;
    CGraphicImageInstance m_markImage;
    std::array<TMarks, LIST_COUNT> m_marks;
    std::map<uint32_t, SMovingMark> m_movingMarks;
    bool m_hasAtlas = false;
    bool m_shown = false;
    CGraphicVertexBuffer m_sectorVertices;
    CGraphicIndexBuffer m_sectorIndices;
    D3DXMATRIX m_markWorldMatrix;
    D3DXMATRIX m_sectorGridMatrix;
    D3DXMATRIX m_filterTextureMatrix;
    D3DXMATRIX m_atlasWorldMatrix;

    // The atlas.
    CGraphicImageInstance m_atlasImage;
    bool m_atlasShown = false;
    CGraphicExpandedImageInstance m_atlasPlayerMark;
    float m_atlasLastX = 0.0f, m_atlasLastY = 0.0f;
    int32_t m_mapBaseX = 0, m_mapBaseY = 0;
    float m_mapWidth = 0.0f, m_mapHeight = 0.0f;      // world units
    float m_atlasWidth = 0.0f, m_atlasHeight = 0.0f;  // pixels
    TMapMarks m_atlasNPCMarks;
    TMapMarks m_atlasWarpMarks;
    TMapMarks m_wayPoints;
    std::vector<SGuildArea> m_guildAreas;
    std::vector<SSignalPoint> m_signalPoints;
    CScriptHandlerObject m_atlasWindow;
    std::array<CGraphicExpandedImageInstance, kMiniWayPointImageCount> m_miniWayPointImages;
    std::array<CGraphicExpandedImageInstance, kWayPointImageCount> m_wayPointImages;
    std::array<CGraphicExpandedImageInstance, kTargetMarkImageCount> m_targetMarkImages;
    CGraphicExpandedImageInstance m_guildAreaImage;

    static inline uint32_t ms_nextSignalID = kFirstSignalID;  // process-wide, never reset
};
