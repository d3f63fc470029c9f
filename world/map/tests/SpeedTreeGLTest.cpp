// Two trees of one file on the OpenGL device, drawn by the forest with textures from the file's
// folder: one whole, one made with a single leaf, seen from the side where that leaf hangs. The
// trunk must show the bark, the leaf's middle the leaf picture, and the leaf card's corner,
// where the picture is transparent, exactly what the frame shows there without leaves (the
// alpha test lets it through). The frame is saved as build/speedtree-forest.png.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"
#include "tools/map/MapWriter.h"
#include "world/map/SpeedTreeForestDirectX8.h"

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// The background is ARGB; Channel splits it into the clear colour.
constexpr DWORD kBackground = 0xFF4060A0;
constexpr uint32_t kWholeKey = 1;
constexpr uint32_t kSingleLeafKey = 2;
constexpr const char* kTreeFile = "tree/oak.spt";

// The composite picture as the runtime maps it: four leaf pictures in the top left quarter
// (green disks, transparent round them), the frond in the top right, the billboards below.
maptool::SImage CompositeImage() {
    // A 128-texel square that starts fully transparent, with alpha 0 wherever nothing is drawn.
    constexpr uint32_t side = 128;
    maptool::SImage image{side, side, std::vector<uint32_t>(side * side, 0x00000000)};
    auto set = [&](uint32_t x, uint32_t y, uint32_t color) { image.pixels[y * side + x] = color; };
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            // Each 32-texel cell of the top-left quarter gets a disk of radius 14 around (15.5,
            // 15.5), coloured in one of two greens by the cell's parity.
            const float dx = static_cast<float>(x % 32) - 15.5f, dy = static_cast<float>(y % 32) - 15.5f;
            if (dx * dx + dy * dy < 14.0f * 14.0f) set(x, y, (x / 32 + y / 32) % 2 ? 0xFF30B030 : 0xFF48C838);
        }
        // The frond narrows from its base (the quarter's bottom) to its tip.
        const uint32_t half = 2 + (y * 26) / 64;
        for (uint32_t x = 96 - half; x < 96 + half; ++x) set(x, y, x % 6 ? 0xFF40A040 : 0x00000000);
    }
    for (uint32_t y = 64; y < 128; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            // x % 64 gives two disks of radius 28 in the bottom half, centred at x 31.5 and 95.5
            // on row 95.5.
            const float dx = static_cast<float>(x % 64) - 31.5f, dy = static_cast<float>(y) - 95.5f;
            if (dx * dx + dy * dy < 28.0f * 28.0f) set(x, y, 0xFF38A038);
        }
    return image;
}

// Shift 16 selects red, 8 green and 0 blue of an ARGB pixel.
float Channel(DWORD pixel, int shift) { return static_cast<float>((pixel >> shift) & 0xFF); }

using SpeedTreeGLTest = graphicstest::GLScreenTest;

