/*
 * Builds the reader's corruption table from the character fixture in two ways. Byte damage starts
 * from one good write whose section spans locate each field, then patches a 32-bit value, cuts the
 * bytes short or inserts extra bytes. Damage to the rules between elements instead changes the
 * fixture in memory and writes it again, since the writer stores every index as given. Each entry
 * pairs a file name, the damaged bytes and a fragment of the reason text the reader must give.
 */
#include "tools/model/ModelCorruptions.h"

#include <cmath>
#include <functional>

#include "platform/os/ByteReader.h"
#include "tools/model/ModelFixtures.h"

namespace modeltool {
namespace {

using namespace modelformat;

// The offset must leave four bytes inside the vector; neither helper checks it.
uint32_t ReadU32At(const std::vector<uint8_t>& bytes, size_t offset) { return LoadLE32(bytes.data() + offset); }
void WriteU32At(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) { StoreLE32(bytes.data() + offset, value); }

// The character fixture changed before writing.
std::vector<uint8_t> Written(const std::function<void(SModelFile&)>& change) {
    // Each call starts from a fresh fixture, so one case's change never reaches another.
    SModelFile file = fixtures::CharacterFile();
    change(file);
    return WriteModelFile(file);
}

}  // namespace

std::vector<SCorruptModel> MakeCorruptModels() {
    TSectionSpans spans;
    // spans records where each section's contents start and end, and every patch offset below is
    // counted from these.
    const std::vector<uint8_t> good = WriteModelFile(fixtures::CharacterFile(), &spans);
    std::vector<SCorruptModel> corrupt;
    const auto add = [&](std::string name, std::vector<uint8_t> bytes, std::string reason) {
        corrupt.push_back({std::move(name), std::move(bytes), std::move(reason)});
    };
    // The good file with one 32-bit field replaced.
    const auto patched = [&](size_t offset, uint32_t value) {
        // Each patch works on its own copy, so good stays intact for the cases that follow.
        std::vector<uint8_t> bytes = good;
        WriteU32At(bytes, offset, value);
        return bytes;
    };

    add("empty", {}, "not a model file");
    // Overwrites the first four bytes, where the writer puts the magic, and keeps the rest of a
    // valid file.
    add("wrong_magic", patched(0, LoadLE32(reinterpret_cast<const uint8_t*>("T2MX"))), "not a model file");
    // Offset 4 is the version field right after the four magic bytes.
    add("wrong_version", patched(4, 2), "version 2 is not 1");
    // Six bytes end inside the version field, so even the header is incomplete.
    add("cut_header", std::vector<uint8_t>(good.begin(), good.begin() + 6), "header: cut short");
    add(
        "trailing_bytes",
        [&] {
            std::vector<uint8_t> bytes = good;
            // The three bytes follow the last section's contents, and the expected reason gives
            // their count.
            bytes.insert(bytes.end(), {1, 2, 3});
            return bytes;
        }(),
        "3 bytes after the last section");
    // first - 8 is the Textures tag, just before its size, so writing the Materials tag there puts
    // the wrong section where Textures belongs.
    add("section_out_of_order", patched(spans[Textures].first - 8, kSectionTags[Materials]),
        "textures: not found where it belongs");
    add(
        "section_left_over",
        [&] {
            // The models section declares and holds four bytes more than its records take.
            std::vector<uint8_t> bytes = good;
            // begin - 4 is the models size field. The size grows by four and four zero bytes go
            // right after the contents, so the framing still adds up and only the unused bytes are
            // wrong.
            const auto [begin, end] = spans[Models];
            WriteU32At(bytes, begin - 4, static_cast<uint32_t>(end - begin + 4));
            bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(end), {0, 0, 0, 0});
            return bytes;
        }(),
        "models: 4 bytes left over");

