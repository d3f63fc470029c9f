// A sector of the sample map drawn offscreen: its area's house (the model writer's box, turned 30
// degrees) and trees, as the map's passes would draw them, without terrain. The house shows its
// walls from outside in its texture's colour. The frame is saved as build/area-sample-sector.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/base/Timer.h"
#include "engine/graphics/AttributeData.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/CullingManager.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThing.h"
#include "engine/model/GraphicThingInstance.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"
#include "tools/map/SampleMap.h"
#include "world/map/Area.h"
#include "world/map/PropertyManager.h"
#include "world/map/SpeedTreeForestDirectX8.h"

namespace {

// The frame's width; with kHeight it gives the 4:3 aspect passed to SetPerspective and the row
// length used to index the read-back pixels.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// ARGB, as the frame's pixels are compared: its red, green and blue bytes (0x40, 0x60, 0xA0)
// become the clear colour 0.251, 0.376, 0.627 below.
constexpr DWORD kBackground = 0xFF4060A0;
// The house's texture.
constexpr DWORD kHouse = 0xFFB4966E;

using AreaGLTest = graphicstest::GLScreenTest;

TEST_F(AreaGLTest, TheSampleSectorsHouseAndTreesAreDrawn) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    {
        // The sample map and its property files are packed together, so the sector folder and the
        // property paths both resolve through the packs.
        maptool::CMapFiles files;
        maptool::AddSampleMap(files);
        maptool::AddSampleProperties(files);
        testsupport::PackedFiles::TEntries entries;
        for (const auto& [name, bytes] : files.GetFiles())
            entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        testsupport::PackedFiles packs(entries);
        ASSERT_TRUE(packs.IsReady());
        // Each resource is made by the factory of its extension: images, models and the models'
        // attribute files.
        auto resources = std::make_unique<CResourceManager>();
        resources->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        resources->RegisterResourceFactory("gr2", [](const char* name) { return new CGraphicThing(name); });
        resources->RegisterResourceFactory("mdatr", [](const char* name) { return new CAttributeData(name); });
        auto culling = std::make_unique<CCullingManager>();
        auto cameras = std::make_unique<CCameraManager>();
        CTimer timer;
        // Not real time, so nothing in the frame depends on the wall clock.
        timer.SetRealTimeMode(false);
        // The pool is destroyed again at the end of the block.
        CreateDeformVertexBufferPool();
        auto forest = std::make_unique<CSpeedTreeForestDirectX8>();
        forest->SetRenderingDevice(CGraphicBase::Device);
        auto properties = std::make_unique<CPropertyManager>();
        // Both properties are registered before the area loads, and the area's entries name them
        // by CRC.
        ASSERT_TRUE(properties->Register("property/tree/sample_pine.prt"));
        ASSERT_TRUE(properties->Register("property/building/sample_house.prb"));

        CArea* area = CArea::New();
        // The folder is given with its trailing slash; the area appends its file names to it.
        ASSERT_TRUE(area->Load((maptool::SectorFolder("map_sample", 1, 0) + "/").c_str()));
        ASSERT_EQ(area->GetBuildings().size(), 1u);
        CGraphicThingInstance& house = *area->GetBuildings()[0];
        const D3DXVECTOR3 base = house.GetPosition();
        forest->SetWindStrength(0.0f);

        // From the south-west, a little above the roof, looking at the middle of the house.
        const D3DXVECTOR3 target = base + D3DXVECTOR3(0.0f, 0.0f, 200.0f);
        // With z up (the camera's up vector is 0,0,1), an offset of negative x and y and positive
        // z is south-west and above the target.
        const D3DXVECTOR3 eye = base + D3DXVECTOR3(-1400.0f, -1800.0f, 900.0f);
        CScreen::SetPerspective(50.0f, static_cast<float>(kWidth) / kHeight, 50.0f, 40000.0f);
        CScreen::SetEyeCamera(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0.0f, 0.0f, 1.0f);
        CStateManager& states = CStateManager::Instance();
        states.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        states.SetRenderState(D3DRS_FOGENABLE, FALSE);

        CScreen::SetClearColor(((kBackground >> 16) & 0xFF) / 255.0f, ((kBackground >> 8) & 0xFF) / 255.0f,
                               (kBackground & 0xFF) / 255.0f);
        ASSERT_TRUE(CScreen::Begin());
        CScreen::Clear();
        // Without lighting the house shows its texture's colour, which the pixel checks below
        // compare with kHouse.
        states.SetRenderState(D3DRS_LIGHTING, FALSE);
        std::vector<CGraphicObjectInstance*> solid;
        // Only the house is collected; the trees are drawn by the forest afterwards.
        area->CollectRenderObject(solid);
        ASSERT_EQ(solid.size(), 1u);
        for (CGraphicObjectInstance* object : solid) object->Render();
        forest->Render(CSpeedTreeForestDirectX8::kRenderAll);
        CScreen::End();
        // The frame is shown before it is read, as the read takes the presented image.
        CScreen::Show();
        std::vector<DWORD> frame;
        UINT width = 0, height = 0;
        ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &frame));
        ASSERT_EQ(width, static_cast<UINT>(kWidth));
        EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/area-sample-sector.png", kWidth, kHeight,
                                          std::vector<uint32_t>(frame.begin(), frame.end())));

        // The same size as the frame, so projected points land on its pixels.
        const D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        const auto pixelAt = [&](const D3DXVECTOR3& world) {
            D3DXVECTOR3 screen;
            // The points are already in world space, so the world matrix is the identity.
            D3DXVec3Project(&screen, &world, &viewport, &CGraphicBase::ProjectionMatrix, &CGraphicBase::ViewMatrix,
                            &CGraphicBase::IdentityMatrix);
            // Clamping keeps a point that projects off-screen on an edge pixel instead of indexing
            // outside the frame.
            const int x = std::clamp(static_cast<int>(screen.x), 0, kWidth - 1);
            const int y = std::clamp(static_cast<int>(screen.y), 0, kHeight - 1);
            // Row-major: y rows of kWidth pixels, then x.
            return frame[static_cast<size_t>(y) * kWidth + x];
        };
        // The middle of the house and a point on its wall facing the camera show the house;
        // above the roof the sky is clear.
        EXPECT_TRUE(graphicstest::NearColor(pixelAt(target), kHouse));
        // 1400 above the base lies above the roof, where only the clear colour should show.
        EXPECT_TRUE(graphicstest::NearColor(pixelAt(base + D3DXVECTOR3(0.0f, 0.0f, 1400.0f)), kBackground));
        // The trees stand somewhere in the frame: not every pixel is sky or house.
        const size_t other = std::count_if(frame.begin(), frame.end(), [](DWORD pixel) {
            return !graphicstest::NearColor(pixel, kBackground) && !graphicstest::NearColor(pixel, kHouse);
        });
        // More than 100 such pixels are taken as the trees.
        EXPECT_GT(other, 100u);

        // The area and its pools go first, while the properties, forest and instance systems they
        // use still exist; the resource maps are emptied last.
        CArea::Delete(area);
        CArea::FreeInstancePools();
        properties.reset();
        forest.reset();
        DestroyDeformVertexBufferPool();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        CBaseCollisionInstance::DestroySystem();
        CGraphicImageInstance::DestroySystem();
        cameras.reset();
        culling.reset();
        resources->__DestroyDeletingResourceMap();
        resources->__DestroyResourceMap();
    }
}

}  // namespace
