#pragma once
// The one sphere tree of the placed objects: objects register their bounding spheres here,
// the main loop carries out the queued tree changes once per frame (Update) and, when the world
// is drawn, the view frustum shows or hides each object (Process). Other subsystems run their
// range, point and ray queries on the factory with callbacks of their own.
#include <cstdint>
#include <vector>

#include "engine/base/Singleton.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/SpherePack.h"

class CGraphicObjectInstance;

class CCullingManager : public CSingleton<CCullingManager>, public SpherePackCallback, public CScreen {
public:
    static constexpr uint32_t kMaxSpheres = 10000;
    static constexpr float kRootSize = 6400.0f;
    static constexpr float kLeafSize = 1600.0f;
    static constexpr float kGravy = 400.0f;

    // Callers keep at most `maxSpheres` objects registered.
    explicit CCullingManager(uint32_t maxSpheres = kMaxSpheres);
    ~CCullingManager() override;

    // The object's node, null when no node is free (the object then stays unregistered).
    SpherePack* Register(CGraphicObjectInstance* object);
    void Unregister(SpherePack* node);
    // Carries out the tree changes queued since the last call.
    void Update();
    // Takes the current camera's view and the projection, builds the view frustum and shows or
    // hides every object whose visibility changed (and every object crossing its edge).
    void Process();

    SpherePackFactory& GetSpherePackFactory() { return m_factory; }
    // Objects reported to this manager's own range and ray callbacks.
    const std::vector<CGraphicObjectInstance*>& GetResultList() const { return m_results; }
    void ClearResultList() { m_results.clear(); }

    void OnVisibility(const Frustum& frustum, SpherePack* node, Frustum::ViewState state) override;
    void OnRayHit(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float length, const D3DXVECTOR3& hit,
                  SpherePack* node) override;
    void OnRange(const D3DXVECTOR3& centre, float radius, SpherePack* node, Frustum::ViewState state) override;
    void OnPoint2D(const D3DXVECTOR3& point, SpherePack* node, Frustum::ViewState state) override;

private:
    std::vector<CGraphicObjectInstance*> m_results;
    SpherePackFactory m_factory;
};
