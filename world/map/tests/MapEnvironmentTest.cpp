/*
 * Tests how CMapManager applies a loaded environment record to the device. BeginEnvironment sets
 * lighting, material, light and fog states, and EndEnvironment restores lighting and fog. The
 * tests also cover packing the fog colour, and keeping the manager and the outdoor map on the same
 * record across registration, selection and Destroy. Each test loads a 1 x 1 map through
 * MapFixture, with the environment text served as the file for index 0. It then inspects the
 * recording device's render states and its call log.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/StateManager.h"
#include "world/map/tests/MapFixture.h"

namespace {

using maptest::MapFixture;

// A map load reads this path as environment index 0. Omitting it leaves the map with no
// environment.
constexpr const char* kEnvironmentPath = "d:/dorn work/environment/st.msenv";

// Lights and material are fixed so that only the fog group differs between tests. Background
// lighting is enabled, and the material diffuse green is 0.5, which later checks rely on.
std::string Environment(const char* fog) {
    return std::string(
               "Reserved 0\r\n"
               "Group DirectionalLight\r\n{\r\n    Direction 0 0 -1\r\n"
               "    Group Background\r\n    {\r\n        Enable 1\r\n        Diffuse 1 1 1 1\r\n"
               "        Ambient 0.2 0.2 0.2 1\r\n    }\r\n}\r\n"
               "Group Material\r\n{\r\n    Diffuse 1 0.5 0.25 1\r\n    Ambient 0.5 0.5 0.5 1\r\n}\r\n") +
           fog;
}

// Float render states such as FOGSTART are stored as the float's raw bits in a DWORD. Copying the
// bits gives the value to compare; a numeric cast would not.
DWORD Bits(float value) {
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class MapEnvironmentTest : public MapFixture {
protected:
    // A loaded 1 x 1 map whose default environment file holds the text.
    CMapManager& LoadWithEnvironment(const std::string& environment) {
        maptool::CMapFiles files = MapFiles("map_test", 1, 1);
        files.Add(kEnvironmentPath, maptest::Bytes(environment));
        CMapManager& manager = Manager(files);
        EXPECT_TRUE(manager.LoadMap("map_test", 0.0f, 0.0f, 0.0f));
        return manager;
    }

    // Reads the recording device's last value for the state, not a cached one from the state
    // manager.
    DWORD RenderState(D3DRENDERSTATETYPE state) { return Device().State().renderStates[state]; }
};

TEST_F(MapEnvironmentTest, TheFogColourIsClampedAndRounded) {
    struct Case {
        D3DXCOLOR color;
        DWORD packed;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF8000u},
        {{1.5f, -0.2f, 0.25f, 0.999f}, 0xFFFF0040u},
        {{0.002f, 0.001f, 0.998f, 0.0f}, 0x000100FEu},
    };
    for (const Case& c : cases) EXPECT_EQ(CMapManager::PackFogColor(c.color), c.packed) << std::hex << c.packed;
}

TEST_F(MapEnvironmentTest, LinearFogBracketSetsAndRestoresTheDeviceStates) {
    CMapManager& manager = LoadWithEnvironment(Environment(
        "Group Fog\r\n{\r\n    Enable 1\r\n    IsDensity 0\r\n    NearDistance 5000\r\n    FarDistance 9000\r\n"
        "    Color 1.5 0.5 0 1\r\n}\r\n"));
    ASSERT_NE(manager.GetCurrentEnvironmentData(), nullptr);
    EXPECT_EQ(manager.GetMapOutdoor()->GetEnvironmentData(), manager.GetCurrentEnvironmentData());

    // Both states start FALSE, so the TRUE values after Begin come from the bracket. The FALSE
    // values after End show it restored the earlier state.
    CStateManager::Instance().SetRenderState(D3DRS_LIGHTING, FALSE);
    CStateManager::Instance().SetRenderState(D3DRS_FOGENABLE, FALSE);
    manager.BeginEnvironment();
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
    // Red 1.5 clamps to 0xFF and green 0.5 rounds to 0x80, with alpha 0xFF.
    EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFFFF8000u);
    EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_LINEAR));
    EXPECT_EQ(RenderState(D3DRS_RANGEFOGENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_FOGSTART), Bits(5000.0f));
    EXPECT_EQ(RenderState(D3DRS_FOGEND), Bits(9000.0f));
    // The material green 0.5 comes from the Environment text's Material group.
    EXPECT_EQ(Device().State().material.Diffuse.g, 0.5f);
    ASSERT_EQ(Device().State().lights.count(0), 1u);
    EXPECT_TRUE(Device().State().lights.at(0).enabled);

    manager.EndEnvironment();
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(FALSE));
}

TEST_F(MapEnvironmentTest, ExponentialFogUsesTheFixedDensityAndFogOffSkipsTheFogStates) {
    CMapManager& manager = LoadWithEnvironment(
        Environment("Group Fog\r\n{\r\n    Enable 1\r\n    IsDensity 1\r\n    Color 0 0 1 1\r\n}\r\n"));
    manager.BeginEnvironment();
    EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_EXP));
    // No key sets this density. The same 0.00015 is expected whatever the file contains.
    EXPECT_EQ(RenderState(D3DRS_FOGDENSITY), Bits(0.00015f));
    EXPECT_EQ(RenderState(D3DRS_FOGCOLOR), 0xFF0000FFu);
    manager.EndEnvironment();

    // Fog turned off by the scripts: the bracket leaves the fog states alone.
    manager.SetEnvironmentFog(false);
    // The call log is cleared so that the next loop sees only calls made by this Begin.
    Device().ClearCalls();
    manager.BeginEnvironment();
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(FALSE));
    for (const RecordedCall* call : Device().CallsOf(D3DCall::SetRenderState))
        EXPECT_NE(call->Arg(0), static_cast<DWORD>(D3DRS_FOGCOLOR));
    manager.EndEnvironment();
}

TEST_F(MapEnvironmentTest, WithoutAnEnvironmentTheBracketDoesNothing) {
    maptool::CMapFiles files = MapFiles("map_test", 1, 1);
    CMapManager& manager = Manager(files);
    ASSERT_TRUE(manager.LoadMap("map_test", 0.0f, 0.0f, 0.0f));
    // No file for index 0: nothing was registered or selected.
    EXPECT_EQ(manager.GetCurrentEnvironmentData(), nullptr);
    SEnvironmentData* data = nullptr;
    EXPECT_FALSE(manager.GetEnvironmentData(0, &data));
    Device().ClearCalls();
    manager.BeginEnvironment();
    manager.EndEnvironment();
    // With no current record, neither Begin nor End touches the device at all.
    EXPECT_TRUE(Device().Calls().empty());
}

TEST_F(MapEnvironmentTest, ReRegisteringTheCurrentIndexKeepsEveryHolderOnALiveRecord) {
    CMapManager& manager = LoadWithEnvironment(
        Environment("Group Fog\r\n{\r\n    Enable 1\r\n    IsDensity 0\r\n    NearDistance 100\r\n}\r\n"));
    SEnvironmentData* current = manager.GetCurrentEnvironmentData();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->fogNearDistance, 100.0f);

    // Serve changes which files the manager can read. The next registration finds night.msenv with
    // a near distance of 700.
    Serve([&] {
        maptool::CMapFiles files = MapFiles("map_test", 1, 1);
        files.Add("env/night.msenv",
                  maptest::Bytes(Environment(
                      "Group Fog\r\n{\r\n    Enable 1\r\n    IsDensity 0\r\n    NearDistance 700\r\n}\r\n")));
        return files;
    }());
    ASSERT_TRUE(manager.RegisterEnvironmentData(0, "env/night.msenv"));
    // The same record, with the new contents, for the manager and the map.
    EXPECT_EQ(manager.GetCurrentEnvironmentData(), current);
    EXPECT_EQ(manager.GetMapOutdoor()->GetEnvironmentData(), current);
    EXPECT_EQ(current->fogNearDistance, 700.0f);
    manager.BeginEnvironment();
    EXPECT_EQ(RenderState(D3DRS_FOGSTART), Bits(700.0f));
    manager.EndEnvironment();

    // A missing file changes nothing; another index is a record of its own.
    EXPECT_FALSE(manager.RegisterEnvironmentData(0, "absent.msenv"));
    EXPECT_EQ(current->fogNearDistance, 700.0f);
    // A different index gets a separate record, which only becomes current through
    // SelectEnvironmentData.
    ASSERT_TRUE(manager.RegisterEnvironmentData(3, "env/night.msenv"));
    SEnvironmentData* third = nullptr;
    ASSERT_TRUE(manager.GetEnvironmentData(3, &third));
    EXPECT_NE(third, current);
    manager.SelectEnvironmentData(3);
    EXPECT_EQ(manager.GetCurrentEnvironmentData(), third);
    EXPECT_EQ(manager.GetMapOutdoor()->GetEnvironmentData(), third);

    // Destroy lets every holder go; the bracket then does nothing.
    manager.Destroy();
    EXPECT_EQ(manager.GetCurrentEnvironmentData(), nullptr);
    EXPECT_FALSE(manager.GetEnvironmentData(3, &third));
    Device().ClearCalls();
    manager.BeginEnvironment();
    EXPECT_TRUE(Device().Calls().empty());
    // Once Destroy has run there is no map, so passing null logs nothing. After CreateMap the same
    // call reports the null record.
    manager.SetEnvironmentData(nullptr);
    EXPECT_EQ(NewErrors().find("null environment data"), std::string::npos);  // no map: nothing

    manager.CreateMap();
    manager.SetEnvironmentData(nullptr);
    EXPECT_NE(NewErrors().find("CMapManager::SetEnvironmentData - null environment data"), std::string::npos);
}

}  // namespace
