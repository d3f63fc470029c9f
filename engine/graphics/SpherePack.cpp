/*
 * Implements the two-level sphere tree: nodes come from a fixed pool, wait in two slot-tracking
 * rings, and are placed once per frame by ProcessQueues. CreateSphere parks a new node under its
 * tree's root and queues it. ProcessQueues then refits queued parents and integrates queued nodes
 * into a containing super sphere, a grown nearby one, or a new one; a new leaf-tree super sphere
 * also gets a companion in the root tree. NewPos and NewPosRadius queue the same work when objects
 * move. Queries walk the root tree with the factory as callback, and the factory continues each
 * one into the leaf tree with the caller's callback, which it holds in m_callback.
 */
#include "engine/graphics/SpherePack.h"

#include <cmath>
#include <new>
#include <vector>

#include "engine/base/Log.h"

namespace {

// The three cached frustum results, cleared together so that at most one of them is ever set.
constexpr uint32_t kFrustumFlags = SPHERE_HIDDEN | SPHERE_PARTIAL | SPHERE_INSIDE;

float DistanceSquared(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 offset = a - b;
    return D3DXVec3LengthSq(&offset);
}

}  // namespace

// --- Callback ---

void SpherePackCallback::OnVisibility(const Frustum&, SpherePack*, Frustum::ViewState) {}
void SpherePackCallback::OnRayHit(const D3DXVECTOR3&, const D3DXVECTOR3&, float, const D3DXVECTOR3&, SpherePack*) {}
void SpherePackCallback::OnRange(const D3DXVECTOR3&, float, SpherePack*, Frustum::ViewState) {}
void SpherePackCallback::OnPoint2D(const D3DXVECTOR3&, SpherePack*, Frustum::ViewState) {}

// --- Nodes ---

void SpherePack::AddChild(SpherePack* child) {
    // Pushes at the head of the sibling list. The child is not taken off an earlier parent here;
    // Integrate and QueueForIntegration detach it first.
    child->m_parent = this;
    child->m_prevSibling = nullptr;
    child->m_nextSibling = m_firstChild;
    if (m_firstChild) m_firstChild->m_prevSibling = child;
    m_firstChild = child;
    ++m_childCount;
}

void SpherePack::RemoveChild(SpherePack* child) {
    // Null and foreign children are ignored, so the counts stay consistent.
    if (!child || child->m_parent != this) return;
    if (child->m_prevSibling)
        child->m_prevSibling->m_nextSibling = child->m_nextSibling;
    else
        m_firstChild = child->m_nextSibling;
    if (child->m_nextSibling) child->m_nextSibling->m_prevSibling = child->m_prevSibling;
    child->m_nextSibling = nullptr;
    child->m_prevSibling = nullptr;
    child->m_parent = nullptr;
    --m_childCount;
    // Root nodes also carry SPHERE_SUPER, but ReleaseSphere refuses them. Releasing an emptied
    // sphere unlinks it from its own parent, so an emptied chain collapses upward.
    if (HasFlag(SPHERE_SUPER) && m_childCount == 0 && m_factory) m_factory->ReleaseSphere(this);
}

void SpherePack::Unlink() {
    // Only the ring entry is nulled and the entry stays in the ring. PopSlot later yields null for
    // it, and Pop and ProcessQueues pass over it.
    if (m_recomputeSlot) *m_recomputeSlot = nullptr;
    if (m_integrateSlot) *m_integrateSlot = nullptr;
    m_recomputeSlot = nullptr;
    m_integrateSlot = nullptr;
    ClearFlag(SPHERE_RECOMPUTE_QUEUED | SPHERE_INTEGRATE_QUEUED);
    if (m_parent) m_parent->RemoveChild(this);
    m_parent = nullptr;
}

void SpherePack::ComputeBindingDistance(const SpherePack* parent) {
    // Example: parent radius 10 and child radius 4 give slack 6, stored as 36, so the child's
    // centre may drift up to 6 from the parent's centre. A child at least as large as its parent
    // gets 0, so any later NewPos takes it out of the parent.
    const float slack = parent->m_radius - m_radius;
    m_bindingDistanceSquared = slack > 0.0f ? slack * slack : 0.0f;
}

