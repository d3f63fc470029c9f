// A character of the fixture race with its name label (green), an alignment title (red) and a
// chat line (white) drawn on the OpenGL device: the labels are placed through the game's
// perspective and drawn in the interface pass, and their pixels are compared with where the
// character's head and feet project. (The fixture race's body has no material, so the body
// itself is not looked for.) The frame is saved as build/text-tails.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "client/base/FrontEndGlobals.h"
#include "client/character/PythonTextTail.h"
#include "client/character/tests/TextTailTestSupport.h"
#include "engine/base/Locale.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/GraphicMarkInstance.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/graphics/MSApplication.h"
#include "engine/graphics/Screen.h"
#include "engine/ui/PythonGraphic.h"
#include "platform/d3d8/gl/GLDirect3D.h"
#include "tests/support/LoadedLibraries.h"
#include "tests/support/PngWriter.h"

namespace instancetest {
namespace {

// The window and back buffer are 400 by 300 pixels, so the frame read back holds 400 × 300
// colours, one per pixel in row-major order.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr uint32_t kVid = 5;
constexpr float kBodyHeight = 160.0f;

// Each colour is read as 0xAARRGGBB: bits 16 to 23 are red, 8 to 15 green and 0 to 7 blue. The
// loose limits let anti-aliased glyph edges count too.
bool IsGreen(DWORD c) { return ((c >> 8) & 0xFF) > 160 && ((c >> 16) & 0xFF) < 80 && (c & 0xFF) < 80; }
bool IsRed(DWORD c) { return ((c >> 16) & 0xFF) > 160 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80; }
bool IsWhite(DWORD c) { return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200; }

class TextTailGLTest : public InstanceTest {
protected:
    TextTailGLTest() {
        // The default font name is resolved through the resource manager, so fonts need a factory
        // for the "fnt" extension before MakeTextTails looks one up.
        m_resources.RegisterResourceFactory("fnt", [](const char* n) { return new CGraphicText(n); });
    }
    ~TextTailGLTest() override {
        // The tails are cleared while the instances they were registered for still exist; only
        // then are the instances deleted.
        if (m_tails) m_tails->Clear();
        for (CInstanceBase* instance : m_instances) CInstanceBase::Delete(instance);
        m_instances.clear();
        m_tails.reset();
        InstanceNameRules::ResetTables();
        // Everything holding GL objects goes while the device still exists.
        CInstanceBase::DestroySystem();
        m_races.Destroy();
        CGraphicThingInstance::DestroySystem();
        CGrannyModelInstance::DestroySystem();
        CGraphicTextInstance::DestroySystem();
        CGraphicMarkInstance::DestroySystem();
        ReleaseDefaultFont();
        m_resources.__DestroyResourceMap();
        if (m_device) m_device->Destroy();
        m_device.reset();
        SetDirect3DFactory(nullptr);
        // The window is destroyed only if OpenScreen got as far as creating it.
        if (m_windowOpen) m_app.Destroy();
        window::Shutdown();
    }

    void OpenScreen() {
        // ASSERT returns only from this void helper, so the test wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop there too.
        ASSERT_TRUE(m_app.Create("Torva2", BLACK_BRUSH, 0, WS_CAPTION | WS_SYSMENU, nullptr, 102))
            << window::GetLastError();
        m_windowOpen = true;
        testsupport::KeepLoadedLibraries();
        m_app.SetSize(kWidth, kHeight);
        m_app.Show(true);
        // The GL factory is registered before the device is created, so Create builds on it.
        RegisterGLDirect3D();
        m_device = std::make_unique<CGraphicDevice>();
        m_device->SetBackBufferCount(2);
        ASSERT_EQ(m_device->Create(m_app.GetWindowHandle(), kWidth, kHeight, true, 32, 0), CGraphicDevice::CREATE_OK);
    }

