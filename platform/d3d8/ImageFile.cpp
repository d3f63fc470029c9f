#include "platform/d3d8/ImageFile.h"

#include <IL/il.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>
#include <unordered_set>

#include "platform/d3d8/DXTDecoder.h"
#include "platform/os/ByteReader.h"

namespace {

// The whole file; its headers are read through CByteReader, which never steps past the end.
using Bytes = std::span<const BYTE>;

bool StartsWith(Bytes file, const char* magic, size_t length) {
    return file.size() >= length && std::memcmp(file.data(), magic, length) == 0;
}

bool Fail(std::string* why, const char* reason) {
    *why = reason;
    return false;
}

bool CheckSize(uint64_t width, uint64_t height, std::string* why) {
    if (width == 0 || height == 0) return Fail(why, "the image has no pixels");
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels)
        return Fail(why, "the image is too large");
    return true;
}

void Describe(DecodedImage* image, D3DXIMAGE_FILEFORMAT kind, D3DFORMAT format, UINT levels) {
    image->info = {image->width, image->height, 1, levels, format, D3DRTYPE_TEXTURE, kind};
}

// ---------------------------------------------------------------------------------------------
// Headers checked before DevIL sees the bytes. Each gives the file's size and format.

struct Header {
    D3DXIMAGE_FILEFORMAT kind;
    ILenum devilType;
    UINT width;
    UINT height;
    D3DFORMAT format;
    bool opaque;  // the file's kind holds no alpha, whatever the decoder makes of it
};

