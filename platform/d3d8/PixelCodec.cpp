/*
 * Converts rows of surface memory to and from 32-bit ARGB pixels. DecodePixels takes the DXT path
 * whenever GetDXTBlockBytes reports a block size: it walks the rectangle in 4x4 blocks and drops
 * texels that fall outside it. Every other format goes through ReadPixel, one pixel at a time, at
 * the byte stride BytesPerPixel gives. EncodePixels writes only the uncompressed formats, through
 * WritePixel. BytesPerPixel is also the list of per-pixel formats, so a format added to ReadPixel
 * and WritePixel also needs a size there.
 */
#include "platform/d3d8/PixelCodec.h"

#include <cstddef>

#include "platform/d3d8/DXTDecoder.h"

namespace {

// A channel of `bits` bits widened to 8 by repeating its top bits.
DWORD Widen(DWORD value, int bits) {
    // Worked values: 5-bit 31 gives (31<<3)|(31>>2) = 248|7 = 255, and 5-bit 16 gives 128|4 = 132.
    // 6-bit 63 gives 252|3 = 255, and 4-bit 15 times 17 is 255. Any other bit count, 8 included,
    // returns the value unchanged.
    switch (bits) {
        case 1:
            return value ? 255 : 0;
        case 4:
            return value * 17;
        case 5:
            return (value << 3) | (value >> 2);
        case 6:
            return (value << 2) | (value >> 4);
        default:
            return value;
    }
}

// An 8-bit channel narrowed to `bits` bits, rounded to the nearest.
DWORD Narrow(DWORD value, int bits) {
    // largest is 2^bits - 1, and the +127 rounds to the nearest step. For example, 255 into 5 bits
    // is (7905+127)/255 = 31, and 128 into 5 bits is (3968+127)/255 = 16, which Widen turns back
    // into 132.
    const DWORD largest = (1u << bits) - 1;
    return (value * largest + 127) / 255;
}

DWORD Channel(DWORD argb, int shift) { return (argb >> shift) & 0xFF; }

DWORD Compose(DWORD a, DWORD r, DWORD g, DWORD b) { return (a << 24) | (r << 16) | (g << 8) | b; }

DWORD ReadPixel(D3DFORMAT format, const BYTE* p) {
    // The first two bytes, little-endian, are used only by the 16-bit cases.
    const DWORD word = p[0] | (p[1] << 8);
    switch (format) {
        case D3DFMT_A8R8G8B8:
            // Memory holds blue, green, red, alpha in that order, so p[0] becomes the low byte.
            // p[3] is widened to DWORD before the 24-bit shift so the top byte is built in
            // unsigned arithmetic.
            return static_cast<DWORD>(p[0]) | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
        case D3DFMT_X8R8G8B8:
            // Any fourth byte is ignored and alpha is forced to 255, the same as for the
            // three-byte format below.
            return 0xFF000000u | p[0] | (p[1] << 8) | (p[2] << 16);
        case D3DFMT_R8G8B8:
            return 0xFF000000u | p[0] | (p[1] << 8) | (p[2] << 16);
        case D3DFMT_R5G6B5:
            return Compose(255, Widen((word >> 11) & 31, 5), Widen((word >> 5) & 63, 6), Widen(word & 31, 5));
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
            // Only A1R5G5B5 takes alpha from bit 15, and it becomes either 0 or 255.
            const DWORD alpha = format == D3DFMT_A1R5G5B5 ? Widen(word >> 15, 1) : 255;
            return Compose(alpha, Widen((word >> 10) & 31, 5), Widen((word >> 5) & 31, 5), Widen(word & 31, 5));
        }
        case D3DFMT_A4R4G4B4:
            return Compose(Widen(word >> 12, 4), Widen((word >> 8) & 15, 4), Widen((word >> 4) & 15, 4),
                           Widen(word & 15, 4));
        default:
            // Formats without a case read as 0; the public functions turn those away through
            // BytesPerPixel before any pixel is read.
            return 0;
    }
}

void WriteWord(BYTE* p, DWORD word) {
    p[0] = static_cast<BYTE>(word);
    p[1] = static_cast<BYTE>(word >> 8);
}

