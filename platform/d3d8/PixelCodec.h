#pragma once
// Surface memory to and from 32-bit ARGB pixels, for the format conversions of the D3DX
// texture functions. Reads A8R8G8B8, X8R8G8B8, R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4
// and DXT1 to DXT5; writes the uncompressed ones. Formats without alpha read as opaque;
// narrow channels widen by repeating their top bits and narrow again with rounding.
#include <vector>

#include "platform/d3d8/D3D8Types.h"

bool CanDecodePixels(D3DFORMAT format);
bool CanEncodePixels(D3DFORMAT format);

// `width` x `height` pixels of memory in the format whose first pixel is at `bits`, rows (of
// 4x4 blocks for DXT) `pitch` bytes apart, into `argb` row by row. A DXT rectangle starts on a
// block edge and may end inside a block. The caller guarantees that the memory covers the
// rectangle. False for a format that cannot be read.
bool DecodePixels(D3DFORMAT format, const BYTE* bits, INT pitch, UINT width, UINT height, std::vector<DWORD>* argb);

// `width` x `height` ARGB pixels into memory of the format at `bits` (the rectangle's first
// pixel) with `pitch` bytes per row. False for a format that cannot be written.
bool EncodePixels(D3DFORMAT format, const DWORD* argb, UINT width, UINT height, BYTE* bits, INT pitch);
