/*
 * Finds which atlas map holds a global position, loads it and keeps that map's base so global and
 * map positions convert by a plain offset; the map name is also offered to the actors through a
 * query set in the constructor. On top of the loaded outdoor map it keeps per-map settings:
 * view-distance sets that feed the environment's fog and sky box, a shadow level, visible parts,
 * guild areas, the seasonal tree, snow and target markers. Initialize has to run before Warp; each
 * Warp drops the portal set and every marker of the previous map. Each frame, Update moves the
 * map, snow, portals and markers with the camera, and the Render calls forward to the outdoor map
 * once it is ready. CheckAdvancing pushes a character out of the objects it overlaps, using the
 * culling manager's sphere tree.
 */
#include "client/character/PythonBackground.h"

#include <algorithm>
#include <vector>

#include "client/base/LocaleService.h"
#include "client/base/PythonSystem.h"
#include "client/character/AbstractMiniMap.h"
#include "client/character/InstanceBase.h"
#include "client/character/PythonCharacterManager.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/StateManager.h"
#include "platform/window/Window.h"
#include "world/map/MapOutdoor.h"
#include "world/map/RangeTester.h"

namespace {

// The seasonal tree stands here on its map, one of three sizes.
constexpr float kXMasTreeX = 76500.0f;
constexpr float kXMasTreeY = -60900.0f;
constexpr float kXMasTreeZ = 20215.0f;
// Each row holds a tree file and its effect file; SetXMasTree picks the row from the level.
constexpr const char* kXMasTreeFiles[3][2] = {
    {"d:/dorn work/tree/christmastree1.spt", "d:/dorn work/effect/etc/christmas_tree/tree_1s.mse"},
    {"d:/dorn work/tree/christmastree2.spt", "d:/dorn work/effect/etc/christmas_tree/tree_2s.mse"},
    {"d:/dorn work/tree/christmastree3.spt", "d:/dorn work/effect/etc/christmas_tree/tree_3s.mse"},
};

// The shadow texture size of each level from 0 to 5.
constexpr uint16_t kShadowTextureSizes[] = {512, 512, 512, 512, 1024, 2048};

// The portals of every object a ray meets, at most eight each (an id 0 ends an object's list).
struct FGetPortalID {
    // A set counts an id once even when several objects share it, and compares with m_portalIDs
    // regardless of order.
    std::set<int32_t> ids;

    void operator()(CGraphicObjectInstance* object) {
        for (uint32_t i = 0; i < CGraphicObjectInstance::kPortalCount; ++i) {
            const int32_t id = object->GetPortalID(i);
            // An id of 0 ends the object's list early.
            if (id == 0) break;
            ids.insert(id);
        }
    }
};

// Pushes the character out of every object in range; remembers whether one moved it.
struct CollisionAdjustChecker {
    CInstanceBase* instance = nullptr;
    bool adjusted = false;

    void operator()(CGraphicObjectInstance* object) {
        // Every object in range is still adjusted against after the first one that moves the
        // character.
        if (object && instance->AdjustCollision(*object)) adjusted = true;
    }
};

// Whether the character's body still touches an object in range (the first one is enough).
struct CollisionChecker {
    CInstanceBase* instance = nullptr;
    bool touching = false;

    void operator()(CGraphicObjectInstance* object) {
        // Once one contact is found, later objects are skipped.
        if (!touching && object && instance->TestBodyCollision(*object)) touching = true;
    }
};

// Null without a culling manager; each caller then gives up.
SpherePackFactory* SphereTree() {
    CCullingManager* culling = CCullingManager::InstancePtr();
    return culling ? &culling->GetSpherePackFactory() : nullptr;
}

}  // namespace

// Fog starts at half the far clip and ends at 0.7 of it; the sky box is 0.6 of it on each axis.
// Example: a far clip of 20000 gives fog from 10000 to 14000 and a sky box of 12000.
CPythonBackground::SViewDistanceSet CPythonBackground::MakeViewDistanceSet(float farClip) {
    SViewDistanceSet set;
    set.fogStart = farClip * 0.5f;
    set.fogEnd = farClip * 0.7f;
    set.farClip = farClip;
    set.skyBoxScale = D3DXVECTOR3(farClip * 0.6f, farClip * 0.6f, farClip * 0.6f);
    return set;
}