bool SpherePack::MarkFrustumState(uint32_t flag) {
    // True when the result differs from the cached one. Callers use this to skip subtrees and
    // reports that have not changed.
    const bool changed = !HasFlag(flag);
    ClearFlag(kFrustumFlags);
    SetFlag(flag);
    return changed;
}

void SpherePack::NewPosRadius(const D3DXVECTOR3& centre, float radius) {
    m_centre = centre;
    if (!m_parent || HasFlag(SPHERE_INTEGRATE_QUEUED)) {
        // Integration reads the sphere as it is then.
        if (radius != m_radius) SetRadius(radius);
        return;
    }
    // The parent is queued for recompute on every call, even when the sphere stays within its
    // binding distance.
    if (radius != m_radius) {
        SetRadius(radius);
        ComputeBindingDistance(m_parent);
    }
    m_factory->QueueForRecompute(m_parent);
    if (DistanceSquared(m_centre, m_parent->m_centre) >= m_bindingDistanceSquared) {
        SpherePackFactory* factory = m_factory;
        Unlink();
        factory->QueueForIntegration(this);
    }
}

void SpherePack::NewPos(const D3DXVECTOR3& centre) {
    m_centre = centre;
    if (!m_parent || HasFlag(SPHERE_INTEGRATE_QUEUED)) return;
    // Unlike NewPosRadius, a move that stays inside the binding distance does not touch the
    // parent.
    if (DistanceSquared(m_centre, m_parent->m_centre) < m_bindingDistanceSquared) return;
    SpherePackFactory* factory = m_factory;
    factory->QueueForRecompute(m_parent);
    Unlink();
    factory->QueueForIntegration(this);
}

bool SpherePack::Recompute(float gravy) {
    // A childless sphere reports true so that the caller releases it. A root never refits: it
    // keeps its fixed radius.
    if (!m_firstChild) return true;
    if (HasFlag(SPHERE_ROOT_NODE)) return false;

    D3DXVECTOR3 total(0.0f, 0.0f, 0.0f);
    for (const SpherePack* child = m_firstChild; child; child = child->m_nextSibling) total += child->m_centre;
    const D3DXVECTOR3 oldCentre = m_centre;
    // The new centre is the mean of the children's centres.
    m_centre = total * (1.0f / static_cast<float>(m_childCount));

    float largest = 0.0f;
    for (const SpherePack* child = m_firstChild; child; child = child->m_nextSibling) {
        const float extent = std::sqrt(DistanceSquared(child->m_centre, m_centre)) + child->m_radius;
        // Only new maxima need checking, because the final radius is the largest extent.
        if (extent <= largest) continue;
        largest = extent;
        // Example: radius 10, gravy 1. A child reaching 5 gives 10 > 6, so the sphere refits to 6.
        // A child reaching 9.5 gives 10 <= 10.5, so the old centre and radius are kept.
        if (m_radius <= extent + gravy) {
            // Fitting this child would take a larger sphere: the sphere stays as it was.
            m_centre = oldCentre;
            ClearFlag(SPHERE_RECOMPUTE_QUEUED);
            return false;
        }
    }
    SetRadius(largest + gravy);
    // Shrinking changes each child's slack, so every binding distance is refreshed.
    for (SpherePack* child = m_firstChild; child; child = child->m_nextSibling) child->ComputeBindingDistance(this);
    ClearFlag(SPHERE_RECOMPUTE_QUEUED);
    return false;
}

