/*
 * Keeps loaded effect data by effect id, running instances by index, one prebuilt instance per
 * cached id, and the data retired by reloads. Registration loads a script into pooled data.
 * Creation binds a pooled instance to that data, stores it under an index from GetEmptyIndex and
 * selects it; the Selected setters then act on it. Update removes each instance whose elements
 * have all ended, clearing the selection if it pointed there. Render draws the rest grouped by
 * their data. Destroy returns instances, cached instances and every piece of data to their pools.
 */
#include "engine/effect/EffectManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/FilePath.h"
#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectMeshInstance.h"
#include "engine/effect/EffectMeshScript.h"
#include "engine/effect/LightData.h"
#include "engine/effect/LightInstance.h"
#include "engine/effect/ParticleInstance.h"
#include "engine/effect/ParticleSystemData.h"
#include "engine/effect/ParticleSystemInstance.h"
#include "engine/graphics/StateManager.h"

namespace {

// The path is normalised before hashing. CreateEffectByName hashes the raw name, so its ids agree
// with these only for names that normalising leaves unchanged.
uint32_t NormalizedId(const char* fileName) {
    std::string normalized;
    NormalizePathCopy(fileName, normalized);
    return GetCaseCRC32(normalized.data(), normalized.size());
}

void TraceNoData(uint32_t id) {
    TraceFormat("CEffectManager::CreateEffectInstance - NO DATA :%d\n", static_cast<int>(id));
}

}  // namespace

CEffectManager::CEffectManager() = default;

CEffectManager::~CEffectManager() { Destroy(); }

bool CEffectManager::RegisterEffect(const char* fileName, bool reload, bool cache) {
    if (!fileName) return false;
    const uint32_t id = NormalizedId(fileName);
    const auto registered = m_effectDataMap.find(id);
    if (registered != m_effectDataMap.end()) {
        // A plain re-registration loads nothing, and the cache flag is then ignored.
        if (!reload) return true;
        // Instances still run on the old data (the map's, the cache's and the callers' own),
        // so it waits for Destroy instead of going back to the pool now.
        m_retiredData.push_back(registered->second);
        m_effectDataMap.erase(registered);
    }

    // After a reload, a failed load leaves the id unregistered and its old data retired.
    CEffectData* data = CEffectData::New();
    if (!data->LoadScript(fileName)) {
        TraceError("CEffectManager::RegisterEffect - LoadScript(%s) Error", fileName);
        CEffectData::Delete(data);
        return false;
    }
    m_effectDataMap.emplace(id, data);

    // The cached instance is built once per id. After a reload it stays bound to the retired data.
    if (cache && m_cacheMap.find(id) == m_cacheMap.end()) {
        CEffectInstance* instance = CEffectInstance::New();
        instance->BindEffectData(data);
        m_cacheMap.emplace(id, instance);
    }
    return true;
}

bool CEffectManager::RegisterEffect2(const char* fileName, uint32_t* id, bool cache) {
    if (!fileName) return false;
    // The id is written before registering, so the caller gets it even when loading then fails.
    if (id) *id = NormalizedId(fileName);
    return RegisterEffect(fileName, false, cache);
}

bool CEffectManager::GetEffectData(uint32_t id, CEffectData** data) const {
    const auto found = m_effectDataMap.find(id);
    if (found == m_effectDataMap.end()) return false;
    if (data) *data = found->second;
    return true;
}

void CEffectManager::SetEffectTextures(uint32_t id, const std::vector<std::string>& textureNames) {
    CEffectData* data = nullptr;
    if (!GetEffectData(id, &data)) {
        TraceNoData(id);
        return;
    }
    // Only the first min(names, particle elements) textures are replaced. For example, 5 names for
    // 3 particle elements replace 3 textures, and 2 names replace the first 2.
    const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(textureNames.size()), data->ParticleCount());
    for (uint32_t i = 0; i < count; ++i) data->ParticleAt(i)->ReplaceTexture(textureNames[i].c_str());
}

// The counter moves on by one from the starting candidate only, not past the skipped indexes, and
// index 0 is always stepped over. For example, with the counter at 5 and indexes 5 and 6 in use,
// the call returns 7 and leaves the counter at 6, so the next call steps over 6 again.
uint32_t CEffectManager::GetEmptyIndex() {
    uint32_t index = m_indexCounter;
    if (index > kMaxIndex) index = 1;
    m_indexCounter = index + 1;
    while (index == 0 || m_instanceMap.find(index) != m_instanceMap.end()) ++index;
    return index;
}

