// Turning the area's object data into trees, buildings, effects, ambience sounds and dungeon
// blocks, and the draw lists made of them.
#include <algorithm>
#include <cstdio>

#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/base/ReferenceObject.h"
#include "engine/base/ResourceManager.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "engine/graphics/AttributeData.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "world/map/Area.h"
#include "world/map/DungeonBlock.h"
#include "world/map/PropertyManager.h"
#include "world/map/SpeedTreeForestDirectX8.h"
#include "world/map/SpeedTreeWrapper.h"

namespace {

// Pi over 180. Only the effect matrix converts to radians; buildings and blocks pass their degrees
// straight to SetRotation.
constexpr float kRadiansPerDegree = 0.017453292f;
// Coarser levels of a building model: "<model>_lod_01.gr2" to "_lod_03.gr2".
constexpr int kMaxLevelOfDetail = 3;

// The model file's resource when it is one; no reference taken.
CGraphicThing* GetThing(const std::string& fileName) {
    // Returns null when there is no resource manager, no resource by that name, or the resource is
    // of another type.
    CResourceManager* resources = CResourceManager::InstancePtr();
    CResource* resource = resources ? resources->GetResourcePointer(fileName.c_str()) : nullptr;
    if (!resource || !resource->IsType(CGraphicThing::Type())) return nullptr;
    return static_cast<CGraphicThing*>(resource);
}

// Each nonzero slot is set under its own slot index. Zero slots are skipped and the loop goes on
// to the next slot.
void SetPortals(CGraphicObjectInstance& object, const SObjectData& data) {
    for (uint32_t i = 0; i < SObjectData::kPortalCount; ++i)
        if (data.portalIds[i] != 0) object.SetPortal(i, data.portalIds[i]);
}

// Lowercasing makes "/Dungeon/" match too. Either separator style is matched, but a mix of the two
// is not.
bool IsDungeonFile(const std::string& fileName) {
    std::string lowered = fileName;
    ToLowerString(lowered);
    return lowered.find("/dungeon/") != std::string::npos || lowered.find("\\dungeon\\") != std::string::npos;
}

// The box around the building's model (its own space), as an oriented box record. The record
// keeps no rotation of its own: the world matrix it is placed by already turns it with the
// building. False when the building has no model part to measure.
bool MakeDummyCollisionBox(const CGraphicThingInstance& building, SCollisionShapeData& box) {
    D3DXVECTOR3 min, max;
    building.GetBoundBox(&min, &max);
    // An inverted box (min above max) means nothing was measured, so no box is made.
    if (min.x > max.x || min.y > max.y || min.z > max.z) return false;
    box.type = SCollisionShapeData::TYPE_OBB;
    std::snprintf(box.name, sizeof(box.name), "%s", CArea::kDummyCollisionName);
    // Example: min (-2, 0, -1) and max (2, 4, 1) give a centre (0, 2, 0) and half-extents (2, 2,
    // 1).
    box.position = (min + max) * 0.5f;
    box.dimensions = (max - min) * 0.5f;
    return true;
}

// Collision shapes and height data of a building or block from its attribute instance.
void ApplyAttributeInstance(CGraphicObjectInstance& object, CAttributeInstance* attribute) {
    if (!attribute) return;
    // The object must already be transformed: the height data is moved by its current transform
    // before it is registered.
    object.UpdateCollisionData(&attribute->GetAttributeData()->GetCollisionData());
    attribute->TransformHeightData(object.GetTransform());
    object.UpdateHeightInstance(attribute);
}

}  // namespace

void CArea::BuildInstances() {
    // The sort groups entries of the same property and reorders m_objectData itself. Because one
    // instance is pushed per entry, afterwards instance i matches entry i.
    std::sort(m_objectData.begin(), m_objectData.end(),
              [](const SObjectData& a, const SObjectData& b) { return a.crc < b.crc; });
    const CPropertyManager* properties = CPropertyManager::InstancePtr();
    m_objectInstances.reserve(m_objectData.size());
    for (const SObjectData& data : m_objectData) {
        SObjectInstance* instance = ms_objectInstancePool.Alloc();
        instance->Reset();
        m_objectInstances.push_back(instance);
        CProperty* property = nullptr;
        // An entry whose property is unknown keeps its reset instance of type none, which keeps
        // the two lists aligned.
        if (properties && properties->Get(data.crc, &property)) BuildObjectInstance(data, *property, *instance);
    }
    RefreshDrawLists();
}

