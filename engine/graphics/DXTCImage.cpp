/*
 * Parses a DDS header straight from a caller's buffer and records, for each level, a pointer into
 * that buffer and the level's byte count, so the buffer must outlive any use of those pointers.
 * Level sizes come from block counts: each level halves the sides, rounds up to whole 4x4 blocks
 * and multiplies by the format's block bytes. LoadHeaderFromMemory must succeed before CopyLevel
 * copies rows of blocks into a pitched destination. Every failure path calls Reset, so a refused
 * file leaves no located levels.
 */
#include "engine/graphics/DXTCImage.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/base/Log.h"
#include "platform/os/ByteReader.h"

namespace {

constexpr size_t kFourCCOffset = 84;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    // Packs the first character into the low byte, matching how LoadLE32 reads the four bytes of
    // the file's fourcc field.
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

uint32_t FormatFromFourCC(uint32_t fourCC) {
    if (fourCC == 0) return CDXTCImage::FORMAT_NONE;
    // Builds "DXT1" to "DXT5" in turn; the loop counter doubles as the format code, matching the
    // enum.
    for (uint32_t n = 1; n <= 5; ++n) {
        if (fourCC == FourCC('D', 'X', 'T', static_cast<char>('0' + n))) return n;
    }
    return CDXTCImage::FORMAT_OTHER;
}

bool IsUploadedFormat(uint32_t format) {
    return format == CDXTCImage::FORMAT_DXT1 || format == CDXTCImage::FORMAT_DXT3 || format == CDXTCImage::FORMAT_DXT5;
}

uint32_t BlockBytes(uint32_t format) { return format == CDXTCImage::FORMAT_DXT1 ? 8 : 16; }

uint32_t BlocksAcross(uint32_t side, uint32_t level) {
    // The shift is capped at 31 because shifting a 32-bit value by 32 or more is undefined; a side
    // that shifts to 0 still counts as one texel. Example: side 10 gives 5 texels at level 1, so 2
    // blocks; at level 5 it gives 1 texel, so 1 block.
    const uint32_t texels = std::max<uint32_t>(1, side >> std::min<uint32_t>(level, 31));
    return (texels + 3) / 4;
}

uint32_t FullChainLevels(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    // Counts halvings until the longer side reaches 1. Example: 300 passes 300, 150, 75, 37, 18,
    // 9, 4, 2, so 9 levels.
    for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
    return levels;
}

}  // namespace

bool CDXTCImage::HasCompressedFourCC(const void* data, size_t size) {
    // 88 bytes are needed to read the fourcc at bytes 84 to 87.
    if (!data || size < kFourCCOffset + 4) return false;
    return IsUploadedFormat(FormatFromFourCC(LoadLE32(static_cast<const uint8_t*>(data) + kFourCCOffset)));
}

size_t CDXTCImage::ComputeLevelSize(uint32_t format, uint32_t width, uint32_t height, uint32_t level) {
    return static_cast<size_t>(BlocksAcross(width, level)) * BlocksAcross(height, level) * BlockBytes(format);
}

void CDXTCImage::Reset() {
    std::fill(std::begin(m_levels), std::end(m_levels), nullptr);
    std::fill(std::begin(m_levelSizes), std::end(m_levelSizes), 0);
    m_format = FORMAT_NONE;
    m_linearSize = 0;
    m_levelCount = 0;
    m_flags = 0;
    m_width = 0;
    m_height = 0;
    m_pixelFormat = SPixelFormat{};
}

