/*
 * Checks how the light manager hands out light indexes, what a light record holds, and what
 * deleting and updating a light send to a recording device. Constructing a manager makes it the
 * instance, and Initialize resets the count so indexes restart at 1. Freed indexes are kept and
 * handed back before new ones. Lights reach the device only through Update and DeleteLight, which
 * the device test counts call by call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/LightManager.h"
#include "tests/support/GraphicDeviceFixture.h"

namespace {

// A point light with the given range and a linear attenuation of 1, the same values a default
// CLight holds.
D3DLIGHT8 PointLight(float range) {
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_POINT;
    light.Range = range;
    light.Attenuation1 = 1.0f;
    return light;
}

// Returns the ids in registration order; ranges of 100 + i make each record different.
std::vector<DWORD> Register(CLightManager& manager, int count) {
    std::vector<DWORD> ids;
    for (int i = 0; i < count; ++i) {
        DWORD id = 0;
        manager.RegisterLight(&id, PointLight(100.0f + i));
        ids.push_back(id);
    }
    return ids;
}

// Before Initialize the first index given out is 3; after it the count is 0 and indexes start at
// 1.
TEST(LightManagerTest, IndexesStartAtThreeUntilInitializedThenAtOne) {
    CLightManager manager;
    EXPECT_EQ(CLightManager::InstancePtr(), &manager);
    EXPECT_EQ(Register(manager, 2), (std::vector<DWORD>{3, 4}));
    manager.Initialize();
    EXPECT_EQ(manager.GetLightCount(), 0u);
    EXPECT_EQ(Register(manager, 2), (std::vector<DWORD>{1, 2}));
    manager.Destroy();
}

// With 1, 2 and 3 registered, freed ids come back as a stack: freeing 1 then 2 returns 2, then 1,
// then a new 4. Deleting an id that was never registered adds nothing, so the next ids are 4 and
// 5.
TEST(LightManagerTest, FreedIndexesComeBackLastFreedFirst) {
    struct Case {
        const char* name;
        std::vector<DWORD> deleted;
        std::vector<DWORD> next;
    } cases[] = {
        {"one freed", {1}, {1, 4}},    {"1 then 2", {1, 2}, {2, 1, 4}},   {"2 then 1", {2, 1}, {1, 2, 4}},
        {"the last one", {3}, {3, 4}}, {"never registered", {9}, {4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLightManager manager;
        manager.Initialize();
        Register(manager, 3);
        for (DWORD id : c.deleted) manager.DeleteLight(id);
        EXPECT_EQ(Register(manager, static_cast<int>(c.next.size())), c.next);
        manager.Destroy();
    }
}

TEST(LightManagerTest, ALightTakesItsRecordAndMarksOnlyRealChanges) {
    CLightManager manager;
    manager.Initialize();
    DWORD id = 0;
    manager.RegisterLight(&id, PointLight(250.0f));
    CLight* light = nullptr;
    // The lookup fails for an unknown id, and the found light's device index equals its id.
    ASSERT_TRUE(manager.GetLight(id, &light));
    EXPECT_FALSE(manager.GetLight(id + 1, &light));
    EXPECT_EQ(light->GetDeviceLightIndex(), 1u);
    EXPECT_EQ(light->GetLightData().Range, 250.0f);

    // A default CLight already reads as changed, is a point light and has a linear attenuation of
    // 1.
    CLight plain;
    EXPECT_TRUE(plain.IsChanged());
    EXPECT_EQ(plain.GetLightData().Type, D3DLIGHT_POINT);
    EXPECT_EQ(plain.GetLightData().Attenuation1, 1.0f);

    struct Case {
        const char* name;
        void (*change)(CLight&);
        bool changed;
    } cases[] = {
        {"same range", [](CLight& l) { l.SetRange(l.GetLightData().Range); }, false},
        {"new range", [](CLight& l) { l.SetRange(l.GetLightData().Range + 1); }, true},
        {"same position", [](CLight& l) { l.SetPosition(0, 0, 0); }, false},
        {"new position", [](CLight& l) { l.SetPosition(0, 0, 1); }, true},
        {"same diffuse", [](CLight& l) { l.SetDiffuseColor(0, 0, 0, 0); }, false},
        {"new diffuse alpha", [](CLight& l) { l.SetDiffuseColor(0, 0, 0, 1); }, true},
        {"new ambient", [](CLight& l) { l.SetAmbientColor(1, 0, 0, 0); }, true},
    };
    // Each case runs on a fresh light: the record differs only when a new value is set. The flag
    // is set either way, because a fresh light starts changed.
    for (const Case& c : cases) {
        CLight fresh;
        const D3DLIGHT8 before = fresh.GetLightData();
        c.change(fresh);
        const D3DLIGHT8 after = fresh.GetLightData();
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before) != 0, c.changed) << c.name;
        EXPECT_TRUE(fresh.IsChanged()) << c.name;
    }
    manager.Destroy();
}

class LightDeviceTest : public graphicstest::GraphicDeviceFixture {};

// Update(true) sends one SetLight carrying the id and the record, then enables the light, and
// leaves the changed flag set. DeleteLight sends only LightEnable(id, FALSE) and removes the
// light. A second delete of the same id makes no device call.
TEST_F(LightDeviceTest, DeletingALightSwitchesItOffAndUpdateSendsAChangedRecord) {
    ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
    CLightManager manager;
    manager.Initialize();
    DWORD id = 0;
    manager.RegisterLight(&id, PointLight(300.0f));
    CLight* light = nullptr;
    ASSERT_TRUE(manager.GetLight(id, &light));
    Device().ClearCalls();

    light->Update(true);
    ASSERT_EQ(Device().Count(D3DCall::SetLight), 1u);
    EXPECT_EQ(Device().Last(D3DCall::SetLight)->Arg(0), id);
    EXPECT_EQ(Device().Last(D3DCall::SetLight)->light.Range, 300.0f);
    EXPECT_EQ(Device().Last(D3DCall::LightEnable)->Arg(1), DWORD{TRUE});
    EXPECT_TRUE(light->IsChanged()) << "the flag stays set";

    Device().ClearCalls();
    manager.DeleteLight(id);
    EXPECT_EQ(Device().Count(D3DCall::SetLight), 0u);
    ASSERT_EQ(Device().Count(D3DCall::LightEnable), 1u);
    EXPECT_EQ(Device().Last(D3DCall::LightEnable)->args, (std::vector<DWORD>{id, FALSE}));
    EXPECT_FALSE(manager.GetLight(id, &light));

    Device().ClearCalls();
    manager.DeleteLight(id);
    EXPECT_EQ(Device().Calls().size(), 0u) << "an unknown id changes nothing";
    manager.Destroy();
}

}  // namespace
