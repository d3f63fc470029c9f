/*
 * Builds image files byte by byte in memory. BMP and TGA headers and rows are written by hand,
 * JPEG goes through DevIL, and DDS is a fixed 128-byte header followed by the caller's data.
 */
#include "tests/support/ImageFileWriter.h"

#include <IL/il.h>

namespace testsupport {

void AppendLE16(ImageBytes* out, uint32_t value) {
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

void AppendLE32(ImageBytes* out, uint32_t value) {
    AppendLE16(out, value & 0xFFFF);
    AppendLE16(out, value >> 16);
}

ImageBytes EncodeBmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    // Each row is padded to a multiple of four bytes: a width of 5 gives 15 pixel bytes and a
    // stride of 16.
    const uint32_t stride = (width * 3 + 3) / 4 * 4;
    ImageBytes file = {'B', 'M'};
    // The file size is the 54 header bytes plus the padded rows. The field after it is reserved,
    // and the next is the offset of the pixels.
    AppendLE32(&file, 54 + stride * height);
    AppendLE32(&file, 0);
    AppendLE32(&file, 54);
    // The info header is 40 bytes, followed by width, height, one plane and 24 bits per pixel.
    AppendLE32(&file, 40);
    AppendLE32(&file, width);
    AppendLE32(&file, height);
    AppendLE16(&file, 1);
    AppendLE16(&file, 24);
    // Six zero words cover compression, image size, both resolutions and the colour counts.
    for (int i = 0; i < 6; ++i) AppendLE32(&file, 0);
    // The counter runs from height-1 down to 0, so the bottom row is written first; a height of 0
    // writes no rows.
    for (uint32_t row = height; row-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t pixel = argb[row * width + x];
            // The bytes go in blue, green, red order, and alpha is dropped.
            file.insert(file.end(), {static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 8),
                                     static_cast<uint8_t>(pixel >> 16)});
        }
        // Zero padding brings the row up to the stride.
        file.resize(file.size() + stride - width * 3, 0);
    }
    return file;
}

ImageBytes EncodeTga32(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    // No ID field and no colour map, image type 2 (uncompressed true colour), and a zero origin.
    ImageBytes file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    AppendLE16(&file, width);
    AppendLE16(&file, height);
    file.push_back(32);
    // Eight alpha bits, with the top-to-bottom bit clear, so rows are stored bottom row first.
    file.push_back(8);
    for (uint32_t row = height; row-- > 0;)
        for (uint32_t x = 0; x < width; ++x) AppendLE32(&file, argb[row * width + x]);
    return file;
}

ImageBytes EncodeJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb) {
    ilInit();
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < width * height; ++i) {
        const uint32_t rgb = argb[i];
        // DevIL is given R, G, B bytes in the caller's order.
        pixels.insert(pixels.end(),
                      {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
    }
    ilTexImage(width, height, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, pixels.data());
    // An upper-left origin keeps the top row first, as the pixels were given.
    ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    // The buffer is 64 KiB plus the raw picture size, and it shrinks to the byte count ilSaveL
    // returns.
    ImageBytes file(65536 + width * height * 3);
    file.resize(ilSaveL(IL_JPG, file.data(), static_cast<ILuint>(file.size())));
    ilDeleteImages(1, &name);
    return file;
}

ImageBytes EncodeDds(const DdsHeader& header, const ImageBytes& data) {
    ImageBytes file = {'D', 'D', 'S', ' '};
    // The header size field comes first, after the four magic bytes.
    AppendLE32(&file, 124);
    AppendLE32(&file, header.flags);
    AppendLE32(&file, header.height);
    AppendLE32(&file, header.width);
    AppendLE32(&file, header.pitchOrLinearSize);
    // Depth is zero.
    AppendLE32(&file, 0);
    AppendLE32(&file, header.mipMapCount);
    // Zero fill up to offset 76 (4 magic bytes plus 72 header bytes), where the 32-byte pixel
    // format starts.
    file.resize(76, 0);
    AppendLE32(&file, 32);
    AppendLE32(&file, header.pixelFlags);
    AppendLE32(&file, header.fourCC);
    AppendLE32(&file, header.rgbBitCount);
    for (uint32_t mask : header.masks) AppendLE32(&file, mask);
    // The caps word is fixed, and caps2 comes from the header.
    AppendLE32(&file, 0x1000);
    AppendLE32(&file, header.caps2);
    // The last caps and reserved words are zero up to byte 128 (4 + 124), where the data begins.
    file.resize(128, 0);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

}  // namespace testsupport