void CArea::BuildObjectInstance(const SObjectData& data, const CProperty& property, SObjectInstance& instance) {
    std::string typeName;
    // A property without a PropertyType string builds nothing.
    if (!property.GetString("PropertyType", typeName)) return;
    switch (GetPropertyType(typeName)) {
        case PROPERTY_TYPE_TREE:
            SetTree(data, property, instance);
            break;
        case PROPERTY_TYPE_BUILDING:
            SetBuilding(data, property, instance);
            break;
        case PROPERTY_TYPE_EFFECT:
            SetEffect(data, property, instance);
            break;
        case PROPERTY_TYPE_AMBIENCE:
            SetAmbience(data, property, instance);
            break;
        case PROPERTY_TYPE_DUNGEON_BLOCK:
            SetDungeonBlock(data, property, instance);
            break;
        case PROPERTY_TYPE_NONE:
            break;
    }
}

void CArea::SetTree(const SObjectData& data, const CProperty& property, SObjectInstance& instance) {
    std::string treeFile;
    if (!property.GetString("TreeFile", treeFile)) return;
    CSpeedTreeForestDirectX8* forest = CSpeedTreeForestDirectX8::InstancePtr();
    if (!forest) return;
    // The result is not checked here; RefreshDrawLists skips a tree instance whose pointer is
    // null.
    instance.tree = forest->CreateInstance(data.position.x, data.position.y, data.position.z + data.heightBias,
                                           data.crc, treeFile.c_str());
    instance.type = PROPERTY_TYPE_TREE;
}

void CArea::SetBuilding(const SObjectData& data, const CProperty& property, SObjectInstance& instance) {
    SPropertyBuilding record;
    if (!PropertyToBuilding(property, record)) return;
    // Held while the building is set up; the building keeps its own references.
    CReferencePointer<CGraphicThing> thing(GetThing(record.fileName));
    // A missing or empty model file leaves the instance as type none, with no building.
    if (thing.IsNull() || thing->IsEmpty()) return;

    instance.type = PROPERTY_TYPE_BUILDING;
    CGraphicThingInstance* building = CGraphicThingInstance::New();
    instance.building = building;
    building->Initialize();
    const int32_t modelCount = thing->GetModelCount();
    building->ReserveModelThing(modelCount);
    building->ReserveModelInstance(modelCount);
    // The base model is level 0 of thing slot 0; the levels of detail are appended after it.
    building->RegisterModelThing(0, thing.GetPointer());
    SetPortals(*building, data);

    CResourceManager& resources = CResourceManager::Instance();
    const std::string base = RemoveFileExtension(record.fileName);
    // Example: for "house.gr2" this tries "house_lod_01.gr2", then "_02" and "_03". The loop stops
    // at the first name that is missing or is not a model, so a missing "_02" means "_03" is never
    // tried.
    for (int level = 1; level <= kMaxLevelOfDetail; ++level) {
        char suffix[32];  // room for any int, so the compiler can prove no truncation
        std::snprintf(suffix, sizeof(suffix), "_lod_%.2d.gr2", level);
        const std::string lodName = base + suffix;
        if (!resources.IsFileExist(lodName.c_str())) break;
        CGraphicThing* lod = GetThing(lodName);
        if (!lod) break;
        building->AppendModelThing(0, lod);
    }
    // Each model index of the instance is bound to the model with the same index in thing slot 0.
    for (int32_t model = 0; model < modelCount; ++model) building->SetModelInstance(model, 0, model);
    // Only a thing with motions gets a motion thing; HasMotionThing later puts the building on the
    // animated list.
    if (thing->GetMotionCount() > 0) building->RegisterMotionThing(0, thing.GetPointer());

    building->SetPosition(data.position.x, data.position.y, data.position.z + data.heightBias);
    building->SetRotation(data.rotation[0], data.rotation[1], data.rotation[2]);
    // The building is transformed before its bounding sphere is registered and before its
    // attribute data is attached.
    building->Transform();
    instance.shadowFlag = record.shadowFlag;
    building->RegisterBoundingSphere();
    AttachAttributeData(record.attributeDataFileName, building, instance);
}

