/*
 * Holds one map area: Load clears it, reads the object and ambience data from a folder and builds
 * pooled instances (trees, buildings, dungeon blocks, ambiences, attribute instances, effects),
 * with m_objectData[i] describing m_objectInstances[i]. RefreshPortal rebuilds the tree, building
 * and dungeon-block lists from those instances, filtered by the portals being shown, and those
 * lists are what Update, the render methods and the collectors walk. Effects are keyed by the
 * instance's effectInstanceIndex and are destroyed through the effect manager when they die or
 * when the area is cleared. Clear, reached from Load, Delete and the destructor, returns every
 * instance to its pool.
 */
#include "world/map/Area.h"

#include <algorithm>

#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "world/map/DungeonBlock.h"
#include "world/map/PropertyManager.h"
#include "world/map/SpeedTreeForestDirectX8.h"
#include "world/map/SpeedTreeWrapper.h"

// Static pools shared by every area; FreeInstancePools destroys them all.
CDynamicPool<CArea> CArea::ms_areaPool;
CDynamicPool<CArea::SObjectInstance> CArea::ms_objectInstancePool;
CDynamicPool<CArea::SAmbienceInstance> CArea::ms_ambienceInstancePool;
CDynamicPool<CAttributeInstance> CArea::ms_attributeInstancePool;

namespace {

// Every area's live effects, sorted and drawn each frame; one list reused by all.
std::vector<CEffectInstance*> g_effectDrawList;

}  // namespace

// --- Pools -------------------------------------------------------------------------------------

CArea* CArea::New() { return ms_areaPool.Alloc(); }

// Null is ignored. Clearing before Free hands the area's instances back to their pools, so an area
// reused from the pool starts empty.
void CArea::Delete(CArea* area) {
    if (!area) return;
    area->Clear();
    ms_areaPool.Free(area);
}

// The area pool is destroyed first, then the object and ambience pools, the dungeon-block system,
// and the attribute-instance pool last.
void CArea::FreeInstancePools() {
    ms_areaPool.Destroy();
    ms_objectInstancePool.Destroy();
    ms_ambienceInstancePool.Destroy();
    CDungeonBlock::DestroySystem();
    ms_attributeInstancePool.Destroy();
}

size_t CArea::GetAreaPoolObjectCount() { return ms_areaPool.GetObjectCount(); }

size_t CArea::GetAttributeInstancePoolObjectCount() { return ms_attributeInstancePool.GetObjectCount(); }

CArea::CArea() = default;

CArea::~CArea() { Clear(); }

// UINT32_MAX and −1 mark no effect; the pointers are only forgotten here, freeing is done by
// ClearObjectInstance.
void CArea::SObjectInstance::Reset() {
    type = PROPERTY_TYPE_NONE;
    attributeInstance = nullptr;
    tree = nullptr;
    shadowFlag = 0;
    building = nullptr;
    effectId = UINT32_MAX;
    effectInstanceIndex = -1;
    ambience = nullptr;
    dungeonBlock = nullptr;
}

void CArea::SetCoordinate(uint16_t x, uint16_t y) {
    m_x = x;
    m_y = y;
}

// Either out-parameter may be null; that one is skipped.
void CArea::GetCoordinate(uint16_t* x, uint16_t* y) const {
    if (x) *x = m_x;
    if (y) *y = m_y;
}

bool CArea::GetObjectDataPointer(uint32_t index, const SObjectData** data) const {
    // An index out of range or a null out-parameter returns false and leaves *data untouched.
    if (index >= m_objectData.size() || !data) return false;
    *data = &m_objectData[index];
    return true;
}

bool CArea::GetObjectInstancePointer(uint32_t index, const SObjectInstance** instance) const {
    if (index >= m_objectInstances.size() || !instance) return false;
    *instance = m_objectInstances[index];
    return true;
}

// --- Loading (AreaFiles.cpp reads the files) ------------------------------------------------------

