#pragma once
// Image files that tests load, written in memory: BMP, TGA, JPEG and DDS. Pixels are
// 0xAARRGGBB words, top row first.
#include <cstdint>
#include <vector>

namespace testsupport {

using ImageBytes = std::vector<uint8_t>;

// Little-endian fields appended to a file being written.
void AppendLE16(ImageBytes* out, uint32_t value);
void AppendLE32(ImageBytes* out, uint32_t value);

// A 24-bit BMP, rows bottom-up and padded to four bytes (alpha dropped).
ImageBytes EncodeBmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
// An uncompressed 32-bit TGA with eight alpha bits and its origin at the lower left.
ImageBytes EncodeTga32(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);
// A baseline JPEG (alpha dropped); lossy, so colours come back only roughly.
ImageBytes EncodeJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

// The fields of a DDS header that tests vary; the rest are written as DDS writers do.
struct DdsHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t flags = 0x1007;  // caps, height, width, pixel format
    uint32_t pitchOrLinearSize = 0;
    uint32_t mipMapCount = 0;
    uint32_t pixelFlags = 0x4;  // fourcc
    uint32_t fourCC = 0;
    uint32_t rgbBitCount = 0;
    uint32_t masks[4] = {};  // red, green, blue, alpha
    uint32_t caps2 = 0;
};
// "DDS ", the 124-byte header, then the data as given.
ImageBytes EncodeDds(const DdsHeader& header, const ImageBytes& data);

}  // namespace testsupport
