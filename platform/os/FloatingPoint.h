#pragma once
// The x87 floating-point unit's precision control, in place of the C runtime's control word call.

namespace os {

// The x87 unit rounds every result to 24 bits (single precision) from here on; nothing on
// processors without one. Arithmetic in SSE registers, where this program's floats live, is not
// affected.
void SetX87SinglePrecision();

}  // namespace os
