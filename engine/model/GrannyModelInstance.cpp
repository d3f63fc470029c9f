/*
 * Implements pooled model instances. SetMainModelPointer takes a reference on the model and makes
 * the runtime instance, a world pose unless an owner's skeleton is shared, one mesh binding per
 * mesh and one matrix per mesh; Clear undoes all of it. Each frame, UpdateWorldPose samples the
 * animations into the pose through one shared scratch local pose, and UpdateWorldMatrices turns
 * that pose and the world matrix into per-mesh matrices. Deform then has the model skin its
 * deforming meshes into the lent or own dynamic buffer. Bone queries, bound boxes and skinning all
 * read GetWorldPose, so a sharing instance sees its owner's pose as last sampled.
 */
#include "engine/model/GrannyModelInstance.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/DynamicPool.h"
#include "engine/base/Log.h"
#include "engine/graphics/GraphicVertexBuffer.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyModel.h"

namespace {

CDynamicPool<CGrannyModelInstance> g_pool;

// The runtime's clock ticks 120 times a second; reduced rates move it at multiples of a tick.
constexpr uint32_t kClockTicksPerSecond = 120;
// The start corners are inverted, so the first widened point replaces them; with no bone boxes,
// min stays above max.
constexpr float kBoxStart = 100000.0f;

// p x m for a point (w = 1) of an affine matrix.
D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    return D3DXVECTOR3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                       p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
}

void Widen(const D3DXVECTOR3& point, D3DXVECTOR3* min, D3DXVECTOR3* max) {
    min->x = std::min(min->x, point.x);
    min->y = std::min(min->y, point.y);
    min->z = std::min(min->z, point.z);
    max->x = std::max(max->x, point.x);
    max->y = std::max(max->y, point.y);
    max->z = std::max(max->z, point.z);
}

}  // namespace

gr::LocalPose* CGrannyLocalPose::Get(int32_t boneCount) {
    static gr::LocalPosePtr pose;
    if (boneCount < 1) return nullptr;
    // The pose only grows: after a 30-bone skeleton, a 20-bone one reuses it and a 50-bone one
    // replaces it. A pointer from an earlier call should not be kept past a call with a larger
    // count.
    if (!pose || gr::GetLocalPoseBoneCount(*pose) < boneCount) pose = gr::NewLocalPose(boneCount);
    return pose.get();
}

CGrannyModelInstance* CGrannyModelInstance::New() { return g_pool.Alloc(); }

void CGrannyModelInstance::Delete(CGrannyModelInstance* instance) {
    if (!instance) return;
    // Clearing before the pool takes the instance back releases its model reference and buffers,
    // so a reused block starts empty.
    instance->Clear();
    g_pool.Free(instance);
}

void CGrannyModelInstance::DestroySystem() { g_pool.Destroy(); }

void CGrannyModelInstance::ReservePools() { CreateDeformVertexBufferPool(); }

CGrannyModelInstance::CGrannyModelInstance() = default;

CGrannyModelInstance::~CGrannyModelInstance() { Clear(); }

