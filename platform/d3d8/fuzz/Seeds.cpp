// Seeds of the image-file target: one small image of every kind the texture loader reads,
// written with the tests' image writers or field by field below, a few damaged ones, and the
// inputs that once made the target fail.
#include <cstring>
#include <string_view>
#include <vector>

#include "tests/support/ImageFileWriter.h"
#include "tests/support/PngWriter.h"
#include "tests/support/SeedCorpora.h"

namespace {

using testsupport::AppendLE16;
using testsupport::AppendLE32;
using testsupport::DdsHeader;
using testsupport::ImageBytes;

constexpr uint32_t kWidth = 5, kHeight = 3;

// A 5 x 3 picture of distinct colours with some transparency.
std::vector<uint32_t> Picture() {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            pixels.push_back((x == y ? 0x80000000u : 0xFF000000u) | (x * 50) << 16 | (y * 80) << 8 | (x + y) * 30);
    return pixels;
}

// A 16-entry palette of grey-blue steps, written as BMP's blue, green, red, unused quads.
void AppendBmpPalette(ImageBytes* out) {
    for (uint32_t i = 0; i < 16; ++i) AppendLE32(out, (i * 16) << 16 | (i * 8) << 8 | i * 4);
}

// An 8-bit BMP with a 16-entry palette; compression 0 (rows of indices, padded to four bytes,
// bottom row first) or 1 (run-length pairs: count, index; 0 0 ends a row, 0 1 the picture).
ImageBytes Bmp8(bool runLength) {
    ImageBytes pixels;
    if (runLength) {
        for (uint8_t row = 1; row <= kHeight; ++row) pixels.insert(pixels.end(), {5, row, 0, 0});
        pixels.back() = 1;
    } else {
        for (uint32_t row = kHeight; row-- > 0;) {
            for (uint32_t x = 0; x < kWidth; ++x) pixels.push_back(static_cast<uint8_t>(row + x));
            pixels.insert(pixels.end(), {0, 0, 0});
        }
    }
    const uint32_t dataOffset = 14 + 40 + 16 * 4;
    ImageBytes file = {'B', 'M'};
    AppendLE32(&file, dataOffset + static_cast<uint32_t>(pixels.size()));
    AppendLE32(&file, 0);
    AppendLE32(&file, dataOffset);
    AppendLE32(&file, 40);
    AppendLE32(&file, kWidth);
    AppendLE32(&file, kHeight);
    AppendLE16(&file, 1);
    AppendLE16(&file, 8);
    AppendLE32(&file, runLength ? 1 : 0);
    AppendLE32(&file, static_cast<uint32_t>(pixels.size()));
    AppendLE32(&file, 0);
    AppendLE32(&file, 0);
    AppendLE32(&file, 16);  // colours used
    AppendLE32(&file, 0);
    AppendBmpPalette(&file);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// The 18-byte TGA header: id length 0, the colour-map type and image type, the map's first
// entry, length and entry size, origin 0 0, the size, the pixel size and the descriptor.
ImageBytes TgaHeader(uint8_t mapType, uint8_t imageType, uint16_t mapLength, uint8_t mapEntryBits, uint16_t width,
                     uint16_t height, uint8_t pixelBits, uint8_t descriptor) {
    ImageBytes file = {0, mapType, imageType};
    AppendLE16(&file, 0);
    AppendLE16(&file, mapLength);
    file.push_back(mapEntryBits);
    AppendLE32(&file, 0);
    AppendLE16(&file, width);
    AppendLE16(&file, height);
    file.push_back(pixelBits);
    file.push_back(descriptor);
    return file;
}

// Colour-mapped (type 1): four 24-bit entries, one 8-bit index a pixel, origin at the top.
ImageBytes TgaMapped() {
    ImageBytes file = TgaHeader(1, 1, 4, 24, kWidth, kHeight, 8, 0x20);
    file.insert(file.end(), {0x00, 0xFF, 0x00, 0x3C, 0xC3, 0x1E, 0x78, 0x87, 0x3C, 0xB4, 0x4B, 0x5A});
    for (uint32_t i = 0; i < kWidth * kHeight; ++i) file.push_back(static_cast<uint8_t>(i % 4));
    return file;
}

// Run-length 24-bit (type 10): per row a run of two pixels (0x81) and a raw packet of three
// (0x02), origin at the top.
ImageBytes TgaRunLength24() {
    ImageBytes file = TgaHeader(0, 10, 0, 0, kWidth, kHeight, 24, 0x20);
    for (uint8_t row = 0; row < kHeight; ++row) {
        const uint8_t g = static_cast<uint8_t>(row * 80);
        file.insert(file.end(), {0x81, 0x00, g, 0x00, 0x02, 0x00, g, 0x64, 0x78, g, 0x96, 0xA0, g, 0xC8});
    }
    return file;
}

// Run-length 15-bit whose packets stop long before the 0x2526 x 3 pixels the header names, with
// a colour-map origin and image origin set to odd values.
ImageBytes TgaRunLength15CutShort() {
    ImageBytes file = {0, 0, 10, 0xFB, 0, 0, 0, 8, 0, 0, 0, 0x26, 0x25, 3, 0, 15, 0, 0x18, 0, 0x20};
    file.resize(62, 0);
    return file;
}

// An uncompressed DDS of 16-bit 5-6-5 pixels and one of 32-bit ARGB pixels.
ImageBytes Dds16() {
    DdsHeader header;
    header.width = kWidth;
    header.height = kHeight;
    header.pitchOrLinearSize = kWidth * 2;
    header.pixelFlags = 0x40;  // RGB
    header.rgbBitCount = 16;
    header.masks[0] = 0xF800;
    header.masks[1] = 0x07E0;
    header.masks[2] = 0x001F;
    ImageBytes data;
    for (uint32_t i = 0; i < kWidth * kHeight; ++i) AppendLE16(&data, i * 0x0A35 + 0x3000);
    return EncodeDds(header, data);
}

ImageBytes Dds32() {
    DdsHeader header;
    header.width = kWidth;
    header.height = kHeight;
    header.pitchOrLinearSize = kWidth * 4;
    header.pixelFlags = 0x41;  // RGB with alpha
    header.rgbBitCount = 32;
    header.masks[0] = 0x00FF0000;
    header.masks[1] = 0x0000FF00;
    header.masks[2] = 0x000000FF;
    header.masks[3] = 0xFF000000;
    ImageBytes data;
    for (uint32_t pixel : Picture()) AppendLE32(&data, pixel);
    return EncodeDds(header, data);
}

// DXT1 of 8 x 4 with its 4 x 2 and 2 x 1 levels (three blocks of red-to-blue), and DXT5 of one
// 4 x 4 block.
ImageBytes DdsDxt1() {
    DdsHeader header;
    header.width = 8;
    header.height = 4;
    header.flags = 0x21007;  // with the mip-map count
    header.mipMapCount = 3;
    header.fourCC = 0x31545844;  // "DXT1"
    const ImageBytes block = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xB1, 0x4E, 0x1B};
    ImageBytes data;
    for (int i = 0; i < 3; ++i) data.insert(data.end(), block.begin(), block.end());
    return EncodeDds(header, data);
}

ImageBytes DdsDxt5() {
    DdsHeader header;
    header.width = 4;
    header.height = 4;
    header.fourCC = 0x35545844;  // "DXT5"
    return EncodeDds(header,
                     {0xFA, 0x0A, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xB1, 0x4E, 0x1B});
}

// An 8-bit colour-mapped PNG with alpha for its first entries; and the same file with the
// "tRNS" chunk's length raised past the end of the file.
ImageBytes PngPalette() {
    std::vector<uint8_t> indices;
    for (uint32_t i = 0; i < kWidth * kHeight; ++i) indices.push_back(static_cast<uint8_t>(i % 4));
    return testsupport::EncodePalettePng(kWidth, kHeight, {0x000102, 0x030405, 0x060708, 0x090A0B}, {0x00, 0x80, 0xFF},
                                         indices);
}

ImageBytes PngChunkPastTheEnd() {
    ImageBytes file = PngPalette();
    for (size_t i = 4; i + 4 <= file.size(); ++i) {
        if (std::memcmp(file.data() + i, "tRNS", 4) != 0) continue;
        file[i - 2] = 0x04;  // length 0x00000403
        break;
    }
    return file;
}

void Write(testsupport::SeedCorpora& seeds) {
    const std::vector<uint32_t> picture = Picture();
    seeds.Add("ImageFile", "bmp24", testsupport::EncodeBmp24(kWidth, kHeight, picture));
    seeds.Add("ImageFile", "bmp8", Bmp8(false));
    seeds.Add("ImageFile", "bmprle8", Bmp8(true));
    seeds.Add("ImageFile", "tga32", testsupport::EncodeTga32(kWidth, kHeight, picture));
    seeds.Add("ImageFile", "tgamapped", TgaMapped());
    seeds.Add("ImageFile", "tgarle24", TgaRunLength24());
    seeds.Add("ImageFile", "tga-rle15-cut-short", TgaRunLength15CutShort());
    seeds.Add("ImageFile", "pngrgb", testsupport::EncodePng(kWidth, kHeight, picture, false));
    seeds.Add("ImageFile", "pngrgba", testsupport::EncodePng(kWidth, kHeight, picture, true));
    seeds.Add("ImageFile", "pngpalette", PngPalette());
    seeds.Add("ImageFile", "png-chunk-past-end", PngChunkPastTheEnd());
    seeds.Add("ImageFile", "jpeg", testsupport::EncodeJpeg(kWidth, kHeight, picture));
    seeds.Add("ImageFile", "dds565", Dds16());
    seeds.Add("ImageFile", "ddsargb", Dds32());
    seeds.Add("ImageFile", "ddsdxt1", DdsDxt1());
    seeds.Add("ImageFile", "ddsdxt5", DdsDxt5());
    // Found by fuzzing: a run-length TGA of 1280 x 8351 pixels in 6 bytes, which the decoder
    // spent seconds filling before the header check counted the packets it needs.
    seeds.Add("ImageFile", "tga-rle-millions-of-pixels",
              testsupport::Join({TgaHeader(0, 10, 0, 0, 1280, 8351, 24, 0x20),
                                 testsupport::SeedBytes{0x81, 0x00, 0x00, 0x00, 0x06, 0xC8}}));
    // Found by fuzzing: a 5 x 3 RGB PNG whose compressed data is damaged; the image library's
    // picture was not given back on that failure.
    seeds.Add(
        "ImageFile", "png-damaged-data",
        testsupport::FromBase64("iVBORw0KGgoAAAANSUhEUgAAAAUAAAADCAIAAADUVFKvAAAANElEQVR4nA3HMQEAIAwDwZfDXAVIiIiKQEnm"
                                "yKkcJMBtBxwkwG0HUNBgmB9EabVknVEgVNSJcyc9POG0OgAAAABJRU5ErkJggg=="));
}

}  // namespace

int main(int argc, char** argv) { return testsupport::RunSeedGenerator(argc, argv, Write); }
