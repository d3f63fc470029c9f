// A sky box and a lens flare drawn on the OpenGL device: the gradient bands around a camera
// looking at the horizon, then the same sky with the main flare, the brightening and the flare
// elements added over it. The second frame is saved as build/sky-and-flare.png to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/base/ResourceManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/ImageQuad.h"
#include "engine/graphics/LensFlare.h"
#include "engine/graphics/SkyBox.h"
#include "engine/graphics/tests/SkyTestSupport.h"
#include "platform/os/Clock.h"
#include "tests/support/GLScreenFixture.h"
#include "tests/support/ImageFileWriter.h"
#include "tests/support/PackedFiles.h"
#include "tests/support/PngWriter.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr float kFov = 60.0f;
constexpr int kTolerance = 4;  // 8-bit steps

struct Rgb {
    float r, g, b;
};
Rgb Mix(const Rgb& a, const Rgb& b, float f) {
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}

// One band above and one below the horizon.
const Rgb kHorizonUp{0.35f, 0.5f, 0.75f};
const Rgb kZenith{0.0f, 0.08f, 0.35f};
const Rgb kHorizonDown{0.25f, 0.3f, 0.2f};
const Rgb kNadir{0.05f, 0.08f, 0.05f};
const Rgb kBrightening{1.0f, 0.85f, 0.6f};
constexpr float kMaxBrightness = 0.6f;
constexpr uint32_t kDiscSide = 64;

// The sky behind pixel (x, y) for a camera at the box's centre looking along +y: the ray meets
// the back face at a height proportional to the row's distance from the middle.
Rgb SkyAt(int, int y) {
    const float z = (1.0f - 2.0f * static_cast<float>(y) / kHeight) * std::tan(D3DXToRadian(kFov) / 2.0f);
    return z >= 0.0f ? Mix(kHorizonUp, kZenith, z) : Mix(kHorizonDown, kNadir, -z);
}

std::string AsText(const testsupport::ImageBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The flare images: white, opaque in the middle and fading to nothing at half the side from it.
float DiscAlpha(float u, float v) {
    const float distance = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f));
    return std::clamp(1.0f - 2.0f * distance, 0.0f, 1.0f);
}

std::string Disc() {
    std::vector<uint32_t> pixels(kDiscSide * kDiscSide);
    for (uint32_t y = 0; y < kDiscSide; ++y)
        for (uint32_t x = 0; x < kDiscSide; ++x) {
            const float alpha = DiscAlpha((x + 0.5f) / kDiscSide, (y + 0.5f) / kDiscSide);
            pixels[y * kDiscSide + x] = (static_cast<uint32_t>(alpha * 255.0f + 0.5f) << 24) | 0xFFFFFF;
        }
    return AsText(testsupport::EncodeTga32(kDiscSide, kDiscSide, pixels));
}

D3DXVECTOR3 LightTowardsPixel(float x, float y) {
    return graphicstest::LightTowardsPixel(x, y, kFov, static_cast<float>(kWidth), static_cast<float>(kHeight));
}

bool Near(DWORD pixel, const Rgb& expected) {
    const int channels[3] = {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                             static_cast<int>(pixel & 0xFF)};
    const float wanted[3] = {expected.r, expected.g, expected.b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(channels[i] - static_cast<int>(std::clamp(wanted[i], 0.0f, 1.0f) * 255.0f + 0.5f)) > kTolerance)
            return false;
    return true;
}

Rgb FromPixel(DWORD pixel) {
    return {((pixel >> 16) & 0xFF) / 255.0f, ((pixel >> 8) & 0xFF) / 255.0f, (pixel & 0xFF) / 255.0f};
}

using SkyAndFlareGLTest = graphicstest::GLScreenTest;

