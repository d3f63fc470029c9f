/*
 * Wraps a sphere pack factory: objects enter it with their bounding spheres and their pointer as
 * user data, and each callback maps a node back to its object. Process refreshes view and
 * projection, builds the frustum and lets the frustum test call OnVisibility.
 */
#include "engine/graphics/CullingManager.h"

#include "engine/graphics/GraphicObjectInstance.h"

CCullingManager::CCullingManager(uint32_t maxSpheres) : m_factory(maxSpheres, kRootSize, kLeafSize, kGravy) {}

CCullingManager::~CCullingManager() = default;

SpherePack* CCullingManager::Register(CGraphicObjectInstance* object) {
    if (!object) return nullptr;
    D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    object->GetBoundingSphere(centre, radius);
    return m_factory.CreateSphere(centre, radius, object, SPHERE_LEAF_TREE);
}

void CCullingManager::Unregister(SpherePack* node) { m_factory.ReleaseSphere(node); }

void CCullingManager::Update() { m_factory.ProcessQueues(); }

void CCullingManager::Process() {
    UpdateViewMatrix();
    UpdateProjectionMatrix();
    BuildViewFrustum();
    // Passes this manager as the callback, so the test's reports arrive in OnVisibility below.
    m_factory.FrustumTest(ViewFrustum, this);
}

void CCullingManager::OnVisibility(const Frustum&, SpherePack* node, Frustum::ViewState state) {
    auto* object = static_cast<CGraphicObjectInstance*>(node->GetUserData());
    if (!object) return;
    // Any state other than outside shows the object, including a sphere on the frustum's edge.
    if (state == Frustum::VS_OUTSIDE)
        object->Hide();
    else
        object->Show();
}

void CCullingManager::OnRayHit(const D3DXVECTOR3&, const D3DXVECTOR3&, float, const D3DXVECTOR3&, SpherePack* node) {
    // Null user data is skipped; results gather across calls until ClearResultList.
    if (auto* object = static_cast<CGraphicObjectInstance*>(node->GetUserData())) m_results.push_back(object);
}

void CCullingManager::OnRange(const D3DXVECTOR3&, float, SpherePack* node, Frustum::ViewState state) {
    if (state == Frustum::VS_OUTSIDE) return;
    if (auto* object = static_cast<CGraphicObjectInstance*>(node->GetUserData())) m_results.push_back(object);
}

void CCullingManager::OnPoint2D(const D3DXVECTOR3&, SpherePack*, Frustum::ViewState) {}
