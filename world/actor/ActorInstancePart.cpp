// Dressing the actor from its race: the body shape with its levels of detail and skins, hair,
// the item parts with weapons on their bones and their traces, the sash, the guild symbol and
// the specular modes, the tree that stands in for the model of tree races, and the race height.
#include <cstdio>
#include <string>

#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/base/ReferenceObject.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/model/GraphicThing.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/ActorTreeForest.h"
#include "world/actor/ItemData.h"
#include "world/actor/ItemManager.h"
#include "world/actor/RaceManager.h"
#include "world/actor/WeaponTrace.h"

namespace {

// Item types and weapon sub-types as the item table carries them.
constexpr uint8_t kItemTypeRod = 13;
// Item type of picks; with rods these go on the tool bone for race 8.
constexpr uint8_t kItemTypePick = 24;
// Item type of costumes, whose weapon type is read from a value slot rather than the sub-type.
constexpr uint8_t kItemTypeCostume = 28;
// Index of the value slot in which a costume item carries its weapon type.
constexpr uint8_t kCostumeWeaponValue = 3;

// Weapon sub-types; only their values matter to the hand and trace tests below.
enum EWeaponType : uint32_t {
    WEAPON_SWORD = 0,
    WEAPON_DAGGER = 1,
    WEAPON_BOW = 2,
    WEAPON_TWO_HANDED = 3,
    WEAPON_BELL = 4,
    WEAPON_FAN = 5,
    WEAPON_ARROW = 6,
    WEAPON_UNLIMITED_ARROW = 7,
    WEAPON_MOUNT_SPEAR = 8,
    WEAPON_CLAW = 9,
};

// The race whose rods and picks hang on their own bone.
constexpr uint32_t kRaceWithToolBone = 8;
// The bone rods and picks of race 8 are attached to instead of the weapon part's usual bone.
constexpr const char* kToolBoneName = "equip_right";
// The bone on the main part that the sash model is attached to.
constexpr const char* kSashBoneName = "Bip01 Spine2";
// Level-of-detail files are tried as _lod_01 up to _lod_03.
constexpr uint32_t kMaxLevelOfDetail = 3;

// Every weapon type but the bow gets a model in the right hand.
bool HasRightHandModel(uint32_t weaponType) { return weaponType != WEAPON_BOW; }

// Daggers, bows and claws always get a left-hand model; fans get one only while riding. So a bow
// is carried in the left hand only.
bool HasLeftHandModel(uint32_t weaponType, bool riding) {
    return weaponType == WEAPON_DAGGER || weaponType == WEAPON_BOW || weaponType == WEAPON_CLAW ||
           (weaponType == WEAPON_FAN && riding);
}

// Bows, bells and fans get no weapon trace; every other type does.
bool HasTrace(uint32_t weaponType) {
    return weaponType != WEAPON_BOW && weaponType != WEAPON_BELL && weaponType != WEAPON_FAN;
}

// The resource of the file when it exists in the packs and the manager makes that class.
template <typename T>
T* FindFile(const std::string& fileName) {
    CResourceManager* resources = CResourceManager::InstancePtr();
    // Null for a missing manager, an empty name or a file absent from the packs.
    if (!resources || fileName.empty() || !resources->IsFileExist(fileName.c_str())) return nullptr;
    CResource* resource = resources->GetResourcePointer(fileName.c_str());
    // The type is checked before the cast, so a resource of another class yields null rather than
    // a wrong pointer.
    return resource && resource->IsType(T::Type()) ? static_cast<T*>(resource) : nullptr;
}

// The file's resource when it exists and its contents load.
template <typename T>
T* LoadFile(const std::string& fileName) {
    T* resource = FindFile<T>(fileName);
    if (!resource) return nullptr;
    // The reference lives only until this function returns; the caller gets a bare pointer.
    CReferencePointer<T> loaded(resource);
    return resource->IsEmpty() ? nullptr : resource;
}

// Example: "pc/warrior.gr2" gives "pc/warrior", while "data/a.b/model" is returned whole because
// its last dot lies before the last slash.
std::string WithoutExtension(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName;
    return fileName.substr(0, dot);
}

// The shape's first skin; none for a shape without data or without skins, which has no
// texture to name.
const CRaceData::SSkin* FirstShapeSkin(CRaceData* raceData, uint32_t shape) {
    if (!raceData) return nullptr;
    const CRaceData::SShapeData* shapeData = raceData->GetShapeDataPointer(shape);
    if (!shapeData || shapeData->m_kVct_kSkin.empty()) return nullptr;
    return &shapeData->m_kVct_kSkin.front();
}

uint32_t WeaponTypeOf(const CItemData& item) {
    // Costumes give their weapon type from value slot 3; other items use their sub-type.
    return item.GetType() == kItemTypeCostume ? static_cast<uint32_t>(item.GetValue(kCostumeWeaponValue))
                                              : item.GetSubType();
}

// One setting shared by every actor, read each time a weapon is attached.
bool g_weaponSpecular = true;

}  // namespace

