// Tree files: any bytes are a tree. The whole input is the file; when it is 13 bytes or longer
// its first bytes also steer the run: seed (4), size (4, float), variance (4, float), then one
// byte of options (bit 0 sets the tree size, bit 1 flips the texture coordinates, bit 2 bakes
// the light, bit 3 looks down on the tree, bits 4-7 the rocking groups). Every mask, level and
// override is asked for; counts stay in bounds, indices in their ranges, every point in the box.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/os/ByteReader.h"
#include "platform/tree/SpeedTreeRT.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

bool Inside(const float* box, const float* point) {
    const float slack = 1e-3f * (box[5] + 1.0f);
    for (int axis = 0; axis < 3; ++axis)
        if (!(point[axis] >= box[axis] - slack && point[axis] <= box[3 + axis] + slack)) return false;
    return true;
}

// Indices and lengths; with points, every vertex inside the box too. Answers the strip length.
uint32_t CheckIndexed(const CSpeedTreeRT::SGeometry::SIndexed& part, const float* box, bool points) {
    Check(part.vertexCount < 65536);
    Check(part.stripCount <= 1);
    Check(part.alphaTestValue == 0.0f || (part.alphaTestValue >= 1.0f && part.alphaTestValue <= 255.0f));
    if (points)
        for (uint32_t v = 0; v < part.vertexCount; ++v) Check(Inside(box, part.coords + 3 * v));
    if (part.stripCount == 0) return 0;
    const uint32_t length = part.stripLengths[0];
    Check(part.vertexCount > 0 && length >= 3);
    for (uint32_t i = 0; i < length; ++i) Check(part.strips[0][i] < part.vertexCount);
    return length;
}

// Counts and card indices; with points, every leaf corner inside the box too.
void CheckLeaves(const CSpeedTreeRT::SGeometry::SLeaf& layer, const float* box, bool points) {
    if (!layer.isActive) return;
    Check(layer.leafCount > 0 && layer.leafCount <= CSpeedTreeRT::kMaxLeaves);
    Check(layer.lodLevel >= 0 && layer.lodLevel < CSpeedTreeRT::kLodLevelCount);
    Check(layer.alphaTestValue >= 1.0f && layer.alphaTestValue <= 255.0f);
    for (uint32_t leaf = 0; leaf < layer.leafCount; ++leaf) {
        Check(layer.cards[leaf] < layer.cardCount);
        for (int corner = 0; points && corner < 4; ++corner) {
            float point[3];
            for (int axis = 0; axis < 3; ++axis)
                point[axis] =
                    layer.centers[3 * leaf + axis] + layer.cardCorners[12 * layer.cards[leaf] + 3 * corner + axis];
            Check(Inside(box, point));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t seed = 1;
    float treeSize = -1.0f, variance = -1.0f;
    uint8_t options = 0;
    if (size >= 13) {
        seed = LoadLE32(data);
        std::memcpy(&treeSize, data + 4, 4);
        std::memcpy(&variance, data + 8, 4);
        options = data[12];
    }
    static const float light[16] = {-0.707f, -0.3f, 0.707f, 1, 1, 1, 0.5f, 0.5f, 0.5f, 1, 1, 1, 0, 1, 0, 0};
    CSpeedTreeRT::SetLightAttributes(0, light);
    CSpeedTreeRT::SetLightState(0, (options & 4) != 0);
    CSpeedTreeRT::SetTextureFlip((options & 2) != 0);
    CSpeedTreeRT::SetDropToBillboard(true);
    CSpeedTreeRT::SetNumWindMatrices(4);
    const float eye[3] = {0.0f, -3000.0f, 800.0f};
    const float level[3] = {0.0f, 1.0f, 0.0f};
    const float down[3] = {0.2f, 0.3f, -1.0f};
    CSpeedTreeRT::SetCamera(eye, (options & 8) ? down : level);

    CSpeedTreeRT tree;
    tree.SetBranchLightingMethod(1);
    tree.SetLeafLightingMethod(1);
    tree.SetFrondLightingMethod(1);
    tree.SetLeafWindMethod(2);
    tree.SetNumLeafRockingGroups(options >> 4);
    if (options & 1) tree.SetTreeSize(treeSize, variance);
    const bool loaded = tree.LoadTree(size ? data : nullptr, static_cast<uint32_t>(size));
    Check(loaded == (size > 0));
    if (!loaded || !tree.Compute(nullptr, seed, true)) return 0;
    tree.SetLeafRockingState(true);
    tree.SetWindStrength(static_cast<float>(size % 5));

    float box[6];
    tree.GetBoundingBox(box);
    Check(box[2] == 0.0f && box[5] > 0.0f && std::isfinite(box[3]) && std::isfinite(box[5]));
    for (int axis = 0; axis < 3; ++axis) Check(box[axis] <= box[3 + axis]);

    CSpeedTreeRT::SGeometry geometry;
    uint32_t previous[2] = {UINT32_MAX, UINT32_MAX};
    for (int32_t lod = 0; lod < tree.GetNumBranchLodLevels(); ++lod) {
        tree.GetGeometry(geometry, CSpeedTreeRT::kBranchGeometry | CSpeedTreeRT::kFrondGeometry, lod, lod, lod);
        const uint32_t branches = CheckIndexed(geometry.branches, box, lod == 0);
        const uint32_t fronds = CheckIndexed(geometry.fronds, box, lod == 0);
        Check(branches <= previous[0] && fronds <= previous[1] && branches >= 3);
        previous[0] = branches;
        previous[1] = fronds;
    }

    // Every point is checked once a detail value (the wind moves the leaves with the time);
    // every mask and override after that.
    static const float kLevels[] = {1.0f, 0.7f, 0.35f, 0.1f, 0.0f};
    static const uint32_t kMasks[] = {1, 2, 4, 8, 15};
    static const int32_t kOverrides[] = {-1, 0, 1, 2, 9, -7};
    for (size_t i = 0; i < sizeof kLevels / sizeof kLevels[0]; ++i) {
        tree.SetLodLevel(kLevels[i]);
        CSpeedTreeRT::SetTime(0.37f * static_cast<float>(i));
        tree.GetGeometry(geometry);
        CheckLeaves(geometry.leaves[0], box, true);
        CheckLeaves(geometry.leaves[1], box, true);
        for (const auto& billboard : geometry.billboards)
            for (int corner = 0; corner < 4; ++corner)
                Check(!billboard.isActive || Inside(box, billboard.coords + 3 * corner));
        for (const uint32_t mask : kMasks) {
            for (const int32_t lodOverride : kOverrides) {
                tree.GetGeometry(geometry, mask, lodOverride, lodOverride, lodOverride);
                if (mask & CSpeedTreeRT::kBranchGeometry) CheckIndexed(geometry.branches, box, false);
                if (mask & CSpeedTreeRT::kFrondGeometry) CheckIndexed(geometry.fronds, box, false);
                if (mask & CSpeedTreeRT::kLeafGeometry) {
                    CheckLeaves(geometry.leaves[0], box, false);
                    CheckLeaves(geometry.leaves[1], box, false);
                }
            }
        }
    }

    CSpeedTreeRT* instance = tree.MakeInstance();
    Check(instance != nullptr);
    instance->GetGeometry(geometry, CSpeedTreeRT::kAllGeometry);
    CheckIndexed(geometry.branches, box, false);
    CheckLeaves(geometry.leaves[0], box, true);
    delete instance;
    return 0;
}
