// The driver block list ("grpblk.txt", a loose file of the program folder): the input is the
// list; it is matched against a fixed driver and against a driver named by the input itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/graphics/GraphicDevice.h"

namespace {

bool Blocked(const std::vector<char>& text, const D3DADAPTER_IDENTIFIER8& identifier) {
    // fmemopen refuses an empty buffer; the terminating zero makes it one byte at least.
    std::vector<char> buffer(text);
    buffer.push_back('\0');
    FILE* list = fmemopen(buffer.data(), buffer.size(), "r");
    if (!list) return false;
    const bool blocked = CGraphicDevice::IsDriverBlockedByList(list, identifier);
    std::fclose(list);
    return blocked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<char> text(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);

    D3DADAPTER_IDENTIFIER8 fixed{};
    std::snprintf(fixed.Driver, sizeof fixed.Driver, "nv4_disp.dll");
    fixed.DriverVersion.HighPart = 0x60014;
    fixed.DriverVersion.LowPart = 0xA2B3;
    Blocked(text, fixed);

    // A driver name of the input's first bytes, filling the whole field without a terminator.
    D3DADAPTER_IDENTIFIER8 named{};
    std::memset(named.Driver, 'a', sizeof named.Driver);
    if (size > 0) std::memcpy(named.Driver, data, size < sizeof named.Driver ? size : sizeof named.Driver);
    Blocked(text, named);
    return 0;
}
