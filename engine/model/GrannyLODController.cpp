/*
 * Holds a part's levels of detail in m_que, coarsest first, and points m_pCurrentModelInstance at
 * the one drawn. AddModel builds the levels and lends each the shared skinning buffer. Each frame,
 * UpdateLODLevel picks a level from the camera distances and switches through
 * SetCurrentModelInstance, which carries the motion over and re-links the attachments on both
 * sides. An attachment is a record in the parent plus m_pParentLODController in the child, and
 * Attach, Detach and Clear keep the two in step.
 */
#include "engine/model/GrannyLODController.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/graphics/GraphicCollisionObject.h"
#include "engine/graphics/GraphicVertexBuffer.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyModel.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"

namespace {

// Parts whose largest extent is below this band their levels within kSmallLimit, others within
// kLargeLimit.
constexpr float kSmallPartExtent = 500.0f;
constexpr float kSmallLimit = 5000.0f;
constexpr float kLargeLimit = 25000.0f;
// The pick box starts inverted, min at +1e7 and max at -1e7, so only the bone boxes widened into
// it give its extent; the hit distance starts at 1e8.
constexpr float kPickBoxStart = 1.0e7f;
constexpr float kPickDistanceStart = 1.0e8f;

}  // namespace

// Shared by every controller and read only in UpdateLODLevel.
uint8_t CGrannyLODController::ms_minLODMode = 0;

CGrannyLODController::CGrannyLODController() = default;

CGrannyLODController::~CGrannyLODController() {
    // The levels go before the buffer they were lent.
    Clear();
    ReleaseDeformVertexBuffer(m_sharedDeformBuffer);
    m_sharedDeformBuffer = nullptr;
}

void CGrannyLODController::AddModel(CGraphicThing* thing, int32_t modelIndex, CGrannyLODController* skeletonOwner) {
    // An owner without levels has no skeleton to share.
    if (!thing || (skeletonOwner && skeletonOwner->m_que.empty())) return;
    // Held for the call: the reference keeps the file loaded while its model is read.
    CReferencePointer<CGraphicThing> held(thing);
    if (modelIndex < 0 || modelIndex >= thing->GetModelCount()) return;
    CGrannyModel* model = thing->GetModelPointer(modelIndex);
    if (!model) return;

    CGrannyModelInstance* instance = CGrannyModelInstance::New();
    // Reserved before the instance is in m_que: a grown buffer is re-lent to the earlier levels
    // there, and the new instance receives it through SetMainModelPointer.
    ReserveDeformVertexBuffer(DeformBufferVertexCount(*model));
    instance->SetMainModelPointer(model, m_sharedDeformBuffer,
                                  skeletonOwner ? &skeletonOwner->m_pCurrentModelInstance : nullptr);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    if (m_pCurrentModelInstance) {
        instance->UpdateSkeleton(&identity);
    } else {
        m_pCurrentModelInstance = instance;
        instance->UpdateSkeleton(&identity);
        D3DXVECTOR3 min(0.0f, 0.0f, 0.0f), max(0.0f, 0.0f, 0.0f);
        instance->GetBoundBox(&min, &max);
        const float extent = std::max({std::fabs(min.x - max.x), std::fabs(min.y - max.y), std::fabs(min.z - max.z)});
        SetLODLimits(extent < kSmallPartExtent ? kSmallLimit : kLargeLimit);
    }
    // Each new level goes to the front: adding A, B, then C gives C, B, A, so the first added ends
    // last.
    m_que.insert(m_que.begin(), instance);
}

