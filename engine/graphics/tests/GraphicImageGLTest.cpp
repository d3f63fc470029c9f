// An image loaded from a pack and drawn by image instances on the OpenGL device: one to one it
// shows exactly its texels (the colour-keyed one letting the background through), and a
// mirrored expanded instance shows them the other way round instead of being culled.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicExpandedImageInstance.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/graphics/tests/GLDrawingStates.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"

namespace {

// Encodes an 8 x 6 TGA in memory and serves it through PackedFiles. A CResourceManager whose tga
// factory makes CGraphicImage loads it on first request. The image is drawn by a plain instance at
// (100, 60) and by an expanded instance mirrored horizontally at (200, 60), on a screen cleared to
// kBackground with clockwise culling. The presented image is read back and each texel compared
// with its pixel under both instances, the mirrored copy read from the opposite column. The
// instances, both instance pools and the manager's maps are torn down at the end.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kImageWidth = 8;
constexpr uint32_t kImageHeight = 6;
// This is the clear colour as bytes, which shows through the keyed texel and around both pictures.
constexpr uint32_t kBackground = 0x203040;

std::vector<uint32_t> ImagePixels() {
    std::vector<uint32_t> pixels(kImageWidth * kImageHeight);
    for (uint32_t y = 0; y < kImageHeight; ++y)
        for (uint32_t x = 0; x < kImageWidth; ++x)
            pixels[y * kImageWidth + x] = 0xFF000000 | (x * 0x20 << 16) | (y * 0x28 << 8) | 0x80;
    // The comparison below expects the background wherever this texel is drawn.
    pixels[2 * kImageWidth + 3] = 0xFFFF00FF;  // keyed out
    return pixels;
}

std::string AsText(const testsupport::ImageBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

using GraphicImageGLTest = graphicstest::GLScreenTest;

TEST_F(GraphicImageGLTest, AnImageInstanceShowsItsTexelsOneToOne) {
    const std::vector<uint32_t> pixels = ImagePixels();
    testsupport::PackedFiles files(
        {{"ui/picture.tga", AsText(testsupport::EncodeTga32(kImageWidth, kImageHeight, pixels))}});
    ASSERT_TRUE(files.IsReady());
    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    CResourceManager manager;
    manager.RegisterResourceFactory("tga", [](const char* name) { return new CGraphicImage(name); });
    CGraphicImage* image = static_cast<CGraphicImage*>(manager.GetResourcePointer("ui/picture.tga"));
    ASSERT_NE(image, nullptr);

    CGraphicImageInstance* plain = CGraphicImageInstance::New();
    plain->SetImagePointer(image);
    plain->SetPosition(100, 60);
    ASSERT_FALSE(plain->IsEmpty());
    CGraphicExpandedImageInstance* mirrored = CGraphicExpandedImageInstance::New();
    mirrored->SetImagePointer(image);
    mirrored->SetPosition(200, 60);
    // With x scale -1, the picture lies to the left of its position: columns 192 to 199, read as
    // 199 - x.
    mirrored->SetScale(-1.0f, 1.0f);

    CScreen::SetClearColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f);
    CScreen::SetOrtho2D(static_cast<float>(kWidth), static_cast<float>(kHeight), 400.0f);
    ASSERT_TRUE(CScreen::Begin());
    CScreen::Clear();
    CStateManager& states = *CStateManager::InstancePtr();
    graphicstest::SetBlendedTextureStates(states);
    // Even under clockwise culling, the mirrored quad must still appear.
    states.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    plain->Render();
    mirrored->Render();
    CScreen::End();
    CScreen::Show();

    UINT width = 0, height = 0;
    std::vector<DWORD> shown;
    ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, &shown));
    ASSERT_EQ(width, static_cast<UINT>(kWidth));

    int wrong = 0;
    for (uint32_t y = 0; y < kImageHeight; ++y) {
        for (uint32_t x = 0; x < kImageWidth; ++x) {
            const uint32_t texel = pixels[y * kImageWidth + x];
            const uint32_t expected = texel == 0xFFFF00FF ? kBackground : texel & 0xFFFFFF;
            const DWORD atPlain = shown[(60 + y) * kWidth + 100 + x] & 0xFFFFFF;
            const DWORD atMirrored = shown[(60 + y) * kWidth + 199 - x] & 0xFFFFFF;
            // Both copies count toward `wrong`, but only the plain copy reports each failing pixel
            // separately.
            wrong += atPlain != expected;
            wrong += atMirrored != expected;
            EXPECT_EQ(atPlain, expected) << x << "," << y;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Nothing outside the two pictures.
    for (int x : {99, 108, 191, 200}) EXPECT_EQ(shown[62 * kWidth + x] & 0xFFFFFF, kBackground) << x;
    for (int y : {59, 66}) EXPECT_EQ(shown[y * kWidth + 103] & 0xFFFFFF, kBackground) << y;

    CGraphicImageInstance::Delete(plain);
    CGraphicExpandedImageInstance::Delete(mirrored);
    CGraphicImageInstance::DestroySystem();
    CGraphicExpandedImageInstance::DestroySystem();
    manager.__DestroyDeletingResourceMap();
    manager.__DestroyResourceMap();
}

}  // namespace
