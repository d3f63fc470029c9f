// Writes the effect-mesh fuzz target's seed corpus into a folder with the tests' mesh writer:
// the same meshes in both versions, a mesh textured by an image list (with empty lines), files
// cut at several places, indices equal to the vertex and coordinate counts, and counts past
// what the file holds (32,768 meshes, frames and arrays beyond the end).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/effect/tests/EffectMeshWriter.h"

namespace {

using namespace effecttest;

bool Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, const std::string& list = "") {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!list.empty()) file << "\n#ifl\n" << list;
    if (file) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

SMeshFile Meshes(int version) {
    SMeshFile file;
    file.version = version;
    file.meshes = {SquareMesh("fx/0.tga", {0.0f, 1.0f, 2.0f}), SquareMesh("fx/list.ifl", {5.0f, 6.0f, 7.0f})};
    return file;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string list = "0.tga\r\n\r\n1.tga\n\n\n  \nsub/2.dds\n";

    bool saved = true;
    for (int version : {1, 2}) {
        const std::string v = "v" + std::to_string(version) + "_";
        const std::vector<uint8_t> good = WriteEffectMesh(Meshes(version));
        saved = saved && Save(folder / (v + "meshes"), good, list);
        saved = saved && Save(folder / (v + "no_list"), good);
        for (size_t keep : {5, 17, 60, 200, 230})
            saved = saved && Save(folder / (v + "cut_" + std::to_string(keep)), Cut(good, keep), list);
        saved = saved && Save(folder / (v + "cut_last_byte"), Cut(good, good.size() - 1), list);

        SMeshFile vertexIndex = Meshes(version);
        vertexIndex.meshes[0].frames[0].vertexIndices[2] = 4;  // V is 4
        saved = saved && Save(folder / (v + "vertex_index_v"), WriteEffectMesh(vertexIndex));
        SMeshFile coordinateIndex = Meshes(version);
        coordinateIndex.meshes[1].frames[2].coordinateIndices[0] = 4;  // T is 4
        saved = saved && Save(folder / (v + "coordinate_index_t"), WriteEffectMesh(coordinateIndex), list);

        SMeshFile manyMeshes = Meshes(version);
        manyMeshes.meshCount = 32768;
        saved = saved && Save(folder / (v + "meshes_32768"), WriteEffectMesh(manyMeshes));
        SMeshFile mostMeshes = Meshes(version);
        mostMeshes.meshCount = 32767;
        saved = saved && Save(folder / (v + "meshes_32767"), WriteEffectMesh(mostMeshes));
        SMeshFile manyFrames = Meshes(version);
        manyFrames.frameCount = 0x7FFFFFFF;
        saved = saved && Save(folder / (v + "frames_past_end"), WriteEffectMesh(manyFrames));
        SMeshFile noFrames = Meshes(version);
        noFrames.frameCount = 0;
        saved = saved && Save(folder / (v + "no_frames"), WriteEffectMesh(noFrames), list);
    }
    // Counts that promise arrays far past the end of the file.
    std::vector<uint8_t> huge = WriteEffectMesh(Meshes(1));
    huge[19 + 160] = 0xFF;
    huge[19 + 160 + 3] = 0x3F;
    saved = saved && Save(folder / "v1_vertex_count_past_end", huge);
    saved = saved && Save(folder / "empty", {});
    saved = saved && Save(folder / "list_only", {}, list);
    return saved ? 0 : 1;
}
