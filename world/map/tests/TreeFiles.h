#pragma once
// Tree files for the map's tests: the tree runtime grows a tree from any bytes it accepts.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/tree/SpeedTreeRT.h"

namespace maptest {

// Bytes the tree runtime makes a tree of.
inline std::vector<uint8_t> TreeBytes() {
    for (int i = 0; i < 500; ++i) {
        const std::string bytes = "tree file " + std::to_string(i);
        CSpeedTreeRT tree;
        if (tree.LoadTree(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())) &&
            tree.Compute(nullptr, 1, true))
            return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    return {};
}

}  // namespace maptest