void CActorInstance::SetWeaponSpecularEnable(bool enable) { g_weaponSpecular = enable; }

bool CActorInstance::IsWeaponSpecularEnable() { return g_weaponSpecular; }

void CActorInstance::SetShape(uint32_t shapeIndex, float specular) {
    // The index is kept even without race data, so the guild symbol and specular calls later use
    // it.
    shape = shapeIndex;
    if (!m_pkCurRaceData) return;

    const CRaceData::SShapeData* shapeData = m_pkCurRaceData->GetShapeDataPointer(shapeIndex);
    if (!shapeData) {
        // A race without this shape uses its tree, or else its base model with the race's own
        // level-of-detail model.
        if (m_pkCurRaceData->IsTree()) {
            SetTree(m_pkCurRaceData->GetTreeFileName());
        } else {
            RegisterModelThing(0, m_pkCurRaceData->GetBaseModelThing());
            if (CGraphicThing* lod = m_pkCurRaceData->GetLODModelThing()) AppendModelThing(0, lod);
            SetModelInstance(0, 0, 0);
        }
    } else {
        // An empty model name falls back to the race's base model; a named file that is not found
        // registers null.
        CGraphicThing* model = shapeData->m_stModelFileName.empty()
                                   ? m_pkCurRaceData->GetBaseModelThing()
                                   : FindFile<CGraphicThing>(shapeData->m_stModelFileName);
        RegisterModelThing(0, model);
        if (model) {
            const std::string stem = WithoutExtension(model->GetFileName());
            for (uint32_t level = 1; level <= kMaxLevelOfDetail; ++level) {
                char suffix[16];
                // "%.2u" pads to two digits, so level 1 gives "stem_lod_01.gr2". The loop stops at
                // the first missing level, so a _lod_03 without a _lod_02 is never loaded.
                std::snprintf(suffix, sizeof suffix, "_lod_%.2u.gr2", level);
                CGraphicThing* lod = LoadFile<CGraphicThing>(stem + suffix);
                if (!lod) break;
                AppendModelThing(0, lod);
            }
        }
        SetModelInstance(0, 0, 0);

        // Skins whose image does not load are skipped. A positive specular replaces each material
        // with the image plus specular power; otherwise only the image is swapped.
        for (const CRaceData::SSkin& skin : shapeData->m_kVct_kSkin) {
            CGraphicImage* image = LoadFile<CGraphicImage>(skin.m_stDstFileName);
            if (!image) continue;
            const int32_t part = static_cast<int32_t>(skin.m_ePart);
            if (specular > 0.0f) {
                SMaterialOverride material;
                material.image = image;
                material.specularPower = specular;
                material.specularEnable = true;
                SetMaterialData(part, skin.m_stSrcFileName.c_str(), material);
            } else {
                SetMaterialImagePointer(part, skin.m_stSrcFileName.c_str(), image);
            }
        }
    }

    // The race's attaching data is walked after the shape is set on each call, and only entries
    // carrying effect data are attached, on their bone or else on the actor.
    for (uint32_t i = 0; i < m_pkCurRaceData->GetAttachingDataCount(); ++i) {
        const NRaceData::SAttachingData* attaching = nullptr;
        if (!m_pkCurRaceData->GetAttachingDataPointer(i, &attaching)) continue;
        if (attaching->attachingDataType != NRaceData::ATTACHING_DATA_TYPE_EFFECT || !attaching->effectData) continue;
        AttachEffectByName(0, attaching->isAttaching ? attaching->attachingBoneName.c_str() : nullptr,
                           attaching->effectData->effectScriptName.c_str());
    }
}

