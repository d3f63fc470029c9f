// Compressed DDS files of the packs: the header reader, then the upload of the levels it
// located into textures on the recording device, as a card with compressed textures, a card
// short of texture memory and a card without compressed textures get them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/fuzz/QuietLog.h"
#include "engine/graphics/DXTCImage.h"
#include "engine/graphics/GraphicImageTexture.h"
#include "platform/d3d8/RecordingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    CDXTCImage image;
    if (!image.LoadHeaderFromMemory(data, size)) return 0;
    const uint32_t levels = image.GetLevelCount();
    if (levels < 1 || levels > CDXTCImage::MAX_LEVELS) __builtin_trap();
    size_t total = CDXTCImage::HEADER_SIZE;
    for (uint32_t level = 0; level < levels; ++level) total += image.GetLevelSize(level);
    if (total > size) __builtin_trap();

    // Each level into a destination of exactly its size, and into a smaller one.
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t width = image.GetWidth() >> level ? image.GetWidth() >> level : 1;
        const uint32_t height = image.GetHeight() >> level ? image.GetHeight() >> level : 1;
        const size_t blockBytes = image.GetFormat() == CDXTCImage::FORMAT_DXT1 ? 8 : 16;
        const int32_t pitch = static_cast<int32_t>((width + 3) / 4 * blockBytes);
        std::vector<uint8_t> exact(image.GetLevelSize(level));
        if (!image.CopyLevel(level, exact.data(), pitch, width, height)) __builtin_trap();
        std::vector<uint8_t> smaller(blockBytes);
        image.CopyLevel(level, smaller.data(), static_cast<int32_t>(blockBytes), 4, 4);
    }

    static RecordingDevice* device = RecordingDevice::Create();
    CGraphicBase::Device = device;
    for (int card = 0; card < 3; ++card) {
        CGraphicBase::IsDXTSupported = card != 2;
        CGraphicBase::IsLowTextureMemory = card == 1;
        // Decoding on the processor is slow for large files; it runs on the smaller ones.
        if (card == 2 && static_cast<uint64_t>(image.GetWidth()) * image.GetHeight() > (uint64_t{1} << 20)) break;
        CGraphicImageTexture texture;
        texture.CreateFromMemoryFile(static_cast<uint32_t>(size), data, D3DFMT_UNKNOWN, 3);
        device->ClearCalls();
    }
    CGraphicBase::IsDXTSupported = true;
    CGraphicBase::IsLowTextureMemory = false;
    return 0;
}
