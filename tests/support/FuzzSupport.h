#pragma once
// Helpers shared by the fuzz targets.
#include <cstddef>
#include <cstdint>

namespace testsupport {

// A "TCOZ" block may name any real size up to 256 MiB, which is legal but makes each run slow;
// a real size above 1 MiB is folded below it, keeping the rest of the block as it came.
void FoldLZObjectRealSize(uint8_t* block, size_t length);

}  // namespace testsupport