void SpherePack::FrustumTest(const Frustum& frustum, SpherePackCallback* callback, Frustum::ViewState state) {
    // VS_PARTIAL means the parent straddled the volume, so this sphere is tested itself. Inside
    // and outside are inherited by the whole subtree without testing.
    if (state == Frustum::VS_PARTIAL) state = frustum.TestSphere(m_centre, m_radius);

    if (HasFlag(SPHERE_SUPER)) {
        // Inside or outside as before: nothing below has changed.
        if (state == Frustum::VS_OUTSIDE && !MarkFrustumState(SPHERE_HIDDEN)) return;
        if (state == Frustum::VS_INSIDE && !MarkFrustumState(SPHERE_INSIDE)) return;
        // A partial sphere always descends, because its children may differ from one another.
        if (state == Frustum::VS_PARTIAL) MarkFrustumState(SPHERE_PARTIAL);
        for (SpherePack* child = m_firstChild; child;) {
            // The next sibling is read first. If the visit removes the child, RemoveChild nulls
            // that child's sibling link.
            SpherePack* next = child->m_nextSibling;
            child->FrustumTest(frustum, callback, state);
            child = next;
        }
        return;
    }

    // Leaves report changes, and report crossing the volume's edge every time.
    bool report = true;
    switch (state) {
        case Frustum::VS_PARTIAL:
            MarkFrustumState(SPHERE_PARTIAL);
            break;
        case Frustum::VS_OUTSIDE:
            report = MarkFrustumState(SPHERE_HIDDEN);
            break;
        case Frustum::VS_INSIDE:
            report = MarkFrustumState(SPHERE_INSIDE);
            break;
    }
    if (report) callback->OnVisibility(frustum, this, state);
}

void SpherePack::RangeTest(const D3DXVECTOR3& centre, float radius, SpherePackCallback* callback,
                           Frustum::ViewState state) {
    if (state == Frustum::VS_PARTIAL) {
        // Sphere against sphere. Example: a query of radius 10 whose centre is 3 from a node of
        // radius 5 gives 3 - 10 < 5, so they overlap. It also gives 10 > 5 + 3, so the node lies
        // wholly inside and its subtree is reported as VS_INSIDE without further distance tests.
        const float distance = std::sqrt(DistanceSquared(centre, m_centre));
        if (distance - radius > m_radius) return;
        if (radius > m_radius + distance) state = Frustum::VS_INSIDE;
    }
    if (!HasFlag(SPHERE_SUPER)) {
        callback->OnRange(centre, radius, this, state);
        return;
    }
    for (SpherePack* child = m_firstChild; child;) {
        SpherePack* next = child->m_nextSibling;
        child->RangeTest(centre, radius, callback, state);
        child = next;
    }
}

void SpherePack::PointTest2D(const D3DXVECTOR3& point, SpherePackCallback* callback, Frustum::ViewState state) {
    const float dx = point.x - m_centre.x;
    const float dy = point.y - m_centre.y;
    // Only x and y are compared, so z is ignored.
    if (dx * dx + dy * dy > m_radiusSquared) return;
    if (!HasFlag(SPHERE_SUPER)) {
        // Leaves are always reported as VS_PARTIAL, whatever state came down.
        callback->OnPoint2D(point, this, Frustum::VS_PARTIAL);
        return;
    }
    for (SpherePack* child = m_firstChild; child;) {
        SpherePack* next = child->m_nextSibling;
        child->PointTest2D(point, callback, state);
        child = next;
    }
}

void SpherePack::RayTest(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float length,
                         SpherePackCallback* callback) {
    D3DXVECTOR3 hit;
    if (!HasFlag(SPHERE_SUPER)) {
        if (RayIntersectWithin(origin, direction, length, &hit))
            callback->OnRayHit(origin, direction, length, hit, this);
        return;
    }
    // Super spheres are pruned by an unbounded forward hit, and leaves by a hit within the ray's
    // length.
    if (!RayIntersectForward(origin, direction, &hit)) return;
    for (SpherePack* child = m_firstChild; child;) {
        SpherePack* next = child->m_nextSibling;
        child->RayTest(origin, direction, length, callback);
        child = next;
    }
}

bool SpherePack::RayIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3* hit) const {
    const D3DXVECTOR3 toCentre = m_centre - origin;
    const float distanceSquared = D3DXVec3LengthSq(&toCentre);
    D3DXVECTOR3 towards = direction;
    // When the origin lies inside the sphere, the flipped direction makes the hit below the far
    // crossing ahead along `direction`, rather than a crossing behind the origin.
    if (m_radiusSquared > distanceSquared) towards = -towards;
    const float along = D3DXVec3Dot(&towards, &toCentre);
    // The discriminant is the squared radius minus the squared distance from the centre to the
    // line. Example: origin (0,0,0), direction (1,0,0), centre (5,0,0), radius 2 give along 5 and
    // discriminant 4, so the hit is at (3,0,0).
    const float discriminant = m_radiusSquared - (distanceSquared - along * along);
    // Written as a negation so that a NaN discriminant is rejected as well as a tangent or a miss.
    if (!(discriminant > 0.0f)) return false;
    *hit = origin + towards * (along - std::sqrt(discriminant));
    return true;
}

