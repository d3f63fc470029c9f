#pragma once
// The D3DX 8 texture functions the engine uses: empty textures, textures from image files held
// in memory (BMP, JPEG, TGA, PNG, DDS, recognised by their content) and surface-to-surface
// copies with format conversion and scaling.
// Keeps: names, argument order, D3DX_DEFAULT's meanings, the filter codes (NONE and POINT take
//   the nearest texel, the others average what a texel covers), the colour key (an ARGB word
//   compared whole; matching pixels become transparent black), the file's own description in
//   D3DXIMAGE_INFO, D3DXERR_INVALIDDATA for bytes that are no image.
// Does not keep: sizes rounded up to powers of two (a texture keeps its image's size), palette
//   textures (8-bit images become 32-bit), dithering, mirrored filtering, compressing into DXT
//   (a DXT destination is refused), cube and volume textures, the file-name variants.
#include "platform/d3d8/D3D8.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
// The low byte of a filter code is one of the above; the flags above it are not used.

constexpr HRESULT D3DXERR_INVALIDDATA = MAKE_D3DHRESULT(2905);

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// A texture of the device. Sizes of 0 become 1 and D3DX_DEFAULT 256; sizes beyond the
// device's largest texture are clamped; levels of 0 or D3DX_DEFAULT make a full chain, more
// than a full chain are cut to one; D3DFMT_UNKNOWN (or D3DX_DEFAULT) means A8R8G8B8.
HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture);

// A texture from an image file in memory. Width and height of 0 or D3DX_DEFAULT keep the
// image's size (clamped to the device's largest texture); another size scales the image with
// `filter`. Levels of 0 or D3DX_DEFAULT make a full chain, each level made from the one above
// with `mipFilter` (D3DX_DEFAULT means BOX). D3DFMT_UNKNOWN gives A8R8G8B8 for images with
// alpha and X8R8G8B8 for the others. A colour key of 0 keys nothing. `info` (may be null)
// receives the file's own size, level count and format; `palette` is not used.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY* palette, IDirect3DTexture8** texture);

// Copies a rectangle of one surface (null: all of it) into a rectangle of another, converting
// the format, keying out `colorKey` (0: nothing) and scaling with `filter` when the sizes
// differ (D3DX_DEFAULT means TRIANGLE). Reads every format of PixelCodec.h; writes the
// uncompressed ones. Palettes are not used.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* destination, const PALETTEENTRY* destinationPalette,
                                   const RECT* destinationRect, IDirect3DSurface8* source,
                                   const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                                   D3DCOLOR colorKey);