CPythonBackground::CPythonBackground() {
    // Every set starts from the default far clip until SetViewDistanceSet changes it.
    m_viewDistanceSets.fill(MakeViewDistanceSet(kDefaultFarClip));
    SetAtlasInfoFileName(std::string(LocaleService_GetLocalePath()) + "/AtlasInfo.txt");
    LoadAtlasInfo();
    // The actors read the current map's name through the background.
    ActorWorld::SetWarpMapNameQuery([this] { return m_warpMapName; });
}

CPythonBackground::~CPythonBackground() {
    Tracen("CPythonBackground Clear");
    // The query captures this, so it is cleared before the background goes away.
    ActorWorld::SetWarpMapNameQuery({});
}

void CPythonBackground::Initialize() {
    // The property files are read once a process. Only the property pack is read: the loose
    // folder of property files is not offered.
    static bool s_propertiesInitialized = false;
    // The flag is static, so the properties are read once a process however many backgrounds are
    // made.
    if (!s_propertiesInitialized) {
        s_propertiesInitialized = true;
        GetPropertyManager().Initialize(kPropertyPack);
    }
    // A new or cleared map draws no shadows, so the level is applied to it afresh: kept from the
    // last map, the same level would be taken as set and every later map drawn without them.
    m_shadowLevel = SHADOW_NONE;
    CreateMap();
    m_snow.Create();
}

void CPythonBackground::Destroy() {
    CMapManager::Destroy();
    m_snow.Destroy();
    m_guildAreaVisible = false;
}

const SAtlasRecord* CPythonBackground::GetMapInfoByGlobalPosition(uint32_t x, uint32_t y) const {
    for (const SAtlasRecord& record : GetAtlasInfo()) {
        const uint32_t left = static_cast<uint32_t>(record.baseX), top = static_cast<uint32_t>(record.baseY);
        const uint32_t right = static_cast<uint32_t>(record.endX), bottom = static_cast<uint32_t>(record.endY);
        // Ranges are half-open: with baseX 0 and endX 25600, x 25600 belongs to the next map. The
        // first matching atlas entry wins.
        if (left <= x && x < right && top <= y && y < bottom) return &record;
    }
    return nullptr;
}

void CPythonBackground::Warp(uint32_t x, uint32_t y) {
    const SAtlasRecord* found = GetMapInfoByGlobalPosition(x, y);
    // An unknown position logs an error and leaves the current map as it is.
    if (!found) {
        TraceError("NOT_FOUND_GLOBAL_POSITION(%d, %d)", static_cast<int>(x), static_cast<int>(y));
        return;
    }
    // A copy: the atlas stays, but the entry must not depend on it while the map loads.
    const SAtlasRecord entry = *found;
    RefreshShadowLevel();
    // The offset is taken in 64 bits, so a base larger than x gives a negative local position
    // rather than a wrapped unsigned value.
    const float localX = static_cast<float>(static_cast<int64_t>(x) - entry.baseX);
    const float localY = static_cast<float>(static_cast<int64_t>(y) - entry.baseY);
    // A failed map load ends the application.
    if (!LoadMap(entry.mapName, localX, localY, 0.0f)) window::PostQuitMessage(0);
    if (IAbstractMiniMap* miniMap = IAbstractMiniMap::InstancePtr()) miniMap->LoadAtlas();
    // The base and name change only after the load, so coordinate conversions and the map name
    // query still answer for the previous map until here.
    m_mapBaseX = entry.baseX;
    m_mapBaseY = entry.baseY;
    m_warpMapName = entry.mapName;
    // The tree is applied again for the new map: it shows only on its own map.
    SetXMasTree(m_xmasTreeLevel);
    if (m_dungeonMapNames.count(m_warpMapName)) {
        if (CMapOutdoor* map = GetMapOutdoor()) {
            map->SetDungeon(true);
            map->EnablePortal(true);
        }
    }
    // The portal set, VID markers and pending markers all belong to the old map.
    m_portalIDs.clear();
    m_vidMarkers.clear();
    m_pendingMarkers.clear();
}

void CPythonBackground::GlobalPositionToLocalPosition(int32_t& x, int32_t& y) const {
    // Example: with a base of 51200, a global x of 51300 becomes map x 100;
    // LocalPositionToGlobalPosition adds it back.
    x -= m_mapBaseX;
    y -= m_mapBaseY;
}

