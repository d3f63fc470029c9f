// The atlas: the current map's picture with its NPCs and warps, way points and guild lands, the
// player's blinking arrow, and what lies under a screen point of it.
#include <cmath>

#include "client/base/LocaleService.h"
#include "client/character/AbstractGuild.h"
#include "client/features/AtlasPointFile.h"
#include "client/features/PythonMiniMap.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/StateManager.h"
#include "engine/script/PythonCall.h"

namespace {

// Longest picture path LoadAtlas looks up; a longer "<map>/atlas.sub" path is cut to this many
// characters before the pack check.
constexpr size_t kPictureNameMaxLength = 1024;
// Image for the atlas arrow, reloaded on every LoadAtlas after the previous arrow image is
// destroyed.
constexpr const char* kAtlasPlayerMark = "d:/dorn work/ui/minimap/playermark.sub";
// Name GetAtlasInfo reports for a guild land whose guild name cannot be found.
constexpr const char* kEmptyGuildArea = "empty_guild_area";
// GetAtlasInfo scales this into world units per axis: a 25600-unit map on a 256-pixel picture
// gives 100 units per pixel, so a reach of 500 units.
constexpr float kHitReach = 5.0f;  // atlas pixels
// Neutral texture factor saved at the start of each atlas mark pass; the saved state is restored
// at the end.
constexpr DWORD kWhite = 0xFFFFFFFFu;

}  // namespace

// Plain proportional scaling with no offset: map 25600 wide, atlas 256 wide, x = 12800 gives
// atlasX = 128. A zero atlas size (no picture) puts every point at 0.
void CPythonMiniMap::WorldToAtlasPosition(float x, float y, float* atlasX, float* atlasY) const {
    // Without a map size there is nowhere on the atlas to put the point.
    *atlasX = m_mapWidth > 0.0f ? x / m_mapWidth * m_atlasWidth : 0.0f;
    *atlasY = m_mapHeight > 0.0f ? y / m_mapHeight * m_atlasHeight : 0.0f;
}

// Returns false only when no map exists; a missing picture still returns true, with m_hasAtlas
// false and zero atlas sizes. Sizes must be set before __LoadAtlasMarkInfo, because mark positions
// are scaled by them.
bool CPythonMiniMap::LoadAtlas() {
    if (!m_world.IsMapCreated()) return false;
    const std::string mapName = m_world.GetMapName();
    std::string picture = mapName + "/atlas.sub";
    if (picture.size() > kPictureNameMaxLength) picture.resize(kPictureNameMaxLength);
    const CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    // The map's own folder is used only when a pack manager exists and holds the file; otherwise
    // the fixed fallback folder is used.
    if (!packs || !packs->IsExist(picture)) picture = "d:/dorn work/ui/atlas/" + mapName + "/atlas.sub";

    // Both images are dropped first, so a failed load never shows the previous map's picture or
    // arrow.
    m_atlasImage.Destroy();
    m_atlasPlayerMark.Destroy();
    // A map without a picture has no atlas, whatever the one before had.
    m_hasAtlas = false;
    CResourceManager* resources = CResourceManager::InstancePtr();
    CResource* resource = resources ? resources->GetResourcePointer(picture.c_str()) : nullptr;
    // Only a graphic image resource is attached; any other resource type leaves the atlas empty.
    if (resource && resource->IsType(CGraphicImage::Type())) {
        m_atlasImage.SetImagePointer(static_cast<CGraphicImage*>(resource));
        m_hasAtlas = !resource->IsEmpty();
    }
    LoadImageFile(m_atlasPlayerMark, kAtlasPlayerMark);

    // World size is the sector count times kSectorSize in each axis.
    m_world.GetBasePosition(&m_mapBaseX, &m_mapBaseY);
    int32_t width = 0, height = 0;
    m_world.GetMapSize(&width, &height);
    m_mapWidth = static_cast<float>(width) * kSectorSize;
    m_mapHeight = static_cast<float>(height) * kSectorSize;
    // Zero when no picture loaded, which makes GetAtlasInfo refuse every point.
    m_atlasWidth = static_cast<float>(m_atlasImage.GetWidth());
    m_atlasHeight = static_cast<float>(m_atlasImage.GetHeight());
    __LoadAtlasMarkInfo();
    // Asks the registered script window to show again so it picks up the new picture.
    if (m_atlasShown) OpenAtlasWindow();
    return true;
}

