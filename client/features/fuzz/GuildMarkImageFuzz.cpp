// Guild-mark data from the disk and from the mark server. The first byte's bit 0 picks the form:
// clear, the rest is an image file taken as a mark image; set, the next byte picks a block index
// (0-80, 80 refused) and the rest is that block's compressed data. Whatever is refused must
// leave the image as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/features/GuildMarkImage.h"
#include "engine/base/LZObject.h"
#include "engine/base/fuzz/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    if (size == 0) return 0;
    static CLZO* const lzo = new CLZO;  // the work memory, kept for the process
    (void)lzo;
    static CGuildMarkImage* const image = new CGuildMarkImage;

    if ((data[0] & 1) == 0) {
        image->SetImageFromFile(data + 1, size - 1, "mark/fuzz_0.tga");
        if (image->GetPixels().size() != size_t{CGuildMarkImage::WIDTH} * CGuildMarkImage::HEIGHT * 4) __builtin_trap();
        return 0;
    }
    if (size < 2) return 0;
    const uint32_t block = data[1] % (CGuildMarkImage::BLOCK_TOTAL_COUNT + 1);
    std::vector<uint32_t> before(CGuildMarkImage::BLOCK_TOTAL_COUNT);
    image->GetBlockCRCList(before.data());
    // The data in a buffer of its own size, so a read past it is caught.
    const std::vector<uint8_t> bytes(data + 2, data + size);
    if (!image->CopyBlockFromCompressedData(block, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        std::vector<uint32_t> after(CGuildMarkImage::BLOCK_TOTAL_COUNT);
        image->GetBlockCRCList(after.data());
        if (after != before) __builtin_trap();
    }
    return 0;
}
