// Reading a model file. Each section is read through a reader bounded by the section's declared
// size; every count is checked against the bytes left before anything is sized by it, and every
// index against what it points into, so a refused file never got further than its first fault.
#include <cmath>
#include <limits>

#include "platform/model/Model.h"
#include "platform/model/ModelFormat.h"
#include "platform/os/ByteReader.h"

namespace gr {
namespace {

using namespace modelformat;

// Fills a FileInfo section by section and builds every error message from the current section name
// and element position. Elements name themselves by index into the string table, m_strings, which
// the strings section fills. Pointers between elements go into vectors sized once before their
// elements are read and never resized, so every address stays valid.
class CModelFileReader {
public:
    explicit CModelFileReader(std::string& error) : m_error(error) {}

    // The header comes first, then SectionCount sections in index order, each a tag and a byte
    // length. A section is read through its own reader, bounded to that length, and must use up
    // all of it. Later sections check their indices against what earlier ones filled; a material's
    // texture index, for example, is checked against info.textures.size().
    bool Read(const void* data, size_t size, FileInfo& info) {
        CByteReader file(data, size);
        if (!ReadHeader(file)) return false;
        for (size_t section = 0; section < SectionCount; ++section) {
            m_section = kSectionNames[section];
            // Cleared so that a failure in a section's header does not name the previous section's
            // last element.
            m_where.clear();
            uint32_t tag = 0, length = 0;
            if (!file.ReadU32(tag) || !file.ReadU32(length)) return Fail("its header runs past the end of the file");
            if (tag != kSectionTags[section]) return Fail("not found where it belongs");
            // For example, a length of 500 with 300 bytes remaining is refused before any reader
            // covers it.
            if (length > file.Remaining()) return Fail(std::to_string(length) + " bytes run past the end of the file");
            CByteReader reader(file.Current(), length);
            file.Skip(length);
            if (!ReadSection(static_cast<Section>(section), reader, info)) return false;
            // Cleared so that leftover bytes are reported against the section, not its last
            // element.
            m_where.clear();
            if (reader.Remaining() != 0) return Fail(std::to_string(reader.Remaining()) + " bytes left over");
        }
        m_section = "file";
        if (file.Remaining() != 0) return Fail(std::to_string(file.Remaining()) + " bytes after the last section");
        return true;
    }

private:
    // Produces messages such as "meshes, mesh 3: has no bone binding" in the caller's string. It
    // always returns false, so callers can return it directly.
    bool Fail(const std::string& reason) {
        m_error = std::string(m_section) + (m_where.empty() ? "" : ", " + m_where) + ": " + reason;
        return false;
    }
    bool Cut() { return Fail("runs past the end of its section"); }

    // The four magic bytes must match and the version must equal kVersion exactly; no other
    // version is read.
    bool ReadHeader(CByteReader& file) {
        m_section = "header";
        std::array<uint8_t, 4> magic{};
        uint32_t version = 0;
        if (!file.ReadBytes(magic.data(), magic.size()) || magic != kMagic) return Fail("not a model file");
        if (!file.ReadU32(version)) return Fail("cut short");
        if (version != kVersion)
            return Fail("version " + std::to_string(version) + " is not " + std::to_string(kVersion));
        return true;
    }

    bool ReadSection(Section section, CByteReader& reader, FileInfo& info) {
        switch (section) {
            case Strings:
                return ReadStrings(reader);
            case Textures:
                return ReadTextures(reader, info);
            case Materials:
                return ReadMaterials(reader, info);
            case Skeletons:
                return ReadSkeletons(reader, info);
            case Meshes:
                return ReadMeshes(reader, info);
            case Models:
                return ReadModels(reader, info);
            case Animations:
                return ReadAnimations(reader, info);
            default:
                return false;
        }
    }

    // A count of records of at least recordSize bytes each, which must all fit in what is left.
    bool ReadCount(CByteReader& reader, size_t recordSize, const char* what, uint32_t& count) {
        // The count is compared by division rather than multiplication, so it cannot overflow.
        // With 100 bytes left and 8-byte records, at most 12 pass. recordSize is a minimum, so a
        // passing count can still run short later; later reads that check their results report
        // that.
        if (!reader.ReadU32(count)) return Cut();
        if (count > reader.Remaining() / recordSize)
            return Fail(std::to_string(count) + " " + what + " run past the end of the section");
        return true;
    }