uint32_t CEffectManager::CreateEffect(uint32_t id, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation) {
    const uint32_t index = GetEmptyIndex();
    CreateEffectInstance(index, id);
    // The matrix below goes to the selection. When nothing was created, selecting fails, the
    // selection becomes null, and the matrix is dropped.
    SelectEffectInstance(index);

    D3DXMATRIX matrix;
    // Rotation x is the yaw about y, y is the pitch and z is the roll, each converted from
    // degrees. The translation is then written into the fourth row, leaving the rotation part as
    // it is.
    D3DXMatrixRotationYawPitchRoll(&matrix, D3DXToRadian(rotation.x), D3DXToRadian(rotation.y),
                                   D3DXToRadian(rotation.z));
    matrix._41 = position.x;
    matrix._42 = position.y;
    matrix._43 = position.z;
    SetEffectInstanceGlobalMatrix(matrix);
    return index;
}

uint32_t CEffectManager::CreateEffectByName(const char* fileName, const D3DXVECTOR3& position,
                                            const D3DXVECTOR3& rotation) {
    // A null name gives an id of 0, which CreateEffectInstance rejects, so CreateEffect still
    // returns an index that has no instance.
    const uint32_t id = fileName ? GetCaseCRC32(fileName, std::strlen(fileName)) : 0;
    return CreateEffect(id, position, rotation);
}

void CEffectManager::CreateEffectInstance(uint32_t index, uint32_t id) {
    // An id of 0 is refused before the map is searched, without a log line.
    if (id == 0) return;
    CEffectData* data = nullptr;
    if (!GetEffectData(id, &data)) {
        TraceNoData(id);
        return;
    }
    // An index already in use keeps its instance; nothing new is made that nobody would own.
    if (m_instanceMap.find(index) != m_instanceMap.end()) {
        TraceError("CEffectManager::CreateEffectInstance: index %u is in use [id %u]", index, id);
        return;
    }
    CEffectInstance* instance = CEffectInstance::New();
    instance->BindEffectData(data);
    m_instanceMap.emplace(index, instance);
}

// There is no id-0 check here: an unknown id only logs. With a null out pointer the new instance
// goes straight back to its pool.
void CEffectManager::CreateUnregisteredEffectInstance(uint32_t id, CEffectInstance** instance) {
    CEffectData* data = nullptr;
    if (!GetEffectData(id, &data)) {
        TraceNoData(id);
        return;
    }
    CEffectInstance* created = CEffectInstance::New();
    created->BindEffectData(data);
    if (instance)
        *instance = created;
    else
        CEffectInstance::Delete(created);
}

// The entry is erased before the instance is deleted. An iterating caller must step past `entry`
// first, as Update does.
void CEffectManager::RemoveInstance(std::map<uint32_t, CEffectInstance*>::iterator entry) {
    CEffectInstance* instance = entry->second;
    m_instanceMap.erase(entry);
    if (m_selectedInstance == instance) m_selectedInstance = nullptr;
    CEffectInstance::Delete(instance);
}

bool CEffectManager::DestroyEffectInstance(uint32_t index) {
    const auto found = m_instanceMap.find(index);
    if (found == m_instanceMap.end()) return false;
    RemoveInstance(found);
    return true;
}

bool CEffectManager::DestroyUnregisteredEffectInstance(CEffectInstance* instance) {
    if (!instance) return false;
    // Deletes any non-null instance without searching the index map, so it is only for instances
    // from CreateUnregisteredEffectInstance.
    CEffectInstance::Delete(instance);
    return true;
}

void CEffectManager::DeactivateEffectInstance(uint32_t index) {
    if (CEffectInstance* instance = GetEffectInstance(index)) instance->Deactivate();
}

bool CEffectManager::IsAliveEffect(uint32_t index) const {
    const CEffectInstance* instance = GetEffectInstance(index);
    return instance && instance->IsAlive();
}

CEffectInstance* CEffectManager::GetEffectInstance(uint32_t index) const {
    const auto found = m_instanceMap.find(index);
    return found == m_instanceMap.end() ? nullptr : found->second;
}

CEffectInstance* CEffectManager::GetCachedInstance(uint32_t id) const {
    const auto found = m_cacheMap.find(id);
    return found == m_cacheMap.end() ? nullptr : found->second;
}

