#pragma once
// One image of guild marks: 512 x 512 pixels (blue, green, red, alpha bytes), 1,280 marks of
// 16 x 12, cut into 80 blocks of 64 x 48 pixels (rows 0-479; rows 480-511 belong to no block
// and stay as the file holds them). Each block is kept LZO1X-compressed with the CRC-32 of its
// raw bytes, so the mark server can be told which blocks changed and send only those.
//
// Files are TGA images read and written beneath a held program folder, never through a link;
// without a folder nothing touches the disk. Files over 4 MiB are refused unread.
#include <cstdint>
#include <string>
#include <vector>

namespace os {
class HeldFolder;
}

struct SGuildMarkBlock {
    static constexpr uint32_t WIDTH = 64;
    static constexpr uint32_t HEIGHT = 48;
    static constexpr uint32_t SIZE = WIDTH * HEIGHT * 4;  // raw bytes
    // The LZO1X worst case for SIZE input bytes.
    static constexpr uint32_t MAX_COMP_SIZE = SIZE + SIZE / 16 + 64 + 3;

    uint8_t compBuf[MAX_COMP_SIZE + 1] = {};
    uint32_t compSize = 0;
    uint32_t crc = 0;

    // Compresses the SIZE raw bytes with LZO1X-999 and takes their CRC-32.
    void Compress(const uint8_t* pixels);
    // A size over MAX_COMP_SIZE changes nothing.
    void CopyFrom(const uint8_t* compressed, uint32_t size, uint32_t crc);
};

class CGuildMarkImage {
public:
    static constexpr uint32_t WIDTH = 512;
    static constexpr uint32_t HEIGHT = 512;
    static constexpr uint32_t BLOCK_COLUMN_COUNT = WIDTH / SGuildMarkBlock::WIDTH;  // 8
    static constexpr uint32_t BLOCK_ROW_COUNT = 10;
    static constexpr uint32_t BLOCK_TOTAL_COUNT = BLOCK_COLUMN_COUNT * BLOCK_ROW_COUNT;
    static constexpr uint32_t MARK_WIDTH = 16;
    static constexpr uint32_t MARK_HEIGHT = 12;
    static constexpr uint32_t MARK_COLUMN_COUNT = WIDTH / MARK_WIDTH;  // 32
    static constexpr uint32_t MARK_ROW_COUNT = 40;
    static constexpr uint32_t MARK_TOTAL_COUNT = MARK_COLUMN_COUNT * MARK_ROW_COUNT;
    static constexpr uint64_t MAX_FILE_SIZE = 4u << 20;

    CGuildMarkImage();
    virtual ~CGuildMarkImage() = default;
    CGuildMarkImage(const CGuildMarkImage&) = delete;
    CGuildMarkImage& operator=(const CGuildMarkImage&) = delete;

    // Reads the file (path relative to the folder); a missing or unreadable one is first
    // replaced by a blank file. False, with the image blank in memory, when no 512 x 512 image
    // can be had; a file of another size is left as it is.
    bool Load(const os::HeldFolder* folder, const std::string& path);
    // A blank image in memory, saved under the path.
    bool Build(const os::HeldFolder* folder, const std::string& path);
    // Replaces the file with the image as an uncompressed TGA.
    bool Save(const os::HeldFolder* folder, const std::string& path) const;
    // A block from the mark server: refused for an index of 80 or more, a size over
    // MAX_COMP_SIZE, or data that does not decompress to exactly one block.
    bool CopyBlockFromCompressedData(uint32_t blockIndex, const void* data, uint32_t size);
    void GetBlockCRCList(uint32_t* crcList) const;

    const std::vector<uint8_t>& GetPixels() const { return m_pixels; }
    const SGuildMarkBlock& GetBlock(uint32_t blockIndex) const { return m_blocks[blockIndex]; }

    enum class EFileImage { NoImage, WrongSize, Taken };
    // Takes the image of file bytes (the path is for the log) and builds the blocks; an image of
    // another size than 512 x 512 is logged. What is no image here leaves the image blank.
    EFileImage SetImageFromFile(const void* data, size_t size, const std::string& path);

private:
    bool ReadFile(const os::HeldFolder* folder, const std::string& path, std::vector<uint8_t>& bytes) const;
    void MakeBlank();
    void BuildAllBlocks();
    void PutBlockPixels(uint32_t x, uint32_t y, const uint8_t* pixels);
    void GetBlockPixels(uint32_t x, uint32_t y, uint8_t* pixels) const;

    std::vector<SGuildMarkBlock> m_blocks;
    std::vector<uint8_t> m_pixels;  // WIDTH x HEIGHT x 4, top row first
};