void CPythonBackground::LocalPositionToGlobalPosition(int32_t& x, int32_t& y) const {
    x += m_mapBaseX;
    y += m_mapBaseY;
}

// A null name is stored as an empty name.
void CPythonBackground::RegisterDungeonMapName(const char* name) { m_dungeonMapNames.insert(name ? name : ""); }

// ---------------------------------------------------------------------------------------------
// View distance and shadows

bool CPythonBackground::IsValidViewDistance(int32_t index, const char* caller) const {
    if (index >= 0 && index < NUM_DISTANCE_SET) return true;
    TraceError("CPythonBackground::%s: no view distance set %d", caller, index);
    return false;
}

void CPythonBackground::SetViewDistanceSet(int32_t index, float farClip) {
    if (!IsMapCreated()) return;
    if (!IsValidViewDistance(index, "SetViewDistanceSet")) return;
    m_viewDistanceSets[index] = MakeViewDistanceSet(farClip);
    // Changing the active set re-selects it so the new values reach the environment at once.
    if (index == m_viewDistanceNum) SelectViewDistanceNum(index);
}

void CPythonBackground::SelectViewDistanceNum(int32_t index) {
    if (!IsMapCreated()) return;
    if (!IsValidViewDistance(index, "SelectViewDistanceNum")) return;
    SEnvironmentData* environment = GetCurrentEnvironmentData();
    if (!environment) {
        TraceError("CPythonBackground::SelectViewDistanceNum(int eNum=%d) mc_pcurEnvironmentData is NULL", index);
        return;
    }
    // The index is remembered even for an environment that keeps its own fog.
    m_viewDistanceNum = index;
    // An environment that does not ask for it keeps its own fog and sky box.
    if (environment->reserved == 0) return;
    const SViewDistanceSet& set = m_viewDistanceSets[index];
    environment->fogNearDistance = set.fogStart;
    environment->fogFarDistance = set.fogEnd;
    environment->skyBoxScale = set.skyBoxScale;
    GetMapOutdoor()->SetSkyBox();
}

float CPythonBackground::GetFarClip() {
    if (!IsMapCreated()) return kMaplessFarClip;
    SViewDistanceSet& set = m_viewDistanceSets[m_viewDistanceNum];
    // A zero far clip is replaced by the default and written back, so this error is logged only
    // once per set.
    if (set.farClip == 0.0f) {
        TraceError("CPythonBackground::GetFarClip m_eViewDistanceNum=%d", m_viewDistanceNum);
        set.farClip = kDefaultFarClip;
    }
    return set.farClip;
}

void CPythonBackground::GetDistanceSetInfo(int32_t* index, float* fogStart, float* fogEnd, float* farClip) const {
    // Without a map, fixed values are reported instead of a set.
    if (!IsMapCreated()) {
        *index = DISTANCE4;
        *fogStart = 10000.0f;
        *fogEnd = 15000.0f;
        *farClip = kMaplessFarClip;
        return;
    }
    const SViewDistanceSet& set = m_viewDistanceSets[m_viewDistanceNum];
    *index = m_viewDistanceNum;
    *fogStart = set.fogStart;
    *fogEnd = set.fogEnd;
    *farClip = set.farClip;
}

bool CPythonBackground::SetShadowLevel(int32_t level) {
    CMapOutdoor* map = GetMapOutdoor();
    if (!map) return false;
    // An unchanged level does nothing; this is why Initialize resets the level for a new map.
    if (level == m_shadowLevel) return true;
    m_shadowLevel = level;
    // An out-of-range level is stored but changes nothing, and the call still reports success;
    // only in-range levels index the texture size table.
    if (level < SHADOW_NONE || level > SHADOW_ALL_MAX) return true;
    map->SetDrawShadow(level != SHADOW_NONE);
    // The ground level turns character shadows off and higher levels turn them on, while
    // SHADOW_NONE leaves that setting as it was.
    if (level == SHADOW_GROUND) map->SetDrawCharacterShadow(false);
    if (level >= SHADOW_GROUND_AND_SOLO) map->SetDrawCharacterShadow(true);
    map->SetShadowTextureSize(kShadowTextureSizes[level]);
    return true;
}

void CPythonBackground::RefreshShadowLevel() {
    if (CPythonSystem* system = CPythonSystem::InstancePtr()) SetShadowLevel(system->GetShadowLevel());
}

