/*
 * Fills an SEnvironmentData record from a group text file. InitEnvironmentData writes the
 * defaults, and ReadEnvironmentData then reads the root key "reserved" followed by the child
 * groups directionallight, material, fog, filter, lensflare and skybox, in that order. Each reader
 * enters its group and returns at once when the group is absent, so a missing group keeps whatever
 * the record held before. Calling InitEnvironmentData first therefore gives every missing group
 * its defaults. The node guard in each reader hands the loader's cursor back when the reader
 * returns, so the next group is looked up from the same parent.
 */
#include "world/map/EnvironmentData.h"

#include "engine/base/NumberText.h"
#include "engine/base/TextFileLoader.h"

namespace {

// The value count that the cloudcolor and gradient keys are checked against, and the stride
// between gradient bands.
constexpr size_t kColorValueCount = 8;  // two colours of four channels
// Indexed by face number, so the order must match CSkyBox's faces. The array has exactly
// FACE_COUNT entries.
const char* const kFaceKeys[CSkyBox::FACE_COUNT] = {"frontfacefilename", "backfacefilename", "leftfacefilename",
                                                    "rightfacefilename", "topfacefilename",  "bottomfacefilename"};

// The starting value of both lights: a white directional light with half-grey ambient, zero range
// and attenuation (0, 1, 0).
D3DLIGHT8 DefaultLight() {
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    light.Position = {0.0f, 0.0f, 0.0f};
    light.Direction = {0.5f, 0.5f, -0.5f};
    light.Range = 0.0f;
    light.Falloff = 1.0f;
    light.Attenuation0 = 0.0f;
    light.Attenuation1 = 1.0f;
    light.Attenuation2 = 0.0f;
    light.Theta = 0.0f;
    light.Phi = 0.0f;
    return light;
}

float ToFloat(const std::string& text) { return static_cast<float>(StringToDouble(text)); }

// Two colours from the first eight values.
void ReadColorPair(const CTokenVector& values, size_t first, D3DXCOLOR& upper, D3DXCOLOR& lower) {
    // Reads values[first] to values[first + 7] as red, green, blue and alpha of the upper colour,
    // then of the lower one. There is no bounds check here, so each caller checks the size first.
    upper = D3DXCOLOR(ToFloat(values[first]), ToFloat(values[first + 1]), ToFloat(values[first + 2]),
                      ToFloat(values[first + 3]));
    lower = D3DXCOLOR(ToFloat(values[first + 4]), ToFloat(values[first + 5]), ToFloat(values[first + 6]),
                      ToFloat(values[first + 7]));
}

// A light's child group of "directionallight": the shared direction when the file gave one,
// then its own enable and colours.
void ReadLightGroup(CTextFileLoader& loader, const char* group, const D3DVECTOR* direction, D3DLIGHT8& light,
                    uint32_t& enabled) {
    // When the light's group is absent, the light is left entirely as it was, including its
    // direction.
    if (!loader.EnterChildNode(group)) return;
    // The guard restores the cursor to directionallight, so the second ReadLightGroup call can
    // find its sibling group.
    CTextFileLoaderNodeGuard guard(loader);
    // The shared direction is applied only inside an existing light group. A direction given with
    // neither group changes nothing.
    if (direction) light.Direction = *direction;
    loader.ReadKeyDWORD("enable", enabled);
    loader.ReadKeyColor("diffuse", light.Diffuse);
    loader.ReadKeyColor("ambient", light.Ambient);
}

void ReadDirectionalLight(SEnvironmentData& data, CTextFileLoader& loader) {
    if (!loader.EnterChildNode("directionallight")) return;
    CTextFileLoaderNodeGuard guard(loader);
    D3DVECTOR direction{};
    // The direction is read once at the directionallight level and copied into both lights.
    const bool hasDirection = loader.ReadKeyVector3("direction", direction);
    const D3DVECTOR* shared = hasDirection ? &direction : nullptr;
    ReadLightGroup(loader, "background", shared, data.lights[SEnvironmentData::LIGHT_BACKGROUND],
                   data.lightEnabled[SEnvironmentData::LIGHT_BACKGROUND]);
    ReadLightGroup(loader, "character", shared, data.lights[SEnvironmentData::LIGHT_CHARACTER],
                   data.lightEnabled[SEnvironmentData::LIGHT_CHARACTER]);
}

void ReadMaterial(SEnvironmentData& data, CTextFileLoader& loader) {
    if (!loader.EnterChildNode("material")) return;
    CTextFileLoaderNodeGuard guard(loader);
    loader.ReadKeyColor("diffuse", data.material.Diffuse);
    loader.ReadKeyColor("ambient", data.material.Ambient);
    loader.ReadKeyColor("emissive", data.material.Emissive);
}

void ReadFog(SEnvironmentData& data, CTextFileLoader& loader) {
    if (!loader.EnterChildNode("fog")) return;
    CTextFileLoaderNodeGuard guard(loader);
    loader.ReadKeyDWORD("enable", data.fogEnabled);
    // Stored as read. The header treats 0 as linear fog between the two distances.
    loader.ReadKeyDWORD("isdensity", data.fogDensityMode);
    loader.ReadKeyFloat("neardistance", data.fogNearDistance);
    loader.ReadKeyFloat("fardistance", data.fogFarDistance);
    loader.ReadKeyColor("color", data.fogColor);
}

void ReadFilter(SEnvironmentData& data, CTextFileLoader& loader) {
    if (!loader.EnterChildNode("filter")) return;
    CTextFileLoaderNodeGuard guard(loader);
    loader.ReadKeyDWORD("enable", data.filterEnabled);
    loader.ReadKeyColor("color", data.filterColor);
    // Both are bytes and default to 2 in InitEnvironmentData.
    loader.ReadKeyByte("alphasrc", data.filterSourceBlend);
    loader.ReadKeyByte("alphadest", data.filterDestinationBlend);
}

void ReadLensFlare(SEnvironmentData& data, CTextFileLoader& loader) {
    if (!loader.EnterChildNode("lensflare")) return;
    CTextFileLoaderNodeGuard guard(loader);
    loader.ReadKeyDWORD("enable", data.lensFlareEnabled);
    loader.ReadKeyColor("brightnesscolor", data.lensFlareBrightnessColor);
    loader.ReadKeyFloat("maxbrightness", data.lensFlareMaxBrightness);
    loader.ReadKeyDWORD("mainflareenable", data.mainFlareEnabled);
    loader.ReadKeyString("mainflaretexturefilename", data.mainFlareTextureFileName);
    loader.ReadKeyFloat("mainflaresize", data.mainFlareSize);
}

void ReadSkyBox(SEnvironmentData& data, CTextFileLoader& loader) {
    if (!loader.EnterChildNode("skybox")) return;
    CTextFileLoaderNodeGuard guard(loader);
    loader.ReadKeyDWORD("btexturerendermode", data.skyBoxTextureRenderMode);
    loader.ReadKeyVector3("scale", data.skyBoxScale);
    loader.ReadKeyByte("gradientlevelupper", data.gradientLevelUpper);
    loader.ReadKeyByte("gradientlevellower", data.gradientLevelLower);
    // Each face's file name comes from its own key, in kFaceKeys order.
    for (uint32_t face = 0; face < CSkyBox::FACE_COUNT; ++face)
        loader.ReadKeyString(kFaceKeys[face], data.skyBoxFaceFileNames[face]);
    loader.ReadKeyVector2("cloudscale", data.cloudScale);
    loader.ReadKeyFloat("cloudheight", data.cloudHeight);
    loader.ReadKeyVector2("cloudtexturescale", data.cloudTextureScale);
    loader.ReadKeyVector2("cloudspeed", data.cloudSpeed);
    loader.ReadKeyString("cloudtexturefilename", data.cloudTextureFileName);

    const CTokenVector* values = nullptr;
    // The key must hold a non-zero multiple of eight values, and only the first eight are used.
    // For example, 16 values fill the two cloud colours from values 0 to 7 and ignore the rest.
    if (loader.FindKeyValues("cloudcolor", &values) && !values->empty() && values->size() % kColorValueCount == 0) {
        ReadColorPair(*values, 0, data.cloudColors[SEnvironmentData::CLOUD_COLOR_UPPER],
                      data.cloudColors[SEnvironmentData::CLOUD_COLOR_LOWER]);
    }
    // The sum is taken in size_t, so two levels of 255 give 510 without wrapping at eight bits.
    // The gradient key must carry exactly eight values per level: upper 2 and lower 1 need 24
    // values. With zero levels, an empty gradient key passes both tests and resize(0) empties the
    // list. Any mismatch leaves the existing list unchanged.
    const size_t levels = static_cast<size_t>(data.gradientLevelUpper) + data.gradientLevelLower;
    if (loader.FindKeyValues("gradient", &values) && values->size() % kColorValueCount == 0 &&
        values->size() / kColorValueCount == levels) {
        data.skyGradient.resize(levels);
        for (size_t level = 0; level < levels; ++level) {
            SSkyGradientColor& band = data.skyGradient[level];
            // Band n reads values 8n to 8n + 7. For example, band 2 starts at value 16.
            ReadColorPair(*values, level * kColorValueCount, band.upper, band.lower);
        }
    }
}

}  // namespace