void CGrannyModelInstance::SetMainModelPointer(CGrannyModel* model, CGraphicVertexBuffer* deformBuffer,
                                               CGrannyModelInstance** skeletonHolder) {
    // A rebuild first releases the previous model and everything made on it; a null model leaves
    // the instance empty.
    Clear();
    if (!model) return;
    m_model = model;
    // This reference is balanced by the Release in Clear.
    m_model->AddReference();

    // A lent buffer wins, and no own buffer is made then; an own buffer holds deform count x model
    // stride bytes.
    if (deformBuffer) {
        m_sharedDeformBuffer = deformBuffer;
    } else if (model->GetDeformVertexCount() > 0) {
        m_ownDeformBuffer = std::make_unique<CGraphicVertexBuffer>();
        m_ownDeformBuffer->CreateWithStride(model->GetDeformVertexCount(), model->GetVertexStride(),
                                            model->GetVertexFormat(), D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED);
    }

    const gr::Model* grannyModel = model->GetGrannyModelPointer();
    if (grannyModel) m_pgrnModelInstance = gr::InstantiateModel(*grannyModel);

    const CGrannyModelInstance* owner = skeletonHolder ? *skeletonHolder : nullptr;
    // The holder is kept only while it points at an instance. A holder that points at nothing
    // gives the instance its own pose, and m_skeletonHolder stays null.
    if (owner) {
        m_skeletonHolder = skeletonHolder;
    } else if (m_pgrnModelInstance) {
        m_pgrnWorldPose =
            gr::NewWorldPose(static_cast<int32_t>(gr::GetSourceSkeleton(*m_pgrnModelInstance).bones.size()));
    }

    if (grannyModel) {
        const gr::Skeleton* target = grannyModel->skeleton;
        // When sharing, meshes are bound to the owner's skeleton, so their bone indices refer to
        // the owner's pose that skinning reads.
        if (owner && owner->m_model && owner->m_model->GetGrannyModelPointer())
            target = owner->m_model->GetGrannyModelPointer()->skeleton;
        for (const gr::ModelMeshBinding& binding : grannyModel->meshBindings) {
            std::string error;
            std::unique_ptr<gr::MeshBinding> meshBinding = gr::NewMeshBinding(*binding.mesh, *target, error);
            if (!meshBinding)
                TraceError("CGrannyModelInstance::SetMainModelPointer: mesh %s on skeleton %s: %s",
                           binding.mesh->name.c_str(), target->name.c_str(), error.c_str());
            else if (target != grannyModel->skeleton)
                for (const std::string& bone : meshBinding->missingBoneNames)
                    TraceError(
                        "CGrannyModelInstance::SetMainModelPointer: mesh %s: skeleton %s has no bone %s "
                        "(bone 0 used)",
                        binding.mesh->name.c_str(), target->name.c_str(), bone.c_str());
            // A failed binding is pushed as null, so the bindings stay aligned with mesh indices;
            // skinning, mesh matrices and bound boxes skip null entries.
            m_meshBindings.push_back(std::move(meshBinding));
        }
    }

    m_meshMatrixCount = model->GetMeshCount();
    if (m_meshMatrixCount > 0) {
        m_meshMatrices = std::make_unique<D3DXMATRIX[]>(static_cast<size_t>(m_meshMatrixCount));
        for (int32_t i = 0; i < m_meshMatrixCount; ++i) D3DXMatrixIdentity(&m_meshMatrices[i]);
    }
    m_localTime = 0.0f;
    // The palette is copied, so SetMaterialData and the other setters change this instance only,
    // not the model or its other instances.
    m_materialPalette.Copy(model->GetMaterialPalette());
}

void CGrannyModelInstance::Clear() {
    m_materialPalette.Clear();
    m_ownDeformBuffer.reset();
    m_sharedDeformBuffer = nullptr;
    m_meshBindings.clear();
    m_meshMatrices.reset();
    m_meshMatrixCount = 0;
    // Freeing the runtime instance frees every control it holds.
    m_pgrnModelInstance.reset();
    // Reset after the runtime instance is gone, so no stale handle survives into the next build.
    m_pgrnCtrl = gr::Control{};
    m_pgrnAnimation = nullptr;
    m_pgrnWorldPose.reset();
    // The model is released last, after the bindings and matrices built on its meshes are gone.
    if (m_model) m_model->Release();
    m_model = nullptr;
    m_parentInstance = nullptr;
    m_parentBone = 0;
    // Zeroing the last tick makes the next UpdateModelClock set the clock.
    m_lastClockTick = 0;
    m_skeletonHolder = nullptr;
}

