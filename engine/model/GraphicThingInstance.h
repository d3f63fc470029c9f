#pragma once
// A placed object made of models: a character with body, hair and weapons, a building or prop of
// the map, an item on the ground. Each part is a level-of-detail controller; the model files a
// part may be built from wait in numbered slots (the base model first, then its coarser levels),
// the motion files under 32-bit keys, and the object keeps a clock of its own. It answers the
// placed-object operations for all its parts at once. Parts run in index order, so a part that
// shares another part's skeleton must have the higher index. Until the first deform the main
// passes draw nothing, so an instance never shows a pose it has not computed. Pooled; main thread
// only. Actors derive from it; map objects and ground items use it as it is.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/base/ReferenceObject.h"
#include "engine/graphics/GraphicObjectInstance.h"
#include "engine/model/GrannyMaterialPalette.h"
#include "platform/os/PackedBlocks.h"

class CGraphicThing;
class CGrannyLODController;

class CGraphicThingInstance : public CGraphicObjectInstance {
public:
    static constexpr uint32_t ID = 0xADF21F13;

    static CGraphicThingInstance* New();
    // Clears the instance (its parts are deleted) and returns it to the pool (null is ignored).
    static void Delete(CGraphicThingInstance* instance);
    // Deletes every instance the pool made (shutdown). Deleting an instance returns its parts'
    // model instances to their pool, so this runs before CGrannyModelInstance::DestroySystem.
    static void DestroySystem();

    CGraphicThingInstance();
    ~CGraphicThingInstance() override;
    CGraphicThingInstance(const CGraphicThingInstance&) = delete;
    CGraphicThingInstance& operator=(const CGraphicThingInstance&) = delete;

    uint32_t GetType() const override { return ID; }
    // The centre of part 0's box moved by the world matrix, and a radius computed once.
    void GetBoundingSphere(D3DXVECTOR3& centre, float& radius) override;
    // Fills the local box of all parts, its eight corners moved by the world matrix, and the
    // world box around them.
    virtual void UpdateTransformedBoundBox();
    // Part 0's box in the model's own space; always true.
    virtual bool GetBoundingBox(D3DXVECTOR3* min, D3DXVECTOR3* max);

    // --- Model files and parts ---
    void ReserveModelThing(int32_t count);
    void RegisterModelThing(int32_t slot, CGraphicThing* thing);
    // A further (coarser) level of the slot's model.
    void AppendModelThing(int32_t slot, CGraphicThing* thing);
    // Deletes every part, then makes `count` empty ones.
    void ReserveModelInstance(int32_t count);
    // Builds the part from every model file of the slot, the first the finest level; with a
    // skeleton part, the part shares that part's skeleton.
    bool SetModelInstance(int32_t part, int32_t slot, int32_t modelIndex, int32_t skeletonPart = -1);
    // The other instance's part follows the named bone of this instance's part.
    void AttachModelInstance(int32_t part, const char* boneName, CGraphicThingInstance& source, int32_t sourcePart);
    void AttachModelInstance(int32_t part, const char* boneName, int32_t sourcePart);
    void DetachModelInstance(int32_t part, CGraphicThingInstance& source, int32_t sourcePart);
    bool CheckModelInstanceIndex(int32_t part) const;
    bool CheckModelThingIndex(int32_t slot) const;
    // Null for a part outside the parts.
    CGrannyLODController* GetLODControllerPointer(int32_t part) const;
    uint32_t GetModelInstanceCount() const { return static_cast<uint32_t>(m_parts.size()); }
    uint32_t GetModelThingCount() const { return static_cast<uint32_t>(m_modelThings.size()); }

    // --- Motions ---
    // The first registration of a key stays.
    void RegisterMotionThing(uint32_t key, CGraphicThing* thing);
    bool IsMotionThing(uint32_t key) const;
    bool IsMotionRegistered(uint32_t key) const { return IsMotionThing(key); }
    bool HasMotionThing() const { return !m_motionThings.empty(); }
    bool GetMotionThingPointer(uint32_t key, CGraphicThing** thing) const;
    bool GetMotionThing(uint32_t key, CGraphicThing** thing) const { return GetMotionThingPointer(key, thing); }
    // Every part fades into the first animation of the key's file; false when there is none.
    bool SetMotion(uint32_t key, float blendTime = 0.0f, int32_t loopCount = 0, float speed = 1.0f);
    // Every part cuts to it without a fade.
    bool ChangeMotion(uint32_t key, int32_t loopCount = 0, float speed = 1.0f);
    bool SetMotionDirect(uint32_t key, int32_t loopCount = 0, float speed = 1.0f) {
        return ChangeMotion(key, loopCount, speed);
    }
    // Every part holds the last frame of its motion.
    void SetMotionAtEnd();
    void SetEndStopMotion() { SetMotionAtEnd(); }

