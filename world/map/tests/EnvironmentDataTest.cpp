/*
 * Checks how environment text files become an SEnvironmentData record: what InitEnvironmentData
 * fills in, and how ReadEnvironmentData maps each group and key onto a field. Each test publishes
 * one in-memory packed file through the fixture and reads it over a freshly initialised record.
 * That way every expectation is a difference from, or an equality with, the defaults.
 * ExpectSameRecord is the shared oracle for whole-record equality. The fixture must destroy the
 * pack files before the text loader system on teardown, and a test may hold only one pack set at a
 * time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/base/TextFileLoader.h"
#include "tests/support/PackedFiles.h"
#include "world/map/EnvironmentData.h"

namespace {

// Every Read publishes its text under this one name, so each test sees exactly one environment
// file.
constexpr const char* kFileName = "d:/dorn work/environment/test.msenv";

// Exact float equality is intended: colours read from text or copied from defaults must match bit
// for bit, not approximately.
bool SameColor(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
bool SameColor(const D3DXCOLOR& a, const D3DXCOLOR& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Every field, compared one by one (the record has padding and strings).
void ExpectSameRecord(const SEnvironmentData& a, const SEnvironmentData& b) {
    for (int i = 0; i < SEnvironmentData::LIGHT_COUNT; ++i) {
        EXPECT_EQ(a.lightEnabled[i], b.lightEnabled[i]);
        EXPECT_EQ(std::memcmp(&a.lights[i], &b.lights[i], sizeof(D3DLIGHT8)), 0) << "light " << i;
    }
    EXPECT_EQ(std::memcmp(&a.material, &b.material, sizeof(D3DMATERIAL8)), 0);
    EXPECT_EQ(a.fogEnabled, b.fogEnabled);
    EXPECT_EQ(a.fogDensityMode, b.fogDensityMode);
    EXPECT_EQ(a.fogNearDistance, b.fogNearDistance);
    EXPECT_EQ(a.fogFarDistance, b.fogFarDistance);
    EXPECT_TRUE(SameColor(a.fogColor, b.fogColor));
    EXPECT_EQ(a.filterEnabled, b.filterEnabled);
    EXPECT_TRUE(SameColor(a.filterColor, b.filterColor));
    EXPECT_EQ(a.filterSourceBlend, b.filterSourceBlend);
    EXPECT_EQ(a.filterDestinationBlend, b.filterDestinationBlend);
    EXPECT_EQ(a.treeWindStrength, b.treeWindStrength);
    EXPECT_EQ(std::memcmp(&a.skyBoxScale, &b.skyBoxScale, sizeof a.skyBoxScale), 0);
    EXPECT_EQ(a.skyBoxTextureRenderMode, b.skyBoxTextureRenderMode);
    EXPECT_EQ(a.gradientLevelUpper, b.gradientLevelUpper);
    EXPECT_EQ(a.gradientLevelLower, b.gradientLevelLower);
    for (int i = 0; i < CSkyBox::FACE_COUNT; ++i) EXPECT_EQ(a.skyBoxFaceFileNames[i], b.skyBoxFaceFileNames[i]);
    EXPECT_EQ(std::memcmp(&a.cloudScale, &b.cloudScale, sizeof a.cloudScale), 0);
    EXPECT_EQ(a.cloudHeight, b.cloudHeight);
    EXPECT_EQ(std::memcmp(&a.cloudTextureScale, &b.cloudTextureScale, sizeof a.cloudTextureScale), 0);
    EXPECT_EQ(std::memcmp(&a.cloudSpeed, &b.cloudSpeed, sizeof a.cloudSpeed), 0);
    EXPECT_EQ(a.cloudTextureFileName, b.cloudTextureFileName);
    for (int i = 0; i < SEnvironmentData::CLOUD_COLOR_COUNT; ++i)
        EXPECT_TRUE(SameColor(a.cloudColors[i], b.cloudColors[i]));
    // ASSERT stops here on a size mismatch, so the band loop below never indexes past the shorter
    // list.
    ASSERT_EQ(a.skyGradient.size(), b.skyGradient.size());
    for (size_t i = 0; i < a.skyGradient.size(); ++i) {
        EXPECT_TRUE(SameColor(a.skyGradient[i].upper, b.skyGradient[i].upper));
        EXPECT_TRUE(SameColor(a.skyGradient[i].lower, b.skyGradient[i].lower));
    }
    EXPECT_EQ(a.lensFlareEnabled, b.lensFlareEnabled);
    EXPECT_TRUE(SameColor(a.lensFlareBrightnessColor, b.lensFlareBrightnessColor));
    EXPECT_EQ(a.lensFlareMaxBrightness, b.lensFlareMaxBrightness);
    EXPECT_EQ(a.mainFlareEnabled, b.mainFlareEnabled);
    EXPECT_EQ(a.mainFlareTextureFileName, b.mainFlareTextureFileName);
    EXPECT_EQ(a.mainFlareSize, b.mainFlareSize);
    EXPECT_EQ(a.reserved, b.reserved);
}

// Returns by value so each caller gets an independent record to compare against or read over.
SEnvironmentData Defaults() {
    SEnvironmentData data;
    InitEnvironmentData(data);
    return data;
}

class EnvironmentDataTest : public ::testing::Test {
protected:
    // The pack files are reset before CTextFileLoader::DestroySystem, so they are gone when the
    // loader system is torn down. A test that never called Read still has its m_files released
    // here.
    void TearDown() override {
        m_files.reset();
        CTextFileLoader::DestroySystem();
    }

    // The record after reading the text over the defaults; the read must succeed.
    SEnvironmentData Read(const std::string& text) {
        m_files.reset();  // one pack manager at a time
        // The single entry maps kFileName to the text. IsReady reports whether the packs could be
        // built, which an empty text cannot do (see the note in the no-keys test).
        m_files = std::make_unique<testsupport::PackedFiles>(testsupport::PackedFiles::TEntries{{kFileName, text}});
        EXPECT_TRUE(m_files->IsReady());
        SEnvironmentData data = Defaults();
        EXPECT_TRUE(ReadEnvironmentData(data, kFileName)) << text;
        return data;
    }

    // Null until a test publishes files. It is kept as a member so the files outlive
    // ReadEnvironmentData.
    std::unique_ptr<testsupport::PackedFiles> m_files;
};

TEST_F(EnvironmentDataTest, DefaultsAreThoseOfAMapWithoutEnvironment) {
    const SEnvironmentData data = Defaults();
    for (const D3DLIGHT8& light : data.lights) {
        EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
        EXPECT_TRUE(SameColor(light.Diffuse, {1.0f, 1.0f, 1.0f, 1.0f}));
        EXPECT_TRUE(SameColor(light.Ambient, {0.5f, 0.5f, 0.5f, 1.0f}));
        EXPECT_EQ(light.Direction.x, 0.5f);
        EXPECT_EQ(light.Direction.z, -0.5f);
        EXPECT_EQ(light.Falloff, 1.0f);
        EXPECT_EQ(light.Attenuation1, 1.0f);
    }
    // OR-ing both flags checks both lights are disabled in one comparison.
    EXPECT_EQ(data.lightEnabled[0] | data.lightEnabled[1], 0u);
    EXPECT_TRUE(SameColor(data.material.Emissive, {0.8f, 0.8f, 0.8f, 1.0f}));
    EXPECT_TRUE(SameColor(data.material.Specular, {0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(data.fogEnabled, 0u);
    // The getters are checked instead of the raw fields, so this pins what the renderer would see.
    EXPECT_EQ(data.GetFogNearDistance(), 12800.0f);
    EXPECT_EQ(data.GetFogFarDistance(), 17920.0f);
    EXPECT_EQ(data.filterEnabled, 0u);
    EXPECT_TRUE(SameColor(data.filterColor, D3DXCOLOR(0.3f, 0.1f, 0.1f, 0.0f)));
    EXPECT_EQ(data.filterSourceBlend, 2);
    EXPECT_EQ(data.treeWindStrength, 0.2f);
    EXPECT_EQ(data.skyBoxScale.y, 3500.0f);
    EXPECT_EQ(data.cloudScale.x, 200000.0f);
    EXPECT_EQ(data.cloudHeight, 30000.0f);
    EXPECT_EQ(data.cloudSpeed.y, 0.001f);
    EXPECT_EQ(data.lensFlareMaxBrightness, 1.0f);
    EXPECT_EQ(data.mainFlareSize, 0.2f);

    // Initialising again forgets what was read, except the face files.
    SEnvironmentData reused = data;
    reused.skyGradient.resize(2);
    reused.fogEnabled = 1;
    reused.cloudTextureFileName = "cloud.dds";
    reused.skyBoxFaceFileNames[0] = "front.dds";
    InitEnvironmentData(reused);
    // The face file names survive InitEnvironmentData. The test clears the one it set, so the
    // record can only equal the defaults if every other field was reset.
    reused.skyBoxFaceFileNames[0].clear();
    ExpectSameRecord(reused, data);
}

TEST_F(EnvironmentDataTest, AFileWithoutKeysGivesExactlyTheDefaults) {
    // (An entry of no bytes at all is one the packs cannot serve.)
    for (const char* text : {"\r\n", " \t\r\n\r\n", "Group Fog\r\n{\r\n}\r\n"}) {
        SCOPED_TRACE(text);
        ExpectSameRecord(Read(text), Defaults());
    }
}

TEST_F(EnvironmentDataTest, AFileThatCannotBeReadLeavesTheRecordAlone) {
    // A pack set exists but lacks the requested name, so the failure comes from the lookup and not
    // from a missing pack manager.
    m_files = std::make_unique<testsupport::PackedFiles>(testsupport::PackedFiles::TEntries{{"other.txt", "x"}});
    SEnvironmentData data = Defaults();
    // A non-default marker value. It would be overwritten if a failed read still initialised the
    // record.
    data.fogEnabled = 7;
    EXPECT_FALSE(ReadEnvironmentData(data, "d:/dorn work/environment/missing.msenv"));
    EXPECT_EQ(data.fogEnabled, 7u);
}

TEST_F(EnvironmentDataTest, EveryGroupAndKeyReachesItsField) {
    // One file touching every group once. Direction is given only at the DirectionalLight level,
    // yet both lights are expected to receive it. FrontFaceFileName is quoted, so its embedded
    // space must survive. GradientLevelUpper 1 plus GradientLevelLower 1 makes two bands, and
    // sixteen Gradient numbers fill them.
    const SEnvironmentData data = Read(
        "Reserved 3\r\n"
        "Group DirectionalLight\r\n{\r\n"
        "    Direction 0.1 0.2 -0.9\r\n"
        "    Group Background\r\n    {\r\n        Enable 1\r\n        Diffuse 0.9 0.8 0.7 1\r\n"
        "        Ambient 0.1 0.2 0.3 1\r\n    }\r\n"
        "    Group Character\r\n    {\r\n        Enable 1\r\n        Diffuse 0.6 0.6 0.6 1\r\n"
        "        Ambient 0.4 0.4 0.4 1\r\n    }\r\n"
        "}\r\n"
        "Group Material\r\n{\r\n    Diffuse 1 0.9 0.8 1\r\n    Ambient 0.7 0.6 0.5 1\r\n"
        "    Emissive 0.1 0.1 0.1 1\r\n}\r\n"
        "Group Fog\r\n{\r\n    Enable 1\r\n    IsDensity 0\r\n    NearDistance 5000\r\n"
        "    FarDistance 9000.5\r\n    Color 0.2 0.3 0.4 1\r\n}\r\n"
        "Group Filter\r\n{\r\n    Enable 1\r\n    Color 0 0 0 0.5\r\n    AlphaSrc 5\r\n    AlphaDest 6\r\n}\r\n"
        "Group SkyBox\r\n{\r\n    bTextureRenderMode 1\r\n    Scale 100 200 300\r\n"
        "    GradientLevelUpper 1\r\n    GradientLevelLower 1\r\n"
        "    FrontFaceFileName \"d:/dorn work/sky/front side.dds\"\r\n    BackFaceFileName back.dds\r\n"
        "    LeftFaceFileName left.dds\r\n    RightFaceFileName right.dds\r\n"
        "    TopFaceFileName top.dds\r\n    BottomFaceFileName bottom.dds\r\n"
        "    CloudScale 10 20\r\n    CloudHeight 400\r\n    CloudTextureScale 3 5\r\n    CloudSpeed 0.5 0.25\r\n"
        "    CloudTextureFileName Cloud.DDS\r\n    CloudColor 1 0 0 1 0 1 0 1\r\n"
        "    Gradient 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 1 1 1 1 0 0 0 0\r\n"
        "}\r\n"
        "Group LensFlare\r\n{\r\n    Enable 1\r\n    BrightnessColor 1 0.5 0.25 1\r\n    MaxBrightness 0.75\r\n"
        "    MainFlareEnable 1\r\n    MainFlareTextureFileName flare.dds\r\n    MainFlareSize 0.3\r\n}\r\n");

    EXPECT_EQ(data.reserved, 3u);
    const D3DLIGHT8& background = data.lights[SEnvironmentData::LIGHT_BACKGROUND];
    const D3DLIGHT8& character = data.lights[SEnvironmentData::LIGHT_CHARACTER];
    EXPECT_EQ(data.lightEnabled[SEnvironmentData::LIGHT_BACKGROUND], 1u);
    EXPECT_EQ(data.lightEnabled[SEnvironmentData::LIGHT_CHARACTER], 1u);
    for (const D3DLIGHT8* light : {&background, &character}) {
        EXPECT_FLOAT_EQ(light->Direction.x, 0.1f);
        EXPECT_FLOAT_EQ(light->Direction.y, 0.2f);
        EXPECT_FLOAT_EQ(light->Direction.z, -0.9f);
    }
    EXPECT_TRUE(SameColor(background.Diffuse, {0.9f, 0.8f, 0.7f, 1.0f}));
    EXPECT_TRUE(SameColor(background.Ambient, {0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_TRUE(SameColor(character.Diffuse, {0.6f, 0.6f, 0.6f, 1.0f}));
    EXPECT_TRUE(SameColor(character.Ambient, {0.4f, 0.4f, 0.4f, 1.0f}));
    EXPECT_TRUE(SameColor(data.material.Diffuse, {1.0f, 0.9f, 0.8f, 1.0f}));
    EXPECT_TRUE(SameColor(data.material.Ambient, {0.7f, 0.6f, 0.5f, 1.0f}));
    EXPECT_TRUE(SameColor(data.material.Emissive, {0.1f, 0.1f, 0.1f, 1.0f}));
    EXPECT_EQ(data.fogEnabled, 1u);
    EXPECT_EQ(data.fogDensityMode, 0u);
    EXPECT_EQ(data.GetFogNearDistance(), 5000.0f);
    EXPECT_EQ(data.GetFogFarDistance(), 9000.5f);
    EXPECT_TRUE(SameColor(data.fogColor, D3DXCOLOR(0.2f, 0.3f, 0.4f, 1.0f)));
    EXPECT_EQ(data.filterEnabled, 1u);
    EXPECT_TRUE(SameColor(data.filterColor, D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.5f)));
    EXPECT_EQ(data.filterSourceBlend, 5);
    EXPECT_EQ(data.filterDestinationBlend, 6);
    // No key sets tree wind here, so it must keep its default of 0.2.
    EXPECT_EQ(data.treeWindStrength, 0.2f);
    EXPECT_EQ(data.skyBoxTextureRenderMode, 1u);
    EXPECT_EQ(data.skyBoxScale.z, 300.0f);
    const char* faces[] = {
        "d:/dorn work/sky/front side.dds", "back.dds", "left.dds", "right.dds", "top.dds", "bottom.dds"};
    // Face names are stored in the order Front, Back, Left, Right, Top, Bottom, indexed 0 to 5.
    for (int i = 0; i < CSkyBox::FACE_COUNT; ++i) EXPECT_EQ(data.skyBoxFaceFileNames[i], faces[i]);
    EXPECT_EQ(data.cloudScale.y, 20.0f);
    EXPECT_EQ(data.cloudHeight, 400.0f);
    EXPECT_EQ(data.cloudTextureScale.y, 5.0f);
    EXPECT_EQ(data.cloudSpeed.x, 0.5f);
    // The case of Cloud.DDS is kept as written.
    EXPECT_EQ(data.cloudTextureFileName, "Cloud.DDS");
    EXPECT_TRUE(SameColor(data.cloudColors[0], D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(SameColor(data.cloudColors[1], D3DXCOLOR(0.0f, 1.0f, 0.0f, 1.0f)));
    // Two bands: the first eight numbers fill band 0 (upper then lower), and the next eight fill
    // band 1.
    ASSERT_EQ(data.skyGradient.size(), 2u);
    EXPECT_TRUE(SameColor(data.skyGradient[0].upper, D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f)));
    EXPECT_TRUE(SameColor(data.skyGradient[0].lower, D3DXCOLOR(0.5f, 0.6f, 0.7f, 0.8f)));
    EXPECT_TRUE(SameColor(data.skyGradient[1].upper, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(SameColor(data.skyGradient[1].lower, D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(data.lensFlareEnabled, 1u);
    EXPECT_TRUE(SameColor(data.lensFlareBrightnessColor, D3DXCOLOR(1.0f, 0.5f, 0.25f, 1.0f)));
    EXPECT_EQ(data.lensFlareMaxBrightness, 0.75f);
    EXPECT_EQ(data.mainFlareEnabled, 1u);
    EXPECT_EQ(data.mainFlareTextureFileName, "flare.dds");
    EXPECT_FLOAT_EQ(data.mainFlareSize, 0.3f);
}

TEST_F(EnvironmentDataTest, IsDensitySwitchesToExponentialFogAndKeepsTheDistances) {
    // Only IsDensity is given, so the near and far distances must stay at their defaults rather
    // than be cleared.
    const SEnvironmentData data = Read("Group Fog\r\n{\r\n    IsDensity 1\r\n}\r\n");
    EXPECT_EQ(data.fogDensityMode, 1u);
    EXPECT_EQ(data.GetFogNearDistance(), 12800.0f);
    EXPECT_EQ(data.GetFogFarDistance(), 17920.0f);
}

TEST_F(EnvironmentDataTest, GradientNeedsEightNumbersForEveryLevel) {
    const std::string eight = " 0.5 0.5 0.5 1 0.25 0.25 0.25 1";
    struct SCase {
        const char* levels;
        std::string gradient;
        size_t bands;
    };
    // The band count is GradientLevelUpper + GradientLevelLower, as these cases show: 2+1=3,
    // 1+0=1, 0+0=0. Gradient must then hold exactly 8 numbers per band. With 16 or 25 numbers for
    // 3 bands, nothing is stored and the list stays empty.
    const SCase cases[] = {
        {"GradientLevelUpper 2\r\nGradientLevelLower 1\r\n", eight + eight + eight, 3},
        {"GradientLevelUpper 2\r\nGradientLevelLower 1\r\n", eight + eight, 0},
        {"GradientLevelUpper 2\r\nGradientLevelLower 1\r\n", eight + eight + eight + " 1", 0},
        {"GradientLevelUpper 1\r\n", eight, 1},
        {"", eight, 0},  // no levels: the list must stay as it was
    };
    for (const SCase& test : cases) {
        // Each case builds a SkyBox group from the level keys followed by one Gradient line.
        const SEnvironmentData data =
            Read(std::string("Group SkyBox\r\n{\r\n") + test.levels + "Gradient" + test.gradient + "\r\n}\r\n");
        ASSERT_EQ(data.skyGradient.size(), test.bands) << test.levels << test.gradient;
        // This loop runs zero times for the rejected cases, so only the size check applies to
        // them.
        for (const SSkyGradientColor& band : data.skyGradient) {
            EXPECT_TRUE(SameColor(band.upper, D3DXCOLOR(0.5f, 0.5f, 0.5f, 1.0f)));
            EXPECT_TRUE(SameColor(band.lower, D3DXCOLOR(0.25f, 0.25f, 0.25f, 1.0f)));
        }
    }
}

TEST_F(EnvironmentDataTest, ColoursNeedFourNumbersAndCloudColoursEight) {
    struct SCase {
        const char* lines;
        D3DXCOLOR fog, cloudUpper;
    };
    // The default fog colour, expected wherever a Fog Color line is rejected.
    const D3DXCOLOR fog = Defaults().fogColor;
    // The default first cloud colour is all zero, so this is what a rejected CloudColor leaves.
    const D3DXCOLOR none(0.0f, 0.0f, 0.0f, 0.0f);
    // A Fog Color with 3 or 5 numbers is ignored, and 4 is accepted. CloudColor with 4 or 9
    // numbers is ignored. With 16 numbers, cloud colour 0 becomes the first four values, 1 1 1 1.
    const SCase cases[] = {
        {"Group Fog\r\n{\r\nColor 1 0 0\r\n}\r\n", fog, none},
        {"Group Fog\r\n{\r\nColor 1 0 0 1 0\r\n}\r\n", fog, none},
        {"Group Fog\r\n{\r\nColor 1 0 0 1\r\n}\r\n", {1, 0, 0, 1}, none},
        {"Group SkyBox\r\n{\r\nCloudColor 1 1 1 1\r\n}\r\n", fog, none},
        {"Group SkyBox\r\n{\r\nCloudColor 1 1 1 1 0 0 0 1 1\r\n}\r\n", fog, none},
        {"Group SkyBox\r\n{\r\nCloudColor 1 1 1 1 0 0 0 1 0.5 0.5 0.5 0.5 0 0 0 0\r\n}\r\n", fog, {1, 1, 1, 1}},
    };
    for (const SCase& test : cases) {
        const SEnvironmentData data = Read(test.lines);
        EXPECT_TRUE(SameColor(data.fogColor, test.fog)) << test.lines;
        EXPECT_TRUE(SameColor(data.cloudColors[0], test.cloudUpper)) << test.lines;
    }
}

TEST_F(EnvironmentDataTest, ALightGroupThatIsAbsentKeepsItsDirection) {
    struct SCase {
        const char* group;
        float backgroundX, characterX;
    };
    // The default direction x is 0.5. Direction 0 0 -1 reaches only the light groups present in
    // the file: case 1 sets background x to 0 and leaves character at 0.5. With no Direction key,
    // both keep 0.5 even when their groups exist. A two-number Direction is ignored.
    const SCase cases[] = {
        {"Direction 0 0 -1\r\nGroup Background\r\n{\r\nEnable 1\r\n}\r\n", 0.0f, 0.5f},
        {"Direction 0 0 -1\r\nGroup Character\r\n{\r\nEnable 1\r\n}\r\n", 0.5f, 0.0f},
        {"Group Background\r\n{\r\nEnable 1\r\n}\r\nGroup Character\r\n{\r\n}\r\n", 0.5f, 0.5f},
        {"Direction 0 0\r\nGroup Background\r\n{\r\n}\r\n", 0.5f, 0.5f},
    };
    for (const SCase& test : cases) {
        // A Fog group follows the light group, so the test can check the reader goes on after
        // DirectionalLight.
        const SEnvironmentData data = Read(std::string("Group DirectionalLight\r\n{\r\n") + test.group +
                                           "}\r\nGroup Fog\r\n{\r\nEnable 1\r\n}\r\n");
        EXPECT_EQ(data.lights[SEnvironmentData::LIGHT_BACKGROUND].Direction.x, test.backgroundX) << test.group;
        EXPECT_EQ(data.lights[SEnvironmentData::LIGHT_CHARACTER].Direction.x, test.characterX) << test.group;
        // The groups after it are still read.
        EXPECT_EQ(data.fogEnabled, 1u) << test.group;
    }
}

}  // namespace