// A model without meshes has no matrices, so it counts as empty, and Deform and UpdateSkeleton do
// nothing for it.
bool CGrannyModelInstance::IsEmpty() const { return !m_model || !m_meshMatrices; }

const gr::WorldPose* CGrannyModelInstance::GetWorldPose() const {
    if (m_pgrnWorldPose) return m_pgrnWorldPose.get();
    // The holder is read on every call, so a changed owner takes effect at once; a holder that
    // points back at this instance yields null.
    if (m_skeletonHolder && *m_skeletonHolder && *m_skeletonHolder != this)
        return (*m_skeletonHolder)->m_pgrnWorldPose.get();
    return nullptr;
}

void CGrannyModelInstance::UpdateWorldPose() {
    // A sharing instance reads its owner's pose: only the owner samples.
    if (m_skeletonHolder && *m_skeletonHolder != this) return;
    if (!m_pgrnModelInstance || !m_pgrnWorldPose) return;
    const int32_t boneCount = static_cast<int32_t>(gr::GetSourceSkeleton(*m_pgrnModelInstance).bones.size());
    gr::LocalPose* localPose = CGrannyLocalPose::Get(boneCount);
    if (!localPose) return;
    // With a link, the parent's bone matrix offsets the sampled root, so this pose follows that
    // bone. The parent's pose is read as it stands, so updating the parent first gives this
    // frame's bone.
    const D3DXMATRIX* offset = m_parentInstance ? m_parentInstance->GetBoneMatrixPointer(m_parentBone) : nullptr;
    gr::SampleModelAnimationsAccelerated(*m_pgrnModelInstance, boneCount, offset, *localPose, *m_pgrnWorldPose);
    gr::FreeCompletedModelControls(*m_pgrnModelInstance);
}

void CGrannyModelInstance::UpdateWorldMatrices(const D3DXMATRIX* world) {
    if (!m_meshMatrices || !world) return;
    const gr::WorldPose* pose = GetWorldPose();
    for (int32_t i = 0; i < m_meshMatrixCount; ++i) {
        // m_model is set whenever m_meshMatrices exists, since both come from SetMainModelPointer.
        const CGrannyMesh* mesh = m_model->GetMeshPointer(i);
        // Skinned vertices are already in model space; a rigid mesh rides on its first bone.
        if (!mesh || mesh->CanDeform() || !pose || static_cast<size_t>(i) >= m_meshBindings.size() ||
            !m_meshBindings[i]) {
            m_meshMatrices[i] = *world;
            continue;
        }
        const D3DXMATRIX* composite =
            gr::GetWorldPoseComposite4x4(*pose, gr::GetMeshBindingToBoneIndices(*m_meshBindings[i])[0]);
        // D3DXMatrixMultiply applies the bone first and then the world, as row vectors need; a
        // missing bone matrix falls back to the plain world matrix.
        if (composite)
            D3DXMatrixMultiply(&m_meshMatrices[i], composite, world);
        else
            m_meshMatrices[i] = *world;
    }
}

void CGrannyModelInstance::UpdateSkeleton(const D3DXMATRIX* world) {
    if (IsEmpty()) return;
    UpdateWorldPose();
    UpdateWorldMatrices(world);
}