    // Each section's contents begin with its record count, so begin is where that count lives.
    for (size_t section = 0; section < SectionCount; ++section) {
        const std::string name = kSectionNames[section];
        const auto [begin, end] = spans[section];
        // The cut keeps the first half of the contents; a section spanning 100 to 140 leaves a
        // 120-byte file, and the reason names the 40 declared bytes.
        add("cut_" + name, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>((begin + end) / 2)),
            name + ": " + std::to_string(end - begin) + " bytes run past the end of the file");
        add("huge_count_" + name, patched(begin, 0xFFFFFFFF), name + ": 4294967295 ");
        // One record more than the section holds.
        add("count_past_end_" + name, patched(begin, ReadU32At(good, begin) + 1), name);
    }

    // The first mesh's vertex count: after the mesh count, its name and its members.
    const size_t vertexCount = spans[Meshes].first + 12;
    // The offset skips the mesh count, the first mesh's name index and its member mask, four bytes
    // each. One past the limit is refused as beyond 16-bit indices. The limit itself passes that
    // test, so the next case fails only because four vertices' bytes cannot hold that many.
    add("too_many_vertices", patched(vertexCount, kMaxMeshVertices + 1), "more than 16-bit indices reach");
    add("vertices_past_end", patched(vertexCount, kMaxMeshVertices), "65536 vertices run past the end");
    // The first texture's file name.
    add("bad_string_index", patched(spans[Textures].first + 4, 0xFFFF), "string 65535 is not below");
    // The first animation's flags: after the count, its name and its duration.
    add("unknown_animation_flags", patched(spans[Animations].first + 12, 2), "unknown flags");

    // Mesh 0 has four vertices, so 4 is the first index out of range; position 5 is the last of
    // the quad's six indices.
    add("index_equals_vertex_count", Written([](SModelFile& file) { file.meshes[0].indices[5] = 4; }),
        "index 4 at 5 is not below the vertex count 4");
    // Five indices are not a multiple of three.
    add("indices_not_triangles", Written([](SModelFile& file) { file.meshes[0].indices.pop_back(); }),
        "5 indices are not triangles");
    // Bone 1 is made its own parent.
    add("parent_not_below_bone", Written([](SModelFile& file) { file.skeletons[0].bones[1].parentIndex = 1; }),
        "bone 1: parent 1 is not below the bone");
    // The root gets -2, a negative value other than the one MakeBone gave it.
    add("parent_below_root", Written([](SModelFile& file) { file.skeletons[0].bones[0].parentIndex = -2; }),
        "bone 0: parent -2 is not below the bone");
    add("skeleton_without_bones", Written([](SModelFile& file) { file.skeletons[0].bones.clear(); }),
        "skeleton 0: has no bones");
    // With triFirst 1 and two triangles the group needs triangles 1 and 2, nine indices in all,
    // but mesh 0 holds six.
    add("group_past_indices", Written([](SModelFile& file) { file.meshes[0].triangleGroups[0].triFirst = 1; }),
        "mesh 0: triangle group 0 runs past the indices");
    add("group_huge", Written([](SModelFile& file) {
            // Both fields are at the 32-bit maximum, so their 32-bit sum wraps around, and the
            // case still expects the ordinary overrun reason.
            file.meshes[1].triangleGroups[0] = {0, 0xFFFFFFFF, 0xFFFFFFFF};
        }),
        "mesh 1: triangle group 0 runs past the indices");
    // Mesh 0 has two bone bindings, so index 2 is out of range even though that slot's weight is
    // zero.
    add("vertex_bone_index", Written([](SModelFile& file) { file.meshes[0].vertices[3].boneIndices[2] = 2; }),
        "vertex 3 names bone binding 2 of 2");
    // The shield loses its only binding.
    add("mesh_without_bone_binding", Written([](SModelFile& file) { file.meshes[1].boneBindings.clear(); }),
        "mesh 1: has no bone binding");
    add("unknown_vertex_member", Written([](SModelFile& file) { file.meshes[2].vertexMembers |= 0x20; }),
        "unknown vertex members");
    // The decal gets a normal-only mask, so its vertices are written without positions.
    add("no_position", Written([](SModelFile& file) { file.meshes[3].vertexMembers = gr::NormalMember; }),
        "vertices without a position");
    // 8 is checked against the file's five materials.
    add("bad_mesh_material", Written([](SModelFile& file) { file.meshes[3].materials[1] = 8; }),
        "mesh 3: material 8 is not below 5");
    // Material 2 is BlendGround, whose second map was Rock.
    add("bad_map_material", Written([](SModelFile& file) { file.materials[2].maps[1] = 7; }),
        "material 2: map material 7 is not below 5");
    // Material 0's second texture is Skin's opacity map; 9 is past the five texture names.
    add("bad_material_texture", Written([](SModelFile& file) { file.materials[0].textures[1].texture = 9; }),
        "material 0: texture 9 is not below 5");
    add("bad_model_skeleton", Written([](SModelFile& file) { file.models[0].skeleton = 3; }),
        "model 0: skeleton 3 is not below 1");
    add("bad_model_mesh", Written([](SModelFile& file) { file.models[0].meshes.push_back(9); }),
        "model 0: mesh 9 is not below 4");
    // The length constructor keeps the embedded zero; the C-string constructor would stop at it.
    add("string_with_zero", Written([](SModelFile& file) { file.textures[0] = std::string("skin\0.dds", 9); }),
        "holds a zero byte");
    // The arm track's orientation keys sit at 0 and 1; moving the first to 2 puts them out of
    // order.
    add("key_times_out_of_order",
        Written([](SModelFile& file) { file.animations[0].transformTracks[0].orientationKeys[0].time = 2.0f; }),
        "animation 0, track 0: orientation key times out of order");
    // The arm track holds one position key, so the expected order refusal comes from the NaN time
    // alone.
    add("nan_key_time",
        Written([](SModelFile& file) { file.animations[0].transformTracks[0].positionKeys[0].time = NAN; }),
        "position key times out of order");
    add("negative_duration", Written([](SModelFile& file) { file.animations[0].duration = -1.0f; }),
        "animation 0: duration is negative or not finite");
    return corrupt;
}

}  // namespace modeltool
