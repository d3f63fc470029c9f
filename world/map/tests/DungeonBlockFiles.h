#pragma once
// Model files of dungeon blocks for the tests, written with the model writer. A block file holds
// `count` models on one skeleton ("root" at the origin); model i is one floor quad, 100 units wide
// in the z = 0 plane and centred at x = 200 i, in material "Blend block i": a blend of the diffuse
// texture "d<i>.dds" (slot 0) and the light map "light.dds" (slot 1). Set 0 samples the middle of
// the diffuse texture everywhere; set 1 runs u from 0 to 1 across the quad in x, v likewise in y.
#include <cstdint>

#include "tools/model/ModelWriter.h"

namespace dungeontest {

struct SBlockOptions {
    uint32_t count = 3;
    // Without the second set the vertices are 32-byte ones.
    bool twoSets = true;
    // Model 1's quad is skinned to "root", so it draws from its instance's deform buffer.
    bool skinnedSecond = true;
    float width = 100.0f;
};

modeltool::SModelFile BlockFile(const SBlockOptions& options);

}  // namespace dungeontest
