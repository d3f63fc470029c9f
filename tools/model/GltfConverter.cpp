// Converting glTF into our model format. The glTF file comes from whatever tool the operator
// exported with, so every index, accessor and count in it is checked before it is used.
#include "tools/model/GltfConverter.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace modeltool {
namespace {

// Mesh indices are stored as uint16 of base + index, so at most 65536 vertices keeps every index
// within 0 to 65535.
constexpr uint32_t kMaxMeshVertices = 65536;

// Only ASCII letters are changed, whatever the locale.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// substr gives the whole name when it is shorter than five characters, so "Bl" never matches; the
// match ignores case, so "BLENDrock" counts.
bool StartsWithBlend(const std::string& name) { return Lower(name.substr(0, 5)) == "blend"; }

// glTF's axes (+Y up) into ours (+Z up): a quarter turn about +x, (x, y, z) -> (x, -z, y), with
// the scale. It is a change of basis: points, directions and every bone frame are re-expressed
// in the new axes, so the products along the hierarchy stay what they were.
class CAxes {
public:
    explicit CAxes(float scale) : m_scale(scale) {
        // For row vectors, (x, y, z, 1) times this matrix is (s x, -s z, s y, 1), the same as
        // Point; the determinant is positive, so it is a rotation and no mirror.
        m_change = D3DXMATRIX(scale, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, scale, 0.0f, 0.0f, -scale, 0.0f, 0.0f, 0.0f, 0.0f,
                              0.0f, 1.0f);
        // The inverse is computed once here, because Frame needs it for every bone and joint.
        D3DXMatrixInverse(&m_inverse, nullptr, &m_change);
    }

    D3DXVECTOR3 Point(const D3DXVECTOR3& p) const { return {p.x * m_scale, -p.z * m_scale, p.y * m_scale}; }
    // Directions are not scaled, so unit normals stay unit length.
    D3DXVECTOR3 Direction(const D3DXVECTOR3& d) const { return {d.x, -d.z, d.y}; }
    // The quaternion's axis turns like a direction and w stays as it is, because the axis change
    // is a proper rotation.
    D3DXQUATERNION Rotation(const D3DXQUATERNION& q) const { return {q.x, -q.z, q.y, q.w}; }
    // Scale factors are per-axis magnitudes, so y and z only swap, with no sign change and no
    // length scale.
    D3DXVECTOR3 Scale(const D3DXVECTOR3& s) const { return {s.x, s.z, s.y}; }
    // This is a change of basis for row vectors: undo the axis change, apply m, then redo it; for
    // example, a glTF translation by t becomes a translation by Point(t).
    D3DXMATRIX Frame(const D3DXMATRIX& m) const { return m_inverse * m * m_change; }
    // Position is a point, so it is scaled; scale is a ratio, so it is not.
    gr::Transform Transform(const gr::Transform& t) const {
        return {Point(t.position), Rotation(t.orientation), Scale(t.scale)};
    }

private:
    float m_scale;
    D3DXMATRIX m_change;
    D3DXMATRIX m_inverse;
};

// Images are named, never decoded.
bool KeepImageUndecoded(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                        void*) {
    return true;
}

// Converts one loaded glTF model into m_result over several passes. Convert runs them in an order
// they depend on: BuildSkeleton fills m_boneOfNode, which skins, meshes and animations look up;
// ApplySkins sets the joints' inverseWorld4x4, which ConvertMesh reads; and ConvertMaterials runs
// before the meshes, so a default material can only be added after every glTF material. The first
// failure stops the run, with its reason in m_error.
class CGltfConverter {
public:
    CGltfConverter(const tinygltf::Model& gltf, const SGltfOptions& options, SGltfConversion& result,
                   std::string& error)
        : m_gltf(gltf), m_options(options), m_axes(options.scale), m_result(result), m_error(error) {}

    bool Convert(const std::string& modelName) {
        // Each pass needs the state the passes before it left, so the order cannot change, and the
        // first failing pass stops the rest.
        if (!BuildSkeleton() || !ApplySkins() || !ConvertMaterials() || !ConvertMeshes() || !ConvertAnimations())
            return false;
        SModelFile& file = m_result.model;
        file.skeletons = {m_skeleton};
        // The one model uses skeleton 0 and every mesh, in the order ConvertMeshes added them.
        SModel model{modelName, 0, {}};
        for (uint32_t i = 0; i < file.meshes.size(); ++i) model.meshes.push_back(i);
        file.models = {model};
        // SplitMotions runs last because it moves the animations out of the model.
        return SplitMotions();
    }

private:
    // Returns false so that a check can be written as "return Fail(...)"; callers pass the false
    // upward without calling Fail again, so the first reason stays in m_error.
    bool Fail(const std::string& reason) {
        m_error = reason;
        return false;
    }
    void Note(const std::string& note) { m_result.notes.push_back(note); }

    template <class T>
    static bool Valid(const std::vector<T>& items, int index) {
        return index >= 0 && static_cast<size_t>(index) < items.size();
    }

    // --- Accessors ------------------------------------------------------------------------