void CGrannyModelInstance::Deform(const D3DXMATRIX* world) {
    if (IsEmpty()) return;
    UpdateWorldPose();
    UpdateWorldMatrices(world);
    if (!m_model->CanDeformPNTVertices()) return;
    const gr::WorldPose* pose = GetWorldPose();
    CGraphicVertexBuffer* buffer = GetDeformableVertexBuffer();
    if (!pose || !buffer) return;

    // The skinned vertices in the model's layout, in whole vertices of the buffer's stride.
    const uint32_t bufferStride = buffer->GetVertexStride();
    // A lent buffer can have another stride than the model, so the byte size is rounded up to
    // whole buffer vertices. For example, 100 vertices at stride 40 are 4000 bytes: 125 vertices
    // at stride 32, or 112 at stride 36 (4032 bytes).
    const uint64_t bytes = static_cast<uint64_t>(m_model->GetDeformVertexCount()) * m_model->GetVertexStride();
    const uint64_t lockCount = bufferStride ? (bytes + bufferStride - 1) / bufferStride : 0;
    void* vertices = nullptr;
    // A zero stride, or a buffer with fewer vertices than needed, is reported and skipped without
    // writing.
    if (lockCount == 0 || lockCount > buffer->GetVertexCount() ||
        !buffer->LockRange(static_cast<uint32_t>(lockCount), &vertices)) {
        TraceError("GRANNY DEFORM DYNAMIC BUFFER LOCK ERROR");
        return;
    }
    // The capacity is the locked size, which is at least the model's deform bytes.
    m_model->DeformPNTVertices(vertices, static_cast<size_t>(lockCount * bufferStride), *pose, m_meshBindings);
    buffer->Unlock();
}

void CGrannyModelInstance::UpdateModelClock(uint32_t rate) {
    if (rate == 0 || !m_pgrnModelInstance) return;
    // Local time is counted in 120 Hz ticks; NaN and negative times count as tick 0, and the clamp
    // at 4e9 keeps the cast within uint32.
    const float ticks = m_localTime * static_cast<float>(kClockTicksPerSecond);
    const uint32_t tick = (std::isfinite(ticks) && ticks > 0.0f) ? static_cast<uint32_t>(std::min(ticks, 4.0e9f)) : 0;
    // Integer division: rate 30 gives step 4, rate 7 gives 17, and any rate above 120 gives 0,
    // raised to 1.
    const uint32_t step = std::max<uint32_t>(kClockTicksPerSecond / rate, 1);
    // Still within the same step of the reduced rate: the clock stays where it was.
    if (tick > step && m_lastClockTick / step == tick / step) return;
    m_lastClockTick = tick;
    gr::SetModelClock(*m_pgrnModelInstance, m_localTime);
}

void CGrannyModelInstance::AdvanceTime(float seconds) {
    // Elapsed time is only the last step, while local time accumulates.
    m_elapsedTime = seconds;
    m_localTime += seconds;
}

void CGrannyModelInstance::UpdateTransform(D3DXMATRIX* matrix, float seconds) {
    if (!m_pgrnModelInstance) {
        TraceError("CGrannyModelIstance::UpdateTransform - m_pgrnModelInstance = NULL");
        return;
    }
    // The same matrix is both input and output, so it is updated in place; a null matrix changes
    // nothing.
    if (matrix) gr::UpdateModelMatrix(*m_pgrnModelInstance, seconds, *matrix, *matrix);
}

bool CGrannyModelInstance::FindBoneIndex(const char* boneName, int32_t* index) const {
    if (!m_pgrnModelInstance || !boneName || !index) return false;
    // Bones are looked up in this instance's own source skeleton, even when the pose is shared.
    return gr::FindBoneByName(gr::GetSourceSkeleton(*m_pgrnModelInstance), boneName, *index);
}

const D3DXMATRIX* CGrannyModelInstance::GetBoneMatrixPointer(int32_t boneIndex) const {
    const gr::WorldPose* pose = GetWorldPose();
    // Through GetWorldPose, a sharing instance answers with its owner's bones.
    return pose ? gr::GetWorldPose4x4(*pose, boneIndex) : nullptr;
}

const D3DXMATRIX* CGrannyModelInstance::GetCompositeBoneMatrixPointer(int32_t boneIndex) const {
    const gr::WorldPose* pose = GetWorldPose();
    return pose ? gr::GetWorldPoseComposite4x4(*pose, boneIndex) : nullptr;
}

void CGrannyModelInstance::SetParentModelInstance(const CGrannyModelInstance* parent, const char* boneName) {
    int32_t bone = 0;
    // The bone index starts at 0, but the link changes only when the parent and the bone are
    // found.
    if (parent && parent->FindBoneIndex(boneName, &bone)) SetLinkedModelPointer(parent, bone);
}

