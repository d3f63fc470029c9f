// Image resources, sub-images, image/expanded/mark instances and render-target textures over a
// recording graphics device, with image files and ".sub" texts served from an in-memory pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Hash.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicExpandedImageInstance.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicMarkInstance.h"
#include "engine/graphics/GraphicRenderTargetTexture.h"
#include "engine/graphics/GraphicSubImage.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "tests/support/GraphicDeviceFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"

namespace {

// Exercises image resources, sub-images, the image, expanded and mark instances, and render-target
// textures against the GraphicDeviceFixture's recording device. ImageTest gives each test its own
// CResourceManager, with CGraphicImage made for the image extensions and CGraphicSubImage for
// ".sub". Its files come from PackedFiles, with sheets made by Tga and sub-image texts written
// inline or by SubText. Drawn wraps one drawing call in CScreen::Begin and End and returns the
// last recorded draw of a kind, whose vertices and device state the tests inspect; Measure reduces
// those vertices to their extent. TearDown empties the three instance pools and the manager's
// deleting map before the fixture's own teardown.
std::string Tga(uint32_t width, uint32_t height) {
    std::vector<uint32_t> pixels(width * height);
    for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | (i * 0x10101);
    const testsupport::ImageBytes bytes = testsupport::EncodeTga32(width, height, pixels);
    return std::string(bytes.begin(), bytes.end());
}

// The lines come in the order title, version, image, left, top, right, bottom. Bad or odd files
// are written by hand in m_files.
std::string SubText(const char* image, const char* version, int left, int top, int right, int bottom) {
    return std::string("title subimage\nversion ") + version + "\nimage " + image + "\nleft " + std::to_string(left) +
           "\ntop " + std::to_string(top) + "\nright " + std::to_string(right) + "\nbottom " + std::to_string(bottom) +
           "\n";
}

// The smallest and largest position and texture coordinate of drawn vertices.
struct Extent {
    // The opposite extremes let the first vertex set every bound.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    float minU = 1e9f, maxU = -1e9f, minV = 1e9f, maxV = -1e9f;
};
Extent Measure(const std::vector<SPDTVertex>& vertices) {
    Extent e;
    for (const SPDTVertex& v : vertices) {
        e.minX = std::min(e.minX, v.position.x);
        e.maxX = std::max(e.maxX, v.position.x);
        e.minY = std::min(e.minY, v.position.y);
        e.maxY = std::max(e.maxY, v.position.y);
        e.minU = std::min(e.minU, v.texCoord.x);
        e.maxU = std::max(e.maxU, v.texCoord.x);
        e.minV = std::min(e.minV, v.texCoord.y);
        e.maxV = std::max(e.maxV, v.texCoord.y);
    }
    return e;
}

class ImageTest : public graphicstest::GraphicDeviceFixture {
protected:
    void SetUp() override {
        GraphicDeviceFixture::SetUp();
        ASSERT_EQ(Create(), CGraphicDevice::CREATE_OK);
        ASSERT_TRUE(m_files.IsReady());
        m_manager = std::make_unique<CResourceManager>();
        for (const char* extension : {"tga", "dds", "png", "bmp", "jpg"}) {
            m_manager->RegisterResourceFactory(extension, [](const char* name) { return new CGraphicImage(name); });
        }
        m_manager->RegisterResourceFactory("sub", [](const char* name) { return new CGraphicSubImage(name); });
        // Calls made while loading nothing yet are dropped, so each test sees only its own.
        Device().ClearCalls();
    }
    void TearDown() override {
        CGraphicImageInstance::DestroySystem();
        CGraphicExpandedImageInstance::DestroySystem();
        CGraphicMarkInstance::DestroySystem();
        // m_manager is still null when SetUp stopped at an earlier assertion.
        if (m_manager) {
            m_manager->__DestroyDeletingResourceMap();
            m_manager.reset();
        }
        GraphicDeviceFixture::TearDown();
    }

    template <typename T = CGraphicImage>
    T* Resource(const char* name) {
        return static_cast<T*>(m_manager->GetResourcePointer(name));
    }

    // The last draw of the kind made by `draw` inside a scene; null when none was made.
    template <typename Draw>
    const RecordedCall* Drawn(Draw draw, D3DCall kind = D3DCall::DrawIndexedPrimitive) {
        CScreen::Begin();
        // Clearing after Begin hides the scene's own setup calls, so Last returns null unless
        // `draw` itself issued that kind of call.
        Device().ClearCalls();
        draw();
        CScreen::End();
        return Device().Last(kind);
    }