    // --- Time ---
    float GetLocalTime() const { return m_localTime; }
    float GetSecondElapsed() const { return m_secondElapsed; }
    float GetAverageSecondElapsed() const { return m_averageSecondElapsed; }
    float GetSmoothedFrameTime() const { return GetAverageSecondElapsed(); }
    // The clock stands still until this much game time has passed (hit-stop).
    void SetDelay(float seconds) { m_delay = seconds; }
    void SetMotionDelay(float seconds) { SetDelay(seconds); }
    void SetLocalTime(float seconds);
    void ResetLocalTime();
    // Advances the clock by the game clock's elapsed time less the delay, and every part with it.
    void UpdateTime();
    // Every part chooses its level from the current camera's distances.
    void UpdateLODLevel();

    // --- Deforming and drawing ---
    // Pose and mesh matrices of every part, without skinning.
    void DeformNoSkin();
    // Every level of every part.
    void DeformAll();
    bool HaveBlendThing() const;
    // The first and the second (blend) pass of the parts.
    void RenderFirstPass() { OnRender(); }
    void RenderSecondPass() { OnBlendRender(); }
    bool IsDeformed() const { return m_deformed != 0; }

    // --- Materials (every level of the part) ---
    void SetMaterialData(int32_t part, const char* textureName, SMaterialOverride materialOverride);
    void SetMaterialImagePointer(int32_t part, const char* textureName, CGraphicImage* image);
    void SetSpecularInfo(int32_t part, const char* textureName, bool enable, float power);

    // --- Bones and boxes ---
    bool FindBoneIndex(int32_t part, const char* boneName, int32_t* index) const;
    bool GetBoneMatrix(int32_t part, int32_t boneIndex, const D3DXMATRIX** matrix) const;
    bool GetCompositeBoneMatrix(int32_t part, int32_t boneIndex, const D3DXMATRIX** matrix) const;
    // In the model's own space.
    bool GetModelInstanceBoundBox(int32_t part, D3DXVECTOR3* min, D3DXVECTOR3* max) const;
    bool GetModelBoundBox(int32_t part, D3DXVECTOR3* min, D3DXVECTOR3* max) const {
        return GetModelInstanceBoundBox(part, min, max);
    }
    // Around every part, in the model's own space.
    void GetBoundBox(D3DXVECTOR3* min, D3DXVECTOR3* max) const;
    float GetHeight() const;
    float GetBoundBoxHeight() const { return GetHeight(); }
    // Root motion of the part's motion over the seconds, turned by the matrix, into its translation.
    void UpdateTransform(D3DXMATRIX* matrix, float seconds, int32_t part = 0);
    void GetRootMovement(D3DXMATRIX* matrix, float seconds, int32_t part = 0) {
        UpdateTransform(matrix, seconds, part);
    }
    // The pick ray against part 0 (shown and deformed instances only).
    bool Intersect(float* u, float* v, float* distance) const;
    // The ray against the attached height data.
    bool GetPickingPoint(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* x, float* y) const;
    bool IntersectHeightData(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* x, float* y) const {
        return GetPickingPoint(origin, direction, x, y);
    }

    // Part 0's box: box min and max and the sphere centre (model space).
    void UpdateBoundingBox();
    // Part 0's box: sphere centre and radius (half the diagonal + 50).
    void UpdateBoundingSphere();

protected:
    void OnInitialize() override;
    void OnRender() override;
    bool OnBlendRender() override;
    void OnRenderToShadowMap() override;
    bool OnRenderShadow() override;
    void OnRenderPCBlocker() override;
    void OnClear() override;
    void OnUpdate() override;
    void OnDeform() override;
    void OnUpdateCollisionData(const TCollisionShapeDataVector* data) override;
    void OnUpdateHeightInstance(CAttributeInstance* instance) override;
    bool OnGetObjectHeight(float x, float y, float* height) override;

    // A part with a current instance, or null.
    CGrannyLODController* LivePart(size_t part) const;
    void DeleteParts();

    // The parts and the clocks, read every frame, lie together at the front; the list of parts
    // sits in a packed block, beside those of the other things made around it.
    std::vector<CGrannyLODController*, os::PackedAllocator<CGrannyLODController*>> m_parts;
    uint8_t m_deformed = 0;
    float m_lastLocalTime = 0.0f;
    float m_localTime = 0.0f;
    float m_delay = 0.0f;
    float m_secondElapsed = 0.0f;
    float m_averageSecondElapsed = 0.03f;
    float m_radius = -1.0f;
    D3DXVECTOR3 m_sphereCentre{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_boxMin{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_boxMax{0.0f, 0.0f, 0.0f};
    std::vector<std::vector<CReferencePointer<CGraphicThing>>> m_modelThings;
    std::map<uint32_t, CReferencePointer<CGraphicThing>> m_motionThings;
};