void CGrannyLODController::Clear() {
    // Detaches from the parent first, so the parent's record of this controller goes before the
    // levels do.
    if (m_pParentLODController) m_pParentLODController->DetachModelInstance(this);
    m_pCurrentModelInstance = nullptr;
    m_pParentLODController = nullptr;
    for (CGrannyModelInstance* instance : m_que) CGrannyModelInstance::Delete(instance);
    m_que.clear();
    // Each attached controller loses its parent pointer, so a later Clear of it does not call back
    // into this one.
    for (SAttachingModelData& data : m_AttachedModelDataVector) {
        CGrannyLODController* attached = data.pkLODController;
        attached->m_pParentLODController = nullptr;
        // Its instance would otherwise follow a bone of an instance that went back to the pool.
        if (attached->m_pCurrentModelInstance) attached->m_pCurrentModelInstance->SetLinkedModelPointer(nullptr, 0);
    }
    m_AttachedModelDataVector.clear();
}

void CGrannyLODController::AttachModelInstance(CGrannyLODController* source, const char* boneName) {
    if (!source || source == this || !source->m_pCurrentModelInstance) return;
    // A controller follows one parent: a record left with another would outlive it.
    if (source->m_pParentLODController && source->m_pParentLODController != this)
        source->m_pParentLODController->DetachModelInstance(source);
    // Without a current instance here the record is still kept, and RefreshAttachedModelInstance
    // links it later.
    if (m_pCurrentModelInstance)
        source->m_pCurrentModelInstance->SetParentModelInstance(m_pCurrentModelInstance, boneName);
    source->m_pParentLODController = this;
    // Any earlier record of the source is replaced, so attaching again only changes the bone name;
    // a null name is kept as empty.
    std::erase_if(m_AttachedModelDataVector,
                  [source](const SAttachingModelData& data) { return data.pkLODController == source; });
    m_AttachedModelDataVector.push_back({source, boneName ? boneName : ""});
}

void CGrannyLODController::DetachModelInstance(CGrannyLODController* source) {
    if (!source) return;
    if (source->m_pCurrentModelInstance && m_pCurrentModelInstance)
        source->m_pCurrentModelInstance->SetLinkedModelPointer(nullptr, 0);
    // The record goes whatever the source holds: a record left behind would outlive it.
    std::erase_if(m_AttachedModelDataVector,
                  [source](const SAttachingModelData& data) { return data.pkLODController == source; });
    // A source attached to another controller keeps that parent.
    if (source->m_pParentLODController == this) source->m_pParentLODController = nullptr;
}

void CGrannyLODController::RefreshAttachedModelInstance() {
    if (!m_pCurrentModelInstance) return;
    for (size_t i = 0; i < m_AttachedModelDataVector.size(); ++i) {
        const SAttachingModelData& data = m_AttachedModelDataVector[i];
        CGrannyModelInstance* attached = data.pkLODController->m_pCurrentModelInstance;
        // A child without a current instance is logged by index and skipped; the rest are still
        // linked.
        if (!attached) {
            TracenFormat(
                "CGrannyLODController::RefreshAttachedModelInstance : "
                "m_AttachedModelDataVector[%d]->pkLODController->GetModelIntance()==NULL",
                static_cast<int>(i));
            continue;
        }
        attached->SetParentModelInstance(m_pCurrentModelInstance, data.strBoneName.c_str());
    }
}

void CGrannyLODController::SetCurrentModelInstance(CGrannyModelInstance* instance) {
    if (!instance) return;
    // The new instance takes over the motion of the one it replaces before it becomes current.
    instance->CopyMotion(m_pCurrentModelInstance, true);
    m_pCurrentModelInstance = instance;
    // Children now follow bones of the new instance, and the parent's refresh links the new
    // instance to its own bone.
    RefreshAttachedModelInstance();
    if (m_pParentLODController) m_pParentLODController->RefreshAttachedModelInstance();
}

void CGrannyLODController::SetLODLevel(uint32_t level) {
    if (m_que.empty()) return;
    // Clamped to the last level and to 255: with 3 levels, 7 gives 2.
    m_LODLevel = static_cast<uint8_t>(std::min<size_t>({m_que.size() - 1, level, 255}));
}