void CActorInstance::SetHair(uint32_t hairIndex) {
    hair = hairIndex;
    if (!m_pkCurRaceData) return;
    const CRaceData::SShapeData* hairData = m_pkCurRaceData->GetHairDataPointer(hairIndex);
    if (!hairData) return;

    // The hair model changes only when a file is named and found; the hair skins below are applied
    // either way.
    if (!hairData->m_stModelFileName.empty()) {
        if (CGraphicThing* model = FindFile<CGraphicThing>(hairData->m_stModelFileName)) {
            RegisterModelThing(CRaceData::PART_HAIR, model);
            SetModelInstance(CRaceData::PART_HAIR, CRaceData::PART_HAIR, 0, CRaceData::PART_MAIN);
        }
    }
    for (const CRaceData::SSkin& skin : hairData->m_kVct_kSkin) {
        if (CGraphicImage* image = LoadFile<CGraphicImage>(skin.m_stDstFileName))
            SetMaterialImagePointer(CRaceData::PART_HAIR, skin.m_stSrcFileName.c_str(), image);
    }
}

void CActorInstance::ChangeGuildSymbol(const char* imageFileName) {
    const CRaceData::SSkin* skin = FirstShapeSkin(m_pkCurRaceData, shape);
    // Does nothing when the current shape has no skin, the name is null or the image does not
    // load; otherwise the first skin's texture is replaced.
    if (!skin || !imageFileName) return;
    if (CGraphicImage* image = LoadFile<CGraphicImage>(imageFileName))
        SetMaterialImagePointer(static_cast<int32_t>(skin->m_ePart), skin->m_stSrcFileName.c_str(), image);
}

void CActorInstance::SetSpecularRenderMode(uint32_t part, bool enable, float power) {
    const CRaceData::SSkin* skin = FirstShapeSkin(m_pkCurRaceData, shape);
    if (!skin) return;
    std::string textureName = skin->m_stSrcFileName;
    // Slashes become backslashes before the texture name is handed on.
    for (char& c : textureName)
        if (c == '/') c = '\\';
    SetSpecularInfo(static_cast<int32_t>(part), textureName.c_str(), enable, power);
}

void CActorInstance::SetSpecularRenderMode2(uint32_t part, bool enable, float power) {
    // Unlike SetSpecularRenderMode, names no texture.
    SetSpecularInfo(static_cast<int32_t>(part), nullptr, enable, power);
}

void CActorInstance::AttachItemPart(uint32_t vnum, uint32_t carryingPart, uint32_t part) {
    // An out-of-range part is ignored and its vnum is not recorded.
    if (part >= CRaceData::PART_MAX_NUM) return;
    partItems[part] = vnum;

    CItemManager* items = CItemManager::InstancePtr();
    CItemData* item = nullptr;
    // The vnum is recorded even when it is unknown. Whatever part was asked for, the left hand is
    // emptied too.
    if (!items || !items->GetItemDataPointer(vnum, &item) || !item) {
        // Nothing to carry: the part and the left hand are emptied.
        for (int32_t emptied : {static_cast<int32_t>(part), static_cast<int32_t>(CRaceData::PART_WEAPON_LEFT)}) {
            RegisterModelThing(emptied, nullptr);
            SetModelInstance(emptied, emptied, 0);
        }
        RefreshActorInstance();
        return;
    }

    // Existing traces are released first; AttachWeapon builds new ones for each hand it fills.
    __ReleaseWeaponTraces();
    const uint32_t weaponType = WeaponTypeOf(*item);
    if (HasRightHandModel(weaponType)) AttachWeapon(carryingPart, CRaceData::PART_WEAPON, item);
    // Riding means the actor has a horse; it decides only whether a fan also goes in the left
    // hand.
    if (HasLeftHandModel(weaponType, horse != nullptr)) AttachWeapon(carryingPart, CRaceData::PART_WEAPON_LEFT, item);
}

