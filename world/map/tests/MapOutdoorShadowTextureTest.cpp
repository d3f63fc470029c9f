/*
 * Checks the character shadow texture's size and the switch of render target it makes, on the
 * recording device of MapFixture. Load builds a one-sector map and loads it through the map
 * manager, after which the shadow texture already exists at its default size. SetShadowTextureSize
 * only records a size; BeginRenderCharacterShadowToTexture creates a texture of that size when it
 * differs from the current one, then redirects target, viewport and states until
 * EndRenderCharacterShadowToTexture puts them back. CGraphicBase::IsLowTextureMemory is a global
 * flag, so TearDown sets it back to false.
 */
#include <gtest/gtest.h>

#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicBase.h"
#include "world/map/tests/MapFixture.h"

namespace {

using maptest::MapFixture;
using maptest::SMapText;

// Width of mip level 0, or 0 for a null texture or a failing GetLevelDesc, so a missing texture
// fails the size checks instead of being dereferenced.
UINT Width(IDirect3DTexture8* texture) {
    D3DSURFACE_DESC desc{};
    return texture && SUCCEEDED(texture->GetLevelDesc(0, &desc)) ? desc.Width : 0;
}

class MapOutdoorShadowTextureTest : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        m_cameras = std::make_unique<CCameraManager>();
    }
    void TearDown() override {
        m_manager.reset();
        m_cameras.reset();
        CGraphicBase::IsLowTextureMemory = false;
        MapFixture::TearDown();
    }
    CMapOutdoor& Load() {
        CMapManager& manager = Manager(MapFiles("map_test", 1, 1, SMapText().Size("1 1")));
        EXPECT_TRUE(manager.LoadMap("map_test", 100.0f, 100.0f, 0.0f));
        return *manager.GetMapOutdoor();
    }

    std::unique_ptr<CCameraManager> m_cameras;
};

// With the low-memory flag set before loading, the size is held at 128: both the loaded texture
// and the one made at Begin after asking for 1024.
TEST_F(MapOutdoorShadowTextureTest, LowTextureMemoryGets128WhateverWasAsked) {
    CGraphicBase::IsLowTextureMemory = true;
    CMapOutdoor& map = Load();
    EXPECT_EQ(map.GetShadowTextureSize(), 128);
    EXPECT_EQ(Width(map.GetCharacterShadowTexture()), 128u);
    map.SetShadowTextureSize(1024);
    EXPECT_TRUE(map.BeginRenderCharacterShadowToTexture());
    map.EndRenderCharacterShadowToTexture();
    EXPECT_EQ(Width(map.GetCharacterShadowTexture()), 128u);
}

TEST_F(MapOutdoorShadowTextureTest, ANewSizeTakesEffectAtTheNextBeginAndTheSameSizeChangesNothing) {
    CMapOutdoor& map = Load();
    IDirect3DTexture8* first = map.GetCharacterShadowTexture();
    // 512 is the size a loaded map starts with.
    ASSERT_EQ(Width(first), 512u);
    // Counts the device's CreateTexture calls so far, to show the new size alone creates nothing.
    const size_t before = Device().CallsOf(D3DCall::CreateTexture).size();
    map.SetShadowTextureSize(256);
    EXPECT_EQ(map.GetCharacterShadowTexture(), first) << "not at once";
    EXPECT_EQ(Device().CallsOf(D3DCall::CreateTexture).size(), before);
    ASSERT_TRUE(map.BeginRenderCharacterShadowToTexture());
    map.EndRenderCharacterShadowToTexture();
    IDirect3DTexture8* second = map.GetCharacterShadowTexture();
    EXPECT_EQ(Width(second), 256u);

    // Asking again for the size already in use must neither create a texture at Begin nor replace
    // the pointer.
    const size_t made = Device().CallsOf(D3DCall::CreateTexture).size();
    map.SetShadowTextureSize(256);
    ASSERT_TRUE(map.BeginRenderCharacterShadowToTexture());
    map.EndRenderCharacterShadowToTexture();
    EXPECT_EQ(Device().CallsOf(D3DCall::CreateTexture).size(), made) << "the same size makes nothing";
    EXPECT_EQ(map.GetCharacterShadowTexture(), second);
}

TEST_F(MapOutdoorShadowTextureTest, BeginDrawsIntoTheTextureAndEndPutsTheWindowBack) {
    CMapOutdoor& map = Load();
    // A reference to the recorder's live state, so each later read sees the state after the last
    // call.
    const DeviceState& state = Device().State();
    IDirect3DSurface8* window = state.renderTarget;
    const D3DVIEWPORT8 windowViewport = state.viewport;
    const DWORD lighting = state.renderStates[D3DRS_LIGHTING];

    ASSERT_TRUE(map.BeginRenderCharacterShadowToTexture());
    D3DPtr<IDirect3DSurface8> level;
    ASSERT_EQ(map.GetCharacterShadowTexture()->GetSurfaceLevel(0, level.Receive()), D3D_OK);
    EXPECT_EQ(state.renderTarget, level.Get());
    // The viewport is inset by one pixel on each side of the 512-pixel texture: X 1, width 512 - 2
    // = 510.
    EXPECT_EQ(state.viewport.X, 1u);
    EXPECT_EQ(state.viewport.Width, 510u);
    EXPECT_EQ(state.renderStates[D3DRS_LIGHTING], static_cast<DWORD>(FALSE));
    // Begin turns lighting off and sets this grey texture factor, which untextured quads drawn
    // between Begin and End take.
    EXPECT_EQ(state.renderStates[D3DRS_TEXTUREFACTOR], 0xFF808080u);
    const auto clears = Device().CallsOf(D3DCall::Clear);
    ASSERT_FALSE(clears.empty());
    // The last Clear recorded, the one Begin made, carries white.
    EXPECT_EQ(clears.back()->Arg(2), 0xFFFFFFFFu) << "cleared to white";

    map.EndRenderCharacterShadowToTexture();
    EXPECT_EQ(state.renderTarget, window);
    EXPECT_EQ(state.viewport.Width, windowViewport.Width);
    EXPECT_EQ(state.viewport.Height, windowViewport.Height);
    EXPECT_EQ(state.renderStates[D3DRS_LIGHTING], lighting);

    // Begin refuses to start once no camera manager exists.
    m_cameras.reset();
    EXPECT_FALSE(map.BeginRenderCharacterShadowToTexture()) << "without a camera";
}

}  // namespace
