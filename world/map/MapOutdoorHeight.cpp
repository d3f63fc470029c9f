// Heights at map positions (terrain and the objects that carry height data), the height cache
// and picking a ground point under a ray.
#include <algorithm>
#include <cmath>

#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/GraphicBase.h"
#include "world/map/MapOutdoor.h"
#include "world/map/RangeTester.h"
#include "world/map/Terrain.h"

namespace {

// The tag model instances and dungeon blocks answer.
constexpr uint32_t kModelInstanceType = 0xADF21F13;

// The last object that has a height at (x, y) (map position) gives it.
struct FGetObjectHeight {
    // ComputeHeight fills x with the caller's x and y with the absolute value of the caller's y
    // before the tree walk. The functor only reads these two fields.
    float x = 0.0f;
    float y = 0.0f;
    // found stays false when no object answers. ComputeHeight then uses kNoObjectHeight in its
    // max, so the terrain height wins.
    bool found = false;
    float height = 0.0f;

    // Runs once for each object the range test hands over. Every object that answers overwrites
    // height, so the last one visited gives the result, not the highest one.
    void operator()(CGraphicObjectInstance* object) {
        // The query keeps the higher of this and the data's height: start below any ground.
        float objectHeight = CMapOutdoor::kNoObjectHeight;
        if (object->GetObjectHeight(x, y, &objectHeight)) {
            found = true;
            height = objectHeight;
        }
    }
};

// The last model instance whose height data the ray meets gives the point (world coordinates).
struct FGetPickingPoint {
    // start and direction are copied from the pick ray. found and point are written only by the
    // functor.
    D3DXVECTOR3 start{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
    bool found = false;
    D3DXVECTOR3 point{0.0f, 0.0f, 0.0f};

    void operator()(CGraphicObjectInstance* object) {
        // Objects with any other type tag are skipped without a test.
        if (object->GetType() != kModelInstanceType) return;
        const CAttributeInstance* attribute = object->GetAttributeInstance();
        if (!attribute) return;
        float hitX = 0.0f, hitY = 0.0f, height = CMapOutdoor::kNoObjectHeight;
        // The attribute data gives the hit's x and y. The height is then asked at (hitX, -hitY),
        // while the stored point keeps hitY as the attribute returned it.
        if (!attribute->GetPickingPoint(start, direction, &hitX, &hitY)) return;
        if (!object->GetObjectHeight(hitX, -hitY, &height)) return;
        found = true;
        point = D3DXVECTOR3(hitX, hitY, height);
    }
};

// Returns null when there is no culling manager. Both callers then fall back to terrain alone.
SpherePackFactory* SphereTree() {
    CCullingManager* culling = CCullingManager::InstancePtr();
    return culling ? &culling->GetSpherePackFactory() : nullptr;
}

}  // namespace

// Floors x and |y| to whole coordinates and divides each by kSectorSize to get the sector column
// and row. GetWindowSlot then maps that sector to its slot in the loaded window, or returns false
// when the sector is outside it. An x just below one sector size falls in column 0; an x equal to
// it falls in column 1.
bool CMapOutdoor::GetTerrainNum(float x, float y, uint8_t* slot) const {
    const int32_t ix = CMapOutdoor::FloorCoordinate(x), iy = CMapOutdoor::FloorCoordinate(std::fabs(y));
    return GetWindowSlot(ix / kSectorSize, iy / kSectorSize, slot);
}

// Returns 0 when the point's sector is outside the window or its slot holds no terrain. So 0 is
// both a real height and the failure value.
float CMapOutdoor::GetTerrainHeight(float x, float y) const {
    uint8_t slot = 0;
    CTerrain* terrain = nullptr;
    if (!GetTerrainNum(x, y, &slot) || !GetTerrainPointer(slot, &terrain)) return 0.0f;
    return terrain->GetHeight(CMapOutdoor::FloorCoordinate(x), CMapOutdoor::FloorCoordinate(std::fabs(y)));
}

// With withObjects false, or with no sphere tree, the result is terrain only. Otherwise the 2D
// point test runs at (x, -|y|), which turns the map y into the tree's negative y. The answer is
// the larger of the terrain height and the last object height.
float CMapOutdoor::ComputeHeight(float x, float y, bool withObjects) {
    const float terrainHeight = GetTerrainHeight(x, y);
    if (!withObjects) return terrainHeight;
    SpherePackFactory* tree = SphereTree();
    if (!tree) return terrainHeight;
    FGetObjectHeight objects;
    objects.x = x;
    objects.y = std::fabs(y);
    // The tester keeps a pointer to objects, so objects must outlive the PointTest2D call below.
    RangeTester<FGetObjectHeight> tester(&objects);
    tree->PointTest2D(D3DXVECTOR3(x, -std::fabs(y), 0.0f), &tester);
    // A terrain height of 120 with an object answering 150 gives 150. An object answering 80 still
    // gives 120.
    return std::max(objects.found ? objects.height : kNoObjectHeight, terrainHeight);
}

// Dungeon maps leave objects out here. GetCacheHeight always includes them.
float CMapOutdoor::GetHeight(float x, float y) { return ComputeHeight(x, y, !m_isDungeon); }

// Each 16-unit square gets its own key: ix >> 4 in the low 16 bits and iy >> 4 in the high 16
// bits. For x = 35 and y = 70 that is 2 | (4 << 16). Negative values, values at or past
// kHeightCacheLimit, and NaN all fail the comparisons and get no key.
bool CMapOutdoor::GetHeightCacheKey(float x, float y, uint32_t* key) {
    // Truncated toward zero, as the squares are counted from the map's corner.
    if (!(x >= 0.0f && x < static_cast<float>(kHeightCacheLimit))) return false;
    if (!(y >= 0.0f && y < static_cast<float>(kHeightCacheLimit))) return false;
    const uint32_t ix = static_cast<uint32_t>(x), iy = static_cast<uint32_t>(y);
    if (ix >= static_cast<uint32_t>(kHeightCacheLimit) || iy >= static_cast<uint32_t>(kHeightCacheLimit)) return false;
    *key = (ix >> 4) | ((iy >> 4) << 16);
    return true;
}

// A point without a key skips the cache: it is computed on every call and never stored. The lookup
// runs only while the cache is enabled, but storing happens either way.
float CMapOutdoor::GetCacheHeight(float x, float y) {
    uint32_t key = 0;
    const bool keyed = GetHeightCacheKey(x, y, &key);
    // Several keys can share a bucket (key modulo kHeightCacheBuckets). The stored key tells them
    // apart.
    std::vector<std::pair<uint32_t, float>>* bucket = keyed ? &m_heightCache[key % kHeightCacheBuckets] : nullptr;
    // While the cache is disabled, the same key can be appended more than once. A later lookup
    // returns the earliest matching entry.
    if (bucket && m_heightCacheEnabled) {
        for (const auto& [cachedKey, height] : *bucket)
            if (cachedKey == key) return height;
    }
    // The cache answers for objects even on a dungeon map.
    const float height = ComputeHeight(x, y, true);
    if (bucket) {
        // A full bucket is emptied as a whole instead of dropping a single entry.
        if (bucket->size() >= kHeightCacheBucketSize) bucket->clear();
        bucket->emplace_back(key, height);
    }
    return height;
}

void CMapOutdoor::ClearHeightCache() {
    for (auto& bucket : m_heightCache) bucket.clear();
}

// Counts every stored entry across all buckets, repeated keys included.
size_t CMapOutdoor::GetHeightCacheSize() const {
    size_t size = 0;
    for (const auto& bucket : m_heightCache) size += bucket.size();
    return size;
}

// Samples point = start + span * (t / length), so length is taken as the distance from start to
// end. The first sample at or below the terrain is returned as it is, not moved to the exact
// crossing. Samples over sectors outside the window do not stop the march; they advance by the
// plain step.
bool CMapOutdoor::MarchTerrain(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float length, D3DXVECTOR3* hit) const {
    // Zero, negative or NaN lengths return false before any division by length.
    if (!(length > 0.0f)) return false;
    // Coarser steps far along the ray, and quicker ones high above the ground.
    static constexpr struct {
        float step;
        float limit;
    } kMarches[] = {{5.0f, 5000.0f}, {10.0f, 10000.0f}, {100.0f, 100000.0f}};
    const D3DXVECTOR3 span = end - start;
    float t = 0.0f;
    for (const auto& march : kMarches) {
        while (t < length && t < march.limit) {
            const D3DXVECTOR3 point = start + span * (t / length);
            float factor = 1.0f;
            uint8_t slot = 0;
            CTerrain* terrain = nullptr;
            if (GetTerrainNum(point.x, point.y, &slot) && GetTerrainPointer(slot, &terrain)) {
                const float height = terrain->GetHeight(CMapOutdoor::FloorCoordinate(point.x),
                                                        CMapOutdoor::FloorCoordinate(std::fabs(point.y)));
                if (point.z <= height) {
                    *hit = point;
                    return true;
                }
                // The step grows with the height above the ground divided by 100, never below 1. A
                // sample 300 above the ground triples the step, to 15 in the first stage; samples
                // within 100 of the ground use the base step.
                factor = std::max(1.0f, (point.z - height) * 0.01f);
            }
            t += march.step * factor;
        }
    }
    return false;
}

// Tests terrain only. point may be null to check for a hit without reading it.
bool CMapOutdoor::GetPickingPointWithRay(const SRay& ray, D3DXVECTOR3* point) {
    D3DXVECTOR3 hit;
    if (!MarchTerrain(ray.start, ray.end, ray.length, &hit)) return false;
    if (point) *point = hit;
    return true;
}

// Uses the global pick ray. Objects are tried only on non-dungeon maps, through a 2D point test at
// the ray's start position. Terrain is marched in every case.
bool CMapOutdoor::GetPickingPoint(D3DXVECTOR3* point) {
    const SRay& ray = CGraphicBase::PickRay;
    FGetPickingPoint objects;
    objects.start = ray.start;
    objects.direction = ray.direction;
    if (!m_isDungeon) {
        if (SpherePackFactory* tree = SphereTree()) {
            RangeTester<FGetPickingPoint> tester(&objects);
            tree->PointTest2D(ray.start, &tester);
        }
    }
    D3DXVECTOR3 terrainHit;
    const bool terrainFound = MarchTerrain(ray.start, ray.end, ray.length, &terrainHit);

    const D3DXVECTOR3* chosen = nullptr;
    if (objects.found && terrainFound) {
        const D3DXVECTOR3 toObject = objects.point - ray.start, toTerrain = terrainHit - ray.start;
        // The hit nearer to the ray start by squared distance is chosen. On a tie the terrain hit
        // wins.
        chosen = D3DXVec3LengthSq(&toObject) < D3DXVec3LengthSq(&toTerrain) ? &objects.point : &terrainHit;
    } else if (objects.found) {
        chosen = &objects.point;
    } else if (terrainFound) {
        chosen = &terrainHit;
    }
    // On a miss, *point is left untouched.
    if (!chosen) return false;
    if (point) *point = *chosen;
    return true;
}
