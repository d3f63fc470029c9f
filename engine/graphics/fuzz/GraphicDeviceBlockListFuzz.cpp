// The driver block list ("grpblk.txt", a loose file of the program folder): the input is the
// list; it is matched against a fixed driver and against a driver named by the input itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/graphics/GraphicDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    D3DADAPTER_IDENTIFIER8 fixed{};
    std::snprintf(fixed.Driver, sizeof fixed.Driver, "nv4_disp.dll");
    fixed.DriverVersion.HighPart = 0x60014;
    fixed.DriverVersion.LowPart = 0xA2B3;
    CGraphicDevice::IsDriverBlockedByList(text, fixed);

    // A driver name of the input's first bytes, filling the whole field without a terminator.
    D3DADAPTER_IDENTIFIER8 named{};
    std::memset(named.Driver, 'a', sizeof named.Driver);
    if (size > 0) std::memcpy(named.Driver, data, size < sizeof named.Driver ? size : sizeof named.Driver);
    CGraphicDevice::IsDriverBlockedByList(text, named);
    return 0;
}
