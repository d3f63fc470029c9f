/*
 * Works out per-format byte sizes and mip chain lengths, reads index data, counts the vertices
 * primitives use, and maps render-state, stage-state and transform numbers to their bare names.
 * GetFormatLevelLayout builds on IsCompressedFormat and GetFormatBytesPerPixel: compressed formats
 * are sized in 4x4 blocks, all others in pixels. ReportDeviceError writes each message straight to
 * stderr. Apart from the constant table of texture transform names, the functions keep no state
 * between calls.
 */
#include "platform/d3d8/D3D8Util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The caller's format and arguments pass through vfprintf unchanged. The newline is added here, so
// callers' formats end without one. The stream is then flushed, so the line is out before the call
// returns.
void ReportDeviceError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Only the five DXT block formats count as compressed; every other value, known or not, gives
// false.
bool IsCompressedFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_DXT1:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return true;
        default:
            return false;
    }
}

// Each listed format maps to its whole bytes per texel, with depth and packed-YUV formats counted
// the same way. The 0 covers compressed formats and any value not listed, and GetFormatLevelLayout
// turns that 0 into failure.
UINT GetFormatBytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R3G3B2:
        case D3DFMT_A8:
        case D3DFMT_P8:
        case D3DFMT_L8:
        case D3DFMT_A4L4:
            return 1;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8P8:
        case D3DFMT_A8L8:
        case D3DFMT_V8U8:
        case D3DFMT_L6V5U5:
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D15S1:
        case D3DFMT_D16:
        case D3DFMT_UYVY:
        case D3DFMT_YUY2:
            return 2;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_X8L8V8U8:
        case D3DFMT_Q8W8V8U8:
        case D3DFMT_V16U16:
        case D3DFMT_W11V11U10:
        case D3DFMT_A2W10V10U10:
        case D3DFMT_D32:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
            return 4;
        default:
            return 0;
    }
}

// A zero width or height fails before the format is looked at, and the layout is written only on
// success.
bool GetFormatLevelLayout(D3DFORMAT format, UINT width, UINT height, FormatLevelLayout* layout) {
    if (width == 0 || height == 0) return false;
    if (IsCompressedFormat(format)) {
        // DXT1 packs a 4x4 block into 8 bytes and DXT2 to DXT5 into 16, and partial blocks round
        // up. A 10x6 DXT1 level is 3 blocks wide and 2 high, giving pitch 24 and rows 2, and even
        // a 1x1 level takes one whole block.
        const UINT blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
        layout->pitch = (width + 3) / 4 * blockBytes;
        layout->rows = (height + 3) / 4;
        return true;
    }
    // Uncompressed rows are tight, with no padding, so a 5x3 R8G8B8 level has pitch 15 and 3 rows.
    const UINT bytes = GetFormatBytesPerPixel(format);
    if (bytes == 0) return false;
    layout->pitch = width * bytes;
    layout->rows = height;
    return true;
}

// Counts the integer halvings of the larger side down to 1 and adds the top level, so a non-square
// chain ends when its long side does. For 256x64 that is 8 halvings and 9 levels. For 300x10 it is
// 150, 75, 37, 18, 9, 4, 2, 1, again 9 levels. A 0x0 size never enters the loop and gives 1.
UINT GetFullMipLevelCount(UINT width, UINT height) {
    UINT levels = 1;
    UINT largest = width > height ? width : height;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

// The memcpy reads 2 or 4 bytes in the machine's own byte order, with no alignment needed on data.
// The i counts indices, not bytes, so index 3 of 16-bit data starts at byte 6. The data must hold
// at least i+1 indices of the chosen width.
DWORD ReadIndex(const BYTE* data, bool wide, size_t i) {
    if (wide) {
        DWORD value;
        std::memcpy(&value, data + i * 4, 4);
        return value;
    }
    WORD value;
    std::memcpy(&value, data + i * 2, 2);
    return value;
}

// Zero primitives gives 0 for every type, so an empty strip or fan needs no vertices rather than 1
// or 2. Lists use a fixed count per primitive, while strips and fans share vertices. For example,
// 4 triangles need 12 as a list but 6 as a strip or fan, and 3 lines need 6 as a list but 4 as a
// strip.
UINT GetPrimitiveVertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount) {
    if (primitiveCount == 0) return 0;
    switch (type) {
        case D3DPT_POINTLIST:
            return primitiveCount;
        case D3DPT_LINELIST:
            return primitiveCount * 2;
        case D3DPT_LINESTRIP:
            return primitiveCount + 1;
        case D3DPT_TRIANGLELIST:
            return primitiveCount * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return primitiveCount + 2;
    }
    // This is reached for a type value that no case matches, such as one cast from an unchecked
    // number.
    return 0;
}