    // The bytes of an accessor's elements, every one of them inside its buffer view and buffer;
    // null elements (no buffer view: all zero) give data = null.
    bool AccessorBytes(int index, const std::string& what, int type, const uint8_t*& data, size_t& stride,
                       size_t& count, int& componentType) {
        if (!Valid(m_gltf.accessors, index)) return Fail(what + ": accessor " + std::to_string(index) + " is missing");
        const tinygltf::Accessor& accessor = m_gltf.accessors[index];
        if (accessor.sparse.isSparse) return Fail(what + ": sparse accessors are not supported");
        if (accessor.type != type) return Fail(what + ": accessor " + std::to_string(index) + " has the wrong type");
        componentType = accessor.componentType;
        count = accessor.count;
        data = nullptr;
        stride = 0;
        // Without a buffer view, count is still set and data stays null, so the readers fill count
        // zeroed elements.
        if (accessor.bufferView < 0) return true;
        if (!Valid(m_gltf.bufferViews, accessor.bufferView)) return Fail(what + ": its buffer view is missing");
        const tinygltf::BufferView& view = m_gltf.bufferViews[accessor.bufferView];
        if (!Valid(m_gltf.buffers, view.buffer)) return Fail(what + ": its buffer is missing");
        const std::vector<unsigned char>& buffer = m_gltf.buffers[view.buffer].data;
        const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(componentType));
        const int byteStride = accessor.ByteStride(view);
        // A component size or stride that is not positive means tinygltf could not size the
        // element for this accessor.
        if (componentSize <= 0 || byteStride <= 0) return Fail(what + ": unknown component type or stride");
        const size_t elementSize =
            size_t(componentSize) * size_t(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type)));
        stride = size_t(byteStride);
        // Both bounds are written as subtractions, so a huge offset or length cannot wrap size_t
        // and slip past the check.
        if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset)
            return Fail(what + ": the buffer view runs past its buffer");
        if (count > 0) {
            // offset + stride x (count - 1) + element <= view length, without overflowing.
            if (accessor.byteOffset > view.byteLength || elementSize > view.byteLength - accessor.byteOffset ||
                (count - 1) > (view.byteLength - accessor.byteOffset - elementSize) / stride)
                return Fail(what + ": accessor " + std::to_string(index) + " runs past its buffer view");
        }
        data = buffer.data() + view.byteOffset + accessor.byteOffset;
        return true;
    }

    // Follows glTF's normalized-integer rules: unsigned values divide by their maximum, and signed
    // ones divide by theirs with a floor of -1, so a byte of -128 gives max(-1.0079, -1) = -1;
    // unsigned int is never normalized, and other types give 0.
    static float ComponentAsFloat(const uint8_t* p, int componentType, bool normalized) {
        switch (componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float value;
                std::memcpy(&value, p, sizeof value);
                return value;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return normalized ? float(*p) / 255.0f : float(*p);
            case TINYGLTF_COMPONENT_TYPE_BYTE: {
                const float value = float(static_cast<int8_t>(*p));
                return normalized ? std::max(value / 127.0f, -1.0f) : value;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                uint16_t value;
                std::memcpy(&value, p, sizeof value);
                return normalized ? float(value) / 65535.0f : float(value);
            }
            case TINYGLTF_COMPONENT_TYPE_SHORT: {
                int16_t value;
                std::memcpy(&value, p, sizeof value);
                return normalized ? std::max(float(value) / 32767.0f, -1.0f) : float(value);
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                uint32_t value;
                std::memcpy(&value, p, sizeof value);
                return float(value);
            }
            default:
                return 0.0f;
        }
    }

    // Every component of every element, as floats; `components` per element.
    bool ReadFloats(int index, const std::string& what, int type, size_t components, std::vector<float>& values) {
        const uint8_t* data = nullptr;
        size_t stride = 0, count = 0;
        int componentType = 0;
        if (!AccessorBytes(index, what, type, data, stride, count, componentType)) return false;
        // Int and double components are refused here, which leaves ComponentAsFloat's default case
        // out of use.
        if (componentType == TINYGLTF_COMPONENT_TYPE_INT || componentType == TINYGLTF_COMPONENT_TYPE_DOUBLE)
            return Fail(what + ": unsupported component type");
        const bool normalized = m_gltf.accessors[index].normalized;
        const size_t size = size_t(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(componentType)));
        // Zero-filled first, so an accessor without a buffer view reads as count zeros.
        values.assign(count * components, 0.0f);
        if (!data) return true;
        for (size_t e = 0; e < count; ++e)
            for (size_t c = 0; c < components; ++c)
                values[e * components + c] = ComponentAsFloat(data + e * stride + c * size, componentType, normalized);
        // Checked after reading, so a NaN or infinity in a float accessor fails the whole read.
        for (float value : values)
            if (!std::isfinite(value)) return Fail(what + ": a value is not finite");
        return true;
    }

    // Reads unsigned integer components as uint32 without normalizing them, for joint indices and
    // vertex indices; a null-data accessor gives zeros.
    bool ReadIntegers(int index, const std::string& what, int type, size_t components, std::vector<uint32_t>& values) {
        const uint8_t* data = nullptr;
        size_t stride = 0, count = 0;
        int componentType = 0;
        if (!AccessorBytes(index, what, type, data, stride, count, componentType)) return false;
        const size_t size = size_t(tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(componentType)));
        if (componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
            componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            return Fail(what + ": integers must be unsigned");
        values.assign(count * components, 0);
        if (!data) return true;
        for (size_t e = 0; e < count; ++e)
            for (size_t c = 0; c < components; ++c) {
                const uint8_t* p = data + e * stride + c * size;
                uint32_t value = 0;
                if (size == 1) value = *p;
                if (size == 2) {
                    uint16_t half;
                    std::memcpy(&half, p, sizeof half);
                    value = half;
                }
                if (size == 4) std::memcpy(&value, p, sizeof value);
                values[e * components + c] = value;
            }
        return true;
    }

    // --- Skeleton -------------------------------------------------------------------------

    // A bone name no other bone has in any letter case; names may not hold zero bytes.
    std::string UniqueBoneName(std::string name, const std::string& fallback) {
        // Zero bytes become "_" before the name is used, and an empty name takes the fallback,
        // such as "node7".
        std::replace(name.begin(), name.end(), '\0', '_');
        if (name.empty()) name = fallback;
        std::string candidate = name;
        // For example, with "Arm" taken, a new "arm" becomes "arm_2", and a later "ARM" finds
        // "arm" and "arm_2" taken and becomes "ARM_3".
        for (int n = 2; m_boneNames.count(Lower(candidate)); ++n) candidate = name + "_" + std::to_string(n);
        if (candidate != name) Note("bone \"" + name + "\" is called \"" + candidate + "\": names must differ");
        // Names are stored in lower case, so the check ignores case.
        m_boneNames.insert(Lower(candidate));
        return candidate;
    }

    bool NodeTransform(const tinygltf::Node& node, gr::Transform& transform) {
        // A full 16-value matrix takes precedence over translation, rotation and scale.
        if (node.matrix.size() == 16) {
            D3DXMATRIX matrix;
            // glTF's column-major matrices for column vectors are our row-major ones for rows.
            for (int i = 0; i < 16; ++i) (&matrix._11)[i] = static_cast<float>(node.matrix[i]);
            // With row vectors, each of the top three rows is a scaled axis of the node, so its
            // length is that axis's scale.
            D3DXVECTOR3 rows[3] = {{matrix._11, matrix._12, matrix._13},
                                   {matrix._21, matrix._22, matrix._23},
                                   {matrix._31, matrix._32, matrix._33}};
            float scale[3];
            for (int r = 0; r < 3; ++r) scale[r] = D3DXVec3Length(&rows[r]);
            if (scale[0] <= 0.0f || scale[1] <= 0.0f || scale[2] <= 0.0f) return Fail("a node's matrix is singular");
            // Negating the x scale also flips row 0 when it is divided below, so the rotation part
            // has a positive determinant and can become a quaternion.
            if (D3DXMatrixDeterminant(&matrix) < 0.0f) scale[0] = -scale[0];  // a mirror stays one
            D3DXMATRIX rotation;
            D3DXMatrixIdentity(&rotation);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) rotation.m[r][c] = (&rows[r].x)[c] / scale[r];
            D3DXQuaternionRotationMatrix(&transform.orientation, &rotation);
            // The translation is the fourth row.
            transform.position = D3DXVECTOR3(matrix._41, matrix._42, matrix._43);
            transform.scale = D3DXVECTOR3(scale[0], scale[1], scale[2]);
        } else {
            // Each part the node does not give keeps the value transform already held.
            if (node.translation.size() == 3)
                transform.position =
                    D3DXVECTOR3(float(node.translation[0]), float(node.translation[1]), float(node.translation[2]));
            if (node.rotation.size() == 4)
                transform.orientation = D3DXQUATERNION(float(node.rotation[0]), float(node.rotation[1]),
                                                       float(node.rotation[2]), float(node.rotation[3]));
            if (node.scale.size() == 3)
                transform.scale = D3DXVECTOR3(float(node.scale[0]), float(node.scale[1]), float(node.scale[2]));
        }
        // Rejected before normalizing, which would otherwise divide by zero.
        if (D3DXQuaternionLengthSq(&transform.orientation) <= 0.0f) return Fail("a node's rotation is zero");
        D3DXQuaternionNormalize(&transform.orientation, &transform.orientation);
        return true;
    }

    // Adds the node, then its children depth first, so every parent's index is lower than its
    // children's.
    bool AddBone(int node, int32_t parent) {
        if (!Valid(m_gltf.nodes, node)) return Fail("node " + std::to_string(node) + " is missing");
        // A node met a second time, through a cycle, two parents or a repeated root, stops the
        // build, which also keeps the recursion finite.
        if (m_boneOfNode[node] >= 0) return Fail("node " + std::to_string(node) + " is reached twice");
        gr::Bone bone;
        bone.name = UniqueBoneName(m_gltf.nodes[node].name, "node" + std::to_string(node));
        bone.parentIndex = parent;
        gr::Transform rest;
        if (!NodeTransform(m_gltf.nodes[node], rest)) return false;
        bone.localTransform = m_axes.Transform(rest);
        // The index is taken before push_back, so the children receive this bone's position as
        // their parent.
        const int32_t index = static_cast<int32_t>(m_skeleton.bones.size());
        m_boneOfNode[node] = index;
        m_skeleton.bones.push_back(bone);
        for (int child : m_gltf.nodes[node].children)
            if (!AddBone(child, index)) return false;
        return true;
    }

    // Every node of the scene is a bone, parents first. Bone 0 is the scene's root node, or, when
    // the scene has several, a bone "scene" at the origin above them.
    bool BuildSkeleton() {
        // -1 marks a node that is not in the scene; meshes and channels of such nodes are left out
        // later.
        m_boneOfNode.assign(m_gltf.nodes.size(), -1);
        std::vector<int> roots;
        // The default scene comes first, then the first scene; with no scenes at all, the roots
        // are the nodes no node lists as a child.
        if (Valid(m_gltf.scenes, m_gltf.defaultScene)) {
            roots = m_gltf.scenes[m_gltf.defaultScene].nodes;
        } else if (!m_gltf.scenes.empty()) {
            roots = m_gltf.scenes[0].nodes;
        } else {
            std::vector<bool> isChild(m_gltf.nodes.size(), false);
            for (const tinygltf::Node& node : m_gltf.nodes)
                for (int child : node.children)
                    if (Valid(m_gltf.nodes, child)) isChild[child] = true;
            for (size_t i = 0; i < m_gltf.nodes.size(); ++i)
                if (!isChild[i]) roots.push_back(static_cast<int>(i));
        }
        if (roots.empty()) return Fail("the scene has no nodes");
        m_skeleton.name = "skeleton";
        int32_t parent = gr::NoParentBone;
        if (roots.size() > 1) {
            gr::Bone scene;
            // The name is made unique first, so a root node also called "scene" becomes "scene_2";
            // the bone keeps the default transform.
            scene.name = UniqueBoneName("scene", "scene");
            m_skeleton.bones.push_back(scene);
            parent = 0;
        }
        for (int root : roots)
            if (!AddBone(root, parent)) return false;
        // Runs once every bone is in place; ApplySkins, which comes next in Convert, overwrites
        // inverseWorld4x4 for the joints of skins.
        ComputeInverseWorldRest(m_skeleton);
        return true;
    }

    // Joints take their inverse world rest from the skin's inverse bind matrices.
    bool ApplySkins() {
        // Marks the bones an earlier skin has already set, so a joint shared by two skins is set
        // only once.
        std::vector<bool> fromSkin(m_skeleton.bones.size(), false);
        for (size_t s = 0; s < m_gltf.skins.size(); ++s) {
            const tinygltf::Skin& skin = m_gltf.skins[s];
            const std::string what = "skin " + std::to_string(s);
            std::vector<float> matrices;
            // Without inverse bind matrices, each joint takes the identity; extra matrices past
            // the joint count are allowed and unused.
            if (skin.inverseBindMatrices >= 0) {
                if (!ReadFloats(skin.inverseBindMatrices, what, TINYGLTF_TYPE_MAT4, 16, matrices)) return false;
                if (matrices.size() < skin.joints.size() * 16) return Fail(what + ": too few inverse bind matrices");
            }
            for (size_t j = 0; j < skin.joints.size(); ++j) {
                const int node = skin.joints[j];
                if (!Valid(m_gltf.nodes, node) || m_boneOfNode[node] < 0)
                    return Fail(what + ": joint " + std::to_string(j) + " is not a node of the scene");
                D3DXMATRIX inverse;
                D3DXMatrixIdentity(&inverse);
                // The 16 floats are read in order into the row-major matrix, the same reading
                // NodeTransform uses for node matrices.
                if (!matrices.empty()) inverse = D3DXMATRIX(&matrices[j * 16]);
                inverse = m_axes.Frame(inverse);
                gr::Bone& bone = m_skeleton.bones[m_boneOfNode[node]];
                if (fromSkin[m_boneOfNode[node]]) {
                    bool same = true;
                    for (int i = 0; i < 16; ++i)
                        same = same && std::fabs((&inverse._11)[i] - (&bone.inverseWorld4x4._11)[i]) < 1e-4f;
                    if (!same) Note(what + ": joint \"" + bone.name + "\" keeps the first skin's bind matrix");
                    continue;
                }
                bone.inverseWorld4x4 = inverse;
                fromSkin[m_boneOfNode[node]] = true;
            }
        }
        return true;
    }

    // --- Materials ------------------------------------------------------------------------

    // The image of a glTF texture as a file name; embedded images are named, not written.
    bool TextureFileName(int textureIndex, const std::string& what, std::string& name) {
        if (!Valid(m_gltf.textures, textureIndex))
            return Fail(what + ": texture " + std::to_string(textureIndex) + " is missing");
        const int imageIndex = m_gltf.textures[textureIndex].source;
        if (!Valid(m_gltf.images, imageIndex)) return Fail(what + ": the texture's image is missing");
        const tinygltf::Image& image = m_gltf.images[imageIndex];
        // A uri that is not a "data:" URI names an external file; the image is embedded when it
        // has a data URI or no uri at all.
        if (!image.uri.empty() && image.uri.rfind("data:", 0) != 0) {
            name = DecodeUri(image.uri);
            return true;
        }
        const std::string extension = image.mimeType == "image/jpeg" ? ".jpg" : ".png";
        // For example, unnamed image 3 with the mime type "image/png" is named "image3.png"; any
        // mime type other than JPEG gets ".png".
        name = (image.name.empty() ? "image" + std::to_string(imageIndex) : image.name) + extension;
        Note("image " + std::to_string(imageIndex) + " is embedded; the model names it \"" + name +
             "\": put that file beside the model");
        return true;
    }

    // Turns "%XX" into one byte, so "a%20b" gives "a b"; a "%" without two hex digits after it,
    // such as a trailing "%2", stays as it is.
    static std::string DecodeUri(const std::string& uri) {
        std::string decoded;
        for (size_t i = 0; i < uri.size(); ++i) {
            if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
                decoded += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                decoded += uri[i];
            }
        }
        // A "%00" would put a zero byte in the name, so it becomes "_", as in bone names.
        std::replace(decoded.begin(), decoded.end(), '\0', '_');
        return decoded;
    }

    // Names are matched exactly, so two materials using one file share one texture index.
    uint32_t TextureIndex(const std::string& name) {
        std::vector<std::string>& textures = m_result.model.textures;
        const auto found = std::find(textures.begin(), textures.end(), name);
        if (found != textures.end()) return static_cast<uint32_t>(found - textures.begin());
        textures.push_back(name);
        return static_cast<uint32_t>(textures.size() - 1);
    }

    static const tinygltf::Value* Extra(const tinygltf::Value& extras, const char* key) {
        // Gives null when extras is not an object or lacks the key, so a material without extras
        // needs no special case.
        return extras.IsObject() && extras.Has(key) ? &extras.Get(key) : nullptr;
    }

    // Material i of the file is glTF material i; a default one follows when a primitive has none.
    bool ConvertMaterials() {
        std::vector<SMaterial>& materials = m_result.model.materials;
        for (size_t m = 0; m < m_gltf.materials.size(); ++m) {
            const tinygltf::Material& source = m_gltf.materials[m];
            const std::string what = "material " + std::to_string(m);
            SMaterial material;
            // Unnamed materials are called "material" with their index, such as "material2".
            material.name = source.name.empty() ? "material" + std::to_string(m) : source.name;
            std::replace(material.name.begin(), material.name.end(), '\0', '_');
            std::string file;
            if (source.pbrMetallicRoughness.baseColorTexture.index >= 0) {
                if (!TextureFileName(source.pbrMetallicRoughness.baseColorTexture.index, what, file)) return false;
                material.textures.push_back({gr::DiffuseColorTexture, TextureIndex(file)});
            }
            if (const tinygltf::Value* opacity = Extra(source.extras, "opacityTexture")) {
                // The extra must be a glTF texture index and goes through the same lookup as the
                // base-colour texture.
                if (!opacity->IsNumber()) return Fail(what + ": \"opacityTexture\" is not a texture index");
                if (!TextureFileName(opacity->GetNumberAsInt(), what, file)) return false;
                material.textures.push_back({gr::OpacityTexture, TextureIndex(file)});
            }
            if (source.doubleSided) material.extendedData.push_back({"Two-sided", 1});
            if (const tinygltf::Value* blend = Extra(source.extras, "blend")) {
                // At least two entries are needed; more are accepted, and every one is added to
                // maps.
                if (!blend->IsArray() || blend->ArrayLen() < 2) return Fail(what + ": \"blend\" needs two materials");
                for (size_t i = 0; i < blend->ArrayLen(); ++i) {
                    const tinygltf::Value& entry = blend->Get(static_cast<int>(i));
                    if (!entry.IsNumber() || !Valid(m_gltf.materials, entry.GetNumberAsInt()))
                        return Fail(what + ": \"blend\" names a material that is missing");
                    material.maps.push_back(static_cast<uint32_t>(entry.GetNumberAsInt()));
                }
                // Names that already start with "blend" in any case are kept; "Ground" becomes
                // "BlendGround".
                if (!StartsWithBlend(material.name)) material.name = "Blend" + material.name;
            }
            materials.push_back(material);
        }
        return true;
    }

    uint32_t FileMaterial(int gltfMaterial) {
        // A glTF index is used as the file's index as it stands, because ConvertMaterials pushed
        // exactly one material per glTF material, in order.
        if (gltfMaterial >= 0) return static_cast<uint32_t>(gltfMaterial);
        // Added once, on the first primitive without a material, so it comes after every glTF
        // material.
        if (m_defaultMaterial < 0) {
            m_result.model.materials.push_back({"default", {}, {}, {}});
            m_defaultMaterial = static_cast<int>(m_result.model.materials.size() - 1);
        }
        return static_cast<uint32_t>(m_defaultMaterial);
    }

    // --- Meshes ---------------------------------------------------------------------------

    struct SPrimitiveData {
        // Flat arrays: three floats a vertex for positions and normals, two for each UV set, four
        // for weights and joints; count is the number of vertices.
        std::vector<float> positions, normals, uv0, uv1, weights;
        std::vector<uint32_t> joints, indices;
        size_t count = 0;
    };

    bool ReadAttribute(const tinygltf::Primitive& primitive, const char* name, const std::string& what, int type,
                       size_t components, size_t count, std::vector<float>& values) {
        const auto found = primitive.attributes.find(name);
        // An absent attribute leaves values empty, which the mesh code reads as "this primitive
        // has none".
        if (found == primitive.attributes.end()) return true;
        if (!ReadFloats(found->second, what + " " + name, type, components, values)) return false;
        if (values.size() != count * components) return Fail(what + ": " + name + " does not match the positions");
        return true;
    }

    bool ReadPrimitive(const tinygltf::Primitive& primitive, const std::string& what, bool skinned,
                       SPrimitiveData& data) {
        if (!primitive.targets.empty()) return Fail(what + ": morph targets are not supported");
        // -1 is tinygltf's value when the primitive gives no mode, which glTF reads as triangles.
        if (primitive.mode != -1 && primitive.mode != TINYGLTF_MODE_TRIANGLES)
            return Fail(what + ": only triangle lists are supported (mode " + std::to_string(primitive.mode) + ")");
        const auto position = primitive.attributes.find("POSITION");
        if (position == primitive.attributes.end()) return Fail(what + ": no POSITION");
        if (!ReadFloats(position->second, what + " POSITION", TINYGLTF_TYPE_VEC3, 3, data.positions)) return false;
        data.count = data.positions.size() / 3;
        if (!ReadAttribute(primitive, "NORMAL", what, TINYGLTF_TYPE_VEC3, 3, data.count, data.normals) ||
            !ReadAttribute(primitive, "TEXCOORD_0", what, TINYGLTF_TYPE_VEC2, 2, data.count, data.uv0) ||
            !ReadAttribute(primitive, "TEXCOORD_1", what, TINYGLTF_TYPE_VEC2, 2, data.count, data.uv1))
            return false;
        // ConvertMesh sets skinned only when every primitive has both JOINTS_0 and WEIGHTS_0, so
        // at() finds the attribute.
        if (skinned) {
            if (!ReadAttribute(primitive, "WEIGHTS_0", what, TINYGLTF_TYPE_VEC4, 4, data.count, data.weights) ||
                !ReadIntegers(primitive.attributes.at("JOINTS_0"), what + " JOINTS_0", TINYGLTF_TYPE_VEC4, 4,
                              data.joints))
                return false;
            if (data.joints.size() != data.count * 4) return Fail(what + ": JOINTS_0 does not match the positions");
            // A second joint set is ignored, so each vertex keeps at most four influences.
            if (primitive.attributes.count("JOINTS_1")) Note(what + ": only the first four joint weights are kept");
        }
        if (primitive.indices >= 0) {
            if (!ReadIntegers(primitive.indices, what + " indices", TINYGLTF_TYPE_SCALAR, 1, data.indices))
                return false;
        } else {
            // Without indices, vertices form triangles in order: 0 1 2, 3 4 5, and so on.
            for (uint32_t i = 0; i < data.count; ++i) data.indices.push_back(i);
        }
        if (data.indices.size() % 3 != 0) return Fail(what + ": the indices are not whole triangles");
        for (uint32_t index : data.indices)
            if (index >= data.count) return Fail(what + ": an index is past the vertices");
        return true;
    }

    // The flag is a char rather than a bool because a std::vector<bool> cannot hand out a
    // reference to one element.
    static void Widen(gr::BoneBinding& binding, const D3DXVECTOR3& point, char& first) {
        if (first) {
            binding.OBBMin = binding.OBBMax = point;
            first = 0;
        } else {
            D3DXVec3Minimize(&binding.OBBMin, &binding.OBBMin, &point);
            D3DXVec3Maximize(&binding.OBBMax, &binding.OBBMax, &point);
        }
    }

    bool ConvertMesh(int node, int32_t bone) {
        const tinygltf::Node& source = m_gltf.nodes[node];
        if (!Valid(m_gltf.meshes, source.mesh)) return Fail("node " + std::to_string(node) + ": its mesh is missing");
        const tinygltf::Mesh& mesh = m_gltf.meshes[source.mesh];
        const std::string what = "mesh " + std::to_string(source.mesh);
        // Morph weights on either the mesh or the node refuse the mesh.
        if (!mesh.weights.empty() || !source.weights.empty()) return Fail(what + ": morph targets are not supported");
        size_t withJoints = 0;
        for (const tinygltf::Primitive& primitive : mesh.primitives)
            if (primitive.attributes.count("JOINTS_0") && primitive.attributes.count("WEIGHTS_0")) ++withJoints;
        // A node with a skin whose primitives carry no joints becomes rigid on its own bone.
        const bool skinned = source.skin >= 0 && withJoints > 0;
        if (skinned && withJoints != mesh.primitives.size())
            return Fail(what + ": some primitives are skinned and some are not");
        // The skin index is checked before its joints are read just below.
        if (source.skin >= 0 && !Valid(m_gltf.skins, source.skin)) return Fail(what + ": its skin is missing");
        const std::vector<int> noJoints;
        const std::vector<int>& joints = skinned ? m_gltf.skins[source.skin].joints : noJoints;

        SMesh out;
        // Uses the bone's name, already unique and free of zero bytes, for the mesh's name.
        out.name = m_skeleton.bones[bone].name;
        out.vertexMembers = gr::PositionMember | (skinned ? gr::BoneWeightsMember : 0u);
        // A rigid mesh rides on its node's bone: its vertices are kept where the bind pose has
        // them, so that the bone's composite matrix moves them.
        D3DXMATRIX bindOfBone;
        // The inverse of the bone's inverse world rest is its rest world matrix, which carries the
        // rigid vertices from bone space into the bind pose.
        D3DXMatrixInverse(&bindOfBone, nullptr, &m_skeleton.bones[bone].inverseWorld4x4);

        std::vector<gr::BoneBinding> bindings;
        std::vector<char> firstPoint;  // per binding: no point yet
        if (skinned) {
            // One binding per skin joint, in skin order, because a vertex's joint index is a
            // position in skin.joints, and so a binding index.
            for (int joint : joints) bindings.push_back({m_skeleton.bones[m_boneOfNode[joint]].name, {}, {}});
        } else {
            bindings.push_back({m_skeleton.bones[bone].name, {}, {}});
        }
        firstPoint.assign(bindings.size(), 1);

        for (size_t p = 0; p < mesh.primitives.size(); ++p) {
            const tinygltf::Primitive& primitive = mesh.primitives[p];
            const std::string where = what + " primitive " + std::to_string(p);
            SPrimitiveData data;
            if (!ReadPrimitive(primitive, where, skinned, data)) return false;
            const size_t base = out.vertices.size();
            // The limit applies to the whole mesh: primitives of 40000 and 30000 vertices fail on
            // the second, at 70000.
            if (base + data.count > kMaxMeshVertices)
                return Fail(what + ": more than 65536 vertices (split it in the tool that made it)");
            // Members are combined across primitives, so a primitive without normals still gets
            // normal fields, left as the vertex's defaults.
            if (!data.normals.empty()) out.vertexMembers |= gr::NormalMember;
            if (!data.uv0.empty()) out.vertexMembers |= gr::TextureCoordinates0Member;
            if (!data.uv1.empty()) out.vertexMembers |= gr::TextureCoordinates1Member;
            for (size_t v = 0; v < data.count; ++v) {
                gr::Vertex vertex;
                const D3DXVECTOR3 point =
                    m_axes.Point({data.positions[v * 3], data.positions[v * 3 + 1], data.positions[v * 3 + 2]});
                if (!data.normals.empty())
                    vertex.normal =
                        m_axes.Direction({data.normals[v * 3], data.normals[v * 3 + 1], data.normals[v * 3 + 2]});
                if (!data.uv0.empty()) vertex.textureCoordinates0 = {data.uv0[v * 2], data.uv0[v * 2 + 1]};
                if (!data.uv1.empty()) vertex.textureCoordinates1 = {data.uv1[v * 2], data.uv1[v * 2 + 1]};
                if (skinned) {
                    vertex.position = point;
                    float total = 0.0f;
                    // Weights are made to sum to 1: 0.5, 0.5, 0.5, 0.5 become 0.25 each, and
                    // all-zero weights stay zero.
                    for (size_t k = 0; k < 4; ++k) total += data.weights[v * 4 + k];
                    for (size_t k = 0; k < 4; ++k) {
                        const uint32_t joint = data.joints[v * 4 + k];
                        const float weight = total > 0.0f ? data.weights[v * 4 + k] / total : 0.0f;
                        // Checked for every slot, including zero-weight ones, because the index is
                        // stored either way.
                        if (joint >= joints.size()) return Fail(where + ": a joint index is past the skin's joints");
                        vertex.boneIndices[k] = static_cast<uint16_t>(joint);
                        vertex.boneWeights[k] = weight;
                        if (weight <= 0.0f) continue;
                        D3DXVECTOR3 inBone;
                        // The point is taken into the joint's own frame, so each box measures what
                        // that joint moves in bone space.
                        D3DXVec3TransformCoord(&inBone, &point,
                                               &m_skeleton.bones[m_boneOfNode[joints[joint]]].inverseWorld4x4);
                        Widen(bindings[joint], inBone, firstPoint[joint]);
                    }
                } else {
                    D3DXVec3TransformCoord(&vertex.position, &point, &bindOfBone);
                    D3DXVec3TransformNormal(&vertex.normal, &vertex.normal, &bindOfBone);
                    // The box uses the point as read, in the node's frame, which is the bone's own
                    // space.
                    Widen(bindings[0], point, firstPoint[0]);
                }
                // Zero normals, from primitives without NORMAL, are left as they are, so Normalize
                // never divides by zero.
                if (D3DXVec3LengthSq(&vertex.normal) > 0.0f) D3DXVec3Normalize(&vertex.normal, &vertex.normal);
                out.vertices.push_back(vertex);
            }
            const uint32_t material = FileMaterial(primitive.material);
            // Each mesh keeps its own list of file materials; primitives using materials 2, 5 and
            // 2 give the list {2, 5} and group materials 0, 1 and 0.
            const auto binding = std::find(out.materials.begin(), out.materials.end(), material);
            const int32_t materialIndex = static_cast<int32_t>(binding - out.materials.begin());
            if (binding == out.materials.end()) out.materials.push_back(material);
            // A group starts at the mesh's triangle count so far and covers this primitive's
            // triangles.
            out.triangleGroups.push_back({materialIndex, static_cast<uint32_t>(out.indices.size() / 3),
                                          static_cast<uint32_t>(data.indices.size() / 3)});
            // base shifts each primitive's indices past the vertices of the primitives before it;
            // the vertex limit keeps base + index within 16 bits.
            for (uint32_t index : data.indices) out.indices.push_back(static_cast<uint16_t>(base + index));
        }
        out.boneBindings = bindings;
        m_result.model.meshes.push_back(out);
        return true;
    }

    bool ConvertMeshes() {
        // Meshes are added in glTF node order, not bone order.
        for (size_t node = 0; node < m_gltf.nodes.size(); ++node) {
            if (m_gltf.nodes[node].mesh < 0) continue;
            if (m_boneOfNode[node] < 0) {
                Note("node " + std::to_string(node) + " is not in the scene: its mesh is left out");
                continue;
            }
            if (!ConvertMesh(static_cast<int>(node), m_boneOfNode[node])) return false;
        }
        return true;
    }

    // --- Animations -----------------------------------------------------------------------

    bool IsRootMotion(const tinygltf::Animation& animation, const std::string& name) {
        const std::vector<std::string>& names = m_options.rootMotionAnimations;
        if (std::find(names.begin(), names.end(), name) != names.end()) return true;
        const tinygltf::Value* flag = Extra(animation.extras, "rootMotion");
        // A name given on the command line is enough; otherwise the extra must be the boolean
        // true, so a string "true" does not count.
        return flag && flag->IsBool() && flag->Get<bool>();
    }

    bool ConvertChannel(const tinygltf::Animation& animation, const tinygltf::AnimationChannel& channel,
                        const std::string& what, gr::TransformTrack& track, float& duration) {
        // ConvertAnimations passes "weights" channels through, so they are refused here, with
        // their position in the file in the message.
        if (channel.target_path == "weights") return Fail(what + ": morph targets are not supported");
        if (!Valid(animation.samplers, channel.sampler)) return Fail(what + ": its sampler is missing");
        const tinygltf::AnimationSampler& sampler = animation.samplers[channel.sampler];
        if (sampler.interpolation == "CUBICSPLINE")
            return Fail(what + ": cubic-spline animation is not supported; export it with linear keys");
        if (sampler.interpolation != "LINEAR" && sampler.interpolation != "STEP")
            return Fail(what + ": unknown interpolation \"" + sampler.interpolation + "\"");
        std::vector<float> times, values;
        if (!ReadFloats(sampler.input, what + " times", TINYGLTF_TYPE_SCALAR, 1, times)) return false;
        const bool rotation = channel.target_path == "rotation";
        const size_t components = rotation ? 4 : 3;
        if (!ReadFloats(sampler.output, what + " values", rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3,
                        components, values))
            return false;
        // Each key needs exactly one value of three or four components.
        if (values.size() != times.size() * components) return Fail(what + ": the values do not match the times");
        // Equal times are allowed, and so are the duplicated step keys below.
        for (size_t k = 1; k < times.size(); ++k)
            if (times[k] < times[k - 1]) return Fail(what + ": key times go back");
        // The animation lasts until the latest last key of any channel.
        if (!times.empty()) duration = std::max(duration, times.back());
        // A step key holds until the next one: a copy of it just before the next key's time.
        const bool step = sampler.interpolation == "STEP";
        for (size_t k = 0; k < times.size(); ++k) {
            const float* value = &values[k * components];
            if (rotation) {
                D3DXQUATERNION q = m_axes.Rotation({value[0], value[1], value[2], value[3]});
                if (D3DXQuaternionLengthSq(&q) <= 0.0f) return Fail(what + ": a rotation is zero");
                D3DXQuaternionNormalize(&q, &q);
                // Step keys A at 0 and B at 1 become A@0, A@1 and B@1, so interpolating between 0
                // and 1 holds A.
                if (step && k > 0) track.orientationKeys.push_back({times[k], track.orientationKeys.back().value});
                track.orientationKeys.push_back({times[k], q});
            } else {
                const D3DXVECTOR3 raw(value[0], value[1], value[2]);
                // Translations are scaled like points, while scales only swap y and z.
                const D3DXVECTOR3 v = channel.target_path == "translation" ? m_axes.Point(raw) : m_axes.Scale(raw);
                std::vector<gr::VectorKey>& keys =
                    channel.target_path == "translation" ? track.positionKeys : track.scaleKeys;
                if (step && k > 0) keys.push_back({times[k], keys.back().value});
                keys.push_back({times[k], v});
            }
        }
        return true;
    }

    bool ConvertAnimations() {
        // Animation names must differ exactly; names that differ only in case pass here and are
        // caught by SplitMotions when motion files are made.
        std::set<std::string> names;
        for (size_t a = 0; a < m_gltf.animations.size(); ++a) {
            const tinygltf::Animation& source = m_gltf.animations[a];
            const std::string what = "animation " + std::to_string(a);
            gr::Animation animation;
            animation.name = source.name.empty() ? "animation" + std::to_string(a) : source.name;
            std::replace(animation.name.begin(), animation.name.end(), '\0', '_');
            if (!names.insert(animation.name).second) return Fail(what + ": another animation is called that too");
            // One track per bone: channels that move the same bone add their keys to the same
            // track.
            std::map<int32_t, size_t> trackOfBone;
            for (size_t c = 0; c < source.channels.size(); ++c) {
                const tinygltf::AnimationChannel& channel = source.channels[c];
                const std::string where = what + " channel " + std::to_string(c);
                if (!Valid(m_gltf.nodes, channel.target_node) || m_boneOfNode[channel.target_node] < 0) {
                    Note(where + ": its node is not in the scene; left out");
                    continue;
                }
                // A "weights" channel passes this check on purpose, so that ConvertChannel refuses
                // it rather than dropping it silently.
                if (channel.target_path != "translation" && channel.target_path != "rotation" &&
                    channel.target_path != "scale" && channel.target_path != "weights") {
                    Note(where + ": unknown path \"" + channel.target_path + "\"; left out");
                    continue;
                }
                const int32_t bone = m_boneOfNode[channel.target_node];
                // emplace keeps the first track index for a bone, and added tells whether a new
                // track must be made for it.
                auto [entry, added] = trackOfBone.emplace(bone, animation.transformTracks.size());
                if (added) animation.transformTracks.push_back({m_skeleton.bones[bone].name, {}, {}, {}});
                if (!ConvertChannel(source, channel, where, animation.transformTracks[entry->second],
                                    animation.duration))
                    return false;
            }
            animation.rootMotion = IsRootMotion(source, animation.name);
            if (animation.rootMotion) {
                // Only noted: a root-motion animation whose bone 0 has no position keys is still
                // converted.
                const auto root = trackOfBone.find(0);
                if (root == trackOfBone.end() || animation.transformTracks[root->second].positionKeys.empty())
                    Note(what + " \"" + animation.name + "\" has root motion, but the root bone \"" +
                         m_skeleton.bones[0].name + "\" does not move in it");
            }
            m_result.model.animations.push_back(animation);
        }
        // Checked after every animation is read, so a misspelt --root-motion name fails the whole
        // conversion.
        for (const std::string& name : m_options.rootMotionAnimations)
            if (!names.count(name)) return Fail("no animation is called \"" + name + "\"");
        return true;
    }

    // Motion files are named after their animation, in the lower case an installation's names
    // take, with only letters, digits, "_", "-" and "." kept.
    bool SplitMotions() {
        if (!m_options.separateMotions) return true;
        std::set<std::string> files;
        for (gr::Animation& animation : m_result.model.animations) {
            // For example, "Run Fast!" becomes "run_fast_.gr2".
            std::string file = Lower(animation.name);
            for (char& c : file)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') c = '_';
            file += ".gr2";
            // Names that differ only in case or in replaced characters, such as "Walk" and "walk"
            // or "a b" and "a_b", would map to the same file.
            if (!files.insert(file).second) return Fail("two animations would both go to the file " + file);
            SModelFile motion;
            // The animation is moved out, and the moved-from entries are cleared just below.
            motion.animations = {std::move(animation)};
            m_result.motions.emplace_back(file, std::move(motion));
        }
        m_result.model.animations.clear();
        return true;
    }

    const tinygltf::Model& m_gltf;
    const SGltfOptions& m_options;
    CAxes m_axes;
    SGltfConversion& m_result;
    std::string& m_error;
    gr::Skeleton m_skeleton;
    // Index of each glTF node's bone, or -1 for a node outside the scene.
    std::vector<int32_t> m_boneOfNode;
    // Lower-case names, so a new bone's name is checked against every existing one without regard
    // to case.
    std::set<std::string> m_boneNames;  // lower case
    // -1 until a primitive without a material calls for the default material.
    int m_defaultMaterial = -1;
};

}  // namespace

