/*
 * Keeps projectile data and projectiles in flight. Fly scripts are loaded once into a map keyed by
 * the id of their file name, server indexes are mapped to a launch type and a script id, and each
 * projectile made is appended to a list. Update steps every projectile and deletes those that
 * report they are finished, so between frames the list holds only live ones. Destroy, also run by
 * the destructor, deletes all projectiles before the scripts they read.
 */
#include "world/actor/FlyingManager.h"

#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "world/actor/ActorInstance.h"
#include "world/actor/FlyingData.h"
#include "world/actor/FlyingInstance.h"
#include "world/actor/MotionEvent.h"

CFlyingManager::CFlyingManager() = default;

CFlyingManager::~CFlyingManager() { Destroy(); }

CFlyingData* CFlyingManager::GetFlyingData(uint32_t crc) const {
    const auto found = m_flyingDataMap.find(crc);
    return found == m_flyingDataMap.end() ? nullptr : found->second;
}

bool CFlyingManager::GetIndexFlyData(uint32_t index, SIndexFlyData& data) const {
    const auto found = m_indexFlyDataMap.find(index);
    if (found == m_indexFlyDataMap.end()) return false;
    data = found->second;
    return true;
}

// The script is kept only when it loads; a failed one is deleted at once.
bool CFlyingManager::LoadFlyingData(const char* fileName, uint32_t crc) {
    CFlyingData* data = CFlyingData::New();
    if (!data->LoadScriptFile(fileName)) {
        CFlyingData::Delete(data);
        return false;
    }
    m_flyingDataMap.emplace(crc, data);
    return true;
}

bool CFlyingManager::RegisterFlyingData(const char* fileName) {
    if (!fileName) return false;
    const uint32_t crc = NMotionEvent::GetFileNameID(fileName);
    // A name already kept returns false without a log.
    if (m_flyingDataMap.count(crc)) return false;
    if (LoadFlyingData(fileName, crc)) return true;
    TracenFormat("CEffectManager::RegisterFlyingData %s - Failed to load flying data file", fileName);
    return false;
}

bool CFlyingManager::RegisterFlyingData(const char* fileName, uint32_t& crc) {
    if (!fileName) return false;
    // The id is written before the duplicate check, so a caller gets it even when false is
    // returned.
    crc = NMotionEvent::GetFileNameID(fileName);
    if (m_flyingDataMap.count(crc)) {
        TraceError("CFlyingManager::RegisterFlyingData - Already exists flying data named [%s]", fileName);
        return false;
    }
    if (LoadFlyingData(fileName, crc)) return true;
    TraceError("CEffectManager::RegisterFlyingData %s - Failed to load flying data file", fileName);
    return false;
}

bool CFlyingManager::RegisterIndexFlyData(uint32_t index, uint8_t type, const char* fileName) {
    if (!fileName) return false;
    // A script a motion already loaded serves the index as it is.
    uint32_t crc = NMotionEvent::GetFileNameID(fileName);
    // Loading runs only when the id is not yet kept; the overload writes the same id back.
    if (!m_flyingDataMap.count(crc) && !RegisterFlyingData(fileName, crc)) {
        TraceError(
            "CFlyingManager::RegisterIndexFlyData(dwIndex=%d, c_szFileName=%s) - Failed to load flying data file",
            static_cast<int>(index), fileName);
        return false;
    }
    // emplace keeps the first entry for an index and ignores later ones.
    m_indexFlyDataMap.emplace(index, SIndexFlyData{type, crc});
    return true;
}

CFlyingInstance* CFlyingManager::CreateFlyingInstanceFlyTarget(uint32_t crc, const D3DXVECTOR3& start,
                                                               const CFlyTarget& target, bool applyDamage) {
    CFlyingData* data = GetFlyingData(crc);
    if (!data) return nullptr;
    CFlyingInstance* instance = CFlyingInstance::New();
    instance->Create(data, start, target, applyDamage);
    m_instances.push_back(instance);
    // Ids come from a counter that starts at 0 and rises by one per projectile; appending keeps
    // the update order equal to the creation order.
    instance->SetID(m_idCounter++);
    return instance;
}

void CFlyingManager::CreateIndexedFly(uint32_t index, CActorInstance* shooter, CActorInstance* target) {
    if (!shooter) return;
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
    shooter->GetPosition(&position);
    // The actor is passed on as the targetable object.
    CreateIndexedFly(index, position, shooter->GetRotation(), target);
}

void CFlyingManager::CreateIndexedFly(uint32_t index, const D3DXVECTOR3& shooterPosition, float shooterRotation,
                                      IFlyTargetableObject* target) {
    SIndexFlyData indexData{};
    if (!GetIndexFlyData(index, indexData)) {
        TraceError("CFlyingManager::CreateIndexedFly(dwIndex=%d) - Not registered index", static_cast<int>(index));
        return;
    }
    CFlyTarget flyTarget;
    D3DXVECTOR3 start = shooterPosition;
    switch (indexData.type) {
        case INDEX_FLY_TYPE_NORMAL:
            if (!target) return;
            flyTarget = CFlyTarget(target);
            break;
        case INDEX_FLY_TYPE_FIRE_CRACKER: {
            // Ahead of the shooter: its rotation less 90 degrees, plus up to 30 degrees either
            // way. Example: rotation 90 with no jitter aims at 0 degrees, so a distance of 3000
            // targets x + 3000 at the shooter's y, 1000 to 2500 units above it.
            const float degrees = std::fmod(shooterRotation - 90.0f + 360.0f, 360.0f) + RandomFloat(-30.0f, 30.0f);
            const float distance = RandomFloat(2000.0f, 5000.0f);
            const float height = RandomFloat(1000.0f, 2500.0f);
            const float radians = D3DXToRadian(degrees);
            flyTarget =
                CFlyTarget(D3DXVECTOR3(shooterPosition.x + std::cos(radians) * distance,
                                       shooterPosition.y + std::sin(radians) * distance, shooterPosition.z + height));
            start.z += 200.0f;
            break;
        }
        case INDEX_FLY_TYPE_AUTO_FIRE:
            if (!target) return;
            flyTarget = CFlyTarget(target);
            start.z += 100.0f;
            break;
        default:
            return;
    }
    // Indexed shots are made with damage off.
    CreateFlyingInstanceFlyTarget(indexData.crc, start, flyTarget, false);
}

void CFlyingManager::Update() {
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        CFlyingInstance* instance = *it;
        if (instance->Update()) {
            ++it;
            continue;
        }
        // The instance leaves the list before it goes back to the pool, and erase returns the next
        // position to continue from.
        it = m_instances.erase(it);
        CFlyingInstance::Delete(instance);
    }
}

void CFlyingManager::Render() {
    for (CFlyingInstance* instance : m_instances) instance->Render();
}

void CFlyingManager::DeleteAllInstances() {
    // Instances go back to the pool before the list is cleared.
    for (CFlyingInstance* instance : m_instances) CFlyingInstance::Delete(instance);
    m_instances.clear();
}

void CFlyingManager::Destroy() {
    // Projectiles go first, since each holds a pointer to its data; the index map is kept.
    DeleteAllInstances();
    for (const auto& [crc, data] : m_flyingDataMap) CFlyingData::Delete(data);
    m_flyingDataMap.clear();
    m_terrain = nullptr;
}
