/*
 * Holds one race's data: model, tree and attribute file names, smoke effect ids, shape and hair
 * skins, attaching bones and data, motion modes with weighted motion variants, and normal-attack
 * and combo tables. LoadRaceData fills the file-driven part from a group file. Motions come later
 * through RegisterMotionMode and then RegisterMotionData, since a motion for an unregistered mode
 * is dropped. Races, mode records and motion records come from pools: Destroy returns every motion
 * record and mode record, and Delete returns the race. Lookups write their out-parameter only when
 * they return true.
 */
#include "world/actor/RaceData.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/effect/EffectManager.h"
#include "engine/graphics/AttributeData.h"
#include "engine/model/GraphicThing.h"
#include "world/actor/MotionEvent.h"
#include "world/actor/RaceMotionData.h"

// Shared by all races; DestroyPool releases both pools at once.
CDynamicPool<CRaceData> CRaceData::ms_kPool;
CDynamicPool<CRaceData::SMotionModeData> CRaceData::ms_MotionModeDataPool;

namespace {

// Fallbacks used by GetMotionKey: modes 11 to 17 fall back to 10, every other mode falls back to
// 1.
constexpr uint16_t kMotionModeGeneral = 1;
constexpr uint16_t kMotionModeHorse = 10;

// The resource of the file when the manager makes it with the class asked for.
template <typename T>
T* FindResource(const std::string& fileName) {
    CResourceManager* resources = CResourceManager::InstancePtr();
    // Null without a manager, for an empty name, when no resource is made, or when the resource is
    // of another class, so the static_cast below only runs on a matching type.
    if (!resources || fileName.empty()) return nullptr;
    CResource* resource = resources->GetResourcePointer(fileName.c_str());
    return resource && resource->IsType(T::Type()) ? static_cast<T*>(resource) : nullptr;
}

bool IsFileInPacks(const std::string& fileName) {
    CResourceManager* resources = CResourceManager::InstancePtr();
    // False when there is no resource manager.
    return resources && resources->IsFileExist(fileName.c_str());
}

// The indexes below the count of the children named "<prefix><index, two digits at least>",
// ascending: the entries a walk from 0 to count - 1 would find, without walking a huge count.
std::vector<uint32_t> ExistingIndexedChildren(CTextFileLoader& loader, const std::string& prefix, uint32_t count) {
    // The set drops duplicate names and keeps the indexes ascending.
    std::set<uint32_t> indexes;
    const uint32_t children = loader.GetChildNodeCount();
    for (uint32_t i = 0; i < children; ++i) {
        if (!loader.EnterChildNodeByIndex(i)) continue;
        std::string name;
        loader.GetCurrentNodeName(name);
        // The loader is back at the parent before any check, so each later child is entered from
        // the same node.
        loader.LeaveToParentNode();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // Names with more than ten digits are skipped, which keeps stoull within 64 bits; anything
        // but digits is skipped too.
        if (digits.size() > 10 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const uint64_t index = std::stoull(digits);
        // Only indexes under count are kept, so the cast to 32 bits below loses nothing.
        if (index >= count) continue;
        char canonical[16];
        // Only the one spelling of the index is kept: with prefix shapedata, shapedata05 and
        // shapedata123 pass, but shapedata5 and shapedata005 do not.
        std::snprintf(canonical, sizeof canonical, "%02u", static_cast<unsigned>(index));
        if (digits == canonical) indexes.insert(static_cast<uint32_t>(index));
    }
    return {indexes.begin(), indexes.end()};
}

std::string SourceSkinName(const char* name) {
    std::string skin(name);
    // Only source skin names get backslashes; target names are stored as given.
    std::replace(skin.begin(), skin.end(), '/', '\\');
    return skin;
}

}  // namespace

uint32_t CRaceData::MakeMotionKey(uint16_t mode, uint16_t motionIndex, uint8_t subIndex) {
    // The mode's low 8 bits go to bits 24-31, the motion index to bits 8-23 and the sub-index to
    // bits 0-7, so mode 1, motion 5, sub 2 give 0x01000502. Modes from 256 up do not survive the
    // round trip through GetMotionDataPointerByKey.
    return (static_cast<uint32_t>(mode & 0xFF) << 24) | (static_cast<uint32_t>(motionIndex) << 8) | subIndex;
}

CRaceData::CRaceData() { __Initialize(); }

CRaceData::~CRaceData() { Destroy(); }

CRaceData* CRaceData::New() { return ms_kPool.Alloc(); }

// Null is ignored; Destroy runs first, so the motion records go back to their pool before the race
// does.
void CRaceData::Delete(CRaceData* data) {
    if (!data) return;
    data->Destroy();
    ms_kPool.Free(data);
}

void CRaceData::DestroyPool() {
    ms_kPool.Destroy();
    ms_MotionModeDataPool.Destroy();
}

void CRaceData::__Initialize() {
    m_dwRaceIndex = 0;
    std::fill(std::begin(m_adwSmokeEffectID), std::end(m_adwSmokeEffectID), 0u);
    // The cached model pointers are cleared so the next Get looks them up again.
    m_pBaseModelThing = nullptr;
    m_pLODModelThing = nullptr;
}

void CRaceData::Destroy() {
    m_kMap_dwHairKey_kHairData.clear();
    m_kMap_dwShapeKey_kShapeData.clear();
    m_AttachingBoneNameMap.clear();
    m_NormalAttackIndexMap.clear();
    m_ComboAttackDataMap.clear();
    NRaceData::ClearAttachingData(m_AttachingDataVector);
    m_strBaseModelFileName.clear();
    m_strTreeFileName.clear();
    m_strAttributeFileName.clear();
    m_strSmokeBoneName.clear();
    m_strMotionListFileName = "motlist.txt";
    // Each motion variant's record returns to the motion pool before its mode record returns to
    // the mode pool.
    for (auto& [mode, modeData] : m_pMotionModeDataMap) {
        for (auto& [index, motions] : modeData->MotionVectorMap)
            for (SMotion& motion : motions) CRaceMotionData::Delete(motion.pMotionData);
        modeData->MotionVectorMap.clear();
        ms_MotionModeDataPool.Free(modeData);
    }
    m_pMotionModeDataMap.clear();
    __Initialize();
}

bool CRaceData::LoadRaceData(const char* fileName) {
    CTextFileLoader loader;
    // False only when the file does not load, the smoke list is bad, or the attaching data fails;
    // the shape and hair groups are optional.
    if (!loader.Load(fileName)) return false;
    loader.ResetToRootNode();

    loader.ReadKeyString("basemodelfilename", m_strBaseModelFileName);
    if (loader.ReadKeyString("treefilename", m_strTreeFileName) && !m_strTreeFileName.empty())
        NormalizePath(m_strTreeFileName);
    loader.ReadKeyString("attributefilename", m_strAttributeFileName);
    loader.ReadKeyString("smokebonename", m_strSmokeBoneName);
    loader.ReadKeyString("motionlistfilename", m_strMotionListFileName);

    if (!LoadSmokeEffects(loader)) return false;

    // Each group is entered from the root, so the root is restored after shape and hair, and the
    // guard returns from the attaching group.
    if (loader.EnterChildNode("shapedata")) {
        LoadShapeData(loader);
        loader.ResetToRootNode();
    }
    if (loader.EnterChildNode("hairdata")) {
        LoadHairData(loader);
        loader.ResetToRootNode();
    }
    if (loader.EnterChildNode("attachingdata")) {
        CTextFileLoaderNodeGuard back(loader);
        if (!NRaceData::LoadAttachingData(loader, m_AttachingDataVector)) return false;
    }
    return true;
}

bool CRaceData::LoadSmokeEffects(const CTextFileLoader& loader) {
    const CTokenVector* values = nullptr;
    // Values come in pairs of smoke number and file name, as in smokefilename 0 x 1 y; with no
    // such key there is nothing to do and loading goes on.
    if (!loader.FindKeyValues("smokefilename", &values)) return true;
    if (values->size() % 2 != 0) {
        TraceError("SmokeFileName ArgCount[%d]%%2==0", static_cast<int>(values->size()));
        return false;
    }
    for (size_t at = 0; at < values->size(); at += 2) {
        const int64_t smoke = StringToInt64((*values)[at]);
        // A bad number fails the load; ids set by earlier pairs stay.
        if (smoke < 0 || smoke >= SMOKE_NUM) {
            TraceError("SmokeFileName SmokeNum[%d] OUT OF RANGE", static_cast<int>(smoke));
            return false;
        }
        // Without an effect manager (tools, tests) the id is still the one registration gives.
        const std::string& fileName = (*values)[at + 1];
        // RegisterEffect2 writes the id in place; on failure the slot is zeroed so
        // GetSmokeEffectID reports no effect.
        m_adwSmokeEffectID[smoke] = NMotionEvent::GetFileNameID(fileName);
        CEffectManager* effects = CEffectManager::InstancePtr();
        if (effects && !effects->RegisterEffect2(fileName.c_str(), &m_adwSmokeEffectID[smoke])) {
            TraceError("CRaceData::RegisterEffect2(%s) ERROR", fileName.c_str());
            m_adwSmokeEffectID[smoke] = 0;
            return false;
        }
    }
    return true;
}

void CRaceData::LoadShapeData(CTextFileLoader& loader) {
    std::string prefix;
    uint32_t count = 0;
    // Both keys are needed, or the group adds nothing; count only bounds which indexed children
    // are read.
    if (!loader.ReadKeyString("pathname", prefix) || !loader.ReadKeyDWORD("shapedatacount", count)) return;
    for (uint32_t index : ExistingIndexedChildren(loader, "shapedata", count)) {
        if (!loader.EnterIndexedChildNode("shapedata", index)) continue;
        CTextFileLoaderNodeGuard back(loader);
        // A special path holds for this entry and the later ones.
        loader.ReadKeyString("specialpath", prefix);
        uint32_t shape = 0;
        // An entry without a shape index, or without model or local_model, is skipped with no
        // skins; its special path still applies to later entries.
        if (!loader.ReadKeyDWORD("shapeindex", shape)) continue;
        std::string model;
        // A repeated shape index shares one record: the later model replaces the earlier one, and
        // the skins add up.
        if (loader.ReadKeyString("model", model))
            SetShapeModel(shape, (prefix + model).c_str());
        else if (loader.ReadKeyString("local_model", model))
            SetShapeModel(shape, model.c_str());
        else
            continue;

        std::string source, target;
        // Local skins are used as written and the others get the path prefix; a pair counts only
        // when both its keys are there, and every skin goes to part 0.
        if (loader.ReadKeyString("local_sourceskin", source) && loader.ReadKeyString("local_targetskin", target))
            AppendShapeSkin(shape, 0, source.c_str(), target.c_str());
        if (loader.ReadKeyString("sourceskin", source) && loader.ReadKeyString("targetskin", target))
            AppendShapeSkin(shape, 0, (prefix + source).c_str(), (prefix + target).c_str());
        for (unsigned n = 2; n <= 9; ++n) {
            const std::string sourceKey = "sourceskin" + std::to_string(n);
            const std::string targetKey = "targetskin" + std::to_string(n);
            if (loader.ReadKeyString(sourceKey, source) && loader.ReadKeyString(targetKey, target))
                AppendShapeSkin(shape, 0, (prefix + source).c_str(), (prefix + target).c_str());
        }
    }
}

void CRaceData::LoadHairData(CTextFileLoader& loader) {
    std::string prefix;
    uint32_t count = 0;
    if (!loader.ReadKeyString("pathname", prefix) || !loader.ReadKeyDWORD("hairdatacount", count)) return;
    for (uint32_t index : ExistingIndexedChildren(loader, "hairdata", count)) {
        if (!loader.EnterIndexedChildNode("hairdata", index)) continue;
        CTextFileLoaderNodeGuard back(loader);
        loader.ReadKeyString("specialpath", prefix);
        uint32_t hair = 0;
        if (!loader.ReadKeyDWORD("hairindex", hair)) continue;
        std::string model, source, target;
        // A hair entry needs all three of model, source skin and target skin, and each gets the
        // prefix.
        if (!loader.ReadKeyString("model", model) || !loader.ReadKeyString("sourceskin", source) ||
            !loader.ReadKeyString("targetskin", target))
            continue;
        // As with shapes, a repeated hair index replaces the model and adds a skin.
        SetHairSkin(hair, 0, (prefix + model).c_str(), (prefix + source).c_str(), (prefix + target).c_str());
    }
}

void CRaceData::RegisterMotionMode(uint16_t mode) {
    // A mode registered twice keeps its first record and motions.
    if (m_pMotionModeDataMap.count(mode)) return;
    SMotionModeData* modeData = ms_MotionModeDataPool.Alloc();
    modeData->wMotionModeIndex = mode;
    // The record comes from a pool, so its map is emptied before use.
    modeData->MotionVectorMap.clear();
    m_pMotionModeDataMap.emplace(mode, modeData);
}

CGraphicThing* CRaceData::RegisterMotionData(uint16_t mode, uint16_t motionIndex, const char* fileName,
                                             uint8_t percentage) {
    CRaceMotionData* motionData = CRaceMotionData::New();
    if (!motionData->LoadMotionData(fileName)) {
        TraceError("CRaceData::RegisterMotionData - LoadMotionData(c_szFileName=%s) ERROR", fileName);
        CRaceMotionData::Delete(motionData);
        return nullptr;
    }
    motionData->SetName(motionIndex);
    // A null return does not always mean failure: the motion is added even when no graphic
    // resource is found for its file.
    return __AddMotion(mode, motionIndex, motionData, percentage);
}

CGraphicThing* CRaceData::__AddMotion(uint16_t mode, uint16_t motionIndex, CRaceMotionData* motionData,
                                      uint8_t percentage) {
    CGraphicThing* motionThing = FindResource<CGraphicThing>(motionData->GetMotionFileName());
    const auto found = m_pMotionModeDataMap.find(mode);
    // The mode must be registered first.
    if (found == m_pMotionModeDataMap.end()) {
        TraceError("Failed getting motion mode data!");
        // Nothing holds the record then; it goes back to its pool.
        CRaceMotionData::Delete(motionData);
        return nullptr;
    }
    // Each call appends a variant, so registration order decides the sub-index used in motion keys
    // and by SetMotionRandomWeight; the percentage is the variant's random weight.
    found->second->MotionVectorMap[motionIndex].push_back({percentage, motionThing, motionData});
    return motionThing;
}

bool CRaceData::SetMotionRandomWeight(uint16_t mode, uint16_t motionIndex, uint16_t subIndex, uint8_t percentage) {
    const auto modeFound = m_pMotionModeDataMap.find(mode);
    // An unknown mode fails silently, an unknown motion is logged, and a sub-index past the
    // variants fails silently.
    if (modeFound == m_pMotionModeDataMap.end()) return false;
    TMotionVectorMap& motions = modeFound->second->MotionVectorMap;
    const auto found = motions.find(motionIndex);
    if (found == motions.end()) {
        TraceError(
            "CRaceData::SetMotionRandomWeight(wMotionModeIndex=%d, wMotionIndex=%d, wMotionSubIndex=%d, "
            "byPercentage=%d) - Find Motion(wMotionIndex=%d) FAILED",
            mode, motionIndex, subIndex, percentage, motionIndex);
        return false;
    }
    if (subIndex >= found->second.size()) return false;
    found->second[subIndex].byPercentage = percentage;
    return true;
}

void CRaceData::RegisterNormalAttack(uint16_t mode, uint16_t motionIndex) {
    // emplace keeps the first motion registered for a mode; later calls are ignored.
    m_NormalAttackIndexMap.emplace(mode, motionIndex);
}

bool CRaceData::ReserveComboAttack(uint16_t mode, uint16_t comboType, int32_t count) {
    if (count < 0 || count > 0xFFFF) {
        TraceError("CRaceData::ReserveComboAttack: combo count out of range [mode %u type %u count %d]", mode,
                   comboType, count);
        return false;
    }
    // The key holds the mode in the high 16 bits and the combo type in the low 16, so mode 1, type
    // 2 give 0x00010002. A key already reserved keeps its table, and true is still returned.
    const uint32_t key = (static_cast<uint32_t>(mode) << 16) | comboType;
    m_ComboAttackDataMap.emplace(key, TComboData(static_cast<size_t>(count), 0));
    return true;
}

void CRaceData::RegisterCombo(uint16_t mode, uint16_t comboType, uint32_t index, uint32_t motionIndex) {
    const auto found = m_ComboAttackDataMap.find((static_cast<uint32_t>(mode) << 16) | comboType);
    // An unreserved key is ignored without a log; the motion index keeps only its low 16 bits.
    if (found == m_ComboAttackDataMap.end()) return;
    if (index >= found->second.size()) {
        TraceError("CRaceData::RegisterCombo - Strange combo index!");
        return;
    }
    found->second[index] = static_cast<uint16_t>(motionIndex);
}

void CRaceData::RegisterAttachingBoneName(uint32_t part, const char* boneName) {
    // The first bone name given for a part stays.
    m_AttachingBoneNameMap.emplace(part, boneName);
}

void CRaceData::SetShapeModel(uint32_t shape, const char* modelFileName) {
    m_kMap_dwShapeKey_kShapeData[shape].m_stModelFileName = modelFileName;
}

void CRaceData::AppendShapeSkin(uint32_t shape, uint32_t part, const char* sourceSkin, const char* targetSkin) {
    // Creates the shape record when it is absent.
    m_kMap_dwShapeKey_kShapeData[shape].m_kVct_kSkin.push_back({part, SourceSkinName(sourceSkin), targetSkin});
}

void CRaceData::SetHairSkin(uint32_t hair, uint32_t part, const char* modelFileName, const char* sourceSkin,
                            const char* targetSkin) {
    SShapeData& hairData = m_kMap_dwHairKey_kHairData[hair];
    hairData.m_kVct_kSkin.push_back({part, SourceSkinName(sourceSkin), targetSkin});
    hairData.m_stModelFileName = modelFileName;
}

CGraphicThing* CRaceData::GetBaseModelThing() {
    // Cached once found; a missing resource is looked up again on each call.
    if (!m_pBaseModelThing) m_pBaseModelThing = FindResource<CGraphicThing>(m_strBaseModelFileName);
    return m_pBaseModelThing;
}

CGraphicThing* CRaceData::GetLODModelThing() {
    if (!m_pLODModelThing) {
        // The LOD name is the base model name without its extension plus _lod_01.gr2, looked up
        // only when the packs hold that file.
        const std::string lodFileName = RemoveFileExtension(m_strBaseModelFileName) + "_lod_01.gr2";
        if (IsFileInPacks(lodFileName)) m_pLODModelThing = FindResource<CGraphicThing>(lodFileName);
    }
    return m_pLODModelThing;
}

CAttributeData* CRaceData::GetAttributeDataPointer() {
    // Not cached: each call checks the packs and the resource manager again.
    if (m_strAttributeFileName.empty() || !IsFileInPacks(m_strAttributeFileName)) return nullptr;
    return FindResource<CAttributeData>(m_strAttributeFileName);
}

uint32_t CRaceData::GetSmokeEffectID(uint32_t smoke) const {
    // Out of range logs and gives 0; 0 is also what an unset or failed smoke slot holds.
    if (smoke >= SMOKE_NUM) {
        TraceError("CRaceData::GetSmokeEffectID(eSmoke=%d)", static_cast<int>(smoke));
        return 0;
    }
    return m_adwSmokeEffectID[smoke];
}

CRaceData::SShapeData* CRaceData::GetShapeDataPointer(uint32_t shape) {
    const auto found = m_kMap_dwShapeKey_kShapeData.find(shape);
    return found == m_kMap_dwShapeKey_kShapeData.end() ? nullptr : &found->second;
}

CRaceData::SShapeData* CRaceData::GetHairDataPointer(uint32_t hair) {
    const auto found = m_kMap_dwHairKey_kHairData.find(hair);
    if (found != m_kMap_dwHairKey_kHairData.end()) return &found->second;
    // Hair 0 may be absent without a log.
    if (hair != 0) TraceError("Hair number %d is not exist.", static_cast<int>(hair));
    return nullptr;
}

bool CRaceData::GetAttachingBoneName(uint32_t part, const char** boneName) const {
    const auto found = m_AttachingBoneNameMap.find(part);
    if (found == m_AttachingBoneNameMap.end()) return false;
    *boneName = found->second.c_str();
    return true;
}

bool CRaceData::GetAttachingDataPointer(uint32_t index, const NRaceData::SAttachingData** data) const {
    if (index >= m_AttachingDataVector.size()) return false;
    *data = &m_AttachingDataVector[index];
    return true;
}

bool CRaceData::GetMotionModeDataPointer(uint16_t mode, SMotionModeData** data) const {
    const auto found = m_pMotionModeDataMap.find(mode);
    if (found == m_pMotionModeDataMap.end()) return false;
    *data = found->second;
    return true;
}

bool CRaceData::GetMotionVectorPointer(uint16_t mode, uint16_t motionIndex, const TMotionVector** motions) const {
    SMotionModeData* modeData = nullptr;
    if (!GetMotionModeDataPointer(mode, &modeData)) return false;
    const auto found = modeData->MotionVectorMap.find(motionIndex);
    if (found == modeData->MotionVectorMap.end()) return false;
    *motions = &found->second;
    return true;
}

bool CRaceData::GetMotionDataPointer(uint16_t mode, uint16_t motionIndex, uint16_t subIndex,
                                     CRaceMotionData** data) const {
    const TMotionVector* motions = nullptr;
    if (!GetMotionVectorPointer(mode, motionIndex, &motions)) return false;
    // Also false when the slot holds no motion record.
    if (subIndex >= motions->size() || !(*motions)[subIndex].pMotionData) return false;
    *data = (*motions)[subIndex].pMotionData;
    return true;
}

bool CRaceData::GetMotionDataPointerByKey(uint32_t motionKey, CRaceMotionData** data) const {
    // Reverses MakeMotionKey by reading bits 24-31, 8-23 and 0-7.
    return GetMotionDataPointer(static_cast<uint16_t>(motionKey >> 24), static_cast<uint16_t>(motionKey >> 8),
                                static_cast<uint16_t>(motionKey & 0xFF), data);
}

bool CRaceData::GetMotionKey(uint16_t mode, uint16_t motionIndex, uint32_t* motionKey) const {
    SMotionModeData* modeData = nullptr;
    // The mode asked for must be registered even when only the fallback mode has the motion; the
    // key found always has sub-index 0.
    if (!GetMotionModeDataPointer(mode, &modeData)) return false;
    if (modeData->MotionVectorMap.count(motionIndex)) {
        *motionKey = MakeMotionKey(mode, motionIndex, 0);
        return true;
    }
    // Example: mode 12 without motion 5 falls back to mode 10 and gives 0x0A000500 when mode 10
    // has that motion.
    const uint16_t fallback = (mode >= 11 && mode <= 17) ? kMotionModeHorse : kMotionModeGeneral;
    SMotionModeData* fallbackData = nullptr;
    if (!GetMotionModeDataPointer(fallback, &fallbackData) || !fallbackData->MotionVectorMap.count(motionIndex))
        return false;
    *motionKey = MakeMotionKey(fallback, motionIndex, 0);
    return true;
}

bool CRaceData::GetNormalAttackIndex(uint16_t mode, uint16_t* motionIndex) const {
    const auto found = m_NormalAttackIndexMap.find(mode);
    if (found == m_NormalAttackIndexMap.end()) return false;
    *motionIndex = found->second;
    return true;
}

bool CRaceData::GetComboDataPointer(uint16_t mode, uint16_t comboType, const TComboData** comboData) const {
    const auto found = m_ComboAttackDataMap.find((static_cast<uint32_t>(mode) << 16) | comboType);
    if (found == m_ComboAttackDataMap.end()) return false;
    *comboData = &found->second;
    return true;
}

bool CRaceData::CreateMotionModeIterator(TMotionModeDataIterator& iterator) const {
    iterator = m_pMotionModeDataMap.begin();
    // False when no mode is registered; the iterator is then at end and must not be dereferenced.
    return iterator != m_pMotionModeDataMap.end();
}

bool CRaceData::NextMotionModeIterator(TMotionModeDataIterator& iterator) const {
    // False once the last mode is passed, leaving the iterator at end.
    if (iterator == m_pMotionModeDataMap.end()) return false;
    ++iterator;
    return iterator != m_pMotionModeDataMap.end();
}