bool SpherePack::RayIntersectForward(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, D3DXVECTOR3* hit) const {
    if (!RayIntersect(origin, direction, hit)) return false;
    const D3DXVECTOR3 toHit = *hit - origin;
    // A hit behind the origin is rejected. This happens when the line crosses the sphere behind an
    // outside origin.
    return D3DXVec3Dot(&direction, &toHit) >= 0.0f;
}

bool SpherePack::RayIntersectWithin(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float length,
                                    D3DXVECTOR3* hit) const {
    if (!RayIntersect(origin, direction, hit)) return false;
    // Compared as squares to avoid a square root.
    return DistanceSquared(*hit, origin) <= length * length;
}

// --- Queue ---

SpherePackFifo::SpherePackFifo(uint32_t capacity, SpherePack** SpherePack::*slot)
    : m_capacity(capacity), m_slots(new SpherePack*[capacity > 0 ? capacity : 1]()), m_slotMember(slot) {}

SpherePack** SpherePackFifo::Push(SpherePack* node) {
    // With capacity 0 the ring counts as full, so this returns null before any modulo by zero.
    if (m_count == m_capacity) Compact();
    if (m_count == m_capacity) return nullptr;
    SpherePack** slot = &m_slots[m_writePosition];
    *slot = node;
    m_writePosition = (m_writePosition + 1) % m_capacity;
    ++m_count;
    return slot;
}

SpherePack* SpherePackFifo::PopSlot() {
    if (m_count == 0) return nullptr;
    SpherePack* node = m_slots[m_readPosition];
    // The slot is cleared here, but the node's slot pointer still addresses it until the caller
    // clears that pointer, as ProcessQueues does.
    m_slots[m_readPosition] = nullptr;
    m_readPosition = (m_readPosition + 1) % m_capacity;
    --m_count;
    return node;
}

SpherePack* SpherePackFifo::Pop() {
    while (m_count > 0)
        if (SpherePack* node = PopSlot()) return node;
    return nullptr;
}

// Example: capacity 4 with two slots nulled. The two live nodes move to slots 0 and 1 and writing
// resumes at 2.
void SpherePackFifo::Compact() {
    std::vector<SpherePack*> waiting;
    waiting.reserve(m_count);
    while (m_count > 0)
        if (SpherePack* node = PopSlot()) waiting.push_back(node);
    m_readPosition = 0;
    m_writePosition = 0;
    // The entries now live at new addresses, so each node's slot member is rewritten. These pushes
    // cannot compact again, because the nulled slots are gone.
    for (SpherePack* node : waiting) node->*m_slotMember = Push(node);
}

// --- Factory ---

SpherePackFactory::SpherePackFactory(uint32_t maxSpheres, float rootSize, float leafSize, float gravy)
    : m_nodes(static_cast<SpherePack*>(
          ::operator new (sizeof(SpherePack) * maxSpheres * size_t{4}, std::align_val_t{alignof(SpherePack)}))),
      m_nodeCount(maxSpheres * 4),
      // Every node and the two roots can wait in each queue at once.
      m_integrateFifo(maxSpheres * 4 + 2, &SpherePack::m_integrateSlot),
      m_recomputeFifo(maxSpheres * 4 + 2, &SpherePack::m_recomputeSlot),
      m_rootSize(rootSize),
      m_leafSize(leafSize),
      m_gravy(gravy) {
    // The free count covers both released nodes and untouched pool memory.
    m_freeCount = m_nodeCount;

    // The roots live inside the factory, not in the pool, and are marked in use so that
    // ReleaseSphere and the pool never take them.
    const auto makeRoot = [this](SpherePack& root, float radius, uint32_t tree) {
        root.m_centre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        root.SetRadius(radius);
        root.m_flags = SPHERE_SUPER | tree | SPHERE_ROOT_NODE;
        root.m_factory = this;
        root.m_inUse = true;
    };
    makeRoot(m_rootTreeRoot, kRootTreeRadius, SPHERE_ROOT_TREE);
    makeRoot(m_leafTreeRoot, kLeafTreeRadius, SPHERE_LEAF_TREE);
}

