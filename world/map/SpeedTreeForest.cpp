/*
 * Keeps one loaded main tree per key and makes, moves and deletes the instances drawn from it. The
 * first CreateInstance for a key reads the tree file from the packs and stores the loaded tree in
 * m_mainTrees; later calls only ask that tree for an instance. Clear moves main trees that still
 * hold instances into m_releasedMainTrees, and DeleteInstance frees each of those with its last
 * instance. The destructor frees what remains in both lists. Fog, light and wind values are stored
 * here for the renderer.
 */
#include "world/map/SpeedTreeForest.h"

#include <algorithm>
#include <memory>

#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPackManager.h"

// SetRenderingDevice sets the same wind matrix count again.
CSpeedTreeForest::CSpeedTreeForest() { CSpeedTreeRT::SetNumWindMatrices(4); }

CSpeedTreeForest::~CSpeedTreeForest() {
    for (auto& entry : m_mainTrees) DeleteTree(entry.second);
    for (CSpeedTreeWrapper* tree : m_releasedMainTrees) DeleteTree(tree);
}

// A main tree and every instance it still has.
void CSpeedTreeForest::DeleteTree(CSpeedTreeWrapper* mainTree) {
    // The loop runs over a copy of the instance list, so it does not depend on the main tree's own
    // list while instances are deleted.
    const std::vector<CSpeedTreeWrapper*> instances = mainTree->GetInstances();
    for (CSpeedTreeWrapper* instance : instances) delete instance;
    delete mainTree;
}

CSpeedTreeWrapper* CSpeedTreeForest::CreateInstance(float x, float y, float z, uint32_t key, const char* treeFileName) {
    CSpeedTreeWrapper* mainTree = GetMainTree(key);
    if (!mainTree) {
        if (!treeFileName || !*treeFileName) {
            TraceError("CSpeedTreeForest::CreateInstance: no tree file for key %u", key);
            return nullptr;
        }
        CVaskPackManager* packs = CVaskPackManager::InstancePtr();
        CMappedFile file;
        const void* data = nullptr;
        if (!packs || !packs->Get(file, treeFileName, &data) || !data) {
            TraceError("CSpeedTreeForest::CreateInstance: cannot read the tree file [%s]", treeFileName);
            return nullptr;
        }
        auto tree = std::make_unique<CSpeedTreeWrapper>();
        // If loading fails, the unique pointer frees the tree and nothing is stored under the key,
        // so a later call reads the file again.
        if (!tree->LoadTree(treeFileName, static_cast<const uint8_t*>(data), file.Size(), 1, -1.0f, -1.0f))
            return nullptr;
        mainTree = tree.release();
        m_mainTrees.emplace(key, mainTree);
    }
    // The main tree stays stored even when no instance is made.
    CSpeedTreeWrapper* instance = mainTree->MakeInstance();
    if (!instance) return nullptr;
    instance->SetPosition(x, y, z);
    instance->RegisterBoundingSphere();
    return instance;
}

void CSpeedTreeForest::DeleteInstance(CSpeedTreeWrapper* instance) {
    if (!instance) return;
    CSpeedTreeWrapper* mainTree = instance->GetMainTree();
    if (!mainTree) return;
    mainTree->RemoveInstance(instance);
    delete instance;
    // A main tree is freed with its last instance only if Clear let it go; keyed main trees stay
    // loaded.
    if (!mainTree->GetInstances().empty()) return;
    const auto released = std::find(m_releasedMainTrees.begin(), m_releasedMainTrees.end(), mainTree);
    if (released == m_releasedMainTrees.end()) return;
    m_releasedMainTrees.erase(released);
    delete mainTree;
}

void CSpeedTreeForest::MoveInstance(CSpeedTreeWrapper* instance, float x, float y, float z) {
    // Main trees are refused, so only instances move.
    if (!instance || !instance->IsInstance()) return;
    instance->SetPosition(x, y, z);
    instance->UpdateBoundingSphere();
    instance->UpdateCollisionData(nullptr);
}

void CSpeedTreeForest::Clear() {
    for (auto& entry : m_mainTrees) {
        // Keys are dropped either way, so a later CreateInstance for the same key loads the file
        // anew.
        if (entry.second->GetInstances().empty())
            delete entry.second;
        else
            m_releasedMainTrees.push_back(entry.second);
    }
    m_mainTrees.clear();
}

CSpeedTreeWrapper* CSpeedTreeForest::GetMainTree(uint32_t key) const {
    const auto found = m_mainTrees.find(key);
    return found == m_mainTrees.end() ? nullptr : found->second;
}

void CSpeedTreeForest::SetFog(float nearDistance, float farDistance) {
    m_fog[0] = nearDistance;
    m_fog[1] = farDistance;
    // For example, near 1000 and far 5000 give 1/4000 = 0.00025.
    m_fog[2] = 1.0f / (farDistance - nearDistance);
    m_fog[3] = 0.0f;
}

void CSpeedTreeForest::SetLight(const float* direction, const float* ambient, const float* diffuse) {
    if (!direction || !ambient || !diffuse) return;
    // Entries 0 to 3 hold the direction and 1, entries 4 to 7 ambient and 8 to 11 diffuse; a null
    // argument leaves the old light.
    std::copy_n(direction, 3, m_light);
    m_light[3] = 1.0f;
    std::copy_n(ambient, 4, m_light + 4);
    std::copy_n(diffuse, 4, m_light + 8);
}

void CSpeedTreeForest::SetWindStrength(float strength) {
    if (strength == m_windStrength) return;
    m_windStrength = strength;
    ForEachMainTree([strength](CSpeedTreeWrapper& mainTree) {
        // Only instances get the strength; main trees are not set.
        for (CSpeedTreeWrapper* instance : mainTree.GetInstances()) instance->SetWindStrength(strength);
    });
}

void CSpeedTreeForest::AdvanceTime(float seconds) {
    // The first call fixes the base, so the runtime's time starts at 0: a first call with 12.5
    // gives 0, and a later 14.0 gives 1.5.
    if (!ms_timeStarted) {
        ms_timeStarted = true;
        ms_startTime = seconds;
    }
    CSpeedTreeRT::SetTime(seconds - ms_startTime);
}

namespace {
// One of this forest's tree instances, or null for anything else an actor could hand back.
CSpeedTreeWrapper* AsTree(CGraphicObjectInstance* object) {
    // The type is checked before the cast, so any other object becomes null and the move or delete
    // does nothing.
    if (!object || object->GetType() != CSpeedTreeWrapper::kType) return nullptr;
    return static_cast<CSpeedTreeWrapper*>(object);
}
}  // namespace

CGraphicObjectInstance* CSpeedTreeForest::CreateActorTree(uint32_t key, const char* treeFileName,
                                                          const D3DXVECTOR3& position) {
    CSpeedTreeWrapper* instance = CreateInstance(position.x, position.y, position.z, key, treeFileName);
    if (!instance) return nullptr;
    // Besides the registration CreateInstance did, the sphere and collision shapes are refreshed
    // at the placed position, as MoveInstance does.
    instance->UpdateBoundingSphere();
    instance->UpdateCollisionData(nullptr);
    return instance;
}

void CSpeedTreeForest::MoveActorTree(CGraphicObjectInstance* tree, const D3DXVECTOR3& position) {
    MoveInstance(AsTree(tree), position.x, position.y, position.z);
}

void CSpeedTreeForest::DeleteActorTree(CGraphicObjectInstance* tree) { DeleteInstance(AsTree(tree)); }