    // An index below count.
    bool ReadIndex(CByteReader& reader, size_t count, const char* what, uint32_t& index) {
        // For example, index 5 against a count of 5 fails, so every index that passes points at an
        // existing element.
        if (!reader.ReadU32(index)) return Cut();
        if (index >= count)
            return Fail(std::string(what) + " " + std::to_string(index) + " is not below " + std::to_string(count));
        return true;
    }

    // A name is stored as an index into the string table. An index outside the table fails here,
    // with the "string" label.
    bool ReadName(CByteReader& reader, std::string& name) {
        uint32_t index = 0;
        if (!ReadIndex(reader, m_strings.size(), "string", index)) return false;
        name = m_strings[index];
        return true;
    }

    // The && chain stops at the first read that fails.
    static bool ReadVector(CByteReader& reader, D3DXVECTOR3& vector) {
        return reader.ReadF32(vector.x) && reader.ReadF32(vector.y) && reader.ReadF32(vector.z);
    }
    static bool ReadQuaternion(CByteReader& reader, D3DXQUATERNION& quaternion) {
        return reader.ReadF32(quaternion.x) && reader.ReadF32(quaternion.y) && reader.ReadF32(quaternion.z) &&
               reader.ReadF32(quaternion.w);
    }

    // Replaces m_where. Nested positions append to it after calling this.
    void Where(const char* element, size_t index) { m_where = std::string(element) + " " + std::to_string(index); }

    bool ReadStrings(CByteReader& reader) {
        uint32_t count = 0;
        if (!ReadCount(reader, kStringSize, "strings", count)) return false;
        // The count was bounded by the bytes left, so this resize is limited by the section's
        // size.
        m_strings.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            Where("string", i);
            uint32_t length = 0;
            if (!reader.ReadU32(length)) return Cut();
            if (length > reader.Remaining()) return Fail(std::to_string(length) + " bytes run past the end");
            // A zero-length string stays empty and skips the assign.
            if (length > 0) m_strings[i].assign(reinterpret_cast<const char*>(reader.Current()), length);
            reader.Skip(length);
            // Strings with an embedded zero byte are refused, so no name holds one.
            if (m_strings[i].find('\0') != std::string::npos) return Fail("holds a zero byte");
        }
        return true;
    }

    bool ReadTextures(CByteReader& reader, FileInfo& info) {
        uint32_t count = 0;
        if (!ReadCount(reader, kTextureSize, "textures", count)) return false;
        // Sized once here and never again; materials keep pointers to these elements.
        info.textures.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            Where("texture", i);
            if (!ReadName(reader, info.textures[i].fromFileName)) return false;
        }
        return true;
    }