void CPythonBackground::CreateCharacterShadowTexture() {
    if (CMapOutdoor* map = GetMapOutdoor()) map->CreateCharacterShadowTexture();
}

void CPythonBackground::ReleaseCharacterShadowTexture() {
    if (CMapOutdoor* map = GetMapOutdoor()) map->ReleaseCharacterShadowTexture();
}

// ---------------------------------------------------------------------------------------------
// Parts of the map

bool CPythonBackground::SetVisiblePart(int32_t part, bool show) {
    CMapOutdoor* map = GetMapOutdoor();
    // The part is a bit index from 0 to 31; part 3 becomes mask 8. The unsigned shift keeps part
    // 31 well defined.
    if (!map || part < 0 || part >= 32) return false;
    map->SetVisiblePart(static_cast<int32_t>(1u << part), show);
    return true;
}

bool CPythonBackground::IsVisiblePart(int32_t part) const {
    const CMapOutdoor* map = GetMapOutdoor();
    if (!map || part < 0 || part >= 32) return false;
    return map->IsVisiblePart(static_cast<int32_t>(1u << part));
}

bool CPythonBackground::SetSplatLimit(int32_t count) {
    CMapOutdoor* map = GetMapOutdoor();
    if (!map) return false;
    map->SetSplatLimit(count);
    return true;
}

void CPythonBackground::VisibleGuildArea() {
    // Guild areas are only shown, hidden, registered or cleared on a ready map.
    if (!IsMapReady()) return;
    GetMapOutdoor()->VisibleMarkedArea();
    m_guildAreaVisible = true;
}

void CPythonBackground::DisableGuildArea() {
    if (!IsMapReady()) return;
    GetMapOutdoor()->DisableMarkedArea();
    m_guildAreaVisible = false;
}

void CPythonBackground::RegisterGuildArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!IsMapReady()) return;
    // The server sends global positions; the map marks map positions.
    GlobalPositionToLocalPosition(x1, y1);
    GlobalPositionToLocalPosition(x2, y2);
    GetMapOutdoor()->RegisterGuildArea(x1, y1, x2, y2);
}

void CPythonBackground::ClearGuildArea() {
    if (!IsMapReady()) return;
    GetMapOutdoor()->ClearGuildArea();
}

void CPythonBackground::SetXMasTree(int32_t level) {
    CMapOutdoor* map = GetMapOutdoor();
    if (!map) return;
    m_xmasTreeLevel = level;
    // The tree is removed on any other map, and at level 0.
    if (m_warpMapName != kXMasTreeMapName || level == 0) {
        map->DeleteXMasTree();
        return;
    }
    // Levels 1 to 3 choose rows 0 to 2; other values are clamped, so 5 chooses row 2 and -4
    // chooses row 0.
    const int32_t index = std::clamp(level - 1, 0, 2);
    map->SetXMasTree(kXMasTreeX, kXMasTreeY, kXMasTreeZ, kXMasTreeFiles[index][0], kXMasTreeFiles[index][1]);
}

void CPythonBackground::EnableSnow(bool on) {
    if (on)
        m_snow.Enable();
    else
        m_snow.Disable();
}

// ---------------------------------------------------------------------------------------------
// Markers

void CPythonBackground::CreateTargetEffect(uint32_t key, uint32_t vid) { m_vidMarkers.emplace(key, vid); }

void CPythonBackground::CreateTargetEffectAt(uint32_t key, int32_t x, int32_t y, const char* effectFileName) {
    CMapOutdoor* map = GetMapOutdoor();
    if (!map) return;
    int32_t baseX = 0, baseY = 0;
    map->GetBasePosition(&baseX, &baseY);
    // The x offset is taken from the base, while y is the base minus y, so y is flipped into the
    // map's convention.
    const int32_t localX = static_cast<int32_t>(static_cast<int64_t>(x) - baseX);
    const int32_t localY = static_cast<int32_t>(static_cast<int64_t>(baseY) - y);
    const float height = map->GetHeight(static_cast<float>(localX), static_cast<float>(localY));
    // No ground there yet: the marker waits for its sector.
    if (height == 0.0f) {
        // emplace keeps an earlier pending position under the same key.
        m_pendingMarkers.emplace(key, std::make_pair(localX, localY));
        return;
    }
    map->CreateSpecialEffect(key, static_cast<float>(localX), static_cast<float>(localY), height, effectFileName);
}

