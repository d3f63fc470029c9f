#pragma once
// The three index lists every terrain patch is drawn with, one per level of detail, over the
// patch's 17 x 17 vertices (vertex (i, j) is j x 17 + i):
//   level 0  a triangle strip snaking over the 16 rows of cells   574 indexes, 572 triangles
//   level 1  a triangle list of 2 x 2-cell blocks                  648 indexes, 216 triangles
//   level 2  a triangle list of 4 x 4-cell blocks                  552 indexes, 184 triangles
// Levels 1 and 2 keep every vertex of the patch border, so patches of different levels meet
// without cracks; every triangle turns the way the strip's first one does.
#include <cstdint>
#include <vector>

#include "engine/graphics/GraphicIndexBuffer.h"

class CTerrainIndexBuffers {
public:
    static constexpr uint32_t kLevelCount = 3;
    static constexpr int32_t kBufferIndexCount = 1024;

    // The index list of a level (0-2), made by its rule; empty for another level.
    static std::vector<uint16_t> MakeIndexList(uint32_t level);

    // Makes the three buffers and fills them. A buffer that cannot be made or locked is logged
    // and left as it is; the others are still built.
    void Build();
    void Destroy();

    // Null for a level past 2.
    CGraphicIndexBuffer* GetIndexBuffer(uint32_t level);
    // The indexes the level's list uses; 0 for a level past 2.
    uint32_t GetIndexCount(uint32_t level) const { return level < kLevelCount ? m_indexCounts[level] : 0; }
    // A strip for level 0, a list for the others.
    static D3DPRIMITIVETYPE GetPrimitiveType(uint32_t level) {
        return level == 0 ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST;
    }

private:
    CGraphicIndexBuffer m_indexBuffers[kLevelCount];
    uint32_t m_indexCounts[kLevelCount] = {};
};