void CArea::SetEffect(const SObjectData& data, const CProperty& property, SObjectInstance& instance) {
    SPropertyEffect record;
    if (!PropertyToEffect(property, record)) return;
    instance.type = PROPERTY_TYPE_EFFECT;
    // The effect service keys its data by the normalised name, whatever separators the
    // property file used.
    std::string normalized;
    NormalizePathCopy(record.fileName, normalized);
    instance.effectId = GetCaseCRC32(normalized.data(), normalized.size());

    CEffectManager* effects = CEffectManager::InstancePtr();
    CEffectData* effectData = nullptr;
    // A known effect is not registered again. Registration is tried only when the lookup fails,
    // and an error follows when there is no effect manager or registration also fails.
    if (!effects || (!effects->GetEffectData(instance.effectId, &effectData) &&
                     !effects->RegisterEffect(record.fileName.c_str(), false, false))) {
        // The instance keeps the effect type but has id -1 and no effect instance.
        instance.effectId = UINT32_MAX;
        TraceError("CArea::SetEffect effect register error %s\n", record.fileName.c_str());
        return;
    }
    CEffectInstance* effect = nullptr;
    effects->CreateUnregisteredEffectInstance(instance.effectId, &effect);
    if (!effect) return;
    D3DXMATRIX matrix;
    // The world matrix is yaw, pitch and roll in radians, with the position written into the
    // translation row.
    D3DXMatrixRotationYawPitchRoll(&matrix, data.rotation[0] * kRadiansPerDegree, data.rotation[1] * kRadiansPerDegree,
                                   data.rotation[2] * kRadiansPerDegree);
    matrix._41 = data.position.x;
    matrix._42 = data.position.y;
    matrix._43 = data.position.z + data.heightBias;
    effect->SetGlobalMatrix(matrix);
    // Keys are the map's size before the insert, so the first effect built gets 0, the next 1, and
    // so on.
    const int32_t index = static_cast<int32_t>(m_effectInstances.size());
    m_effectInstances.emplace(index, effect);
    instance.effectInstanceIndex = index;
}

void CArea::SetAmbience(const SObjectData& data, const CProperty& property, SObjectInstance& instance) {
    // The ambience is attached before the property is converted, so a failed conversion leaves a
    // pooled ambience on an instance of type none.
    SAmbienceInstance* ambience = ms_ambienceInstancePool.Alloc();
    ambience->Reset();
    instance.ambience = ambience;
    if (!PropertyToAmbience(property, ambience->property)) return;
    instance.type = PROPERTY_TYPE_AMBIENCE;
    ambience->x = data.position.x;
    ambience->y = data.position.y;
    ambience->z = data.position.z + data.heightBias;
    ambience->range = data.range;
    ambience->maxVolumeAreaPercentage = data.maxVolumeAreaPercentage;
    // An unrecognised play type leaves the instance silent.
    ambience->SetPlayMode(ambience->property.playType);
}

void CArea::SetDungeonBlock(const SObjectData& data, const CProperty& property, SObjectInstance& instance) {
    SPropertyDungeonBlock record;
    if (!PropertyToDungeonBlock(property, record)) return;
    instance.type = PROPERTY_TYPE_DUNGEON_BLOCK;
    CDungeonBlock* block = CDungeonBlock::New();
    instance.dungeonBlock = block;
    // The block is loaded, placed and updated before its bounding sphere is built from it.
    block->Load(record.fileName.c_str());
    block->SetPosition(data.position.x, data.position.y, data.position.z + data.heightBias);
    block->SetRotation(data.rotation[0], data.rotation[1], data.rotation[2]);
    block->Update();
    block->BuildBoundingSphere();
    block->RegisterBoundingSphere();
    SetPortals(*block, data);
    // A null building means a block never gets the dummy collision box.
    AttachAttributeData(record.attributeDataFileName, nullptr, instance);
}