// Names are the D3DRS_ constants with the prefix dropped. A number with no case returns null
// rather than a placeholder, so a caller that formats the result must handle null itself.
const char* GetRenderStateName(DWORD state) {
    switch (state) {
        case D3DRS_ZENABLE:
            return "ZENABLE";
        case D3DRS_FILLMODE:
            return "FILLMODE";
        case D3DRS_SHADEMODE:
            return "SHADEMODE";
        case D3DRS_LINEPATTERN:
            return "LINEPATTERN";
        case D3DRS_ZWRITEENABLE:
            return "ZWRITEENABLE";
        case D3DRS_ALPHATESTENABLE:
            return "ALPHATESTENABLE";
        case D3DRS_LASTPIXEL:
            return "LASTPIXEL";
        case D3DRS_SRCBLEND:
            return "SRCBLEND";
        case D3DRS_DESTBLEND:
            return "DESTBLEND";
        case D3DRS_CULLMODE:
            return "CULLMODE";
        case D3DRS_ZFUNC:
            return "ZFUNC";
        case D3DRS_ALPHAREF:
            return "ALPHAREF";
        case D3DRS_ALPHAFUNC:
            return "ALPHAFUNC";
        case D3DRS_DITHERENABLE:
            return "DITHERENABLE";
        case D3DRS_ALPHABLENDENABLE:
            return "ALPHABLENDENABLE";
        case D3DRS_FOGENABLE:
            return "FOGENABLE";
        case D3DRS_SPECULARENABLE:
            return "SPECULARENABLE";
        case D3DRS_ZVISIBLE:
            return "ZVISIBLE";
        case D3DRS_FOGCOLOR:
            return "FOGCOLOR";
        case D3DRS_FOGTABLEMODE:
            return "FOGTABLEMODE";
        case D3DRS_FOGSTART:
            return "FOGSTART";
        case D3DRS_FOGEND:
            return "FOGEND";
        case D3DRS_FOGDENSITY:
            return "FOGDENSITY";
        case D3DRS_EDGEANTIALIAS:
            return "EDGEANTIALIAS";
        case D3DRS_ZBIAS:
            return "ZBIAS";
        case D3DRS_RANGEFOGENABLE:
            return "RANGEFOGENABLE";
        case D3DRS_STENCILENABLE:
            return "STENCILENABLE";
        case D3DRS_STENCILFAIL:
            return "STENCILFAIL";
        case D3DRS_STENCILZFAIL:
            return "STENCILZFAIL";
        case D3DRS_STENCILPASS:
            return "STENCILPASS";
        case D3DRS_STENCILFUNC:
            return "STENCILFUNC";
        case D3DRS_STENCILREF:
            return "STENCILREF";
        case D3DRS_STENCILMASK:
            return "STENCILMASK";
        case D3DRS_STENCILWRITEMASK:
            return "STENCILWRITEMASK";
        case D3DRS_TEXTUREFACTOR:
            return "TEXTUREFACTOR";
        case D3DRS_WRAP0:
            return "WRAP0";
        case D3DRS_WRAP1:
            return "WRAP1";
        case D3DRS_WRAP2:
            return "WRAP2";
        case D3DRS_WRAP3:
            return "WRAP3";
        case D3DRS_WRAP4:
            return "WRAP4";
        case D3DRS_WRAP5:
            return "WRAP5";
        case D3DRS_WRAP6:
            return "WRAP6";
        case D3DRS_WRAP7:
            return "WRAP7";
        case D3DRS_CLIPPING:
            return "CLIPPING";
        case D3DRS_LIGHTING:
            return "LIGHTING";
        case D3DRS_AMBIENT:
            return "AMBIENT";
        case D3DRS_FOGVERTEXMODE:
            return "FOGVERTEXMODE";
        case D3DRS_COLORVERTEX:
            return "COLORVERTEX";
        case D3DRS_LOCALVIEWER:
            return "LOCALVIEWER";
        case D3DRS_NORMALIZENORMALS:
            return "NORMALIZENORMALS";
        case D3DRS_DIFFUSEMATERIALSOURCE:
            return "DIFFUSEMATERIALSOURCE";
        case D3DRS_SPECULARMATERIALSOURCE:
            return "SPECULARMATERIALSOURCE";
        case D3DRS_AMBIENTMATERIALSOURCE:
            return "AMBIENTMATERIALSOURCE";
        case D3DRS_EMISSIVEMATERIALSOURCE:
            return "EMISSIVEMATERIALSOURCE";
        case D3DRS_VERTEXBLEND:
            return "VERTEXBLEND";
        case D3DRS_CLIPPLANEENABLE:
            return "CLIPPLANEENABLE";
        case D3DRS_SOFTWAREVERTEXPROCESSING:
            return "SOFTWAREVERTEXPROCESSING";
        case D3DRS_POINTSIZE:
            return "POINTSIZE";
        case D3DRS_POINTSIZE_MIN:
            return "POINTSIZE_MIN";
        case D3DRS_POINTSPRITEENABLE:
            return "POINTSPRITEENABLE";
        case D3DRS_POINTSCALEENABLE:
            return "POINTSCALEENABLE";
        case D3DRS_POINTSCALE_A:
            return "POINTSCALE_A";
        case D3DRS_POINTSCALE_B:
            return "POINTSCALE_B";
        case D3DRS_POINTSCALE_C:
            return "POINTSCALE_C";
        case D3DRS_MULTISAMPLEANTIALIAS:
            return "MULTISAMPLEANTIALIAS";
        case D3DRS_MULTISAMPLEMASK:
            return "MULTISAMPLEMASK";
        case D3DRS_PATCHEDGESTYLE:
            return "PATCHEDGESTYLE";
        case D3DRS_PATCHSEGMENTS:
            return "PATCHSEGMENTS";
        case D3DRS_DEBUGMONITORTOKEN:
            return "DEBUGMONITORTOKEN";
        case D3DRS_POINTSIZE_MAX:
            return "POINTSIZE_MAX";
        case D3DRS_INDEXEDVERTEXBLENDENABLE:
            return "INDEXEDVERTEXBLENDENABLE";
        case D3DRS_COLORWRITEENABLE:
            return "COLORWRITEENABLE";
        case D3DRS_TWEENFACTOR:
            return "TWEENFACTOR";
        case D3DRS_BLENDOP:
            return "BLENDOP";
        case D3DRS_POSITIONORDER:
            return "POSITIONORDER";
        case D3DRS_NORMALORDER:
            return "NORMALORDER";
        default:
            return nullptr;
    }
}

