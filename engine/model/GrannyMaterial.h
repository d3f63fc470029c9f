#pragma once
// One material of a model: its texture and second texture (opacity, or the second texture of a
// "Blend" material), whether it draws from both sides, and the sphere-map specular effect, with
// the render states that draw it. Materials are reference counted: a model's palette holds the
// materials built from its file and every instance's copy of that palette shares them, until a
// change meant for one instance replaces an entry with a private clone (GrannyMaterialPalette.h).
// The statics are shared by every material: ten sphere-map images, the specular colour and the
// texture matrix that scrolls the sphere map.
#include <cstdint>
#include <string>

#include "engine/base/ReferenceObject.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3DX8Math.h"

namespace gr {
struct Material;
}

class CGrannyMaterial : public CReferenceObject {
public:
    enum EType : int32_t {
        TYPE_DIFFUSE = 0,  // one texture
        TYPE_BLEND = 1,    // a second texture in slot 1
    };
    static constexpr uint32_t kImageSlotCount = 2;
    static constexpr uint32_t kSphereMapCount = 10;

    CGrannyMaterial();
    ~CGrannyMaterial() override;

    // Keeps the material and loads its textures (always true; a null material loads nothing).
    bool CreateFromGrannyMaterialPointer(const gr::Material* material);
    bool IsEqual(const gr::Material* material) const { return m_pgrnMaterial == material; }
    // Whether the name is the material's own diffuse texture (slot 0) or opacity texture
    // (slot 1), compared with "\" as "/" and ASCII letters in lower case.
    bool IsIn(const char* textureName, int32_t* slot) const;
    // The Granny material, both images and the type; the two-sided flag and the specular settings
    // stay as a new material has them.
    void CopyFrom(const CGrannyMaterial& other);

    // A slot outside 0..1 is ignored.
    void SetImagePointer(int32_t slot, CGraphicImage* image);
    CGraphicImage* GetImagePointer(int32_t slot) const;
    // The device texture of the slot's image; null for an empty slot or an image without one.
    IDirect3DTexture8* GetD3DTexture(int32_t slot) const;
    int32_t GetType() const { return m_type; }
    bool IsTwoSided() const { return m_twoSided; }

    // Enable chooses the specular render states, otherwise the diffuse ones.
    void SetSpecularInfo(bool enable, float power, uint8_t sphereMapIndex);
    bool IsSpecularEnabled() const { return m_specularEnable; }
    float GetSpecularPower() const { return m_specularPower; }
    uint8_t GetSphereMapIndex() const { return m_sphereMapIndex; }

    // Before and after a triangle group of this material is drawn.
    void ApplyRenderState() { (this->*m_applyRenderState)(); }
    void RestoreRenderState() { (this->*m_restoreRenderState)(); }

    // Slot `index` (0..9; others are ignored) shows the image resource of the name.
    static void CreateSphereMap(uint32_t index, const char* fileName);
    static void DestroySphereMaps();
    // Scrolls the sphere map: each offset grows by its step and starts again at 0 once it
    // reaches 1,000,000; the matrix becomes the translation by the three offsets.
    static void TranslateSpecularMatrix(float dx, float dy, float dz);

    static CGraphicImageInstance SphereMapInstances[kSphereMapCount];
    // Red, green and blue of the sphere map's colour (the app module's test colour); alpha 1
    // once set.
    static D3DXCOLOR SpecularColor;
    static D3DXMATRIX SpecularMatrix;

protected:
    void ApplyDiffuseRenderState();
    void RestoreDiffuseRenderState();
    void ApplySpecularRenderState();
    void RestoreSpecularRenderState();

    // The image resource of a texture name from a model, relative names under the folder of the
    // last model file loaded; null (logged) when the name gives no image.
    static CGraphicImage* LoadImage(const std::string& fileName);

private:
    using TRenderStateFunction = void (CGrannyMaterial::*)();

    const gr::Material* m_pgrnMaterial = nullptr;
    CReferencePointer<CGraphicImage> m_images[kImageSlotCount];
    int32_t m_type = TYPE_DIFFUSE;
    float m_specularPower = 0.0f;
    bool m_specularEnable = false;
    bool m_twoSided = false;
    DWORD m_savedCullMode = D3DCULL_CW;
    uint8_t m_sphereMapIndex = 0;
    TRenderStateFunction m_applyRenderState = &CGrannyMaterial::ApplyDiffuseRenderState;
    TRenderStateFunction m_restoreRenderState = &CGrannyMaterial::RestoreDiffuseRenderState;
    // The material's own diffuse and opacity texture names in the form IsIn compares, kept so
    // that finding a material never reads the model file again.
    std::string m_textureNames[kImageSlotCount];

    static float ms_specularOffsets[3];
};