SpherePackFactory::~SpherePackFactory() {
    // Only built nodes are destroyed, in reverse order. Released nodes are still built objects.
    for (uint32_t i = m_madeCount; i > 0; --i) m_nodes[i - 1].~SpherePack();
    ::operator delete (m_nodes, std::align_val_t{alignof(SpherePack)});
}

// Released nodes first, most recent first, then the untouched rest in pool order.
SpherePack* SpherePackFactory::TakeFreeNode() {
    SpherePack* node = m_free;
    if (node) {
        m_free = node->m_next;
        if (m_free) m_free->m_prev = nullptr;
        *node = SpherePack();
    } else if (m_madeCount < m_nodeCount) {
        node = new (&m_nodes[m_madeCount++]) SpherePack();
    } else {
        return nullptr;
    }
    --m_freeCount;

    node->m_factory = this;
    node->m_inUse = true;
    node->m_next = m_used;
    if (m_used) m_used->m_prev = node;
    m_used = node;
    ++m_usedCount;
    return node;
}

SpherePack* SpherePackFactory::CreateSphere(const D3DXVECTOR3& centre, float radius, void* userData,
                                            uint32_t treeFlags) {
    SpherePack* node = TakeFreeNode();
    if (!node) {
        // Logged only once, so a full pool does not flood the log.
        if (!m_exhaustionLogged) TraceError("SpherePackFactory::CreateSphere: all %u spheres are in use", m_nodeCount);
        m_exhaustionLogged = true;
        return nullptr;
    }
    node->m_centre = centre;
    node->SetRadius(radius);
    node->m_userData = userData;
    // Any flags without SPHERE_ROOT_TREE put the node in the leaf tree.
    node->m_flags = (treeFlags & SPHERE_ROOT_TREE) ? SPHERE_ROOT_TREE : SPHERE_LEAF_TREE;
    QueueForIntegration(node);
    return node;
}

void SpherePackFactory::QueueForIntegration(SpherePack* node) {
    if (!node) return;
    if (node->m_parent) node->m_parent->RemoveChild(node);
    // The node waits as a child of its tree's root until Integrate places it.
    SpherePack* root = node->HasFlag(SPHERE_ROOT_TREE) ? &m_rootTreeRoot : &m_leafTreeRoot;
    root->AddChild(node);
    node->SetFlag(SPHERE_INTEGRATE_QUEUED);
    // A node already holding a slot is not pushed again, so queueing it twice leaves one entry.
    if (!node->m_integrateSlot) node->m_integrateSlot = m_integrateFifo.Push(node);
}

void SpherePackFactory::QueueForRecompute(SpherePack* node) {
    // The flag removes duplicates: a node is refit at most once per queue pass.
    if (!node || node->HasFlag(SPHERE_RECOMPUTE_QUEUED)) return;
    if (!node->m_firstChild) {
        ReleaseSphere(node);
        return;
    }
    node->SetFlag(SPHERE_RECOMPUTE_QUEUED);
    // A recompute outside the queue clears the flag but leaves the node in its slot.
    if (!node->m_recomputeSlot) node->m_recomputeSlot = m_recomputeFifo.Push(node);
}

