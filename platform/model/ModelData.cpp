// Skeletons and materials: transforms and lookups by name.
#include "platform/model/Model.h"

namespace gr {
namespace {

// Folds only A to Z, independent of locale; every other byte compares as it is.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names written by different tools and scripts differ in letter case only too often to tell apart.
bool NamesMatch(std::string_view a, std::string_view b) {
    // Folding never changes the length, so sizes that differ can never match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

}  // namespace

// With row vectors the product scales first, then rotates, then translates.
void BuildCompositeTransform4x4(const Transform& transform, D3DXMATRIX* matrix) {
    D3DXMATRIX scaling, rotation, translation;
    D3DXMatrixScaling(&scaling, transform.scale.x, transform.scale.y, transform.scale.z);
    D3DXMatrixRotationQuaternion(&rotation, &transform.orientation);
    D3DXMatrixTranslation(&translation, transform.position.x, transform.position.y, transform.position.z);
    *matrix = scaling * rotation * translation;
}

// Linear search returning the first match. The index is written only when a bone matches.
bool FindBoneByName(const Skeleton& skeleton, std::string_view name, int32_t& index) {
    for (size_t i = 0; i < skeleton.bones.size(); ++i) {
        if (NamesMatch(skeleton.bones[i].name, name)) {
            index = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

// Types compare exactly. The first texture of the type wins.
const Texture* GetMaterialTextureByType(const Material& material, uint32_t type) {
    for (const MaterialTexture& texture : material.textures)
        if (texture.type == type) return texture.texture;
    return nullptr;
}

// Names compare without regard to ASCII case, and the first matching member wins.
const ExtendedMember* FindMatchingMember(const Material& material, std::string_view name) {
    for (const ExtendedMember& member : material.extendedData)
        if (NamesMatch(member.name, name)) return &member;
    return nullptr;
}

}  // namespace gr
