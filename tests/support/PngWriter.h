#pragma once
// Writes pictures that tests draw as PNG files, so a person can look at them, and PNG images
// that tests load. Uncompressed (stored deflate blocks): small pictures only.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Pixels are 0xAARRGGBB words, top row first; alpha is dropped. False when the file cannot be
// written or the pixel count does not match.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);

// The bytes of such a file, RGB or (withAlpha) RGBA; empty when the pixel count does not match.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, bool withAlpha);
// A colour-mapped one: the palette (0xRRGGBB, at most 256), the alpha of its first entries (a
// "tRNS" chunk when not empty) and one index a pixel, top row first.
std::vector<uint8_t> EncodePalettePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                                      const std::vector<uint8_t>& alpha, const std::vector<uint8_t>& indices);

}  // namespace testsupport