void CGrannyLODController::UpdateLODLevel(float distanceFromTarget, float distanceFromEye) {
    // With fewer than two levels there is nothing to choose, and the rate is left as it was.
    if (m_que.size() < 2) return;
    if (distanceFromTarget <= kNearTargetDistance) {
        m_animationRate = kFullAnimationRate;
        // Near the target the finest level is used even in min-LOD mode, which is applied only
        // further down.
        if (m_pCurrentModelInstance != m_que.back()) SetCurrentModelInstance(m_que.back());
        return;
    }

    const float limit = m_LODLimit;
    float remaining = limit - distanceFromEye;
    // The remaining distance is kept in 0 to limit, and a non-finite value counts as 0. The rate
    // then runs from 30 at the limit to 120 at the eye, in steps of 10: a limit of 5000 and an eye
    // of 2000 give 3000 * 90 / 5000 + 30 = 84, stored as 80.
    if (!std::isfinite(remaining) || remaining < 0.0f) remaining = 0.0f;
    if (remaining > limit) remaining = limit;
    uint32_t rate = kLowestAnimationRate;
    // A zero limit keeps the lowest rate and skips the division.
    if (limit > 0.0f) rate = static_cast<uint32_t>(remaining * 90.0f / limit + 30.0f);
    m_animationRate = rate / 10 * 10;

    const uint32_t count = static_cast<uint32_t>(m_que.size());
    uint32_t level = 0;
    if (limit > kSmallLimit) {
        // Large limits split the remaining distance into one equal slice per level: a limit of
        // 25000, 3 levels and an eye of 5000 give 20000 / 8333 = 2, the finest; an eye at or past
        // the limit gives 0.
        level = static_cast<uint32_t>(remaining / (limit / static_cast<float>(count)));
    } else {
        const uint32_t band = distanceFromEye < 500.0f    ? 0
                              : distanceFromEye < 1500.0f ? 1
                              : distanceFromEye < 2500.0f ? 2
                                                          : 3;
        // Small limits use fixed bands of eye distance, with band 0 the finest: with 3 levels, an
        // eye of 1000 is band 1 and level 1, and an eye of 3000 is band 3, capped to 2, and level
        // 0.
        level = count - 1 - std::min(band, count - 1);
    }
    // Min-LOD mode forces the coarsest level but keeps the distance-based rate.
    if (ms_minLODMode) level = 0;

    SetLODLevel(level);
    CGrannyModelInstance* chosen = m_que[m_LODLevel];
    if (chosen != m_pCurrentModelInstance) SetCurrentModelInstance(chosen);
}

void CGrannyLODController::UpdateTime(float elapsedSeconds) {
    if (!m_pCurrentModelInstance) return;
    // The rate goes to the model clock before the time is advanced.
    m_pCurrentModelInstance->UpdateModelClock(m_animationRate);
    m_pCurrentModelInstance->AdvanceTime(elapsedSeconds);
}

void CGrannyLODController::ReserveDeformVertexBuffer(uint32_t vertexCount) {
    // A buffer that is big enough is kept; on the first call the null buffer passes to Release,
    // which ignores it.
    if (m_sharedDeformBuffer && m_sharedDeformBuffer->GetVertexCount() >= vertexCount) return;
    ReleaseDeformVertexBuffer(m_sharedDeformBuffer);
    m_sharedDeformBuffer = AcquireDeformVertexBuffer(vertexCount);
    // The levels made so far skin into the new buffer too: the old one is the pool's again.
    for (CGrannyModelInstance* instance : m_que) instance->SetSharedDeformableVertexBuffer(m_sharedDeformBuffer);
}

CGrannyModelInstance* CGrannyLODController::GetLevelInstance(uint32_t level) const {
    return level < m_que.size() ? m_que[level] : nullptr;
}

void CGrannyLODController::Deform(const D3DXMATRIX* world) {
    if (m_pCurrentModelInstance) m_pCurrentModelInstance->Deform(world);
}

void CGrannyLODController::UpdateSkeleton(const D3DXMATRIX* world) {
    if (m_pCurrentModelInstance) m_pCurrentModelInstance->UpdateSkeleton(world);
}