bool CEffectManager::SelectEffectInstance(uint32_t index) {
    m_selectedInstance = GetEffectInstance(index);
    return m_selectedInstance != nullptr;
}

void CEffectManager::SetEffectInstanceGlobalMatrix(const D3DXMATRIX& matrix) {
    if (m_selectedInstance) m_selectedInstance->SetGlobalMatrix(matrix);
}

void CEffectManager::SetSelectedEffectPosition(const D3DXVECTOR3& position) {
    if (m_selectedInstance) m_selectedInstance->SetPosition(position);
}

void CEffectManager::ShowSelectedEffect() {
    if (m_selectedInstance) m_selectedInstance->Show();
}

void CEffectManager::HideSelectedEffect() {
    if (m_selectedInstance) m_selectedInstance->Hide();
}

void CEffectManager::Update() {
    for (auto entry = m_instanceMap.begin(); entry != m_instanceMap.end();) {
        CEffectInstance* instance = entry->second;
        instance->Update();
        if (instance->IsAlive()) {
            ++entry;
            continue;
        }
        // The iterator is advanced before the erase, since erasing invalidates only the erased
        // entry. An instance is removed at the first update after its last element ends.
        auto dead = entry++;
        RemoveInstance(dead);
    }
}

void CEffectManager::UpdateSound() {
    // Every instance in the map takes one sound step per call; the dead ones were already removed
    // by Update.
    for (const auto& [index, instance] : m_instanceMap) instance->UpdateSound();
}

void CEffectManager::Render() {
    if (CStateManager* states = CStateManager::InstancePtr()) {
        // Texture stages 0 and 1 are emptied before any effect draws.
        states->SetTexture(0, nullptr);
        states->SetTexture(1, nullptr);
    }
    m_drawList.clear();
    for (const auto& [index, instance] : m_instanceMap) m_drawList.push_back(instance);
    // Map order is index order, and the stable sort keeps it among instances of the same data, so
    // each effect's instances are drawn together, in index order.
    std::stable_sort(m_drawList.begin(), m_drawList.end(),
                     [](const CEffectInstance* a, const CEffectInstance* b) { return *a < *b; });
    for (CEffectInstance* instance : m_drawList) instance->Render();
}

void CEffectManager::AppendStatistics(std::string& text) const {
    char line[256];
    // The line is formatted into a fixed 256-byte buffer, and snprintf truncates a longer one
    // instead of writing past it. The pool figures are each pool's created count.
    std::snprintf(line, sizeof(line),
                  "Effect: Inst - ED %d, EI %d Pool - PSI %d, MI %d, LI %d, PI %d, EI %d, ED %d, PSD %d, EM %d, LD %d",
                  static_cast<int>(m_effectDataMap.size()), static_cast<int>(m_instanceMap.size()),
                  static_cast<int>(CParticleSystemInstance::GetPoolCreatedCount()),
                  static_cast<int>(CEffectMeshInstance::GetPoolCreatedCount()),
                  static_cast<int>(CLightInstance::GetPoolCreatedCount()),
                  static_cast<int>(CParticleInstance::GetPoolCreatedCount()),
                  static_cast<int>(CEffectInstance::GetPoolCreatedCount()),
                  static_cast<int>(CEffectData::GetPoolCreatedCount()),
                  static_cast<int>(CParticleSystemData::GetPoolCreatedCount()),
                  static_cast<int>(CEffectMeshScript::GetPoolCreatedCount()),
                  static_cast<int>(CLightData::GetPoolCreatedCount()));
    text += line;
}

void CEffectManager::ClearInstances() {
    for (const auto& [index, instance] : m_instanceMap) CEffectInstance::Delete(instance);
    m_instanceMap.clear();
    // The selection is cleared because it may point at an instance just returned to its pool.
    // Cached instances and data stay.
    m_selectedInstance = nullptr;
}

void CEffectManager::Destroy() {
    // Instances go back before the data they are bound to. The retired data is freed last,
    // together with the registered data.
    ClearInstances();
    for (const auto& [id, instance] : m_cacheMap) CEffectInstance::Delete(instance);
    m_cacheMap.clear();
    for (const auto& [id, data] : m_effectDataMap) CEffectData::Delete(data);
    m_effectDataMap.clear();
    for (CEffectData* data : m_retiredData) CEffectData::Delete(data);
    m_retiredData.clear();
    m_drawList.clear();
}
