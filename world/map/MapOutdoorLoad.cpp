// Loading an outdoor map: its settings, the patch machinery and the sectors of the window.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/GraphicBase.h"
#include "world/map/Area.h"
#include "world/map/MapOutdoor.h"
#include "world/map/SpeedTreeForestDirectX8.h"
#include "world/map/Terrain.h"

namespace {

// The first value of a key; null when the key is missing or has no value.
const std::string* FirstValue(const CTokenVectorMap& textData, const char* key, size_t count = 1) {
    // count is how many values the key must have. With count 2, as for baseposition, the caller
    // reads two values from the returned pointer. A key that is present but has too few values
    // also gives null.
    const auto found = textData.find(key);
    return found == textData.end() || found->second.size() < count ? nullptr : &found->second.front();
}

// A decimal integer as atoi reads it, saturated to int32.
int32_t ToInt(const std::string& text) {
    // Text with no leading number gives 0. Values past the int32 range clamp, so "3000000000"
    // gives INT32_MAX.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// The patch grid, index buffer and quadtree are sized from m_viewRadius, so they must follow
// LoadSetting. A failed LoadSetting is only logged; the rest runs with whatever the members then
// hold. Load itself always returns true.
bool CMapOutdoor::Load(float x, float y, float z) {
    Destroy();
    // A reload at the same sector must load its window again.
    InitializeWindow();

    const std::string settingFile = GetMapFolder() + "/Setting.txt";
    if (!LoadSetting(settingFile.c_str()))
        TraceError("CMapOutdoor::Load : LoadSetting(%s) Failed", settingFile.c_str());

    // Two patches more than the view diameter divided by kCellsPerPatch, using integer division. A
    // view radius of 32 with 16 cells per patch gives 64 / 16 + 2 = 6 patches per side, so 36
    // proxies.
    m_patchCountPerSide = static_cast<uint16_t>(m_viewRadius * 2 / kCellsPerPatch + 2);
    m_patchProxies.assign(static_cast<size_t>(m_patchCountPerSide) * m_patchCountPerSide, CTerrainPatchProxy());
    SetIndexBuffer();
    BuildQuadTree();

    LoadWaterTextures();
    CreateCharacterShadowTexture();

    m_currentPatchX = m_currentPatchY = -1;
    if (CSpeedTreeForestDirectX8* forest = CSpeedTreeForestDirectX8::InstancePtr())
        forest->SetRenderingDevice(CGraphicBase::Device);

    // Any heights cached while this first update runs are dropped by the clear below.
    Update(x, y, z);
    // The next update enables it again.
    ClearHeightCache();
    EnableHeightCache(false);

    // Runs after LoadSetting, which sets m_environmentFileName from the "environment" key.
    ChooseEnvironmentFilePath();
    return true;
}

// A name from the settings prefers the copy in the map folder when the pack manager has it.
// Otherwise, or with no pack manager, the shared environment folder is used. With no name, a map
// called "map_a1" gives kEnvironmentFolder + "a1.msenv". A one-character name is used whole, and
// an empty name gives ".msenv".
void CMapOutdoor::ChooseEnvironmentFilePath() {
    if (!m_environmentFileName.empty()) {
        const std::string inMapFolder = GetMapFolder() + "/" + m_environmentFileName;
        CVaskPackManager* packs = CVaskPackManager::InstancePtr();
        m_environmentFilePath = packs && packs->IsExist(inMapFolder)
                                    ? inMapFolder
                                    : std::string(kEnvironmentFolder) + m_environmentFileName;
        return;
    }
    // The last two characters of the map's own name, or what a shorter name has.
    const std::string& name = GetName();
    m_environmentFilePath =
        std::string(kEnvironmentFolder) + name.substr(name.size() < 2 ? 0 : name.size() - 2) + ".msenv";
}

// Returns false at the first failure. Members set before that point keep their new values:
// m_terrainVisible before the script type check, and m_viewRadius before the texture set loads.
bool CMapOutdoor::LoadSetting(const char* fileName) {
    CTokenVectorMap textData;
    if (!LoadMultipleTextData(fileName, textData)) {
        TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - LoadMultipleTextData", fileName);
        return false;
    }
    // A key without the values it needs counts as missing.
    static constexpr struct {
        const char* key;
        size_t values;
    } kRequired[] = {{"scripttype", 1},  {"viewradius", 1}, {"cellscale", 0},
                     {"heightscale", 1}, {"mapsize", 2},    {"textureset", 1}};
    for (const auto& required : kRequired) {
        const auto found = textData.find(required.key);
        if (found == textData.end() || found->second.size() < required.values) {
            TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - FIND '%s' - FAILED", fileName, required.key);
            return false;
        }
    }

    const std::string* terrainVisible = FirstValue(textData, "terrainvisible");
    // A missing key means visible. "0", or text with no leading number, means hidden.
    m_terrainVisible = !terrainVisible || ToInt(*terrainVisible) != 0;

    // The required-key check above ensured scripttype has a value, so FirstValue is not null here.
    // The comparison is case-sensitive.
    if (*FirstValue(textData, "scripttype") != "MapSetting") {
        TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - Resourse Type ERROR", fileName);
        return false;
    }

    m_viewRadius = ToInt(*FirstValue(textData, "viewradius"));
    // Zero or less is rejected. A radius above kMaxViewRadius is logged and clamped instead.
    if (m_viewRadius <= 0) {
        TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - VIEWRADIUS IS NOT GREATER THAN 0", fileName);
        return false;
    }
    if (m_viewRadius > kMaxViewRadius) {
        TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - VIEWRADIUS %d IS ABOVE %d, %d USED", fileName,
                   m_viewRadius, kMaxViewRadius, kMaxViewRadius);
        m_viewRadius = kMaxViewRadius;
    }

    // Text that is not a number gives 0.0. No range check follows.
    m_heightScale = std::strtof(FirstValue(textData, "heightscale")->c_str(), nullptr);

    const CTokenVector& mapSize = textData.find("mapsize")->second;
    const int32_t width = ToInt(mapSize[0]), height = ToInt(mapSize[1]);
    // Both sides are kept unchanged if either is out of range. For example, "5 0" keeps the
    // previous width and height.
    if (width >= 1 && width <= kMaxMapSide && height >= 1 && height <= kMaxMapSide) {
        m_width = static_cast<int16_t>(width);
        m_height = static_cast<int16_t>(height);
    } else {
        TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - MAPSIZE %d %d IS OUT OF 1..%d, KEPT %d %d", fileName,
                   width, height, kMaxMapSide, m_width, m_height);
    }