bool CArea::Load(const char* folderPath) {
    // Clearing first keeps a reload from stacking new instances on old ones. A null folder becomes
    // "", so the file names are used as they are, and the method returns true whatever the reads
    // did.
    Clear();
    const std::string folder = folderPath ? folderPath : "";
    __LoadObject((folder + kObjectFileName).c_str());
    __LoadAmbience((folder + kAmbienceFileName).c_str());
    BuildInstances();
    return true;
}

void CArea::Clear() {
    // Instances are freed before the lists are cleared, because the tree, building, block and
    // ambience lists point into them.
    for (SObjectInstance* instance : m_objectInstances) {
        ClearObjectInstance(*instance);
        ms_objectInstancePool.Free(instance);
    }
    m_objectInstances.clear();
    m_objectData.clear();
    m_trees.clear();
    m_buildings.clear();
    m_dungeonBlocks.clear();
    m_animatedBuildings.clear();
    m_shadowBuildings.clear();
    m_ambiences.clear();

    // ClearObjectInstance has already removed every effect it found by index; this destroys any
    // left over. If there is no effect manager, the pointers are only dropped.
    CEffectManager* effects = CEffectManager::InstancePtr();
    for (const auto& [index, effect] : m_effectInstances)
        if (effects) effects->DestroyUnregisteredEffectInstance(effect);
    m_effectInstances.clear();

    m_portalFlag = 0;
    m_showingPortals.clear();
}

void CArea::ClearObjectInstance(SObjectInstance& instance) {
    // effectInstanceIndex is looked up in the map, so an index of −1 or one already removed just
    // finds nothing.
    const auto effect = m_effectInstances.find(instance.effectInstanceIndex);
    if (effect != m_effectInstances.end()) {
        if (CEffectManager* effects = CEffectManager::InstancePtr())
            effects->DestroyUnregisteredEffectInstance(effect->second);
        m_effectInstances.erase(effect);
    }
    instance.effectInstanceIndex = -1;

    if (instance.attributeInstance) {
        instance.attributeInstance->Clear();
        ms_attributeInstancePool.Free(instance.attributeInstance);
    }
    // The tree is cleared first and then handed back to the forest, if the forest exists; without
    // it the tree pointer is only reset.
    if (instance.tree) {
        instance.tree->Clear();
        if (CSpeedTreeForestDirectX8* forest = CSpeedTreeForestDirectX8::InstancePtr())
            forest->DeleteInstance(instance.tree);
    }
    // The building and the block let go of the attribute instance above as they are cleared.
    CGraphicThingInstance::Delete(instance.building);
    if (instance.ambience) {
        instance.ambience->Reset();
        ms_ambienceInstancePool.Free(instance.ambience);
    }
    CDungeonBlock::Delete(instance.dungeonBlock);
    instance.Reset();
}

// --- Per frame ---------------------------------------------------------------------------------

void CArea::Update() {
    // Only shown buildings refresh their LOD level. The qualified call runs
    // CGraphicObjectInstance's Update directly, bypassing any override in the derived class, for
    // the animated buildings.
    for (CGraphicThingInstance* building : m_buildings)
        if (building->IsShow()) building->UpdateLODLevel();
    for (CGraphicThingInstance* building : m_animatedBuildings) building->CGraphicObjectInstance::Update();
}

void CArea::UpdateAmbience(float x, float y, float z) {
    // Ambiences with a range of 0 are never updated.
    for (SAmbienceInstance* ambience : m_ambiences)
        if (ambience->range != 0) ambience->Update(x, y, z);
}

void CArea::RenderEffect() {
    // Each effect is updated before its liveness is checked. A dead one is erased before it is
    // destroyed, so the map never holds a freed pointer.
    for (auto entry = m_effectInstances.begin(); entry != m_effectInstances.end();) {
        CEffectInstance* effect = entry->second;
        effect->Update();
        if (effect->IsAlive()) {
            ++entry;
            continue;
        }
        entry = m_effectInstances.erase(entry);
        if (CEffectManager* effects = CEffectManager::InstancePtr()) effects->DestroyUnregisteredEffectInstance(effect);
    }
    g_effectDrawList.clear();
    for (const auto& [index, effect] : m_effectInstances) g_effectDrawList.push_back(effect);
    // The stable sort orders by CEffectInstance's operator<, and effects that compare equal keep
    // the map's key order.
    std::stable_sort(g_effectDrawList.begin(), g_effectDrawList.end(),
                     [](const CEffectInstance* a, const CEffectInstance* b) { return *a < *b; });
    for (CEffectInstance* effect : g_effectDrawList) effect->Render();
}