void CGrannyModelInstance::SetLinkedModelPointer(const CGrannyModelInstance* parent, int32_t boneIndex) {
    // The parent is not owned or checked; Clear drops the link.
    m_parentInstance = parent;
    m_parentBone = boneIndex;
}

void CGrannyModelInstance::SetMaterialData(const char* textureName, const SMaterialOverride& materialOverride) {
    // Edits this instance's copy of the palette.
    m_materialPalette.SetMaterialData(textureName, materialOverride);
}

void CGrannyModelInstance::SetMaterialImagePointer(const char* textureName, CGraphicImage* image) {
    m_materialPalette.SetMaterialImagePointer(textureName, image);
}

void CGrannyModelInstance::SetSpecularInfo(const char* textureName, bool enable, float power) {
    m_materialPalette.SetSpecularInfo(textureName, enable, power);
}

void CGrannyModelInstance::GetBoundBox(D3DXVECTOR3* min, D3DXVECTOR3* max) const {
    // Without a runtime instance or an output pointer, min and max are left untouched rather than
    // reset.
    if (!m_pgrnModelInstance || !min || !max) return;
    *min = D3DXVECTOR3(kBoxStart, kBoxStart, kBoxStart);
    *max = D3DXVECTOR3(-kBoxStart, -kBoxStart, -kBoxStart);
    WidenByBoneBoxes(min, max);
}

void CGrannyModelInstance::WidenByBoneBoxes(D3DXVECTOR3* min, D3DXVECTOR3* max) const {
    const gr::WorldPose* pose = GetWorldPose();
    if (!pose) return;
    for (size_t i = 0; i < m_meshBindings.size(); ++i) {
        if (!m_meshBindings[i]) continue;
        const gr::MeshBinding& binding = *m_meshBindings[i];
        const int32_t* bones = gr::GetMeshBindingToBoneIndices(binding);
        // bones maps the mesh's j-th bone binding to a bone of the pose; each box is moved by that
        // bone's world matrix, not its composite.
        for (size_t j = 0; j < binding.mesh->boneBindings.size(); ++j) {
            const D3DXMATRIX* matrix = gr::GetWorldPose4x4(*pose, bones[j]);
            if (!matrix) continue;
            const gr::BoneBinding& box = binding.mesh->boneBindings[j];
            Widen(TransformPoint(box.OBBMin, *matrix), min, max);
            Widen(TransformPoint(box.OBBMax, *matrix), min, max);
        }
    }
}

CGraphicVertexBuffer* CGrannyModelInstance::GetDeformableVertexBuffer() {
    // A lent buffer takes precedence over the instance's own.
    return m_sharedDeformBuffer ? m_sharedDeformBuffer : m_ownDeformBuffer.get();
}

IDirect3DVertexBuffer8* CGrannyModelInstance::GetDeformableD3DVertexBuffer() {
    CGraphicVertexBuffer* buffer = GetDeformableVertexBuffer();
    return buffer ? buffer->GetD3DVertexBuffer() : nullptr;
}

// The model's total of rigid and deforming vertices.
int32_t CGrannyModelInstance::GetVertexCount() const { return m_model ? m_model->GetVertexCount() : 0; }

const D3DXMATRIX* CGrannyModelInstance::GetMeshMatrixPointer(int32_t mesh) const {
    // With no matrices the count is 0, so every index yields null.
    return mesh >= 0 && mesh < m_meshMatrixCount ? &m_meshMatrices[mesh] : nullptr;
}

uint32_t CGrannyModelInstance::GetStride() const {
    // Without a model, the PNT332 vertex size is returned.
    return m_model ? m_model->GetVertexStride() : static_cast<uint32_t>(gr::PNT332VertexSize);
}
