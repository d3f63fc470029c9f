/*
 * Each On* hook the base class calls bumps its own public counter, so tests can check which passes
 * ran and how often. The blend and shadow hooks return the public flags, letting a test steer what
 * the caller sees. Collision data and the height source are handed to the base class helpers, and
 * height queries are answered from that attribute instance.
 */
#pragma once
// A placed object for tests: its bounding sphere is whatever the test sets, and it counts the
// calls of each pass.
#include <vector>

#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/GraphicObjectInstance.h"

namespace graphicstest {

class TestObjectInstance : public CGraphicObjectInstance {
public:
    // A fixed type tag returned by GetType.
    static constexpr uint32_t kType = 0x7E570001;

    uint32_t GetType() const override { return kType; }
    void GetBoundingSphere(D3DXVECTOR3& centre, float& radius) override {
        centre = sphereCentre;
        radius = sphereRadius;
    }

    // Moves the bounding sphere and lets the culling node follow.
    void MoveTo(float x, float y, float z, float radius = -1.0f) {
        sphereCentre = D3DXVECTOR3(x, y, z);
        // The default radius of -1 keeps the current radius.
        if (radius >= 0.0f) sphereRadius = radius;
        Update();
    }

    D3DXVECTOR3 sphereCentre{0.0f, 0.0f, 0.0f};
    float sphereRadius = 10.0f;
    // Returned by OnBlendRender and OnRenderShadow respectively.
    bool blendResult = true;
    bool shadowResult = true;
    int renders = 0, blendRenders = 0, shadowMapRenders = 0, shadowRenders = 0, blockerRenders = 0;
    int clears = 0, updates = 0, deforms = 0, heightQueries = 0;
    const TCollisionShapeDataVector* lastCollisionData = nullptr;

protected:
    void OnRender() override { ++renders; }
    bool OnBlendRender() override {
        ++blendRenders;
        return blendResult;
    }
    void OnRenderToShadowMap() override { ++shadowMapRenders; }
    bool OnRenderShadow() override {
        ++shadowRenders;
        return shadowResult;
    }
    void OnRenderPCBlocker() override { ++blockerRenders; }
    void OnClear() override { ++clears; }
    void OnUpdate() override { ++updates; }
    void OnDeform() override { ++deforms; }
    void OnUpdateCollisionData(const TCollisionShapeDataVector* data) override {
        lastCollisionData = data;
        // Null data is recorded as such and adds no collision.
        if (!data) return;
        for (const SCollisionShapeData& record : *data) AddCollision(&record, GetTransform());
    }
    void OnUpdateHeightInstance(CAttributeInstance* instance) override { SetAttributeInstance(instance); }
    bool OnGetObjectHeight(float x, float y, float* height) override {
        ++heightQueries;
        // Answered by the attribute instance last passed to OnUpdateHeightInstance.
        return GetAttributeInstance()->GetHeight(x, y, height);
    }
};

}  // namespace graphicstest
