#pragma once
// The materials of one model, or of one model instance: a list of shared material references.
// An instance's palette starts as a copy of its model's, sharing every material. Giving one
// texture another image (SetMaterialImagePointer, SetMaterialData with a name) replaces that
// entry with a clone private to this palette; specular changes (SetSpecularInfo, SetMaterialData
// without a name) change the shared materials in place, for every palette that holds them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/ReferenceObject.h"
#include "engine/model/GrannyMaterial.h"

namespace gr {
struct Material;
}

// What SetMaterialData puts on a material.
struct SMaterialOverride {
    CGraphicImage* image = nullptr;  // may be null: the slot is emptied
    float specularPower = 0.0f;
    bool specularEnable = false;
    uint8_t sphereMapIndex = 0;
};

class CGrannyMaterialPalette {
public:
    CGrannyMaterialPalette() = default;
    virtual ~CGrannyMaterialPalette();
    CGrannyMaterialPalette(const CGrannyMaterialPalette&) = delete;
    CGrannyMaterialPalette& operator=(const CGrannyMaterialPalette&) = delete;

    // The index of the entry built from the material; a new entry when there is none.
    size_t RegisterMaterial(const gr::Material* material);
    // The index must be below GetMaterialCount.
    CGrannyMaterial& GetMaterialRef(size_t index) const { return *m_materials[index].GetPointer(); }
    size_t GetMaterialCount() const { return m_materials.size(); }

    // Becomes a copy of the other's entries, sharing their materials.
    void Copy(const CGrannyMaterialPalette& other);
    void Clear();

    // Without a name: every material takes the override's specular settings. With one: the first
    // material that has the texture is replaced by a clone whose slot of that texture holds the
    // override's image and which takes the override's specular settings.
    void SetMaterialData(const char* textureName, const SMaterialOverride& materialOverride);
    // The first material that has the texture is replaced by a clone whose slot of that texture
    // holds the image.
    void SetMaterialImagePointer(const char* textureName, CGraphicImage* image);
    // The first material that has the texture, or every material without a name, takes the
    // specular settings with sphere map 0.
    void SetSpecularInfo(const char* textureName, bool enable, float power);

private:
    // The index of the first material that has the texture; false when none has.
    bool FindTexture(const char* textureName, size_t* index, int32_t* slot) const;
    // A new material copied from entry `index`, which it replaces; the clone is returned.
    CGrannyMaterial& CloneEntry(size_t index);

    std::vector<CReferencePointer<CGrannyMaterial>> m_materials;
};
