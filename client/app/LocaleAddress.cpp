/*
 * Deciphers a locale address file into a buffer rounded up to 8 bytes and takes the text that
 * follows its leading length word.
 */
#include "client/app/LocaleAddress.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/Constants.h"
#include "engine/base/Log.h"
#include "engine/base/XTEA.h"

bool DecipherLocaleAddress(const std::string& file, std::string& text) {
    text.clear();
    if (file.size() < sizeof(uint32_t)) {
        TraceError("LoadLocaleAddr: a file of %zu bytes holds no length", file.size());
        return false;
    }
    // Larger files are refused, so rounding the length up to a multiple of 8 (13 bytes to 16)
    // cannot overflow 32 bits.
    if (file.size() > UINT32_MAX - 8) return false;
    const uint32_t length = static_cast<uint32_t>(file.size());
    std::vector<uint8_t> plain((length + 7) & ~7u);
    const auto* source = reinterpret_cast<const uint8_t*>(file.data());
    // A zero result from the decipher call ends with false and an empty text.
    if (XTEADecipher(plain, std::span<const uint8_t>(source, file.size()), constants::kLocaleAddressKey, length) == 0)
        return false;
    uint32_t textLength = static_cast<uint32_t>(plain[0]) | static_cast<uint32_t>(plain[1]) << 8 |
                          static_cast<uint32_t>(plain[2]) << 16 | static_cast<uint32_t>(plain[3]) << 24;
    // The length word names at most what the file holds after it.
    textLength = std::min<uint32_t>(textLength, length - 4);
    // Example: a 10-byte file whose word says 100 gives a text of 6 bytes.
    text.assign(reinterpret_cast<const char*>(plain.data()) + 4, textLength);
    return true;
}