// Rebuilds the NPC and warp marks from the locale point file and empties the guild lands. If the
// file cannot be read, all three lists stay empty and an error is traced.
void CPythonMiniMap::__LoadAtlasMarkInfo() {
    m_atlasNPCMarks.clear();
    m_atlasWarpMarks.clear();
    m_guildAreas.clear();
    if (!m_world.IsMapCreated()) return;
    const std::string fileName = MakeAtlasPointFileName(LocaleService_GetLocalePath(), m_world.GetMapName());
    CTokenVectorMap data;
    if (!LoadMultipleTextData(fileName, data)) {
        TraceFormat(" CPythonMiniMap::__LoadAtlasMarkInfo File Load %s ERROR\n", fileName.c_str());
        return;
    }
    // Marks are stored by their top-left corner: an 8x8 mark at atlas (100, 50) is drawn from (96,
    // 46), centring it on the point.
    const float halfWidth = static_cast<float>(m_markImage.GetWidth()) * 0.5f;
    const float halfHeight = static_cast<float>(m_markImage.GetHeight()) * 0.5f;
    // Points of type TYPE_NPC go to the NPC list; every other type goes to the warp list.
    for (const SAtlasPoint& point : ReadAtlasPoints(data)) {
        SMapMarkInfo mark;
        mark.type = point.type;
        mark.x = point.x;
        mark.y = point.y;
        mark.name = point.name;
        WorldToAtlasPosition(point.x, point.y, &mark.atlasX, &mark.atlasY);
        mark.atlasX -= halfWidth;
        mark.atlasY -= halfHeight;
        (point.type == TYPE_NPC ? m_atlasNPCMarks : m_atlasWarpMarks).push_back(std::move(mark));
    }
}

// Guild lands and way points are left untouched.
void CPythonMiniMap::ClearAtlasMarkInfo() {
    m_atlasNPCMarks.clear();
    m_atlasWarpMarks.clear();
}

// Only codes 1 (NPC) and 3 (warp) are kept; any other code is converted and then dropped.
void CPythonMiniMap::AddAtlasMarkInfo(uint8_t type, const std::string& name, int32_t x, int32_t y) {
    SMapMarkInfo mark;
    mark.x = static_cast<float>(x);
    mark.y = static_cast<float>(y);
    WorldToAtlasPosition(mark.x, mark.y, &mark.atlasX, &mark.atlasY);
    mark.atlasX -= static_cast<float>(m_markImage.GetWidth()) * 0.5f;
    mark.atlasY -= static_cast<float>(m_markImage.GetHeight()) * 0.5f;
    if (type == 1) {
        mark.type = TYPE_NPC;
        mark.name = name;
        m_atlasNPCMarks.push_back(std::move(mark));
    } else if (type == 3) {
        mark.type = TYPE_WARP;
        // A warp keeps its name up to the first space: "North Gate" becomes "North"; a name
        // without a space is kept whole.
        mark.name = name.substr(0, name.find(' '));
        m_atlasWarpMarks.push_back(std::move(mark));
    }
}

// Moves the arrow and recomputes every guild land's atlas rectangle from its world rectangle,
// using the sizes LoadAtlas set.
void CPythonMiniMap::UpdateAtlas() {
    SMiniMapCharacter main;
    if (m_characters.GetMainCharacter(&main)) {
        // Same angle mapping the mini map arrow uses.
        m_atlasPlayerMark.SetRotation(MarkRotation(main.rotation));
        float x = 0.0f, y = 0.0f;
        WorldToAtlasPosition(main.x, main.y, &x, &y);
        m_atlasPlayerMark.SetPosition(x - static_cast<float>(m_atlasPlayerMark.GetWidth()) * 0.5f,
                                      y - static_cast<float>(m_atlasPlayerMark.GetHeight()) * 0.5f);
    }
    for (SGuildArea& area : m_guildAreas) {
        // The far corner in 64 bits: a land's end may pass the 32-bit range.
        const int64_t right = static_cast<int64_t>(area.x) + area.width;
        const int64_t bottom = static_cast<int64_t>(area.y) + area.height;
        WorldToAtlasPosition(static_cast<float>(area.x), static_cast<float>(area.y), &area.left, &area.top);
        WorldToAtlasPosition(static_cast<float>(right), static_cast<float>(bottom), &area.right, &area.bottom);
    }
}

