#pragma once
// The reader of compressed DDS files (DXT1, DXT3, DXT5): it reads the 128-byte header and
// locates each level's blocks inside the caller's buffer, so the texture loader can copy them
// straight into the device's levels. Every level's size follows from width, height and
// format; a buffer that does not hold every level it locates is refused. Files of other kinds
// (DXT2, DXT4, uncompressed, other fourccs, no DDS at all) are left to the general image reader.
#include <cstddef>
#include <cstdint>

class CDXTCImage {
public:
    static constexpr size_t HEADER_SIZE = 128;
    static constexpr uint32_t MAX_LEVELS = 12;
    // Files wider or taller than this are refused.
    static constexpr uint32_t MAX_SIDE = 16384;

    // Header flags that decide which levels are located.
    static constexpr uint32_t DDSD_PITCH = 0x8;
    static constexpr uint32_t DDSD_MIPMAPCOUNT = 0x20000;

    // The format code: the fourcc "DXT1" to "DXT5" gives 1 to 5, no fourcc 0, any other 6.
    enum EFormat : uint32_t {
        FORMAT_NONE = 0,
        FORMAT_DXT1 = 1,
        FORMAT_DXT2 = 2,
        FORMAT_DXT3 = 3,
        FORMAT_DXT4 = 4,
        FORMAT_DXT5 = 5,
        FORMAT_OTHER = 6,
    };

    struct SPixelFormat {
        uint32_t size = 0;
        uint32_t flags = 0;
        uint32_t fourCC = 0;
        uint32_t rgbBitCount = 0;
        uint32_t redMask = 0;
        uint32_t greenMask = 0;
        uint32_t blueMask = 0;
        uint32_t alphaMask = 0;
    };

    CDXTCImage() = default;
    virtual ~CDXTCImage() = default;

    // True for a buffer whose fourcc field (bytes 84 to 87) reads "DXT1", "DXT3" or "DXT5",
    // whatever the rest holds: such a buffer is this reader's to accept or refuse.
    static bool HasCompressedFourCC(const void* data, size_t size);

    // Reads the header and locates the levels. False for a file of another kind (no line) and
    // for a compressed file that is damaged: too short for its header or its levels, or of a
    // size of 0 or above MAX_SIDE (one line). The level pointers point into `data`.
    // Levels: the header's mip map count clamped to 1..12 and to a full chain; only the top
    // level when the header has a pitch or no mip map count.
    bool LoadHeaderFromMemory(const void* data, size_t size);

    // Copies a located level into a locked texture level of `width` x `height` texels whose
    // rows of blocks lie `pitch` bytes apart. Never writes more than such a level holds; a
    // smaller level takes the top-left blocks. False for a level that was not located.
    bool CopyLevel(uint32_t level, void* destination, int32_t pitch, uint32_t width, uint32_t height) const;

    uint32_t GetFormat() const { return m_format; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetLevelCount() const { return m_levelCount; }
    uint32_t GetFlags() const { return m_flags; }
    // The header's own top-level byte count, as written in the file (not used for sizes).
    uint32_t GetLinearSize() const { return m_linearSize; }
    const SPixelFormat& GetPixelFormat() const { return m_pixelFormat; }
    // Bytes of a located level; 0 for others.
    size_t GetLevelSize(uint32_t level) const { return level < m_levelCount ? m_levelSizes[level] : 0; }

    // Bytes of level `level` of a width x height DXT image (8 per block for DXT1, 16 for the others).
    static size_t ComputeLevelSize(uint32_t format, uint32_t width, uint32_t height, uint32_t level);

private:
    void Reset();

    const uint8_t* m_levels[MAX_LEVELS] = {};
    size_t m_levelSizes[MAX_LEVELS] = {};
    uint32_t m_format = FORMAT_NONE;
    uint32_t m_linearSize = 0;
    uint32_t m_levelCount = 0;
    uint32_t m_flags = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    SPixelFormat m_pixelFormat;
};