    CMSApplication m_app;
    bool m_windowOpen = false;
    std::unique_ptr<CGraphicDevice> m_device;
    CCameraManager m_cameras;
    CPythonGraphic m_graphic;
    std::unique_ptr<CPythonTextTail> m_tails;
};

TEST_F(TextTailGLTest, TheLabelFloatsAboveTheHeadAndAboveTheChatLine) {
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    m_tails = MakeTextTails("DejaVu Sans:14", m_instances);

    // Race 0 gets a height here, so the actor's height read below is positive and the head
    // projects above the feet.
    m_races.SetRaceHeight(0, kBodyHeight);
    SInstanceCreateInfo info = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
    info.vid = kVid;
    info.name = "Hero";
    CInstanceBase* instance = CInstanceBase::New();
    // The instance joins m_instances before Create, so the finder MakeTextTails installed can
    // reach it by VID while it is made.
    m_instances.push_back(instance);
    ASSERT_TRUE(instance->Create(info));
    instance->SetMainInstance();
    Frame(*instance);
    m_tails->SetCharacterTextTailColor(kVid, D3DXCOLOR(0.0f, 1.0f, 0.0f, 1.0f));
    m_tails->AttachTitle(kVid, "Sir", D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
    m_tails->RegisterChatTail(kVid, "Hello there");

    // From 400 in front of the character, level with its middle.
    CActorInstance& actor = instance->GetGraphicThingInstanceRef();
    const float height = actor.GetHeight();
    ASSERT_GT(height, 0.0f);
    // A 60 degree field of view, a 4:3 aspect, and near and far planes at 10 and 5000.
    CScreen::SetPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 10.0f, 5000.0f);
    // With an identity world matrix, the positions projected below are world positions.
    D3DXMatrixIdentity(&CGraphicBase::WorldMatrix);
    // The eye sits 400 in front at half height, looks along +y and has z up. The head at z =
    // height therefore projects above the middle row (150) and the feet below it.
    CScreen::SetEyeCamera(0, -400, height / 2, 0, 0, height / 2, 0, 0, 1);
    CScreen::SetClearColor(0.1f, 0.1f, 0.2f);
    ASSERT_TRUE(CScreen::Begin());
    CScreen::Clear();

    float headX = 0.0f, headY = 0.0f, feetY = 0.0f;
    // Screen y grows downward, so headY is smaller than feetY. Only y is used for the feet.
    CScreen::ProjectPosition(0.0f, 0.0f, height, &headX, &headY);
    CScreen::ProjectPosition(0.0f, 0.0f, 0.0f, nullptr, &feetY);
    // The same order a game frame runs: update every tail, pick those shown, then arrange them.
    m_tails->UpdateAllTextTail();
    m_tails->UpdateShowingTextTail();
    m_tails->ArrangeTextTail();
    // The interface render state is set before Render, so the labels are drawn in the 2D pass.
    m_graphic.SetInterfaceRenderState();
    m_tails->Render();
    CScreen::End();
    CScreen::Show();

    UINT width = 0, h = 0;
    std::vector<DWORD> frame;
    ASSERT_TRUE(ReadGLPresentedImage(CGraphicBase::Device, &width, &h, &frame));
    ASSERT_EQ(width, static_cast<UINT>(kWidth));
    // EXPECT rather than ASSERT, so a failed image write still lets the pixel checks run.
    EXPECT_TRUE(testsupport::WritePng(TORVA2_BUILD_DIR "/text-tails.png", kWidth, kHeight,
                                      std::vector<uint32_t>(frame.begin(), frame.end())));

    // Rows holding pixels of each colour.
    auto rows = [&](bool (*test)(DWORD), int* top, int* bottom, int* count) {
        *top = kHeight, *bottom = -1, *count = 0;
        // top starts at 300 and bottom at -1, so a colour with no pixels leaves count at 0. The
        // asserts below stop the test before such bounds are compared.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (test(frame[static_cast<size_t>(y) * kWidth + x])) {
                    *top = std::min(*top, y), *bottom = std::max(*bottom, y), ++*count;
                }
    };
    int greenTop = 0, greenBottom = 0, greens = 0, redTop = 0, redBottom = 0, reds = 0;
    rows(IsGreen, &greenTop, &greenBottom, &greens);
    rows(IsRed, &redTop, &redBottom, &reds);
    ASSERT_GT(greens, 10);
    ASSERT_GT(reds, 5);
    // A smaller y is higher on screen, so the label's lowest green row lies above the head row.
    EXPECT_LT(greenBottom, static_cast<int>(headY)) << "head at " << headY;
    // The label still floats within 80 pixels of the head.
    EXPECT_GT(greenTop, static_cast<int>(headY) - 80) << "head at " << headY;
    EXPECT_LT(greenBottom, static_cast<int>(feetY));
    // The red title also ends above the head.
    EXPECT_LT(redBottom, static_cast<int>(headY));

    // The chat line (white, between the label and the head) stands below the label.
    int whiteTop = kHeight, whiteBottom = -1;
    // Only rows between the label and the head are searched, so white found elsewhere does not
    // count.
    for (int y = greenBottom + 1; y < static_cast<int>(headY); ++y)
        for (int x = 0; x < kWidth; ++x)
            if (IsWhite(frame[static_cast<size_t>(y) * kWidth + x])) {
                whiteTop = std::min(whiteTop, y);
                whiteBottom = std::max(whiteBottom, y);
            }
    // whiteBottom stays -1 when no white pixel was found in those rows.
    ASSERT_GE(whiteBottom, 0) << "no chat line below the label";
    EXPECT_GT(whiteBottom, greenBottom);
    const CPythonTextTail::STextTail* label = m_tails->FindCharacterTextTail(kVid);
    const CPythonTextTail::STextTail* chat = m_tails->FindChatTextTail(kVid);
    // Exact float equality: the label's y sits 17 below the chat tail's y, so any change to that
    // spacing fails here.
    EXPECT_EQ(label->y, chat->y - 17.0f);
    // MakeTextTails set code page 1252, and this fixture's destructor does not reset it, so the
    // test does.
    SetDefaultCodePage(0);
}

}  // namespace
}  // namespace instancetest
