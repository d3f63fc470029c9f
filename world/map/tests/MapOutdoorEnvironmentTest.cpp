/*
 * Checks that applying an environment record to the loaded outdoor map sets up its screen filter,
 * sky box, lens flare, device light and forest wind. Each test loads a one-sector map through the
 * fixture, and that map holds two checker textures under the sky face names. Record builds a
 * record that the tests vary only by its flare enable and sky render mode. SetEnvironmentDataPtr
 * applies a record, and SetEnvironmentData is compared with it for how loaded face textures are
 * kept. BeginEnvironment and EndEnvironment bracket the step that pushes the record's light onto
 * the device.
 */
#include <gtest/gtest.h>

#include "engine/graphics/StateManager.h"
#include "world/map/EnvironmentData.h"
#include "world/map/tests/MapFixture.h"

namespace {

using maptest::MapFixture;
using maptest::SMapText;

// These names are both put in the record and written as texture files by LoadMap, so the sky box
// can find a loaded texture under each one.
constexpr const char* kFrontFace = "sky/front.dds";
constexpr const char* kTopFace = "sky/top.dds";

// A record with a gradient sky of two upper and one lower band, a filter and the flare enable.
SEnvironmentData Record(uint32_t lensFlare, uint32_t skyRenderMode) {
    SEnvironmentData data;
    // Defaults come first, so every field not set below holds its initialised value.
    InitEnvironmentData(data);
    data.filterEnabled = 1;
    data.filterSourceBlend = D3DBLEND_ONE;
    data.filterDestinationBlend = D3DBLEND_ZERO;
    data.filterColor = D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f);
    data.skyBoxScale = D3DXVECTOR3(3000.0f, 3000.0f, 2000.0f);
    // Two upper bands plus one lower band make three, which matches the three skyGradient entries
    // and the three quads the first test expects on the front face.
    data.gradientLevelUpper = 2;
    data.gradientLevelLower = 1;
    data.skyBoxTextureRenderMode = skyRenderMode;
    data.skyBoxFaceFileNames[CSkyBox::FACE_FRONT] = kFrontFace;
    data.skyBoxFaceFileNames[CSkyBox::FACE_TOP] = kTopFace;
    data.cloudColors[0] = D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f);
    data.cloudColors[1] = D3DXCOLOR(0.0f, 1.0f, 0.0f, 1.0f);
    data.skyGradient = {{{0.1f, 0.1f, 0.9f, 1.0f}, {0.2f, 0.2f, 0.8f, 1.0f}},
                        {{0.3f, 0.3f, 0.7f, 1.0f}, {0.4f, 0.4f, 0.6f, 1.0f}},
                        {{0.5f, 0.5f, 0.5f, 1.0f}, {0.6f, 0.6f, 0.4f, 1.0f}}};
    // The tests show that 1 gives flare elements while 2 leaves none; the light test passes 0.
    data.lensFlareEnabled = lensFlare;
    data.mainFlareEnabled = 1;
    data.treeWindStrength = 0.75f;
    // The light test reads this light back as data.lights[0] and finds it on device light 0.
    data.lightEnabled[SEnvironmentData::LIGHT_BACKGROUND] = 1;
    data.lights[SEnvironmentData::LIGHT_BACKGROUND].Diffuse = {0.25f, 0.5f, 0.75f, 1.0f};
    data.lights[SEnvironmentData::LIGHT_BACKGROUND].Direction = {0.0f, 0.6f, -0.8f};
    return data;
}

class MapOutdoorEnvironmentTest : public MapFixture {
protected:
    CMapManager& LoadMap() {
        // The map has one sector (1 by 1) and a size text of "1 1".
        maptool::CMapFiles files = MapFiles("map_test", 1, 1, SMapText().Size("1 1"));
        for (const char* face : {kFrontFace, kTopFace})
            files.Add(face, maptool::EncodeDds(maptool::MakeCheckerImage(8, 2, 0xFF2040A0u, 0xFF6080C0u)));
        CMapManager& manager = Manager(files);
        // This uses EXPECT rather than ASSERT, so a failed load is reported while the caller still
        // gets the manager back.
        EXPECT_TRUE(manager.LoadMap("map_test", 0.0f, 0.0f, 0.0f));
        return manager;
    }
};