void CGrannyLODController::GetBoundBox(D3DXVECTOR3* min, D3DXVECTOR3* max) const {
    if (m_pCurrentModelInstance) m_pCurrentModelInstance->GetBoundBox(min, max);
}

void CGrannyLODController::ChangeMotionPointer(const CGrannyMotion* motion, int32_t loopCount, float speed) {
    if (m_pCurrentModelInstance) m_pCurrentModelInstance->ChangeMotionPointer(motion, loopCount, speed);
}

void CGrannyLODController::SetMotionPointer(const CGrannyMotion* motion, float blendTime, int32_t loopCount,
                                            float speed) {
    if (m_pCurrentModelInstance) m_pCurrentModelInstance->SetMotionPointer(motion, blendTime, loopCount, speed);
}

void CGrannyLODController::SetMotionAtEnd() {
    if (m_pCurrentModelInstance) m_pCurrentModelInstance->SetMotionAtEnd();
}

void CGrannyLODController::ResetLocalTime() {
    if (m_pCurrentModelInstance) m_pCurrentModelInstance->ResetLocalTime();
}

void CGrannyLODController::SetLocalTime(float seconds) {
    if (m_pCurrentModelInstance) m_pCurrentModelInstance->SetLocalTime(seconds);
}

void CGrannyLODController::RenderWithOneTexture() {
    if (m_pCurrentModelInstance) m_pCurrentModelInstance->RenderWithOneTexture();
}

void CGrannyLODController::RenderWithTwoTexture() {
    if (m_pCurrentModelInstance) m_pCurrentModelInstance->RenderWithTwoTexture();
}

void CGrannyLODController::RenderWithoutTexture() {
    if (m_pCurrentModelInstance) m_pCurrentModelInstance->RenderWithoutTexture();
}

bool CGrannyLODController::HaveBlendThing() const {
    return m_pCurrentModelInstance && m_pCurrentModelInstance->GetModel() &&
           m_pCurrentModelInstance->GetModel()->HasBlendMaterial();
}

bool CGrannyLODController::Intersect(const D3DXMATRIX* world, float* u, float* v, float* distance) const {
    if (!m_pCurrentModelInstance || !m_pCurrentModelInstance->GetGrannyModelInstance() || !world) return false;
    float hitU = 0.0f, hitV = 0.0f, hitDistance = kPickDistanceStart;
    D3DXVECTOR3 min(kPickBoxStart, kPickBoxStart, kPickBoxStart), max(-kPickBoxStart, -kPickBoxStart, -kPickBoxStart);
    m_pCurrentModelInstance->WidenByBoneBoxes(&min, &max);
    const bool hit = CGraphicCollisionObject::IntersectCube(
        *world, min.x, min.y, min.z, max.x, max.y, max.z, PickRayOrigin, PickRayDirection, &hitU, &hitV, &hitDistance);
    // Each output is optional, and those given are written whether the ray hits or not.
    if (u) *u = hitU;
    if (v) *v = hitV;
    if (distance) *distance = hitDistance;
    return hit;
}

void CGrannyLODController::DeformAll(const D3DXMATRIX* world) {
    // Unlike Deform, every level is skinned, not only the current one.
    for (CGrannyModelInstance* instance : m_que) instance->Deform(world);
}

void CGrannyLODController::SetMaterialData(const char* textureName, const SMaterialOverride& materialOverride) {
    // Material changes reach every level so that they survive a level switch.
    for (CGrannyModelInstance* instance : m_que) instance->SetMaterialData(textureName, materialOverride);
}

void CGrannyLODController::SetMaterialImagePointer(const char* textureName, CGraphicImage* image) {
    for (CGrannyModelInstance* instance : m_que) instance->SetMaterialImagePointer(textureName, image);
}

void CGrannyLODController::SetSpecularInfo(const char* textureName, bool enable, float power) {
    for (CGrannyModelInstance* instance : m_que) instance->SetSpecularInfo(textureName, enable, power);
}
