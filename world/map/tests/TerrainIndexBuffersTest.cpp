// The three level-of-detail index lists of a patch: their lengths, that they stay inside the
// patch's 289 vertices, turn every triangle one way, cover each cell exactly once and keep the
// whole border (so neighbours of other levels meet without cracks); and the buffers built from
// them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/GraphicDeviceFixture.h"
#include "world/map/TerrainIndexBuffers.h"

namespace {

using Triangle = std::array<uint16_t, 3>;

// The triangles a list draws; a strip's odd triangles are turned back and degenerate ones left out.
std::vector<Triangle> Triangles(uint32_t level) {
    // Vertex v of a patch is row · 17 + column on its 17 × 17 grid. A strip's triangle k is
    // indexes k, k+1, k+2.
    const std::vector<uint16_t> indexes = CTerrainIndexBuffers::MakeIndexList(level);
    std::vector<Triangle> triangles;
    if (level == 0) {
        for (size_t k = 0; k + 2 < indexes.size(); ++k) {
            Triangle t = {indexes[k], indexes[k + 1], indexes[k + 2]};
            // Triangles with a repeated index are the joins between strip rows; they draw nothing
            // and are left out.
            if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
            // Odd strip triangles come out wound the other way, so swapping two vertices brings
            // them in line with the even ones.
            if (k % 2 == 1) std::swap(t[0], t[1]);
            triangles.push_back(t);
        }
    } else {
        for (size_t k = 0; k + 2 < indexes.size(); k += 3)
            triangles.push_back({indexes[k], indexes[k + 1], indexes[k + 2]});
    }
    return triangles;
}

double X(uint16_t v) { return v % 17; }
double Y(uint16_t v) { return v / 17; }

// Twice the signed area, in (column, row) coordinates.
double Turn(const Triangle& t) {
    // Cross product of two edges: its sign gives the winding, and half its absolute value the area
    // in cells.
    return (X(t[1]) - X(t[0])) * (Y(t[2]) - Y(t[0])) - (Y(t[1]) - Y(t[0])) * (X(t[2]) - X(t[0]));
}

// The test is strict, so a point on an edge counts as outside; the callers pick points off every
// edge.
bool Inside(const Triangle& t, double px, double py) {
    auto side = [&](uint16_t a, uint16_t b) { return (X(b) - X(a)) * (py - Y(a)) - (Y(b) - Y(a)) * (px - X(a)); };
    const double d0 = side(t[0], t[1]), d1 = side(t[1], t[2]), d2 = side(t[2], t[0]);
    return (d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0);
}

TEST(TerrainIndexListTest, TheListsHaveTheirLengthsAndStayInsideThePatch) {
    const struct {
        uint32_t level;
        size_t indexes, triangles;
    } levels[] = {{0, 574, 512}, {1, 648, 216}, {2, 552, 184}};
    for (const auto& l : levels) {
        const std::vector<uint16_t> indexes = CTerrainIndexBuffers::MakeIndexList(l.level);
        EXPECT_EQ(indexes.size(), l.indexes);
        for (uint16_t index : indexes) EXPECT_LT(index, 289) << "level " << l.level;
        EXPECT_EQ(Triangles(l.level).size(), l.triangles) << "level " << l.level;  // the strip's real ones
    }
    EXPECT_TRUE(CTerrainIndexBuffers::MakeIndexList(3).empty());
    // The strip snakes: row 0 left to right, row 1 back, joined by a doubled index.
    const std::vector<uint16_t> strip = CTerrainIndexBuffers::MakeIndexList(0);
    const std::vector<uint16_t> start = {0, 17, 1, 18};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), strip.begin()));
    // Positions 32 and 33 end row 0. The joining 33, 33 follows, then row 1 runs right to left as
    // (row 2, row 1) pairs starting 50, 33.
    const std::vector<uint16_t> turn = {16, 33, 33, 33, 50, 33, 49, 32};
    EXPECT_TRUE(std::equal(turn.begin(), turn.end(), strip.begin() + 32));
    // Rows 0 and 1 with one join take 34 + 2 + 34 = 70 indexes, so the next join, 34, 34, sits at
    // 70 and 71.
    EXPECT_EQ(strip[2 * 34 + 2 * 2 - 2], 34);  // after row 1, which ended at 17
    EXPECT_EQ(strip[2 * 34 + 2 * 2 - 1], 34);
    EXPECT_EQ(strip.back(), 255);  // row 15 runs right to left
    // A border block of level 1 fans round its centre through the middle of the border side.
    const std::vector<uint16_t> blocks = CTerrainIndexBuffers::MakeIndexList(1);
    // Offset 18 is the seventh triangle. Five triangles fan round vertex 20 (row 1, column 3),
    // splitting the top side at 3 so that the border steps 2–3 and 3–4 both stay.
    const std::vector<uint16_t> topBorder = {2, 36, 20, 36, 38, 20, 38, 4, 20, 4, 3, 20, 3, 2, 20};
    EXPECT_TRUE(std::equal(topBorder.begin(), topBorder.end(), blocks.begin() + 18));
}

