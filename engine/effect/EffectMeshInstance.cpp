/*
 * Drives one mesh element of an effect from its script record and its shared mesh file. OnBindData
 * takes a reference to the file and builds one vertex-animation controller for the whole file plus
 * one texture controller and image-instance list per mesh. OnUpdate advances the vertex controller
 * first and then, using its new frame, each texture controller that runs. OnRender draws every
 * running mesh through RenderMesh, which sets orientation, blending, texture factor and texture
 * before one triangle-list draw. ReleaseAll undoes the binding and runs on rebinding, on destroy
 * and in the destructor.
 */
#include "engine/effect/EffectMeshInstance.h"

#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectMeshScript.h"
#include "engine/effect/RotationArc.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/StateManager.h"

CDynamicPool<CEffectMeshInstance> CEffectMeshInstance::ms_pool;

namespace {

enum EMeshBillboardType : uint8_t {
    MESH_BILLBOARD_TYPE_ALL = 1,   // faces the camera
    MESH_BILLBOARD_TYPE_Y = 2,     // turns about z only
    MESH_BILLBOARD_TYPE_MOVE = 3,  // points along its motion
};

// Squared motion below which a moving mesh keeps its orientation.
constexpr float kMinimumMotionSquared = 0.001f;
// The tilt of camera-facing meshes, given to the rotation as radians as the data expects.
constexpr float kFacingTilt = 90.0f;

// Maps a 0..1 factor to a colour byte with rounding, clamping out-of-range values; NaN fails the >
// test and gives 0. Example: 0.5 * 255 + 0.5 = 128.
DWORD ChannelByte(float value) {
    if (value >= 1.0f) return 255;
    if (!(value > 0.0f)) return 0;
    return static_cast<DWORD>(value * 255.0f + 0.5f);
}

}  // namespace

CEffectMeshInstance* CEffectMeshInstance::New() { return ms_pool.Alloc(); }

// A null instance is ignored; otherwise it is destroyed before it goes back to the pool, so a
// reused instance holds no images or mesh reference.
void CEffectMeshInstance::Delete(CEffectMeshInstance* instance) {
    if (!instance) return;
    instance->Destroy();
    ms_pool.Free(instance);
}

void CEffectMeshInstance::DestroySystem() { ms_pool.Destroy(); }

uint32_t CEffectMeshInstance::GetPoolCreatedCount() { return ms_pool.GetCreatedCount(); }

CEffectMeshInstance::~CEffectMeshInstance() { ReleaseAll(); }

const CFrameController* CEffectMeshInstance::GetTextureAnimation(uint32_t mesh) const {
    return mesh < m_textureControllers.size() ? &m_textureControllers[mesh].controller : nullptr;
}

// Deletes every image instance made in OnBindData, then drops the controllers and the mesh
// reference; afterwards IsActive is false until the next bind.
void CEffectMeshInstance::ReleaseAll() {
    for (STextureController& texture : m_textureControllers)
        for (CGraphicImageInstance* image : texture.images) CGraphicImageInstance::Delete(image);
    m_textureControllers.clear();
    m_mesh.Release();
}

void CEffectMeshInstance::OnDestroy() { ReleaseAll(); }

