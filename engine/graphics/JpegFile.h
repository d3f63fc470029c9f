#pragma once
// The screenshot writer: rows of 24-bit RGB pixels compressed into a baseline JPEG file.
#include <cstdint>

// `pixels` holds width x height RGB triples (red first), rows top first, each row exactly
// width x 3 bytes. Returns 1 when the whole file was written; 0 when the file cannot be
// created (only a regular file is written: a device or a folder of the name is refused) or written, the image is
// refused by the compressor or memory runs out, and then no partial file is left behind. A null file name compresses
// without writing anything.
int WriteJPEGFile(const uint8_t* pixels, int32_t width, int32_t height, int32_t quality, const char* fileName);