TEST_F(SkyAndFlareGLTest, TheSkyShowsItsBandsAndTheFlaresAddTheirColoursAlongTheSunsLine) {
    uint32_t now = 1000;
    os::SetMillisecondSource([&] { return now; });
    struct SRealClockAfter {
        ~SRealClockAfter() { os::SetMillisecondSource({}); }
    } realClockAfter;
    testsupport::PackedFiles files({
        {"flare/flare1.dds", Disc()},
        {"flare/flare2.dds", Disc()},
        {"flare/flare3.dds", Disc()},
        {"flare/flare4.dds", Disc()},
        {"flare/flare6.dds", Disc()},
        {"flare/main.dds", Disc()},
    });
    ASSERT_TRUE(files.IsReady());

    ASSERT_NO_FATAL_FAILURE(OpenScreen(kWidth, kHeight));
    {
        CResourceManager resources;
        resources.RegisterResourceFactory("dds", [](const char* name) { return new CGraphicImage(name); });
        CCameraManager cameras;
        CScreen::SetPerspective(kFov, static_cast<float>(kWidth) / kHeight, 10.0f, 100000.0f);
        CScreen::SetEyeCamera(0, 0, 100, 0, 1000, 100, 0, 0, 1);
        D3DXMatrixIdentity(&CGraphicBase::WorldMatrix);

        auto sky = std::make_unique<CSkyBox>();
        sky->SetSkyBoxScale(D3DXVECTOR3(1000, 1000, 1000));
        sky->SetGradientLevel(1, 1);
        sky->SetRenderMode(CSkyObject::RENDER_MODE_GRADIENT);
        sky->Refresh();
        const std::vector<SSkyGradientColor> colors = {
            {D3DXCOLOR(kZenith.r, kZenith.g, kZenith.b, 1), D3DXCOLOR(kHorizonUp.r, kHorizonUp.g, kHorizonUp.b, 1)},
            {D3DXCOLOR(kHorizonDown.r, kHorizonDown.g, kHorizonDown.b, 1), D3DXCOLOR(kNadir.r, kNadir.g, kNadir.b, 1)}};
        sky->SetSkyColor(colors, colors, 1);
        sky->StartTransition();
        now += 1;
        sky->Update();
        ASSERT_FALSE(sky->IsTransitionRunning());

        auto flare = std::make_unique<CLensFlare>();
        flare->SetMainFlare(true, true, kMaxBrightness, D3DXCOLOR(kBrightening.r, kBrightening.g, kBrightening.b, 1));
        flare->Initialize("flare");
        flare->SetMainFlareTexture("flare/main.dds", 0.05f);
        flare->Compute(LightTowardsPixel(80, 60));
        ASSERT_TRUE(flare->IsVisible());
        const float b = flare->GetFlareBrightness();
        ASSERT_NEAR(b, kMaxBrightness * (1.0f - std::sqrt(0.125f)), 1e-3f);

        auto drawFrame = [&](bool withFlare, std::vector<DWORD>* shown) {
            CScreen::SetClearColor(0, 0, 0);
            ASSERT_TRUE(CScreen::Begin());
            CScreen::Clear();
            sky->Render();
            if (withFlare) {
                flare->DrawMainFlare();
                flare->ApplyOcclusion();
                flare->RenderFlares();
            }
            CScreen::End();
            CScreen::Show();
            UINT width = 0, height = 0;
            ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &height, shown));
            ASSERT_EQ(width, static_cast<UINT>(kWidth));
            ASSERT_EQ(height, static_cast<UINT>(kHeight));
        };
        std::vector<DWORD> skyOnly, withFlare;
        ASSERT_NO_FATAL_FAILURE(drawFrame(false, &skyOnly));
        ASSERT_NO_FATAL_FAILURE(drawFrame(true, &withFlare));
        std::vector<uint32_t> picture(withFlare.begin(), withFlare.end());
        EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/sky-and-flare.png", kWidth, kHeight, picture));

        // The sky: the horizon in the middle row, the bands growing towards zenith and nadir.
        for (int y : {10, 60, 110, 118, 122, 130, 180, 230}) {
            for (int x : {40, 160, 300}) {
                const DWORD pixel = skyOnly[y * kWidth + x];
                EXPECT_TRUE(Near(pixel, SkyAt(x, y))) << x << "," << y << " shows " << std::hex << pixel;
            }
        }

        // The flares over the sky: the brightening bar first, then every element covering the
        // point adds its colour times the brightness twice (colour and source alpha).
        const D3DXVECTOR2 sun = flare->GetSunPixels();
        const D3DXVECTOR2 fromMiddle = sun - D3DXVECTOR2(kWidth / 2.0f, kHeight / 2.0f);
        const DWORD alpha = PackDiffuseColor(D3DXCOLOR(0, 0, 0, b)) >> 24;
        const float mainHalf = 0.05f * kWidth;  // square in pixels
        auto expectedAt = [&](int x, int y, const Rgb& under) {
            Rgb v = under;
            if (std::abs(x - sun.x) < mainHalf && std::abs(y - sun.y) < mainHalf)
                v = Mix(v, Rgb{1, 1, 1},
                        DiscAlpha((x - sun.x + mainHalf) / (2 * mainHalf), (y - sun.y + mainHalf) / (2 * mainHalf)));
            v = Mix(v, kBrightening, b);
            for (const CFlare::SElement& element : flare->GetFlare().GetElements()) {
                const D3DXVECTOR2 centre = sun - (element.position + 1.0f) * fromMiddle;
                const float h = element.halfSize;
                if (std::abs(x - centre.x) >= h || std::abs(y - centre.y) >= h) continue;
                const DWORD diffuse = PackDiffuseColor(
                    D3DXCOLOR(element.color.r * b, element.color.g * b, element.color.b * b, element.color.a * b));
                const float a = alpha / 255.0f * DiscAlpha((x - centre.x + h) / (2 * h), (y - centre.y + h) / (2 * h));
                v.r = std::min(1.0f, v.r + ((diffuse >> 16) & 0xFF) / 255.0f * a);
                v.g = std::min(1.0f, v.g + ((diffuse >> 8) & 0xFF) / 255.0f * a);
                v.b = std::min(1.0f, v.b + (diffuse & 0xFF) / 255.0f * a);
            }
            return v;
        };
        // Probe points: the sun under the main flare and beside it, the group near the sun,
        // the middle of the chain, the mirrored end, and corners under the largest disc only.
        const struct {
            int x, y;
        } probes[] = {{80, 60},   {90, 52}, {118, 88},  {176, 132}, {180, 140}, {236, 177},
                      {240, 180}, {10, 10}, {310, 230}, {300, 20},  {160, 40}};
        for (const auto& probe : probes) {
            const DWORD pixel = withFlare[probe.y * kWidth + probe.x];
            const Rgb expected = expectedAt(probe.x, probe.y, FromPixel(skyOnly[probe.y * kWidth + probe.x]));
            EXPECT_TRUE(Near(pixel, expected)) << probe.x << "," << probe.y << " shows " << std::hex << pixel
                                               << " expected " << expected.r << " " << expected.g << " " << expected.b;
        }
        // The flares brighten: the chain's middle is lighter than the sky there.
        EXPECT_GT(withFlare[88 * kWidth + 118] & 0xFF, skyOnly[88 * kWidth + 118] & 0xFF);

        flare.reset();
        sky.reset();
        CGraphicImageInstance::DestroySystem();
        resources.__DestroyDeletingResourceMap();
        resources.__DestroyResourceMap();
    }
}

}  // namespace
