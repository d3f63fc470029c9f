#pragma once
// The building blocks the sample world's files share: boxes made into meshes, banded textures,
// rigid one-bone models, text files and images.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/map/MapWriter.h"
#include "tools/model/ModelWriter.h"

namespace worldtool {

// A box on a bone, coloured by one of its texture's four vertical bands (0 left to 3 right).
struct SBox {
    D3DXVECTOR3 low;
    D3DXVECTOR3 high;
    int bone;
    int band;
};

// Each box as six faces of their own four corners (flat normals), all weight on the box's bone;
// with more than one binding the vertices carry bone weights.
modeltool::SMesh BoxMesh(const char* name, const SBox* boxes, size_t count, size_t bindings);
// A 16 x 16 texture of four vertical colour bands (0xAARRGGBB).
maptool::SImage BandImage(const uint32_t (&bands)[4]);
// A model of boxes on the one bone "root", textured by the named texture.
std::vector<uint8_t> RigidModelBytes(const char* name, const SBox* boxes, size_t count, const std::string& texture);

std::vector<uint8_t> Bytes(const std::string& text);
// An uncompressed 32-bit TGA file, rows from the top.
std::vector<uint8_t> EncodeTga32(const maptool::SImage& image);

}  // namespace worldtool
