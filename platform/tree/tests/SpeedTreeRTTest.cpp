/*
 * Tests of CSpeedTreeRT that build trees from small byte strings and check the geometry, levels of
 * detail, wind, lighting, instances, errors and test switches. The class-wide settings (light,
 * camera, time, texture flip, billboard drop, wind matrices, forced leaf count) are static, so the
 * fixture's SetUp puts them back before every test. MakeTree then sets the per-tree methods, loads
 * the bytes, computes with a seed and turns leaf rocking on, in that order. Box, LeafCorners and
 * LeafCornersNow read the results back, and InsideBox and SameValues compare them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/tree/SpeedTreeRT.h"

namespace {

using SGeometry = CSpeedTreeRT::SGeometry;

// The class-wide settings as the forest makes them.
const float kForestLight[16] = {-0.707f, -0.3f, 0.707f, 1, 1, 1, 0.5f, 0.5f, 0.5f, 1, 1, 1, 0, 1, 0, 0};

// Tree files of every sort: text, binary, one byte, long.
std::vector<std::string> SampleFiles() {
    // The samples cover a one-byte file, a single zero byte, 4096 bytes of 0xFF, plain text and
    // text with CRLF line ends, so the tests do not depend on any one file form.
    std::vector<std::string> files = {"a",
                                      "oak.spt",
                                      std::string(1, '\0'),
                                      std::string(4096, '\xFF'),
                                      "palm: tall, fronds",
                                      "birch\r\nbark white\r\n"};
    // Fourteen more names spaced by 7919, from "variant 0" to "variant 102947" (i = 2 gives
    // "variant 15838"), making 20 files in all.
    for (int i = 0; i < 14; ++i) files.push_back("variant " + std::to_string(i * 7919));
    return files;
}

class SpeedTreeRTTest : public ::testing::Test {
protected:
    // Every test starts from these values, because a test that changes a static setting (flip off,
    // light 0 off, a moved camera) would otherwise change the trees of the tests run after it.
    void SetUp() override {
        CSpeedTreeRT::SetNumWindMatrices(4);
        CSpeedTreeRT::SetLightAttributes(0, kForestLight);
        CSpeedTreeRT::SetLightState(0, true);
        SetCameraLookingAlongY();
        CSpeedTreeRT::SetTime(0.0f);
        CSpeedTreeRT::SetTextureFlip(true);
        CSpeedTreeRT::SetDropToBillboard(true);
        // -1 is the value the tests use when they want no forced count. TearDown clears it again
        // so a count forced before a failed ASSERT does not reach the next test.
        CSpeedTreeRT::ForceLeafCount(-1);
    }
    void TearDown() override { CSpeedTreeRT::ForceLeafCount(-1); }

    static void SetCameraLookingAlongY() {
        // The eye is 5000 units back along -y and 500 units up, looking along +y towards the tree
        // at the origin.
        const float eye[3] = {0.0f, -5000.0f, 500.0f};
        const float direction[3] = {0.0f, 1.0f, 0.0f};
        CSpeedTreeRT::SetCamera(eye, direction);
    }

    // A tree made as the wrapper makes one: lit, leaves rocking, strength 1.
    static std::unique_ptr<CSpeedTreeRT> MakeTree(const std::string& bytes, uint32_t seed = 1) {
        // The methods and wind strength are set before LoadTree and Compute, and rocking only
        // after them. EXPECT rather than ASSERT is used because gtest's ASSERT cannot stand in a
        // function that returns a value, so a failed load still returns the tree.
        auto tree = std::make_unique<CSpeedTreeRT>();
        tree->SetWindStrength(1.0f);
        tree->SetLocalMatrices(0, 4);
        tree->SetBranchLightingMethod(1);
        tree->SetLeafLightingMethod(1);
        tree->SetFrondLightingMethod(1);
        tree->SetBranchWindMethod(2);
        tree->SetLeafWindMethod(2);
        tree->SetFrondWindMethod(2);
        tree->SetNumLeafRockingGroups(1);
        EXPECT_TRUE(
            tree->LoadTree(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
        // The streamed error text appears in the failure message only when Compute refuses.
        EXPECT_TRUE(tree->Compute(nullptr, seed, true)) << CSpeedTreeRT::GetCurrentError();
        tree->SetLeafRockingState(true);
        return tree;
    }

    // Six floats: indices 0 to 2 are the minimum corner and 3 to 5 the maximum corner, as
    // InsideBox reads them, so box[5] is the height and box[2] the floor.
    static std::vector<float> Box(const CSpeedTreeRT& tree) {
        std::vector<float> box(6);
        tree.GetBoundingBox(box.data());
        return box;
    }

    // The corners of every leaf of a layer, in tree space.
    static std::vector<float> LeafCorners(const SGeometry::SLeaf& layer) {
        // Each leaf is its centre plus the four corners of its card, and cardCorners holds 12
        // floats per card. For leaf 2 on card 1, corner 3, axis 0, that is centers[6] +
        // cardCorners[21]. The result has 12 floats per leaf and is empty when leafCount is 0.
        std::vector<float> points;
        for (uint32_t leaf = 0; leaf < layer.leafCount; ++leaf)
            for (int corner = 0; corner < 4; ++corner)
                for (int axis = 0; axis < 3; ++axis)
                    points.push_back(layer.centers[3 * leaf + axis] +
                                     layer.cardCorners[12 * layer.cards[leaf] + 3 * corner + axis]);
        return points;
    }

    // Only layer 0 is read, and only leaf geometry is asked for. The corners reflect the current
    // time and wind, so calls before and after SetTime can be compared.
    static std::vector<float> LeafCornersNow(CSpeedTreeRT& tree) {
        SGeometry geometry;
        tree.GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry);
        return LeafCorners(geometry.leaves[0]);
    }

    // Sums the bytes in bits 16-23, 8-15 and 0-7 and ignores the top byte. 0xFF808080 gives 384,
    // and white gives 765.
    static float Brightness(uint32_t color) {
        return static_cast<float>(((color >> 16) & 0xFF) + ((color >> 8) & 0xFF) + (color & 0xFF));
    }
};

bool InsideBox(const std::vector<float>& box, const float* point) {
    // The tolerance scales with the tree's height: a box 1000 units high allows points up to 1
    // unit outside.
    const float slack = 1e-3f * box[5];
    for (int axis = 0; axis < 3; ++axis)
        if (point[axis] < box[axis] - slack || point[axis] > box[3 + axis] + slack) return false;
    return true;
}

template <typename T>
bool SameValues(const T* a, const T* b, size_t count) {
    // A byte compare, so the check is bit-exact: 0.0 and -0.0 count as different. A count of 0
    // returns true without reading either pointer, which may belong to an empty part.
    return count == 0 || std::memcmp(a, b, count * sizeof(T)) == 0;
}

// Two trees from the same bytes and seed must match bit for bit in every buffer. One changed byte
// or another seed must change both the branches and the leaves.
TEST_F(SpeedTreeRTTest, EqualInputsMakeBitIdenticalTreesAndOtherBytesOrSeedsOthers) {
    auto first = MakeTree("oak.spt");
    auto second = MakeTree("oak.spt");
    SGeometry a, b;
    first->GetGeometry(a);
    second->GetGeometry(b);
    ASSERT_EQ(a.branches.vertexCount, b.branches.vertexCount);
    EXPECT_TRUE(SameValues(a.branches.coords, b.branches.coords, 3 * a.branches.vertexCount));
    EXPECT_TRUE(SameValues(a.branches.colors, b.branches.colors, a.branches.vertexCount));
    EXPECT_TRUE(SameValues(a.branches.texCoords0, b.branches.texCoords0, 2 * a.branches.vertexCount));
    // This reads only the first strip, since the other tests expect at most one strip per part.
    EXPECT_TRUE(SameValues(a.branches.strips[0], b.branches.strips[0], a.branches.stripLengths[0]));
    ASSERT_EQ(a.fronds.vertexCount, b.fronds.vertexCount);
    EXPECT_TRUE(SameValues(a.fronds.coords, b.fronds.coords, 3 * a.fronds.vertexCount));
    ASSERT_EQ(a.leaves[0].leafCount, b.leaves[0].leafCount);
    EXPECT_TRUE(SameValues(a.leaves[0].centers, b.leaves[0].centers, 3 * a.leaves[0].leafCount));
    EXPECT_TRUE(SameValues(a.leaves[0].colors, b.leaves[0].colors, a.leaves[0].leafCount));
    EXPECT_EQ(LeafCorners(a.leaves[0]), LeafCorners(b.leaves[0]));
    EXPECT_EQ(Box(*first), Box(*second));

    // "oak.spu" differs from "oak.spt" in its last byte only. Seed 2 keeps the bytes and changes
    // only the seed.
    for (const auto& other : {MakeTree("oak.spu"), MakeTree("oak.spt", 2)}) {
        SGeometry c;
        other->GetGeometry(c);
        // When the vertex counts differ, the compare is skipped and the trees already count as
        // different.
        const bool sameBranches = c.branches.vertexCount == a.branches.vertexCount &&
                                  SameValues(c.branches.coords, a.branches.coords, 3 * a.branches.vertexCount);
        const bool sameLeaves = c.leaves[0].leafCount == a.leaves[0].leafCount &&
                                SameValues(c.leaves[0].centers, a.leaves[0].centers, 3 * a.leaves[0].leafCount);
        EXPECT_FALSE(sameBranches);
        EXPECT_FALSE(sameLeaves);
    }
}

TEST_F(SpeedTreeRTTest, EveryFileMakesATreeWithinItsBoundsAtEveryLevel) {
    bool someWithFronds = false, someWithout = false;
    for (const std::string& file : SampleFiles()) {
        SCOPED_TRACE(testing::Message() << "file of " << file.size() << " bytes: " << file.substr(0, 20));
        auto tree = MakeTree(file);
        // Every file gives exactly three levels of branches, fronds and leaves, so the level loop
        // below runs 0 to 2.
        ASSERT_EQ(tree->GetNumBranchLodLevels(), 3);
        ASSERT_EQ(tree->GetNumFrondLodLevels(), 3);
        ASSERT_EQ(tree->GetNumLeafLodLevels(), 3);
        const std::vector<float> box = Box(*tree);
        EXPECT_EQ(box[2], 0.0f);
        EXPECT_GT(box[5], 0.0f);

        // UINT32_MAX lets level 0 pass the "not longer than the previous level" check whatever its
        // length.
        uint32_t previousStrip[2] = {UINT32_MAX, UINT32_MAX};
        uint32_t previousLeaves = UINT32_MAX;
        for (int32_t level = 0; level < 3; ++level) {
            SGeometry geometry;
            tree->GetGeometry(geometry, CSpeedTreeRT::kAllGeometry, level, level, level);
            const SGeometry::SIndexed* parts[2] = {&geometry.branches, &geometry.fronds};
            for (int p = 0; p < 2; ++p) {
                const SGeometry::SIndexed& part = *parts[p];
                EXPECT_LT(part.vertexCount, 65536u);
                EXPECT_EQ(part.lodLevel, level);
                for (uint32_t v = 0; v < part.vertexCount; ++v)
                    ASSERT_TRUE(InsideBox(box, part.coords + 3 * v)) << "vertex " << v;
                // An empty part must carry no strip. A part with vertices carries exactly one.
                if (part.vertexCount == 0) {
                    EXPECT_EQ(part.stripCount, 0u);
                    continue;
                }
                ASSERT_EQ(part.stripCount, 1u);
                const uint32_t length = part.stripLengths[0];
                EXPECT_GE(length, 3u);
                EXPECT_LE(length, previousStrip[p]);
                previousStrip[p] = length;
                EXPECT_GE(part.alphaTestValue, 1.0f);
                EXPECT_LE(part.alphaTestValue, 255.0f);
                for (uint32_t i = 0; i < length; ++i) ASSERT_LT(part.strips[0][i], part.vertexCount);
            }
            // More than one branch vertex at every level. Fronds may be missing, and the flags
            // below record that both cases occur among the samples.
            EXPECT_GT(geometry.branches.vertexCount, 1u);
            (geometry.fronds.vertexCount > 1 ? someWithFronds : someWithout) = true;

            const SGeometry::SLeaf& leaves = geometry.leaves[0];
            ASSERT_TRUE(leaves.isActive);
            // With an explicit level for every part, the second leaf layer used for fading stays
            // off.
            EXPECT_FALSE(geometry.leaves[1].isActive);
            EXPECT_EQ(leaves.lodLevel, level);
            EXPECT_GE(leaves.leafCount, 1u);
            EXPECT_LE(leaves.leafCount, CSpeedTreeRT::kMaxLeaves);
            // The leaf count may stay equal from level to level but never rise.
            EXPECT_LE(leaves.leafCount, previousLeaves);
            previousLeaves = leaves.leafCount;
            for (uint32_t leaf = 0; leaf < leaves.leafCount; ++leaf) ASSERT_LT(leaves.cards[leaf], leaves.cardCount);
            const std::vector<float> corners = LeafCorners(leaves);
            for (size_t i = 0; i < corners.size(); i += 3) ASSERT_TRUE(InsideBox(box, &corners[i]));
        }
    }
    EXPECT_TRUE(someWithFronds);
    EXPECT_TRUE(someWithout);
}

// Branches are drawn with clockwise triangles culled: seen from outside, the trunk's triangles
// must turn counter-clockwise. Those touching the ground belong to the trunk, whose base ring
// is centred on the origin, so a ground vertex points outwards.
TEST_F(SpeedTreeRTTest, TrunkTrianglesFaceOutwards) {
    for (const std::string& file : SampleFiles()) {
        auto tree = MakeTree(file);
        // A vertex counts as on the ground when its height is within a thousandth of the tree's
        // height.
        const float ground = 1e-3f * Box(*tree)[5];
        for (int32_t level = 0; level < 3; ++level) {
            SCOPED_TRACE(testing::Message() << file.substr(0, 20) << " level " << level);
            SGeometry geometry;
            tree->GetGeometry(geometry, CSpeedTreeRT::kBranchGeometry, level);
            const SGeometry::SIndexed& part = geometry.branches;
            const uint16_t* strip = part.strips[0];
            int checked = 0;
            // i + 2 < length also keeps the loop from running on an empty strip.
            for (uint32_t i = 0; i + 2 < part.stripLengths[0]; ++i) {
                // Odd triangles of a strip run the other way round.
                const uint16_t a = strip[i + (i % 2)], b = strip[i + 1 - (i % 2)], c = strip[i + 2];
                // Triangles with a repeated index have no area and no facing, so they are skipped.
                if (a == b || b == c || a == c) continue;
                const float* p[3] = {part.coords + 3 * a, part.coords + 3 * b, part.coords + 3 * c};
                // The lowest vertex decides whether the triangle touches the ground. On the trunk
                // base its x and y point away from the origin.
                const float* base =
                    std::min({p[0], p[1], p[2]}, [](const float* x, const float* y) { return x[2] < y[2]; });
                if (base[2] > ground) continue;
                const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
                const float v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
                // These are the x and y parts of u × v. For p0 = (1,0,0), p1 = (1,1,0), p2 =
                // (1,0,1): u = (0,1,0), v = (0,0,1), normal = (1,0), and the dot with base (1,0)
                // is 1 > 0.
                const float normal[2] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2]};
                ASSERT_GT(normal[0] * base[0] + normal[1] * base[1], 0.0f) << "triangle " << i;
                ++checked;
            }
            // At least six ground triangles per level, so the winding check cannot pass without
            // checking anything.
            EXPECT_GE(checked, 6);
        }
    }
}

TEST_F(SpeedTreeRTTest, TheMaskFillsOnlyItsPartsAndTheOverridesPickLevels) {
    auto tree = MakeTree("mask");
    SGeometry geometry;
    // 12345 marks parts that were not asked for. GetGeometry must leave them as they were.
    geometry.branches.vertexCount = 12345;
    geometry.fronds.vertexCount = 12345;
    geometry.billboards[0].isActive = true;
    tree->GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry);
    EXPECT_EQ(geometry.branches.vertexCount, 12345u);
    EXPECT_EQ(geometry.fronds.vertexCount, 12345u);
    EXPECT_TRUE(geometry.billboards[0].isActive);
    EXPECT_TRUE(geometry.leaves[0].isActive);

    geometry.leaves[0].leafCount = 777;
    // Billboards are asked for at full detail, so billboard 0 turns off while the untouched leaf
    // count stays 777.
    tree->GetGeometry(geometry, CSpeedTreeRT::kBranchGeometry | CSpeedTreeRT::kBillboardGeometry);
    EXPECT_LT(geometry.branches.vertexCount, 12345u);
    EXPECT_EQ(geometry.fronds.vertexCount, 12345u);
    EXPECT_FALSE(geometry.billboards[0].isActive);
    EXPECT_EQ(geometry.leaves[0].leafCount, 777u);

    // At full detail an override of another level gives that level; the current one is 0.
    SGeometry full, coarse;
    tree->GetGeometry(full, CSpeedTreeRT::kAllGeometry);
    // The overrides are branch 2, frond -1 (the current level, here 0) and leaf 1.
    tree->GetGeometry(coarse, CSpeedTreeRT::kAllGeometry, 2, -1, 1);
    EXPECT_EQ(full.branches.lodLevel, 0);
    EXPECT_EQ(coarse.branches.lodLevel, 2);
    EXPECT_LT(coarse.branches.stripLengths[0], full.branches.stripLengths[0]);
    EXPECT_EQ(coarse.fronds.lodLevel, 0);
    EXPECT_EQ(coarse.leaves[0].lodLevel, 1);
    EXPECT_LT(coarse.leaves[0].leafCount, full.leaves[0].leafCount);
    EXPECT_FALSE(coarse.leaves[1].isActive);
    // Overrides beyond the last level give the last.
    tree->GetGeometry(coarse, CSpeedTreeRT::kBranchGeometry, 40);
    EXPECT_EQ(coarse.branches.lodLevel, 2);
}

TEST_F(SpeedTreeRTTest, LevelsOfDetailFollowTheValueAndTheCameraDistance) {
    auto tree = MakeTree("distance");
    const std::vector<float> box = Box(*tree);
    // With limits 1000 and 4000, the cases place the camera at 900 (level 0), 2500 (level 1), 3900
    // (level 2) and 4100, past the far limit, where only the billboard is drawn.
    tree->SetLodLimits(1000.0f, 4000.0f);
    struct Case {
        float cameraY;  // the camera looks along y from here, the tree at the origin
        int32_t level;
        bool billboard;
    };
    const Case cases[] = {{-900.0f, 0, false}, {-2500.0f, 1, false}, {-3900.0f, 2, false}, {-4100.0f, 2, true}};
    for (const Case& c : cases) {
        const float eye[3] = {0.0f, c.cameraY, 0.0f};
        const float direction[3] = {0.0f, 1.0f, 0.0f};
        CSpeedTreeRT::SetCamera(eye, direction);
        // The level is worked out again from the camera set just above before the geometry is
        // read.
        tree->ComputeLodLevel();
        SGeometry geometry;
        tree->GetGeometry(geometry);
        SCOPED_TRACE(c.cameraY);
        EXPECT_EQ(geometry.branches.lodLevel, c.level);
        // A branch alpha test of 0 is how the billboard state shows in the branch part.
        EXPECT_EQ(geometry.branches.alphaTestValue == 0.0f, c.billboard);
        EXPECT_EQ(geometry.leaves[0].isActive, !c.billboard);
        EXPECT_EQ(geometry.billboards[0].isActive, c.billboard);
        EXPECT_FALSE(geometry.billboards[1].isActive);
    }
    // The billboard stands on the ground across the camera's view, as high as the box.
    SGeometry geometry;
    tree->GetGeometry(geometry, CSpeedTreeRT::kBillboardGeometry);
    // Corner 0 is (box min x, 0, 0), corner 1 starts at corners[3] with box max x, and corners[8]
    // is the height of corner 2, the box top.
    const float* corners = geometry.billboards[0].coords;
    EXPECT_FLOAT_EQ(corners[0], box[0]);
    EXPECT_FLOAT_EQ(corners[3], box[3]);
    EXPECT_FLOAT_EQ(corners[2], 0.0f);
    EXPECT_FLOAT_EQ(corners[8], box[5]);
    EXPECT_FLOAT_EQ(corners[1], 0.0f);

    // Looking down steeply adds the top view; the tree position moves the distance.
    const float above[3] = {0.0f, 0.0f, 9000.0f};
    const float down[3] = {0.0f, 0.1f, -1.0f};
    CSpeedTreeRT::SetCamera(above, down);
    tree->ComputeLodLevel();
    tree->GetGeometry(geometry, CSpeedTreeRT::kBillboardGeometry);
    EXPECT_TRUE(geometry.billboards[1].isActive);
    // The camera is at height 9000 and the tree now at 8500, a distance of 500. That is inside the
    // near limit of 1000, so the tree drops back to level 0 without a billboard.
    tree->SetTreePosition(0.0f, 0.0f, 8500.0f);
    tree->ComputeLodLevel();
    tree->GetGeometry(geometry, CSpeedTreeRT::kBillboardGeometry | CSpeedTreeRT::kBranchGeometry);
    EXPECT_FALSE(geometry.billboards[0].isActive);
    EXPECT_EQ(geometry.branches.lodLevel, 0);
}

TEST_F(SpeedTreeRTTest, LeavesCrossFadeIntoTheNextLevelAndFullDetailUsesOneLayer) {
    auto tree = MakeTree("fade");
    struct Case {
        float value;
        int32_t level0;
        int32_t level1;  // -1: layer 1 inactive
    };
    // 1.0 and 0.8 show level 0 alone, 0.7 fades 0 into 1, 0.5 shows level 1 alone, 0.35 fades 1
    // into 2, and 0.1 shows level 2 alone.
    const Case cases[] = {{1.0f, 0, -1}, {0.8f, 0, -1}, {0.7f, 0, 1}, {0.5f, 1, -1}, {0.35f, 1, 2}, {0.1f, 2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        tree->SetLodLevel(c.value);
        SGeometry geometry;
        tree->GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry);
        ASSERT_TRUE(geometry.leaves[0].isActive);
        EXPECT_EQ(geometry.leaves[0].lodLevel, c.level0);
        EXPECT_EQ(geometry.leaves[1].isActive, c.level1 >= 0);
        if (c.level1 < 0) {
            // A layer shown alone keeps an alpha test of 80.
            EXPECT_EQ(geometry.leaves[0].alphaTestValue, 80.0f);
            continue;
        }
        // The outgoing layer's alpha test rises as the incoming one's falls.
        EXPECT_EQ(geometry.leaves[1].lodLevel, c.level1);
        EXPECT_GT(geometry.leaves[0].alphaTestValue, 80.0f);
        EXPECT_LT(geometry.leaves[1].alphaTestValue, 255.0f);
        // The two values always add to 80 + 255, so an outgoing layer at 200 goes with an incoming
        // one at 135.
        EXPECT_FLOAT_EQ(geometry.leaves[0].alphaTestValue + geometry.leaves[1].alphaTestValue, 335.0f);
    }
}

TEST_F(SpeedTreeRTTest, LeavesRockWithTimeInProportionToTheStrengthWhileBranchesStayStill) {
    auto tree = MakeTree("wind");
    SGeometry before;
    tree->GetGeometry(before, CSpeedTreeRT::kBranchGeometry | CSpeedTreeRT::kFrondGeometry);
    // The values are copied now so they can be compared after the wind calls have run.
    const std::vector<float> branches(before.branches.coords, before.branches.coords + 3 * before.branches.vertexCount);

    // Resets the time to 0, reads the leaf corners, moves the time on, and returns the largest
    // change of any single coordinate.
    auto displacement = [&](float strength, float time) {
        tree->SetWindStrength(strength);
        CSpeedTreeRT::SetTime(0.0f);
        const std::vector<float> rest = LeafCornersNow(*tree);
        CSpeedTreeRT::SetTime(time);
        const std::vector<float> moved = LeafCornersNow(*tree);
        float largest = 0.0f;
        for (size_t i = 0; i < rest.size(); ++i) largest = std::max(largest, std::fabs(moved[i] - rest[i]));
        return largest;
    };
    const float weak = displacement(1.0f, 0.6f);
    const float strong = displacement(2.0f, 0.6f);
    EXPECT_GT(weak, 0.1f);
    // Doubling the strength must more than 1.5-fold the largest movement, and a strength of 0 or
    // rocking turned off gives none.
    EXPECT_GT(strong, 1.5f * weak);
    EXPECT_EQ(displacement(0.0f, 0.6f), 0.0f);
    tree->SetLeafRockingState(false);
    EXPECT_EQ(displacement(1.0f, 0.6f), 0.0f);

    SGeometry after;
    tree->GetGeometry(after, CSpeedTreeRT::kBranchGeometry);
    // Same buffer address and same values: wind and time never touch the branch vertices.
    EXPECT_EQ(after.branches.coords, before.branches.coords);
    EXPECT_TRUE(SameValues(after.branches.coords, branches.data(), branches.size()));
}

TEST_F(SpeedTreeRTTest, TheFlipTurnsEveryVIntoOneMinusV) {
    // The flip is read when the tree is made, so each tree is built between its own SetTextureFlip
    // calls.
    CSpeedTreeRT::SetTextureFlip(false);
    auto plain = MakeTree("flip");
    CSpeedTreeRT::SetTextureFlip(true);
    auto flipped = MakeTree("flip");
    SGeometry a, b;
    plain->GetGeometry(a);
    flipped->GetGeometry(b);
    ASSERT_EQ(a.branches.vertexCount, b.branches.vertexCount);
    for (uint32_t v = 0; v < a.branches.vertexCount; ++v) {
        // u is unchanged and v becomes 1 - v, in both texture coordinate sets.
        EXPECT_EQ(a.branches.texCoords0[2 * v], b.branches.texCoords0[2 * v]);
        EXPECT_FLOAT_EQ(a.branches.texCoords0[2 * v + 1], 1.0f - b.branches.texCoords0[2 * v + 1]);
        EXPECT_FLOAT_EQ(a.branches.texCoords1[2 * v + 1], 1.0f - b.branches.texCoords1[2 * v + 1]);
    }
    // Eight floats per card (four corners, u then v), so stepping by 2 keeps i on u and i + 1 on
    // v.
    for (uint32_t i = 0; i < 8 * a.leaves[0].cardCount; i += 2) {
        EXPECT_EQ(a.leaves[0].cardTexCoords[i], b.leaves[0].cardTexCoords[i]);
        EXPECT_FLOAT_EQ(a.leaves[0].cardTexCoords[i + 1], 1.0f - b.leaves[0].cardTexCoords[i + 1]);
    }
    // Flipped, the coordinates count from the image's top: leaf cards lie in its top-left quarter.
    for (uint32_t i = 0; i < 8 * b.leaves[0].cardCount; ++i) {
        EXPECT_GE(b.leaves[0].cardTexCoords[i], 0.0f);
        EXPECT_LE(b.leaves[0].cardTexCoords[i], 0.5f);
    }
}

TEST_F(SpeedTreeRTTest, BakedLightMakesTheSideFacingTheLightBrighter) {
    auto tree = MakeTree("light");
    SGeometry geometry;
    tree->GetGeometry(geometry, CSpeedTreeRT::kBranchGeometry);
    // The trunk's base ring: the vertex furthest towards the light against the one furthest away.
    const float towardLight[2] = {-0.707f, -0.3f};
    uint32_t lit = 0, dark = 0;
    float most = -1e9f, least = 1e9f;
    for (uint32_t v = 0; v < geometry.branches.vertexCount; ++v) {
        const float* p = geometry.branches.coords + 3 * v;
        // Only vertices within 1 unit of the ground, the trunk's base ring, are compared.
        if (p[2] > 1.0f) continue;
        const float facing = p[0] * towardLight[0] + p[1] * towardLight[1];
        if (facing > most) most = facing, lit = v;
        if (facing < least) least = facing, dark = v;
    }
    ASSERT_NE(lit, dark);
    EXPECT_GT(Brightness(geometry.branches.colors[lit]), Brightness(geometry.branches.colors[dark]));

    // Without the baked method, or with light 0 off, colours stay white.
    auto unlit = std::make_unique<CSpeedTreeRT>();
    const std::string bytes = "light";
    ASSERT_TRUE(unlit->LoadTree(reinterpret_cast<const uint8_t*>(bytes.data()), 5));
    ASSERT_TRUE(unlit->Compute(nullptr, 1, true));
    unlit->GetGeometry(geometry, CSpeedTreeRT::kBranchGeometry | CSpeedTreeRT::kLeafGeometry);
    // The index found on the lit tree is used again on a tree made from the same bytes.
    EXPECT_EQ(geometry.branches.colors[dark], 0xFFFFFFFFu);
    EXPECT_EQ(geometry.leaves[0].colors[0], 0xFFFFFFFFu);
    // With light 0 off, even a tree with the baked method stays white. SetUp turns it back on for
    // the next test.
    CSpeedTreeRT::SetLightState(0, false);
    auto dark0 = MakeTree("light");
    dark0->GetGeometry(geometry, CSpeedTreeRT::kBranchGeometry);
    EXPECT_EQ(geometry.branches.colors[dark], 0xFFFFFFFFu);
}

TEST_F(SpeedTreeRTTest, InstancesShareTheTreeAndKeepTheirOwnPositionDetailAndWind) {
    auto tree = MakeTree("shared");
    std::unique_ptr<CSpeedTreeRT> instance(tree->MakeInstance());
    ASSERT_NE(instance, nullptr);
    SGeometry a, b;
    tree->GetGeometry(a);
    instance->GetGeometry(b);
    // Equal pointers show the instance reads the main tree's buffers rather than its own copy.
    EXPECT_EQ(a.branches.coords, b.branches.coords);
    EXPECT_EQ(a.leaves[0].centers, b.leaves[0].centers);
    EXPECT_EQ(Box(*tree), Box(*instance));

    instance->SetTreePosition(10.0f, 20.0f, 30.0f);
    EXPECT_EQ(tree->GetTreePosition()[0], 0.0f);
    EXPECT_EQ(instance->GetTreePosition()[2], 30.0f);
    // A detail value of 0 puts the instance alone on its billboard (alpha test 0), while the main
    // tree keeps 80.
    instance->SetLodLevel(0.0f);
    tree->GetGeometry(a, CSpeedTreeRT::kBranchGeometry);
    instance->GetGeometry(b, CSpeedTreeRT::kBranchGeometry);
    EXPECT_EQ(a.branches.alphaTestValue, 80.0f);
    EXPECT_EQ(b.branches.alphaTestValue, 0.0f);

    instance->SetLodLevel(1.0f);
    // Strength 0 on the instance keeps its leaves still while the main tree's leaves move with the
    // same time.
    instance->SetWindStrength(0.0f);
    CSpeedTreeRT::SetTime(0.0f);
    const std::vector<float> mainRest = LeafCornersNow(*tree);
    const std::vector<float> instanceRest = LeafCornersNow(*instance);
    CSpeedTreeRT::SetTime(0.6f);
    EXPECT_NE(LeafCornersNow(*tree), mainRest);
    EXPECT_EQ(LeafCornersNow(*instance), instanceRest);

    // An instance outlives its main tree; an instance computes nothing of its own.
    tree.reset();
    instance->GetGeometry(b);
    EXPECT_GT(b.branches.vertexCount, 0u);
    EXPECT_FALSE(instance->Compute(nullptr, 1, true));
    std::unique_ptr<CSpeedTreeRT> second(instance->MakeInstance());
    EXPECT_NE(second, nullptr);
}

TEST_F(SpeedTreeRTTest, RefusalsLeaveAnErrorText) {
    CSpeedTreeRT tree;
    const uint8_t byte = 7;
    // A length of 0 is refused even with a valid pointer, and a null pointer is refused with any
    // length.
    EXPECT_FALSE(tree.LoadTree(&byte, 0));
    EXPECT_STREQ(CSpeedTreeRT::GetCurrentError(), "CSpeedTreeRT::LoadTree: the tree file is empty");
    EXPECT_FALSE(tree.LoadTree(nullptr, 4));
    EXPECT_FALSE(tree.Compute(nullptr, 1, true));
    EXPECT_STREQ(CSpeedTreeRT::GetCurrentError(), "CSpeedTreeRT::Compute: no tree loaded");
    // Loading by path is always refused, and the path is quoted in brackets in the error text.
    EXPECT_FALSE(tree.LoadTree("d:/dorn work/tree/oak.spt"));
    EXPECT_STREQ(CSpeedTreeRT::GetCurrentError(),
                 "CSpeedTreeRT::LoadTree: trees are loaded from memory, never read from a file "
                 "[d:/dorn work/tree/oak.spt]");
    EXPECT_EQ(tree.MakeInstance(), nullptr);

    // A single byte is enough for a tree.
    ASSERT_TRUE(tree.LoadTree(&byte, 1));
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Compute refuses a matrix and a false third argument. After that, the tree has no geometry,
    // no leaf levels and no collision objects.
    EXPECT_FALSE(tree.Compute(identity, 1, true));
    EXPECT_FALSE(tree.Compute(nullptr, 1, false));
    SGeometry geometry;
    tree.GetGeometry(geometry);
    EXPECT_EQ(geometry.branches.vertexCount, 0u);
    EXPECT_FALSE(geometry.leaves[0].isActive);
    EXPECT_EQ(tree.GetNumLeafLodLevels(), 0);
    EXPECT_EQ(tree.GetCollisionObjectCount(), 0u);
}

TEST_F(SpeedTreeRTTest, TheTestSwitchFailsOneCallOrForcesTheLeafCount) {
    const std::string bytes = "switch";
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    CSpeedTreeRT tree;
    // FailNextCall fails only the next call of the named kind, so the repeated call right after it
    // succeeds.
    CSpeedTreeRT::FailNextCall(CSpeedTreeRT::ETestCall::LoadTree);
    EXPECT_FALSE(tree.LoadTree(data, 6));
    EXPECT_TRUE(tree.LoadTree(data, 6));
    CSpeedTreeRT::FailNextCall(CSpeedTreeRT::ETestCall::Compute);
    EXPECT_FALSE(tree.Compute(nullptr, 1, true));
    EXPECT_TRUE(tree.Compute(nullptr, 1, true));
    CSpeedTreeRT::FailNextCall(CSpeedTreeRT::ETestCall::MakeInstance);
    EXPECT_EQ(tree.MakeInstance(), nullptr);
    EXPECT_STREQ(CSpeedTreeRT::GetCurrentError(), "CSpeedTreeRT::MakeInstance: failed by the test switch");
    // The second MakeInstance succeeds and hands back an object the caller must delete.
    delete tree.MakeInstance();

    // The forced count replaces the count from the file: 1400 gives exactly 1400 leaves, and 0
    // turns the leaf layer off.
    CSpeedTreeRT::ForceLeafCount(1400);
    auto many = MakeTree(bytes);
    SGeometry geometry;
    many->GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry);
    EXPECT_EQ(geometry.leaves[0].leafCount, 1400u);
    CSpeedTreeRT::ForceLeafCount(0);
    auto none = MakeTree(bytes);
    none->GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry);
    EXPECT_FALSE(geometry.leaves[0].isActive);
    EXPECT_EQ(geometry.leaves[0].leafCount, 0u);
}

TEST_F(SpeedTreeRTTest, TreeSizeSetsTheHeightWhenBothValuesAreNotNegative) {
    struct Case {
        float size, variance;
        float low, high;  // the box height; low < 0: the tree's own height
    };
    // Size 1000 with variance 0 gives exactly 1000, 800 ± 200 lands in 600..1000, a size of 0
    // gives height 1, a negative size or variance keeps the file's own height, and 1e30 is held at
    // 100000.
    const Case cases[] = {{1000.0f, 0.0f, 1000.0f, 1000.0f}, {800.0f, 200.0f, 600.0f, 1000.0f},
                          {0.0f, 0.0f, 1.0f, 1.0f},          {-1.0f, -1.0f, -1.0f, -1.0f},
                          {900.0f, -1.0f, -1.0f, -1.0f},     {1e30f, 0.0f, 100000.0f, 100000.0f}};
    const float own = Box(*MakeTree("size"))[5];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto tree = std::make_unique<CSpeedTreeRT>();
        // The size is set before LoadTree and Compute, which use it.
        tree->SetTreeSize(c.size, c.variance);
        ASSERT_TRUE(tree->LoadTree(reinterpret_cast<const uint8_t*>("size"), 4));
        ASSERT_TRUE(tree->Compute(nullptr, 1, true));
        const float height = Box(*tree)[5];
        if (c.low < 0.0f) {
            EXPECT_EQ(height, own);
        } else {
            EXPECT_GE(height, c.low);
            EXPECT_LE(height, c.high);
        }
    }
}

TEST_F(SpeedTreeRTTest, CollisionIsATrunkCylinderAndACrownSphereInTreeSpace) {
    auto tree = MakeTree("collision");
    const std::vector<float> box = Box(*tree);
    // Object 0 is a cylinder at the origin and object 1 a sphere. Index 2 is refused.
    ASSERT_EQ(tree->GetCollisionObjectCount(), 2u);
    CSpeedTreeRT::ECollisionType type;
    float position[3], dimensions[3];
    ASSERT_TRUE(tree->GetCollisionObject(0, type, position, dimensions));
    EXPECT_EQ(type, CSpeedTreeRT::CollisionCylinder);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[1], 0.0f);
    EXPECT_EQ(position[2], 0.0f);
    EXPECT_GT(dimensions[0], 0.0f);
    // Its first dimension is positive and less than the box's maximum x, its second is positive
    // and not above the height, and its third is 0.
    EXPECT_LT(dimensions[0], box[3]);
    EXPECT_GT(dimensions[1], 0.0f);
    EXPECT_LE(dimensions[1], box[5]);
    EXPECT_EQ(dimensions[2], 0.0f);
    ASSERT_TRUE(tree->GetCollisionObject(1, type, position, dimensions));
    EXPECT_EQ(type, CSpeedTreeRT::CollisionSphere);
    EXPECT_EQ(position[0], 0.0f);
    // The sphere, taking the first dimension as its radius, lies wholly above the ground and below
    // the box top.
    EXPECT_GT(position[2] - dimensions[0], 0.0f);
    EXPECT_LT(position[2] + dimensions[0], box[5]);
    EXPECT_EQ(dimensions[1], 0.0f);
    EXPECT_FALSE(tree->GetCollisionObject(2, type, position, dimensions));
}

TEST_F(SpeedTreeRTTest, TexturesAreTheBranchAndCompositeStemsWithoutSelfShadow) {
    auto tree = MakeTree("textures");
    CSpeedTreeRT::STextures textures;
    tree->GetTextures(textures);
    // The names come back as fixed texts, with an empty self-shadow name. The leaf material's
    // first value is 1.
    EXPECT_EQ(textures.branch, "branch");
    EXPECT_EQ(textures.selfShadow, "");
    EXPECT_EQ(textures.composite, "composite");
    ASSERT_NE(tree->GetLeafMaterial(), nullptr);
    EXPECT_EQ(tree->GetLeafMaterial()[0], 1.0f);
}

}  // namespace