TEST_F(SpeedTreeGLTest, TrunkLeafAndTheLeafsTransparentCornerAreDrawnAsTheirTexturesSay) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    {
        maptool::CMapFiles files;
        const std::string tree = "an oak by the river";
        files.Add(kTreeFile, std::vector<uint8_t>(tree.begin(), tree.end()));
        maptool::SImage bark = maptool::MakeCheckerImage(32, 4, 0xFF8B5A2B, 0xFF7A4E24);
        files.Add("tree/branch.dds", maptool::EncodeDds32(bark));
        files.Add("tree/composite.dds", maptool::EncodeDds32(CompositeImage()));
        testsupport::PackedFiles::TEntries entries;
        // The map files are repacked into packed entries, which is where the resource manager
        // reads them from.
        for (const auto& [name, bytes] : files.GetFiles())
            entries.emplace_back(name, std::string(bytes.begin(), bytes.end()));
        testsupport::PackedFiles packs(entries);
        ASSERT_TRUE(packs.IsReady());
        auto resources = std::make_unique<CResourceManager>();
        resources->RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        auto cameras = std::make_unique<CCameraManager>();
        auto forest = std::make_unique<CSpeedTreeForestDirectX8>();
        forest->SetRenderingDevice(CGraphicBase::Device);

        // The forced count holds only while the single tree is created; resetting it gives the
        // whole tree its normal leaves.
        CSpeedTreeRT::ForceLeafCount(1);
        CSpeedTreeWrapper* single = forest->CreateInstance(0.0f, 0.0f, 0.0f, kSingleLeafKey, kTreeFile);
        CSpeedTreeRT::ForceLeafCount(-1);
        ASSERT_NE(single, nullptr);
        // Without wind the card drawn matches the geometry queried after the frame.
        single->SetWindStrength(0.0f);

        // The camera stands out from the trunk beyond the single leaf, a little above it.
        const float* box = single->GetTreeBoundingBox();
        const float height = box[5] - box[2];
        CSpeedTreeRT::SGeometry geometry;
        single->GetSpeedTree().GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry);
        ASSERT_EQ(geometry.leaves[0].leafCount, 1u);
        const D3DXVECTOR3 leaf(geometry.leaves[0].centers[0], geometry.leaves[0].centers[1],
                               geometry.leaves[0].centers[2]);
        // The horizontal direction from the trunk to the leaf. If the leaf lies within 1 unit of
        // the axis, -y is used instead so normalising has a direction to work with.
        D3DXVECTOR3 outwards(leaf.x, leaf.y, 0.0f);
        const float leafRadius = D3DXVec3Length(&outwards);
        if (leafRadius < 1.0f) outwards = D3DXVECTOR3(0.0f, -1.0f, 0.0f);
        D3DXVec3Normalize(&outwards, &outwards);
        const D3DXVECTOR3 aside(-outwards.y, outwards.x, 0.0f);
        // The eye stands one tree height beyond the leaf and at 0.55 of the height, looking back
        // at the trunk's middle.
        const D3DXVECTOR3 eye = outwards * (leafRadius + 1.0f * height) + D3DXVECTOR3(0.0f, 0.0f, 0.55f * height);
        const D3DXVECTOR3 target(0.0f, 0.0f, 0.5f * height);

        // The whole tree stands to the side, 0.7 tree heights along the line perpendicular to the
        // view direction.
        const D3DXVECTOR3 wholePlace = aside * (0.7f * height);
        CSpeedTreeWrapper* whole = forest->CreateInstance(wholePlace.x, wholePlace.y, 0.0f, kWholeKey, kTreeFile);
        ASSERT_NE(whole, nullptr);
        whole->SetWindStrength(0.0f);

        // The far plane at 20 heights keeps both trees inside the view volume.
        CScreen::SetPerspective(65.0f, static_cast<float>(kWidth) / kHeight, 10.0f, 20.0f * height);
        CScreen::SetEyeCamera(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0.0f, 0.0f, 1.0f);
        CStateManager& states = CStateManager::Instance();
        states.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        states.SetRenderState(D3DRS_FOGENABLE, FALSE);

        auto drawFrame = [&](uint32_t flags, std::vector<DWORD>& frame) {
            CScreen::SetClearColor(Channel(kBackground, 16) / 255.0f, Channel(kBackground, 8) / 255.0f,
                                   Channel(kBackground, 0) / 255.0f);
            ASSERT_TRUE(CScreen::Begin());
            CScreen::Clear();
            forest->Render(flags);
            CScreen::End();
            CScreen::Show();
            // Reads back the presented image and fails the frame if its size differs from the
            // screen.
            UINT width = 0, height = 0;
            ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &frame));
            ASSERT_EQ(width, static_cast<UINT>(kWidth));
            ASSERT_EQ(height, static_cast<UINT>(kHeight));
        };
        std::vector<DWORD> frame, withoutLeaves;
        // The full frame is saved; the frame without leaves that follows serves as the reference
        // for what lies behind the leaf.
        ASSERT_NO_FATAL_FAILURE(drawFrame(CSpeedTreeForestDirectX8::kRenderAll, frame));
        EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/speedtree-forest.png", kWidth, kHeight,
                                          std::vector<uint32_t>(frame.begin(), frame.end())));
        ASSERT_NO_FATAL_FAILURE(
            drawFrame(CSpeedTreeForestDirectX8::kRenderAll & ~CSpeedTreeForestDirectX8::kRenderLeaves, withoutLeaves));

        // The card as it was drawn (the camera's facing, no wind).
        single->GetSpeedTree().GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry);
        const CSpeedTreeRT::SGeometry::SLeaf& layer = geometry.leaves[0];
        const float* corner = layer.cardCorners + 12 * layer.cards[0];
        const D3DXVECTOR3 toCorner(corner[0], corner[1], corner[2]);

        D3DVIEWPORT8 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // Projects a world point with an identity world matrix. A point off screen is reported and
        // gives the background colour instead of reading outside the image.
        auto pixelAt = [&](const std::vector<DWORD>& image, const D3DXVECTOR3& point) {
            D3DXVECTOR3 screen;
            D3DXVec3Project(&screen, &point, &viewport, &CGraphicBase::ProjectionMatrix, &CGraphicBase::ViewMatrix,
                            &identity);
            const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
            EXPECT_TRUE(x >= 0 && y >= 0 && x < kWidth && y < kHeight) << x << ", " << y;
            return (x >= 0 && y >= 0 && x < kWidth && y < kHeight) ? image[y * kWidth + x] : kBackground;
        };

        // The top-left pixel is taken as the background, and the checks compare against it.
        const DWORD background = frame[0];
        const DWORD trunk = pixelAt(frame, D3DXVECTOR3(0.0f, 0.0f, 0.1f * height));
        EXPECT_NE(trunk, background);
        // Bark is brown: red exceeds blue by more than 10 and also exceeds green.
        EXPECT_GT(Channel(trunk, 16), Channel(trunk, 0) + 10.0f) << std::hex << trunk;
        EXPECT_GT(Channel(trunk, 16), Channel(trunk, 8)) << std::hex << trunk;

        const DWORD leafMiddle = pixelAt(frame, leaf);
        // The leaf's middle shows the disk: green leads red and blue by more than 20, and the
        // pixel differs from the frame without leaves.
        EXPECT_GT(Channel(leafMiddle, 8), Channel(leafMiddle, 16) + 20.0f) << std::hex << leafMiddle;
        EXPECT_GT(Channel(leafMiddle, 8), Channel(leafMiddle, 0) + 20.0f) << std::hex << leafMiddle;
        EXPECT_NE(leafMiddle, pixelAt(withoutLeaves, leaf));

        // A point 90% of the way to the card's corner falls in the transparent part of the
        // picture, so the alpha test must leave that pixel exactly as the frame without leaves has
        // it.
        const D3DXVECTOR3 gap = leaf + toCorner * 0.9f;
        EXPECT_EQ(pixelAt(frame, gap), pixelAt(withoutLeaves, gap)) << std::hex << pixelAt(frame, gap);

        int drawn = 0;
        for (DWORD pixel : frame) drawn += pixel != background;
        // More than a twentieth of the frame, 6000 of 120000 pixels, must differ from the
        // background.
        EXPECT_GT(drawn, kWidth * kHeight / 20);

        // The forest goes first, then the image system and the resource maps, and the resource and
        // camera managers last.
        forest.reset();
        CGraphicImageInstance::DestroySystem();
        resources->__DestroyDeletingResourceMap();
        resources->__DestroyResourceMap();
        resources.reset();
        cameras.reset();
    }
}

}  // namespace
