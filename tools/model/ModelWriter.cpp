/*
 * Writes an in-memory model in the format's byte layout. A string table collects every name while
 * the other sections are written to separate buffers. The strings section is then made from it,
 * and all sections are framed behind the magic and version as tag, byte size and contents, in
 * section order. All output goes through one little-endian appender, and nothing is validated, so
 * indices and values reach the file as given. A separate helper fills a skeleton's inverse world
 * matrices from its rest pose.
 */
#include "tools/model/ModelWriter.h"

#include <cstring>
#include <map>

#include "platform/os/ByteReader.h"

namespace modeltool {
namespace {

using namespace modelformat;

// Appends to a growing buffer; multibyte values go through the little-endian stores, and floats
// are stored as their raw bit patterns.
class CByteWriter {
public:
    // Callers move the finished buffer out through this reference.
    std::vector<uint8_t>& Bytes() { return m_bytes; }

    void U16(uint16_t value) {
        uint8_t bytes[2];
        StoreLE16(bytes, value);
        m_bytes.insert(m_bytes.end(), bytes, bytes + 2);
    }
    void U32(uint32_t value) {
        uint8_t bytes[4];
        StoreLE32(bytes, value);
        m_bytes.insert(m_bytes.end(), bytes, bytes + 4);
    }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void F32(float value) {
        uint32_t bits;
        // memcpy carries the float's exact bits, NaN and negative zero included.
        std::memcpy(&bits, &value, sizeof bits);
        U32(bits);
    }
    void Floats(const float* values, size_t count) {
        for (size_t i = 0; i < count; ++i) F32(values[i]);
    }
    // Relies on x, y and z, and w for quaternions, lying next to each other in the D3DX structs.
    void Vector(const D3DXVECTOR3& vector) { Floats(&vector.x, 3); }
    void Quaternion(const D3DXQUATERNION& quaternion) { Floats(&quaternion.x, 4); }
    void Count(size_t count) { U32(static_cast<uint32_t>(count)); }
    void Raw(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }

private:
    std::vector<uint8_t> m_bytes;
};

// Every name of the file, each stored once, numbered in the order first met.
class CStringTable {
public:
    // emplace leaves an existing entry alone, so a repeated name returns the index from its first
    // use; "root" from a bone and again from a bone binding share one index.
    uint32_t Add(const std::string& text) {
        const auto [position, added] = m_indices.emplace(text, static_cast<uint32_t>(m_strings.size()));
        if (added) m_strings.push_back(text);
        return position->second;
    }
    const std::vector<std::string>& Strings() const { return m_strings; }

private:
    // Text to index for lookups; m_strings keeps index to text in numbering order.
    std::map<std::string, uint32_t> m_indices;
    std::vector<std::string> m_strings;
};

// A count, then per key the time and three floats, 16 bytes each.
void WriteVectorKeys(CByteWriter& out, const std::vector<gr::VectorKey>& keys) {
    out.Count(keys.size());
    for (const gr::VectorKey& key : keys) {
        out.F32(key.time);
        out.Vector(key.value);
    }
}

// Writes one section's contents only, starting with its record count; the caller adds the tag and
// size. Every name passes through names, which grows as sections are written.
void WriteSection(CByteWriter& out, Section section, CStringTable& names, const SModelFile& file) {
    switch (section) {
        // Each string is length-prefixed with no terminator. This case must run after the others,
        // or names added later would be missing.
        case Strings:
            out.Count(names.Strings().size());
            for (const std::string& text : names.Strings()) {
                out.Count(text.size());
                out.Raw(text.data(), text.size());
            }
            break;
        case Textures:
            out.Count(file.textures.size());
            // Textures is the first section written, so the character fixture's five file names
            // become strings 0 to 4.
            for (const std::string& texture : file.textures) out.U32(names.Add(texture));
            break;
        case Materials:
            out.Count(file.materials.size());
            for (const SMaterial& material : file.materials) {
                out.U32(names.Add(material.name));
                out.Count(material.maps.size());
                // Map and texture indices go out as given, unchecked against the material and
                // texture counts.
                for (uint32_t map : material.maps) out.U32(map);
                out.Count(material.textures.size());
                for (const SMaterialTexture& texture : material.textures) {
                    out.U32(texture.type);
                    out.U32(texture.texture);
                }
                out.Count(material.extendedData.size());
                for (const gr::ExtendedMember& member : material.extendedData) {
                    out.U32(names.Add(member.name));
                    out.I32(member.value);
                }
            }
            break;
        case Skeletons:
            out.Count(file.skeletons.size());
            for (const gr::Skeleton& skeleton : file.skeletons) {
                out.U32(names.Add(skeleton.name));
                out.Count(skeleton.bones.size());
                for (const gr::Bone& bone : skeleton.bones) {
                    out.U32(names.Add(bone.name));
                    out.I32(bone.parentIndex);
                    out.Vector(bone.localTransform.position);
                    out.Quaternion(bone.localTransform.orientation);
                    out.Vector(bone.localTransform.scale);
                    // Sixteen floats read row by row from _11, relying on the matrix members lying
                    // next to each other.
                    out.Floats(&bone.inverseWorld4x4._11, 16);
                }
            }
            break;
        case Meshes:
            out.Count(file.meshes.size());
            for (const SMesh& mesh : file.meshes) {
                // The member mask picks which vertex fields are written, so vertex size varies by
                // mesh. The character quad's vertices take 12 + 12 + 8 + 8 + 16 = 56 bytes with
                // four bone indices and four weights.
                const uint32_t members = mesh.vertexMembers;
                out.U32(names.Add(mesh.name));
                out.U32(members);
                out.Count(mesh.vertices.size());
                for (const gr::Vertex& vertex : mesh.vertices) {
                    if (members & gr::PositionMember) out.Vector(vertex.position);
                    if (members & gr::NormalMember) out.Vector(vertex.normal);
                    if (members & gr::TextureCoordinates0Member) out.Floats(&vertex.textureCoordinates0.x, 2);
                    if (members & gr::TextureCoordinates1Member) out.Floats(&vertex.textureCoordinates1.x, 2);
                    if (members & gr::BoneWeightsMember) {
                        // Every slot is written, unused ones included.
                        for (uint16_t index : vertex.boneIndices) out.U16(index);
                        out.Floats(vertex.boneWeights.data(), vertex.boneWeights.size());
                    }
                }
                out.Count(mesh.indices.size());
                for (uint16_t index : mesh.indices) out.U16(index);
                out.Count(mesh.boneBindings.size());
                for (const gr::BoneBinding& binding : mesh.boneBindings) {
                    out.U32(names.Add(binding.boneName));
                    out.Vector(binding.OBBMin);
                    out.Vector(binding.OBBMax);
                }
                out.Count(mesh.materials.size());
                for (uint32_t material : mesh.materials) out.U32(material);
                out.Count(mesh.triangleGroups.size());
                for (const gr::TriangleGroup& group : mesh.triangleGroups) {
                    // materialIndex is signed, so a negative value is written as it is.
                    out.I32(group.materialIndex);
                    out.U32(group.triFirst);
                    out.U32(group.triCount);
                }
            }
            break;
        case Models:
            out.Count(file.models.size());
            for (const SModel& model : file.models) {
                out.U32(names.Add(model.name));
                out.U32(model.skeleton);
                out.Count(model.meshes.size());
                for (uint32_t mesh : model.meshes) out.U32(mesh);
            }
            break;
        case Animations:
            out.Count(file.animations.size());
            for (const gr::Animation& animation : file.animations) {
                out.U32(names.Add(animation.name));
                out.F32(animation.duration);
                // The boolean becomes a flags word; no other flag bit is ever produced here.
                out.U32(animation.rootMotion ? kAnimationRootMotion : 0);
                out.Count(animation.transformTracks.size());
                for (const gr::TransformTrack& track : animation.transformTracks) {
                    out.U32(names.Add(track.name));
                    WriteVectorKeys(out, track.positionKeys);
                    out.Count(track.orientationKeys.size());
                    // Orientation keys take 20 bytes each: time and four floats.
                    for (const gr::QuaternionKey& key : track.orientationKeys) {
                        out.F32(key.time);
                        out.Quaternion(key.value);
                    }
                    WriteVectorKeys(out, track.scaleKeys);
                }
            }
            break;
        // Section values outside the cases above write no bytes.
        default:
            break;
    }
}

}  // namespace

std::vector<uint8_t> WriteModelFile(const SModelFile& file, TSectionSpans* sections) {
    // The sections after the strings name the strings, so they are written first and the
    // string table, complete by then, goes in front of them.
    CStringTable names;
    // One buffer per section, indexed by section, so the framing loop can emit them in order once
    // the strings are known.
    std::array<std::vector<uint8_t>, SectionCount> contents;
    // Starting at Textures keeps Strings out until every other name has been added.
    for (size_t section = Textures; section < SectionCount; ++section) {
        CByteWriter out;
        WriteSection(out, static_cast<Section>(section), names, file);
        contents[section] = std::move(out.Bytes());
    }
    CByteWriter strings;
    WriteSection(strings, Strings, names, file);
    contents[Strings] = std::move(strings.Bytes());

    CByteWriter out;
    // The header is the magic bytes followed by the 32-bit version.
    out.Raw(kMagic.data(), kMagic.size());
    out.U32(kVersion);
    for (size_t section = 0; section < SectionCount; ++section) {
        out.U32(kSectionTags[section]);
        out.Count(contents[section].size());
        // begin is taken after the tag and size, so each span covers contents only; the corruption
        // offsets count from these.
        const size_t begin = out.Bytes().size();
        out.Raw(contents[section].data(), contents[section].size());
        if (sections) (*sections)[section] = {begin, out.Bytes().size()};
    }
    return std::move(out.Bytes());
}

// Works in bone order, so one pass can use the parent's world matrix whenever the parent index is
// below the bone's own.
void ComputeInverseWorldRest(gr::Skeleton& skeleton) {
    std::vector<D3DXMATRIX> world(skeleton.bones.size());
    for (size_t i = 0; i < skeleton.bones.size(); ++i) {
        gr::Bone& bone = skeleton.bones[i];
        // world[i] starts as the bone's local matrix.
        gr::BuildCompositeTransform4x4(bone.localTransform, &world[i]);
        // Such a bone keeps its old inverse matrix, and its world entry stays its local matrix.
        if (bone.parentIndex >= static_cast<int32_t>(i)) continue;
        // With row vectors the local matrix comes first, then the parent's, carrying a bone-space
        // point to the parent and on to the model.
        if (bone.parentIndex >= 0) world[i] = world[i] * world[bone.parentIndex];
        // nullptr skips the determinant output.
        D3DXMatrixInverse(&bone.inverseWorld4x4, nullptr, &world[i]);
    }
}

}  // namespace modeltool