    // Besides plain sheets, these hold sub-images with swapped corners, a missing sheet, an
    // invalid line, no title, a self reference, a two-file cycle, a sub-image of a sub-image, and
    // an unreadable image.
    testsupport::PackedFiles m_files{{
        {"ui/icon.tga", Tga(32, 16)},
        {"ui/game/bar.tga", Tga(64, 32)},
        {"ui/game/bar.sub", "Title\tSubImage\n\nversion 2.0\nimage bar.tga\nleft 8\ntop 4\nright 40\nbottom 20\n"},
        {"ui/game/upside.sub", SubText("bar.tga", "2.0", 40, 20, 8, 4)},
        {"ui/game/nosheet.sub", SubText("missing.tga", "2.0", 0, 0, 4, 4)},
        {"ui/game/bad.sub", "title subimage\nleft 10 20\n"},
        {"ui/game/notitle.sub", "version 2.0\nimage bar.tga\n"},
        {"ui/game/self.sub", SubText("self.sub", "2.0", 0, 0, 4, 4)},
        {"ui/game/a.sub", SubText("b.sub", "2.0", 0, 0, 4, 4)},
        {"ui/game/b.sub", SubText("a.sub", "2.0", 0, 0, 4, 4)},
        {"ui/game/nested.sub", SubText("bar.sub", "2.0", 2, 2, 6, 6)},
        // Corners at the ends of the 32-bit range: a size past it is held at its end.
        {"ui/game/widest.sub", "title subimage\nversion 2.0\nimage bar.tga\nleft -99999999999\nright 99999999999\n"},
        {"ui/game/reversed.sub", "title subimage\nversion 2.0\nimage bar.tga\nleft 99999999999\nright -99999999999\n"},
        {"ui/mark.tga", Tga(64, 48)},
        {"ui/narrow.tga", Tga(8, 12)},
        {"ui/broken.tga", "not an image"},
    }};
    std::unique_ptr<CResourceManager> m_manager;
};

TEST_F(ImageTest, AnImageLoadsOnItsFirstReferenceAndIsReadAgainAfterADeviceReset) {
    // The upper-case name still finds the packed "ui/icon.tga".
    CGraphicImage* image = Resource("UI/Icon.tga");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->IsEmpty());
    // The first reference is what loads the image.
    CReferencePointer<CGraphicImage> held(image);
    EXPECT_EQ(image->GetState(), CResource::STATE_EXIST);
    EXPECT_FALSE(image->IsEmpty());
    EXPECT_EQ(image->GetWidth(), 32);
    EXPECT_EQ(image->GetHeight(), 16);
    const RECT& rect = *image->GetRectPointer();
    EXPECT_EQ(rect.right, 32);
    EXPECT_EQ(rect.bottom, 16);
    EXPECT_TRUE(image->IsType(CGraphicImage::Type()));
    EXPECT_TRUE(image->IsType(CResource::Type()));
    EXPECT_FALSE(image->IsType(CGraphicSubImage::Type()));
    // The type value is the CRC32 of the class name.
    EXPECT_EQ(CGraphicImage::Type(), GetStringCRC32("CGraphicImage"));

    // A device reset drops the texture, and the image then rebuilds it at the same size.
    image->OnDestroyDeviceObjects();
    EXPECT_EQ(image->GetTexturePointer()->GetD3DTexture(), nullptr);
    ASSERT_TRUE(image->OnCreateDeviceObjects());
    ASSERT_NE(image->GetTexturePointer()->GetD3DTexture(), nullptr);
    EXPECT_EQ(image->GetTexturePointer()->GetWidth(), 32);

    image->Clear();
    EXPECT_TRUE(image->IsEmpty());
    EXPECT_EQ(image->GetWidth(), 0);
}

TEST_F(ImageTest, MissingAndUndecodableImagesFailAndStayEmpty) {
    for (const char* name : {"ui/none.tga", "ui/broken.tga"}) {
        CGraphicImage* image = Resource(name);
        CReferencePointer<CGraphicImage> held(image);
        EXPECT_EQ(image->GetState(), CResource::STATE_ERROR) << name;
        EXPECT_TRUE(image->IsEmpty()) << name;
        EXPECT_EQ(image->GetWidth(), 0) << name;
        // A device reset makes nothing for them (nor for images never loaded).
        Device().ClearCalls();
        // An image in the error state rebuilds nothing and still reports success.
        EXPECT_TRUE(image->OnCreateDeviceObjects()) << name;
        // This image was never loaded, so a reset makes no texture for it either.
        EXPECT_TRUE(Resource("ui/mark.tga")->OnCreateDeviceObjects());
        EXPECT_EQ(Device().Count(D3DCall::CreateTexture), 0u) << name;
        EXPECT_TRUE(image->IsEmpty()) << name;
    }
}

