/*
 * Keeps a list of shared material references for one model or one instance, and edits it by
 * texture name. RegisterMaterial reuses the entry already built from a Granny material, so each
 * material is built once per palette. Copy shares the other palette's entries. CloneEntry swaps an
 * entry for a private copy before an image change, so other palettes keep the shared material.
 */
#include "engine/model/GrannyMaterialPalette.h"

CGrannyMaterialPalette::~CGrannyMaterialPalette() = default;

size_t CGrannyMaterialPalette::RegisterMaterial(const gr::Material* material) {
    // This is a linear search by pointer identity; a null material matches an entry built from
    // null.
    for (size_t i = 0; i < m_materials.size(); ++i)
        if (m_materials[i]->IsEqual(material)) return i;
    // A new entry is made even when nothing loads, since CreateFromGrannyMaterialPointer always
    // returns true.
    auto* created = new CGrannyMaterial;
    created->CreateFromGrannyMaterialPointer(material);
    m_materials.emplace_back(created);
    return m_materials.size() - 1;
}

void CGrannyMaterialPalette::Copy(const CGrannyMaterialPalette& other) {
    if (&other == this) return;
    m_materials = other.m_materials;
}

void CGrannyMaterialPalette::Clear() { m_materials.clear(); }

bool CGrannyMaterialPalette::FindTexture(const char* textureName, size_t* index, int32_t* slot) const {
    for (size_t i = 0; i < m_materials.size(); ++i) {
        // A null textureName is rejected by IsIn, so the result is then false; index is written
        // only on a match.
        if (m_materials[i]->IsIn(textureName, slot)) {
            *index = i;
            return true;
        }
    }
    return false;
}

CGrannyMaterial& CGrannyMaterialPalette::CloneEntry(size_t index) {
    auto* clone = new CGrannyMaterial;
    // The replaced material may still be held by other palettes. CopyFrom leaves the clone's
    // two-sided flag and specular settings at a new material's defaults.
    clone->CopyFrom(*m_materials[index].GetPointer());
    m_materials[index].SetPointer(clone);
    return *clone;
}

void CGrannyMaterialPalette::SetMaterialData(const char* textureName, const SMaterialOverride& materialOverride) {
    if (!textureName) {
        for (const CReferencePointer<CGrannyMaterial>& material : m_materials)
            material->SetSpecularInfo(materialOverride.specularEnable, materialOverride.specularPower,
                                      materialOverride.sphereMapIndex);
        return;
    }
    size_t index = 0;
    int32_t slot = 0;
    if (!FindTexture(textureName, &index, &slot)) return;
    // The specular settings are put on the clone, so unlike the nameless case they affect only
    // this palette.
    CGrannyMaterial& clone = CloneEntry(index);
    clone.SetImagePointer(slot, materialOverride.image);
    clone.SetSpecularInfo(materialOverride.specularEnable, materialOverride.specularPower,
                          materialOverride.sphereMapIndex);
}

void CGrannyMaterialPalette::SetMaterialImagePointer(const char* textureName, CGraphicImage* image) {
    size_t index = 0;
    int32_t slot = 0;
    if (!FindTexture(textureName, &index, &slot)) return;
    CloneEntry(index).SetImagePointer(slot, image);
}

void CGrannyMaterialPalette::SetSpecularInfo(const char* textureName, bool enable, float power) {
    if (!textureName) {
        for (const CReferencePointer<CGrannyMaterial>& material : m_materials)
            material->SetSpecularInfo(enable, power, 0);
        return;
    }
    size_t index = 0;
    int32_t slot = 0;
    // No clone is made here, so the shared material changes and every palette that holds it sees
    // the new settings.
    if (FindTexture(textureName, &index, &slot)) m_materials[index]->SetSpecularInfo(enable, power, 0);
}
