#pragma once
// Sizes both devices compute the same way: texture level layouts per format, mip chains and
// the vertex counts of primitives.
#include <cstddef>

#include "platform/d3d8/D3D8Types.h"

// The memory layout of one level: bytes per row of pixels (per row of 4x4 blocks for the
// compressed formats) and the number of such rows. False for a format no device holds.
struct FormatLevelLayout {
    UINT pitch = 0;
    UINT rows = 0;
};
bool GetFormatLevelLayout(D3DFORMAT format, UINT width, UINT height, FormatLevelLayout* layout);

bool IsCompressedFormat(D3DFORMAT format);
// Bytes per pixel of an uncompressed format; 0 for compressed or unknown ones.
UINT GetFormatBytesPerPixel(D3DFORMAT format);

// Levels of a full chain down to 1x1.
UINT GetFullMipLevelCount(UINT width, UINT height);

// One line to the error stream (the program's error log): "Class::Method: what".
void ReportDeviceError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Index i of 16-bit (wide false) or 32-bit index data.
DWORD ReadIndex(const BYTE* data, bool wide, size_t i);

// Vertices (or indices) that primitiveCount primitives of the type use; 0 for an unknown type.
UINT GetPrimitiveVertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount);

// The names of render states, texture-stage states and transform types without their
// prefixes ("ZENABLE", "COLOROP", "WORLD"), or null for a number without a name.
const char* GetRenderStateName(DWORD state);
const char* GetTextureStageStateName(DWORD type);
const char* GetTransformName(DWORD type);
