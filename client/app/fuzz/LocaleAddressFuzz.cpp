// Locale address files: deciphered, and the text taken by its length word within the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/app/LocaleAddress.h"
#include "engine/base/fuzz/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::string text;
    if (!DecipherLocaleAddress(file, text)) {
        if (size >= 4 || !text.empty()) __builtin_trap();
        return 0;
    }
    // The text never reaches past the file.
    if (text.size() + 4 > size) __builtin_trap();
    return 0;
}
