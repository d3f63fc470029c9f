/*
 * Encodes PNG files by hand, with no compression library: pixel rows, each led by a filter byte of
 * 0, are wrapped in a zlib stream of stored deflate blocks, and every chunk is written as length,
 * type, data and CRC-32. EncodePng and EncodePalettePng build the whole file in memory, and
 * WritePng writes EncodePng's bytes to disk. Since nothing is compressed, the file grows with the
 * picture's raw size.
 */
#include "tests/support/PngWriter.h"

#include <algorithm>
#include <fstream>

namespace testsupport {

namespace {

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320; the mask 0u - (crc & 1u) is all ones
// when the low bit is set and zero otherwise, so there is no branch. The caller inverts the
// result.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFFu) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The CRC covers the four type bytes and the data but not the length, which is why start is taken
// after the length is written.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

// A zlib stream of stored blocks, then the Adler-32 of the raw bytes.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& raw) {
    // zlib header for deflate with a 32 KiB window; 0x7801 = 30721 = 31 x 991, so the header check
    // the format requires holds.
    std::vector<uint8_t> zlib = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    // A stored block holds at most 65535 bytes, so 70000 raw bytes become blocks of 65535 and
    // 4465. The offset == 0 test lets empty input still produce one empty final block.
    for (size_t offset = 0; offset < raw.size() || offset == 0;) {
        const size_t size = std::min<size_t>(raw.size() - offset, 65535);
        const bool last = offset + size == raw.size();
        // Block header byte: bit 0 marks the final block and the type bits 00 mean stored; LEN and
        // its one's complement NLEN follow, low byte first.
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<uint8_t>(size));
        zlib.push_back(static_cast<uint8_t>(size >> 8));
        zlib.push_back(static_cast<uint8_t>(~size));
        zlib.push_back(static_cast<uint8_t>(~size >> 8));
        for (size_t i = offset; i < offset + size; ++i) {
            zlib.push_back(raw[i]);
            a = (a + raw[i]) % 65521;
            b = (b + a) % 65521;
        }
        offset += size;
        if (last) break;
    }
    // The Adler-32 is computed over the raw bytes, not the block headers, and is written
    // big-endian after the last block.
    PutBig32(zlib, (b << 16) | a);
    return zlib;
}

// The header chunk's data: 8 bits a sample of the colour type, deflate, no filter, no interlace.
std::vector<uint8_t> Header(uint32_t width, uint32_t height, uint8_t colourType) {
    std::vector<uint8_t> header;
    PutBig32(header, width);
    PutBig32(header, height);
    // Bit depth 8, then compression, filter and interlace methods, all 0.
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    return header;
}

const std::vector<uint8_t> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, bool withAlpha) {
    // An empty result means refusal; a zero width or height is refused as well as a count
    // mismatch.
    if (width == 0 || height == 0 || pixels.size() != static_cast<size_t>(width) * height) return {};
    std::vector<uint8_t> raw;
    // Room for the largest case, four bytes a pixel plus one filter byte a row: 2 x 3 pixels
    // reserve (8 + 1) x 3 = 27 bytes.
    raw.reserve((static_cast<size_t>(width) * 4 + 1) * height);
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t argb = pixels[static_cast<size_t>(y) * width + x];
            raw.push_back(static_cast<uint8_t>(argb >> 16));
            raw.push_back(static_cast<uint8_t>(argb >> 8));
            raw.push_back(static_cast<uint8_t>(argb));
            if (withAlpha) raw.push_back(static_cast<uint8_t>(argb >> 24));
        }
    }
    std::vector<uint8_t> file = kSignature;
    // PNG colour type 6 is RGBA and 2 is RGB, matching the three or four bytes each pixel was
    // given above.
    PutChunk(file, "IHDR", Header(width, height, withAlpha ? 6 : 2));
    PutChunk(file, "IDAT", StoredZlib(raw));
    PutChunk(file, "IEND", {});
    return file;
}

std::vector<uint8_t> EncodePalettePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                                      const std::vector<uint8_t>& alpha, const std::vector<uint8_t>& indices) {
    // The palette must have between 1 and 256 entries, and alpha may cover only its first entries,
    // as many as alpha has.
    if (width == 0 || height == 0 || indices.size() != static_cast<size_t>(width) * height || palette.empty() ||
        palette.size() > 256 || alpha.size() > palette.size())
        return {};
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), indices.begin() + static_cast<ptrdiff_t>(y) * width,
                   indices.begin() + static_cast<ptrdiff_t>(y + 1) * width);
    }
    std::vector<uint8_t> colours;
    for (uint32_t rgb : palette)
        colours.insert(colours.end(),
                       {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
    std::vector<uint8_t> file = kSignature;
    PutChunk(file, "IHDR", Header(width, height, 3));
    PutChunk(file, "PLTE", colours);
    // PNG places tRNS after PLTE and before IDAT, hence the order of these chunks.
    if (!alpha.empty()) PutChunk(file, "tRNS", alpha);
    PutChunk(file, "IDAT", StoredZlib(raw));
    PutChunk(file, "IEND", {});
    return file;
}

bool WritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
    const std::vector<uint8_t> file = EncodePng(width, height, pixels, false);
    if (file.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // True only when the stream opened and the whole write succeeded.
    return static_cast<bool>(out);
}

}  // namespace testsupport
