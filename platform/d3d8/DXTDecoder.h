#pragma once
// Software decoding of S3TC blocks (DXT1 to DXT5), for format conversions on machines whose
// driver holds no compressed textures and for checking what the driver samples.
// Colour endpoints widen from 5/6 bits by repeating their top bits; the two in-between
// colours are (2a + b) / 3 and (a + 2b) / 3, rounded. DXT1 blocks whose first endpoint is not
// above the second have one in-between colour and transparent black; the colour blocks of
// DXT2 to DXT5 always have two. DXT2 and DXT4 hold premultiplied colour and decode to plain
// (straight) colour.
#include "platform/d3d8/D3D8Types.h"

// Bytes of one 4x4 block: 8 for DXT1, 16 for DXT2 to DXT5; 0 for other formats.
UINT GetDXTBlockBytes(D3DFORMAT format);

// Decodes one block into 16 ARGB texels, row by row. False for a format that is not DXT1-5.
bool DecodeDXTBlock(D3DFORMAT format, const BYTE* block, DWORD texels[16]);