void CPythonBackground::CreateTargetEffectAtPosition(uint32_t key, int32_t x, int32_t y) {
    // A key that already follows a character is not turned into a fixed marker.
    if (m_vidMarkers.count(key)) return;
    CreateTargetEffectAt(key, x, y, kMarkerEffect);
}

void CPythonBackground::CreateReservedTargetEffectAtPosition(uint32_t key, int32_t x, int32_t y) {
    CreateTargetEffectAt(key, x, y, kReservedMarkerEffect);
}

void CPythonBackground::DeleteTargetEffect(uint32_t key) {
    // The key is dropped from both marker lists as well as from the map, whichever of them held
    // it.
    m_pendingMarkers.erase(key);
    m_vidMarkers.erase(key);
    if (CMapOutdoor* map = GetMapOutdoor()) map->DeleteSpecialEffect(key);
}

// ---------------------------------------------------------------------------------------------
// Per frame

void CPythonBackground::Update(float x, float y, float z) {
    if (!IsMapReady()) return;
    UpdateMap(x, y, z);
    UpdateAmbience(x, y, z);
    // The y is negated for the snow centre and the portal ray, as in the rest of the graphic
    // positions.
    const D3DXVECTOR3 position(x, -y, z);
    m_snow.SetCenterPosition(position);
    if (GetMapOutdoor()->IsPortalEnabled()) UpdatePortals(position);
    UpdateMarkers();
}

void CPythonBackground::UpdatePortals(const D3DXVECTOR3& position) {
    SpherePackFactory* tree = SphereTree();
    if (!tree) return;
    FGetPortalID portals;
    RangeTester<FGetPortalID> tester(&portals);
    // The ray goes straight up from the camera position; the portals of every object it meets are
    // collected.
    tree->RayTest(position, D3DXVECTOR3(0.0f, 0.0f, kPortalRayLength), &tester);
    // An unchanged set skips the portal rebuild.
    if (portals.ids == m_portalIDs) return;
    ClearPortal();
    for (int32_t id : portals.ids) AddShowingPortalID(id);
    RefreshPortal();
    m_portalIDs = std::move(portals.ids);
}

void CPythonBackground::UpdateMarkers() {
    CMapOutdoor* map = GetMapOutdoor();
    // Each VID marker follows its character while the character manager holds it.
    if (IAbstractCharacterManager* characters = IAbstractCharacterManager::InstancePtr()) {
        // Each VID marker is recreated every frame at its character's position, with y negated
        // back; a marker whose character is absent stays where it was.
        for (const auto& [key, vid] : m_vidMarkers) {
            CInstanceBase* instance = characters->GetInstancePtr(vid);
            if (!instance) continue;
            const D3DXVECTOR3 position = instance->GetPixelPosition();
            map->CreateSpecialEffect(key, position.x, -position.y, position.z, kMarkerEffect);
        }
    }
    // Pending markers are retried each frame until their ground has a height; erase hands back the
    // next entry.
    for (auto it = m_pendingMarkers.begin(); it != m_pendingMarkers.end();) {
        const float x = static_cast<float>(it->second.first), y = static_cast<float>(it->second.second);
        const float height = map->GetHeight(x, y);
        if (height == 0.0f) {
            ++it;
            continue;
        }
        map->CreateSpecialEffect(it->first, x, y, height, kMarkerEffect);
        it = m_pendingMarkers.erase(it);
    }
}

// Two passes run over the same bounding sphere, taken before any adjustment. If the first pass
// moves the character out of nothing, the result is false. If the second still finds a contact,
// movement is blocked and the result is true; otherwise the character heads for its destination
// and the result is false.
bool CPythonBackground::CheckAdvancing(CInstanceBase& instance) {
    if (!IsMapReady()) return false;
    SpherePackFactory* tree = SphereTree();
    if (!tree) return false;
    D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    instance.GetGraphicThingInstanceRef().GetBoundingSphere(centre, radius);

    CollisionAdjustChecker adjust;
    adjust.instance = &instance;
    RangeTester<CollisionAdjustChecker> adjustTester(&adjust);
    tree->RangeTest(centre, radius, &adjustTester);
    if (!adjust.adjusted) return false;

    CollisionChecker check;
    check.instance = &instance;
    RangeTester<CollisionChecker> checkTester(&check);
    tree->RangeTest(centre, radius, &checkTester);
    if (check.touching) {
        instance.BlockMovement();
        return true;
    }
    instance.MoveToDestPixelPosition(instance.GetGraphicThingInstanceRef().GetDestinationPixelPositionRef());
    return false;
}