bool CDXTCImage::LoadHeaderFromMemory(const void* data, size_t size) {
    Reset();
    if (!HasCompressedFourCC(data, size)) return false;
    if (size < HEADER_SIZE) {
        TraceError("CDXTCImage::LoadHeaderFromMemory: %zu bytes are too few for a header", size);
        return false;
    }

    // The magic is not compared: the fourcc alone says what the file is.
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Starts after the 4-byte magic; the reads and the 44-byte skip place the fourcc at byte 84,
    // the offset HasCompressedFourCC checked.
    CByteReader header(bytes + 4, HEADER_SIZE - 4);
    uint32_t headerSize = 0, depth = 0, mipMapCount = 0;
    header.ReadU32(headerSize);
    header.ReadU32(m_flags);
    header.ReadU32(m_height);
    header.ReadU32(m_width);
    header.ReadU32(m_linearSize);
    header.ReadU32(depth);
    header.ReadU32(mipMapCount);
    header.Skip(44);
    header.ReadU32(m_pixelFormat.size);
    header.ReadU32(m_pixelFormat.flags);
    header.ReadU32(m_pixelFormat.fourCC);
    header.ReadU32(m_pixelFormat.rgbBitCount);
    header.ReadU32(m_pixelFormat.redMask);
    header.ReadU32(m_pixelFormat.greenMask);
    header.ReadU32(m_pixelFormat.blueMask);
    header.ReadU32(m_pixelFormat.alphaMask);
    // HasCompressedFourCC passed, so this is DXT1, DXT3 or DXT5.
    m_format = FormatFromFourCC(m_pixelFormat.fourCC);

    if (m_width == 0 || m_height == 0 || m_width > MAX_SIDE || m_height > MAX_SIDE) {
        TraceError("CDXTCImage::LoadHeaderFromMemory: a size of %ux%u is refused", m_width, m_height);
        Reset();
        return false;
    }

    // A file with a pitch, or without a mip map count, has its top level only.
    uint32_t levels = 1;
    if (!(m_flags & DDSD_PITCH) && (m_flags & DDSD_MIPMAPCOUNT)) {
        // Example: a 256x256 file claiming 20 levels is clamped to 12, then to the 9 a full chain
        // has.
        levels = std::clamp<uint32_t>(mipMapCount, 1, MAX_LEVELS);
        levels = std::min(levels, FullChainLevels(m_width, m_height));
    }

    size_t offset = HEADER_SIZE;
    for (uint32_t level = 0; level < levels; ++level) {
        const size_t levelSize = ComputeLevelSize(m_format, m_width, m_height, level);
        // offset starts at 128, no more than size, and grows only by sizes that fit, so the
        // subtraction cannot wrap. Example: a 256x256 DXT1 top level needs 64*64*8 = 32768 bytes.
        if (size - offset < levelSize) {
            TraceError("CDXTCImage::LoadHeaderFromMemory: level %u of %u needs %zu bytes at %zu, the file has %zu",
                       level, levels, levelSize, offset, size);
            Reset();
            return false;
        }
        m_levels[level] = bytes + offset;
        m_levelSizes[level] = levelSize;
        offset += levelSize;
    }
    m_levelCount = levels;
    return true;
}

bool CDXTCImage::CopyLevel(uint32_t level, void* destination, int32_t pitch, uint32_t width, uint32_t height) const {
    if (level >= m_levelCount || !m_levels[level] || !destination) return false;
    const size_t blockBytes = BlockBytes(m_format);
    const uint32_t sourceAcross = BlocksAcross(m_width, level);
    const uint32_t sourceDown = BlocksAcross(m_height, level);
    // Block counts are clamped to the destination's, and a width or height of 0 still counts as
    // one block. Example: a source level 64 blocks across copied into a 32-texel-wide destination
    // copies the first 8 blocks of each row.
    const uint32_t across = std::min(sourceAcross, BlocksAcross(width, 0));
    const uint32_t down = std::min(sourceDown, BlocksAcross(height, 0));
    const size_t rowBytes = static_cast<size_t>(across) * blockBytes;
    if (pitch < 0 || static_cast<size_t>(pitch) < rowBytes) return false;

    const uint8_t* from = m_levels[level];
    uint8_t* to = static_cast<uint8_t*>(destination);
    for (uint32_t row = 0; row < down; ++row) {
        // Source rows lie packed, sourceAcross blocks apart; destination rows lie `pitch` bytes
        // apart; only rowBytes of each row is copied.
        std::memcpy(to + static_cast<size_t>(row) * static_cast<size_t>(pitch),
                    from + static_cast<size_t>(row) * sourceAcross * blockBytes, rowBytes);
    }
    return true;
}
