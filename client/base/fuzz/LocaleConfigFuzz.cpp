// "locale.cfg" as it may lie in the program folder: the code page and the locale name read from
// it, which the locale path is made of.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/base/LocaleConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    uint32_t codePage = 949;
    std::string name = "dorn";
    const bool read = ReadLocaleConfig(text, codePage, name);
    // Without a code page nothing changes; a name is one word of the first line.
    if (!read && (codePage != 949 || name != "dorn")) __builtin_trap();
    if (name.size() > kMaxLocaleConfigLength || name.find_first_of(" \t\n\v\f\r") != std::string::npos)
        __builtin_trap();
    return 0;
}
