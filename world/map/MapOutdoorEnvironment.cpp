// The environment record applied to the outdoor map: the screen filter, the sky box with its
// clouds and the lens flare; the device light and what the tree forest takes of the record.
#include "engine/graphics/StateManager.h"
#include "world/map/EnvironmentData.h"
#include "world/map/MapOutdoor.h"
#include "world/map/SpeedTreeForestDirectX8.h"

namespace {

// The record's render-mode value that asks for textured faces, and the sky box's modes.
constexpr uint32_t kTexturedSkyBoxSetting = 1;
constexpr uint8_t kSkyBoxGradientMode = 1;
constexpr uint8_t kSkyBoxTexturedMode = 2;

}  // namespace

void CMapOutdoor::SetEnvironmentDataPtr(const SEnvironmentData* data) {
    SetEnvironmentData(data);
    const SEnvironmentData* environment = GetEnvironmentData();
    if (!environment) return;

    m_screenFilter.SetEnable(environment->filterEnabled != 0);
    m_screenFilter.SetBlendType(environment->filterSourceBlend, environment->filterDestinationBlend);
    m_screenFilter.SetColor(environment->filterColor);

    SetSkyBox();

    // Only the value 1 switches a flare on.
    m_lensFlare.SetMainFlare(environment->lensFlareEnabled == 1, environment->mainFlareEnabled == 1,
                             environment->lensFlareMaxBrightness, environment->lensFlareBrightnessColor);
    m_lensFlare.Initialize(kLensFlareFolder);
    if (!environment->mainFlareTextureFileName.empty())
        m_lensFlare.SetMainFlareTexture(environment->mainFlareTextureFileName.c_str(), environment->mainFlareSize);
}

void CMapOutdoor::ResetEnvironmentDataPtr(const SEnvironmentData* data) {
    // The previous environment's sky textures go before the new ones load.
    m_skyBox.Destroy();
    SetEnvironmentDataPtr(data);
}

void CMapOutdoor::SetSkyBox() {
    const SEnvironmentData* environment = GetEnvironmentData();
    if (!environment) return;
    m_skyBox.SetSkyBoxScale(environment->skyBoxScale);
    m_skyBox.SetGradientLevel(environment->gradientLevelUpper, environment->gradientLevelLower);
    m_skyBox.SetRenderMode(environment->skyBoxTextureRenderMode == kTexturedSkyBoxSetting ? kSkyBoxTexturedMode
                                                                                          : kSkyBoxGradientMode);
    for (uint32_t face = 0; face < CSkyBox::FACE_COUNT; ++face) {
        const std::string& fileName = environment->skyBoxFaceFileNames[face];
        if (!fileName.empty()) m_skyBox.SetFaceTexture(fileName.c_str(), face);
    }
    if (!environment->cloudTextureFileName.empty()) m_skyBox.SetCloudTexture(environment->cloudTextureFileName.c_str());
    m_skyBox.SetCloudScale(environment->cloudScale);
    m_skyBox.SetCloudHeight(environment->cloudHeight);
    m_skyBox.SetCloudTextureScale(environment->cloudTextureScale);
    m_skyBox.SetCloudScrollSpeed(environment->cloudSpeed);
    m_skyBox.Refresh();

    // The colours are set, not faded: the transition runs from them to themselves.
    m_skyBox.SetCloudColor(environment->cloudColors[SEnvironmentData::CLOUD_COLOR_UPPER],
                           environment->cloudColors[SEnvironmentData::CLOUD_COLOR_LOWER], 1);
    if (!environment->skyGradient.empty()) m_skyBox.SetSkyColor(environment->skyGradient, environment->skyGradient, 1);
    m_skyBox.StartTransition();
}

void CMapOutdoor::ApplyLight(const SEnvironmentData* data, const D3DLIGHT8& light) {
    m_lightEnvironmentData = data;
    // Software-lit patches colour themselves again for the new light.
    if (++m_lightVersion == 0) m_lightVersion = 1;
    if (CStateManager* states = CStateManager::InstancePtr()) states->SetLight(0, &light);
}

void CMapOutdoor::ApplyEnvironmentToForest() {
    const SEnvironmentData* environment = GetEnvironmentData();
    CSpeedTreeForestDirectX8* forest = CSpeedTreeForestDirectX8::InstancePtr();
    if (!environment || !forest) return;
    forest->SetFog(environment->GetFogNearDistance(), environment->GetFogFarDistance());
    const D3DLIGHT8& light = environment->lights[SEnvironmentData::LIGHT_CHARACTER];
    const float direction[3] = {light.Direction.x, light.Direction.y, light.Direction.z};
    const float ambient[4] = {light.Ambient.r, light.Ambient.g, light.Ambient.b, light.Ambient.a};
    const float diffuse[4] = {light.Diffuse.r, light.Diffuse.g, light.Diffuse.b, light.Diffuse.a};
    forest->SetLight(direction, ambient, diffuse);
    forest->SetWindStrength(environment->treeWindStrength);
}
