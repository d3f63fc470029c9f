#include "engine/model/GraphicThingInstance.h"

#include <cmath>

#include "engine/base/DynamicPool.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/model/GrannyLODController.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"

namespace {

CDynamicPool<CGraphicThingInstance> g_pool;

constexpr float kAverageElapsedStart = 0.03f;
constexpr float kAverageElapsedWeight = 0.25f;
// The part deformed with the scaled world matrix among several model files.
constexpr size_t kScaledPart = 5;

const char* FileNameOf(const CGraphicThing* thing) { return thing ? thing->GetFileName() : ""; }

}  // namespace

CGraphicThingInstance* CGraphicThingInstance::New() { return g_pool.Alloc(); }

void CGraphicThingInstance::Delete(CGraphicThingInstance* instance) {
    if (!instance) return;
    instance->Clear();
    g_pool.Free(instance);
}

void CGraphicThingInstance::DestroySystem() { g_pool.Destroy(); }

CGraphicThingInstance::CGraphicThingInstance() {
    // The base constructor's Initialize reached only the base's OnInitialize.
    OnInitialize();
}

CGraphicThingInstance::~CGraphicThingInstance() { DeleteParts(); }

void CGraphicThingInstance::DeleteParts() {
    for (CGrannyLODController* part : m_parts) delete part;
    m_parts.clear();
}

CGrannyLODController* CGraphicThingInstance::LivePart(size_t part) const {
    if (part >= m_parts.size()) return nullptr;
    CGrannyLODController* controller = m_parts[part];
    return controller && controller->IsModelInstance() ? controller : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Placed-object operations

void CGraphicThingInstance::OnInitialize() {
    CGraphicObjectInstance::OnInitialize();
    m_deformed = 0;
    m_lastLocalTime = m_localTime = 0.0f;
    m_delay = 0.0f;
    m_secondElapsed = 0.0f;
    m_averageSecondElapsed = kAverageElapsedStart;
    m_radius = -1.0f;
    m_sphereCentre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    ResetLocalTime();
}

void CGraphicThingInstance::OnRender() {
    if (!m_deformed) return;
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->RenderWithOneTexture();
}

bool CGraphicThingInstance::OnBlendRender() {
    if (!m_deformed) return true;
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->RenderWithTwoTexture();
    return true;
}

void CGraphicThingInstance::OnRenderToShadowMap() {
    if (!m_deformed) return;
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->RenderWithoutTexture();
}

bool CGraphicThingInstance::OnRenderShadow() {
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->RenderWithOneTexture();
    return true;
}

void CGraphicThingInstance::OnRenderPCBlocker() {
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->RenderWithOneTexture();
}

void CGraphicThingInstance::OnClear() {
    DeleteParts();
    m_motionThings.clear();
    for (std::vector<CReferencePointer<CGraphicThing>>& slot : m_modelThings) slot.clear();
}

void CGraphicThingInstance::OnUpdate() {
    UpdateLODLevel();
    UpdateTime();
}

void CGraphicThingInstance::OnDeform() {
    m_deformed = 1;
    const bool scaledForAll = m_modelThings.size() == 1;
    for (size_t i = 0; i < m_parts.size(); ++i) {
        CGrannyLODController* part = LivePart(i);
        if (!part) continue;
        part->Deform(scaledForAll || i == kScaledPart ? &GetScaledTransform() : &GetTransform());
    }
}

void CGraphicThingInstance::DeformNoSkin() {
    const bool scaledForAll = m_modelThings.size() == 1;
    for (size_t i = 0; i < m_parts.size(); ++i) {
        CGrannyLODController* part = LivePart(i);
        if (!part) continue;
        part->UpdateSkeleton(scaledForAll || i == kScaledPart ? &GetScaledTransform() : &GetTransform());
    }
}

void CGraphicThingInstance::DeformAll() {
    m_deformed = 1;
    for (CGrannyLODController* part : m_parts)
        if (part) part->DeformAll(&GetTransform());
}

void CGraphicThingInstance::OnUpdateCollisionData(const TCollisionShapeDataVector* data) {
    if (!data) return;
    for (const SCollisionShapeData& shape : *data) AddCollision(&shape, GetTransform());
}

void CGraphicThingInstance::OnUpdateHeightInstance(CAttributeInstance* instance) { SetAttributeInstance(instance); }

bool CGraphicThingInstance::OnGetObjectHeight(float x, float y, float* height) {
    CAttributeInstance* attribute = GetAttributeInstance();
    return attribute && attribute->GetHeight(x, y, height);
}

bool CGraphicThingInstance::HaveBlendThing() const {
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i); part && part->HaveBlendThing()) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Model files and parts