    bool ReadMaterials(CByteReader& reader, FileInfo& info) {
        uint32_t count = 0;
        if (!ReadCount(reader, kMaterialSize, "materials", count)) return false;
        // All of them first: a map may name any material of the file.
        info.materials.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            Where("material", i);
            Material& material = info.materials[i];
            uint32_t mapCount = 0, textureCount = 0, memberCount = 0;
            if (!ReadName(reader, material.name) || !ReadCount(reader, kMaterialMapSize, "maps", mapCount))
                return false;
            // The map count was checked, so this resize is bounded. A map may point at its own
            // material or at a later one, since all materials already exist.
            material.maps.resize(mapCount);
            for (MaterialMap& map : material.maps) {
                uint32_t index = 0;
                if (!ReadIndex(reader, count, "map material", index)) return false;
                map.material = &info.materials[index];
            }
            if (!ReadCount(reader, kMaterialTextureSize, "textures", textureCount)) return false;
            material.textures.resize(textureCount);
            for (MaterialTexture& texture : material.textures) {
                uint32_t index = 0;
                // Any type value is kept. Only the texture index is checked.
                if (!reader.ReadU32(texture.type)) return Cut();
                // Checked against the textures read in the textures section.
                if (!ReadIndex(reader, info.textures.size(), "texture", index)) return false;
                texture.texture = &info.textures[index];
            }
            if (!ReadCount(reader, kExtendedMemberSize, "extended members", memberCount)) return false;
            material.extendedData.resize(memberCount);
            for (ExtendedMember& member : material.extendedData) {
                if (!ReadName(reader, member.name)) return false;
                if (!reader.ReadI32(member.value)) return Cut();
            }
        }
        return true;
    }

    bool ReadSkeletons(CByteReader& reader, FileInfo& info) {
        uint32_t count = 0;
        if (!ReadCount(reader, kSkeletonSize, "skeletons", count)) return false;
        info.skeletons.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            Where("skeleton", i);
            Skeleton& skeleton = info.skeletons[i];
            uint32_t boneCount = 0;
            if (!ReadName(reader, skeleton.name) || !ReadCount(reader, kBoneSize, "bones", boneCount)) return false;
            // Refused so that every skeleton of a file has at least one bone.
            if (boneCount == 0) return Fail("has no bones");
            skeleton.bones.resize(boneCount);
            for (uint32_t b = 0; b < boneCount; ++b) {
                // Reset for each bone, because the bone's position is appended to m_where.
                Where("skeleton", i);
                m_where += ", bone " + std::to_string(b);
                Bone& bone = skeleton.bones[b];
                if (!ReadName(reader, bone.name)) return false;
                if (!reader.ReadI32(bone.parentIndex)) return Cut();
                // A parent must have a lower index, so bone 0 can only be a root, and parents
                // always precede children. For example, bone 3 naming parent 3 fails.
                if (bone.parentIndex != NoParentBone && (bone.parentIndex < 0 || bone.parentIndex >= int32_t(b)))
                    return Fail("parent " + std::to_string(bone.parentIndex) + " is not below the bone");
                Transform& rest = bone.localTransform;
                if (!ReadVector(reader, rest.position) || !ReadQuaternion(reader, rest.orientation) ||
                    !ReadVector(reader, rest.scale))
                    return Cut();
                // The sixteen floats are read row by row.
                for (auto& row : bone.inverseWorld4x4.m)
                    for (float& element : row)
                        if (!reader.ReadF32(element)) return Cut();
            }
        }
        return true;
    }

    // Reads only the members whose bits are set. Absent members keep the zeros they were given at
    // construction. The caller ignores the result.
    bool ReadVertices(CByteReader& reader, Mesh& mesh) {
        const uint32_t members = mesh.vertexMembers;
        for (Vertex& vertex : mesh.vertices) {
            // The count was checked against the bytes left, so these reads cannot fail.
            if (members & PositionMember) ReadVector(reader, vertex.position);
            if (members & NormalMember) ReadVector(reader, vertex.normal);
            if (members & TextureCoordinates0Member) {
                reader.ReadF32(vertex.textureCoordinates0.x);
                reader.ReadF32(vertex.textureCoordinates0.y);
            }
            if (members & TextureCoordinates1Member) {
                reader.ReadF32(vertex.textureCoordinates1.x);
                reader.ReadF32(vertex.textureCoordinates1.y);
            }
            if (members & BoneWeightsMember) {
                // The file stores the four 16-bit binding indices before the four weights.
                for (uint16_t& index : vertex.boneIndices) reader.ReadU16(index);
                for (float& weight : vertex.boneWeights) reader.ReadF32(weight);
            }
        }
        return true;
    }

    bool ReadMesh(CByteReader& reader, FileInfo& info, Mesh& mesh) {
        if (!ReadName(reader, mesh.name)) return false;
        if (!reader.ReadU32(mesh.vertexMembers)) return Cut();
        // Bits outside AllVertexMembers are refused.
        if (mesh.vertexMembers & ~AllVertexMembers) return Fail("unknown vertex members");
        if (!(mesh.vertexMembers & PositionMember)) return Fail("vertices without a position");

        if (!reader.ReadU32(mesh.vertexCount)) return Cut();
        // kMaxMeshVertices caps the count so that every vertex stays reachable by a 16-bit index.
        if (mesh.vertexCount > kMaxMeshVertices)
            return Fail(std::to_string(mesh.vertexCount) + " vertices are more than 16-bit indices reach");
        // VertexSize gives the bytes per vertex for these members. This check is what lets
        // ReadVertices ignore its read results.
        if (mesh.vertexCount > reader.Remaining() / VertexSize(mesh.vertexMembers))
            return Fail(std::to_string(mesh.vertexCount) + " vertices run past the end of the section");
        mesh.vertices.resize(mesh.vertexCount);
        ReadVertices(reader, mesh);

        // The count is read straight into mesh.indexCount.
        if (!ReadCount(reader, kIndexSize, "indices", mesh.indexCount)) return false;
        // For example, 301 indices are refused.
        if (mesh.indexCount % 3 != 0) return Fail(std::to_string(mesh.indexCount) + " indices are not triangles");
        mesh.indices.resize(mesh.indexCount);
        for (uint32_t i = 0; i < mesh.indexCount; ++i) {
            // The count was checked, so the read is left unchecked. Each index must be below the
            // vertex count: with 4 vertices, index 4 fails.
            reader.ReadU16(mesh.indices[i]);
            if (mesh.indices[i] >= mesh.vertexCount)
                return Fail("index " + std::to_string(mesh.indices[i]) + " at " + std::to_string(i) +
                            " is not below the vertex count " + std::to_string(mesh.vertexCount));
        }

        uint32_t bindingCount = 0;
        if (!ReadCount(reader, kBoneBindingSize, "bone bindings", bindingCount)) return false;
        // Even a rigid mesh needs one: it rides on its first bone binding's bone.
        if (bindingCount == 0) return Fail("has no bone binding");
        mesh.boneBindings.resize(bindingCount);
        for (BoneBinding& binding : mesh.boneBindings) {
            if (!ReadName(reader, binding.boneName)) return false;
            if (!ReadVector(reader, binding.OBBMin) || !ReadVector(reader, binding.OBBMax)) return Cut();
        }
        // The skinning code indexes its gathered matrices by these values without checking them,
        // so every skinned vertex's four indices are checked here. A rigid mesh's vertices keep
        // zero indices.
        if (mesh.vertexMembers & BoneWeightsMember) {
            for (uint32_t v = 0; v < mesh.vertexCount; ++v)
                for (uint16_t index : mesh.vertices[v].boneIndices)
                    if (index >= bindingCount)
                        return Fail("vertex " + std::to_string(v) + " names bone binding " + std::to_string(index) +
                                    " of " + std::to_string(bindingCount));
        }

        uint32_t materialCount = 0;
        if (!ReadCount(reader, kMaterialBindingSize, "material bindings", materialCount)) return false;
        mesh.materialBindings.resize(materialCount);
        for (MaterialBinding& binding : mesh.materialBindings) {
            uint32_t index = 0;
            // Checked against the materials read in the materials section.
            if (!ReadIndex(reader, info.materials.size(), "material", index)) return false;
            binding.material = &info.materials[index];
        }

        uint32_t groupCount = 0;
        if (!ReadCount(reader, kTriangleGroupSize, "triangle groups", groupCount)) return false;
        mesh.triangleGroups.resize(groupCount);
        for (uint32_t g = 0; g < groupCount; ++g) {
            TriangleGroup& group = mesh.triangleGroups[g];
            // The count was checked against kTriangleGroupSize, so these reads are unchecked, and
            // materialIndex is not range-checked.
            reader.ReadI32(group.materialIndex);
            reader.ReadU32(group.triFirst);
            reader.ReadU32(group.triCount);
            // The 64-bit sum keeps a huge triFirst from wrapping. With 30 indices, triFirst 8 and
            // triCount 2 end exactly at 30 and pass; triCount 3 needs 33 and fails.
            if ((uint64_t{group.triFirst} + group.triCount) * 3 > mesh.indexCount)
                return Fail("triangle group " + std::to_string(g) + " runs past the indices");
        }
        return true;
    }

    bool ReadMeshes(CByteReader& reader, FileInfo& info) {
        uint32_t count = 0;
        if (!ReadCount(reader, kMeshSize, "meshes", count)) return false;
        // Sized once, so the models' pointers into the meshes stay valid.
        info.meshes.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            Where("mesh", i);
            if (!ReadMesh(reader, info, info.meshes[i])) return false;
        }
        return true;
    }

    bool ReadModels(CByteReader& reader, FileInfo& info) {
        uint32_t count = 0;
        if (!ReadCount(reader, kModelSize, "models", count)) return false;
        info.models.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            Where("model", i);
            Model& model = info.models[i];
            uint32_t skeleton = 0, bindingCount = 0;
            // The skeleton index is checked against the skeletons section, which the model's
            // pointer then refers into.
            if (!ReadName(reader, model.name) || !ReadIndex(reader, info.skeletons.size(), "skeleton", skeleton) ||
                !ReadCount(reader, kModelMeshBindingSize, "mesh bindings", bindingCount))
                return false;
            model.skeleton = &info.skeletons[skeleton];
            model.meshBindings.resize(bindingCount);
            for (ModelMeshBinding& binding : model.meshBindings) {
                uint32_t mesh = 0;
                if (!ReadIndex(reader, info.meshes.size(), "mesh", mesh)) return false;
                binding.mesh = &info.meshes[mesh];
            }
        }
        return true;
    }

    // Key times must be finite and never decrease, so a sampler can search them.
    bool CheckTime(float time, float& last, const char* kind) {
        // Equal times pass, and NaN or infinity fails isfinite. For example, 0, 0.5, 0.5, 1
        // passes, while 0, 1, 0.5 fails at 0.5.
        if (!std::isfinite(time) || time < last) return Fail(std::string(kind) + " key times out of order");
        last = time;
        return true;
    }

    bool ReadVectorKeys(CByteReader& reader, const char* kind, std::vector<VectorKey>& keys) {
        uint32_t count = 0;
        // The temporary label lives until the call returns, so its c_str stays valid inside
        // ReadCount.
        if (!ReadCount(reader, kVectorKeySize, (std::string(kind) + " keys").c_str(), count)) return false;
        keys.resize(count);
        // Reset for each key list, so positions, orientations and scales are ordered
        // independently.
        float last = -std::numeric_limits<float>::infinity();
        for (VectorKey& key : keys) {
            // The count was checked against kVectorKeySize, so the reads are left unchecked; only
            // the time is tested.
            reader.ReadF32(key.time);
            ReadVector(reader, key.value);
            if (!CheckTime(key.time, last, kind)) return false;
        }
        return true;
    }

    bool ReadAnimations(CByteReader& reader, FileInfo& info) {
        uint32_t count = 0;
        if (!ReadCount(reader, kAnimationSize, "animations", count)) return false;
        info.animations.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            Where("animation", i);
            Animation& animation = info.animations[i];
            uint32_t flags = 0, trackCount = 0;
            if (!ReadName(reader, animation.name)) return false;
            if (!reader.ReadF32(animation.duration) || !reader.ReadU32(flags)) return Cut();
            // A zero duration passes; negative, infinite and NaN durations fail.
            if (!std::isfinite(animation.duration) || animation.duration < 0.0f)
                return Fail("duration is negative or not finite");
            // Flag bits outside kAllAnimationFlags are refused.
            if (flags & ~kAllAnimationFlags) return Fail("unknown flags");
            animation.rootMotion = (flags & kAnimationRootMotion) != 0;
            if (!ReadCount(reader, kTransformTrackSize, "tracks", trackCount)) return false;
            animation.transformTracks.resize(trackCount);
            for (uint32_t t = 0; t < trackCount; ++t) {
                Where("animation", i);
                m_where += ", track " + std::to_string(t);
                TransformTrack& track = animation.transformTracks[t];
                // A track is stored as its name, then position keys, orientation keys and scale
                // keys, in that order.
                if (!ReadName(reader, track.name) || !ReadVectorKeys(reader, "position", track.positionKeys))
                    return false;
                uint32_t orientationCount = 0;
                if (!ReadCount(reader, kQuaternionKeySize, "orientation keys", orientationCount)) return false;
                track.orientationKeys.resize(orientationCount);
                // Starts below every finite time, so any finite first key passes.
                float last = -std::numeric_limits<float>::infinity();
                for (QuaternionKey& key : track.orientationKeys) {
                    reader.ReadF32(key.time);
                    ReadQuaternion(reader, key.value);
                    if (!CheckTime(key.time, last, "orientation")) return false;
                }
                if (!ReadVectorKeys(reader, "scale", track.scaleKeys)) return false;
            }
        }
        return true;
    }

    std::string& m_error;
    const char* m_section = "";
    std::string m_where;
    std::vector<std::string> m_strings;
};

}  // namespace

