/*
 * Builds the culling quadtree over the square of patch proxies by recursive halving, each node
 * owning its children through unique_ptr and leaving centre and radius at zero.
 */
#include "world/map/TerrainQuadtree.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace {

// The node over (x0, y0)..(x1, y1), split until its children are single proxies; null when the
// range is empty.
std::unique_ptr<CTerrainQuadtreeNode> MakeNode(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t patchCount) {
    const int32_t width = x1 - x0 + 1, height = y1 - y0 + 1;
    // Odd sizes make such ranges: with 3 proxies, the 2 x 1 node over columns 1..2 of row 0 gets
    // null south children.
    if (width <= 0 || height <= 0) return nullptr;
    auto node = std::make_unique<CTerrainQuadtreeNode>();
    node->x0 = x0;
    node->y0 = y0;
    node->x1 = x1;
    node->y1 = y1;
    node->Size = std::max(width, height);
    node->PatchNum = x0 + y0 * patchCount;
    if (node->Size > 1) {
        // half rounds down, so the north-west child takes half x half and the east and south
        // children take the rest.
        const int32_t half = node->Size / 2;
        node->children[CTerrainQuadtreeNode::NW] = MakeNode(x0, y0, x0 + half - 1, y0 + half - 1, patchCount);
        node->children[CTerrainQuadtreeNode::NE] = MakeNode(x0 + half, y0, x1, y0 + half - 1, patchCount);
        node->children[CTerrainQuadtreeNode::SW] = MakeNode(x0, y0 + half, x0 + half - 1, y1, patchCount);
        node->children[CTerrainQuadtreeNode::SE] = MakeNode(x0 + half, y0 + half, x1, y1, patchCount);
    }
    return node;
}

}  // namespace

// Destroying the root frees the whole tree through the children's unique_ptrs.
CTerrainQuadtreeNode::~CTerrainQuadtreeNode() = default;

std::unique_ptr<CTerrainQuadtreeNode> CTerrainQuadtreeNode::Build(int32_t patchCount) {
    if (patchCount <= 0) {
        TraceError(
            "MapOutdoor::BuildQuadTree : m_wPatchCount is zero, you must call ConvertPatchSplat before call this "
            "method.");
        return nullptr;
    }
    return MakeNode(0, 0, patchCount - 1, patchCount - 1, patchCount);
}
