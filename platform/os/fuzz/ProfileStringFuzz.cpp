// Initialisation texts: the first bytes name the section and the key, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/ProfileString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // For "de:APP_NAME\n[de]..." the names are "de:APP_NAME" and the text starts at "[de]";
    // without a newline the text is empty.
    const size_t split = input.find('\n');
    const std::string_view names = input.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const size_t colon = names.find(':');
    const std::string_view section = names.substr(0, colon);
    const std::string_view key = colon == std::string_view::npos ? std::string_view() : names.substr(colon + 1);

    std::string value;
    // Every value is a piece of the text, so a value longer than the text would mean the lookup
    // read past it.
    if (os::FindProfileString(text, section, key, value) && value.size() > text.size()) __builtin_trap();
    return 0;
}
