#pragma once
// The quadtree over the outdoor map's square of patch proxies, for frustum culling: each node
// covers an inclusive range of proxy columns and rows and splits into up to four children
// (north-west, north-east, south-west, south-east); a node one proxy wide and high is a leaf
// standing for that proxy. The outdoor map fills the bounding spheres from the patch bounds.
#include <cstdint>
#include <memory>

#include "platform/d3d8/D3DX8Math.h"

class CTerrainQuadtreeNode {
public:
    enum EChild { NW, NE, SW, SE, CHILD_COUNT };

    CTerrainQuadtreeNode() = default;
    virtual ~CTerrainQuadtreeNode();
    CTerrainQuadtreeNode(const CTerrainQuadtreeNode&) = delete;
    CTerrainQuadtreeNode& operator=(const CTerrainQuadtreeNode&) = delete;

    // The tree over patchCount x patchCount proxies; null, logged, for no proxies.
    static std::unique_ptr<CTerrainQuadtreeNode> Build(int32_t patchCount);

    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The larger of the width and height in proxies.
    int32_t Size = 0;
    // x0 + y0 x proxies per side: the proxy a leaf stands for.
    int32_t PatchNum = 0;
    std::unique_ptr<CTerrainQuadtreeNode> children[CHILD_COUNT];
    D3DXVECTOR3 center{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;

    CTerrainQuadtreeNode* GetChild(EChild child) const { return children[child].get(); }
    bool IsLeaf() const { return Size == 1; }
};
