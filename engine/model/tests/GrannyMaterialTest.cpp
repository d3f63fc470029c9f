// Materials and palettes over a recording device, with their textures served from an in-memory
// pack: which textures a material takes, how it is found by texture name, what a palette shares
// and what it clones, and the render states of the plain, two-sided and specular paths.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/GrannyMaterial.h"
#include "engine/model/GrannyMaterialPalette.h"
#include "engine/model/GraphicThing.h"
#include "platform/model/Model.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"

namespace {

// Every file in the pack gets these same bytes: a 4x4 32-bit TGA of one colour. The pack serves
// them under .dds and .jpg names too.
std::string Tga() {
    const testsupport::ImageBytes bytes = testsupport::EncodeTga32(4, 4, std::vector<uint32_t>(16, 0xFF808080));
    return std::string(bytes.begin(), bytes.end());
}

// Materials made in memory as a model file gives them; addresses stay put.
class Materials {
public:
    // std::deque keeps existing elements in place when one is appended, so each returned pointer
    // stays valid while later textures are added.
    const gr::Texture* Texture(const std::string& name) {
        m_textures.push_back({name});
        return &m_textures.back();
    }
    // Textures are appended diffuse first, then opacity, and an absent one is skipped. The
    // returned reference stays valid through later Add calls, which lets a test nest Add calls to
    // build maps from freshly made materials.
    gr::Material& Add(const std::string& name, const char* diffuse = nullptr, const char* opacity = nullptr) {
        gr::Material& material = m_materials.emplace_back();
        material.name = name;
        if (diffuse) material.textures.push_back({gr::DiffuseColorTexture, Texture(diffuse)});
        if (opacity) material.textures.push_back({gr::OpacityTexture, Texture(opacity)});
        return material;
    }

private:
    std::deque<gr::Texture> m_textures;
    std::deque<gr::Material> m_materials;
};

// An empty result stands for "no image in that slot", so a case table can expect absence with an
// empty string.
std::string ImageName(const CGrannyMaterial& material, int32_t slot) {
    const CGraphicImage* image = material.GetImagePointer(slot);
    return image ? image->GetFileName() : "";
}

class GrannyMaterialTest : public graphicstest::GraphicDeviceFixture {
protected:
    // The device must exist before any image loads. "gr2" is registered alongside the image
    // extensions so a texture name can resolve to a resource that is not an image. Setting
    // CurrentModelFolder to "obj\\" makes bare texture names land on the pack's "obj/" entries.
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        ASSERT_TRUE(m_files.IsReady());
        m_manager = std::make_unique<CResourceManager>();
        for (const char* extension : {"dds", "tga", "jpg"})
            m_manager->RegisterResourceFactory(extension, [](const char* name) { return new CGraphicImage(name); });
        m_manager->RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        CGraphicThing::CurrentModelFolder = "obj\\";
    }
    // Sphere maps, SpecularColor and CurrentModelFolder are class statics shared by every test, so
    // each is reset here. Palettes are cleared before the resource map is destroyed, so no
    // material is still alive when the images are deleted.
    void TearDown() override {
        CGrannyMaterial::DestroySphereMaps();
        CGrannyMaterial::SpecularColor = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
        m_palettes.clear();
        m_manager->__DestroyDeletingResourceMap();
        m_manager.reset();
        CGraphicThing::CurrentModelFolder.clear();
        GraphicDeviceFixture::TearDown();
    }

    // The cast relies on the name carrying a registered image extension; a "gr2" name would yield
    // a thing, not an image.
    CGraphicImage* Image(const char* name) { return static_cast<CGraphicImage*>(m_manager->GetResourcePointer(name)); }
    // The fixture owns each palette through unique_ptr, so references returned here survive later
    // NewPalette calls that reallocate the vector.
    CGrannyMaterialPalette& NewPalette() {
        return *m_palettes.emplace_back(std::make_unique<CGrannyMaterialPalette>());
    }
    CStateManager& States() { return CStateManager::Instance(); }

    // "special/sphere.jpg" sits outside the model folder and is reached only by a full name given
    // to CreateSphereMap.
    testsupport::PackedFiles m_files{{
        {"obj/skin.dds", Tga()},
        {"obj/skin_alpha.dds", Tga()},
        {"obj/grass.dds", Tga()},
        {"obj/rock.dds", Tga()},
        {"obj/own.dds", Tga()},
        {"obj/other.tga", Tga()},
        {"special/sphere.jpg", Tga()},
    }};
    std::unique_ptr<CResourceManager> m_manager;
    std::vector<std::unique_ptr<CGrannyMaterialPalette>> m_palettes;
    Materials m_materials;
};

