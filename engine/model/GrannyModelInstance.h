#pragma once
// One animated, drawable copy of a model: a runtime instance with the control of the motion it
// plays, a world pose (its own, or the pose of a skeleton owner it shares: a hair part reads the
// body's), its own bindings of the model's meshes, one world matrix per mesh, the skinned vertices
// in a dynamic buffer (its own, or one lent by its level-of-detail controller), a copy of the
// model's material palette, and an optional link to a bone of another instance. Instances are
// pooled. A frame is UpdateModelClock and AdvanceTime, then Deform with the world matrix, then
// the render passes. A sharing instance skins with its owner's pose, so the owner deforms first.
// Control handles are generation-checked by the runtime: the handle of a control the runtime has
// freed reads as complete and changes nothing, so a kept handle is never a dangling one.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/GraphicCollisionObject.h"
#include "engine/model/GrannyMaterialPalette.h"
#include "platform/model/ModelInstance.h"
#include "platform/os/PackedBlocks.h"

class CGrannyModel;
class CGrannyMotion;
class CGraphicVertexBuffer;

// The one scratch local pose every instance samples through; it grows when a skeleton with more
// bones comes along and is freed at exit.
class CGrannyLocalPose {
public:
    // Null for a count below 1.
    static gr::LocalPose* Get(int32_t boneCount);
};

class CGrannyModelInstance : public CGraphicCollisionObject {
public:
    // A crowd's instances lie one after another in memory (the pool reuses them as they are).
    OS_PACKED_BLOCK_OPERATORS

    // Mesh lists of CGrannyModel::GetMeshNodeList.
    enum EMeshList : int32_t { MESH_RIGID = 0, MESH_DEFORMING = 1 };

    static CGrannyModelInstance* New();
    // Clears the instance and returns it to the pool (null is ignored).
    static void Delete(CGrannyModelInstance* instance);
    // Deletes every instance the pool made (shutdown).
    static void DestroySystem();
    // The deform-buffer pool's start batch (CreateDeformVertexBufferPool).
    static void ReservePools();

    CGrannyModelInstance();
    ~CGrannyModelInstance() override;
    CGrannyModelInstance(const CGrannyModelInstance&) = delete;
    CGrannyModelInstance& operator=(const CGrannyModelInstance&) = delete;

    // Builds the instance on the model. A lent buffer is used for skinning; without one, a
    // deforming model gets a buffer of its own. With a holder that points at an instance, the
    // instance shares that owner's skeleton and pose (the holder is read anew on every use).
    void SetMainModelPointer(CGrannyModel* model, CGraphicVertexBuffer* deformBuffer = nullptr,
                             CGrannyModelInstance** skeletonHolder = nullptr);
    // Releases everything the build made; the local and elapsed times stay.
    void Clear();
    bool IsEmpty() const;
    // Lends another buffer (the controller's, when it grew), or none.
    void SetSharedDeformableVertexBuffer(CGraphicVertexBuffer* buffer) { m_sharedDeformBuffer = buffer; }

    // --- Per frame ---
    // Pose, mesh matrices and skinning.
    void Deform(const D3DXMATRIX* world);
    // Pose and mesh matrices without skinning.
    void UpdateSkeleton(const D3DXMATRIX* world);
    void UpdateWorldPose();
    void UpdateWorldMatrices(const D3DXMATRIX* world);
    // Sets the runtime clock from the local time, at most `rate` times a second (0: never).
    void UpdateModelClock(uint32_t rate);
    void AdvanceTime(float seconds);
    void SetLocalTime(float seconds) { m_localTime = seconds; }
    void ResetLocalTime() { m_localTime = 0.0f; }
    float GetLocalTime() const { return m_localTime; }
    float GetElapsedTime() const { return m_elapsedTime; }
    // Root motion: the ground-plane movement of the next `seconds` of the motion, turned by the
    // matrix, into the matrix's translation.
    void UpdateTransform(D3DXMATRIX* matrix, float seconds);

    // --- Motions ---
    // Fades the playing motion out while this one fades in over the blend time; only an
    // instance with its own skeleton plays.
    void SetMotionPointer(const CGrannyMotion* motion, float blendTime, int32_t loopCount, float speed);
    // Ends the playing motion and starts this one 0.3 s into its timeline, without a fade.
    void ChangeMotionPointer(const CGrannyMotion* motion, int32_t loopCount, float speed);
    // Continues the source's motion at its clock (a level-of-detail switch); the source's control
    // is freed when asked.
    void CopyMotion(CGrannyModelInstance* source, bool freeSource = false);
    bool IsMotionPlaying() const;
    // Holds the motion's last frame.
    void SetMotionAtEnd();