    // Optional. With fewer than two values, m_baseX and m_baseY stay as they were.
    if (const std::string* base = FirstValue(textData, "baseposition", 2)) {
        m_baseX = ToInt(base[0]);
        m_baseY = ToInt(base[1]);
    }

    std::string textureSetName = *FirstValue(textData, "textureset");
    // Only the first ten characters are compared, ignoring case. "TextureSet/a.txt" is kept as it
    // is, while "a.txt" becomes "textureset/a.txt".
    if (strncasecmp(textureSetName.c_str(), "textureset", 10) != 0) textureSetName = "textureset/" + textureSetName;
    if (!m_textureSet.Load(textureSetName.c_str(), kPatchTextureScale)) {
        TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - LOAD TEXTURE SET(%s) ERROR", fileName,
                   textureSetName.c_str());
        return false;
    }

    // An "environment" key with no value is logged but does not fail the load. The previous
    // m_environmentFileName then stays.
    if (const auto environment = textData.find("environment"); environment != textData.end()) {
        if (environment->second.empty())
            TraceError("CMapOutdoor::LoadSetting(c_szFileName=%s) - Failed to load environment data\n", fileName);
        else
            m_environmentFileName = environment->second.front();
    }
    // Runs only on the success path. It reads the screen size as it is at this moment.
    InitializeRenderMatrices();
    return true;
}

