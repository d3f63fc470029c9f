/*
 * Scrambles a text by XORing each byte with its position plus a fixed offset, taken modulo 256,
 * then encodes the result as padded Base64. EncodeCommandLineToken chains the two.
 */
#include "tests/support/CommandLineToken.h"

#include <cstdint>

#include "engine/base/Constants.h"

namespace testsupport {

std::string ScrambleCommandLineText(const std::string& text) {
    std::string scrambled;
    for (size_t j = 0; j < text.size(); ++j) {
        // The key byte is (j + offset) cut to 8 bits, so the key repeats every 256 bytes.
        scrambled += static_cast<char>(static_cast<uint8_t>(text[j]) ^
                                       static_cast<uint8_t>(j + constants::kCommandLineTokenXorOffset));
    }
    return scrambled;
}

std::string EncodeBase64(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t block = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (left > 1) block |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        if (left > 2) block |= static_cast<uint8_t>(bytes[i + 2]);
        out += alphabet[(block >> 18) & 63];
        out += alphabet[(block >> 12) & 63];
        // Each group of 3 input bytes gives 4 characters. When 1 byte is left the group ends in
        // "==", and when 2 are left it ends in "=".
        out += left > 1 ? alphabet[(block >> 6) & 63] : '=';
        out += left > 2 ? alphabet[block & 63] : '=';
    }
    return out;
}

std::string EncodeCommandLineToken(const std::string& text) { return EncodeBase64(ScrambleCommandLineText(text)); }

}  // namespace testsupport
