// The patch quadtree: the shapes of its splits (3 x 3, a 2 x 1 node) and, for every window the
// outdoor map can have, leaves that stand for each proxy exactly once.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/GraphicDeviceFixture.h"
#include "world/map/TerrainQuadtree.h"

namespace {

// Inclusive patch coordinates of a quadtree node; a leaf covers a single patch, so x0 == x1 and y0
// == y1.
struct Range {
    int32_t x0, y0, x1, y1;
};

// A failed ASSERT_NE here leaves only this helper, so the calling test carries on after the
// failure is recorded.
void ExpectRange(const CTerrainQuadtreeNode* node, const Range& range) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->x0, range.x0);
    EXPECT_EQ(node->y0, range.y0);
    EXPECT_EQ(node->x1, range.x1);
    EXPECT_EQ(node->y1, range.y1);
}

// Counts the leaves standing for each proxy.
void CountLeaves(const CTerrainQuadtreeNode* node, int32_t patchCount, std::vector<int>& counts) {
    // Null children are skipped, so a 2 x 1 or 1 x 2 node that lacks two quadrants adds nothing
    // for them.
    if (!node) return;
    if (node->IsLeaf()) {
        EXPECT_EQ(node->x0, node->x1);
        EXPECT_EQ(node->y0, node->y1);
        // Leaves are numbered row by row across the whole window: in window 3, patch (0, 2) is 0 +
        // 2 * 3 = 6.
        EXPECT_EQ(node->PatchNum, node->x0 + node->y0 * patchCount);
        // Counting instead of setting a flag lets a patch reached by two leaves show up as 2, not
        // just as present.
        ++counts[node->PatchNum];
        for (const auto& child : node->children) EXPECT_EQ(child, nullptr);
        return;
    }
    for (const auto& child : node->children) CountLeaves(child.get(), patchCount, counts);
}

// Build(3) gives the north and west halves one column or row and the east and south halves two, so
// the four children are 1 x 1, 2 x 1, 1 x 2 and 2 x 2.
TEST(TerrainQuadtreeTest, ThreeByThreeSplitsIntoOneTwoByOneOneByTwoAndTwoByTwo) {
    const auto root = CTerrainQuadtreeNode::Build(3);
    ExpectRange(root.get(), {0, 0, 2, 2});
    EXPECT_EQ(root->Size, 3);
    ExpectRange(root->GetChild(CTerrainQuadtreeNode::NW), {0, 0, 0, 0});
    ExpectRange(root->GetChild(CTerrainQuadtreeNode::NE), {1, 0, 2, 0});
    ExpectRange(root->GetChild(CTerrainQuadtreeNode::SW), {0, 1, 0, 2});
    ExpectRange(root->GetChild(CTerrainQuadtreeNode::SE), {1, 1, 2, 2});
    EXPECT_TRUE(root->GetChild(CTerrainQuadtreeNode::NW)->IsLeaf());

    // The 2 x 1 node: two leaves and no southern children.
    const CTerrainQuadtreeNode* wide = root->GetChild(CTerrainQuadtreeNode::NE);
    EXPECT_EQ(wide->Size, 2);
    ExpectRange(wide->GetChild(CTerrainQuadtreeNode::NW), {1, 0, 1, 0});
    ExpectRange(wide->GetChild(CTerrainQuadtreeNode::NE), {2, 0, 2, 0});
    EXPECT_EQ(wide->GetChild(CTerrainQuadtreeNode::SW), nullptr);
    EXPECT_EQ(wide->GetChild(CTerrainQuadtreeNode::SE), nullptr);
    EXPECT_EQ(wide->GetChild(CTerrainQuadtreeNode::NE)->PatchNum, 2);
    // The 1 x 2 node: two leaves and no eastern children.
    const CTerrainQuadtreeNode* tall = root->GetChild(CTerrainQuadtreeNode::SW);
    ExpectRange(tall->GetChild(CTerrainQuadtreeNode::NW), {0, 1, 0, 1});
    ExpectRange(tall->GetChild(CTerrainQuadtreeNode::SW), {0, 2, 0, 2});
    EXPECT_EQ(tall->GetChild(CTerrainQuadtreeNode::NE), nullptr);
    EXPECT_EQ(tall->GetChild(CTerrainQuadtreeNode::SW)->PatchNum, 6);
}

// Windows 1 to 40 cover odd, even and uneven splits; every one of the n * n patches must have
// exactly one leaf, so none is missing (0) or repeated (2).
TEST(TerrainQuadtreeTest, EveryProxyHasExactlyOneLeafWhateverTheWindowSize) {
    for (int32_t n = 1; n <= 40; ++n) {
        const auto root = CTerrainQuadtreeNode::Build(n);
        std::vector<int> counts(n * n, 0);
        CountLeaves(root.get(), n, counts);
        for (int32_t i = 0; i < n * n; ++i) EXPECT_EQ(counts[i], 1) << "window " << n << " proxy " << i;
    }
}

// The device fixture supplies Errors(), the captured log checked below.
class TerrainQuadtreeLogTest : public graphicstest::GraphicDeviceFixture {};

// A window of zero patches builds no root, and the log must name the zero count.
TEST_F(TerrainQuadtreeLogTest, NoProxiesMakeNoTree) {
    EXPECT_EQ(CTerrainQuadtreeNode::Build(0), nullptr);
    EXPECT_NE(Errors().find("MapOutdoor::BuildQuadTree : m_wPatchCount is zero"), std::string::npos);
}

}  // namespace