void CGraphicThingInstance::ReserveModelThing(int32_t count) { m_modelThings.resize(count > 0 ? count : 0); }

void CGraphicThingInstance::RegisterModelThing(int32_t slot, CGraphicThing* thing) {
    if (!CheckModelThingIndex(slot)) {
        TraceError("CGraphicThingInstance::RegisterModelThing(iModelThing=%d, pModelThing=%s)\n", slot,
                   FileNameOf(thing));
        return;
    }
    m_modelThings[slot].clear();
    if (thing) AppendModelThing(slot, thing);
}

void CGraphicThingInstance::AppendModelThing(int32_t slot, CGraphicThing* thing) {
    if (!CheckModelThingIndex(slot)) {
        TraceError("CGraphicThingInstance::AppendModelThing: no slot [%d, %s]", slot, FileNameOf(thing));
        return;
    }
    m_modelThings[slot].emplace_back(thing);
}

void CGraphicThingInstance::ReserveModelInstance(int32_t count) {
    DeleteParts();
    for (int32_t i = 0; i < count; ++i) m_parts.push_back(new CGrannyLODController);
}

bool CGraphicThingInstance::CheckModelInstanceIndex(int32_t part) const {
    return part >= 0 && static_cast<size_t>(part) < m_parts.size();
}

bool CGraphicThingInstance::CheckModelThingIndex(int32_t slot) const {
    return slot >= 0 && static_cast<size_t>(slot) < m_modelThings.size();
}

CGrannyLODController* CGraphicThingInstance::GetLODControllerPointer(int32_t part) const {
    return CheckModelInstanceIndex(part) ? m_parts[part] : nullptr;
}

bool CGraphicThingInstance::SetModelInstance(int32_t part, int32_t slot, int32_t modelIndex, int32_t skeletonPart) {
    if (!CheckModelInstanceIndex(part) || !CheckModelThingIndex(slot)) {
        TraceError("CGraphicThingInstance::SetModelInstance(iDstModelInstance=%d, pModelThing=%d, iSrcModel=%d)\n",
                   part, slot, modelIndex);
        return false;
    }
    CGrannyLODController* controller = m_parts[part];
    if (!controller) return false;

    CGrannyLODController* skeletonOwner = nullptr;
    if (skeletonPart != -1) {
        if (!CheckModelInstanceIndex(skeletonPart)) {
            TraceError(
                "CGraphicThingInstance::SetModelInstanceByOtherSkeletonInstance(iSkelInstance=%d, "
                "iDstModelInstance=%d, pModelThing=%d, iSrcModel=%d)\n",
                skeletonPart, part, slot, modelIndex);
            return false;
        }
        skeletonOwner = m_parts[skeletonPart];
        if (!skeletonOwner) return false;
    }

    controller->Clear();
    for (const CReferencePointer<CGraphicThing>& thing : m_modelThings[slot]) {
        if (thing.IsNull()) return false;
        controller->AddModel(thing.GetPointer(), modelIndex, skeletonOwner);
    }
    return true;
}

void CGraphicThingInstance::AttachModelInstance(int32_t part, const char* boneName, CGraphicThingInstance& source,
                                                int32_t sourcePart) {
    if (!CheckModelInstanceIndex(part) || !source.CheckModelInstanceIndex(sourcePart)) {
        TraceError(
            "CGraphicThingInstance::AttachModelInstance(iDstModelInstance=%d, c_szBoneName=%s, "
            "iSrcModelInstance=%d)",
            part, boneName ? boneName : "", sourcePart);
        return;
    }
    CGrannyLODController* destination = m_parts[part];
    CGrannyLODController* attached = source.m_parts[sourcePart];
    if (destination && attached) destination->AttachModelInstance(attached, boneName);
}

void CGraphicThingInstance::AttachModelInstance(int32_t part, const char* boneName, int32_t sourcePart) {
    AttachModelInstance(part, boneName, *this, sourcePart);
}