bool ReadBmpHeader(Bytes file, Header* header, std::string* why) {
    // File header (magic, size, two reserved words, pixel offset), then the info header:
    // its size, and by that size either 16-bit or 32-bit dimensions.
    if (file.size() < 26) return Fail(why, "the BMP header is cut short");
    CByteReader reader(file.data(), file.size());
    uint32_t dataOffset = 0, infoSize = 0;
    if (!reader.Skip(10) || !reader.ReadU32(dataOffset) || !reader.ReadU32(infoSize))
        return Fail(why, "the BMP header is cut short");
    int64_t width, height;
    DWORD bits, compression = 0, colours = 0;
    if (infoSize == 12) {
        uint16_t width16 = 0, height16 = 0, bits16 = 0;
        if (!reader.ReadU16(width16) || !reader.ReadU16(height16) || !reader.Skip(2) || !reader.ReadU16(bits16))
            return Fail(why, "the BMP header is cut short");
        width = width16;
        height = height16;
        bits = bits16;
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124) {
        // Width, height, planes, depth, compression, then image size and resolution before the
        // palette length.
        int32_t width32 = 0, height32 = 0;
        uint16_t bits16 = 0;
        uint32_t compression32 = 0, colours32 = 0;
        if (file.size() < 14 + static_cast<size_t>(infoSize) || !reader.ReadI32(width32) || !reader.ReadI32(height32) ||
            !reader.Skip(2) || !reader.ReadU16(bits16) || !reader.ReadU32(compression32) || !reader.Skip(12) ||
            !reader.ReadU32(colours32))
            return Fail(why, "the BMP header is cut short");
        width = width32;
        height = height32;
        bits = bits16;
        compression = compression32;
        colours = colours32;
    } else {
        return Fail(why, "the BMP header has an unknown size");
    }
    if (height < 0) height = -height;
    if (!CheckSize(static_cast<uint64_t>(width < 0 ? 0 : width), static_cast<uint64_t>(height), why)) return false;
    const bool sound =
        (compression == 0 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
        (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
        (compression == 3 && (bits == 16 || bits == 32));
    if (!sound) return Fail(why, "the BMP depth or compression is not supported");
    if (bits <= 8 && colours > (1u << bits)) return Fail(why, "the BMP palette is too long");
    if (dataOffset >= file.size()) return Fail(why, "the BMP pixels are missing");
    if (compression == 0 || compression == 3) {
        const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
        if (dataOffset + stride * static_cast<uint64_t>(height) > file.size())
            return Fail(why, "the BMP pixels are cut short");
    }
    D3DFORMAT format = bits == 24   ? D3DFMT_R8G8B8
                       : bits == 32 ? D3DFMT_X8R8G8B8
                       : bits == 16 ? D3DFMT_X1R5G5B5
                                    : D3DFMT_P8;
    *header = {D3DXIFF_BMP, IL_BMP, static_cast<UINT>(width), static_cast<UINT>(height), format, true};
    return true;
}

bool ReadPngHeader(Bytes file, Header* header, std::string* why) {
    // Signature, then the IHDR chunk: length, "IHDR", width, height, depth, colour type.
    CByteReader reader(file.data(), file.size());
    char type[4] = {};
    uint32_t width = 0, height = 0;
    uint8_t colourType = 0;
    if (file.size() < 33 || !reader.Skip(12) || !reader.ReadBytes(type, 4) || std::memcmp(type, "IHDR", 4) != 0 ||
        !reader.ReadU32BE(width) || !reader.ReadU32BE(height) || !reader.Skip(1) || !reader.ReadU8(colourType))
        return Fail(why, "the PNG header is missing");
    if (!CheckSize(width, height, why)) return false;
    D3DFORMAT format;
    switch (colourType) {
        case 0:
            format = D3DFMT_L8;
            break;
        case 2:
            format = D3DFMT_R8G8B8;
            break;
        case 3:
            format = D3DFMT_P8;
            break;
        case 4:
            format = D3DFMT_A8L8;
            break;
        case 6:
            format = D3DFMT_A8R8G8B8;
            break;
        default:
            return Fail(why, "the PNG colour type is unknown");
    }
    // Every chunk must lie inside the file up to the end chunk: libpng, given a chunk that
    // runs past the end, waits for bytes that never come.
    // Each chunk: length, type, the data and a CRC.
    reader.Seek(8);
    for (;;) {
        uint32_t length = 0;
        if (!reader.ReadU32BE(length) || !reader.ReadBytes(type, 4) || reader.Remaining() < 4 ||
            length > reader.Remaining() - 4)
            return Fail(why, "the PNG chunks are cut short");
        if (std::memcmp(type, "IEND", 4) == 0) break;
        reader.Skip(static_cast<size_t>(length) + 4);
    }
    *header = {D3DXIFF_PNG, IL_PNG, width, height, format, false};
    return true;
}

bool ReadJpegHeader(Bytes file, Header* header, std::string* why) {
    // Markers from the start of the stream to the first frame header, which holds the size.
    CByteReader reader(file.data(), file.size());
    reader.Skip(2);
    while (reader.Remaining() >= 4) {
        const size_t at = reader.Position();
        uint8_t prefix = 0, marker = 0;
        uint16_t length = 0;
        reader.ReadU8(prefix);
        reader.ReadU8(marker);
        if (prefix != 0xFF) return Fail(why, "the JPEG markers are broken");
        if (marker == 0xFF) {
            reader.Seek(at + 1);  // a fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        reader.ReadU16BE(length);
        if (length < 2) return Fail(why, "the JPEG markers are broken");
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Sample precision, height, width, component count.
            uint16_t height = 0, width = 0;
            uint8_t components = 0;
            if (!reader.Skip(1) || !reader.ReadU16BE(height) || !reader.ReadU16BE(width) || !reader.ReadU8(components))
                break;
            if (!CheckSize(width, height, why)) return false;
            const D3DFORMAT format = components == 1 ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
            *header = {D3DXIFF_JPG, IL_JPG, width, height, format, true};
            return true;
        }
        if (marker == 0xDA || marker == 0xD9) break;
        if (!reader.Seek(at + 2 + length)) break;
    }
    return Fail(why, "the JPEG frame header is missing");
}

bool ReadTgaHeader(Bytes file, Header* header, std::string* why) {
    // Id length, map type, image type, first map entry, map length, map depth, origin, width,
    // height, depth, descriptor.
    CByteReader reader(file.data(), file.size());
    uint8_t idLength = 0, mapType = 0, type = 0, mapDepth = 0, depth = 0, descriptor = 0;
    uint16_t mapLength = 0, width = 0, height = 0;
    if (!reader.ReadU8(idLength) || !reader.ReadU8(mapType) || !reader.ReadU8(type) || !reader.Skip(2) ||
        !reader.ReadU16(mapLength) || !reader.ReadU8(mapDepth) || !reader.Skip(4) || !reader.ReadU16(width) ||
        !reader.ReadU16(height) || !reader.ReadU8(depth) || !reader.ReadU8(descriptor))
        return Fail(why, "not an image file");
    const DWORD kind = type & 7;  // 1 colour-mapped, 2 true colour, 3 grey; +8 run-length coded
    const bool typeKnown = (type >= 1 && type <= 3) || (type >= 9 && type <= 11);
    const bool mapped = kind == 1;
    const bool depthKnown = mapped ? depth == 8 && mapType == 1 && mapLength > 0 && mapLength <= 256 &&
                                         (mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32)
                            : kind == 2 ? mapType == 0 && (depth == 15 || depth == 16 || depth == 24 || depth == 32)
                                        : mapType == 0 && depth == 8;
    if (!typeKnown || !depthKnown || (descriptor & 0xC0) != 0) return Fail(why, "not an image file");
    if (!CheckSize(width, height, why)) return false;
    const uint64_t mapBytes = mapped ? static_cast<uint64_t>(mapLength) * ((mapDepth + 7) / 8) : 0;
    const uint64_t start = 18 + idLength + mapBytes;
    const uint64_t pixelSize = (depth + 7) / 8;
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // Run-length packets give at most 128 pixels each, for a count byte and one pixel: fewer
    // bytes than that cannot hold the picture (and would have the decoder fill millions of
    // pixels from nothing).
    const uint64_t leastBytes = type < 8 ? pixels * pixelSize : (pixels + 127) / 128 * (1 + pixelSize);
    if (start + leastBytes > file.size()) return Fail(why, "the TGA pixels are cut short");
    D3DFORMAT format = D3DFMT_P8;
    if (kind == 3) format = D3DFMT_L8;
    if (kind == 2) {
        format = depth == 32                ? D3DFMT_A8R8G8B8
                 : depth == 24              ? D3DFMT_R8G8B8
                 : (descriptor & 0x0F) != 0 ? D3DFMT_A1R5G5B5
                                            : D3DFMT_X1R5G5B5;
    }
    *header = {D3DXIFF_TGA, IL_TGA, width, height, format, false};
    return true;
}

// ---------------------------------------------------------------------------------------------
// DevIL

std::once_flag g_devilStarted;

// DevIL's loaders give up on damaged data without giving back all they allocated for the load
// (the PNG loader's row table, left behind when libpng's error handler jumps out). DevIL
// allocates through these two functions: what a load that failed allocated and still holds once
// its image is deleted is given back here. Allocations are 16-byte aligned, as DevIL's own.
struct DevilAllocations {
    bool recording = false;
    std::unordered_set<const void*> held;  // allocated while recording, not freed yet
};

// Never destroyed: DevIL may free memory after static destruction began.
DevilAllocations& Allocations() {
    static DevilAllocations* const allocations = new DevilAllocations;
    return *allocations;
}

void* ILAPIENTRY DevilAllocate(const ILsizei size) {
    void* memory = nullptr;
    const size_t rounded = (static_cast<size_t>(size) + 15) / 16 * 16;
    if (posix_memalign(&memory, 16, rounded > 0 ? rounded : 16) != 0) return nullptr;
    if (Allocations().recording) Allocations().held.insert(memory);
    return memory;
}

void ILAPIENTRY DevilFree(const void* CONST_RESTRICT memory) {
    if (!memory) return;
    Allocations().held.erase(memory);
    std::free(const_cast<void*>(memory));
}

void StartDevil() {
    std::call_once(g_devilStarted, [] {
        ilInit();
        ilSetMemory(DevilAllocate, DevilFree);
    });
}

bool HasAlpha(ILint format, ILint paletteType) {
    switch (format) {
        case IL_RGBA:
        case IL_BGRA:
        case IL_LUMINANCE_ALPHA:
        case IL_ALPHA:
            return true;
        case IL_COLOUR_INDEX:
            return paletteType == IL_PAL_RGBA32 || paletteType == IL_PAL_BGRA32;
        default:
            return false;
    }
}

// DevIL's description of what it decoded must hold together before it converts anything: a
// reader that gives up halfway can leave a pixel size that does not match the format.
bool DescriptionHoldsTogether(size_t count) {
    ILint channels;
    switch (ilGetInteger(IL_IMAGE_FORMAT)) {
        case IL_COLOUR_INDEX:
        case IL_LUMINANCE:
        case IL_ALPHA:
            channels = 1;
            break;
        case IL_LUMINANCE_ALPHA:
            channels = 2;
            break;
        case IL_RGB:
        case IL_BGR:
            channels = 3;
            break;
        case IL_RGBA:
        case IL_BGRA:
            channels = 4;
            break;
        default:
            return false;
    }
    const ILint channelBytes = ilGetInteger(IL_IMAGE_BPC);
    return ilGetInteger(IL_IMAGE_BPP) == channels && channelBytes >= 1 && channelBytes <= 8 && ilGetData() &&
           static_cast<uint64_t>(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)) >= count * channels * channelBytes;
}

// DevIL looks palette colours up without checking the index against the palette's length.
bool IndicesInsidePalette(size_t count) {
    if (ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX) return true;
    const ILubyte* indices = ilGetData();
    const ILint colours = ilGetInteger(IL_PALETTE_NUM_COLS);
    if (!indices || ilGetInteger(IL_IMAGE_BPP) != 1 || !ilGetPalette()) return false;
    return std::all_of(indices, indices + count, [colours](ILubyte index) { return index < colours; });
}

// The bound image's pixels as ARGB, top row first; null when they cannot be had.
const char* CopyDevilPixels(const Header& header, DecodedImage* image) {
    const ILint width = ilGetInteger(IL_IMAGE_WIDTH), height = ilGetInteger(IL_IMAGE_HEIGHT);
    // The decoder's own view of the size must be the one checked.
    if (width != static_cast<ILint>(header.width) || height != static_cast<ILint>(header.height) ||
        ilGetInteger(IL_IMAGE_DEPTH) != 1)
        return "the image data is damaged";
    const size_t count = static_cast<size_t>(header.width) * header.height;
    if (!DescriptionHoldsTogether(count)) return "the image data is damaged";
    if (!IndicesInsidePalette(count)) return "the image's colour indices lie outside its palette";
    image->width = header.width;
    image->height = header.height;
    image->hasAlpha = !header.opaque && HasAlpha(ilGetInteger(IL_IMAGE_FORMAT), ilGetInteger(IL_PALETTE_TYPE));
    const bool bottomUp = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
    image->pixels.assign(count, 0);
    // BGRA bytes are little-endian ARGB words.
    if (ilConvertImage(IL_BGRA, IL_UNSIGNED_BYTE) != IL_TRUE ||
        ilCopyPixels(0, 0, 0, header.width, header.height, 1, IL_BGRA, IL_UNSIGNED_BYTE, image->pixels.data()) == 0)
        return "the image data is damaged";
    if (bottomUp) {
        for (UINT top = 0, bottom = header.height - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(image->pixels.begin() + static_cast<ptrdiff_t>(top) * header.width,
                             image->pixels.begin() + static_cast<ptrdiff_t>(top + 1) * header.width,
                             image->pixels.begin() + static_cast<ptrdiff_t>(bottom) * header.width);
        }
    }
    if (!image->hasAlpha)
        for (DWORD& pixel : image->pixels) pixel |= 0xFF000000u;
    return nullptr;
}

bool DecodeWithDevil(Bytes file, const Header& header, DecodedImage* image, std::string* why) {
    if (file.size() > 0xFFFFFFFFu) return Fail(why, "the file is too large");
    StartDevil();
    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    DevilAllocations& allocations = Allocations();
    allocations.held.clear();
    allocations.recording = true;
    const bool loaded = ilLoadL(header.devilType, file.data(), static_cast<ILuint>(file.size())) == IL_TRUE;
    allocations.recording = false;
    const char* failure = loaded ? CopyDevilPixels(header, image) : "the image data is damaged";
    ilDeleteImages(1, &name);
    if (!loaded) {
        for (const void* memory : allocations.held) std::free(const_cast<void*>(memory));
    }
    allocations.held.clear();
    while (ilGetError() != IL_NO_ERROR) {
    }
    if (failure) return Fail(why, failure);
    Describe(image, header.kind, header.format, 1);
    return true;
}

// ---------------------------------------------------------------------------------------------
// DDS

constexpr DWORD kDdsMipMapCount = 0x20000;
constexpr DWORD kPixelAlphaPixels = 0x1;
constexpr DWORD kPixelAlpha = 0x2;
constexpr DWORD kPixelFourCC = 0x4;
constexpr DWORD kPixelRgb = 0x40;
constexpr DWORD kPixelLuminance = 0x20000;
constexpr DWORD kCaps2CubeMap = 0x200;
constexpr DWORD kCaps2Volume = 0x200000;

// A channel under a mask, widened to 8 bits; `absent` when the mask is empty.
DWORD MaskedChannel(DWORD pixel, DWORD mask, DWORD absent) {
    if (mask == 0) return absent;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint64_t largest = mask >> shift;
    return static_cast<DWORD>((((pixel & mask) >> shift) * 255 + largest / 2) / largest);
}

D3DFORMAT MaskedFormat(DWORD bits, DWORD flags, DWORD r, DWORD g, DWORD b, DWORD a) {
    if (!(flags & kPixelAlphaPixels)) a = 0;
    struct Entry {
        DWORD bits, r, g, b, a;
        D3DFORMAT format;
    };
    static const Entry kFormats[] = {{32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
                                     {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
                                     {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
                                     {16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
                                     {16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
                                     {16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
                                     {16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4}};
    if (flags & kPixelLuminance) return bits == 8 && !a ? D3DFMT_L8 : bits == 16 && a ? D3DFMT_A8L8 : D3DFMT_UNKNOWN;
    if (flags & kPixelAlpha) return bits == 8 ? D3DFMT_A8 : D3DFMT_UNKNOWN;
    for (const Entry& entry : kFormats)
        if (entry.bits == bits && entry.r == r && entry.g == g && entry.b == b && entry.a == a) return entry.format;
    return D3DFMT_UNKNOWN;
}

bool DecodeDds(Bytes file, DecodedImage* image, std::string* why) {
    // Magic and header size, flags, height, width, pitch, depth, mip count, reserved words and
    // the pixel format's size; then the pixel format (flags, fourcc, depth, four masks), caps
    // and caps2. The pixels follow the 128 bytes of header.
    CByteReader reader(file.data(), file.size());
    uint32_t flags = 0, height = 0, width = 0, mipCount = 0, pixelFlags = 0, fourCC = 0, bits = 0, caps2 = 0;
    uint32_t masks[4] = {};
    if (file.size() < 128 || !reader.Skip(8) || !reader.ReadU32(flags) || !reader.ReadU32(height) ||
        !reader.ReadU32(width) || !reader.Skip(8) || !reader.ReadU32(mipCount) || !reader.Skip(48) ||
        !reader.ReadU32(pixelFlags) || !reader.ReadU32(fourCC) || !reader.ReadU32(bits) || !reader.ReadU32(masks[0]) ||
        !reader.ReadU32(masks[1]) || !reader.ReadU32(masks[2]) || !reader.ReadU32(masks[3]) || !reader.Skip(4) ||
        !reader.ReadU32(caps2))
        return Fail(why, "the DDS header is cut short");
    if (caps2 & (kCaps2CubeMap | kCaps2Volume)) return Fail(why, "cube and volume DDS files are not supported");
    if (!CheckSize(width, height, why)) return false;
    image->width = width;
    image->height = height;
    image->pixels.assign(static_cast<size_t>(width) * height, 0);
    const UINT levels = (flags & kDdsMipMapCount) && mipCount > 0 ? mipCount : 1;
    const BYTE* data = file.data() + 128;
    const size_t available = file.size() - 128;

    if (pixelFlags & kPixelFourCC) {
        const auto format = static_cast<D3DFORMAT>(fourCC);
        const UINT blockBytes = GetDXTBlockBytes(format);
        if (blockBytes == 0) return Fail(why, "the DDS pixel format is not supported");
        const size_t across = (width + 3) / 4, down = (height + 3) / 4;
        if (across * down * blockBytes > available) return Fail(why, "the DDS pixels are cut short");
        DWORD texels[16];
        for (size_t by = 0; by < down; ++by) {
            for (size_t bx = 0; bx < across; ++bx) {
                DecodeDXTBlock(format, data + (by * across + bx) * blockBytes, texels);
                for (size_t i = 0; i < 16; ++i) {
                    const size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    if (x < width && y < height) image->pixels[y * width + x] = texels[i];
                }
            }
        }
        // DXT1 too: its blocks may hold transparent texels.
        image->hasAlpha = true;
        Describe(image, D3DXIFF_DDS, format, levels);
        return true;
    }

    if (!(pixelFlags & (kPixelRgb | kPixelLuminance | kPixelAlpha)) ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return Fail(why, "the DDS pixel format is not supported");
    const size_t bytes = bits / 8;
    if (static_cast<size_t>(width) * height * bytes > available) return Fail(why, "the DDS pixels are cut short");
    const bool alpha = (pixelFlags & (kPixelAlphaPixels | kPixelAlpha)) && masks[3] != 0;
    const bool luminance = (pixelFlags & kPixelLuminance) != 0;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        DWORD pixel = 0;
        for (size_t b = 0; b < bytes; ++b) pixel |= static_cast<DWORD>(data[i * bytes + b]) << (8 * b);
        const DWORD a = alpha ? MaskedChannel(pixel, masks[3], 255) : 255;
        DWORD r, g, bl;
        if (luminance) {
            r = g = bl = MaskedChannel(pixel, masks[0], 0);
        } else {
            r = MaskedChannel(pixel, masks[0], 0);
            g = MaskedChannel(pixel, masks[1], 0);
            bl = MaskedChannel(pixel, masks[2], 0);
        }
        image->pixels[i] = (a << 24) | (r << 16) | (g << 8) | bl;
    }
    image->hasAlpha = alpha;
    Describe(image, D3DXIFF_DDS, MaskedFormat(bits, pixelFlags, masks[0], masks[1], masks[2], masks[3]), levels);
    return true;
}

}  // namespace

bool DecodeImageFile(const void* data, size_t size, DecodedImage* image, std::string* why) {
    *image = DecodedImage{};
    if (!data || size == 0) return Fail(why, "the file is empty");
    const Bytes file(static_cast<const BYTE*>(data), size);
    if (StartsWith(file, "DDS ", 4)) return DecodeDds(file, image, why);
    Header header{};
    bool known;
    if (StartsWith(file, "BM", 2)) {
        known = ReadBmpHeader(file, &header, why);
    } else if (StartsWith(file, "\x89PNG\r\n\x1A\n", 8)) {
        known = ReadPngHeader(file, &header, why);
    } else if (StartsWith(file, "\xFF\xD8\xFF", 3)) {
        known = ReadJpegHeader(file, &header, why);
    } else {
        known = ReadTgaHeader(file, &header, why);
    }
    return known && DecodeWithDevil(file, header, image, why);
}

// Written here rather than by DevIL: its TGA writer into memory (1.7.8) calls a function it has
// not set up yet unless another format was saved into memory before.
bool EncodeTgaFile(UINT width, UINT height, const BYTE* bgra, std::vector<BYTE>* file, std::string* why) {
    file->clear();
    if (!bgra) return Fail(why, "the image has no pixels");
    if (!CheckSize(width, height, why)) return false;
    if (width > 0xFFFF || height > 0xFFFF) return Fail(why, "the image is too large");
    // No id, no colour map, true colour; origin (0, 0), the size, 32 bits a pixel; the
    // descriptor: eight alpha bits, rows from the top.
    const BYTE header[18] = {0,
                             0,
                             2,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             0,
                             static_cast<BYTE>(width),
                             static_cast<BYTE>(width >> 8),
                             static_cast<BYTE>(height),
                             static_cast<BYTE>(height >> 8),
                             32,
                             0x28};
    const size_t pixelBytes = static_cast<size_t>(width) * height * 4;
    file->reserve(sizeof header + pixelBytes);
    file->insert(file->end(), header, header + sizeof header);
    file->insert(file->end(), bgra, bgra + pixelBytes);
    return true;
}
