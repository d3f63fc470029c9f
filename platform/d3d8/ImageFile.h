#pragma once
// Image files held in memory, decoded into 32-bit pixels for the D3DX texture loader, and
// the TGA files the client writes itself.
// The kind is told by the content: BMP ("BM"), JPEG (FF D8 FF), PNG (its signature), DDS
// ("DDS "), and otherwise TGA when its header is sound. Headers are checked (sizes, depths,
// lengths against the buffer) before any decoder runs; BMP, JPEG, TGA and PNG are then decoded
// by DevIL, DDS files (DXT1-5 and uncompressed masks) by the code here.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/d3d8/D3DX8Tex.h"

// Images larger than this on a side, or with more pixels in all, are refused.
constexpr UINT kMaxImageSide = 16384;
constexpr size_t kMaxImagePixels = size_t{16} << 20;

struct DecodedImage {
    UINT width = 0;
    UINT height = 0;
    std::vector<DWORD> pixels;  // ARGB, top row first; opaque images have alpha 255
    bool hasAlpha = false;
    D3DXIMAGE_INFO info{};  // the file's own description
};

// False with the reason in *why (one short line) when the bytes are not an image read here.
bool DecodeImageFile(const void* data, size_t size, DecodedImage* image, std::string* why);

// An uncompressed 32-bit TGA file (eight alpha bits, origin at the upper left) of width x height
// pixels given as bytes in the order blue, green, red, alpha, top row first. False with the
// reason in *why (and no bytes) when the size is refused as above.
bool EncodeTgaFile(UINT width, UINT height, const BYTE* bgra, std::vector<BYTE>* file, std::string* why);