// Releases the previous binding first so rebinding does not leak image instances. If the script,
// the manager or a resource of mesh type is missing, m_mesh stays null and the instance never
// becomes active.
void CEffectMeshInstance::OnBindData(const CEffectElementBase* data) {
    ReleaseAll();
    m_data = static_cast<const CEffectMeshScript*>(data);
    CResourceManager* manager = CResourceManager::InstancePtr();
    if (!m_data || !manager) return;
    CResource* resource = manager->GetResourcePointer(m_data->GetMeshFileName().c_str());
    if (!resource || !resource->IsType(CEffectMesh::Type())) return;
    // The reference loads the file.
    m_mesh.SetPointer(static_cast<CEffectMesh*>(resource));
    const CEffectMesh& mesh = *m_mesh.GetPointer();

    m_meshAnimation.Reset();
    m_meshAnimation.SetFrameCount(static_cast<uint32_t>(mesh.GetFrameCount()));
    m_meshAnimation.SetFrameTime(m_data->GetMeshAnimationFrameDelay());
    m_meshAnimation.SetLoopFlag(m_data->GetMeshAnimationLoopEnable());
    m_meshAnimation.SetLoopCount(m_data->GetMeshAnimationLoopCount());
    m_meshAnimation.SetStartFrame(0);

    // One controller per mesh of the file, not per script record; a mesh without a record keeps a
    // reset controller with no images.
    m_textureControllers.resize(static_cast<size_t>(mesh.GetMeshCount()));
    for (uint32_t i = 0; i < m_textureControllers.size(); ++i) {
        const CEffectMeshScript::SMeshElementData* element = m_data->GetMeshElementPointer(i);
        if (!element) continue;
        // The index is below the mesh count here, so the pointer is not null.
        const std::vector<CGraphicImage*>& textures = *mesh.GetTextureVectorPointer(i);
        STextureController& texture = m_textureControllers[i];
        texture.controller.Reset();
        // The texture animation has one frame per texture entry, null images included, so frame
        // numbers match the image list.
        texture.controller.SetFrameCount(static_cast<uint32_t>(textures.size()));
        texture.controller.SetFrameTime(element->textureAnimationFrameDelay);
        texture.controller.SetLoopFlag(element->textureAnimationLoopEnable);
        texture.controller.SetStartFrame(static_cast<uint32_t>(element->textureAnimationStartFrame));
        for (CGraphicImage* image : textures) {
            CGraphicImageInstance* instance = CGraphicImageInstance::New();
            instance->SetImagePointer(image);
            texture.images.push_back(instance);
        }
    }
}

bool CEffectMeshInstance::IsActive() const {
    // Besides the running vertex animation, at least one texture controller must run at the
    // current vertex frame, so a file with no meshes is never active.
    if (!m_active || m_mesh.IsNull() || m_mesh->IsEmpty() || !m_meshAnimation.IsRunning(0)) return false;
    const uint32_t frame = m_meshAnimation.GetCurrentFrame();
    for (const STextureController& texture : m_textureControllers)
        if (texture.controller.IsRunning(frame)) return true;
    return false;
}

bool CEffectMeshInstance::OnUpdate(float elapsedSeconds) {
    if (!IsActive()) return false;
    // Advanced before the frame is read, so texture controllers are tested against the new vertex
    // frame.
    m_meshAnimation.Update(elapsedSeconds);
    const uint32_t frame = m_meshAnimation.GetCurrentFrame();
    for (STextureController& texture : m_textureControllers)
        if (texture.controller.IsRunning(frame)) texture.controller.Update(elapsedSeconds);
    return true;
}

void CEffectMeshInstance::OnRender() {
    if (!IsActive() || !CStateManager::InstancePtr()) return;
    const CEffectMesh& mesh = *m_mesh.GetPointer();
    const uint32_t frame = m_meshAnimation.GetCurrentFrame();
    for (uint32_t i = 0; i < m_textureControllers.size(); ++i) {
        if (!m_textureControllers[i].controller.IsRunning(frame)) continue;
        if (const CEffectMesh::SEffectMeshData* data = mesh.GetMeshDataPointer(i)) RenderMesh(i, *data);
    }
}

