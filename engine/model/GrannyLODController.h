#pragma once
// One part of a thing instance (a body, its hair, a weapon): a model instance per level of
// detail, the level drawn now chosen from the camera distances every frame, the animation rate
// lowered for distant parts, the playing motion carried over a level switch, and bone attachments
// of other parts kept as records so they survive switches on either side. Levels are added finest
// first and each goes to the front, so the last index is the finest. All levels share one
// skinning buffer from the deform-buffer pool, sized for the largest: only one is drawn at a time.
// Every call that draws, deforms, plays or changes materials goes to the current instance (the
// materials to every level). Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/GraphicBase.h"
#include "engine/model/GrannyMaterialPalette.h"
#include "platform/os/PackedBlocks.h"

class CGraphicThing;
class CGrannyModelInstance;
class CGrannyMotion;
class CGraphicVertexBuffer;

class CGrannyLODController : public CGraphicBase {
public:
    // A crowd's controllers, and their level lists, lie one after another in memory.
    OS_PACKED_BLOCK_OPERATORS

    // Another controller attached to a bone of this one's current instance.
    struct SAttachingModelData {
        CGrannyLODController* pkLODController = nullptr;
        std::string strBoneName;
    };

    // Within this ground distance of the camera's target a part draws its finest level at the
    // full animation rate.
    static constexpr float kNearTargetDistance = 500.0f;
    static constexpr uint32_t kFullAnimationRate = 120;
    static constexpr uint32_t kLowestAnimationRate = 30;

    // On: every controller chooses its coarsest level (devices without hardware vertex shaders).
    static void SetMinLODMode(bool on) { ms_minLODMode = on ? 1 : 0; }
    static bool IsMinLODMode() { return ms_minLODMode != 0; }

    CGrannyLODController();
    // Clears, then returns the shared buffer to the pool.
    ~CGrannyLODController() override;
    CGrannyLODController(const CGrannyLODController&) = delete;
    CGrannyLODController& operator=(const CGrannyLODController&) = delete;

    // Adds model `modelIndex` of the thing as the next coarser level; with an owner, the new
    // instance shares the owner's skeleton. Nothing for a missing thing or model, or an owner
    // without levels.
    void AddModel(CGraphicThing* thing, int32_t modelIndex, CGrannyLODController* skeletonOwner = nullptr);
    // Detaches from the parent, returns every level to the pool and forgets the attachments.
    void Clear();

    void AttachModelInstance(CGrannyLODController* source, const char* boneName);
    void DetachModelInstance(CGrannyLODController* source);
    void RefreshAttachedModelInstance();
    void SetCurrentModelInstance(CGrannyModelInstance* instance);
    void SetLODLevel(uint32_t level);
    void UpdateLODLevel(float distanceFromTarget, float distanceFromEye);
    void UpdateTime(float elapsedSeconds);
    // The distance within which levels are banded: 5000 for parts smaller than 500 units, else
    // 25000.
    void SetLODLimits(float limit) { m_LODLimit = limit; }
    // Keeps the shared buffer when it holds `vertexCount` 32-byte vertices, else trades it for a
    // big enough one and lends that to every level.
    void ReserveDeformVertexBuffer(uint32_t vertexCount);

    CGrannyModelInstance* GetModelIntance() const { return m_pCurrentModelInstance; }
    bool IsModelInstance() const { return m_pCurrentModelInstance != nullptr; }
    // The level last chosen by the distance rule; never past the level count - 1.
    uint8_t GetLODLevel() const { return m_LODLevel; }
    uint32_t GetLevelCount() const { return static_cast<uint32_t>(m_que.size()); }
    // Level i (0 coarsest); null outside the levels.
    CGrannyModelInstance* GetLevelInstance(uint32_t level) const;
    uint32_t GetAnimationRate() const { return m_animationRate; }
    float GetLODLimit() const { return m_LODLimit; }
    CGrannyLODController* GetParentLODController() const { return m_pParentLODController; }
    const std::vector<SAttachingModelData>& GetAttachedModelData() const { return m_AttachedModelDataVector; }
    CGraphicVertexBuffer* GetSharedDeformableVertexBuffer() const { return m_sharedDeformBuffer; }

    // --- To the current instance (nothing without one) ---
    void Deform(const D3DXMATRIX* world);
    void UpdateSkeleton(const D3DXMATRIX* world);
    void GetBoundBox(D3DXVECTOR3* min, D3DXVECTOR3* max) const;
    void ChangeMotionPointer(const CGrannyMotion* motion, int32_t loopCount, float speed);
    void SetMotionPointer(const CGrannyMotion* motion, float blendTime, int32_t loopCount, float speed);
    void SetMotionAtEnd();
    void ResetLocalTime();
    void SetLocalTime(float seconds);
    void RenderWithOneTexture();
    void RenderWithTwoTexture();
    void RenderWithoutTexture();
    bool HaveBlendThing() const;
    // The pick ray against the box of the current instance's bone boxes under the world matrix.
    bool Intersect(const D3DXMATRIX* world, float* u, float* v, float* distance) const;

    // --- To every level ---
    void DeformAll(const D3DXMATRIX* world);
    void SetMaterialData(const char* textureName, const SMaterialOverride& materialOverride);
    void SetMaterialImagePointer(const char* textureName, CGraphicImage* image);
    void SetSpecularInfo(const char* textureName, bool enable, float power);

private:
    static uint8_t ms_minLODMode;

    // Read every frame, together: the levels, the current one and what picks it.
    CGrannyModelInstance* m_pCurrentModelInstance = nullptr;
    // The most detailed level last.
    std::vector<CGrannyModelInstance*, os::PackedAllocator<CGrannyModelInstance*>> m_que;
    float m_LODLimit = 0.0f;
    uint32_t m_animationRate = kFullAnimationRate;
    uint8_t m_LODLevel = 0;
    std::vector<SAttachingModelData> m_AttachedModelDataVector;
    CGrannyLODController* m_pParentLODController = nullptr;
    CGraphicVertexBuffer* m_sharedDeformBuffer = nullptr;
};