// A name that starts with "blend" in any case, on a material with two or more maps, takes the
// diffuse textures of the first two maps. A shorter name ("Blen"), a different name, or fewer maps
// keeps the material's own diffuse and opacity textures. Every case has a second slot filled, so
// each is TYPE_BLEND.
TEST_F(GrannyMaterialTest, BlendNamesWithTwoMapsTakeTheMapsTexturesOthersTheirOwn) {
    gr::Material& grass = m_materials.Add("Grass", "grass.dds");
    gr::Material& rock = m_materials.Add("Rock", "rock.dds");
    struct Case {
        const char* name;
        size_t maps;
        const char* slot0;
        const char* slot1;
        int32_t type;
    };
    const Case cases[] = {
        {"BlendGround", 2, "obj\\grass.dds", "obj\\rock.dds", CGrannyMaterial::TYPE_BLEND},
        {"bLENDx", 3, "obj\\grass.dds", "obj\\rock.dds", CGrannyMaterial::TYPE_BLEND},
        {"Blend", 1, "obj\\own.dds", "obj\\skin_alpha.dds", CGrannyMaterial::TYPE_BLEND},
        {"Blen", 2, "obj\\own.dds", "obj\\skin_alpha.dds", CGrannyMaterial::TYPE_BLEND},
        {"Plain", 0, "obj\\own.dds", "obj\\skin_alpha.dds", CGrannyMaterial::TYPE_BLEND},
    };
    for (const Case& c : cases) {
        gr::Material& source = m_materials.Add(c.name, "own.dds", "skin_alpha.dds");
        // Maps alternate grass, rock, grass, so the three-map case shows that only the first two
        // count.
        for (size_t i = 0; i < c.maps; ++i) source.maps.push_back({i % 2 ? &rock : &grass});
        CGrannyMaterial material;
        ASSERT_TRUE(material.CreateFromGrannyMaterialPointer(&source));
        EXPECT_EQ(ImageName(material, 0), c.slot0) << c.name;
        EXPECT_EQ(ImageName(material, 1), c.slot1) << c.name;
        EXPECT_EQ(material.GetType(), c.type) << c.name;
        // Slot 0 always names a file present in the pack, so a device texture is expected in every
        // case.
        EXPECT_NE(material.GetD3DTexture(0), nullptr) << c.name;
    }
    // One texture: plain. A texture whose file is missing still gives an image, without a
    // device texture, so the material draws untextured.
    CGrannyMaterial plain;
    plain.CreateFromGrannyMaterialPointer(&m_materials.Add("Cloth", "missing.dds"));
    EXPECT_EQ(plain.GetType(), CGrannyMaterial::TYPE_DIFFUSE);
    EXPECT_EQ(ImageName(plain, 0), "obj\\missing.dds");
    EXPECT_EQ(plain.GetD3DTexture(0), nullptr);
    EXPECT_EQ(plain.GetImagePointer(1), nullptr);
    CGrannyMaterial none;
    // A null source is accepted and leaves the default diffuse type.
    EXPECT_TRUE(none.CreateFromGrannyMaterialPointer(nullptr));
    EXPECT_EQ(none.GetType(), CGrannyMaterial::TYPE_DIFFUSE);
}

// Names are lower-cased and forward slashes become backslashes before lookup, as "Skin.DDS" and
// "d:/art/skin.dds" show.
TEST_F(GrannyMaterialTest, RelativeTextureNamesGoUnderTheCurrentModelFolder) {
    // Four characters, 245 'f's and a backslash make a 250-character folder. With "skin_alpha.dds"
    // the total is 264, long enough that the folder is dropped and the bare name is used.
    const std::string deepFolder = "obj\\" + std::string(245, 'f') + "\\";
    struct Case {
        std::string folder;
        std::string texture;
        std::string image;  // the image resource's name; empty for none
    };
    const Case cases[] = {
        {"obj\\", "skin.dds", "obj\\skin.dds"},
        {"obj\\", "d:/art/skin.dds", "d:\\art\\skin.dds"},  // a drive name stays as it is
        {"", "Skin.DDS", "skin.dds"},
        {deepFolder, "skin_alpha.dds", "skin_alpha.dds"},  // too long together: the name alone
        {"obj\\", "a.", ""},                               // no extension: no resource
        {"obj\\", "model.gr2", ""},                        // a resource that is not an image
    };
    for (const Case& c : cases) {
        CGraphicThing::CurrentModelFolder = c.folder;
        CGrannyMaterial material;
        material.CreateFromGrannyMaterialPointer(&m_materials.Add("Any", c.texture.c_str()));
        EXPECT_EQ(ImageName(material, 0), c.image) << c.texture;
    }
    // The non-image case is also expected to log an error naming the resolved path.
    EXPECT_NE(Errors().find("CGrannyMaterial::LoadImage: not an image [obj\\model.gr2]"), std::string::npos);
}

