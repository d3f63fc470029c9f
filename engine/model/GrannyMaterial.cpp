/*
 * Builds a drawable material from a Granny material by picking two textures, loading them as image
 * resources through the resource manager, and keeping their normalized names for later lookup. For
 * a "Blend" material the two textures are the diffuse textures of its first two maps; for any
 * other material they are its diffuse and opacity textures. SetSpecularInfo, which the constructor
 * also calls, chooses the pair of member functions that ApplyRenderState and RestoreRenderState
 * dispatch to. Each apply changes device state that the matching restore puts back, so the two
 * calls must bracket a draw. The specular path reads the static sphere-map images, colour and
 * scrolling matrix, which all materials share.
 */
#include "engine/model/GrannyMaterial.h"

#include <cmath>
#include <cstring>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/GraphicThing.h"
#include "platform/model/Model.h"

namespace {

// A texture name relative to the model is joined to the folder in a buffer of this size.
constexpr size_t kJoinedNameBuffer = 256;
// Each accumulated sphere-map offset is reset to 0 once it reaches this value, so the offsets
// cannot grow without bound however long the scrolling runs.
constexpr float kSpecularOffsetLimit = 1000000.0f;

// 0 at or below 0 (and for NaN), 255 at or above 1, else rounded.
DWORD ColorChannel(float value) {
    // The test is written as !(value > 0) so that a NaN, for which every comparison is false, also
    // returns 0 instead of reaching the cast.
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    // Example: 0.5 gives 127.5 + 0.5 = 128.0, which truncates to 128.
    return static_cast<DWORD>(value * 255.0f + 0.5f);
}

// This returns an empty name when the material has no texture of the type; IsIn skips empty names,
// so such a slot never matches.
std::string NormalizedTextureName(const gr::Material& material, uint32_t type) {
    const gr::Texture* texture = gr::GetMaterialTextureByType(material, type);
    if (!texture) return {};
    std::string name = texture->fromFileName;
    NormalizePath(name);
    return name;
}

// The texture a blend material takes from the material of one of its maps.
const gr::Texture* MapDiffuseTexture(const gr::Material& material, size_t map) {
    // Callers use maps 0 and 1 only after IsBlendMaterial has seen at least two maps.
    return gr::GetMaterialTextureByType(*material.maps[map].material, gr::DiffuseColorTexture);
}

// Both conditions must hold: at least two maps, and a name whose first five characters are "Blend"
// in any ASCII case (e.g. "blendRock"). The length test runs first so the prefix compared is a
// full five characters.
bool IsBlendMaterial(const gr::Material& material) {
    return material.maps.size() >= 2 && material.name.size() >= 5 &&
           EqualNoCaseASCII(std::string_view(material.name).substr(0, 5), "Blend");
}

}  // namespace

CGraphicImageInstance CGrannyMaterial::SphereMapInstances[CGrannyMaterial::kSphereMapCount];
D3DXCOLOR CGrannyMaterial::SpecularColor(0.0f, 0.0f, 0.0f, 0.0f);
// This is the identity until TranslateSpecularMatrix first runs. It transforms the texture
// coordinates of stage 1 in the specular path.
D3DXMATRIX CGrannyMaterial::SpecularMatrix(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                           0.0f, 0.0f, 1.0f);
// The running totals that TranslateSpecularMatrix adds to; they are shared by all materials.
float CGrannyMaterial::ms_specularOffsets[3] = {0.0f, 0.0f, 0.0f};

// The constructor goes through SetSpecularInfo so the specular fields and both function pointers
// start out consistent, as the diffuse pair.
CGrannyMaterial::CGrannyMaterial() { SetSpecularInfo(false, 0.0f, 0); }

CGrannyMaterial::~CGrannyMaterial() = default;

bool CGrannyMaterial::CreateFromGrannyMaterialPointer(const gr::Material* material) {
    // The pointer is stored even when null, so IsEqual still matches a palette entry built from a
    // null material.
    m_pgrnMaterial = material;
    if (!material) return true;

    // Slot 0 is the main texture and slot 1 the second; a null entry leaves that image slot empty.
    const gr::Texture* textures[kImageSlotCount] = {nullptr, nullptr};
    if (IsBlendMaterial(*material)) {
        textures[0] = MapDiffuseTexture(*material, 0);
        textures[1] = MapDiffuseTexture(*material, 1);
    } else {
        textures[0] = gr::GetMaterialTextureByType(*material, gr::DiffuseColorTexture);
        textures[1] = gr::GetMaterialTextureByType(*material, gr::OpacityTexture);
    }
    // Culling is turned off at draw time only when the "Two-sided" member's value is exactly 1.
    // Without the member, the flag keeps the value it already had.
    if (const gr::ExtendedMember* member = gr::FindMatchingMember(*material, "Two-sided"))
        m_twoSided = member->value == 1;

    // A texture whose name yields no image leaves its slot null, because LoadImage returns null.
    for (uint32_t slot = 0; slot < kImageSlotCount; ++slot)
        if (textures[slot]) m_images[slot].SetPointer(LoadImage(textures[slot]->fromFileName));
    // The type depends on whether slot 1 actually holds an image, not on the material's name. An
    // opacity texture therefore also gives TYPE_BLEND, and a "Blend" material whose second image
    // failed to load stays TYPE_DIFFUSE. Meshes sort their triangle groups by this value.
    m_type = m_images[1].IsNull() ? TYPE_DIFFUSE : TYPE_BLEND;

    // These names always come from the diffuse and opacity textures, even for a blend material
    // whose images came from its maps. IsIn therefore finds a blend material by those names.
    m_textureNames[0] = NormalizedTextureName(*material, gr::DiffuseColorTexture);
    m_textureNames[1] = NormalizedTextureName(*material, gr::OpacityTexture);
    return true;
}

