#pragma once
// The sphere tree behind culling and the spatial queries: a two-level hierarchy of bounding
// spheres kept up to date incrementally. Every registered object is a leaf of the leaf tree;
// leaf-tree super spheres group objects within the leaf size, and each has a companion of the
// same sphere in the root tree, whose super spheres group companions within the root size.
// Queries walk the root tree and continue, at a companion, in the super sphere it stands for.
// Moves and new spheres are queued and carried out once per frame by ProcessQueues.
#include <cstdint>
#include <memory>

#include "engine/graphics/Frustum.h"
#include "platform/d3d8/D3DX8Math.h"

class SpherePack;
class SpherePackFactory;

enum SpherePackFlag : uint32_t {
    SPHERE_SUPER = 0x1,
    SPHERE_ROOT_TREE = 0x2,
    SPHERE_LEAF_TREE = 0x4,
    SPHERE_ROOT_NODE = 0x8,
    SPHERE_RECOMPUTE_QUEUED = 0x10,
    SPHERE_INTEGRATE_QUEUED = 0x20,
    // The last frustum result: one of these or none.
    SPHERE_HIDDEN = 0x40,
    SPHERE_PARTIAL = 0x80,
    SPHERE_INSIDE = 0x100,
};

class Sphere {
public:
    Sphere() = default;
    virtual ~Sphere() = default;

    const D3DXVECTOR3& GetCentre() const { return m_centre; }
    float GetRadius() const { return m_radius; }
    float GetRadiusSquared() const { return m_radiusSquared; }

protected:
    void SetRadius(float radius) {
        m_radius = radius;
        m_radiusSquared = radius * radius;
    }

    D3DXVECTOR3 m_centre{0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
    float m_radiusSquared = 0.0f;
};

// What a query reports to. The bodies do nothing; a user implements the slots it needs.
// States are those of Frustum::ViewState: 0 inside, 1 partial (undecided), 2 outside.
class SpherePackCallback {
public:
    virtual ~SpherePackCallback() = default;
    virtual void OnVisibility(const Frustum& frustum, SpherePack* node, Frustum::ViewState state);
    virtual void OnRayHit(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float length, const D3DXVECTOR3& hit,
                          SpherePack* node);
    virtual void OnRange(const D3DXVECTOR3& centre, float radius, SpherePack* node, Frustum::ViewState state);
    virtual void OnPoint2D(const D3DXVECTOR3& point, SpherePack* node, Frustum::ViewState state);
};

// Nodes start on cache lines: a node in the pool is two lines, and a move reads only the first.
class alignas(64) SpherePack final : public Sphere {
public:
    SpherePack() = default;
    ~SpherePack() override = default;

    SpherePack* GetParent() const { return m_parent; }
    SpherePack* GetFirstChild() const { return m_firstChild; }
    SpherePack* GetNextSibling() const { return m_nextSibling; }
    SpherePack* GetPrevSibling() const { return m_prevSibling; }
    uint32_t GetChildCount() const { return m_childCount; }
    uint32_t GetFlags() const { return m_flags; }
    bool HasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    // For a leaf-tree leaf the registered object; for a leaf-tree super sphere its companion;
    // for a companion the leaf-tree super sphere it stands for.
    void* GetUserData() const { return m_userData; }
    float GetBindingDistanceSquared() const { return m_bindingDistanceSquared; }
    SpherePackFactory* GetFactory() const { return m_factory; }
    bool IsQueuedForIntegration() const { return HasFlag(SPHERE_INTEGRATE_QUEUED); }

    // Stores the centre; only the centre while the sphere waits for integration. The parent is
    // recomputed, and a sphere that no longer lies inside it is queued for integration.
    void NewPosRadius(const D3DXVECTOR3& centre, float radius);
    // Stores the centre; a sphere that left its parent is queued for integration and the parent
    // for recompute (for a sphere whose radius did not change).
    void NewPos(const D3DXVECTOR3& centre);
    // Out of both queues and away from its parent.
    void Unlink();
    // A super sphere left without children is released.
    void RemoveChild(SpherePack* child);
    // Fits the sphere around its children, never growing it. True when it has no children.
    bool Recompute(float gravy);

    void FrustumTest(const Frustum& frustum, SpherePackCallback* callback, Frustum::ViewState state);
    void RangeTest(const D3DXVECTOR3& centre, float radius, SpherePackCallback* callback, Frustum::ViewState state);
    void PointTest2D(const D3DXVECTOR3& point, SpherePackCallback* callback, Frustum::ViewState state);
    void RayTest(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float length, SpherePackCallback* callback);

    // Where the line from the origin along the unit direction meets the sphere (for an origin
    // inside it, where it leaves it ahead).
    bool RayIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3* hit) const;
    bool RayIntersectForward(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3* hit) const;
    bool RayIntersectWithin(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float length,
                            D3DXVECTOR3* hit) const;

private:
    friend class SpherePackFactory;
    friend class SpherePackFifo;

    void SetFlag(uint32_t flag) { m_flags |= flag; }
    void ClearFlag(uint32_t flag) { m_flags &= ~flag; }
    void AddChild(SpherePack* child);
    void ComputeBindingDistance(const SpherePack* parent);
    // The frustum result: sets one of the three flags, clears the others. False when it was
    // already set.
    bool MarkFrustumState(uint32_t flag);

