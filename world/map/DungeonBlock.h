#pragma once
// A placed piece of indoor architecture: one model instance per model of its model file, drawn
// by the area's dungeon pass with the light map in the second stage, with collision shapes from
// its attribute records and height from an attached attribute instance. The area takes blocks
// from the class pool, loads, places and updates them, and gives them back when the object that
// holds them is cleared. The block's own passes draw nothing but the shadow receiver.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/ReferenceObject.h"
#include "engine/graphics/GraphicObjectInstance.h"

class CDungeonModelInstance;
class CGraphicThing;

class CDungeonBlock : public CGraphicObjectInstance {
public:
    // The placed-model tag the map's filters compare, shared with thing instances.
    static constexpr uint32_t ID = 0xADF21F13;
    // Added to half the box diagonal.
    static constexpr float kBoundingSphereMargin = 150.0f;

    static CDungeonBlock* New();
    // Clears the block and returns it to the pool (null is ignored).
    static void Delete(CDungeonBlock* block);
    // Deletes every block the pool made, before the resources and the device go.
    // The areas free it with their other pools at map shutdown.
    static void DestroySystem();

    CDungeonBlock();
    ~CDungeonBlock() override;
    CDungeonBlock(const CDungeonBlock&) = delete;
    CDungeonBlock& operator=(const CDungeonBlock&) = delete;

    uint32_t GetType() const override { return ID; }
    // The sphere centre moved by the world matrix, and its radius.
    void GetBoundingSphere(D3DXVECTOR3& centre, float& radius) override;

    // Clears the block, then makes one model instance per model of the file, in model order.
    // False, logged, when the file holds no model; the block then stays empty.
    bool Load(const char* fileName);
    // Rebuilds the world matrix, then poses and deforms every model instance at time 0. (The
    // map's per-frame object update is the base's and leaves blocks as they are.)
    void Update();
    // The sphere around the boxes of all model instances (model space), plus the margin.
    void BuildBoundingSphere();
    // The area's dungeon pass: every model instance with its light map (the area sets the stages).
    void Render();

    uint32_t GetModelInstanceCount() const { return static_cast<uint32_t>(m_modelInstances.size()); }
    // Null outside the instances.
    CDungeonModelInstance* GetModelInstance(uint32_t index) const;
    const D3DXVECTOR3& GetBoundingSphereCentre() const { return m_centre; }
    float GetBoundingSphereRadius() const { return m_radius; }

protected:
    void OnRender() override {}
    bool OnBlendRender() override { return false; }
    void OnRenderToShadowMap() override {}
    // The character shadow, which the map sets in stage 1, multiplied into the frame.
    bool OnRenderShadow() override;
    void OnRenderPCBlocker() override {}
    // Drops the model and its instances and zeroes the sphere.
    void OnClear() override;
    void OnUpdateCollisionData(const TCollisionShapeDataVector* data) override;
    void OnUpdateHeightInstance(CAttributeInstance* instance) override;
    bool OnGetObjectHeight(float x, float y, float* height) override;

private:
    void ClearBlock();

    D3DXVECTOR3 m_centre{0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
    CReferencePointer<CGraphicThing> m_thing;
    std::vector<std::unique_ptr<CDungeonModelInstance>> m_modelInstances;
};