CGraphicImage* CGrannyMaterial::LoadImage(const std::string& fileName) {
    const std::string& folder = CGraphicThing::CurrentModelFolder;
    std::string name = fileName;
    // A name of two characters or fewer, or one with ':' as its second character, is used as it
    // stands. Any other name gets the folder prepended, with no separator added, if the joined
    // length fits the buffer. Example: folder "data/m/" (7 characters) and "a.dds" (5 characters)
    // give 5 + 7 + 1 = 13 < 255, so the result is "data/m/a.dds".
    if (fileName.size() > 2 && fileName[1] != ':' && fileName.size() + folder.size() + 1 < kJoinedNameBuffer - 1)
        name = folder + fileName;

    CResourceManager* manager = CResourceManager::InstancePtr();
    // Without a resource manager nothing can load, and null is returned with nothing logged.
    if (!manager) return nullptr;
    CResource* resource = manager->GetResourcePointer(name.c_str());
    if (!resource) return nullptr;
    // A name that resolves to another kind of resource is logged and rejected, so the static_cast
    // below only ever receives an image.
    if (!resource->IsType(CGraphicImage::Type())) {
        TraceError("CGrannyMaterial::LoadImage: not an image [%s]", name.c_str());
        return nullptr;
    }
    return static_cast<CGraphicImage*>(resource);
}