void WritePixel(D3DFORMAT format, DWORD argb, BYTE* p) {
    const DWORD a = Channel(argb, 24), r = Channel(argb, 16), g = Channel(argb, 8), b = Channel(argb, 0);
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            // X8R8G8B8 writes 255 into its unused byte. Both 32-bit formats then fall through to
            // the shared blue, green and red bytes, and R8G8B8 writes only those three.
            p[3] = static_cast<BYTE>(format == D3DFMT_X8R8G8B8 ? 255 : a);
            [[fallthrough]];
        case D3DFMT_R8G8B8:
            p[0] = static_cast<BYTE>(b);
            p[1] = static_cast<BYTE>(g);
            p[2] = static_cast<BYTE>(r);
            break;
        case D3DFMT_R5G6B5:
            // Opaque white gives (31<<11)|(63<<5)|31 = 0xFFFF.
            WriteWord(p, (Narrow(r, 5) << 11) | (Narrow(g, 6) << 5) | Narrow(b, 5));
            break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: {
            // The alpha bit is set when alpha is 128 or more, and it is always set for X1R5G5B5.
            const DWORD alpha = format == D3DFMT_X1R5G5B5 || a >= 128 ? 1 : 0;
            WriteWord(p, (alpha << 15) | (Narrow(r, 5) << 10) | (Narrow(g, 5) << 5) | Narrow(b, 5));
            break;
        }
        case D3DFMT_A4R4G4B4:
            WriteWord(p, (Narrow(a, 4) << 12) | (Narrow(r, 4) << 8) | (Narrow(g, 4) << 4) | Narrow(b, 4));
            break;
        default:
            break;
    }
}

// Zero marks a format with no per-pixel layout here, DXT formats included; CanEncodePixels and
// DecodePixels both test for it.
UINT BytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 4;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

bool CanEncodePixels(D3DFORMAT format) { return BytesPerPixel(format) != 0; }

// DXT formats can be read but not written.
bool CanDecodePixels(D3DFORMAT format) { return CanEncodePixels(format) || GetDXTBlockBytes(format) != 0; }

bool DecodePixels(D3DFORMAT format, const BYTE* bits, INT pitch, UINT width, UINT height, std::vector<DWORD>* argb) {
    // The output is sized and zeroed first. When an unknown format returns false, argb still holds
    // width*height zeros.
    argb->assign(static_cast<size_t>(width) * height, 0);
    if (const UINT blockBytes = GetDXTBlockBytes(format)) {
        DWORD texels[16];
        // Block counts round up, so a 6x5 rectangle covers 2x2 blocks. Block rows lie pitch bytes
        // apart, and blocks within a row lie blockBytes apart.
        for (UINT blockY = 0; blockY < (height + 3) / 4; ++blockY) {
            for (UINT blockX = 0; blockX < (width + 3) / 4; ++blockX) {
                DecodeDXTBlock(format, bits + static_cast<ptrdiff_t>(blockY) * pitch + blockX * blockBytes, texels);
                for (UINT i = 0; i < 16; ++i) {
                    // Texel i of a block sits at column i%4 and row i/4. In the 6x5 example, the
                    // second block column's texels at px 6 and 7 are dropped, as are all texels at
                    // py 5 to 7.
                    const UINT px = blockX * 4 + i % 4, py = blockY * 4 + i / 4;
                    if (px < width && py < height) (*argb)[static_cast<size_t>(py) * width + px] = texels[i];
                }
            }
        }
        return true;
    }
    const UINT bytes = BytesPerPixel(format);
    if (bytes == 0) return false;
    for (UINT row = 0; row < height; ++row) {
        const BYTE* source = bits + static_cast<ptrdiff_t>(row) * pitch;
        for (UINT column = 0; column < width; ++column)
            (*argb)[static_cast<size_t>(row) * width + column] = ReadPixel(format, source + column * bytes);
    }
    return true;
}

// The argb rows are width pixels long and packed tightly, while target rows are pitch bytes apart.
bool EncodePixels(D3DFORMAT format, const DWORD* argb, UINT width, UINT height, BYTE* bits, INT pitch) {
    const UINT bytes = BytesPerPixel(format);
    if (bytes == 0) return false;
    for (UINT row = 0; row < height; ++row) {
        BYTE* target = bits + static_cast<ptrdiff_t>(row) * pitch;
        for (UINT column = 0; column < width; ++column)
            WritePixel(format, argb[static_cast<size_t>(row) * width + column], target + column * bytes);
    }
    return true;
}