void SpherePackFactory::ReleaseSphere(SpherePack* node) {
    if (!node || node->HasFlag(SPHERE_ROOT_NODE) || !node->m_inUse || node->m_factory != this) return;
    // Cleared first, so the companion release and any cascade through Unlink cannot re-enter this
    // node.
    node->m_inUse = false;
    if (node->HasFlag(SPHERE_SUPER) && node->HasFlag(SPHERE_LEAF_TREE)) {
        // The companion's user data points back here; once this node is no longer in use, the
        // guard stops that back-reference from recursing.
        SpherePack* companion = static_cast<SpherePack*>(node->m_userData);
        node->m_userData = nullptr;
        ReleaseSphere(companion);
    }
    node->Unlink();
    // Super spheres are released once empty; should one still hold spheres, they go back to
    // be integrated rather than point at a free node.
    while (SpherePack* child = node->m_firstChild) {
        node->RemoveChild(child);
        QueueForIntegration(child);
    }

    if (node->m_prev)
        node->m_prev->m_next = node->m_next;
    else
        m_used = node->m_next;
    if (node->m_next) node->m_next->m_prev = node->m_prev;
    --m_usedCount;
    // Centre and radius are kept until TakeFreeNode resets the node.
    node->m_flags = 0;
    node->m_userData = nullptr;
    node->m_prev = nullptr;
    node->m_next = m_free;
    if (m_free) m_free->m_prev = node;
    m_free = node;
    ++m_freeCount;
}

void SpherePackFactory::RequeueStranded(SpherePack* root) {
    for (SpherePack* node = root->m_firstChild; node;) {
        SpherePack* next = node->m_nextSibling;
        // Super spheres and nodes already waiting are left in place; only stranded leaves or
        // companions are queued again.
        if (!node->HasFlag(SPHERE_SUPER) && !node->HasFlag(SPHERE_INTEGRATE_QUEUED)) {
            node->Unlink();
            QueueForIntegration(node);
        }
        node = next;
    }
}

void SpherePackFactory::ProcessQueues() {
    // A leaf may need a super sphere, its companion and a root-tree super sphere.
    if (m_strandedCount > 0 && m_freeCount >= 3) {
        // Reset before requeueing. Integrate counts again every node that still cannot be placed.
        m_strandedCount = 0;
        RequeueStranded(&m_leafTreeRoot);
        RequeueStranded(&m_rootTreeRoot);
    }

    // Bounded by the count at entry. Work queued during the pass, such as a companion's parent
    // queued by NewPosRadius, waits for the next call.
    for (uint32_t count = m_recomputeFifo.GetCount(); count > 0; --count) {
        SpherePack* node = m_recomputeFifo.PopSlot();
        // A null entry belongs to a node unlinked after it was queued.
        if (!node) continue;
        // Cleared so the node can be queued again.
        node->m_recomputeSlot = nullptr;
        const D3DXVECTOR3 centre = node->m_centre;
        const float radius = node->m_radius;
        if (node->Recompute(m_gravy)) {
            ReleaseSphere(node);
            continue;
        }
        // The companion keeps the sphere it stands for.
        const bool changed = node->m_centre != centre || node->m_radius != radius;
        if (changed && node->HasFlag(SPHERE_SUPER) && node->HasFlag(SPHERE_LEAF_TREE))
            if (SpherePack* companion = static_cast<SpherePack*>(node->m_userData))
                companion->NewPosRadius(node->m_centre, node->m_radius);
    }

    // Integrations queued during this pass, such as a new companion made by CreateSphere, wait for
    // the next call.
    for (uint32_t count = m_integrateFifo.GetCount(); count > 0; --count) {
        SpherePack* node = m_integrateFifo.PopSlot();
        if (!node) continue;
        node->m_integrateSlot = nullptr;
        if (node->HasFlag(SPHERE_ROOT_TREE))
            Integrate(node, &m_rootTreeRoot, m_rootSize);
        else
            Integrate(node, &m_leafTreeRoot, m_leafSize);
    }
}

