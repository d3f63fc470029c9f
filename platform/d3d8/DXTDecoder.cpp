/*
 * Decodes S3TC blocks into ARGB texels. The colour half of a block becomes a four-entry palette of
 * endpoints and in-between colours, selected per texel by 2-bit codes. For DXT2 to DXT5, the alpha
 * half then overwrites the top byte of each texel. DecodeDXTBlock chooses the layout per format:
 * colour fills the whole 8 bytes for DXT1 and sits in the last 8 of 16 bytes for the others, and
 * DXT2 and DXT4 are unpremultiplied at the end.
 */
#include "platform/d3d8/DXTDecoder.h"

#include <cstdint>
#include <initializer_list>

#include "platform/os/ByteReader.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb Widen565(WORD colour) {
    const int r = (colour >> 11) & 31, g = (colour >> 5) & 63, b = colour & 31;
    // Repeats the top bits into the new low bits so that the full range maps to 0..255. For
    // example, red 31 gives 248 | 7 = 255, and red 16 gives 128 | 4 = 132.
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// (weightA * a + weightB * b) / (weightA + weightB), rounded to the nearest.
int Mix(int a, int b, int weightA, int weightB) {
    const int total = weightA + weightB;
    // Adding total / 2 rounds to the nearest. For example, Mix(0, 255, 2, 1) = (255 + 1) / 3 = 85.
    return (weightA * a + weightB * b + total / 2) / total;
}

DWORD Argb(int a, const Rgb& c) {
    return (static_cast<DWORD>(a) << 24) | (static_cast<DWORD>(c.r) << 16) | (static_cast<DWORD>(c.g) << 8) |
           static_cast<DWORD>(c.b);
}

// The colour half of a block: 16 texels with alpha 255 (or 0 for DXT1's transparent entry).
void DecodeColours(const BYTE* block, bool allowTransparent, DWORD texels[16]) {
    const WORD first = LoadLE16(block);
    const WORD second = LoadLE16(block + 2);
    const Rgb a = Widen565(first), b = Widen565(second);
    DWORD palette[4];
    palette[0] = Argb(255, a);
    palette[1] = Argb(255, b);
    // The endpoints are compared as raw 16-bit words. Passing false, as DXT2 to DXT5 do, always
    // yields two in-between colours.
    if (first > second || !allowTransparent) {
        palette[2] = Argb(255, {Mix(a.r, b.r, 2, 1), Mix(a.g, b.g, 2, 1), Mix(a.b, b.b, 2, 1)});
        palette[3] = Argb(255, {Mix(a.r, b.r, 1, 2), Mix(a.g, b.g, 1, 2), Mix(a.b, b.b, 1, 2)});
    } else {
        palette[2] = Argb(255, {Mix(a.r, b.r, 1, 1), Mix(a.g, b.g, 1, 1), Mix(a.b, b.b, 1, 1)});
        palette[3] = 0;
    }
    // Two bits per texel, with texel 0 in the lowest bits.
    const DWORD indices = LoadLE32(block + 4);
    for (int i = 0; i < 16; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];
}

void SetAlpha(DWORD* texel, int alpha) { *texel = (*texel & 0x00FFFFFF) | (static_cast<DWORD>(alpha) << 24); }

// Four bits per texel, texel 0 in the low bits of the first byte.
void DecodeExplicitAlpha(const BYTE* block, DWORD texels[16]) {
    for (int i = 0; i < 16; ++i) {
        const int nibble = (block[i / 2] >> ((i % 2) * 4)) & 15;
        // Multiplying by 17 maps the 4-bit range onto 0..255, so 15 becomes 255.
        SetAlpha(&texels[i], nibble * 17);
    }
}

// Two endpoints and 3-bit indices into eight values between them.
void DecodeInterpolatedAlpha(const BYTE* block, DWORD texels[16]) {
    const int first = block[0], second = block[1];
    int palette[8] = {first, second};
    // With first above second there are six in-between values. For example, endpoints 255 and 0
    // give palette[2] = (6 * 255 + 3) / 7 = 219.
    if (first > second) {
        for (int i = 1; i <= 6; ++i) palette[i + 1] = Mix(first, second, 7 - i, i);
    } else {
        for (int i = 1; i <= 4; ++i) palette[i + 1] = Mix(first, second, 5 - i, i);
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t indices = 0;
    // The six index bytes form one 48-bit little-endian field of sixteen 3-bit codes.
    for (int i = 0; i < 6; ++i) indices |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) SetAlpha(&texels[i], palette[(indices >> (3 * i)) & 7]);
}

// Premultiplied colour back to straight colour; a texel without alpha has no colour.
void Unpremultiply(DWORD texels[16]) {
    for (int i = 0; i < 16; ++i) {
        const DWORD alpha = texels[i] >> 24;
        if (alpha == 255) continue;
        DWORD straight = 0;
        for (int shift : {16, 8, 0}) {
            // Divides by alpha and clamps to 255. For example, alpha 128 and channel 64 give 64 *
            // 255 / 128 = 127, and alpha 0 clears the colour.
            const DWORD channel = alpha ? ((texels[i] >> shift) & 0xFF) * 255 / alpha : 0;
            straight |= (channel > 255 ? 255 : channel) << shift;
        }
        texels[i] = (alpha << 24) | straight;
    }
}

}  // namespace

// Size of one 4x4 block in bytes; 0 marks formats that are not block-compressed.
UINT GetDXTBlockBytes(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_DXT1:
            return 8;
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return 16;
        default:
            return 0;
    }
}

bool DecodeDXTBlock(D3DFORMAT format, const BYTE* block, DWORD texels[16]) {
    switch (format) {
        case D3DFMT_DXT1:
            DecodeColours(block, true, texels);
            return true;
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
            DecodeColours(block + 8, false, texels);
            DecodeExplicitAlpha(block, texels);
            if (format == D3DFMT_DXT2) Unpremultiply(texels);
            return true;
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            DecodeColours(block + 8, false, texels);
            DecodeInterpolatedAlpha(block, texels);
            if (format == D3DFMT_DXT4) Unpremultiply(texels);
            return true;
        default:
            return false;
    }
}
