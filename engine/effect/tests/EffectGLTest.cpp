// One effect on the OpenGL device, created by name through the effect manager, run for half a
// second of game time and drawn with CEffectManager::Render: three particle systems (billboard
// types 0, 4 and 5, red, green and blue) in a row, a yellow effect mesh below them and a light.
// Each element must show its colour where it stands, moved by the effect's placement, and the
// background must show between them. The frame is saved as build/effect.png.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectData.h"
#include "engine/effect/EffectInstance.h"
#include "engine/effect/EffectManager.h"
#include "engine/effect/EffectMesh.h"
#include "engine/effect/LightInstance.h"
#include "engine/effect/tests/EffectFiles.h"
#include "engine/effect/tests/EffectMeshWriter.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/LightManager.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"

namespace {

using namespace effecttest;

// This frame size is also the viewport below that maps world points to pixels.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// The clear colour set before drawing, written as ARGB, so probes between the elements can expect
// it.
constexpr DWORD kBackground = 0xFF203040;

// A 16 by 16 TGA in which all 256 pixels have the given colour, returned as the bytes the packs
// serve.
std::string SolidImage(uint32_t argb) {
    const testsupport::ImageBytes bytes = testsupport::EncodeTga32(16, 16, std::vector<uint32_t>(256, argb));
    return std::string(bytes.begin(), bytes.end());
}

// A square of 60 units facing the camera (in the x-z plane) around (0, 0, -60), two frames.
std::string FacingSquareMesh() {
    // Four corners at y 0, with x from -30 to 30 and z from -90 to -30. They are drawn as
    // triangles 0 1 2 and 0 2 3, with the matching corners of the texture.
    SMeshFrame frame;
    frame.positions = {-30, 0, -90, 30, 0, -90, 30, 0, -30, -30, 0, -30};
    frame.vertexIndices = {0, 1, 2, 0, 2, 3};
    frame.coordinates = {0, 0, 1, 0, 1, 1, 0, 1};
    frame.coordinateIndices = {0, 1, 2, 0, 2, 3};
    SMesh mesh;
    mesh.textureName = "fx/yellow.tga";
    // The two frames are alike, so the vertex animation changes nothing on screen while the
    // looping mesh group keeps it running.
    mesh.frames = {frame, frame};
    SMeshFile file;
    file.meshes = {mesh};
    return AsString(WriteEffectMesh(file));
}

// Each cluster emits 50 particles a second in a looping 2 s cycle, and each particle lives 2 s at
// size 20. Within the short run no particle reaches the end of its life, so each cluster stays
// filled at its offset.
SParticleGroup Cluster(int billboardType, const char* texture, const char* position) {
    SParticleGroup group;
    group.billboardType = billboardType;
    group.textures = texture;
    group.position = position;
    group.ratePerSecond = 50.0f;
    group.lifeSeconds = 2.0f;
    group.cycleSeconds = 2.0f;
    group.cycleLoop = true;
    group.size = 20.0f;
    return group;
}

using EffectGLTest = graphicstest::GLScreenTest;

TEST_F(EffectGLTest, ParticlesOfEachBillboardTypeAMeshAndALightDrawWhereTheEffectStands) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    {
        // The effect script's texture and mesh names are relative to its folder, so "red.tga" and
        // "square.mde" resolve to the fx entries here.
        testsupport::PackedFiles packs({
            {"fx/red.tga", SolidImage(0xFFFF0000)},
            {"fx/green.tga", SolidImage(0xFF00FF00)},
            {"fx/blue.tga", SolidImage(0xFF0000FF)},
            {"fx/yellow.tga", SolidImage(0xFFFFFF00)},
            {"fx/square.mde", FacingSquareMesh()},
            {"fx/show.mse", EffectScript(ParticleGroup(Cluster(0, "red.tga", "-100 0 30")) +
                                         ParticleGroup(Cluster(4, "green.tga", "0 0 30")) +
                                         ParticleGroup(Cluster(5, "blue.tga", "100 0 30")) +
                                         MeshGroup("square.mde", 0.1f, true) + LightGroup(5.0f, "0 -50 0"))},
        });
        ASSERT_TRUE(packs.IsReady());
        CResourceManager resources;
        resources.RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
        resources.RegisterResourceFactory("mde", [](const char* name) { return new CEffectMesh(name); });
        CTimer timer;
        // Off real time, the clock moves only when Advance is called, so every run sees the same
        // times. This first call starts it before the effect exists.
        timer.SetRealTimeMode(false);
        timer.Advance();
        CLightManager lights;
        lights.Initialize();
        CCameraManager cameras;
        // The camera stands 500 units along negative y, looks at the origin and has z up, so the
        // x-z plane, where every element stands, faces it.
        cameras.GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0.0f, -500.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                                                  D3DXVECTOR3(0.0f, 0.0f, 1.0f));
        // Near 10 and far 5000 put every element, about 500 units away, inside the frustum; the
        // aspect matches the 400 by 300 frame.
        CScreen::SetPerspective(40.0f, static_cast<float>(kWidth) / kHeight, 10.0f, 5000.0f);
        CScreen::UpdateViewMatrix();
        CScreen::BuildViewFrustum();
        CStateManager& states = CStateManager::Instance();
        // With lighting and fog off, the textures keep their own colours, so probes can expect
        // pure red, green, blue and yellow.
        states.SetRenderState(D3DRS_LIGHTING, FALSE);
        states.SetRenderState(D3DRS_FOGENABLE, FALSE);