void CActorInstance::AttachWeapon(uint32_t carryingPart, uint32_t weaponPart, CItemData* item) {
    if (!item) return;
    const char* boneName = nullptr;
    // Race 8 puts rods and picks on the tool bone; any other weapon needs a bone for the part, and
    // without one nothing is attached.
    if (race == kRaceWithToolBone && (item->GetType() == kItemTypeRod || item->GetType() == kItemTypePick))
        boneName = kToolBoneName;
    else if (!GetAttachingBoneName(weaponPart, &boneName))
        return;

    // Items have one model, which either hand carries.
    const int32_t part = static_cast<int32_t>(weaponPart);
    RegisterModelThing(part, item->GetModelThing());
    for (uint32_t i = 0; i < item->GetLODModelThingCount(); ++i) {
        CGraphicThing* lod = nullptr;
        if (item->GetLODModelThingPointer(i, &lod) && lod) AppendModelThing(part, lod);
    }
    SetModelInstance(part, part, 0);
    // The weapon part is hung on the named bone of the carrying part.
    AttachModelInstance(static_cast<int32_t>(carryingPart), boneName, part);

    // Specular follows the shared flag with the item's own power.
    if (g_weaponSpecular) SetSpecularInfo(part, nullptr, true, item->GetSpecularPower());

    const uint32_t weaponType = WeaponTypeOf(*item);
    // A part the actor does not have carries no weapon to trace; the trace is not even set up,
    // since setting it up updates the actor.
    if (!HasTrace(weaponType) || !CheckModelInstanceIndex(part)) return;
    CWeaponTrace* trace = CWeaponTrace::New();
    // A trace that cannot bind to the part is deleted at once; kept ones are owned by
    // weaponTraces.
    if (!trace->SetWeaponInstance(this, part)) {
        CWeaponTrace::Delete(trace);
        return;
    }
    weaponTraces.push_back(trace);
}

void CActorInstance::AttachSash(CItemData* item, float specular) {
    const int32_t part = CRaceData::PART_SASH;
    // A null item empties the sash part and refreshes the actor.
    if (!item) {
        RegisterModelThing(part, nullptr);
        SetModelInstance(part, part, 0);
        RefreshActorInstance();
        return;
    }
    RegisterModelThing(part, item->GetModelThing());
    SetModelInstance(part, part, 0);
    AttachModelInstance(CRaceData::PART_MAIN, kSashBoneName, part);
    if (specular > 0.0f) SetSpecularInfo(part, nullptr, true, specular);
}

void CActorInstance::SetTree(const char* treeFileName) {
    // The old tree is always destroyed first, so a null or empty name just removes it.
    DestroyTree();
    if (!treeFileName || !*treeFileName) return;
    IActorTreeForest* forest = IActorTreeForest::GetActorTreeForest();
    if (!forest) {
        // The missing forest is logged only when TakeMissingForestReport returns true.
        if (IActorTreeForest::TakeMissingForestReport())
            TraceError("CActorInstance::SetTree: no tree forest [%s]", treeFileName);
        return;
    }
    const std::string name = treeFileName;
    // The tree is keyed by a case CRC of its name and placed at the actor's current world
    // position.
    tree = forest->CreateActorTree(GetCaseCRC32(name.data(), name.size()), treeFileName, worldPosition);
}

void CActorInstance::DestroyTree() {
    if (!tree) return;
    if (IActorTreeForest* forest = IActorTreeForest::GetActorTreeForest()) forest->DeleteActorTree(tree);
    tree = nullptr;
}

float CActorInstance::GetHeight() {
    CRaceManager* races = CRaceManager::InstancePtr();
    if (!races) return CGraphicThingInstance::GetHeight();
    float height = races->GetRaceHeight(race);
    // A height of 0 means the race has none stored, so this model's height is measured and stored
    // for the race. A model measuring 0 is measured again on every call.
    if (height == 0.0f) {
        height = CGraphicThingInstance::GetHeight();
        races->SetRaceHeight(race, height);
    }
    return height;
}

// Each of these trace methods passes the call to every trace of the equipped weapons, in attach
// order; with no traces they do nothing.
void CActorInstance::WeaponTraceSetTexture() {
    for (CWeaponTrace* trace : weaponTraces) trace->SetTexture();
}

void CActorInstance::WeaponTraceUseAlpha() {
    for (CWeaponTrace* trace : weaponTraces) trace->UseAlpha();
}

void CActorInstance::WeaponTraceUseTexture() {
    for (CWeaponTrace* trace : weaponTraces) trace->UseTexture();
}

void CActorInstance::RenderTrace() {
    for (CWeaponTrace* trace : weaponTraces) trace->Render();
}

// Traces are turned on and off together; none exist for bows, bells or fans.
void CActorInstance::__TurnOnTraces() {
    for (CWeaponTrace* trace : weaponTraces) trace->TurnOn();
}

void CActorInstance::__TurnOffTraces() {
    for (CWeaponTrace* trace : weaponTraces) trace->TurnOff();
}
