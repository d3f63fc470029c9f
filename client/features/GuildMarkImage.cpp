/*
 * Keeps a guild mark image as WIDTH × HEIGHT pixels of 4 bytes, and splits it into blocks, each
 * kept LZO-compressed with the CRC32 of its raw pixels. Whole-image changes (blank, file) rewrite
 * the pixels, then recompress every block, so the CRC list matches the pixels. A block received in
 * compressed form replaces its pixels and stores the bytes as given. Files are read and written
 * through a held folder, as TGA when saved.
 */
#include "client/features/GuildMarkImage.h"

#include <cstring>

#include "engine/base/Hash.h"
#include "engine/base/LZObject.h"
#include "engine/base/Log.h"
#include "platform/d3d8/ImageFile.h"
#include "platform/os/HeldFolder.h"

namespace {

constexpr uint32_t kRowBytes = CGuildMarkImage::WIDTH * 4;
constexpr uint32_t kBlockRowBytes = SGuildMarkBlock::WIDTH * 4;

// The pixel (x, y) of a block index's rectangle.
uint32_t BlockX(uint32_t blockIndex) {
    // Blocks are numbered row by row: index BLOCK_COLUMN_COUNT + 1 is column 1 of row 1, one block
    // width and height from the corner.
    return blockIndex % CGuildMarkImage::BLOCK_COLUMN_COUNT * SGuildMarkBlock::WIDTH;
}
uint32_t BlockY(uint32_t blockIndex) {
    return blockIndex / CGuildMarkImage::BLOCK_COLUMN_COUNT * SGuildMarkBlock::HEIGHT;
}

}  // namespace

void SGuildMarkBlock::Compress(const uint8_t* pixels) {
    // size carries the buffer's capacity in and the compressed length out.
    uint32_t size = MAX_COMP_SIZE;
    CLZO* lzo = CLZO::InstancePtr();
    if (!lzo || !lzo->Compress(pixels, SIZE, compBuf, size)) {
        TraceError("SGuildMarkBlock::Compress: Error! %u > %u", SIZE, MAX_COMP_SIZE);
        // On failure compSize is 0 and the old CRC stays.
        compSize = 0;
        return;
    }
    compSize = size;
    // The CRC is of the raw pixels, matching the CRC CopyBlockFromCompressedData takes after
    // decoding.
    crc = GetCRC32(pixels, SIZE);
}

void SGuildMarkBlock::CopyFrom(const uint8_t* compressed, uint32_t size, uint32_t newCrc) {
    // Oversized data is ignored, and the block keeps its old contents.
    if (size > MAX_COMP_SIZE) return;
    std::memcpy(compBuf, compressed, size);
    compSize = size;
    crc = newCrc;
}

// Pixels start at zero, and the blocks stay unbuilt until MakeBlank or a file image runs
// BuildAllBlocks.
CGuildMarkImage::CGuildMarkImage() : m_blocks(BLOCK_TOTAL_COUNT), m_pixels(size_t{WIDTH} * HEIGHT * 4, 0) {}

void CGuildMarkImage::MakeBlank() {
    m_pixels.assign(size_t{WIDTH} * HEIGHT * 4, 0);
    BuildAllBlocks();
}

CGuildMarkImage::EFileImage CGuildMarkImage::SetImageFromFile(const void* data, size_t size, const std::string& path) {
    DecodedImage image;
    std::string why;
    if (!DecodeImageFile(data, size, &image, &why)) {
        MakeBlank();
        return EFileImage::NoImage;
    }
    if (image.width != WIDTH || image.height != HEIGHT) {
        // Width is checked first, so an image wrong in both sizes reports only the width.
        if (image.width != WIDTH)
            TraceError("CGuildMarkImage: %s width must be %u", path.c_str(), WIDTH);
        else
            TraceError("CGuildMarkImage: %s height must be %u", path.c_str(), HEIGHT);
        MakeBlank();
        return EFileImage::WrongSize;
    }
    // The size check above means the decoded pixels fill m_pixels exactly. Each ARGB value is
    // stored low byte first: blue, green, red, alpha.
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t argb = image.pixels[i];
        m_pixels[i * 4] = static_cast<uint8_t>(argb);
        m_pixels[i * 4 + 1] = static_cast<uint8_t>(argb >> 8);
        m_pixels[i * 4 + 2] = static_cast<uint8_t>(argb >> 16);
        m_pixels[i * 4 + 3] = static_cast<uint8_t>(argb >> 24);
    }
    BuildAllBlocks();
    return EFileImage::Taken;
}

bool CGuildMarkImage::ReadFile(const os::HeldFolder* folder, const std::string& path,
                               std::vector<uint8_t>& bytes) const {
    os::File file;
    uint64_t size = 0;
    // An empty file, or one over MAX_FILE_SIZE, counts as unreadable.
    if (!folder || !folder->OpenFile(path, file) || !file.GetSize(size) || size == 0 || size > MAX_FILE_SIZE)
        return false;
    bytes.resize(static_cast<size_t>(size));
    return file.ReadAt(bytes.data(), bytes.size(), 0);
}