TEST(SubImageFileTest, LinesBecomeLowerCasePairs) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
        const char* title;
        const char* image;
        int32_t left, right;
    };
    // Each line splits into a lower-cased key and value, with tabs as separators. Blank lines and
    // CR are skipped, and a repeated key keeps its last value. Quotes keep spaces inside a value;
    // a line with an open quote is skipped. Numbers take their leading digits, clamped to 32 bits,
    // with 0 when there are none. Any line with other than two tokens makes the whole file
    // invalid, while an empty text is valid.
    const Case cases[] = {
        {"mixed case, tabs", "Title\tSubImage\nIMAGE Bar.TGA\nleft 3\nright 9\n", true, "subimage", "bar.tga", 3, 9},
        {"blank lines and CR LF", "\r\ntitle subimage\r\n\r\n\r\nleft 1\r\n", true, "subimage", "", 1, 0},
        {"a later key replaces", "left 1\nleft 5\n", true, "", "", 5, 0},
        {"quoted value", "image \"my sheet.tga\"\n", true, "", "my sheet.tga", 0, 0},
        {"open quote skipped", "image \"my sheet.tga\nleft 2\n", true, "", "", 2, 0},
        {"leading digits", "left 12abc\nright -7\n", true, "", "", 12, -7},
        {"held in 32 bits", "left 99999999999\nright -99999999999\n", true, "", "", INT32_MAX, INT32_MIN},
        {"no digits", "left abc\n", true, "", "", 0, 0},
        {"three tokens", "title subimage\nleft 10 20\n", false, "", "", 0, 0},
        {"one token", "title\n", false, "", "", 0, 0},
        {"empty", "", true, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        CGraphicSubImage::SFile file;
        EXPECT_EQ(CGraphicSubImage::ParseFile(static_cast<uint32_t>(c.text.size()), c.text.data(), &file), c.valid)
            << c.what;
        if (!c.valid) continue;
        EXPECT_EQ(file.title, c.title) << c.what;
        EXPECT_EQ(file.image, c.image) << c.what;
        EXPECT_EQ(file.left, c.left) << c.what;
        EXPECT_EQ(file.right, c.right) << c.what;
    }
}

TEST(SubImageFileTest, TheSheetPathFollowsTheVersion) {
    struct Case {
        const char* own;
        const char* version;
        const char* image;
        const char* path;
    };
    const Case cases[] = {
        {"ui\\game\\bar.sub", "2.0", "bar.tga", "ui\\game\\bar.tga"},
        {"bar.sub", "2.0", "bar.tga", "bar.tga"},
        {"ui\\game\\bar.sub", "1.0", "bar.tga", "D:/Dorn Work/UI/bar.tga"},
        {"ui\\game\\bar.sub", "", "bar.tga", "D:/Dorn Work/UI/bar.tga"},
    };
    // With version "2.0", the sheet name is joined to the directory of the .sub's own path, up to
    // its last backslash. Any other version, even an empty one, puts a fixed directory in front
    // instead.
    for (const Case& c : cases) {
        CGraphicSubImage::SFile file;
        file.version = c.version;
        file.image = c.image;
        std::string path;
        ASSERT_TRUE(CGraphicSubImage::MakeImagePath(c.own, file, &path)) << c.own;
        EXPECT_EQ(path, c.path);
    }
    CGraphicSubImage::SFile file;
    file.version = "2.0";
    file.image = std::string(245, 'x');
    std::string path = "kept";
    // The 8-byte directory plus 245 bytes is accepted; three bytes more are refused.
    EXPECT_TRUE(CGraphicSubImage::MakeImagePath("ui\\game\\", file, &path));  // 253 bytes
    file.image += "yyy";
    EXPECT_FALSE(CGraphicSubImage::MakeImagePath("ui\\game\\", file, &path));  // 256 bytes
}

