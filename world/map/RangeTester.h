#pragma once
// The sphere-tree callback that hands every placed object a query meets to a functor: the
// map's height, picking, shadow-receiver and PC-blocker queries and the background's portal
// and collision checks use it with functors of their own. A functor is called as
// `functor(CGraphicObjectInstance*)`.
//
// Range queries skip the nodes the tree reports outside (state 2); ray queries pass every hit
// when the range is 0 or below, else only hits within the range of the ray's origin; 2-D point
// queries pass every node holding the point.
#include "engine/graphics/GraphicObjectInstance.h"
#include "engine/graphics/SpherePack.h"

template <typename TFunctor>
class RangeTester final : public SpherePackCallback {
public:
    explicit RangeTester(TFunctor* functor, float range = -1.0f) : m_functor(functor), m_range(range) {}

    void OnRayHit(const D3DXVECTOR3& origin, const D3DXVECTOR3&, float, const D3DXVECTOR3& hit,
                  SpherePack* node) override {
        if (m_range > 0.0f) {
            const D3DXVECTOR3 offset = hit - origin;
            if (D3DXVec3LengthSq(&offset) > m_range * m_range) return;
        }
        Pass(node);
    }

    void OnRange(const D3DXVECTOR3&, float, SpherePack* node, Frustum::ViewState state) override {
        if (state != Frustum::VS_OUTSIDE) Pass(node);
    }

    void OnPoint2D(const D3DXVECTOR3&, SpherePack* node, Frustum::ViewState) override { Pass(node); }

private:
    void Pass(SpherePack* node) {
        if (auto* object = static_cast<CGraphicObjectInstance*>(node->GetUserData())) (*m_functor)(object);
    }

    TFunctor* m_functor;
    float m_range;
};
