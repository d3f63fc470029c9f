/*
 * Implements the D3DX texture helpers on top of the device. Image bytes are decoded to 32-bit ARGB
 * pixels, optionally colour-keyed, scaled in software and then encoded into each locked surface
 * level. Scale uses block averaging for exact halvings and otherwise a separable filter whose
 * per-axis taps come from AxisTaps. Texture creation runs Scale again down the mip chain, making
 * each level from the one before it. Surface-to-surface copies decode the whole source, cut out
 * the rectangle, key it, scale it and write it, so every pair of formats the pixel codec can read
 * and write takes the same path.
 */
#include "platform/d3d8/D3DX8Tex.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/d3d8/D3D8Util.h"
#include "platform/d3d8/ImageFile.h"
#include "platform/d3d8/PixelCodec.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Scaling

struct Tap {
    // Texel position along the source axis; every branch of AxisTaps keeps it below `from`.
    UINT index;
    // Share of this source texel in the destination texel; the weights of one destination texel
    // add up to 1, apart from float rounding.
    float weight;
};

// For each of `to` texels along an axis, the texels of `from` it reads and their weights:
// the nearest one, or (shrinking) those its footprint covers by the part covered, or
// (enlarging) the two around its centre, linearly.
std::vector<std::vector<Tap>> AxisTaps(UINT from, UINT to, bool nearest) {
    // One tap list per destination texel; `scale` is how many source texels one destination texel
    // spans.
    std::vector<std::vector<Tap>> taps(to);
    const double scale = static_cast<double>(from) / to;
    for (UINT i = 0; i < to; ++i) {
        if (nearest) {
            // Samples at the texel centre. For example, from 4 to 3 (scale 4/3) picks source
            // texels 0, 2 and 3.
            taps[i].push_back({std::min(from - 1, static_cast<UINT>((i + 0.5) * scale)), 1.f});
        } else if (scale >= 1.0) {
            const double low = i * scale, high = (i + 1) * scale;
            // Shrinking: every source texel overlapping [low, high) gets a weight equal to its
            // overlap divided by scale. For example, from 3 to 2 (scale 1.5) gives texels 0 and 1
            // weights 2/3 and 1/3, and texels 1 and 2 weights 1/3 and 2/3.
            for (auto j = static_cast<UINT>(low); j < from && j < high; ++j) {
                const double covered = std::min<double>(j + 1, high) - std::max<double>(j, low);
                if (covered > 0) taps[i].push_back({j, static_cast<float>(covered / scale)});
            }
        } else {
            // Enlarging: the destination centre is mapped into source texel space and clamped, so
            // edge texels read only the border texel. For example, from 2 to 4, texel 0 gets
            // weight 1 on source 0, and texel 1 (centre 0.25) gets 0.75 and 0.25.
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(from - 1));
            const auto left = static_cast<UINT>(centre);
            const auto fraction = static_cast<float>(centre - left);
            taps[i].push_back({left, 1.f - fraction});
            if (left + 1 < from) taps[i].push_back({left + 1, fraction});
        }
    }
    return taps;
}

bool IsNearestFilter(DWORD filter) {
    // D3DX_DEFAULT is treated as TRIANGLE, and only the low byte picks the filter, so flag bits
    // above it are ignored.
    const DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : filter & 0xFF;
    return kind == D3DX_FILTER_NONE || kind == D3DX_FILTER_POINT;
}

// Each texel the rounded average of a stepX x stepY block, channel by channel.
std::vector<DWORD> Halve(const std::vector<DWORD>& pixels, UINT width, UINT toWidth, UINT toHeight, UINT stepX,
                         UINT stepY) {
    // Number of texels averaged per result: 4 for a halving on both axes, 2 when one axis keeps
    // its size.
    const DWORD count = stepX * stepY;
    std::vector<DWORD> halved(static_cast<size_t>(toWidth) * toHeight);
    for (UINT y = 0; y < toHeight; ++y) {
        for (UINT x = 0; x < toWidth; ++x) {
            DWORD sum[4] = {};
            for (UINT dy = 0; dy < stepY; ++dy) {
                for (UINT dx = 0; dx < stepX; ++dx) {
                    const DWORD pixel = pixels[static_cast<size_t>(y * stepY + dy) * width + x * stepX + dx];
                    for (int c = 0; c < 4; ++c) sum[c] += (pixel >> (8 * c)) & 0xFF;
                }
            }
            DWORD result = 0;
            // Adding count/2 rounds to the nearest. For example, channel values 10 and 11 over a
            // count of 2 give (21 + 1) / 2 = 11.
            for (int c = 0; c < 4; ++c) result |= ((sum[c] + count / 2) / count) << (8 * c);
            halved[static_cast<size_t>(y) * toWidth + x] = result;
        }
    }
    return halved;
}