bool CGuildMarkImage::Load(const os::HeldFolder* folder, const std::string& path) {
    std::vector<uint8_t> bytes;
    EFileImage result =
        ReadFile(folder, path, bytes) ? SetImageFromFile(bytes.data(), bytes.size(), path) : EFileImage::NoImage;
    // A missing or undecodable file is replaced with a blank one, which is then read back so the
    // blocks come from it. A wrong-sized image is not replaced.
    if (result == EFileImage::NoImage) {
        Build(folder, path);
        result =
            ReadFile(folder, path, bytes) ? SetImageFromFile(bytes.data(), bytes.size(), path) : EFileImage::NoImage;
        if (result == EFileImage::NoImage) {
            TraceError("CGuildMarkImage: cannot open file for writing %s", path.c_str());
            MakeBlank();
        }
    }
    // An image of another size stays blank in memory; its file changes only with the next save.
    return result == EFileImage::Taken;
}

bool CGuildMarkImage::Build(const os::HeldFolder* folder, const std::string& path) {
    // Only the pixels are zeroed here; the blocks are rebuilt when Load reads the written file
    // back.
    m_pixels.assign(size_t{WIDTH} * HEIGHT * 4, 0);
    return Save(folder, path);
}

bool CGuildMarkImage::Save(const os::HeldFolder* folder, const std::string& path) const {
    if (!folder) return false;
    std::vector<uint8_t> file;
    std::string why;
    if (!EncodeTgaFile(WIDTH, HEIGHT, m_pixels.data(), &file, &why)) return false;
    return folder->WriteFile(path, file.data(), file.size());
}

void CGuildMarkImage::BuildAllBlocks() {
    uint8_t pixels[SGuildMarkBlock::SIZE];
    for (uint32_t block = 0; block < BLOCK_TOTAL_COUNT; ++block) {
        GetBlockPixels(BlockX(block), BlockY(block), pixels);
        m_blocks[block].Compress(pixels);
    }
}

bool CGuildMarkImage::CopyBlockFromCompressedData(uint32_t blockIndex, const void* data, uint32_t size) {
    if (blockIndex >= BLOCK_TOTAL_COUNT) return false;
    if (!data || size > SGuildMarkBlock::MAX_COMP_SIZE) {
        TraceError("CGuildMarkImage::CopyBlockFromCompressedData: compressed size %u over %u", size,
                   SGuildMarkBlock::MAX_COMP_SIZE);
        return false;
    }
    uint8_t pixels[SGuildMarkBlock::SIZE];
    // decoded carries the buffer's capacity in and the decoded length out.
    uint32_t decoded = SGuildMarkBlock::SIZE;
    if (!CLZO::DecompressRaw(data, size, pixels, decoded)) {
        TraceError("CGuildMarkImage::CopyBlockFromCompressedData: cannot decompress, compressed size = %u", size);
        return false;
    }
    // Output shorter than a whole block is refused, so a block's pixels are replaced only whole.
    if (decoded != SGuildMarkBlock::SIZE) {
        TraceError("CGuildMarkImage::CopyBlockFromCompressedData: image corrupted, decompressed size = %u", decoded);
        return false;
    }
    PutBlockPixels(BlockX(blockIndex), BlockY(blockIndex), pixels);
    // The received bytes are kept as given, not recompressed, with the CRC of their decoded
    // pixels.
    m_blocks[blockIndex].CopyFrom(static_cast<const uint8_t*>(data), size, GetCRC32(pixels, SGuildMarkBlock::SIZE));
    return true;
}

void CGuildMarkImage::GetBlockCRCList(uint32_t* crcList) const {
    // crcList must hold BLOCK_TOTAL_COUNT entries.
    for (uint32_t block = 0; block < BLOCK_TOTAL_COUNT; ++block) crcList[block] = m_blocks[block].crc;
}

void CGuildMarkImage::PutBlockPixels(uint32_t x, uint32_t y, const uint8_t* pixels) {
    // Each block row is copied to its place in the full image, one image row (kRowBytes) further
    // down per row.
    for (uint32_t row = 0; row < SGuildMarkBlock::HEIGHT; ++row)
        std::memcpy(&m_pixels[(y + row) * kRowBytes + x * 4], pixels + row * kBlockRowBytes, kBlockRowBytes);
}

void CGuildMarkImage::GetBlockPixels(uint32_t x, uint32_t y, uint8_t* pixels) const {
    for (uint32_t row = 0; row < SGuildMarkBlock::HEIGHT; ++row)
        std::memcpy(pixels + row * kBlockRowBytes, &m_pixels[(y + row) * kRowBytes + x * 4], kBlockRowBytes);
}
