/*
 * Reduces every actor collision test to one question: do two segments, each grown by its own
 * radius, come within the sum of the radii? A cheap box overlap rejects distant pairs before the
 * closest points between the segments are computed. The capsule test first drops every z to 0, so
 * the test runs in the ground plane. The blocking exemptions are plain lookups by exact map name
 * and by race number.
 */
#include "world/actor/CollisionDetection.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/graphics/GraphicCollisionObject.h"

namespace {

// The boxes around the two segments, each grown by its radius, overlap: the quick rejection.
bool BoundsOverlap(const D3DXVECTOR3& a0, const D3DXVECTOR3& a1, float ra, const D3DXVECTOR3& b0, const D3DXVECTOR3& b1,
                   float rb) {
    // Each segment's box is widened by its radius on every axis. For example, a segment from
    // (0,0,0) to (10,0,0) with ra 1 spans x from -1 to 11.
    const float aLow[3] = {std::min(a0.x, a1.x) - ra, std::min(a0.y, a1.y) - ra, std::min(a0.z, a1.z) - ra};
    const float aHigh[3] = {std::max(a0.x, a1.x) + ra, std::max(a0.y, a1.y) + ra, std::max(a0.z, a1.z) + ra};
    const float bLow[3] = {std::min(b0.x, b1.x) - rb, std::min(b0.y, b1.y) - rb, std::min(b0.z, b1.z) - rb};
    const float bHigh[3] = {std::max(b0.x, b1.x) + rb, std::max(b0.y, b1.y) + rb, std::max(b0.z, b1.z) + rb};
    for (int axis = 0; axis < 3; ++axis) {
        // A gap on any single axis proves the two swept shapes apart. The comparison is strict, so
        // boxes that only touch still go on to the exact test.
        if (aHigh[axis] < bLow[axis] || bHigh[axis] < aLow[axis]) return false;
    }
    return true;
}

bool SegmentsWithin(const D3DXVECTOR3& a0, const D3DXVECTOR3& a1, float ra, const D3DXVECTOR3& b0,
                    const D3DXVECTOR3& b1, float rb) {
    if (!BoundsOverlap(a0, a1, ra, b0, b1, rb)) return false;
    D3DXVECTOR3 onA;
    D3DXVECTOR3 onB;
    ClosestPointsBetweenSegments(a0, a1, b0, b1, &onA, &onB);
    const float reach = ra + rb;
    // Squared values are compared so no square root is needed. With ra 2 and rb 3 the reach is 5,
    // so closest points up to squared distance 25 collide.
    return GetSquaredDistance(onA, onB) <= reach * reach;
}

// With z zeroed, a difference in height alone can never keep a capsule and a sphere apart.
D3DXVECTOR3 Flat(const D3DXVECTOR3& v) { return D3DXVECTOR3(v.x, v.y, 0.0f); }

}  // namespace

float GetSquaredDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

bool DetectCollisionDynamicSphere(const SMovingSphere& a, const SMovingSphere& b) {
    return SegmentsWithin(a.lastPosition, a.position, a.radius, b.lastPosition, b.position, b.radius);
}

bool DetectCollisionCapsuleSphere(const D3DXVECTOR3& capsuleStart, const D3DXVECTOR3& capsuleEnd, float capsuleRadius,
                                  const SMovingSphere& sphere) {
    return SegmentsWithin(Flat(capsuleStart), Flat(capsuleEnd), capsuleRadius, Flat(sphere.lastPosition),
                          Flat(sphere.position), sphere.radius);
}

namespace {

bool InRange(uint32_t race, uint32_t low, uint32_t high) { return race >= low && race <= high; }

// Maps where the guards, stones and mounts listed below do not block.
constexpr std::array<std::string_view, 9> kOpenMaps = {"torva2_map_a1",
                                                       "torva2_map_a3",
                                                       "torva2_map_b1",
                                                       "torva2_map_b3",
                                                       "torva2_map_c1",
                                                       "torva2_map_c3",
                                                       "season2/torva2_map_skipia_dungeon_01",
                                                       "season2/torva2_map_skipia_dungeon_02",
                                                       "torva2_map_duel"};
constexpr std::array<uint32_t, 13> kOpenMapRaces = {9001,  9002,  9003,  9004,  9005,  9006, 20011,
                                                    20091, 20092, 20093, 20094, 20095, 30000};
constexpr uint32_t kPlayerRaceCount = 8;

}  // namespace

bool IsExemptFromBlocking(const std::string& mapName, uint32_t race, bool dead, bool npc) {
    // This map is checked before the list, and on it only races below kPlayerRaceCount (8) are
    // exempt.
    if (mapName == "season1/torva2_map_oxevent" && race < kPlayerRaceCount) return true;
    // On any map in kOpenMaps, the listed races, races 34001 to 34051 and races below
    // kPlayerRaceCount are exempt. Other races fall through to the general rules below.
    if (std::find(kOpenMaps.begin(), kOpenMaps.end(), mapName) != kOpenMaps.end()) {
        if (std::find(kOpenMapRaces.begin(), kOpenMapRaces.end(), race) != kOpenMapRaces.end()) return true;
        if (InRange(race, 34001, 34051) || race < kPlayerRaceCount) return true;
    }
    // On every map, the dead, NPCs and races 34001 to 34099 never block.
    if (dead || npc) return true;
    if (InRange(race, 34001, 34099)) return true;
    // Both ranges are inclusive. For example, race 30007 is exempt, while a live non-NPC of race
    // 30008 blocks unless a map rule above applied.
    return InRange(race, 30000, 30007) || InRange(race, 20101, 20299);
}