TEST_F(ImageTest, ASubImageSharesItsSheetsTextureAndHoldsTheSheet) {
    CGraphicSubImage* sub = Resource<CGraphicSubImage>("ui/game/bar.sub");
    CGraphicImage* sheet = Resource("ui/game/bar.tga");
    {
        CReferencePointer<CGraphicSubImage> held(sub);
        EXPECT_EQ(sub->GetState(), CResource::STATE_EXIST);
        EXPECT_FALSE(sub->IsEmpty());
        // The sub-image holds the one reference on its sheet. Its size is the rectangle's, 40 - 8
        // by 20 - 4, while its texture is the 64-wide sheet's.
        EXPECT_EQ(sheet->GetReferenceCount(), 1);
        EXPECT_EQ(sub->GetWidth(), 32);
        EXPECT_EQ(sub->GetHeight(), 16);
        EXPECT_EQ(sub->GetRectPointer()->left, 8);
        EXPECT_EQ(sub->GetTexturePointer()->GetD3DTexture(), sheet->GetTexturePointer()->GetD3DTexture());
        EXPECT_EQ(sub->GetTexturePointer()->GetWidth(), 64);
        EXPECT_TRUE(sub->IsType(CGraphicSubImage::Type()));
        EXPECT_TRUE(sub->IsType(CGraphicImage::Type()));
        EXPECT_TRUE(sub->IsType(CResource::Type()));

        // A device reset: the sheet makes its texture again first, the sub-image shares the new one.
        sub->OnDestroyDeviceObjects();
        sheet->OnDestroyDeviceObjects();
        ASSERT_TRUE(sheet->OnCreateDeviceObjects());
        // The sheet must be rebuilt first, because the sub-image takes whatever texture the sheet
        // holds at that moment.
        ASSERT_TRUE(sub->OnCreateDeviceObjects());
        EXPECT_EQ(sub->GetTexturePointer()->GetD3DTexture(), sheet->GetTexturePointer()->GetD3DTexture());
        EXPECT_NE(sheet->GetTexturePointer()->GetD3DTexture(), nullptr);
    }
    m_manager->__DestroyDeletingResourceMap();  // unloading is immediate from now on
    EXPECT_TRUE(sub->IsEmpty());
    // Unloading the sub-image released the sheet, and the sheet emptied as well.
    EXPECT_EQ(sheet->GetReferenceCount(), 0);
    EXPECT_TRUE(sheet->IsEmpty());
    EXPECT_EQ(sub->GetTexturePointer()->GetD3DTexture(), nullptr);
}

TEST_F(ImageTest, SubImageFilesThatLoadAndThoseThatFail) {
    struct Case {
        const char* name;
        CResource::EState state;
        bool empty;
        int32_t width;
    };
    // Width is right minus left, so swapped corners give -32. A missing or cyclic sheet still
    // loads the rectangle, but the sub-image stays empty. A sub-image of a sub-image draws from
    // its sheet. Huge bounds arrive clamped to INT32_MAX and INT32_MIN, and the width is held at
    // the 32-bit end instead of wrapping.
    const Case cases[] = {
        {"ui/game/upside.sub", CResource::STATE_EXIST, false, -32},
        {"ui/game/nosheet.sub", CResource::STATE_EXIST, true, 4},
        {"ui/game/nested.sub", CResource::STATE_EXIST, false, 4},
        {"ui/game/bad.sub", CResource::STATE_ERROR, true, 0},
        {"ui/game/notitle.sub", CResource::STATE_ERROR, true, 0},
        {"ui/game/none.sub", CResource::STATE_ERROR, true, 0},
        {"ui/game/self.sub", CResource::STATE_EXIST, true, 4},
        {"ui/game/a.sub", CResource::STATE_EXIST, true, 4},
        {"ui/game/widest.sub", CResource::STATE_EXIST, false, INT32_MAX},
        {"ui/game/reversed.sub", CResource::STATE_EXIST, false, INT32_MIN},
    };
    for (const Case& c : cases) {
        CGraphicSubImage* sub = Resource<CGraphicSubImage>(c.name);
        CReferencePointer<CGraphicSubImage> held(sub);
        EXPECT_EQ(sub->GetState(), c.state) << c.name;
        EXPECT_EQ(sub->IsEmpty(), c.empty) << c.name;
        EXPECT_EQ(sub->GetWidth(), c.width) << c.name;
    }
    // The logged name is the path with backslashes.
    EXPECT_NE(Errors().find("CGraphicSubImage::SetImageFileName: ui\\game\\self.sub names itself"), std::string::npos);
}

