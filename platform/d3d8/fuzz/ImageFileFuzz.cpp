// Image files given to the D3DX loader (images of the packs): decoded, keyed, scaled into the
// mip chain of a texture on the recording device.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3d8/D3DX8Tex.h"
#include "platform/d3d8/ImageFile.h"
#include "platform/d3d8/RecordingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedImage image;
    std::string why;
    if (DecodeImageFile(data, size, &image, &why) &&
        (image.pixels.size() != static_cast<size_t>(image.width) * image.height || image.width > kMaxImageSide ||
         image.height > kMaxImageSide))
        __builtin_trap();

    // A few header bytes can announce an image of millions of pixels, which decodes correctly
    // but slowly; the texture steps run on the smaller ones, so the fuzzer keeps its pace.
    if (image.pixels.size() > (size_t{1} << 20)) return 0;
    static RecordingDevice* device = RecordingDevice::Create();
    IDirect3DTexture8* texture = nullptr;
    D3DXIMAGE_INFO info{};
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(
            device, data, static_cast<UINT>(size), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
            D3DPOOL_MANAGED, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0xFFFF00FF, &info, nullptr, &texture)))
        texture->Release();
    device->ClearCalls();
    return 0;
}