// Both lights start disabled. treeWindStrength gets 0.2 here, since no reader sets it.
void InitEnvironmentData(SEnvironmentData& data) {
    for (uint32_t i = 0; i < SEnvironmentData::LIGHT_COUNT; ++i) {
        data.lightEnabled[i] = 0;
        data.lights[i] = DefaultLight();
    }
    data.material = {};
    data.material.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    data.material.Ambient = {0.8f, 0.8f, 0.8f, 1.0f};
    data.material.Specular = {0.0f, 0.0f, 0.0f, 1.0f};
    data.material.Emissive = {0.8f, 0.8f, 0.8f, 1.0f};
    data.material.Power = 0.0f;

    data.fogEnabled = 0;
    data.fogDensityMode = 0;
    // Linear fog defaults to a band from 12800 to 17920.
    data.fogNearDistance = 12800.0f;
    data.fogFarDistance = 17920.0f;
    data.fogColor = D3DXCOLOR(0.5f, 0.5f, 0.5f, 1.0f);

    data.filterEnabled = 0;
    data.filterColor = D3DXCOLOR(0.3f, 0.1f, 0.1f, 0.0f);
    data.filterSourceBlend = 2;
    data.filterDestinationBlend = 2;

    data.treeWindStrength = 0.2f;

    data.skyBoxScale = D3DXVECTOR3(3500.0f, 3500.0f, 3500.0f);
    data.skyBoxTextureRenderMode = 0;
    data.gradientLevelUpper = 0;
    data.gradientLevelLower = 0;
    data.cloudScale = D3DXVECTOR2(200000.0f, 200000.0f);
    data.cloudHeight = 30000.0f;
    data.cloudTextureScale = D3DXVECTOR2(4.0f, 4.0f);
    data.cloudSpeed = D3DXVECTOR2(0.001f, 0.001f);
    data.cloudTextureFileName.clear();
    for (D3DXCOLOR& color : data.cloudColors) color = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
    data.skyGradient.clear();

    data.lensFlareEnabled = 0;
    data.lensFlareBrightnessColor = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    data.lensFlareMaxBrightness = 1.0f;
    data.mainFlareEnabled = 0;
    data.mainFlareTextureFileName.clear();
    data.mainFlareSize = 0.2f;

    data.reserved = 0;
}

bool ReadEnvironmentData(SEnvironmentData& data, std::string_view fileName) {
    CTextFileLoader loader;
    // Returns false only when the loader cannot load the file. Otherwise the record is updated in
    // place and the result is true.
    if (!loader.Load(fileName)) return false;
    ReadEnvironmentData(data, loader);
    return true;
}

void ReadEnvironmentData(SEnvironmentData& data, CTextFileLoader& loader) {
    // Starting from the root lets the reads work wherever a caller's loader cursor was left. The
    // cursor is back at the root when the reads finish.
    loader.ResetToRootNode();
    loader.ReadKeyDWORD("reserved", data.reserved);
    ReadDirectionalLight(data, loader);
    ReadMaterial(data, loader);
    ReadFog(data, loader);
    ReadFilter(data, loader);
    ReadLensFlare(data, loader);
    ReadSkyBox(data, loader);
}