void SpherePackFactory::Integrate(SpherePack* node, SpherePack* root, float sizeLimit) {
    SpherePack* containing = nullptr;
    float containingDistanceSquared = 0.0f;
    SpherePack* candidate = nullptr;
    float leastGrowth = 1e38f;
    // Only the root's direct, non-empty super spheres are candidates, and the node itself is
    // skipped.
    for (SpherePack* super = root->m_firstChild; super; super = super->m_nextSibling) {
        if (super == node || !super->HasFlag(SPHERE_SUPER) || super->HasFlag(SPHERE_ROOT_NODE) ||
            super->m_childCount == 0)
            continue;
        const float distanceSquared = DistanceSquared(super->m_centre, node->m_centre);
        const float reach = std::sqrt(distanceSquared) + node->m_radius;
        if (containing) {
            // Once one sphere contains the node, only nearer containing spheres replace it. Growth
            // candidates are tracked only before the first containing sphere is found.
            if (distanceSquared < containingDistanceSquared && super->m_radius >= reach) {
                containing = super;
                containingDistanceSquared = distanceSquared;
            }
        } else if (reach < super->m_radius) {
            containing = super;
            containingDistanceSquared = distanceSquared;
        } else if (reach - super->m_radius < leastGrowth) {
            leastGrowth = reach - super->m_radius;
            candidate = super;
        }
    }

    SpherePack* chosen = nullptr;
    if (containing) {
        node->Unlink();
        containing->AddChild(node);
        node->ComputeBindingDistance(containing);
        containing->Recompute(m_gravy);
        chosen = containing;
    } else if (candidate && candidate->m_radius + leastGrowth + m_gravy <= sizeLimit) {
        node->Unlink();
        // Growing about the unchanged centre guarantees that the node fits. Recompute may then
        // recentre the sphere and shrink it.
        candidate->SetRadius(candidate->m_radius + leastGrowth + m_gravy);
        candidate->AddChild(node);
        candidate->Recompute(m_gravy);
        node->ComputeBindingDistance(candidate);
        chosen = candidate;
    } else {
        // A super sphere of its own (and, in the leaf tree, its companion).
        const bool leafTree = root->HasFlag(SPHERE_LEAF_TREE);
        // A leaf-tree super sphere needs a second node for its companion.
        if (m_freeCount < (leafTree ? 2u : 1u)) {
            if (!m_strandingLogged)
                TraceError(
                    "SpherePackFactory::Integrate: no free sphere for a new super sphere; "
                    "spheres stay under their tree's root until some are released");
            m_strandingLogged = true;
            node->ClearFlag(SPHERE_INTEGRATE_QUEUED);
            // The node stays under the root. Queries reach it through VisitStrandedLeaves in the
            // leaf tree, or directly under the root tree's root.
            node->ComputeBindingDistance(root);
            ++m_strandedCount;
            return;
        }
        SpherePack* super = TakeFreeNode();
        super->m_centre = node->m_centre;
        super->SetRadius(node->m_radius + m_gravy);
        super->m_flags = SPHERE_SUPER | (leafTree ? SPHERE_LEAF_TREE : SPHERE_ROOT_TREE);
        node->Unlink();
        super->AddChild(node);
        root->AddChild(super);
        // With one child of radius r, the radius r + gravy equals extent + gravy, so Recompute
        // keeps the sphere as it is.
        super->Recompute(m_gravy);
        node->ComputeBindingDistance(super);
        // The companion mirrors the new super sphere in the root tree and points back to it. It is
        // only queued here and is integrated on a later pass.
        if (leafTree) super->m_userData = CreateSphere(super->m_centre, super->m_radius, super, SPHERE_ROOT_TREE);
        node->ClearFlag(SPHERE_INTEGRATE_QUEUED);
        return;
    }

    // The companion follows the chosen sphere's new centre and radius.
    if (chosen->HasFlag(SPHERE_LEAF_TREE))
        if (SpherePack* companion = static_cast<SpherePack*>(chosen->m_userData))
            companion->NewPosRadius(chosen->m_centre, chosen->m_radius);
    ForgetFrustumState(chosen);
    node->ClearFlag(SPHERE_INTEGRATE_QUEUED);
}

void SpherePackFactory::ForgetFrustumState(SpherePack* node) {
    while (node) {
        node->ClearFlag(kFrustumFlags);
        // The walk stops at a root. It stops early if a leaf-tree super sphere has no companion.
        if (node->HasFlag(SPHERE_ROOT_NODE)) return;
        if (node->HasFlag(SPHERE_SUPER) && node->HasFlag(SPHERE_LEAF_TREE))
            node = static_cast<SpherePack*>(node->m_userData);
        else
            node = node->m_parent;
    }
}

template <typename Visit>
void SpherePackFactory::VisitStrandedLeaves(Visit visit) {
    // The scan is skipped entirely when nothing is stranded.
    if (m_strandedCount == 0) return;
    for (SpherePack* node = m_leafTreeRoot.m_firstChild; node;) {
        SpherePack* next = node->m_nextSibling;
        if (!node->HasFlag(SPHERE_SUPER) && !node->HasFlag(SPHERE_INTEGRATE_QUEUED)) visit(node);
        node = next;
    }
}