// ARGB pixels scaled to another size, each channel filtered on its own.
std::vector<DWORD> Scale(const std::vector<DWORD>& pixels, UINT width, UINT height, UINT toWidth, UINT toHeight,
                         DWORD filter) {
    // An unchanged size returns the pixels as they are, whatever the filter.
    if (width == toWidth && height == toHeight) return pixels;
    const bool nearest = IsNearestFilter(filter);
    // Halving (the usual step down a mip chain) averages whole blocks of texels.
    const UINT stepX = toWidth * 2 == width ? 2 : toWidth == width ? 1 : 0;
    const UINT stepY = toHeight * 2 == height ? 2 : toHeight == height ? 1 : 0;
    // NONE and POINT never average blocks; their halvings go through the taps, which pick one
    // texel each.
    if (!nearest && stepX && stepY) return Halve(pixels, width, toWidth, toHeight, stepX, stepY);
    const auto across = AxisTaps(width, toWidth, nearest);
    const auto down = AxisTaps(height, toHeight, nearest);
    std::vector<DWORD> scaled(static_cast<size_t>(toWidth) * toHeight);
    for (UINT y = 0; y < toHeight; ++y) {
        for (UINT x = 0; x < toWidth; ++x) {
            float sum[4] = {};
            for (const Tap& row : down[y]) {
                for (const Tap& column : across[x]) {
                    const DWORD pixel = pixels[static_cast<size_t>(row.index) * width + column.index];
                    const float weight = row.weight * column.weight;
                    // The weight of a source texel is the product of its row and column weights,
                    // applied to each byte channel separately.
                    for (int c = 0; c < 4; ++c) sum[c] += weight * static_cast<float>((pixel >> (8 * c)) & 0xFF);
                }
            }
            DWORD result = 0;
            for (int c = 0; c < 4; ++c)
                result |= static_cast<DWORD>(std::clamp(std::lround(sum[c]), 0L, 255L)) << (8 * c);
            scaled[static_cast<size_t>(y) * toWidth + x] = result;
        }
    }
    return scaled;
}

void ApplyColorKey(std::vector<DWORD>* pixels, D3DCOLOR key) {
    // A key of 0 keys nothing. Otherwise the whole ARGB word must match, alpha included, and
    // matching pixels become 0, which is transparent black.
    if (key == 0) return;
    for (DWORD& pixel : *pixels)
        if (pixel == key) pixel = 0;
}

bool IsDefaultFormat(D3DFORMAT format) {
    // D3DFMT_UNKNOWN and D3DX_DEFAULT cast to a format both count as asking for the default.
    return format == D3DFMT_UNKNOWN || format == static_cast<D3DFORMAT>(D3DX_DEFAULT);
}

UINT LevelCount(UINT asked, UINT width, UINT height) {
    const UINT full = GetFullMipLevelCount(width, height);
    // 0 and D3DX_DEFAULT ask for the full chain; any other request is cut to at most the full
    // chain.
    return asked == 0 || asked == D3DX_DEFAULT ? full : std::min(asked, full);
}

// The device's largest texture side, or no limit when it does not say.
void LargestTexture(IDirect3DDevice8* device, UINT* width, UINT* height) {
    // Both sides start unlimited, so a failed caps query or a side reported as 0 leaves no limit.
    D3DCAPS8 caps{};
    *width = *height = 0xFFFFFFFFu;
    if (FAILED(device->GetDeviceCaps(&caps))) return;
    if (caps.MaxTextureWidth) *width = caps.MaxTextureWidth;
    if (caps.MaxTextureHeight) *height = caps.MaxTextureHeight;
}