std::unique_ptr<File> ReadEntireFileFromMemory(const void* data, size_t size, std::string& error) {
    // Cleared first, so success leaves the string empty.
    error.clear();
    // Read straight into the allocated File, since FileInfo can't be copied. On failure the partly
    // filled File is dropped.
    auto file = std::make_unique<File>();
    CModelFileReader reader(error);
    if (!reader.Read(data, size, file->info)) return nullptr;
    return file;
}

const FileInfo* GetFileInfo(const File& file) { return &file.info; }

bool FreeFileSection(File& file, uint32_t section) {
    // Swapping with an empty vector gives up the storage, which clear would keep. The counts stay,
    // so the copy functions refuse the freed data afterwards, except for a mesh whose count is
    // zero.
    const auto release = [](auto& items) { std::remove_reference_t<decltype(items)>().swap(items); };
    switch (section) {
        case StandardRigidVertexSection:
            for (Mesh& mesh : file.info.meshes)
                if (MeshIsRigid(mesh)) release(mesh.vertices);
            return true;
        case StandardRigidIndexSection:
        case StandardDeformableIndexSection:
            for (Mesh& mesh : file.info.meshes)
                if (MeshIsRigid(mesh) == (section == StandardRigidIndexSection)) release(mesh.indices);
            return true;
        case StandardTextureSection:
            // Texture data isn't held, so success needs no work.
            return true;
        default:
            // The skinned vertex section and any unknown value end up here.
            return false;
    }
}

}  // namespace gr