void SpherePackFactory::FrustumTest(const Frustum& frustum, SpherePackCallback* callback) {
    if (!callback) return;
    // The outer callback is restored afterwards, so a query made from inside a callback does not
    // break the query that is running.
    SpherePackCallback* outer = m_callback;
    m_callback = callback;
    // The root-tree walk reports to the factory itself. OnVisibility then continues in the leaf
    // tree with the caller's callback.
    m_rootTreeRoot.FrustumTest(frustum, this, Frustum::VS_PARTIAL);
    VisitStrandedLeaves([&](SpherePack* leaf) { leaf->FrustumTest(frustum, callback, Frustum::VS_PARTIAL); });
    m_callback = outer;
}

void SpherePackFactory::RangeTest(const D3DXVECTOR3& centre, float radius, SpherePackCallback* callback) {
    if (!callback) return;
    SpherePackCallback* outer = m_callback;
    m_callback = callback;
    m_rootTreeRoot.RangeTest(centre, radius, this, Frustum::VS_PARTIAL);
    VisitStrandedLeaves([&](SpherePack* leaf) { leaf->RangeTest(centre, radius, callback, Frustum::VS_PARTIAL); });
    m_callback = outer;
}

void SpherePackFactory::PointTest2D(const D3DXVECTOR3& point, SpherePackCallback* callback) {
    if (!callback) return;
    SpherePackCallback* outer = m_callback;
    m_callback = callback;
    m_rootTreeRoot.PointTest2D(point, this, Frustum::VS_PARTIAL);
    VisitStrandedLeaves([&](SpherePack* leaf) { leaf->PointTest2D(point, callback, Frustum::VS_PARTIAL); });
    m_callback = outer;
}

void SpherePackFactory::RayTest(const D3DXVECTOR3& origin, const D3DXVECTOR3& vector, SpherePackCallback* callback) {
    if (!callback) return;
    const float length = D3DXVec3Length(&vector);
    // A zero vector gives a zero direction and zero length. Leaves whose spheres contain the
    // origin, under super spheres that also contain it, are then reported with the hit at the
    // origin.
    const D3DXVECTOR3 direction = length > 0.0f ? vector * (1.0f / length) : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    SpherePackCallback* outer = m_callback;
    m_callback = callback;
    m_rootTreeRoot.RayTest(origin, direction, length, this);
    VisitStrandedLeaves([&](SpherePack* leaf) { leaf->RayTest(origin, direction, length, callback); });
    m_callback = outer;
}

void SpherePackFactory::OnVisibility(const Frustum& frustum, SpherePack* node, Frustum::ViewState state) {
    // The node is a root-tree leaf, a companion, whose user data is the leaf-tree super sphere.
    // The state passes on, so inherited inside or outside results need no retest.
    if (SpherePack* super = static_cast<SpherePack*>(node->GetUserData()))
        super->FrustumTest(frustum, m_callback, state);
}

void SpherePackFactory::OnRayHit(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float length,
                                 const D3DXVECTOR3&, SpherePack* node) {
    // The companion's hit point is not used; the leaf-tree walk finds the leaves' own hits.
    if (SpherePack* super = static_cast<SpherePack*>(node->GetUserData()))
        super->RayTest(origin, direction, length, m_callback);
}

void SpherePackFactory::OnRange(const D3DXVECTOR3& centre, float radius, SpherePack* node, Frustum::ViewState state) {
    // A companion whose user data is null is skipped.
    if (SpherePack* super = static_cast<SpherePack*>(node->GetUserData()))
        super->RangeTest(centre, radius, m_callback, state);
}

void SpherePackFactory::OnPoint2D(const D3DXVECTOR3& point, SpherePack* node, Frustum::ViewState state) {
    // The state passed here is always VS_PARTIAL, because PointTest2D reports leaves that way.
    if (SpherePack* super = static_cast<SpherePack*>(node->GetUserData())) super->PointTest2D(point, m_callback, state);
}
