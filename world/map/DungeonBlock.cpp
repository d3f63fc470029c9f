#include "world/map/DungeonBlock.h"

#include <cmath>

#include "engine/base/DynamicPool.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/GraphicThing.h"
#include "world/map/DungeonModelInstance.h"

namespace {

CDynamicPool<CDungeonBlock> g_pool;

// Blocks do not animate: any clock rate sets the model clock to the pose's time.
constexpr uint32_t kPoseClockRate = 1;
// The box start of the model-instance bound box.
constexpr float kBoxStart = 100000.0f;

}  // namespace

CDungeonBlock* CDungeonBlock::New() { return g_pool.Alloc(); }

void CDungeonBlock::Delete(CDungeonBlock* block) {
    if (!block) return;
    block->Clear();
    g_pool.Free(block);
}

void CDungeonBlock::DestroySystem() { g_pool.Destroy(); }

CDungeonBlock::CDungeonBlock() = default;

CDungeonBlock::~CDungeonBlock() { ClearBlock(); }

CDungeonModelInstance* CDungeonBlock::GetModelInstance(uint32_t index) const {
    return index < m_modelInstances.size() ? m_modelInstances[index].get() : nullptr;
}

void CDungeonBlock::ClearBlock() {
    // The instances go first: they point into the model file's models.
    m_modelInstances.clear();
    m_thing.Release();
    m_centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_radius = 0.0f;
}

void CDungeonBlock::OnClear() { ClearBlock(); }

bool CDungeonBlock::Load(const char* fileName) {
    Clear();
    CResource* resource = fileName ? CResourceManager::Instance().GetResourcePointer(fileName) : nullptr;
    // Another kind of resource under the name holds no model.
    if (resource && resource->IsType(CGraphicThing::Type())) m_thing.SetPointer(static_cast<CGraphicThing*>(resource));
    const int32_t modelCount = m_thing.IsNull() ? 0 : m_thing->GetModelCount();
    if (modelCount < 1) {
        TraceError("CDungeonBlock::Load(filename=%s) - model count is %d\n", fileName ? fileName : "", modelCount);
        m_thing.Release();
        return false;
    }
    m_modelInstances.reserve(static_cast<size_t>(modelCount));
    for (int32_t i = 0; i < modelCount; ++i) {
        auto instance = std::make_unique<CDungeonModelInstance>();
        // A model the file could not build leaves its instance empty, and drawing skips it.
        if (CGrannyModel* model = m_thing->GetModelPointer(i)) instance->SetMainModelPointer(model);
        m_modelInstances.push_back(std::move(instance));
    }
    return true;
}

void CDungeonBlock::Update() {
    Transform();
    for (const std::unique_ptr<CDungeonModelInstance>& instance : m_modelInstances) {
        instance->ResetLocalTime();
        instance->UpdateModelClock(kPoseClockRate);
        instance->Deform(&GetTransform());
    }
}

void CDungeonBlock::BuildBoundingSphere() {
    // One box around every instance, so the culling sphere holds the whole block and no part of
    // it vanishes while in view.
    D3DXVECTOR3 min(kBoxStart, kBoxStart, kBoxStart);
    D3DXVECTOR3 max(-kBoxStart, -kBoxStart, -kBoxStart);
    for (const std::unique_ptr<CDungeonModelInstance>& instance : m_modelInstances)
        instance->WidenByBoneBoxes(&min, &max);
    if (min.x > max.x || min.y > max.y || min.z > max.z) {
        // Nothing posed: no box to surround.
        m_centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        m_radius = 0.0f;
        return;
    }
    m_centre = (min + max) * 0.5f;
    const D3DXVECTOR3 diagonal = max - min;
    m_radius = D3DXVec3Length(&diagonal) * 0.5f + kBoundingSphereMargin;
}

void CDungeonBlock::GetBoundingSphere(D3DXVECTOR3& centre, float& radius) {
    D3DXVec3TransformCoord(&centre, &m_centre, &GetTransform());
    radius = m_radius;
}

void CDungeonBlock::Render() {
    for (const std::unique_ptr<CDungeonModelInstance>& instance : m_modelInstances) instance->RenderDungeonBlock();
}

bool CDungeonBlock::OnRenderShadow() {
    CStateManager& states = CStateManager::Instance();
    for (const std::unique_ptr<CDungeonModelInstance>& instance : m_modelInstances) {
        if (instance->IsEmpty()) continue;
        states.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
        states.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        states.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        states.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // The frame times the stage result: white where no shadow falls.
        states.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        states.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        states.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        instance->RenderDungeonBlockShadow();
        states.RestoreRenderState(D3DRS_DESTBLEND);
        states.RestoreRenderState(D3DRS_SRCBLEND);
        states.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
        states.RestoreTextureStageState(0, D3DTSS_ALPHAOP);
        states.RestoreTextureStageState(0, D3DTSS_COLOROP);
        states.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    }
    return true;
}

void CDungeonBlock::OnUpdateCollisionData(const TCollisionShapeDataVector* data) {
    if (!data) return;
    for (const SCollisionShapeData& shape : *data) AddCollision(&shape, GetTransform());
}

void CDungeonBlock::OnUpdateHeightInstance(CAttributeInstance* instance) { SetAttributeInstance(instance); }

bool CDungeonBlock::OnGetObjectHeight(float x, float y, float* height) {
    CAttributeInstance* attribute = GetAttributeInstance();
    return attribute && attribute->GetHeight(x, y, height);
}