bool ConvertGltfFile(const std::string& path, const SGltfOptions& options, SGltfConversion& result,
                     std::string& error) {
    // Both outputs are reset, so nothing from an earlier call is carried over.
    result = SGltfConversion{};
    error.clear();
    // Checked here as well as in the command, because this function is also called directly.
    if (!std::isfinite(options.scale) || options.scale <= 0.0f) {
        error = "the scale must be a positive number";
        return false;
    }
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(KeepImageUndecoded, nullptr);
    tinygltf::Model gltf;
    std::string loadError, warning;
    const std::filesystem::path file(path);
    // The extension is compared in lower case, so ".GLB" loads as binary; any other extension is
    // read as text glTF.
    const bool binary = Lower(file.extension().string()) == ".glb";
    const bool loaded = binary ? loader.LoadBinaryFromFile(&gltf, &loadError, &warning, path)
                               : loader.LoadASCIIFromFile(&gltf, &loadError, &warning, path);
    // The loader's warning is kept as a note even when loading fails.
    if (!warning.empty()) result.notes.push_back(warning);
    if (!loaded) {
        error = "cannot read " + path + ": " + (loadError.empty() ? "not a glTF file" : loadError);
        return false;
    }
    CGltfConverter converter(gltf, options, result, error);
    // The model is named after the input's stem: "models/Hero.glb" gives "Hero".
    return converter.Convert(file.stem().string());
}

}  // namespace modeltool