// Only the 3x3 rotation is set here; RenderMesh overwrites the translation row afterwards. Any
// other billboard type leaves the identity.
void CEffectMeshInstance::ComputeOrientation(uint8_t billboardType, D3DXMATRIX& rotation) const {
    D3DXMatrixIdentity(&rotation);
    switch (billboardType) {
        case MESH_BILLBOARD_TYPE_ALL: {
            D3DXMATRIX tilt;
            D3DXMATRIX inverseView;
            // The tilt matrix comes first in the product, so with D3DX's row vectors it is applied
            // before the inverse view.
            D3DXMatrixRotationX(&tilt, kFacingTilt);
            D3DXMatrixInverse(&inverseView, nullptr, &CGraphicBase::ViewMatrix);
            D3DXMatrixMultiply(&rotation, &tilt, &inverseView);
            break;
        }
        case MESH_BILLBOARD_TYPE_Y: {
            D3DXMATRIX inverseView;
            D3DXMatrixInverse(&inverseView, nullptr, &CGraphicBase::ViewMatrix);
            // Only the upper 2x2 block of the inverse view is copied, so the mesh turns in the x-y
            // plane and its z axis stays fixed.
            rotation._11 = inverseView._11;
            rotation._12 = inverseView._12;
            rotation._21 = inverseView._21;
            rotation._22 = inverseView._22;
            break;
        }
        case MESH_BILLBOARD_TYPE_MOVE: {
            const CTimer* timer = CTimer::InstancePtr();
            const float elapsed = timer ? timer->GetElapsedSecond() : 0.0f;
            D3DXVECTOR3 now;
            D3DXVECTOR3 before;
            m_elementData->GetPosition(m_localTime, now);
            // The motion is the position change over the last frame's elapsed time; with no timer
            // both samples are equal and the orientation stays the identity.
            m_elementData->GetPosition(m_localTime - elapsed, before);
            D3DXVECTOR3 motion = now - before;
            if (D3DXVec3LengthSq(&motion) > kMinimumMotionSquared) {
                D3DXVec3Normalize(&motion, &motion);
                D3DXQUATERNION arc;
                // Turns the mesh's -y axis onto the normalized direction of motion.
                ComputeRotationArc(&arc, D3DXVECTOR3(0.0f, -1.0f, 0.0f), motion);
                D3DXMatrixRotationQuaternion(&rotation, &arc);
            }
            break;
        }
        default:
            break;
    }
}

void CEffectMeshInstance::RenderMesh(uint32_t index, const CEffectMesh::SEffectMeshData& mesh) {
    const uint32_t frame = m_meshAnimation.GetCurrentFrame();
    // A vertex frame beyond this mesh's frame list draws nothing.
    if (frame >= mesh.frames.size()) return;
    const CEffectMesh::SEffectMeshFrame& meshFrame = mesh.frames[frame];
    CStateManager& states = CStateManager::Instance();

    D3DXMATRIX world;
    ComputeOrientation(m_data->GetBillboardType(index), world);

    if (m_data->IsBlendingEnable(index)) {
        states.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        states.SetRenderState(D3DRS_SRCBLEND, m_data->GetBlendingSrcType(index));
        states.SetRenderState(D3DRS_DESTBLEND, m_data->GetBlendingDestType(index));
    } else {
        states.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }

    D3DXVECTOR3 position;
    m_elementData->GetPosition(m_localTime, position);
    world._41 = position.x;
    world._42 = position.y;
    world._43 = position.z;
    // The element's global matrix is applied after the local rotation and position.
    if (m_globalMatrix) D3DXMatrixMultiply(&world, &world, m_globalMatrix);
    states.SetTransform(D3DTS_WORLD, &world);

    states.SetTextureStageState(0, D3DTSS_COLOROP, m_data->GetColorOperationType(index));

    const TTimeKeyList* alphaTable = m_data->GetTimeEventAlphaPointer(index);
    // Without alpha keys the curve is 1, so the frame's own opacity factor is used unchanged.
    const float curve = alphaTable && !alphaTable->empty() ? BlendTimeKeys(m_localTime, *alphaTable) : 1.0f;
    const D3DXCOLOR factor = m_data->GetColorFactor(index);
    // ARGB: alpha comes from the frame value times the curve, rgb from the colour factor. Example:
    // frameValue 0.8 and curve 0.5 give 0.4 * 255 + 0.5 = 102.5, so alpha byte 102 (0x66).
    const DWORD textureFactor = ChannelByte(meshFrame.frameValue * curve) << 24 | ChannelByte(factor.r) << 16 |
                                ChannelByte(factor.g) << 8 | ChannelByte(factor.b);
    states.SetRenderState(D3DRS_TEXTUREFACTOR, textureFactor);

    const STextureController& texture = m_textureControllers[index];
    const uint32_t textureFrame = texture.controller.GetCurrentFrame();
    // When the texture frame is past the image list, no texture is set and stage 0 keeps whatever
    // it held.
    if (textureFrame < texture.images.size()) {
        CGraphicTexture* image = texture.images[textureFrame]->GetTexturePointer();
        states.SetTexture(0, image ? image->GetD3DTexture() : nullptr);
    }

    states.SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
    // Each frame stores one vertex per index, so every three vertices form one triangle.
    const UINT triangles = static_cast<UINT>(meshFrame.vertices.size() / 3);
    if (triangles > 0)
        states.DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, meshFrame.vertices.data(), sizeof(SPTVertex));
}