TEST_F(ImageTest, AnInstanceDrawsTheImagesRectangleAsOneQuad) {
    CGraphicImageInstance* instance = CGraphicImageInstance::New();
    instance->SetImagePointer(Resource("ui/game/bar.sub"));
    instance->SetPosition(100, 50);
    instance->SetScale(2, 0.5f);
    instance->SetDiffuseColor(0.5f, 1.5f, -1.0f, 1.0f);
    EXPECT_EQ(instance->GetWidth(), 32);
    EXPECT_EQ(instance->GetHeight(), 16);

    const RecordedCall* draw = Drawn([&] { instance->Render(); });
    ASSERT_NE(draw, nullptr);
    // The arguments are the primitive type, minimum index, vertex count, start index and primitive
    // count: four vertices drawn as two triangles.
    EXPECT_EQ(draw->args, (std::vector<DWORD>{D3DPT_TRIANGLELIST, 0, 4, 0, 2}));
    EXPECT_EQ(draw->state->vertexShader, 0x142u);
    EXPECT_EQ(draw->state->textures[0], instance->GetTexturePointer()->GetD3DTexture());
    EXPECT_EQ(draw->state->textures[1], nullptr);
    // The quad uses the shared fill-rectangle index buffer rather than one of its own.
    EXPECT_EQ(draw->state->indices, CGraphicBase::DefaultIndexBuffers[CGraphicBase::DEFAULT_IB_FILL_RECT]);

    const std::vector<SPDTVertex> vertices = draw->Vertices<SPDTVertex>();
    ASSERT_EQ(vertices.size(), 6u);  // two triangles through the index buffer
    struct Corner {
        float x, y, u, v;
    };
    // The sheet is 64 x 32; the sub-image is (8, 4) to (40, 20) of it.
    const Corner corners[4] = {{99.5f, 49.5f, 0.125f, 0.125f},
                               {163.5f, 49.5f, 0.625f, 0.125f},
                               {99.5f, 57.5f, 0.125f, 0.625f},
                               {163.5f, 57.5f, 0.625f, 0.625f}};
    // The x values are 100 - 0.5 and 100 - 0.5 + 32 * 2. The y values are 50 - 0.5 and that plus
    // 16 * 0.5. Texture corners are 8 / 64, 40 / 64, 4 / 32 and 20 / 32.
    for (const SPDTVertex& v : vertices) {
        bool found = false;
        for (const Corner& c : corners) {
            found |= v.position.x == c.x && v.position.y == c.y && v.texCoord.x == c.u && v.texCoord.y == c.v;
        }
        EXPECT_TRUE(found) << v.position.x << "," << v.position.y;
        EXPECT_EQ(v.position.z, 0.0f);
        // Diffuse channels are clamped to 0 to 1 and scaled to bytes: 0.5 becomes 0x80, 1.5
        // becomes 0xFF and -1 becomes 0x00, with alpha 0xFF.
        EXPECT_EQ(v.diffuse, 0xFF80FF00u);
    }
    CGraphicImageInstance::Delete(instance);
}