    // What a move reads (with the sphere's centre and radius) comes first, within the node's
    // first cache line.
    uint32_t m_flags = 0;
    SpherePack* m_parent = nullptr;
    float m_bindingDistanceSquared = 0.0f;
    uint32_t m_childCount = 0;
    SpherePackFactory* m_factory = nullptr;
    void* m_userData = nullptr;
    // The pool list the node is on (used or free).
    SpherePack* m_next = nullptr;
    SpherePack* m_prev = nullptr;
    SpherePack* m_firstChild = nullptr;
    SpherePack* m_nextSibling = nullptr;
    SpherePack* m_prevSibling = nullptr;
    // The queue slots holding this node, null when not queued.
    SpherePack** m_recomputeSlot = nullptr;
    SpherePack** m_integrateSlot = nullptr;
    bool m_inUse = false;
};

// A ring of node pointers. A node keeps the address of its slot, and unlinking nulls it;
// popping passes over nulled slots.
class SpherePackFifo {
public:
    // `slot` names the member of SpherePack that holds the node's slot in this queue.
    SpherePackFifo(uint32_t capacity, SpherePack** SpherePack::*slot);

    // The slot the node went into. A full ring first drops its nulled slots (moving the
    // others); null only when every slot holds a node.
    SpherePack** Push(SpherePack* node);
    // The next node, null when the ring is empty.
    SpherePack* Pop();
    // The next slot's node, null for a nulled slot or an empty ring.
    SpherePack* PopSlot();
    // Slots in the ring, nulled ones included.
    uint32_t GetCount() const { return m_count; }

private:
    void Compact();

    uint32_t m_count = 0;
    uint32_t m_writePosition = 0;
    uint32_t m_readPosition = 0;
    uint32_t m_capacity;
    std::unique_ptr<SpherePack*[]> m_slots;
    SpherePack** SpherePack::*m_slotMember;
};

class SpherePackFactory final : public SpherePackCallback {
public:
    // Radii of the two roots, centred at the origin.
    static constexpr float kRootTreeRadius = 6553600.0f;
    static constexpr float kLeafTreeRadius = 1638400.0f;

    // The pool and both queues get four nodes per sphere: each registered object may need its
    // own leaf, a leaf-tree super sphere, a companion and a root-tree super sphere.
    SpherePackFactory(uint32_t maxSpheres, float rootSize, float leafSize, float gravy);
    ~SpherePackFactory() override;
    SpherePackFactory(const SpherePackFactory&) = delete;
    SpherePackFactory& operator=(const SpherePackFactory&) = delete;

    // A new sphere queued for integration into the root tree when `treeFlags` has
    // SPHERE_ROOT_TREE, else into the leaf tree; null when the pool is exhausted.
    SpherePack* CreateSphere(const D3DXVECTOR3& centre, float radius, void* userData, uint32_t treeFlags);
    void QueueForIntegration(SpherePack* node);
    // A node without children is released instead.
    void QueueForRecompute(SpherePack* node);
    // Roots are never released; a leaf-tree super sphere takes its companion with it.
    void ReleaseSphere(SpherePack* node);
    // Once per frame: the recomputes and integrations queued before the call.
    void ProcessQueues();

    void FrustumTest(const Frustum& frustum, SpherePackCallback* callback);
    void RangeTest(const D3DXVECTOR3& centre, float radius, SpherePackCallback* callback);
    void PointTest2D(const D3DXVECTOR3& point, SpherePackCallback* callback);
    // `vector` is the direction scaled to the ray's length.
    void RayTest(const D3DXVECTOR3& origin, const D3DXVECTOR3& vector, SpherePackCallback* callback);

    SpherePack* GetRootTreeRoot() { return &m_rootTreeRoot; }
    SpherePack* GetLeafTreeRoot() { return &m_leafTreeRoot; }
    uint32_t GetUsedCount() const { return m_usedCount; }
    uint32_t GetFreeCount() const { return m_freeCount; }
    float GetGravy() const { return m_gravy; }

    // The walk from the root tree into the leaf tree.
    void OnVisibility(const Frustum& frustum, SpherePack* node, Frustum::ViewState state) override;
    void OnRayHit(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float length, const D3DXVECTOR3& hit,
                  SpherePack* node) override;
    void OnRange(const D3DXVECTOR3& centre, float radius, SpherePack* node, Frustum::ViewState state) override;
    void OnPoint2D(const D3DXVECTOR3& point, SpherePack* node, Frustum::ViewState state) override;

private:
    SpherePack* TakeFreeNode();
    void Integrate(SpherePack* node, SpherePack* root, float sizeLimit);
    // A sphere whose children changed must be tested again, and so must everything above it
    // (the companion's branch for a leaf-tree super sphere): a cached inside or outside result
    // would hide the change from the frustum walk.
    void ForgetFrustumState(SpherePack* node);
    // Spheres left under a tree root when no node was free for a super sphere: queued again
    // once nodes are free, and visited by the queries meanwhile.
    void RequeueStranded(SpherePack* root);
    template <typename Visit>
    void VisitStrandedLeaves(Visit visit);

    SpherePack m_rootTreeRoot;
    SpherePack m_leafTreeRoot;
    SpherePackCallback* m_callback = nullptr;
    // The pool's memory: nodes [0, m_madeCount) are built, the rest are free and untouched
    // until taken, so a large pool costs nothing at start.
    SpherePack* m_nodes;
    uint32_t m_nodeCount;
    uint32_t m_madeCount = 0;
    SpherePack* m_used = nullptr;
    SpherePack* m_free = nullptr;
    uint32_t m_usedCount = 0;
    uint32_t m_freeCount = 0;
    SpherePackFifo m_integrateFifo;
    SpherePackFifo m_recomputeFifo;
    float m_rootSize;
    float m_leafSize;
    float m_gravy;
    uint32_t m_strandedCount = 0;
    bool m_exhaustionLogged = false;
    bool m_strandingLogged = false;
};