// A sector already in m_terrains returns true without loading again. A missing or malformed
// AreaProperty.txt returns false before any terrain is created.
bool CMapOutdoor::LoadTerrain(uint16_t sx, uint16_t sy) {
    for (CTerrain* terrain : m_terrains) {
        uint16_t tx = 0, ty = 0;
        terrain->GetSectorCoordinate(&tx, &ty);
        if (tx == sx && ty == sy) return true;
    }
    const uint32_t start = GetAppMilliseconds();
    const std::string folder = SectorFolder(sx, sy);

    CTokenVectorMap textData;
    if (!LoadMultipleTextData(folder + "AreaProperty.txt", textData)) {
        TraceError("CMapOutdoor::LoadTerrain AreaProperty Read Error\n");
        return false;
    }
    // Checked in this order: scripttype present, areaname present, then scripttype's value. The
    // logged error numbers 1, 2 and 3 follow that order.
    const std::string* scriptType = FirstValue(textData, "scripttype");
    if (!scriptType) {
        TraceError("CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 1\n");
        return false;
    }
    const std::string* areaName = FirstValue(textData, "areaname");
    if (!areaName) {
        TraceError("CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 2\n");
        return false;
    }
    if (*scriptType != "AreaProperty") {
        TraceError("CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 3\n");
        return false;
    }

    // From here on, a failed map file is only logged and the terrain is still added. The shadow
    // texture and minimap loads are not checked at all.
    CTerrain* terrain = CTerrain::New();
    terrain->Clear();
    terrain->SetOwnerMap(this);
    terrain->SetSectorCoordinate(sx, sy);
    terrain->CopyMapSettings(m_viewRadius, m_heightScale, kWaterDepthRange);

    const int x = sx, y = sy;
    if (!terrain->LoadWaterMap((folder + "water.wtr").c_str()))
        TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadWaterMap ERROR", x, y);
    if (!terrain->LoadHeightMap((folder + "height.raw").c_str()))
        TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadHeightMap ERROR", x, y);
    if (!terrain->LoadAttrMap((folder + "attr.atr").c_str()))
        TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadAttrMap ERROR", x, y);
    if (!terrain->RAW_AllocateSplats((folder + "tile.raw").c_str()))
        TraceError(" CMapOutdoor::LoadTerrain(%d, %d) RAW_LoadTileMap ERROR", x, y);
    terrain->LoadShadowTexture((folder + "shadowmap.dds").c_str());
    if (!terrain->LoadShadowMap((folder + "shadowmap.raw").c_str()))
        TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadShadowMap ERROR", x, y);
    terrain->LoadMiniMapTexture((folder + "minimap.dds").c_str());

    terrain->SetName(*areaName);
    terrain->CalculateAllPatches();
    // (CTerrain::CalculateAllPatches leaves the terrain ready to draw.)

    TraceFormat("CMapOutdoor::LoadTerrain %d\n", static_cast<int>(GetAppMilliseconds() - start));
    // Appended to the list that the duplicate check at the top searches.
    m_terrains.push_back(terrain);
    return true;
}

// Uses the same duplicate check, by sector coordinate. An area whose files fail to load is still
// added, so this always returns true.
bool CMapOutdoor::LoadArea(uint16_t sx, uint16_t sy) {
    for (CArea* area : m_areas) {
        uint16_t ax = 0, ay = 0;
        area->GetCoordinate(&ax, &ay);
        if (ax == sx && ay == sy) return true;
    }
    CArea* area = CArea::New();
    area->SetMapOutDoor(this);
    area->SetCoordinate(sx, sy);
    if (!area->Load(SectorFolder(sx, sy).c_str()))
        TraceError("CMapOutdoor::LoadArea(%d, %d) - the area files were not read; the area stays empty",
                   static_cast<int>(sx), static_cast<int>(sy));
    m_areas.push_back(area);
    // Applies the map's current portal setting to the new area after it joins m_areas.
    area->EnablePortal(m_portalEnabled);
    return true;
}
