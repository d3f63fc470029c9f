/*
 * Builds small sample assets in memory: box meshes coloured by bands of a 16-pixel texture, that
 * texture itself, a rigid model file around a set of boxes, and TGA bytes. BoxMesh and BandImage
 * work as a pair, since a box's band picks a u coordinate inside one of the image's four columns.
 * RigidModelBytes wraps a BoxMesh in a one-bone model.
 */
#include "tools/world/SampleParts.h"

#include <algorithm>

namespace worldtool {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

modeltool::SMesh BoxMesh(const char* name, const SBox* boxes, size_t count, size_t bindings) {
    modeltool::SMesh mesh;
    mesh.name = name;
    mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member;
    if (bindings > 1) mesh.vertexMembers |= gr::BoneWeightsMember;
    for (size_t b = 0; b < count; ++b) {
        const SBox& box = boxes[b];
        // The texture coordinates sit in the middle of the box's colour band.
        const D3DXVECTOR2 uv((static_cast<float>(box.band) + 0.5f) / 4.0f, 0.5f);
        for (int axis = 0; axis < 3; ++axis) {
            for (int side = 0; side < 2; ++side) {
                // The face's corners go round its outward normal.
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                const float sign = side ? 1.0f : -1.0f;
                // Indices are 16-bit, so a mesh holds at most 65536 vertices. At 24 vertices per
                // box, that limits it to 2730 boxes.
                const uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
                const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
                for (int corner = 0; corner < 4; ++corner) {
                    float position[3], normal[3] = {0, 0, 0};
                    const float* low = &box.low.x;
                    const float* high = &box.high.x;
                    position[axis] = side ? high[axis] : low[axis];
                    position[u] = us[corner] ? high[u] : low[u];
                    position[v] = vs[corner] ? high[v] : low[v];
                    normal[axis] = sign;
                    gr::Vertex vertex;
                    vertex.position = D3DXVECTOR3(position[0], position[1], position[2]);
                    vertex.normal = D3DXVECTOR3(normal[0], normal[1], normal[2]);
                    vertex.textureCoordinates0 = uv;
                    // A vertex names its box's bone only when there is more than one binding;
                    // otherwise every vertex uses bone 0 with full weight.
                    vertex.boneIndices = {static_cast<uint16_t>(bindings > 1 ? box.bone : 0), 0, 0, 0};
                    vertex.boneWeights = {1.0f, 0.0f, 0.0f, 0.0f};
                    mesh.vertices.push_back(vertex);
                }
                // (u, v) to (u', v') turns about +axis, so the lower side's face goes the other way.
                const uint16_t order[2][6] = {{0, 2, 1, 0, 3, 2}, {0, 1, 2, 0, 2, 3}};
                for (uint16_t index : order[side]) mesh.indices.push_back(static_cast<uint16_t>(first + index));
            }
        }
    }
    mesh.materials = {0};
    // One group covers every triangle, which is 12 for each box.
    mesh.triangleGroups = {{0, 0, static_cast<uint32_t>(mesh.indices.size() / 3)}};
    return mesh;
}

maptool::SImage BandImage(const uint32_t (&bands)[4]) {
    maptool::SImage image;
    image.width = image.height = 16;
    image.pixels.resize(16 * 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) image.pixels[y * 16 + x] = bands[x / 4];
    return image;
}

std::vector<uint8_t> RigidModelBytes(const char* name, const SBox* boxes, size_t count, const std::string& texture) {
    modeltool::SMesh mesh = BoxMesh(name, boxes, count, 1);
    // The bounds start at the first box, so count must be at least one.
    D3DXVECTOR3 low = boxes[0].low, high = boxes[0].high;
    for (size_t b = 1; b < count; ++b) {
        D3DXVec3Minimize(&low, &low, &boxes[b].low);
        D3DXVec3Maximize(&high, &high, &boxes[b].high);
    }
    mesh.boneBindings = {{"root", low, high}};
    gr::Skeleton skeleton;
    skeleton.name = name;
    gr::Bone root;
    root.name = "root";
    skeleton.bones = {root};
    modeltool::ComputeInverseWorldRest(skeleton);
    modeltool::SModelFile file;
    file.textures = {texture};
    file.materials = {{name, {}, {{gr::DiffuseColorTexture, 0}}, {}}};
    file.skeletons = {skeleton};
    file.meshes = {mesh};
    file.models = {{name, 0, {0}}};
    return modeltool::WriteModelFile(file);
}

std::vector<uint8_t> EncodeTga32(const maptool::SImage& image) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;  // uncompressed true colour
    // Width and height go in as 16-bit little-endian values, so sizes above 65535 do not fit.
    bytes[12] = static_cast<uint8_t>(image.width);
    bytes[13] = static_cast<uint8_t>(image.width >> 8);
    bytes[14] = static_cast<uint8_t>(image.height);
    bytes[15] = static_cast<uint8_t>(image.height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;  // eight alpha bits, rows from the top
    bytes.reserve(18 + image.pixels.size() * 4);
    for (uint32_t pixel : image.pixels) {
        // Each pixel goes out low byte first, so a 0xAARRGGBB value lands as blue, green, red,
        // alpha, the order 32-bit TGA expects.
        for (int shift : {0, 8, 16, 24}) bytes.push_back(static_cast<uint8_t>(pixel >> shift));
    }
    return bytes;
}

}  // namespace worldtool