        // The whole effect stands 20 units to the right of and 10 below the origin.
        const D3DXVECTOR3 place(20.0f, 0.0f, -10.0f);
        auto effects = std::make_unique<CEffectManager>();
        ASSERT_TRUE(effects->RegisterEffect("fx/show.mse"));
        // No rotation is given, so the offsets in the script only shift by the placement.
        const uint32_t index = effects->CreateEffectByName("fx/show.mse", place, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        ASSERT_TRUE(effects->IsAliveEffect(index));
        // Each step calls the sound update before the effect update. The effect must outlive the
        // loop: its particles and mesh loop, and the light lasts 5 s.
        for (int frame = 0; frame < 30; ++frame) {
            timer.Advance();
            effects->UpdateSound();
            effects->Update();
        }
        ASSERT_TRUE(effects->IsAliveEffect(index));
        // The light is the light manager's, moved with the effect.
        ASSERT_EQ(lights.GetLightCount(), 1u);
        CLight* light = nullptr;
        ASSERT_TRUE(lights.GetLight(effects->GetEffectInstance(index)->GetLight(0)->GetLightID(), &light));
        // The light group's offset (0, -50, 0) plus the placement (20, 0, -10) gives (20, -50,
        // -10).
        EXPECT_EQ(D3DXVECTOR3(light->GetLightData().Position), D3DXVECTOR3(20.0f, -50.0f, -10.0f));

        CScreen::SetClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f);
        ASSERT_TRUE(CScreen::Begin());
        CScreen::Clear();
        effects->Render();
        CScreen::End();
        CScreen::Show();
        UINT width = 0, height = 0;
        std::vector<DWORD> frame;
        // The presented frame comes back as one DWORD per pixel. Its width is checked because
        // pixelAt indexes rows by kWidth.
        ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &frame));
        ASSERT_EQ(width, static_cast<UINT>(kWidth));
        EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/effect.png", kWidth, kHeight,
                                          std::vector<uint32_t>(frame.begin(), frame.end())));

        const D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // Projects a world point with the view and projection used to draw, and an identity world
        // matrix, then reads that pixel. A point that falls off the frame gives 0 instead of
        // reading outside the buffer.
        auto pixelAt = [&](const D3DXVECTOR3& point) -> DWORD {
            D3DXVECTOR3 screen;
            D3DXVec3Project(&screen, &point, &viewport, &CGraphicBase::ProjectionMatrix, &CGraphicBase::ViewMatrix,
                            &identity);
            const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
            return frame[y * kWidth + x];
        };
        struct Probe {
            D3DXVECTOR3 point;
            DWORD color;
        };
        // The particle probes sit at each cluster's centre. The mesh probes sit at the square's
        // centre and 20 units inside its edge. The background probes fall halfway between
        // clusters, 80 units above the middle cluster, and 30 units past the square's right edge.
        const Probe probes[] = {
            {place + D3DXVECTOR3(-100.0f, 0.0f, 30.0f), 0xFFFF0000},
            {place + D3DXVECTOR3(0.0f, 0.0f, 30.0f), 0xFF00FF00},
            {place + D3DXVECTOR3(100.0f, 0.0f, 30.0f), 0xFF0000FF},
            {place + D3DXVECTOR3(0.0f, 0.0f, -60.0f), 0xFFFFFF00},
            {place + D3DXVECTOR3(-20.0f, 0.0f, -60.0f), 0xFFFFFF00},
            {place + D3DXVECTOR3(-50.0f, 0.0f, 30.0f), kBackground},
            {place + D3DXVECTOR3(50.0f, 0.0f, 30.0f), kBackground},
            {place + D3DXVECTOR3(0.0f, 0.0f, 110.0f), kBackground},
            {place + D3DXVECTOR3(60.0f, 0.0f, -60.0f), kBackground},
        };
        for (const Probe& probe : probes) {
            const DWORD seen = pixelAt(probe.point);
            EXPECT_TRUE(graphicstest::NearColor(seen, probe.color))
                << std::hex << seen << " at " << std::dec << probe.point.x << ", " << probe.point.z;
        }

        // The effect manager and instance pool go before the lights, images, effect data and
        // resources they use. The block then closes, so packs and resources are gone before the
        // fixture's own teardown.
        effects.reset();
        lights.Destroy();
        CEffectInstance::DestroySystem();
        CGraphicImageInstance::DestroySystem();
        CEffectData::DestroySystem();
        // Both resource maps are emptied before the mesh data pool and the text loader are
        // destroyed.
        resources.__DestroyDeletingResourceMap();
        resources.__DestroyResourceMap();
        CEffectMesh::SEffectMeshData::DestroySystem();
        CTextFileLoader::DestroySystem();
    }
}

}  // namespace
