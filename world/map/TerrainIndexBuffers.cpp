#include "world/map/TerrainIndexBuffers.h"

#include <cstring>

#include "engine/base/Log.h"

namespace {

constexpr uint16_t kStride = 17;  // vertices per patch row
constexpr uint16_t kCells = 16;   // cells per patch side

// Which sides of a block lie on the patch border.
struct SBorders {
    bool top = false;  // the side of the lowest row
    bool left = false;
    bool bottom = false;
    bool right = false;

    bool Any() const { return top || left || bottom || right; }
};

class CIndexListWriter {
public:
    explicit CIndexListWriter(std::vector<uint16_t>& out) : m_out(out) {}

    void Triangle(uint16_t a, uint16_t b, uint16_t c) { m_out.insert(m_out.end(), {a, b, c}); }

    // Fans round centre over a ring walked top-left, bottom-left, bottom-right, top-right (the
    // turn of the strip's first triangle). Sides touching the centre (when it lies on the ring)
    // make no triangle.
    void Fan(const std::vector<uint16_t>& ring, uint16_t centre) {
        for (size_t k = 0; k < ring.size(); ++k) {
            const uint16_t a = ring[k], b = ring[(k + 1) % ring.size()];
            if (a != centre && b != centre) Triangle(a, b, centre);
        }
    }

    // A 2 x 2-cell block at origin v: two triangles, or, with border sides, a fan round its
    // centre through the middle vertex of each border side.
    void Block2(uint16_t v, const SBorders& borders) {
        if (!borders.Any()) {
            Triangle(v, v + 2 * kStride, v + 2);
            Triangle(v + 2 * kStride, v + 2 * kStride + 2, v + 2);
            return;
        }
        std::vector<uint16_t> ring{v};
        if (borders.left) ring.push_back(v + kStride);
        ring.push_back(v + 2 * kStride);
        if (borders.bottom) ring.push_back(v + 2 * kStride + 1);
        ring.push_back(v + 2 * kStride + 2);
        if (borders.right) ring.push_back(v + kStride + 2);
        ring.push_back(v + 2);
        if (borders.top) ring.push_back(v + 1);
        Fan(ring, v + kStride + 1);
    }

    // A 4 x 4-cell block at origin v. Inner: two triangles. On a corner: four 2 x 2 blocks, each
    // with the border sides it shares. On one border: the two 2 x 2 blocks along the border and
    // three triangles over the inner half, fanned round the block's centre.
    void Block4(uint16_t v, const SBorders& borders) {
        if (!borders.Any()) {
            Triangle(v, v + 4 * kStride, v + 4);
            Triangle(v + 4 * kStride, v + 4 * kStride + 4, v + 4);
            return;
        }
        const int sides = borders.top + borders.left + borders.bottom + borders.right;
        for (uint16_t sy = 0; sy < 2; ++sy) {
            for (uint16_t sx = 0; sx < 2; ++sx) {
                const SBorders sub{borders.top && sy == 0, borders.left && sx == 0, borders.bottom && sy == 1,
                                   borders.right && sx == 1};
                if (sides == 1 && !sub.Any()) continue;  // the inner half, below
                Block2(v + sy * 2 * kStride + sx * 2, sub);
            }
        }
        if (sides != 1) return;
        // The inner half's rectangle, with the block's centre on its side facing the border.
        const uint16_t centre = v + 2 * kStride + 2;
        uint16_t x0 = 0, y0 = 0, x1 = 4, y1 = 4;
        if (borders.top) y0 = 2;
        if (borders.bottom) y1 = 2;
        if (borders.left) x0 = 2;
        if (borders.right) x1 = 2;
        const auto at = [&](uint16_t x, uint16_t y) { return static_cast<uint16_t>(v + y * kStride + x); };
        std::vector<uint16_t> ring{at(x0, y0)};
        if (borders.left) ring.push_back(centre);
        ring.push_back(at(x0, y1));
        if (borders.bottom) ring.push_back(centre);
        ring.push_back(at(x1, y1));
        if (borders.right) ring.push_back(centre);
        ring.push_back(at(x1, y0));
        if (borders.top) ring.push_back(centre);
        Fan(ring, centre);
    }

private:
    std::vector<uint16_t>& m_out;
};

std::vector<uint16_t> MakeStrip() {
    std::vector<uint16_t> strip;
    for (uint16_t row = 0; row < kCells; ++row) {
        const uint16_t upper = row * kStride, lower = upper + kStride;
        uint16_t end = 0;  // where the row's upper edge ended
        if (row % 2 == 0) {
            for (uint16_t i = 0; i <= kCells; ++i)
                strip.insert(strip.end(), {uint16_t(upper + i), uint16_t(lower + i)});
            end = upper + kCells;
        } else {
            for (int i = kCells; i >= 0; --i) strip.insert(strip.end(), {uint16_t(lower + i), uint16_t(upper + i)});
            end = upper;
        }
        // Two degenerate triangles turn the strip into the next row.
        if (row + 1 < kCells) strip.insert(strip.end(), {uint16_t(end + kStride), uint16_t(end + kStride)});
    }
    return strip;
}

std::vector<uint16_t> MakeBlocks(uint16_t blockCells) {
    std::vector<uint16_t> list;
    CIndexListWriter writer(list);
    const uint16_t blocks = kCells / blockCells;
    for (uint16_t by = 0; by < blocks; ++by) {
        for (uint16_t bx = 0; bx < blocks; ++bx) {
            const SBorders borders{by == 0, bx == 0, by == blocks - 1, bx == blocks - 1};
            const uint16_t v = by * blockCells * kStride + bx * blockCells;
            if (blockCells == 2)
                writer.Block2(v, borders);
            else
                writer.Block4(v, borders);
        }
    }
    return list;
}

}  // namespace

std::vector<uint16_t> CTerrainIndexBuffers::MakeIndexList(uint32_t level) {
    switch (level) {
        case 0:
            return MakeStrip();
        case 1:
            return MakeBlocks(2);
        case 2:
            return MakeBlocks(4);
        default:
            return {};
    }
}

void CTerrainIndexBuffers::Build() {
    for (uint32_t level = 0; level < kLevelCount; ++level) {
        const std::vector<uint16_t> indexes = MakeIndexList(level);
        m_indexCounts[level] = static_cast<uint32_t>(indexes.size());
        CGraphicIndexBuffer& buffer = m_indexBuffers[level];
        if (!buffer.Create(kBufferIndexCount, D3DFMT_INDEX16)) {
            TraceError("CMapOutdoor::SetIndexBuffer() IndexBuffer Create Error");
            continue;
        }
        void* data = nullptr;
        if (!buffer.Lock(&data)) {
            TraceError("CMapOutdoor::SetIndexBuffer() IndexBuffer Unlock Error");
            continue;
        }
        std::memcpy(data, indexes.data(), indexes.size() * sizeof(uint16_t));
        buffer.Unlock();
    }
}

void CTerrainIndexBuffers::Destroy() {
    for (uint32_t level = 0; level < kLevelCount; ++level) {
        m_indexBuffers[level].Destroy();
        m_indexCounts[level] = 0;
    }
}

CGraphicIndexBuffer* CTerrainIndexBuffers::GetIndexBuffer(uint32_t level) {
    return level < kLevelCount ? &m_indexBuffers[level] : nullptr;
}
