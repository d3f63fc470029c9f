// A skinned model drawn by a thing instance on the OpenGL device, seen from below at two poses
// of its motion: an arm plate skinned to the arm bone in a two-sided red material (seen from its
// back, so it shows only because it is two-sided), a grey plate on the root bone in a specular
// material over a white sphere map, and a blue one-sided plate seen from its back, which must not
// show. The arm plate turns a quarter round the arm's pivot between the poses; the probes look
// where it is and where it is not. The second frame is saved as build/thing-instance.png.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyMaterial.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"
#include "tools/model/ModelWriter.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 150;
constexpr int kTolerance = 6;  // 8-bit steps
constexpr uint32_t kTurn = 1;

std::string AsText(const testsupport::ImageBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::string Tga(uint32_t argb) { return AsText(testsupport::EncodeTga32(2, 2, std::vector<uint32_t>(4, argb))); }

gr::Vertex Corner(float x, float y, uint16_t bone) {
    gr::Vertex vertex;
    vertex.position = D3DXVECTOR3(x, y, 0.0f);
    vertex.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    vertex.textureCoordinates0 = D3DXVECTOR2(0.5f, 0.5f);
    vertex.boneIndices = {bone, 0, 0, 0};
    vertex.boneWeights = {1.0f, 0.0f, 0.0f, 0.0f};
    return vertex;
}

// A plate from (x0, y0) to (x1, y1) in the z = 0 plane; `skinned` gives it bone weights.
modeltool::SMesh Plate(const char* name, float x0, float y0, float x1, float y1, uint16_t bone, bool skinned,
                       uint32_t material, bool reversed) {
    modeltool::SMesh mesh;
    mesh.name = name;
    mesh.vertexMembers = gr::PositionMember | gr::NormalMember | gr::TextureCoordinates0Member;
    if (skinned) mesh.vertexMembers |= gr::BoneWeightsMember;
    mesh.vertices = {Corner(x0, y0, bone), Corner(x0, y1, bone), Corner(x1, y0, bone), Corner(x1, y1, bone)};
    mesh.indices = reversed ? std::vector<uint16_t>{0, 2, 1, 2, 3, 1} : std::vector<uint16_t>{0, 1, 2, 2, 1, 3};
    mesh.boneBindings = {{bone == 0 ? "root" : "arm", {x0, y0, 0.0f}, {x1, y1, 0.0f}}};
    if (bone == 1) mesh.boneBindings = {{"root", {}, {}}, {"arm", {x0 - 10, y0, 0.0f}, {x1 - 10, y1, 0.0f}}};
    mesh.materials = {material};
    mesh.triangleGroups = {{0, 0, 2}};
    return mesh;
}

modeltool::SModelFile ArmFile() {
    modeltool::SModelFile file;
    file.textures = {"red.tga", "grey.tga", "blue.tga"};
    file.materials = {{"Skin", {}, {{gr::DiffuseColorTexture, 0}}, {{"Two-sided", 1}}},
                      {"Steel", {}, {{gr::DiffuseColorTexture, 1}}, {}},
                      {"Cloth", {}, {{gr::DiffuseColorTexture, 2}}, {}}};
    gr::Skeleton skeleton;
    skeleton.name = "body";
    gr::Bone root, arm;
    root.name = "root";
    arm.name = "arm";
    arm.parentIndex = 0;
    arm.localTransform.position = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
    skeleton.bones = {root, arm};
    modeltool::ComputeInverseWorldRest(skeleton);
    file.skeletons = {skeleton};
    // Seen from below, the arm plate and the blue plate show their backs, the grey one its front.
    file.meshes = {Plate("arm", 12, -4, 28, 4, 1, true, 0, true), Plate("steel", -8, -4, 4, 4, 0, false, 1, false),
                   Plate("cloth", -8, 8, 4, 14, 0, false, 2, true)};
    file.models = {{"body", 0, {0, 1, 2}}};

    const float half = std::sqrt(0.5f);
    gr::TransformTrack turn;
    turn.name = "arm";
    turn.positionKeys = {{0.0f, {10.0f, 0.0f, 0.0f}}};
    turn.orientationKeys = {{0.0f, {0.0f, 0.0f, 0.0f, 1.0f}}, {1.0f, {0.0f, 0.0f, half, half}}};
    gr::Animation animation;
    animation.name = "turn";
    animation.duration = 1.0f;
    animation.transformTracks = {turn};
    file.animations = {animation};
    return file;
}

bool Near(DWORD pixel, DWORD expected) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > kTolerance) return false;
    }
    return true;
}

using ThingInstanceGLTest = graphicstest::GLScreenTest;