void CGraphicThingInstance::DetachModelInstance(int32_t part, CGraphicThingInstance& source, int32_t sourcePart) {
    if (!CheckModelInstanceIndex(part) || !source.CheckModelInstanceIndex(sourcePart)) {
        TraceError("CGraphicThingInstance::AttachModelInstance(iDstModelInstance=%d, iSrcModelInstance=%d)", part,
                   sourcePart);
        return;
    }
    CGrannyLODController* destination = m_parts[part];
    CGrannyLODController* attached = source.m_parts[sourcePart];
    if (destination && attached) destination->DetachModelInstance(attached);
}

// ---------------------------------------------------------------------------------------------
// Motions

void CGraphicThingInstance::RegisterMotionThing(uint32_t key, CGraphicThing* thing) {
    m_motionThings.try_emplace(key, thing);
}

bool CGraphicThingInstance::IsMotionThing(uint32_t key) const { return m_motionThings.count(key) != 0; }

bool CGraphicThingInstance::GetMotionThingPointer(uint32_t key, CGraphicThing** thing) const {
    const auto found = m_motionThings.find(key);
    if (found == m_motionThings.end()) return false;
    if (thing) *thing = found->second.GetPointer();
    return true;
}

namespace {

// The first animation of the key's file; null when the key, the file or the animation is missing.
const CGrannyMotion* FirstMotion(const std::map<uint32_t, CReferencePointer<CGraphicThing>>& things, uint32_t key) {
    const auto found = things.find(key);
    if (found == things.end() || found->second.IsNull()) return nullptr;
    CGraphicThing* thing = found->second.GetPointer();
    return thing->CheckMotionIndex(0) ? thing->GetMotionPointer(0) : nullptr;
}

}  // namespace

bool CGraphicThingInstance::SetMotion(uint32_t key, float blendTime, int32_t loopCount, float speed) {
    const CGrannyMotion* motion = FirstMotion(m_motionThings, key);
    if (!motion) return false;
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->SetMotionPointer(motion, blendTime, loopCount, speed);
    return true;
}

bool CGraphicThingInstance::ChangeMotion(uint32_t key, int32_t loopCount, float speed) {
    const CGrannyMotion* motion = FirstMotion(m_motionThings, key);
    if (!motion) return false;
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->ChangeMotionPointer(motion, loopCount, speed);
    return true;
}

void CGraphicThingInstance::SetMotionAtEnd() {
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->SetMotionAtEnd();
}

// ---------------------------------------------------------------------------------------------
// Time and level of detail

void CGraphicThingInstance::SetLocalTime(float seconds) {
    m_lastLocalTime = m_localTime;
    m_localTime = seconds;
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->SetLocalTime(seconds);
}

void CGraphicThingInstance::ResetLocalTime() {
    m_lastLocalTime = m_localTime = 0.0f;
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->ResetLocalTime();
}

void CGraphicThingInstance::UpdateTime() {
    const float elapsed = CTimer::Instance().GetElapsedSecond();
    if (m_delay > elapsed) {
        m_secondElapsed = 0.0f;
        m_delay -= elapsed;
    } else {
        m_secondElapsed = elapsed - m_delay;
        m_delay = 0.0f;
    }
    m_lastLocalTime = m_localTime;
    m_localTime += m_secondElapsed;
    m_averageSecondElapsed += (m_secondElapsed - m_averageSecondElapsed) * kAverageElapsedWeight;
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->UpdateTime(m_secondElapsed);
}

void CGraphicThingInstance::UpdateLODLevel() {
    CCameraManager* cameras = CCameraManager::InstancePtr();
    const CCamera* camera = cameras ? cameras->GetCurrentCamera() : nullptr;
    if (!camera) {
        TraceError("CGraphicThingInstance::UpdateLODLevel - GetCurrentCamera() == NULL");
        return;
    }
    const D3DXVECTOR3& position = GetPosition();
    const D3DXVECTOR3& target = camera->GetTarget();
    const D3DXVECTOR3 fromEye = camera->GetEye() - position;
    const float toTarget = std::hypot(target.x - position.x, target.y - position.y);
    const float toEye = D3DXVec3Length(&fromEye);
    for (size_t i = 0; i < m_parts.size(); ++i)
        if (CGrannyLODController* part = LivePart(i)) part->UpdateLODLevel(toTarget, toEye);
}