// The member name matches case-insensitively, but the hyphen must be there and the value must be
// exactly 1. Both 0 and 2 leave the material one-sided.
TEST_F(GrannyMaterialTest, TwoSidedOnlyForAnExtendedValueOfExactlyOne) {
    struct Case {
        const char* member;
        int32_t value;
        bool twoSided;
    };
    const Case cases[] = {{"Two-sided", 1, true},
                          {"TWO-SIDED", 1, true},
                          {"Two-sided", 2, false},
                          {"Two-sided", 0, false},
                          {"Two sided", 1, false}};
    for (const Case& c : cases) {
        gr::Material& source = m_materials.Add("M", "skin.dds");
        source.extendedData.push_back({c.member, c.value});
        CGrannyMaterial material;
        material.CreateFromGrannyMaterialPointer(&source);
        EXPECT_EQ(material.IsTwoSided(), c.twoSided) << c.member << " " << c.value;
    }
}

// IsIn checks the source material's own textures, not the images in the slots. The blended
// material's slot 0 holds the grass map's image, yet only "BASE.dds" is found there, and
// "grass.dds" is not. Matching normalises case and slashes but needs the full relative path, so
// "skin.dds" misses "chars/skin.dds". Null and empty names are not found, and the slot stays -1.
TEST_F(GrannyMaterialTest, IsInComparesNormalisedNamesOfTheOwnTexturesOnly) {
    gr::Material& skin = m_materials.Add("Skin", "chars/skin.dds", "chars/skin_alpha.dds");
    gr::Material& blend = m_materials.Add("BlendGround", "base.dds");
    blend.maps = {{&m_materials.Add("Grass", "grass.dds")}, {&m_materials.Add("Rock", "rock.dds")}};
    CGrannyMaterial material, blended;
    material.CreateFromGrannyMaterialPointer(&skin);
    blended.CreateFromGrannyMaterialPointer(&blend);
    struct Case {
        const CGrannyMaterial* material;
        const char* name;
        bool found;
        int32_t slot;
    };
    const Case cases[] = {
        {&material, "CHARS\\Skin.DDS", true, 0},
        {&material, "chars/skin_alpha.dds", true, 1},
        {&material, "Chars\\SKIN_ALPHA.dds", true, 1},
        {&material, "skin.dds", false, -1},
        {&material, "", false, -1},
        {&material, nullptr, false, -1},
        {&blended, "BASE.dds", true, 0},
        {&blended, "grass.dds", false, -1},
    };
    for (const Case& c : cases) {
        int32_t slot = -1;
        EXPECT_EQ(c.material->IsIn(c.name, &slot), c.found) << (c.name ? c.name : "null");
        EXPECT_EQ(slot, c.slot) << (c.name ? c.name : "null");
    }
}