// Writes pixels into a whole level or a rectangle of a surface.
HRESULT WriteSurface(IDirect3DSurface8* surface, const RECT* rect, D3DFORMAT format, const std::vector<DWORD>& pixels,
                     UINT width, UINT height) {
    D3DLOCKED_RECT locked;
    // A null rect locks the whole level. EncodePixels writes width x height pixels at the locked
    // pitch, so `pixels` must hold width * height entries.
    const HRESULT result = surface->LockRect(&locked, rect, 0);
    if (FAILED(result)) return result;
    EncodePixels(format, pixels.data(), width, height, static_cast<BYTE*>(locked.pBits), locked.Pitch);
    return surface->UnlockRect();
}

bool IsInside(const RECT& rect, UINT width, UINT height) {
    // Rejects rectangles that are empty, inverted, start at a negative position or reach past the
    // surface. The casts to UINT come after left and top are known to be non-negative.
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<UINT>(rect.right) <= width && static_cast<UINT>(rect.bottom) <= height;
}

}  // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
    // The output is cleared first so that any failure leaves it null.
    if (texture) *texture = nullptr;
    if (!device || !texture) return D3DERR_INVALIDCALL;
    UINT largestWidth, largestHeight;
    LargestTexture(device, &largestWidth, &largestHeight);
    auto side = [](UINT asked, UINT largest) {
        // D3DX_DEFAULT becomes 256 and 0 becomes 1, then the device limit applies. For example,
        // 4096 on a device with a 2048 limit gives 2048.
        const UINT side = asked == D3DX_DEFAULT ? 256 : asked == 0 ? 1 : asked;
        return std::min(side, largest);
    };
    width = side(width, largestWidth);
    height = side(height, largestHeight);
    if (IsDefaultFormat(format)) format = D3DFMT_A8R8G8B8;
    // Any remaining failure, such as a format the device does not support, is the device's own
    // result.
    return device->CreateTexture(width, height, LevelCount(mipLevels, width, height), usage, format, pool, texture);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY*, IDirect3DTexture8** texture) {
    if (texture) *texture = nullptr;
    // A null output, null or empty data, or a null device is refused before anything is decoded.
    if (!device || !data || size == 0 || !texture) return D3DERR_INVALIDCALL;
    DecodedImage image;
    std::string why;
    // Bytes that do not decode as an image are reported with the decoder's reason and return
    // D3DXERR_INVALIDDATA.
    if (!DecodeImageFile(data, size, &image, &why)) {
        ReportDeviceError("D3DXCreateTextureFromFileInMemoryEx: %s", why.c_str());
        return D3DXERR_INVALIDDATA;
    }
    // `info` receives the file's own description, taken before any resizing.
    if (info) *info = image.info;
    if (IsDefaultFormat(format)) format = image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    // The format is checked before the texture is created, so a format EncodePixels cannot write,
    // such as DXT, creates nothing.
    if (!CanEncodePixels(format)) {
        ReportDeviceError("D3DXCreateTextureFromFileInMemoryEx: cannot write format %u", static_cast<unsigned>(format));
        return D3DERR_INVALIDCALL;
    }

    UINT largestWidth, largestHeight;
    LargestTexture(device, &largestWidth, &largestHeight);
    // A requested size, or an image clamped to the device limit, means level 0 is scaled with
    // `filter`.
    const UINT textureWidth = std::min(width == 0 || width == D3DX_DEFAULT ? image.width : width, largestWidth);
    const UINT textureHeight = std::min(height == 0 || height == D3DX_DEFAULT ? image.height : height, largestHeight);
    const UINT levels = LevelCount(mipLevels, textureWidth, textureHeight);
    // `made` holds the only reference until the end; each early return releases the texture
    // through it.
    D3DPtr<IDirect3DTexture8> made;
    const HRESULT created =
        device->CreateTexture(textureWidth, textureHeight, levels, usage, format, pool, made.Receive());
    if (FAILED(created)) return created;

    // Keying happens before scaling, so keyed texels are filtered as transparent black together
    // with their neighbours.
    ApplyColorKey(&image.pixels, colorKey);
    std::vector<DWORD> level = Scale(image.pixels, image.width, image.height, textureWidth, textureHeight, filter);
    UINT levelWidth = textureWidth, levelHeight = textureHeight;
    if (mipFilter == D3DX_DEFAULT) mipFilter = D3DX_FILTER_BOX;
    for (UINT i = 0; i < levels; ++i) {
        if (i > 0) {
            // Each side halves but never drops below 1. For example, 8x2 gives 4x1, then 2x1, then
            // 1x1.
            const UINT nextWidth = std::max(levelWidth / 2, 1u), nextHeight = std::max(levelHeight / 2, 1u);
            level = Scale(level, levelWidth, levelHeight, nextWidth, nextHeight, mipFilter);
            levelWidth = nextWidth;
            levelHeight = nextHeight;
        }
        D3DPtr<IDirect3DSurface8> surface;
        // Each level's surface reference is released when `surface` goes out of scope at the end
        // of the iteration.
        HRESULT result = made->GetSurfaceLevel(i, surface.Receive());
        if (SUCCEEDED(result)) result = WriteSurface(surface.Get(), nullptr, format, level, levelWidth, levelHeight);
        if (FAILED(result)) return result;
    }
    *texture = made.Get();
    (*texture)->AddRef();
    // The AddRef above gives the caller its own reference, because `made` releases its reference
    // on return.
    return D3D_OK;
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* destination, const PALETTEENTRY*, const RECT* destinationRect,
                                   IDirect3DSurface8* source, const PALETTEENTRY*, const RECT* sourceRect, DWORD filter,
                                   D3DCOLOR colorKey) {
    if (!destination || !source) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC from, to;
    // Surfaces whose description cannot be read are refused as invalid calls.
    if (FAILED(source->GetDesc(&from)) || FAILED(destination->GetDesc(&to))) return D3DERR_INVALIDCALL;
    // A null rectangle stands for the whole surface, on either side.
    const RECT fromRect =
        sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(from.Width), static_cast<LONG>(from.Height)};
    const RECT toRect =
        destinationRect ? *destinationRect : RECT{0, 0, static_cast<LONG>(to.Width), static_cast<LONG>(to.Height)};
    // Both rectangles must lie fully inside their surfaces; nothing is clipped.
    if (!IsInside(fromRect, from.Width, from.Height) || !IsInside(toRect, to.Width, to.Height))
        return D3DERR_INVALIDCALL;
    // The source must be readable and the destination writable by the pixel codec; otherwise the
    // pair of formats is reported and refused.
    if (!CanDecodePixels(from.Format) || !CanEncodePixels(to.Format)) {
        ReportDeviceError("D3DXLoadSurfaceFromSurface: cannot convert format %u to %u",
                          static_cast<unsigned>(from.Format), static_cast<unsigned>(to.Format));
        return D3DERR_INVALIDCALL;
    }

    // The whole source is read (DXT blocks need not line up with the rectangle) and released
    // before the destination is locked, so a surface can be copied onto itself.
    std::vector<DWORD> whole;
    D3DLOCKED_RECT locked;
    HRESULT result = source->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(result)) return result;
    // `whole` receives from.Width * from.Height pixels, row by row, which the rectangle copy below
    // indexes into.
    DecodePixels(from.Format, static_cast<const BYTE*>(locked.pBits), locked.Pitch, from.Width, from.Height, &whole);
    result = source->UnlockRect();
    if (FAILED(result)) return result;

    const UINT width = static_cast<UINT>(fromRect.right - fromRect.left);
    const UINT height = static_cast<UINT>(fromRect.bottom - fromRect.top);
    std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
    for (UINT y = 0; y < height; ++y) {
        // Start of source row top + y at column left inside the decoded surface.
        const auto row = whole.begin() + static_cast<ptrdiff_t>(fromRect.top + y) * from.Width + fromRect.left;
        std::copy(row, row + width, pixels.begin() + static_cast<ptrdiff_t>(y) * width);
    }
    // Keying comes before scaling, as in texture creation.
    ApplyColorKey(&pixels, colorKey);
    const UINT toWidth = static_cast<UINT>(toRect.right - toRect.left);
    const UINT toHeight = static_cast<UINT>(toRect.bottom - toRect.top);
    pixels = Scale(pixels, width, height, toWidth, toHeight, filter);
    // With no destination rectangle the whole surface is locked; toRect then covers exactly that
    // surface, so the pixel count matches.
    return WriteSurface(destination, destinationRect ? &toRect : nullptr, to.Format, pixels, toWidth, toHeight);
}