TEST_F(ImageTest, TheCoolTimeFanSweepsClockwiseAsTheRatioGrows) {
    CGraphicImageInstance* instance = CGraphicImageInstance::New();
    instance->SetImagePointer(Resource("ui/icon.tga"));  // 32 x 16
    instance->SetPosition(10, 20);
    // Centre (25.5, 27.5), half size 16 x 8.
    struct Case {
        float ratio;
        UINT triangles;  // 0: nothing drawn
        float lastX, lastY, lastU, lastV;
    };
    // The centre is position - 0.5 + half size. The fan covers what the ratio has not cleared: it
    // runs from twelve o'clock through the left, bottom and right, ending where the cleared sector
    // begins. Ratios of 0 or less draw the whole image in 8 triangles; 1 or more draws nothing. At
    // 0.5, only the left half remains, ending at the bottom middle.
    const Case cases[] = {
        {0.0f, 8, 25.5f, 19.5f, 0.5f, 0.0f},  // the whole image, ending at the top middle
        {-2.0f, 8, 25.5f, 19.5f, 0.5f, 0.0f},
        {0.0625f, 8, 33.5f, 19.5f, 0.75f, 0.0f},  // halfway between the top-right corner and the top middle
        {0.5f, 4, 25.5f, 35.5f, 0.5f, 1.0f},      // the left half, ending at the bottom middle
        {1.0f, 0, 0, 0, 0, 0},
        {1.5f, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const RecordedCall* draw = Drawn([&] { instance->RenderCoolTime(c.ratio); }, D3DCall::DrawPrimitive);
        if (c.triangles == 0) {
            EXPECT_EQ(draw, nullptr) << c.ratio;
            continue;
        }
        ASSERT_NE(draw, nullptr) << c.ratio;
        EXPECT_EQ(draw->Arg(0), DWORD{D3DPT_TRIANGLEFAN});
        EXPECT_EQ(draw->Arg(2), c.triangles) << c.ratio;
        EXPECT_EQ(draw->state->renderStates[D3DRS_CULLMODE], DWORD{D3DCULL_CW});
        const std::vector<SPDTVertex> vertices = draw->Vertices<SPDTVertex>();
        // A fan of n triangles has n + 2 vertices.
        ASSERT_EQ(vertices.size(), c.triangles + 2) << c.ratio;
        EXPECT_EQ(vertices[0].position.x, 25.5f);
        EXPECT_EQ(vertices[0].position.y, 27.5f);
        EXPECT_EQ(vertices[1].position.y, 19.5f);            // the fan starts at twelve o'clock
        EXPECT_EQ(vertices[2].position.x, 9.5f) << c.ratio;  // and turns to the top-left corner first
        const SPDTVertex& last = vertices.back();
        EXPECT_FLOAT_EQ(last.position.x, c.lastX) << c.ratio;
        EXPECT_FLOAT_EQ(last.position.y, c.lastY) << c.ratio;
        EXPECT_FLOAT_EQ(last.texCoord.x, c.lastU) << c.ratio;
        EXPECT_FLOAT_EQ(last.texCoord.y, c.lastV) << c.ratio;
    }
    CGraphicImageInstance::Delete(instance);
}

TEST_F(ImageTest, AnInstanceWithoutALoadedImageDrawsNothing) {
    CGraphicImageInstance* instance = CGraphicImageInstance::New();
    EXPECT_TRUE(instance->IsEmpty());
    EXPECT_EQ(instance->GetTexturePointer(), nullptr);
    // Without an image, and with an image that failed to load, neither drawing path makes a draw
    // call.
    EXPECT_EQ(Drawn([&] { instance->Render(); }), nullptr);
    instance->SetImagePointer(Resource("ui/broken.tga"));
    EXPECT_TRUE(instance->IsEmpty());
    EXPECT_EQ(instance->GetWidth(), 0);
    EXPECT_EQ(Drawn([&] { instance->Render(); }), nullptr);
    EXPECT_EQ(Drawn([&] { instance->RenderCoolTime(0.0f); }, D3DCall::DrawPrimitive), nullptr);
    CGraphicImageInstance::Delete(instance);
}

TEST_F(ImageTest, DeletedInstancesGoBackToTheirPoolWithDefaultsAndReleaseTheirImage) {
    CGraphicImage* image = Resource("ui/icon.tga");
    CGraphicImageInstance* instance = CGraphicImageInstance::New();
    instance->SetImagePointer(image);
    instance->SetPosition(5, 5);
    instance->SetScale(3, 3);
    EXPECT_EQ(image->GetReferenceCount(), 1);
    CGraphicImageInstance::Delete(instance);
    // Deleting returns the instance to its pool and releases its reference on the image.
    EXPECT_EQ(image->GetReferenceCount(), 0);
    CGraphicImageInstance* again = CGraphicImageInstance::New();
    // New hands back the same object, reset to position 0 and scale 1, so the quad spans -0.5 to
    // 31.5.
    EXPECT_EQ(again, instance);
    again->SetImagePointer(image);
    const std::vector<SPDTVertex> vertices = Drawn([&] { again->Render(); })->Vertices<SPDTVertex>();
    EXPECT_EQ(Measure(vertices).minX, -0.5f);
    EXPECT_EQ(Measure(vertices).maxX, 31.5f);

    EXPECT_TRUE(again->IsType(CGraphicImageInstance::Type()));
    EXPECT_FALSE(again->IsType(CGraphicExpandedImageInstance::Type()));
    EXPECT_EQ(CGraphicImageInstance::Type(), GetStringCRC32("CGraphicImageInstance"));
    CGraphicImageInstance::Delete(again);
    // A null pointer is accepted by Delete.
    CGraphicImageInstance::Delete(nullptr);
}

TEST_F(ImageTest, AMirroredExpandedInstanceCullsTheOtherWayWhileItDraws) {
    CGraphicExpandedImageInstance* instance = CGraphicExpandedImageInstance::New();
    instance->SetImagePointer(Resource("ui/icon.tga"));
    EXPECT_TRUE(instance->IsType(CGraphicExpandedImageInstance::Type()));
    EXPECT_TRUE(instance->IsType(CGraphicImageInstance::Type()));
    for (const D3DXVECTOR2& scale : {D3DXVECTOR2(-1, 1), D3DXVECTOR2(1, -1), D3DXVECTOR2(1, 1), D3DXVECTOR2(-1, -1)}) {
        instance->SetScale(scale.x, scale.y);
        const RecordedCall* draw = Drawn([&] { instance->Render(); });
        ASSERT_NE(draw, nullptr);
        const bool mirrored = scale.x * scale.y < 0;
        // When exactly one axis is negative, the quad's winding reverses. The instance draws with
        // counter-clockwise culling and leaves clockwise in the state manager afterwards.
        EXPECT_EQ(draw->state->renderStates[D3DRS_CULLMODE], DWORD{mirrored ? D3DCULL_CCW : D3DCULL_CW});
        EXPECT_EQ(CStateManager::Instance().GetRenderState(D3DRS_CULLMODE), DWORD{D3DCULL_CW});
    }
    CGraphicExpandedImageInstance::Delete(instance);
}

TEST_F(ImageTest, TheRenderingRectangleCutsTheQuadOrOnlyItsTextureWhenRotated) {
    CGraphicExpandedImageInstance* instance = CGraphicExpandedImageInstance::New();
    instance->SetImagePointer(Resource("ui/icon.tga"));  // 32 x 16
    instance->SetPosition(100, 100);
    // The bottom value -0.5 keeps the top half: the quad's bottom moves to 100 - 0.5 + 8 = 107.5
    // and its texture bottom to 0.5.
    instance->SetRenderingRect(0.0f, 0.0f, 0.0f, -0.5f);

    Extent cut = Measure(Drawn([&] { instance->Render(); })->Vertices<SPDTVertex>());
    EXPECT_EQ(cut.maxY, 107.5f);  // the upper half at its natural size
    EXPECT_EQ(cut.maxV, 0.5f);

    // Rotated a quarter turn about the origin (the image's centre): the quad keeps its whole
    // size, only the texture is cut.
    instance->SetRotation(90.0f);
    const Extent rotated = Measure(Drawn([&] { instance->Render(); })->Vertices<SPDTVertex>());
    EXPECT_NEAR(rotated.maxX - rotated.minX, 16.0f, 1e-3f);
    EXPECT_NEAR(rotated.maxY - rotated.minY, 32.0f, 1e-3f);
    EXPECT_NEAR((rotated.minX + rotated.maxX) / 2, 115.5f, 1e-3f);  // centre = position - 0.5 + origin (16, 8)
    EXPECT_NEAR((rotated.minY + rotated.maxY) / 2, 107.5f, 1e-3f);
    EXPECT_EQ(rotated.maxV, 0.5f);

    // Destroy brings every setting back.
    instance->Destroy();
    instance->SetImagePointer(Resource("ui/icon.tga"));
    // After Destroy, position 0 and no cut give a bottom of -0.5 + 16 = 15.5.
    EXPECT_EQ(Measure(Drawn([&] { instance->Render(); })->Vertices<SPDTVertex>()).maxY, 15.5f);
    CGraphicExpandedImageInstance::Delete(instance);
}

TEST_F(ImageTest, RenderingModesBlendWhileTheQuadDrawsAndAreRestoredAfter) {
    CStateManager& states = CStateManager::Instance();
    states.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    CGraphicExpandedImageInstance* instance = CGraphicExpandedImageInstance::New();
    instance->SetImagePointer(Resource("ui/icon.tga"));
    struct Case {
        uint32_t mode;
        DWORD source, destination;
    };
    // Modes 0 and 7 keep the blend already set, while 1, 2 and 3 each set their own source and
    // destination factors. Both the quad and the cool-time fan use them only while drawing.
    const Case cases[] = {
        {0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}, {1, D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE},
        {2, D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE},     {3, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
        {7, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    };
    for (const Case& c : cases) {
        instance->SetRenderingMode(c.mode);
        for (bool coolTime : {false, true}) {
            const RecordedCall* draw = coolTime
                                           ? Drawn([&] { instance->RenderCoolTime(0.25f); }, D3DCall::DrawPrimitive)
                                           : Drawn([&] { instance->Render(); });
            ASSERT_NE(draw, nullptr);
            EXPECT_EQ(draw->state->renderStates[D3DRS_SRCBLEND], c.source) << c.mode;
            EXPECT_EQ(draw->state->renderStates[D3DRS_DESTBLEND], c.destination) << c.mode;
            EXPECT_EQ(states.GetRenderState(D3DRS_SRCBLEND), DWORD{D3DBLEND_SRCALPHA});
            EXPECT_EQ(states.GetRenderState(D3DRS_DESTBLEND), DWORD{D3DBLEND_INVSRCALPHA});
        }
    }
    CGraphicExpandedImageInstance::Delete(instance);
}

TEST_F(ImageTest, AMarkDrawsOneCellOfItsSheet) {
    CGraphicMarkInstance* mark = CGraphicMarkInstance::New();
    EXPECT_EQ(mark->GetWidth(), 0);
    mark->SetImageFileName("ui/mark.tga");  // 64 x 48: 4 columns
    mark->Load();
    // A 64 x 48 sheet is cut into 16 x 12 cells, four to a row.
    EXPECT_EQ(mark->GetWidth(), 16);
    EXPECT_EQ(mark->GetHeight(), 12);
    mark->SetIndex(5);
    mark->SetScale(2.0f);
    mark->SetPosition(10, 10);
    const Extent cell = Measure(Drawn([&] { mark->Render(); })->Vertices<SPDTVertex>());
    // Index 5 is column 5 % 4 = 1 and row 5 / 4 = 1, so u runs 16/64 to 32/64 and v 12/48 to
    // 24/48. Drawn at scale 2, x ends at 10 - 0.5 + 32 = 41.5.
    EXPECT_EQ(cell.minU, 0.25f);  // column 1
    EXPECT_EQ(cell.maxU, 0.5f);
    EXPECT_EQ(cell.minV, 0.25f);  // row 1
    EXPECT_EQ(cell.maxV, 0.5f);
    EXPECT_EQ(cell.maxX, 41.5f);
    EXPECT_TRUE(mark->IsType(CGraphicMarkInstance::Type()));
    EXPECT_FALSE(mark->IsType(CGraphicImageInstance::Type()));

    mark->SetImageFileName("ui/narrow.tga");
    mark->Load();
    // The cell size stays 16 on an 8-wide sheet, and index 5 then draws nothing.
    EXPECT_EQ(mark->GetWidth(), 16);
    EXPECT_EQ(Drawn([&] { mark->Render(); }), nullptr);

    // A name the resource manager has no resource for keeps the sheet.
    mark->SetImageFileName("ui/mark.wav");
    mark->Load();
    EXPECT_NE(Errors().find("CGraphicMarkinstance::Load - [ui/mark.wav] NOT EXIST"), std::string::npos);
    EXPECT_FALSE(mark->IsEmpty());
    CGraphicMarkInstance::Delete(mark);
    // Deleting the mark released its reference on the last sheet it loaded.
    EXPECT_EQ(Resource("ui/narrow.tga")->GetReferenceCount(), 0);
}

TEST_F(ImageTest, ARenderTargetShowsTheTopLeftPartOfItsTextureOverItsRectangle) {
    CGraphicRenderTargetTexture target;
    ASSERT_TRUE(target.Create(256, 256, D3DFMT_X8R8G8B8, D3DFMT_D16));
    const std::vector<DWORD> textureArgs = Device().Last(D3DCall::CreateTexture)->args;
    // The texture is made as a single-level render target in the default pool. The depth surface
    // has the same size, with no multisampling.
    EXPECT_EQ(textureArgs, (std::vector<DWORD>{256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT}));
    EXPECT_EQ(Device().Last(D3DCall::CreateDepthStencilSurface)->args,
              (std::vector<DWORD>{256, 256, D3DFMT_D16, D3DMULTISAMPLE_NONE}));
    EXPECT_FALSE(target.IsEmpty());

    target.SetRenderingRect(300, 200, 400, 250);
    const RecordedCall* draw = Drawn([&] { target.Render(); });
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->state->textures[0], target.GetD3DTexture());
    for (const SPDTVertex& v : draw->Vertices<SPDTVertex>()) EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    const Extent shown = Measure(draw->Vertices<SPDTVertex>());
    // The 100 x 50 rectangle shows the first 100/256 and 50/256 of the texture, with its corners
    // shifted by half a pixel.
    EXPECT_EQ(shown.maxU, 0.390625f);
    EXPECT_EQ(shown.maxV, 0.1953125f);
    EXPECT_EQ(shown.minU, 0.0f);
    EXPECT_EQ(shown.minX, 299.5f);
    EXPECT_EQ(shown.maxY, 249.5f);

    // Drawing into it and back.
    IDirect3DSurface8* backBuffer = Device().State().renderTarget;
    target.SetRenderTarget();
    EXPECT_EQ(Device().State().renderTarget, target.GetColorSurface());
    EXPECT_EQ(Device().State().depthStencil, target.GetDepthSurface());
    ClearRenderTargetAndDepth();
    const RecordedCall* clear = Device().Last(D3DCall::Clear);
    // The clear covers the whole target, sets colour, depth and stencil to 0, 1.0 and 0, and names
    // no rectangles.
    EXPECT_EQ(clear->args, (std::vector<DWORD>{0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0}));
    EXPECT_EQ(clear->z, 1.0f);
    target.ResetRenderTarget();
    EXPECT_EQ(Device().State().renderTarget, backBuffer);

    // Around a device reset the surfaces go and come back with the same size and formats.
    target.ReleaseTextures();
    EXPECT_EQ(target.GetD3DTexture(), nullptr);
    ASSERT_TRUE(target.CreateTextures());
    EXPECT_EQ(Device().Last(D3DCall::CreateTexture)->args, textureArgs);
    EXPECT_EQ(Device().Last(D3DCall::CreateDepthStencilSurface)->Arg(2), DWORD{D3DFMT_D16});

    // A failed depth surface alone is enough to make Create fail.
    Device().Script().FailNext(D3DCall::CreateDepthStencilSurface, D3DERR_OUTOFVIDEOMEMORY);
    CGraphicRenderTargetTexture refused;
    EXPECT_FALSE(refused.Create(64, 64, D3DFMT_X8R8G8B8, D3DFMT_D16));
}

}  // namespace