void CArea::AttachAttributeData(const std::string& fileName, CGraphicThingInstance* building,
                                SObjectInstance& instance) {
    CResourceManager& resources = CResourceManager::Instance();
    // Whether the file is on disk is checked on its own, apart from getting the resource pointer.
    // Only a file missing from disk can lead to the dummy box.
    const bool exists = resources.IsFileExist(fileName.c_str());
    CResource* resource = resources.GetResourcePointer(fileName.c_str());
    if (!resource || !resource->IsType(CAttributeData::Type())) return;
    auto* data = static_cast<CAttributeData*>(resource);
    CAttributeInstance* attribute = ms_attributeInstancePool.Alloc();
    attribute->SetAttributeData(data);

    // A building without attribute data still blocks: a box round its model, added to the
    // shared data, so every later building of the same file finds it there.
    SCollisionShapeData box;
    // The box is added only when there is no file on disk, the data is empty, a building was
    // given, the path is not a dungeon path and the model has a measurable box.
    if (!exists && data->IsEmpty() && building && !IsDungeonFile(fileName) && MakeDummyCollisionBox(*building, box))
        data->AddCollisionData(box);

    // The instance keeps the attribute only when the data has something in it. Otherwise the
    // attribute is cleared and goes back to the pool, so an existing but empty file attaches
    // nothing.
    if (!data->IsEmpty()) {
        instance.attributeInstance = attribute;
        return;
    }
    attribute->Clear();
    ms_attributeInstancePool.Free(attribute);
}

void CArea::RefreshDrawLists() {
    m_trees.clear();
    m_buildings.clear();
    m_dungeonBlocks.clear();
    m_animatedBuildings.clear();
    m_shadowBuildings.clear();
    m_ambiences.clear();
    // All six lists were emptied first, so every call rebuilds them from the instances alone.
    // Effects are not listed here; they stay in the effect map.
    for (SObjectInstance* instance : m_objectInstances) {
        switch (instance->type) {
            case PROPERTY_TYPE_TREE:
                if (!instance->tree) break;
                m_trees.push_back(instance->tree);
                instance->tree->UpdateBoundingSphere();
                instance->tree->UpdateCollisionData(nullptr);
                break;
            case PROPERTY_TYPE_BUILDING: {
                // No null check is needed: SetBuilding gives an instance the building type only
                // when it also creates the building.
                CGraphicThingInstance* building = instance->building;
                // The building is updated, transformed, shown and deformed before its spheres are
                // refreshed and its attribute data applied. The spheres of both the derived class
                // and the base class are refreshed.
                building->Update();
                building->Transform();
                building->Show();
                building->Deform();
                m_buildings.push_back(building);
                building->UpdateBoundingSphere();
                building->CGraphicObjectInstance::UpdateBoundingSphere();
                if (building->HasMotionThing()) {
                    m_animatedBuildings.push_back(building);
                    // Each animated building starts motion 0 here.
                    building->SetMotion(0, 0.0f, 0, 1.0f);
                }
                if (instance->shadowFlag != 0) m_shadowBuildings.push_back(building);
                ApplyAttributeInstance(*building, instance->attributeInstance);
                break;
            }
            case PROPERTY_TYPE_AMBIENCE:
                m_ambiences.push_back(instance->ambience);
                break;
            // SetDungeonBlock sets the type and creates the block together, so the block pointer
            // is never null here.
            case PROPERTY_TYPE_DUNGEON_BLOCK: {
                CDungeonBlock* block = instance->dungeonBlock;
                block->Transform();
                block->Deform();
                block->UpdateBoundingSphere();
                m_dungeonBlocks.push_back(block);
                ApplyAttributeInstance(*block, instance->attributeInstance);
                break;
            }
            case PROPERTY_TYPE_EFFECT:
            case PROPERTY_TYPE_NONE:
                break;
        }
    }
}