// The search stops at the first matching slot, so a name used for both textures reports slot 0;
// slot is written only on a match.
bool CGrannyMaterial::IsIn(const char* textureName, int32_t* slot) const {
    if (!textureName) return false;
    std::string name = textureName;
    NormalizePath(name);
    for (uint32_t i = 0; i < kImageSlotCount; ++i) {
        if (!m_textureNames[i].empty() && m_textureNames[i] == name) {
            if (slot) *slot = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

// Both images are shared by reference with the other material. The copy differs from it only after
// one of its slots is given another image.
void CGrannyMaterial::CopyFrom(const CGrannyMaterial& other) {
    m_pgrnMaterial = other.m_pgrnMaterial;
    for (uint32_t slot = 0; slot < kImageSlotCount; ++slot) {
        m_images[slot].SetPointer(other.m_images[slot].GetPointer());
        m_textureNames[slot] = other.m_textureNames[slot];
    }
    m_type = other.m_type;
}

void CGrannyMaterial::SetImagePointer(int32_t slot, CGraphicImage* image) {
    // Out-of-range slots return before indexing the two-element array.
    if (slot < 0 || slot >= static_cast<int32_t>(kImageSlotCount)) return;
    m_images[slot].SetPointer(image);
}

CGraphicImage* CGrannyMaterial::GetImagePointer(int32_t slot) const {
    if (slot < 0 || slot >= static_cast<int32_t>(kImageSlotCount)) return nullptr;
    return m_images[slot].GetPointer();
}

IDirect3DTexture8* CGrannyMaterial::GetD3DTexture(int32_t slot) const {
    CGraphicImage* image = GetImagePointer(slot);
    return image ? image->GetTexturePointer()->GetD3DTexture() : nullptr;
}

// The pointers chosen here are what ApplyRenderState and RestoreRenderState call. This must not
// run between an apply and its restore, or the restore would not match the apply.
void CGrannyMaterial::SetSpecularInfo(bool enable, float power, uint8_t sphereMapIndex) {
    m_specularEnable = enable;
    m_specularPower = power;
    m_sphereMapIndex = sphereMapIndex;
    if (enable) {
        m_applyRenderState = &CGrannyMaterial::ApplySpecularRenderState;
        m_restoreRenderState = &CGrannyMaterial::RestoreSpecularRenderState;
    } else {
        m_applyRenderState = &CGrannyMaterial::ApplyDiffuseRenderState;
        m_restoreRenderState = &CGrannyMaterial::RestoreDiffuseRenderState;
    }
}

void CGrannyMaterial::ApplyDiffuseRenderState() {
    CStateManager& states = CStateManager::Instance();
    states.SetTexture(0, GetD3DTexture(0));
    if (m_twoSided) {
        // The current cull mode is read first, so the restore puts back whatever mode was active
        // rather than a fixed one.
        m_savedCullMode = states.GetRenderState(D3DRS_CULLMODE);
        states.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
}

void CGrannyMaterial::RestoreDiffuseRenderState() {
    // The flag is read again at restore time, so it must not change between the apply and the
    // restore.
    if (m_twoSided) CStateManager::Instance().SetRenderState(D3DRS_CULLMODE, m_savedCullMode);
}

// Stage 0 modulates the texture by the diffuse colour, and its alpha by the texture factor's alpha
// (the specular power). Stage 1 then adds the sphere-map colour, scaled by that alpha, to the
// result of stage 0.
void CGrannyMaterial::ApplySpecularRenderState() {
    CStateManager& states = CStateManager::Instance();
    // A blended pass keeps its own alpha: the material draws as a plain one.
    if (states.GetRenderState(D3DRS_ALPHABLENDENABLE) == TRUE) {
        ApplyDiffuseRenderState();
        return;
    }
    states.SetTexture(0, GetD3DTexture(0));
    IDirect3DTexture8* sphereMap = nullptr;
    // An index of 10 or more, or a slot without an image, binds no sphere map to stage 1.
    if (m_sphereMapIndex < kSphereMapCount) {
        if (const CGraphicTexture* texture = SphereMapInstances[m_sphereMapIndex].GetTexturePointer())
            sphereMap = texture->GetD3DTexture();
    }
    states.SetTexture(1, sphereMap);
    // The factor is packed as A8R8G8B8. Example: power 0.5 with colour (1, 0, 0) gives 0x80FF0000.
    states.SetRenderState(D3DRS_TEXTUREFACTOR,
                          (ColorChannel(m_specularPower) << 24) | (ColorChannel(SpecularColor.r) << 16) |
                              (ColorChannel(SpecularColor.g) << 8) | ColorChannel(SpecularColor.b));
    // Each state set here with a Save* call is put back by a Restore* call in
    // RestoreSpecularRenderState.
    states.SaveTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_SPHEREMAP);
    states.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.SaveTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    states.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.SaveTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    states.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    states.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    states.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR);
    states.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Every specular material uses the shared matrix, so all of them scroll in step.
    states.SetTransform(D3DTS_TEXTURE1, &SpecularMatrix);
    states.SaveTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    states.SaveTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    states.SaveTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
}

void CGrannyMaterial::RestoreSpecularRenderState() {
    CStateManager& states = CStateManager::Instance();
    // This checks the same blend state as the apply did, so that state must be unchanged between
    // the two calls for the right set of states to be undone.
    if (states.GetRenderState(D3DRS_ALPHABLENDENABLE) == TRUE) {
        RestoreDiffuseRenderState();
        return;
    }
    states.RestoreTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS);
    states.RestoreTextureStageState(1, D3DTSS_ADDRESSU);
    states.RestoreTextureStageState(1, D3DTSS_ADDRESSV);
    states.RestoreTextureStageState(1, D3DTSS_TEXCOORDINDEX);
    // The colour and alpha ops of stage 1 were set without saving, so they are turned off here
    // rather than restored.
    states.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    states.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    states.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    states.RestoreTextureStageState(0, D3DTSS_COLORARG2);
    states.RestoreTextureStageState(0, D3DTSS_COLOROP);
    states.RestoreTextureStageState(0, D3DTSS_ALPHAARG1);
    states.RestoreTextureStageState(0, D3DTSS_ALPHAARG2);
    states.RestoreTextureStageState(0, D3DTSS_ALPHAOP);
}

void CGrannyMaterial::CreateSphereMap(uint32_t index, const char* fileName) {
    // Indices of 10 or more return without logging anything.
    if (index >= kSphereMapCount) return;
    CResourceManager* manager = CResourceManager::InstancePtr();
    // A missing manager or a null name is logged in the same way as a name that is not an image.
    CResource* resource = manager && fileName ? manager->GetResourcePointer(fileName) : nullptr;
    if (!resource || !resource->IsType(CGraphicImage::Type())) {
        TraceError("CGrannyMaterial::CreateSphereMap: no image [%u, %s]", index, fileName ? fileName : "");
        return;
    }
    SphereMapInstances[index].SetImagePointer(static_cast<CGraphicImage*>(resource));
}

void CGrannyMaterial::DestroySphereMaps() {
    for (CGraphicImageInstance& instance : SphereMapInstances) instance.Destroy();
}

void CGrannyMaterial::TranslateSpecularMatrix(float dx, float dy, float dz) {
    const float steps[3] = {dx, dy, dz};
    // Example: an offset of 999999.5 stepped by 1 becomes 1000000.5 and is reset to 0. The amount
    // past the limit is dropped, not carried over.
    for (int i = 0; i < 3; ++i) {
        ms_specularOffsets[i] += steps[i];
        if (ms_specularOffsets[i] >= kSpecularOffsetLimit) ms_specularOffsets[i] = 0.0f;
    }
    // The matrix is rebuilt from the totals on each call, so earlier translations are not
    // compounded.
    D3DXMatrixTranslation(&SpecularMatrix, ms_specularOffsets[0], ms_specularOffsets[1], ms_specularOffsets[2]);
}