// x and y are the atlas's screen origin; they are kept in m_atlasLastX/Y, which GetAtlasInfo uses
// to turn screen points back into world ones. Hit tests therefore match the last drawn position.
void CPythonMiniMap::RenderAtlas(float x, float y) {
    if (!m_atlasShown) return;
    CStateManager* stateManager = CStateManager::InstancePtr();
    if (!stateManager) return;
    CStateManager& states = *stateManager;
    if (x != m_atlasLastX || y != m_atlasLastY) {
        m_atlasWorldMatrix._41 = x;
        m_atlasWorldMatrix._42 = y;
        m_atlasLastX = x;
        m_atlasLastY = y;
    }
    states.SaveTransform(D3DTS_WORLD, &m_atlasWorldMatrix);
    // Picture, marks and arrow are point-sampled; the saved filters are restored only after the
    // arrow is drawn.
    states.SaveTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    states.SaveTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    if (!m_atlasImage.IsEmpty()) m_atlasImage.Render();

    // Texture is modulated by the factor, so each mark list tints the one mark image with its own
    // colour.
    states.SaveRenderState(D3DRS_TEXTUREFACTOR, kWhite);
    states.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SaveTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    states.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    auto renderMarks = [&](const TMapMarks& marks, int32_t colorIndex) {
        // The colour is set even when there is no mark image to draw.
        states.SetRenderState(D3DRS_TEXTUREFACTOR, GetIndexedNameColorARGB(colorIndex));
        if (m_markImage.IsEmpty()) return;
        for (const SMapMarkInfo& mark : marks) {
            m_markImage.SetPosition(mark.atlasX, mark.atlasY);
            m_markImage.Render();
        }
    };
    // Same colour indices GetAtlasInfo reports: NPC 1, warp 25, way points 26.
    renderMarks(m_atlasNPCMarks, 1);
    renderMarks(m_atlasWarpMarks, 25);
    // Way point animations are linear-filtered; these are plain sets, so the restores at the end
    // still return the states from before RenderAtlas.
    states.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    states.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    states.SetRenderState(D3DRS_TEXTUREFACTOR, GetIndexedNameColorARGB(26));
    for (const SMapMarkInfo& point : m_wayPoints) {
        // A way point with an atlas position of zero or below in either axis is not drawn.
        if (!(point.atlasX > 0.0f && point.atlasY > 0.0f)) continue;
        const int32_t px = static_cast<int32_t>(point.atlasX), py = static_cast<int32_t>(point.atlasY);
        // Target way points use the small animation; all other way points use the large one.
        if (point.type == TYPE_TARGET)
            RenderMiniWayPointAnimation(px, py);
        else
            RenderWayPointAnimation(px, py);
    }
    states.RestoreRenderState(D3DRS_TEXTUREFACTOR);
    states.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    states.RestoreTextureStageState(0, D3DTSS_COLORARG2);
    states.RestoreTextureStageState(0, D3DTSS_COLOROP);
    // The arrow blinks: shown in every other half second.
    if ((Now() / 500) % 2 == 1 && !m_atlasPlayerMark.IsEmpty()) m_atlasPlayerMark.Render();
    states.RestoreTextureStageState(0, D3DTSS_MINFILTER);
    states.RestoreTextureStageState(0, D3DTSS_MAGFILTER);
    states.RestoreTransform(D3DTS_WORLD);

    // Guild lands use the mark matrix, not the atlas matrix, so the atlas origin is added to each
    // position here.
    if (m_guildAreaImage.IsEmpty()) return;
    states.SaveTransform(D3DTS_WORLD, &m_markWorldMatrix);
    const int32_t halfWidth = m_guildAreaImage.GetWidth() / 2, halfHeight = m_guildAreaImage.GetHeight() / 2;
    for (const SGuildArea& area : m_guildAreas) {
        // Centres the image on the rectangle's middle: left 10, right 30 and origin x 100 with a
        // 16-wide image give 100 + 20 - 8 = 112.
        m_guildAreaImage.SetPosition((area.left + area.right) * 0.5f + x - static_cast<float>(halfWidth),
                                     (area.top + area.bottom) * 0.5f + y - static_cast<float>(halfHeight));
        m_guildAreaImage.Render();
    }
    states.RestoreTransform(D3DTS_WORLD);
}

// The first mark in list order whose box holds the world point wins. When needAtlasPosition is
// set, marks without a positive atlas position are skipped. A hit always reports guild ID 0.
bool CPythonMiniMap::AtlasHit(const TMapMarks& marks, float wx, float wy, float tx, float ty, bool needAtlasPosition,
                              int32_t colorIndex, SInfo* info) const {
    for (const SMapMarkInfo& mark : marks) {
        if (needAtlasPosition && !(mark.atlasX > 0.0f && mark.atlasY > 0.0f)) continue;
        // Both lower bounds use half of the x reach.
        if (mark.x - tx * 0.5f < wx && wx < mark.x + tx && mark.y - tx * 0.5f < wy && wy < mark.y + ty) {
            info->name = mark.name;
            info->x = mark.x;
            info->y = mark.y;
            info->color = GetIndexedNameColorARGB(colorIndex);
            info->guildID = 0;
            return true;
        }
    }
    return false;
}