TEST_F(MapOutdoorEnvironmentTest, TheRecordSetsUpTheFilterTheSkyBoxAndTheFlare) {
    CMapManager& manager = LoadMap();
    CMapOutdoor& map = *manager.GetMapOutdoor();
    CSkyBox& sky = map.GetSkyBox();

    // A textured sky (record value 1) draws in mode 2; a lens flare enable of 2 is off.
    SEnvironmentData textured = Record(2, 1);
    manager.SetEnvironmentDataPtr(&textured);
    EXPECT_EQ(sky.GetRenderMode(), CSkyObject::RENDER_MODE_TEXTURE);
    EXPECT_TRUE(map.GetLensFlare().GetFlare().GetElements().empty());

    // Sky mode 0 with flare value 1 gives a gradient sky and a populated flare; the filter fields
    // should come through unchanged.
    SEnvironmentData data = Record(1, 0);
    manager.SetEnvironmentDataPtr(&data);
    EXPECT_FALSE(map.GetLensFlare().GetFlare().GetElements().empty());
    const CScreenFilter& filter = map.GetScreenFilter();
    EXPECT_EQ(filter.GetSourceBlend(), D3DBLEND_ONE);
    EXPECT_EQ(filter.GetDestinationBlend(), D3DBLEND_ZERO);
    EXPECT_EQ(filter.GetColor(), data.filterColor);

    EXPECT_EQ(sky.GetRenderMode(), CSkyObject::RENDER_MODE_GRADIENT);
    EXPECT_NE(sky.GetTexture(kFrontFace), nullptr) << "named faces load even for a gradient sky";
    // The colours are set at once: each transition runs from the colour to itself in 1 ms.
    const SSkyObjectFace& front = sky.GetFace(CSkyBox::FACE_FRONT);
    ASSERT_EQ(front.quads.size(), 3u);
    // This is the second band (quad 1) and its transition 1, which is checked against the upper
    // colour of skyGradient[1].
    const SSkyColorTransition& band = front.quads[1].GetTransition(1);
    EXPECT_EQ(band.from, data.skyGradient[1].upper);
    EXPECT_EQ(band.to, data.skyGradient[1].upper);
    EXPECT_EQ(band.duration, 1u);
    ASSERT_FALSE(sky.GetCloudFace().quads.empty());
    // The cloud transition runs between the two cloud colours, unlike the bands, which start and
    // end on the same colour.
    const SSkyColorTransition& cloud = sky.GetCloudFace().quads[0].GetTransition(0);
    EXPECT_EQ(cloud.from, data.cloudColors[0]);
    EXPECT_EQ(cloud.to, data.cloudColors[1]);
    EXPECT_TRUE(cloud.active) << "the transitions were started";
}

TEST_F(MapOutdoorEnvironmentTest, AChangeOfEnvironmentDropsTheOldSkyTextures) {
    CMapManager& manager = LoadMap();
    SEnvironmentData first = Record(1, 1);
    SEnvironmentData second = Record(1, 1);
    // The second record differs only in naming no front face.
    second.skyBoxFaceFileNames[CSkyBox::FACE_FRONT].clear();
    manager.SetEnvironmentDataPtr(&first);
    CSkyBox& sky = manager.GetMapOutdoor()->GetSkyBox();
    ASSERT_NE(sky.GetTexture(kFrontFace), nullptr);

    // Applying the record through the pointer leaves the front texture loaded, even though the new
    // record no longer names it.
    manager.SetEnvironmentDataPtr(&second);
    EXPECT_NE(sky.GetTexture(kFrontFace), nullptr) << "a plain set-up keeps what is loaded";
    // The reset path releases the front texture, which is no longer named, and keeps the top
    // texture, which still is.
    manager.SetEnvironmentData(&second);
    EXPECT_EQ(sky.GetTexture(kFrontFace), nullptr) << "a reset drops it";
    EXPECT_NE(sky.GetTexture(kTopFace), nullptr);
}

TEST_F(MapOutdoorEnvironmentTest, TheEnvironmentBracketLightsTheDeviceAndTheForest) {
    CMapManager& manager = LoadMap();
    // Flare 0 and a gradient sky are used; only the light and the wind matter here.
    SEnvironmentData data = Record(0, 0);
    manager.SetEnvironmentDataPtr(&data);
    manager.BeginEnvironment();
    const CMapOutdoor& map = *manager.GetMapOutdoor();
    // The map keeps the address of the record rather than a copy, so the record must outlive the
    // bracket.
    EXPECT_EQ(map.GetLightEnvironmentData(), &data);
    const auto light = Device().State().lights.find(0);
    ASSERT_NE(light, Device().State().lights.end());
    EXPECT_TRUE(light->second.enabled);
    // Both colours go through D3DXCOLOR, so the comparison uses one type.
    EXPECT_EQ(D3DXCOLOR(light->second.light.Diffuse), D3DXCOLOR(data.lights[0].Diffuse));
    EXPECT_FLOAT_EQ(light->second.light.Direction.y, 0.6f);
    // The wind strength of 0.75 is passed from the record to the manager's forest.
    EXPECT_FLOAT_EQ(manager.GetForest().GetWindStrength(), 0.75f);
    // This closes the bracket opened by BeginEnvironment.
    manager.EndEnvironment();
}

}  // namespace