// ---------------------------------------------------------------------------------------------
// Rendering

void CPythonBackground::Render() {
    if (!IsMapReady()) return;
    // The snow is advanced here, once per rendered frame.
    m_snow.Update();
    CMapOutdoor* map = GetMapOutdoor();
    map->Render();
    if (m_guildAreaVisible) map->RenderMarkedArea();
}

void CPythonBackground::RenderSnow() { m_snow.Render(); }

void CPythonBackground::RenderPCBlocker() {
    if (IsMapReady()) GetMapOutdoor()->RenderPCBlocker();
}

void CPythonBackground::RenderCollision() {
    if (IsMapReady()) GetMapOutdoor()->RenderCollision();
}

void CPythonBackground::RenderSky() {
    if (IsMapReady()) GetMapOutdoor()->RenderSky();
}

void CPythonBackground::RenderCloud() {
    if (IsMapReady()) GetMapOutdoor()->RenderCloud();
}

void CPythonBackground::RenderWater() {
    if (IsMapReady()) GetMapOutdoor()->RenderWater();
}

void CPythonBackground::RenderEffect() {
    if (IsMapReady()) GetMapOutdoor()->RenderEffect();
}

void CPythonBackground::RenderBeforeLensFlare() {
    if (IsMapReady()) GetMapOutdoor()->RenderBeforeLensFlare();
}

void CPythonBackground::RenderAfterLensFlare() {
    if (IsMapReady()) GetMapOutdoor()->RenderAfterLensFlare();
}

void CPythonBackground::RenderCharacterShadowToTexture() {
    if (CGraphicBase::IsShadowTextureDisabled || !IsMapReady()) return;
    // The time is measured even when the level draws no character shadows.
    const uint32_t start = GetAppMilliseconds();
    if (m_shadowLevel >= SHADOW_GROUND_AND_SOLO && m_shadowLevel <= SHADOW_ALL_MAX) {
        CStateManager* states = CStateManager::InstancePtr();
        D3DXMATRIX world;
        // The world transform is saved and restored around the shadow pass.
        if (states) states->GetTransform(D3DTS_WORLD, &world);
        CMapOutdoor* map = GetMapOutdoor();
        CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr();
        if (map->BeginRenderCharacterShadowToTexture() && characters) {
            if (m_shadowLevel == SHADOW_GROUND_AND_SOLO)
                characters->RenderShadowMainInstance();
            else
                characters->RenderShadowAllInstances();
        }
        // The end call runs even when the begin call or the character manager fails.
        map->EndRenderCharacterShadowToTexture();
        if (states) states->SetTransform(D3DTS_WORLD, &world);
    }
    m_renderShadowTime = static_cast<int32_t>(GetAppMilliseconds() - start);
}

void CPythonBackground::SetCharacterDirLight() {
    if (!IsMapReady()) return;
    const SEnvironmentData* environment = GetCurrentEnvironmentData();
    CStateManager* states = CStateManager::InstancePtr();
    if (environment && states) states->SetLight(0, &environment->lights[SEnvironmentData::LIGHT_CHARACTER]);
}

void CPythonBackground::SetBackgroundDirLight() {
    if (!IsMapReady()) return;
    const SEnvironmentData* environment = GetCurrentEnvironmentData();
    CStateManager* states = CStateManager::InstancePtr();
    if (environment && states) states->SetLight(0, &environment->lights[SEnvironmentData::LIGHT_BACKGROUND]);
}

// ---------------------------------------------------------------------------------------------
// Picking

bool CPythonBackground::GetPickingPoint(D3DXVECTOR3* point) {
    CMapOutdoor* map = GetMapOutdoor();
    return map && map->GetPickingPoint(point);
}

bool CPythonBackground::GetPickingPointWithRay(const SRay& ray, D3DXVECTOR3* point) {
    CMapOutdoor* map = GetMapOutdoor();
    return map && map->GetPickingPointWithRay(ray, point);
}