TEST(TerrainIndexListTest, EveryTriangleTurnsLikeTheFirstAndEachCellIsCoveredOnce) {
    for (uint32_t level = 0; level < 3; ++level) {
        const std::vector<Triangle> triangles = Triangles(level);
        const double first = Turn(triangles.front());
        double area = 0;
        for (const Triangle& t : triangles) {
            EXPECT_GT(Turn(t) * first, 0) << "level " << level << ": " << t[0] << " " << t[1] << " " << t[2];
            area += std::abs(Turn(t)) / 2;
        }
        // Every level must add up to the patch's 16 × 16 cells, so triangles can neither be
        // missing nor doubled.
        EXPECT_DOUBLE_EQ(area, 256.0) << "level " << level;
        // Points off every edge (edges run along rows, columns and diagonals of the vertex grid).
        for (int cy = 0; cy < 16; ++cy) {
            for (int cx = 0; cx < 16; ++cx) {
                // Points (0.3, 0.6) and (0.6, 0.3) lie off the cell's sides and off both diagonals
                // (0.3 + 0.6 ≠ 1). Exactly one triangle holding each means no gaps and no
                // overlaps.
                for (const auto& [fx, fy] : {std::pair{0.3, 0.6}, std::pair{0.6, 0.3}}) {
                    int covering = 0;
                    for (const Triangle& t : triangles) covering += Inside(t, cx + fx, cy + fy);
                    EXPECT_EQ(covering, 1) << "level " << level << " cell " << cx << "," << cy;
                }
            }
        }
    }
}

TEST(TerrainIndexListTest, EveryLevelKeepsEveryStepOfThePatchBorder) {
    // The 64 unit steps round the border; the bottom row starts at 16 · 17 = 272.
    std::vector<std::pair<uint16_t, uint16_t>> steps;
    for (uint16_t i = 0; i < 16; ++i) {
        steps.emplace_back(i, i + 1);                        // top
        steps.emplace_back(16 * 17 + i, 16 * 17 + i + 1);    // bottom
        steps.emplace_back(i * 17, (i + 1) * 17);            // left
        steps.emplace_back(i * 17 + 16, (i + 1) * 17 + 16);  // right
    }
    for (uint32_t level = 0; level < 3; ++level) {
        std::set<std::pair<uint16_t, uint16_t>> edges;
        for (const Triangle& t : Triangles(level)) {
            for (int k = 0; k < 3; ++k) {
                const uint16_t a = t[k], b = t[(k + 1) % 3];
                // Edges are stored low index first, so a step matches whichever way a triangle
                // runs along it.
                edges.emplace(std::min(a, b), std::max(a, b));
            }
        }
        for (const auto& step : steps)
            EXPECT_TRUE(edges.count(step)) << "level " << level << " lacks " << step.first << "-" << step.second;
    }
}

class TerrainIndexBuffersTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    }

    // Copies the first count indexes out of a locked buffer; returns an empty list when there is
    // no buffer or the lock fails.
    std::vector<uint16_t> Contents(CGraphicIndexBuffer* buffer, size_t count) {
        void* data = nullptr;
        if (!buffer || !buffer->Lock(&data)) return {};
        std::vector<uint16_t> indexes(count);
        std::memcpy(indexes.data(), data, count * sizeof(uint16_t));
        buffer->Unlock();
        return indexes;
    }
};

TEST_F(TerrainIndexBuffersTest, TheBuffersHoldTheListsAndAFailedOneLeavesTheOthers) {
    CTerrainIndexBuffers buffers;
    buffers.Build();
    for (uint32_t level = 0; level < 3; ++level) {
        const std::vector<uint16_t> list = CTerrainIndexBuffers::MakeIndexList(level);
        EXPECT_EQ(buffers.GetIndexCount(level), list.size());
        ASSERT_FALSE(buffers.GetIndexBuffer(level)->IsEmpty());
        // Each buffer holds 1024 indexes whatever the length of its list; GetIndexCount gives the
        // list's own length.
        EXPECT_EQ(buffers.GetIndexBuffer(level)->GetIndexCount(), 1024u);
        EXPECT_EQ(Contents(buffers.GetIndexBuffer(level), list.size()), list);
    }
    EXPECT_EQ(CTerrainIndexBuffers::GetPrimitiveType(0), D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(CTerrainIndexBuffers::GetPrimitiveType(2), D3DPT_TRIANGLELIST);
    EXPECT_EQ(buffers.GetIndexBuffer(3), nullptr);

    CTerrainIndexBuffers broken;
    // The two failures hit level 0's creation and level 1's lock. Level 0's buffer stays empty,
    // level 1's is created but unfilled (its first indexes read 0) and still counts 648, and level
    // 2 builds as usual.
    Device().Script().FailNext(D3DCall::CreateIndexBuffer, E_OUTOFMEMORY);
    Device().Script().FailNext(D3DCall::Lock, E_FAIL);  // level 1's
    broken.Build();
    EXPECT_TRUE(broken.GetIndexBuffer(0)->IsEmpty());
    EXPECT_EQ(Contents(broken.GetIndexBuffer(1), 4), std::vector<uint16_t>(4, 0));
    EXPECT_EQ(Contents(broken.GetIndexBuffer(2), 552), CTerrainIndexBuffers::MakeIndexList(2));
    EXPECT_EQ(broken.GetIndexCount(1), 648u);
    const std::string errors = Errors();
    EXPECT_NE(errors.find("CMapOutdoor::SetIndexBuffer() IndexBuffer Create Error"), std::string::npos);
    EXPECT_NE(errors.find("CMapOutdoor::SetIndexBuffer() IndexBuffer Unlock Error"), std::string::npos);

    // Destroy empties every buffer and zeroes the counts, including those of levels that were
    // built.
    broken.Destroy();
    EXPECT_TRUE(broken.GetIndexBuffer(2)->IsEmpty());
    EXPECT_EQ(broken.GetIndexCount(2), 0u);
}

}  // namespace