// Registering the same source twice returns its first index, so the palette holds two materials,
// not three.
TEST_F(GrannyMaterialTest, PalettesShareMaterialsUntilAnImageChangeClonesOne) {
    gr::Material& skin = m_materials.Add("Skin", "skin.dds", "skin_alpha.dds");
    gr::Material& cloth = m_materials.Add("Cloth", "own.dds");
    skin.extendedData.push_back({"Two-sided", 1});
    CGrannyMaterialPalette& model = NewPalette();
    EXPECT_EQ(model.RegisterMaterial(&skin), 0u);
    EXPECT_EQ(model.RegisterMaterial(&cloth), 1u);
    EXPECT_EQ(model.RegisterMaterial(&skin), 0u);
    ASSERT_EQ(model.GetMaterialCount(), 2u);
    CGrannyMaterial* shared = &model.GetMaterialRef(0);
    CGraphicImage* alpha = shared->GetImagePointer(1);

    CGrannyMaterialPalette& instance = NewPalette();
    CGrannyMaterialPalette& other = NewPalette();
    // Copy shares the model's material objects rather than cloning them. After two copies the skin
    // material is counted three times: once for the model and once for each copy.
    instance.Copy(model);
    other.Copy(model);
    EXPECT_EQ(&instance.GetMaterialRef(0), shared);
    EXPECT_EQ(shared->GetReferenceCount(), 3);

    // Nothing has the texture: nothing changes.
    instance.SetMaterialImagePointer("nothing.dds", Image("obj/other.tga"));
    EXPECT_EQ(&instance.GetMaterialRef(0), shared);

    // The opacity texture's slot of a clone private to the instance.
    instance.SetMaterialImagePointer("SKIN_ALPHA.DDS", Image("obj/other.tga"));
    CGrannyMaterial& clone = instance.GetMaterialRef(0);
    ASSERT_NE(&clone, shared);
    EXPECT_EQ(ImageName(clone, 1), "obj\\other.tga");
    EXPECT_EQ(ImageName(clone, 0), "obj\\skin.dds");
    EXPECT_EQ(clone.GetType(), CGrannyMaterial::TYPE_BLEND);
    EXPECT_TRUE(clone.IsEqual(&skin));
    EXPECT_FALSE(clone.IsTwoSided()) << "a clone starts one-sided";
    EXPECT_EQ(shared->GetImagePointer(1), alpha);
    EXPECT_EQ(&other.GetMaterialRef(0), shared);
    EXPECT_EQ(shared->GetReferenceCount(), 2);
    // The clone is still found by its own texture names.
    int32_t slot = -1;
    EXPECT_TRUE(clone.IsIn("skin_alpha.dds", &slot));

    // Material data with a name: a clone with the image and the specular settings.
    SMaterialOverride data;
    data.image = Image("obj/other.tga");
    data.specularEnable = true;
    data.specularPower = 0.5f;
    data.sphereMapIndex = 3;
    other.SetMaterialData("own.dds", data);
    CGrannyMaterial& clothClone = other.GetMaterialRef(1);
    EXPECT_NE(&clothClone, &model.GetMaterialRef(1));
    EXPECT_EQ(ImageName(clothClone, 0), "obj\\other.tga");
    EXPECT_TRUE(clothClone.IsSpecularEnabled());
    EXPECT_EQ(clothClone.GetSphereMapIndex(), 3);
    EXPECT_FALSE(model.GetMaterialRef(1).IsSpecularEnabled());
    data.image = nullptr;
    // The second call reaches the clone already in place, and a null image clears slot 0 instead
    // of keeping the old image.
    other.SetMaterialData("own.dds", data);
    EXPECT_EQ(other.GetMaterialRef(1).GetImagePointer(0), nullptr) << "a null image empties the slot";

    // Specular changes without a name, and by name, reach the shared materials in place.
    data.sphereMapIndex = 2;
    data.specularPower = 0.25f;
    instance.SetMaterialData(nullptr, data);
    EXPECT_TRUE(model.GetMaterialRef(1).IsSpecularEnabled()) << "shared with the model";
    EXPECT_EQ(model.GetMaterialRef(1).GetSphereMapIndex(), 2);
    EXPECT_FALSE(shared->IsSpecularEnabled()) << "no longer in that palette";
    // `other` still holds the shared skin, so a change by name there edits it in place. The
    // sphere-map index stays at 0, where it has been since creation.
    other.SetSpecularInfo("SKIN.dds", true, 0.75f);
    EXPECT_TRUE(shared->IsSpecularEnabled());
    EXPECT_EQ(shared->GetSpecularPower(), 0.75f);
    EXPECT_EQ(shared->GetSphereMapIndex(), 0);
    model.SetSpecularInfo(nullptr, false, 0.0f);
    EXPECT_FALSE(shared->IsSpecularEnabled());
    EXPECT_FALSE(model.GetMaterialRef(1).IsSpecularEnabled());

    // `instance` held the clone, not the shared skin, so clearing it leaves the count at 2, for
    // the model and `other`.
    instance.Clear();
    EXPECT_EQ(instance.GetMaterialCount(), 0u);
    EXPECT_EQ(shared->GetReferenceCount(), 2);
}