    // --- Bones and links ---
    bool FindBoneIndex(const char* boneName, int32_t* index) const;
    // Null for a bone outside the pose or without a pose.
    const D3DXMATRIX* GetBoneMatrixPointer(int32_t boneIndex) const;
    const D3DXMATRIX* GetCompositeBoneMatrixPointer(int32_t boneIndex) const;
    // The own pose, else the skeleton owner's; null when neither exists.
    const gr::WorldPose* GetWorldPose() const;
    // Follows the parent's bone of the name; a bone the parent lacks leaves the link as it was.
    void SetParentModelInstance(const CGrannyModelInstance* parent, const char* boneName);
    void SetLinkedModelPointer(const CGrannyModelInstance* parent, int32_t boneIndex);
    const CGrannyModelInstance* GetParentModelInstance() const { return m_parentInstance; }

    // --- Materials (this instance's palette) ---
    void SetMaterialData(const char* textureName, const SMaterialOverride& materialOverride);
    void SetMaterialImagePointer(const char* textureName, CGraphicImage* image);
    void SetSpecularInfo(const char* textureName, bool enable, float power);
    const CGrannyMaterialPalette& GetMaterialPalette() const { return m_materialPalette; }

    // --- Queries ---
    // The boxes of every mesh's bone bindings moved by their bones (two corners each), starting
    // from (100000, ...) / (-100000, ...); nothing without a runtime instance.
    void GetBoundBox(D3DXVECTOR3* min, D3DXVECTOR3* max) const;
    // Widens the box by those two corners of every bone binding (the pick box starts wider).
    void WidenByBoneBoxes(D3DXVECTOR3* min, D3DXVECTOR3* max) const;
    CGraphicVertexBuffer* GetDeformableVertexBuffer();
    IDirect3DVertexBuffer8* GetDeformableD3DVertexBuffer();
    int32_t GetVertexCount() const;
    CGrannyModel* GetModel() const { return m_model; }
    const gr::ModelInstance* GetGrannyModelInstance() const { return m_pgrnModelInstance.get(); }
    gr::Control GetControl() const { return m_pgrnCtrl; }
    bool HasOwnSkeleton() const { return m_pgrnWorldPose != nullptr; }
    // The world matrix of mesh i; null outside the meshes.
    const D3DXMATRIX* GetMeshMatrixPointer(int32_t mesh) const;

    // --- Drawing ---
    void RenderWithOneTexture();
    void RenderWithTwoTexture();
    void RenderWithoutTexture();
    void RenderMeshNodeList(EMeshList list, int32_t materialType);
    // Stage 0 and 1 textures straight from the materials, nothing restored (dungeon blocks).
    void RenderMeshNodeListWithTwoTexture(EMeshList list, int32_t materialType);
    void RenderMeshNodeListWithoutTexture(EMeshList list, int32_t materialType);

protected:
    // Binds the vertex declaration of the model's layout and the buffer at the model's stride.
    void SetVertexStream(IDirect3DVertexBuffer8* buffer);
    uint32_t GetStride() const;

    // Read every frame, together: the clocks, the runtime instance and the pose.
    gr::ModelInstancePtr m_pgrnModelInstance;
    gr::WorldPosePtr m_pgrnWorldPose;
    CGrannyModelInstance** m_skeletonHolder = nullptr;
    float m_localTime = 0.0f;
    float m_elapsedTime = 0.0f;
    uint32_t m_lastClockTick = 0;
    CGrannyModel* m_model = nullptr;
    gr::Control m_pgrnCtrl;
    const gr::Animation* m_pgrnAnimation = nullptr;
    std::unique_ptr<D3DXMATRIX[]> m_meshMatrices;
    int32_t m_meshMatrixCount = 0;
    const CGrannyModelInstance* m_parentInstance = nullptr;
    int32_t m_parentBone = 0;
    CGrannyMaterialPalette m_materialPalette;
    std::vector<std::unique_ptr<gr::MeshBinding>> m_meshBindings;
    CGraphicVertexBuffer* m_sharedDeformBuffer = nullptr;
    std::unique_ptr<CGraphicVertexBuffer> m_ownDeformBuffer;
};