// This follows the same scheme for the D3DTSS_ stage states, and unlisted values give null.
const char* GetTextureStageStateName(DWORD type) {
    switch (type) {
        case D3DTSS_COLOROP:
            return "COLOROP";
        case D3DTSS_COLORARG1:
            return "COLORARG1";
        case D3DTSS_COLORARG2:
            return "COLORARG2";
        case D3DTSS_ALPHAOP:
            return "ALPHAOP";
        case D3DTSS_ALPHAARG1:
            return "ALPHAARG1";
        case D3DTSS_ALPHAARG2:
            return "ALPHAARG2";
        case D3DTSS_BUMPENVMAT00:
            return "BUMPENVMAT00";
        case D3DTSS_BUMPENVMAT01:
            return "BUMPENVMAT01";
        case D3DTSS_BUMPENVMAT10:
            return "BUMPENVMAT10";
        case D3DTSS_BUMPENVMAT11:
            return "BUMPENVMAT11";
        case D3DTSS_TEXCOORDINDEX:
            return "TEXCOORDINDEX";
        case D3DTSS_ADDRESSU:
            return "ADDRESSU";
        case D3DTSS_ADDRESSV:
            return "ADDRESSV";
        case D3DTSS_BORDERCOLOR:
            return "BORDERCOLOR";
        case D3DTSS_MAGFILTER:
            return "MAGFILTER";
        case D3DTSS_MINFILTER:
            return "MINFILTER";
        case D3DTSS_MIPFILTER:
            return "MIPFILTER";
        case D3DTSS_MIPMAPLODBIAS:
            return "MIPMAPLODBIAS";
        case D3DTSS_MAXMIPLEVEL:
            return "MAXMIPLEVEL";
        case D3DTSS_MAXANISOTROPY:
            return "MAXANISOTROPY";
        case D3DTSS_BUMPENVLSCALE:
            return "BUMPENVLSCALE";
        case D3DTSS_BUMPENVLOFFSET:
            return "BUMPENVLOFFSET";
        case D3DTSS_TEXTURETRANSFORMFLAGS:
            return "TEXTURETRANSFORMFLAGS";
        case D3DTSS_ADDRESSW:
            return "ADDRESSW";
        case D3DTSS_COLORARG0:
            return "COLORARG0";
        case D3DTSS_ALPHAARG0:
            return "ALPHAARG0";
        case D3DTSS_RESULTARG:
            return "RESULTARG";
        default:
            return nullptr;
    }
}

// The fixed transforms are matched by case first. The eight texture transforms are then found by
// offset into the table, which relies on D3DTS_TEXTURE0 to D3DTS_TEXTURE7 being consecutive
// values.
const char* GetTransformName(DWORD type) {
    static const char* const textures[] = {"TEXTURE0", "TEXTURE1", "TEXTURE2", "TEXTURE3",
                                           "TEXTURE4", "TEXTURE5", "TEXTURE6", "TEXTURE7"};
    switch (type) {
        case D3DTS_VIEW:
            return "VIEW";
        case D3DTS_PROJECTION:
            return "PROJECTION";
        case D3DTS_WORLD:
            return "WORLD";
        case D3DTS_WORLD1:
            return "WORLD1";
        case D3DTS_WORLD2:
            return "WORLD2";
        case D3DTS_WORLD3:
            return "WORLD3";
        default:
            break;
    }
    // The range test keeps the table index within 0 to 7, and any other number gives null.
    if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) return textures[type - D3DTS_TEXTURE0];
    return nullptr;
}