void CArea::RenderDungeon() {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;
    // Stage 0 takes colour and alpha from its texture, and stage 1 multiplies its own texture into
    // that result. Stage 1 is disabled again afterwards so later draws do not inherit the
    // modulation.
    states->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    states->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    states->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    states->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    states->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    for (CDungeonBlock* block : m_dungeonBlocks) block->Render();
    states->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    states->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void CArea::RenderCollision() {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states) return;
    // Both texture stages are unbound and the saved states are restored in reverse order. Lighting
    // is then forced TRUE whatever value was restored.
    states->SetTexture(0, nullptr);
    states->SetTexture(1, nullptr);
    states->SaveRenderState(D3DRS_LIGHTING, FALSE);
    states->SaveRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    states->SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    states->SaveRenderState(D3DRS_TEXTUREFACTOR, 0xff000000);
    const auto renderShapes = [](const CGraphicObjectInstance& object) {
        for (uint32_t i = 0; i < object.GetCollisionInstanceCount(); ++i) object.GetCollisionInstance(i)->Render();
    };
    for (CSpeedTreeWrapper* tree : m_trees) renderShapes(*tree);
    for (CGraphicThingInstance* building : m_buildings) renderShapes(*building);
    for (CDungeonBlock* block : m_dungeonBlocks) renderShapes(*block);
    states->RestoreRenderState(D3DRS_TEXTUREFACTOR);
    states->RestoreRenderState(D3DRS_CULLMODE);
    states->RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    states->RestoreRenderState(D3DRS_LIGHTING);
    states->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void CArea::CollectRenderObject(std::vector<CGraphicObjectInstance*>& objects) const {
    // HaveBlendThing splits the shown buildings, so each one goes to exactly one of this list or
    // CollectBlendRenderObject's.
    for (CGraphicThingInstance* building : m_buildings)
        if (building->IsShow() && !building->HaveBlendThing()) objects.push_back(building);
}

void CArea::CollectBlendRenderObject(std::vector<CGraphicObjectInstance*>& objects) const {
    for (CGraphicThingInstance* building : m_buildings)
        if (building->IsShow() && building->HaveBlendThing()) objects.push_back(building);
}

// --- Portals -------------------------------------------------------------------------------------

bool CArea::IsVisibleThroughPortals(const SObjectData& data) const {
    // The id list ends at the first 0. The object is visible if any earlier id is among the
    // showing portals.
    for (uint8_t id : data.portalIds) {
        if (id == 0) break;
        if (m_showingPortals.count(id)) return true;
    }
    return false;
}

void CArea::RefreshPortal() {
    m_trees.clear();
    m_buildings.clear();
    m_dungeonBlocks.clear();
    for (size_t i = 0; i < m_objectInstances.size(); ++i) {
        const SObjectInstance& instance = *m_objectInstances[i];
        // A portal flag of 0 turns the filter off, and every built instance is listed. An instance
        // is listed only if its type matches and the matching pointer is set.
        if (m_portalFlag != 0 && !IsVisibleThroughPortals(m_objectData[i])) continue;
        if (instance.type == PROPERTY_TYPE_TREE && instance.tree) m_trees.push_back(instance.tree);
        if (instance.type == PROPERTY_TYPE_BUILDING && instance.building) m_buildings.push_back(instance.building);
        if (instance.type == PROPERTY_TYPE_DUNGEON_BLOCK && instance.dungeonBlock)
            m_dungeonBlocks.push_back(instance.dungeonBlock);
    }
}