TEST_F(ThingInstanceGLTest, TheArmPlateFollowsItsBoneInTwoSidedRedBesideASpecularPlate) {
    testsupport::PackedFiles files({
        {"obj/arm.gr2", AsText(modeltool::WriteModelFile(ArmFile()))},
        {"obj/red.tga", Tga(0xFFFF0000)},
        {"obj/grey.tga", Tga(0xFF404040)},
        {"obj/blue.tga", Tga(0xFF0000FF)},
        {"obj/sphere.tga", Tga(0xFFFFFFFF)},
    });
    ASSERT_TRUE(files.IsReady());
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    {
        CResourceManager resources;
        resources.RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
        resources.RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        CCameraManager cameras;
        CTimer timer;
        timer.SetRealTimeMode(false);
        CreateDeformVertexBufferPool();
        CGrannyMaterial::CreateSphereMap(0, "obj/sphere.tga");

        auto* model = static_cast<CGraphicThing*>(resources.GetResourcePointer("obj/arm.gr2"));
        ASSERT_NE(model, nullptr);
        CGraphicThingInstance* thing = CGraphicThingInstance::New();
        thing->ReserveModelThing(1);
        thing->RegisterModelThing(0, model);
        thing->ReserveModelInstance(1);
        ASSERT_TRUE(thing->SetModelInstance(0, 0, 0));
        thing->RegisterMotionThing(kTurn, model);
        ASSERT_TRUE(thing->SetMotion(kTurn, 0.0f, 1, 1.0f));
        thing->SetSpecularInfo(0, "grey.tga", true, 0.5f);
        thing->SetScale(1.0f, 1.0f, 1.0f, true);
        thing->Transform();

        // From 100 below the pivot, looking up.
        CScreen::SetPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 10.0f, 1000.0f);
        CScreen::SetEyeCamera(10, 0, -100, 10, 0, 0, 0, 1, 0);
        const D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        auto pixelAt = [&](const std::vector<DWORD>& picture, float x, float y) {
            D3DXVECTOR3 screen;
            const D3DXVECTOR3 world(x, y, 0.0f);
            D3DXVec3Project(&screen, &world, &viewport, &CGraphicBase::ProjectionMatrix, &CGraphicBase::ViewMatrix,
                            &CGraphicBase::IdentityMatrix);
            const int px = static_cast<int>(screen.x), py = static_cast<int>(screen.y);
            EXPECT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < kHeight) << x << "," << y;
            return picture[static_cast<size_t>(std::clamp(py, 0, kHeight - 1)) * kWidth +
                           std::clamp(px, 0, kWidth - 1)];
        };

        auto drawAt = [&](float seconds, std::vector<DWORD>* shown) {
            thing->SetLocalTime(seconds);
            timer.Advance();
            thing->UpdateTime();  // the clock is set at the local time, then advanced
            thing->Deform();
            CScreen::SetClearColor(0, 0, 0);
            ASSERT_TRUE(CScreen::Begin());
            CScreen::Clear();
            CStateManager::Instance().SetRenderState(D3DRS_LIGHTING, FALSE);
            thing->Render();
            CScreen::End();
            CScreen::Show();
            UINT width = 0, height = 0;
            ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, shown));
            ASSERT_EQ(width, static_cast<UINT>(kWidth));
        };
        std::vector<DWORD> rest, turned;
        ASSERT_NO_FATAL_FAILURE(drawAt(0.0f, &rest));
        ASSERT_NO_FATAL_FAILURE(drawAt(1.0f, &turned));
        std::vector<uint32_t> picture(turned.begin(), turned.end());
        EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/thing-instance.png", kWidth, kHeight, picture));

        // Grey 0x40 plus half the white sphere map: 0x40 + 0x80 (alpha 0.5 of the texture factor).
        const DWORD specular = 0x404040 + 0x7F7F7F;
        const struct {
            float x, y;
            DWORD atRest, afterTurn;
        } probes[] = {
            {20.0f, 0.0f, 0xFF0000, 0x000000},                                       // the arm plate at rest
            {26.0f, 3.0f, 0xFF0000, 0x000000},                                       // its far corner
            {10.0f, 10.0f, 0x000000, 0xFF0000},                                      // where the quarter turn brings it
            {12.0f, 16.0f, 0x000000, 0xFF0000},  {-2.0f, 0.0f, specular, specular},  // the specular plate on the root
            {-2.0f, 11.0f, 0x000000, 0x000000},  // the one-sided plate, seen from its back
            {30.0f, -10.0f, 0x000000, 0x000000},
        };
        for (const auto& probe : probes) {
            const DWORD a = pixelAt(rest, probe.x, probe.y) & 0xFFFFFF;
            const DWORD b = pixelAt(turned, probe.x, probe.y) & 0xFFFFFF;
            EXPECT_TRUE(Near(a, probe.atRest)) << probe.x << "," << probe.y << " at rest shows " << std::hex << a;
            EXPECT_TRUE(Near(b, probe.afterTurn)) << probe.x << "," << probe.y << " turned shows " << std::hex << b;
        }

        CGraphicThingInstance::Delete(thing);
        DestroyDeformVertexBufferPool();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        CGrannyMaterial::DestroySphereMaps();
        CGraphicImageInstance::DestroySystem();
        resources.__DestroyDeletingResourceMap();
        resources.__DestroyResourceMap();
    }
}

}  // namespace