TEST_F(GrannyMaterialTest, TwoSidedMaterialsDrawWithoutCullingAndPutTheModeBack) {
    gr::Material& source = m_materials.Add("Skin", "skin.dds");
    source.extendedData.push_back({"Two-sided", 1});
    CGrannyMaterial material;
    material.CreateFromGrannyMaterialPointer(&source);
    // The cull mode is set through the state manager so RestoreRenderState has a known earlier
    // value to return to.
    States().SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    material.ApplyRenderState();
    EXPECT_EQ(Device().State().textures[0], material.GetD3DTexture(0));
    EXPECT_EQ(Device().State().renderStates[D3DRS_CULLMODE], DWORD{D3DCULL_NONE});
    material.RestoreRenderState();
    EXPECT_EQ(Device().State().renderStates[D3DRS_CULLMODE], DWORD{D3DCULL_CCW});
}

// With SpecularColor (1, 0.5, -1, 1) and power 0.5, the texture factor expected is 0x80FF8000. The
// alpha byte follows the power (0.5 gives 0x80), red is 0xFF, green 0x80, and blue is 0x00 for the
// negative component. Later, power 1.0 gives alpha 0xFF.
TEST_F(GrannyMaterialTest, SpecularMaterialsAddTheSphereMapAndRestoreEveryStage) {
    CGrannyMaterial::CreateSphereMap(1, "special/sphere.jpg");
    CGrannyMaterial::SpecularColor = D3DXCOLOR(1.0f, 0.5f, -1.0f, 1.0f);
    CGrannyMaterial material;
    material.CreateFromGrannyMaterialPointer(&m_materials.Add("Armor", "skin.dds"));
    material.SetSpecularInfo(true, 0.5f, 1);
    // The state is copied before the material applies anything, so the restore can be checked
    // against it.
    const DeviceState before = Device().State();

    material.ApplyRenderState();
    const DeviceState& state = Device().State();
    EXPECT_EQ(state.textures[0], material.GetD3DTexture(0));
    // Slot 1 is the sphere-map index given to SetSpecularInfo above, loaded by CreateSphereMap(1,
    // ...).
    ASSERT_NE(CGrannyMaterial::SphereMapInstances[1].GetTexturePointer(), nullptr);
    EXPECT_EQ(state.textures[1], CGrannyMaterial::SphereMapInstances[1].GetTexturePointer()->GetD3DTexture());
    EXPECT_NE(state.textures[1], nullptr);
    EXPECT_EQ(state.renderStates[D3DRS_TEXTUREFACTOR], 0x80FF8000u);
    struct Stage {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    };
    const Stage applied[] = {
        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
        {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR},
        {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
        {1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_SPHEREMAP},
        {1, D3DTSS_COLORARG1, D3DTA_CURRENT},
        {1, D3DTSS_COLORARG2, D3DTA_TEXTURE},
        {1, D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR},
        {1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},
        {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
        {1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
        {1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP},
    };
    for (const Stage& s : applied) EXPECT_EQ(state.stageStates[s.stage][s.type], s.value) << s.stage << "/" << s.type;
    D3DXMATRIX textureMatrix;
    States().GetTransform(D3DTS_TEXTURE1, &textureMatrix);
    EXPECT_EQ(textureMatrix, CGrannyMaterial::SpecularMatrix);

    // Every saved stage state goes back; stage 1 is switched off, its arguments left as set.
    material.RestoreRenderState();
    for (const Stage& s : applied) {
        // After the restore, stage-1 operations are expected to read D3DTOP_DISABLE and stage-1
        // arguments to keep their applied values. Every other entry must match the snapshot.
        const bool operation = s.type == D3DTSS_COLOROP || s.type == D3DTSS_ALPHAOP;
        const bool argument = s.type == D3DTSS_COLORARG1 || s.type == D3DTSS_COLORARG2 || s.type == D3DTSS_ALPHAARG1;
        DWORD expected = before.stageStates[s.stage][s.type];
        if (s.stage == 1 && operation) expected = D3DTOP_DISABLE;
        if (s.stage == 1 && argument) expected = s.value;
        EXPECT_EQ(state.stageStates[s.stage][s.type], expected) << s.stage << "/" << s.type;
    }

    // A sphere-map slot without an image puts no texture on stage 1.
    material.SetSpecularInfo(true, 1.0f, 5);
    material.ApplyRenderState();
    EXPECT_EQ(Device().State().textures[1], nullptr);
    EXPECT_EQ(Device().State().renderStates[D3DRS_TEXTUREFACTOR], 0xFFFF8000u);
    material.RestoreRenderState();
}

TEST_F(GrannyMaterialTest, WithAlphaBlendingOnASpecularMaterialDrawsAsAPlainOne) {
    CGrannyMaterial::CreateSphereMap(0, "special/sphere.jpg");
    // The translation makes SpecularMatrix differ from the device's untouched texture-1 transform,
    // so the final check can tell whether the matrix was set.
    CGrannyMaterial::TranslateSpecularMatrix(0.5f, 0.0f, 0.0f);
    gr::Material& source = m_materials.Add("Armor", "skin.dds");
    source.extendedData.push_back({"Two-sided", 1});
    CGrannyMaterial material;
    material.CreateFromGrannyMaterialPointer(&source);
    material.SetSpecularInfo(true, 1.0f, 0);
    States().SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Earlier calls are dropped so the counts below hold only what this material's apply and
    // restore issued.
    Device().ClearCalls();
    material.ApplyRenderState();
    material.RestoreRenderState();
    // The texture and the two-sided cull mode, nothing on stage 1 or the texture factor.
    ASSERT_EQ(Device().Count(D3DCall::SetTexture), 1u);
    EXPECT_EQ(Device().Last(D3DCall::SetTexture)->Arg(0), 0u);
    EXPECT_EQ(Device().Last(D3DCall::SetTexture)->object, material.GetD3DTexture(0));
    EXPECT_EQ(Device().Count(D3DCall::SetTextureStageState), 0u);
    std::vector<std::string> renderStates;
    for (const RecordedCall* call : Device().CallsOf(D3DCall::SetRenderState))
        renderStates.push_back(RecordingDevice::Describe(*call));
    EXPECT_EQ(renderStates, (std::vector<std::string>{"SetRenderState(CULLMODE, 1)", "SetRenderState(CULLMODE, 2)"}));
    D3DXMATRIX textureMatrix;
    States().GetTransform(D3DTS_TEXTURE1, &textureMatrix);
    EXPECT_NE(textureMatrix, CGrannyMaterial::SpecularMatrix) << "the texture matrix is left alone";
}

// SpecularMatrix is a static that TearDown does not reset. Earlier tests may already have moved
// it, so z is checked with GE and later steps compare against the values read here.
TEST_F(GrannyMaterialTest, TheSpecularMatrixScrollsAndRestartsAnOffsetPastAMillion) {
    CGrannyMaterial::TranslateSpecularMatrix(0.0f, 0.0f, 2.0f);
    const float z = CGrannyMaterial::SpecularMatrix._43;
    EXPECT_GE(z, 2.0f);
    // Each of x and y grows by 0.4 a step until a step would take it to a million or past: then
    // it is 0.
    float last[2] = {CGrannyMaterial::SpecularMatrix._41, CGrannyMaterial::SpecularMatrix._42};
    bool wrapped[2] = {false, false};
    // Wrapping needs about 2.5 million steps of 0.4 to reach a million, so 6 million bounds the
    // loop. It stops once both axes have wrapped.
    for (int i = 0; i < 6000000 && !(wrapped[0] && wrapped[1]); ++i) {
        CGrannyMaterial::TranslateSpecularMatrix(0.4f, 0.4f, 0.0f);
        const float now[2] = {CGrannyMaterial::SpecularMatrix._41, CGrannyMaterial::SpecularMatrix._42};
        for (int axis = 0; axis < 2; ++axis) {
            if (now[axis] < last[axis]) {
                wrapped[axis] = true;
                EXPECT_GE(last[axis] + 0.4f, 1000000.0f) << axis;
                EXPECT_EQ(now[axis], 0.0f) << axis;
            } else {
                // Both sides are the same float addition, so exact equality holds while no wrap
                // happens.
                EXPECT_EQ(now[axis], last[axis] + 0.4f) << axis;
            }
            last[axis] = now[axis];
        }
        // One failure inside millions of steps would otherwise repeat its message on every later
        // step.
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_TRUE(wrapped[0] && wrapped[1]);
    EXPECT_EQ(CGrannyMaterial::SpecularMatrix._43, z);

    // Adding -z brings z back to 0. The result must then equal a pure translation, so the rest of
    // the matrix is expected to be identity.
    CGrannyMaterial::TranslateSpecularMatrix(0.25f, 0.0f, -z);
    D3DXMATRIX expected;
    D3DXMatrixTranslation(&expected, last[0] + 0.25f, last[1], 0.0f);
    EXPECT_EQ(CGrannyMaterial::SpecularMatrix, expected);
}

}  // namespace