// Tests the screen point against the arrow, NPCs, warps, way points and then guild lands; the
// first hit wins. With a 25600-unit map on 256 pixels, a click 30 pixels right of the last origin
// is 3000 world units in.
bool CPythonMiniMap::GetAtlasInfo(float x, float y, SInfo* info) {
    // Without a picture (or a map) there is no scale to measure the point by.
    if (!(m_atlasWidth > 0.0f && m_atlasHeight > 0.0f)) return false;
    const float rx = m_mapWidth / m_atlasWidth, ry = m_mapHeight / m_atlasHeight;
    const float wx = (x - m_atlasLastX) * rx, wy = (y - m_atlasLastY) * ry;
    const float tx = kHitReach * rx, ty = kHitReach * ry;
    SMiniMapCharacter main;
    if (m_characters.GetMainCharacter(&main) && main.x - tx < wx && wx < main.x + tx && main.y - ty < wy &&
        wy < main.y + ty) {
        DescribeCharacter(main, info);
        return true;
    }
    if (AtlasHit(m_atlasNPCMarks, wx, wy, tx, ty, false, 1, info)) return true;
    if (AtlasHit(m_atlasWarpMarks, wx, wy, tx, ty, false, 25, info)) return true;
    if (AtlasHit(m_wayPoints, wx, wy, tx, ty, true, 26, info)) return true;
    // Guild rectangles are in atlas pixels, so they are compared with the pixel offset rather than
    // world units.
    const float ax = x - m_atlasLastX, ay = y - m_atlasLastY;
    for (const SGuildArea& area : m_guildAreas) {
        if (!(area.left <= ax && ax <= area.right && area.top <= ay && ay <= area.bottom)) continue;
        const IAbstractGuild* guilds = IAbstractGuild::InstancePtr();
        // If the guild service is missing or does not know the ID, the land is reported as empty
        // with ID 0.
        if (guilds && guilds->GetGuildName(area.guildID, &info->name)) {
            info->guildID = area.guildID;
        } else {
            info->name = kEmptyGuildArea;
            info->guildID = 0;
        }
        // World centre, with the size halved by integer division: x 1000 and width 301 give 1150.
        info->x = static_cast<float>(static_cast<int64_t>(area.x) + area.width / 2);
        info->y = static_cast<float>(static_cast<int64_t>(area.y) + area.height / 2);
        info->color = GetIndexedNameColorARGB(kPartyColorIndex);
        return true;
    }
    return false;
}

// Succeeds whenever a map exists, even with zero sizes when no picture was loaded; on failure the
// outputs are not written.
bool CPythonMiniMap::GetAtlasSize(float* width, float* height) const {
    if (!m_world.IsMapCreated()) return false;
    *width = m_atlasWidth;
    *height = m_atlasHeight;
    return true;
}

// Does nothing unless a script window is registered and still reachable.
void CPythonMiniMap::OpenAtlasWindow() {
    if (ScriptHandler window = m_atlasWindow.Get()) RunObjectMethod(window, "Show", BuildEmptyArgs());
}

void CPythonMiniMap::SetAtlasCenterPosition(int32_t x, int32_t y) {
    if (ScriptHandler window = m_atlasWindow.Get())
        RunObjectMethod(window, "SetCenterPositionAdjust", BuildIntArgs(x, y));
}

// Each signal gets the next ID from the shared counter and is added as a way point under that ID,
// so ClearAllSignalPoint can remove it.
void CPythonMiniMap::AddSignalPoint(float x, float y) {
    SSignalPoint point;
    point.x = x;
    point.y = y;
    point.id = ms_nextSignalID;
    m_signalPoints.push_back(point);
    AddWayPoint(TYPE_WAYPOINT, ms_nextSignalID, x, y, "", 0);
    ++ms_nextSignalID;
}

// Removes only the way points made by AddSignalPoint, then forgets them.
void CPythonMiniMap::ClearAllSignalPoint() {
    for (const SSignalPoint& point : m_signalPoints) RemoveWayPoint(point.id);
    m_signalPoints.clear();
}
