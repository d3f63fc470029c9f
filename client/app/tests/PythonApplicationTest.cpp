/*
 * Exercises the application object the client builds around its window, graphics device, cursors,
 * sound and cameras, against the fake window backend, the recording Direct3D device and the error
 * text held by the application fixture. SetUp builds a fresh application with the fixture's own
 * settings; a test needing other settings calls Restart with a settings text, and most then call
 * Create to make the window and device. Tests drive the application through its public calls and
 * through window messages passed to Send. They then check the singletons, the fake window's
 * fields, the device's call counts and the logged text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/app/PythonApplication.h"
#include "client/app/tests/ApplicationFixture.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/sound/SoundManager.h"
#include "platform/os/Clock.h"
#include "platform/sound/Sound.h"
#include "tests/support/PackedFiles.h"
#include "world/map/Area.h"

namespace {

using App = CPythonApplication;

// Ties gtest's set-up and tear-down to the application fixture, so each test starts with a newly
// built application; the two helpers read the fake backend's view of that application's window and
// shown cursor.
class PythonApplicationTest : public ::testing::Test, protected apptest::ApplicationFixture {
protected:
    void SetUp() override { SetUpApplication(); }
    void TearDown() override { TearDownApplication(); }

    // Replaces the running application with one read from a settings text of one key and value per
    // line, e.g. "WIDTH 1024\nHEIGHT 768\nWINDOWED 1\nBPP 32\n"; tearing down comes first, so the
    // old application is gone before the new one is built.
    void Restart(const std::string& settings) {
        TearDownApplication();
        SetUpApplication(settings);
    }
    // Dereferences the backend's lookup without a check, so it may only be called after Create has
    // made the window; tests keep the returned reference and read its fields again after later
    // messages.
    const window::FakeBackend::Window& NativeWindow() const { return *m_fake->Find(m_application->GetWindowHandle()); }
    // Gives Arrow both when no cursor is shown and when the shown handle is unknown to the
    // backend, so a hidden cursor and the normal one look alike here; tests check ShownCursor
    // against null separately to tell them apart.
    window::SystemCursor ShownShape() const {
        const window::FakeBackend::Cursor* cursor = m_fake->FindCursor(m_fake->ShownCursor());
        return cursor ? cursor->shape : window::SystemCursor::Arrow;
    }
};

// Constructing the application alone registers these singletons, and destroying it clears them;
// the light, exchange, safebox and shop managers are only checked for presence while it lives.
TEST_F(PythonApplicationTest, MakesItsManagersAndTheEventCameraAndTakesThemAlong) {
    App* app = m_application.get();
    EXPECT_EQ(App::InstancePtr(), app);
    EXPECT_EQ(IAbstractApplication::InstancePtr(), static_cast<IAbstractApplication*>(app));
    ASSERT_NE(CTimer::InstancePtr(), nullptr);
    EXPECT_FALSE(CTimer::Instance().IsRealTimeMode()) << "the game clock runs in fixed steps";
    EXPECT_NE(CLightManager::InstancePtr(), nullptr);
    EXPECT_NE(CFlyingManager::InstancePtr(), nullptr);
    EXPECT_NE(CGameEventManager::InstancePtr(), nullptr);
    EXPECT_NE(UI::CWindowManager::InstancePtr(), nullptr);
    EXPECT_NE(CCullingManager::InstancePtr(), nullptr);
    ASSERT_NE(CPythonGraphic::InstancePtr(), nullptr);
    // The culling and resource manager singletons are the very objects owned by the graphics and
    // resource objects, as the address comparisons show.
    EXPECT_EQ(CCullingManager::InstancePtr(), &CPythonGraphic::Instance().GetCullingManager());
    EXPECT_NE(CPythonSystem::InstancePtr(), nullptr);
    EXPECT_NE(CPythonResource::InstancePtr(), nullptr);
    EXPECT_NE(CPythonExchange::InstancePtr(), nullptr);
    EXPECT_NE(CPythonSafeBox::InstancePtr(), nullptr);
    EXPECT_NE(CPythonShop::InstancePtr(), nullptr);
    EXPECT_NE(CPythonEventManager::InstancePtr(), nullptr);
    EXPECT_EQ(CResourceManager::InstancePtr(), &CPythonResource::Instance().GetResourceManager());
    // Selecting the event camera slot and finding a camera there shows the application made that
    // camera at construction, before any Create.
    CCameraManager::Instance().SetCurrentCamera(App::kEventCamera);
    EXPECT_NE(CCameraManager::Instance().GetCurrentCamera(), nullptr);
    // Until a window reports a size the application counts as minimized, while its width and
    // height already read 800 by 600.
    EXPECT_TRUE(app->IsMinimized()) << "nothing is drawn before the window reports its size";
    EXPECT_EQ(app->GetWidth(), 800);
    EXPECT_EQ(app->GetHeight(), 600);

    // Resetting the owning pointer runs the destructor, after which every singleton listed below
    // must read null.
    m_application.reset();
    EXPECT_EQ(App::InstancePtr(), nullptr);
    EXPECT_EQ(IAbstractApplication::InstancePtr(), nullptr);
    EXPECT_EQ(CTimer::InstancePtr(), nullptr);
    EXPECT_EQ(CFlyingManager::InstancePtr(), nullptr);
    EXPECT_EQ(CGameEventManager::InstancePtr(), nullptr);
    EXPECT_EQ(UI::CWindowManager::InstancePtr(), nullptr);
    EXPECT_EQ(CCullingManager::InstancePtr(), nullptr);
    EXPECT_EQ(CPythonGraphic::InstancePtr(), nullptr);
    EXPECT_EQ(CPythonSystem::InstancePtr(), nullptr);
    EXPECT_EQ(CPythonResource::InstancePtr(), nullptr);
    EXPECT_EQ(CPythonEventManager::InstancePtr(), nullptr);
    EXPECT_EQ(CResourceManager::InstancePtr(), nullptr);
}

TEST_F(PythonApplicationTest, CreatesAWindowedClientAsTheSettingsSay) {
    // Settings ask for a 1024 by 768 window while Create asks for 640 by 480, so the test tells
    // which size goes where: the application keeps the asked size, while the window's client area
    // and the back buffer take the settings' size.
    Restart("WIDTH 1024\nHEIGHT 768\nWINDOWED 1\nBPP 32\n");
    // The drop effect the ground items load when the window is made.
    testsupport::PackedFiles packs(
        testsupport::PackedFiles::TEntries{{CPythonItem::kDropEffectFileName, "BoundingSphereRadius 0\n"}});
    // On failure the logged text is printed, showing which step of Create stopped it.
    ASSERT_TRUE(m_application->Create("Torva2", 640, 480, false)) << m_errors.Text();
    EXPECT_EQ(m_application->GetWidth(), 640) << "the size asked for is kept";
    EXPECT_TRUE(m_application->IsWindowed());
    EXPECT_FALSE(m_application->IsDesktopMode());

    const auto& native = NativeWindow();
    EXPECT_EQ(native.title, "Torva2");
    // Only the caption, system menu and minimize bits are checked, so other style bits may be set
    // as well.
    EXPECT_EQ(native.style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_EQ(native.width, 1024) << "the client area has the settings' size";
    EXPECT_EQ(native.height, 768);
    EXPECT_EQ(native.x, 0);
    EXPECT_EQ(native.y, 0);
    EXPECT_TRUE(native.shown);
    EXPECT_FALSE(native.fullscreen.has_value());

    // Create makes as many backend cursors as there are cursor shape numbers.
    EXPECT_EQ(m_fake->CursorCount(), static_cast<size_t>(App::CURSOR_SHAPE_MAX_NUM));
    ASSERT_NE(Device(), nullptr);
    EXPECT_EQ(Device()->PresentParameters().BackBufferWidth, 1024u);
    EXPECT_TRUE(Device()->PresentParameters().Windowed);
    // Create also fills the list of resolutions the scripts can offer.
    EXPECT_GT(CPythonSystem::Instance().GetResolutionCount(), 0u);
    EXPECT_EQ(m_application->GetCursorMode(), App::CURSOR_MODE_HARDWARE);

    // The window stops counting as minimized only once its queued size message has been
    // dispatched, and it is then active too.
    EXPECT_TRUE(m_application->IsMinimized());
    DispatchMessages();
    EXPECT_FALSE(m_application->IsMinimized());
    EXPECT_TRUE(m_application->IsActive());
    EXPECT_EQ(m_errors.Text(), "");
}

TEST_F(PythonApplicationTest, AFullScreenClientHoldsTheDisplayModeOnlyWhileActive) {
    // Settings say 800 by 600 at 16 bits full screen while Create asks for 1024 by 768; the
    // requested display mode takes the asked size and the settings' depth.
    Restart("WIDTH 800\nHEIGHT 600\nWINDOWED 0\nBPP 16\n");
    ASSERT_TRUE(m_application->Create("Torva2", 1024, 768, true)) << m_errors.Text();
    EXPECT_FALSE(m_application->IsWindowed());
    EXPECT_TRUE(m_application->IsDesktopMode());
    const auto& native = NativeWindow();
    EXPECT_EQ(native.style, WS_POPUP);
    const window::DisplayMode requested{1024, 768, 16, 0};
    EXPECT_EQ(native.fullscreen, requested);
    EXPECT_EQ(native.width, 1024);
    EXPECT_EQ(native.x, 0);
    // Only the window goes full screen: the device is created windowed on it.
    EXPECT_TRUE(Device()->PresentParameters().Windowed) << "the device is windowed on the full-screen window";
    DispatchMessages();

    // Deactivation drops the display mode and minimizes the window at once, while the
    // application's own minimized flag follows only when the messages are dispatched.
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_FALSE(native.fullscreen.has_value());
    EXPECT_TRUE(native.minimized);
    DispatchMessages();
    EXPECT_TRUE(m_application->IsMinimized());

    // Reactivation asks for the same 1024 by 768 at 16 bits mode again.
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_EQ(native.fullscreen, requested);

    // Deactivating first means the next activation tries the mode change anew, now against a
    // backend that refuses every display mode.
    Send(WM_ACTIVATEAPP, 0);
    m_fake->RefuseDisplayModes(true);
    // A wParam of 2 still counts as activation, as the attempted change shows; the refusal leaves
    // the window without a display mode and logs the refused size and depth.
    Send(WM_ACTIVATEAPP, 2);
    EXPECT_FALSE(native.fullscreen.has_value());
    EXPECT_NE(m_errors.Text().find("ChangeDisplayMode: 1024x768 at 16 bits refused"), std::string::npos);
}

// Each case arranges one failure on the fake backend and expects Create to return false and log
// that step's line: making the window, making one cursor (the vertical sizing one), or finding a
// Direct3D factory.
TEST_F(PythonApplicationTest, CreateFailuresStopWithTheirLogLine) {
    struct Case {
        const char* logLine;
        // Receives the backend so a case can script a failure on it, or ignore it and fail a
        // global instead.
        void (*arrange)(window::FakeBackend&);
    } cases[] = {
        {"CMSWindow::Create failed", [](window::FakeBackend& fake) { fake.FailNextCreate("no display"); }},
        {"CMSWindow::Cursors Create Error",
         [](window::FakeBackend& fake) { fake.FailCursor(window::SystemCursor::SizeNS); }},
        {"CreateDevice: DirectX 8.1 or greater required to run game",
         [](window::FakeBackend&) { SetDirect3DFactory(nullptr); }},
    };
    for (const Case& c : cases) {
        // Each case restarts a windowed application, so every Create begins from a newly built
        // one.
        Restart(apptest::kWindowedSettings);
        c.arrange(*m_fake);
        EXPECT_FALSE(m_application->Create("Torva2", 800, 600, true)) << c.logLine;
        EXPECT_NE(m_errors.Text().find(c.logLine), std::string::npos) << c.logLine;
    }
}

// InterpretDeviceCreateResult turns a device creation result into success, a script error text, a
// log line and whether detail drops to lowest. Per the table, 1 gives success even with 2, 4 or
// both also set, and 32 alone succeeds; a single failure value picks its own text, 64 and 128
// share one, and 6, zero or 0x100 alone are unknown. 0x100 next to 1 asks for lowest detail, also
// with 0x200 added, while 0x200 with 1 alone does not.
TEST(DeviceCreateResultTest, ResultBitsToScriptErrors) {
    struct Case {
        uint32_t result;
        bool succeeded;
        const char* errorText;
        const char* logLine;
        bool lowestDetail;
    } cases[] = {
        {1, true, nullptr, nullptr, false},
        {32, true, nullptr, nullptr, false},
        {3, true, nullptr, nullptr, false},
        {5, true, nullptr, nullptr, false},
        {7, true, nullptr, nullptr, false},
        {0x101, true, nullptr, nullptr, true},
        {0x301, true, nullptr, nullptr, true},
        {0x201, true, nullptr, nullptr, false},
        {2, false, "CREATE_NO_DIRECTX", "CreateDevice: DirectX 8.1 or greater required to run game", false},
        {4, false, "GetDevCaps failed", "CreateDevice: GetDevCaps failed", false},
        {8, false, "GetDevCaps2 failed", "CreateDevice: GetDevCaps2 failed", false},
        {16, false, "CREATE_DEVICE", "CreateDevice: GraphicDevice create failed", false},
        {64, false, "CREATE_NO_APPROPRIATE_DEVICE", "CreateDevice: Enum & Detect failed", false},
        {128, false, "CREATE_NO_APPROPRIATE_DEVICE", "CreateDevice: Enum & Detect failed", false},
        {1024, false, "CREATE_FORMAT", "CreateDevice: Change the screen format", false},
        {6, false, "UNKNOWN_ERROR", "CreateDevice: Unknown Error!", false},
        {0, false, "UNKNOWN_ERROR", "CreateDevice: Unknown Error!", false},
        {0x100, false, "UNKNOWN_ERROR", "CreateDevice: Unknown Error!", false},
    };
    for (const auto& c : cases) {
        // Both text fields are compared as C strings, and a null expected text means the result
        // carries none.
        const SDeviceCreateResult meaning = InterpretDeviceCreateResult(c.result);
        EXPECT_EQ(meaning.succeeded, c.succeeded) << c.result;
        EXPECT_STREQ(meaning.errorText, c.errorText) << c.result;
        EXPECT_STREQ(meaning.logLine, c.logLine) << c.result;
        EXPECT_EQ(meaning.lowestDetail, c.lowestDetail) << c.result;
    }
}

// Destroy is called directly while the fixture still holds the application, and must save the
// settings and release the resources, the device, every cursor and the window.
TEST_F(PythonApplicationTest, DestroySavesTheSettingsAndReleasesDeviceCursorsAndWindow) {
    ASSERT_TRUE(Create());
    // The settings file must exist beforehand and is deleted here, so finding it again below shows
    // Destroy wrote it anew.
    ASSERT_TRUE(std::remove((m_folder / "torva2.cfg").c_str()) == 0);
    CResource* attributes = CResourceManager::Instance().GetResourcePointer("obj/none.mdatr");
    ASSERT_NE(attributes, nullptr);
    // An extra reference keeps the attributes resource held, so the zero resource count below
    // shows Destroy deletes resources even while they are referenced.
    attributes->AddReference();
    // Making and deleting one area gives the areas' pools use before Destroy, whose object count
    // must then fall to zero.
    CArea::Delete(CArea::New());
    m_application->Destroy();
    EXPECT_TRUE(CPythonResource::Instance().IsDestroyed());
    EXPECT_EQ(CArea::GetAreaPoolObjectCount(), 0u) << "the areas' pools are emptied";
    EXPECT_EQ(CResourceManager::Instance().GetResourceCount(), 0u) << "every resource is deleted";
    // The rewritten settings file pads each key with tabs before its value, here the width of 800.
    EXPECT_NE(m_folder.Read("torva2.cfg").find("WIDTH\t\t\t\t\t\t800"), std::string::npos);
    EXPECT_EQ(CGraphicBase::Device, nullptr);
    EXPECT_EQ(m_fake->CursorCount(), 0u);
    EXPECT_EQ(m_fake->WindowCount(), 0u);
    EXPECT_EQ(m_application->GetWindowHandle(), nullptr);
}

TEST_F(PythonApplicationTest, FramesAreDrawnOnlyWhileTheWindowCanBeShownAndTheDeviceUsed) {
    ASSERT_TRUE(Create());
    m_application->SetFrameSkip(false);  // however slow the machine, every frame draws
    // Each Process call is one frame that begins one scene and presents once, while the fixture's
    // timer moves in fixed steps.
    for (int i = 0; i < 3; ++i) m_application->Process();
    EXPECT_EQ(Device()->Count(D3DCall::Present), 3u);
    EXPECT_EQ(Device()->Count(D3DCall::BeginScene), 3u);
    EXPECT_FLOAT_EQ(m_application->GetGlobalTime(), 0.050f) << "17 + 16 + 17 ms";
    EXPECT_FLOAT_EQ(m_application->GetGlobalElapsedTime(), 0.017f);

    // While minimized, Process presents nothing; the restore message packs 800 by 600 into lParam
    // to bring the size back.
    Send(WM_SIZE, SIZE_MINIMIZED);
    m_application->Process();
    EXPECT_EQ(Device()->Count(D3DCall::Present), 3u);
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));

    // The scripted cooperative-level result makes the device report itself lost for each following
    // check until it is set back to D3D_OK, when presenting resumes.
    Device()->Script().SetResult(D3DCall::TestCooperativeLevel, D3DERR_DEVICELOST);
    m_application->Process();
    EXPECT_EQ(Device()->Count(D3DCall::Present), 3u) << "a lost device that cannot be restored draws nothing";
    Device()->Script().SetResult(D3DCall::TestCooperativeLevel, D3D_OK);
    m_application->Process();
    EXPECT_EQ(Device()->Count(D3DCall::Present), 4u);

    // A BeginScene that fails once ends that frame before Present, and the far clip is checked to
    // be at its full value afterwards.
    Device()->Script().FailNext(D3DCall::BeginScene, D3DERR_INVALIDCALL);
    m_application->Process();
    EXPECT_EQ(Device()->Count(D3DCall::Present), 4u) << "a failed scene begin ends the frame's drawing";
    EXPECT_FLOAT_EQ(m_application->GetFarClip(), CFarClipController::kFullFarClip);
}

TEST_F(PythonApplicationTest, TheLoopDrainsMessagesUntilTheQuitAndCloseDoesNotQuit) {
    ASSERT_TRUE(Create());
    // A close event is queued before Exit, so Loop must drain it and then stop at the quit Exit
    // left behind.
    window::InputEvent close;
    close.type = window::EventType::Close;
    close.window = m_application->GetWindowHandle();
    m_fake->Push(close);
    m_application->Exit();
    m_application->Loop();
    EXPECT_TRUE(window::IsWindow(m_application->GetWindowHandle())) << "the close button leaves it to the scripts";
    // No message is left once Loop returns.
    EXPECT_FALSE(m_application->IsMessage());

    // Abort also ends the next Loop, but logs a banner of 108 '=' characters and the abort text.
    m_application->Abort();
    m_application->Loop();
    EXPECT_NE(m_errors.Text().find(std::string(108, '=')), std::string::npos);
    EXPECT_NE(m_errors.Text().find("Abort!!!!"), std::string::npos);
}

// Each step asks for a shape and checks the answer, the shape the application reports and the
// system cursor shown. Attack is kept while pick is passing, so asking for normal after pick
// brings attack back; a second normal then gives normal. CURSOR_SHAPE_MAX_NUM is refused and
// changes nothing.
TEST_F(PythonApplicationTest, CursorNumbersPassingCursorsAndModes) {
    ASSERT_TRUE(Create());
    using window::SystemCursor;
    struct Step {
        int asked;
        bool succeeds;
        int current;
        SystemCursor shown;
    } steps[] = {
        {App::CURSOR_SHAPE_ATTACK, true, App::CURSOR_SHAPE_ATTACK, SystemCursor::Crosshair},
        {App::CURSOR_SHAPE_PICK, true, App::CURSOR_SHAPE_PICK, SystemCursor::Hand},
        // Back to normal from a passing cursor: the last storable one comes back.
        {App::CURSOR_SHAPE_NORMAL, true, App::CURSOR_SHAPE_ATTACK, SystemCursor::Crosshair},
        {App::CURSOR_SHAPE_MAX_NUM, false, App::CURSOR_SHAPE_ATTACK, SystemCursor::Crosshair},
        {App::CURSOR_SHAPE_NORMAL, true, App::CURSOR_SHAPE_NORMAL, SystemCursor::Arrow},
        {App::CURSOR_SHAPE_CANT_GO, true, App::CURSOR_SHAPE_CANT_GO, SystemCursor::No},
        {App::CURSOR_SHAPE_HVSIZE, true, App::CURSOR_SHAPE_HVSIZE, SystemCursor::SizeNWSE},
        {App::CURSOR_SHAPE_NORMAL, true, App::CURSOR_SHAPE_NORMAL, SystemCursor::Arrow},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(m_application->SetCursorNum(step.asked), step.succeeds) << step.asked;
        EXPECT_EQ(m_application->GetCursorNum(), step.current) << step.asked;
        // In hardware mode some system cursor is shown after every step, refused ones included.
        EXPECT_NE(m_fake->ShownCursor(), nullptr);
        EXPECT_EQ(ShownShape(), step.shown) << step.asked;
    }

    // Hiding the cursor leaves the backend with no shown cursor at all.
    m_application->SetCursorVisible(false);
    EXPECT_EQ(m_fake->ShownCursor(), nullptr);
    EXPECT_FALSE(m_application->IsCursorVisible());
    // The second argument turns the liar cursor on while the arrow is shown again.
    m_application->SetCursorVisible(true, true);
    EXPECT_EQ(ShownShape(), SystemCursor::Arrow);
    EXPECT_TRUE(m_application->IsLiarCursorOn());

    // The scripts draw software cursors: the desktop's stays hidden, any number is taken.
    CPythonSystem::Instance().GetConfig().softwareCursor = true;
    // ApplyConfig carries the software-cursor setting into the application's cursor mode, which
    // then hides the system cursor.
    CPythonSystem::Instance().ApplyConfig();
    EXPECT_EQ(m_application->GetCursorMode(), App::CURSOR_MODE_SOFTWARE);
    EXPECT_EQ(m_fake->ShownCursor(), nullptr);
    EXPECT_TRUE(m_application->SetCursorNum(77));
    EXPECT_EQ(m_application->GetCursorNum(), 77);
    EXPECT_EQ(m_fake->ShownCursor(), nullptr);
    // 5 is neither cursor mode.
    m_application->SetCursorMode(5);
    EXPECT_EQ(m_application->GetCursorMode(), App::CURSOR_MODE_SOFTWARE) << "other values change nothing";
    // Back in hardware mode, asking for normal shows the arrow again.
    m_application->SetCursorMode(App::CURSOR_MODE_HARDWARE);
    EXPECT_TRUE(m_application->SetCursorNum(App::CURSOR_SHAPE_NORMAL));
    EXPECT_EQ(ShownShape(), SystemCursor::Arrow);

    // Losing the focus brings the normal cursor back.
    m_application->SetCursorNum(App::CURSOR_SHAPE_TALK);
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_EQ(m_application->GetCursorNum(), App::CURSOR_SHAPE_NORMAL);
}

TEST_F(PythonApplicationTest, ServerTimeAndCenterPosition) {
    // The millisecond and calendar sources read captured locals, so the test moves both clocks by
    // hand: set at 40000 ms, 250 ms later the server time is 900000 + 250 = 900250, and the
    // timestamp adds the 3 calendar seconds to give 900003.
    uint32_t now = 40000;
    int64_t calendar = 1700000000;
    os::SetMillisecondSource([&] { return now; });
    os::SetCalendarSource([&] { return calendar; });
    m_application->SetServerTime(900000);
    now += 250;
    calendar += 3;
    EXPECT_EQ(m_application->GetServerTime(), 900250u);
    EXPECT_EQ(m_application->GetServerTimeStamp(), 900003);
    // Both sources are cleared before the locals their lambdas capture by reference go out of
    // scope.
    os::SetMillisecondSource(nullptr);
    os::SetCalendarSource(nullptr);

    // The centre position reads back exactly as it was set.
    m_application->SetCenterPosition(100.0f, 200.0f, 50.0f);
    const D3DXVECTOR3 center = m_application->GetCenterPosition();
    EXPECT_EQ(center, D3DXVECTOR3(100.0f, 200.0f, 50.0f));
}

// The sound manager over a recording sound system, for the life of the object.
class ScopedRecordingSound {
public:
    // Installs the member system while the object lives and clears it at destruction, so it must
    // be declared before the application is rebuilt and outlive every sound call of the test.
    ScopedRecordingSound() { sound::SetSystem(&m_system); }
    ~ScopedRecordingSound() { sound::SetSystem(nullptr); }
    sound::RecordingSystem& System() { return m_system; }

private:
    sound::RecordingSystem m_system;
};

TEST_F(PythonApplicationTest, TheSoundManagerFollowsTheSettingsTheWindowAndTheCamera) {
    ScopedRecordingSound recording;
    // The settings give music 0.5 and voice 3; the voice value reads back as a sound volume near
    // 0.398.
    Restart(std::string(apptest::kWindowedSettings) + "MUSIC_VOLUME 0.5\nVOICE_VOLUME 3\n");
    CSoundManager& sound = CSoundManager::Instance();
    EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.5f);
    EXPECT_NEAR(sound.GetSoundVolume(), 0.398f, 0.001f);
    ASSERT_TRUE(Create());
    // After Create the sound base start count is 3, and after tear-down it is back to 0.
    EXPECT_EQ(CSoundBase::GetStartCount(), 3);

    // Deactivation mutes and sets music to zero; activation unmutes and brings back the 0.5 from
    // the settings.
    Send(WM_ACTIVATEAPP, 0);
    EXPECT_TRUE(sound.IsMuted());
    EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.0f);
    Send(WM_ACTIVATEAPP, 1);
    EXPECT_FALSE(sound.IsMuted());
    EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.5f);

    // Each camera update turns the listener with the camera and updates the sound.
    CScreen::SetPositionCamera(0, 0, 0, 1500.0f, 30.0f, 10.0f);
    m_application->SetCenterPosition(1000.0f, 2000.0f, 50.0f);
    // Clearing the recorded calls first leaves only UpdateCamera's: the listener orientation comes
    // first and Update last.
    recording.System().ClearCalls();
    m_application->UpdateCamera();
    const D3DXVECTOR3 view = Camera().GetView();
    const D3DXVECTOR3 up = Camera().GetUp();
    char orientation[160];
    // The expected orientation is the camera's view and up vectors with z negated on both, printed
    // with %g.
    std::snprintf(orientation, sizeof orientation, "%g %g %g %g %g %g", view.x, view.y, -view.z, up.x, up.y, -up.z);
    const std::vector<std::string>& calls = recording.System().Calls();
    ASSERT_GE(calls.size(), 3u);
    const std::string& turn = calls[0];  // "SetListenerOrientation <listener> <six numbers>"
    ASSERT_EQ(turn.rfind("SetListenerOrientation ", 0), 0u) << turn;
    // Skips the call name and the listener word to compare only the six numbers.
    EXPECT_EQ(turn.substr(turn.find(' ', turn.find(' ') + 1) + 1), orientation);
    EXPECT_EQ(calls.back(), "Update");

    // Tearing down resets the start count and ends with the sound system's shutdown.
    TearDownApplication();
    EXPECT_EQ(CSoundBase::GetStartCount(), 0);
    EXPECT_EQ(recording.System().Calls().back(), "Shutdown");
}

TEST_F(PythonApplicationTest, WithoutASoundCardTheSoundManagerStaysSilent) {
    ScopedRecordingSound recording;
    Restart(std::string(apptest::kWindowedSettings) + "NO_SOUND_CARD 1\n");
    // Clearing before Create means every call from Create onward is recorded, and each must be
    // Update.
    recording.System().ClearCalls();
    ASSERT_TRUE(Create());
    m_application->UpdateCamera();
    EXPECT_EQ(CSoundBase::GetStartCount(), 0);
    // Only the per-frame update reaches the sound system, which was never started.
    for (const std::string& call : recording.System().Calls()) EXPECT_EQ(call, "Update");
    TearDownApplication();
}

// The camera.

void ExpectPlacement(const CCamera& camera, float distance, float pitch, float rotation) {
    // Compares distance within 0.05 and pitch and heading within 0.01; the rotation argument is
    // read back as the heading.
    EXPECT_NEAR(camera.GetDistance(), distance, 0.05f);
    EXPECT_NEAR(camera.GetPitch(), pitch, 0.01f);
    EXPECT_NEAR(camera.GetHeading(), rotation, 0.01f);
}

// Builds a camera setting from a centre, a distance, a pitch and a rotation; the tests pass
// rotation in the same degrees the camera reports as heading.
SCameraSetting Setting(float x, float y, float z, float distance, float pitch, float rotation) {
    SCameraSetting setting;
    setting.centerX = x;
    setting.centerY = y;
    setting.centerZ = z;
    setting.distance = distance;
    setting.pitch = pitch;
    setting.rotation = rotation;
    return setting;
}

TEST_F(PythonApplicationTest, TheDefaultCameraFollowsTheCenterAndTheScriptsTurns) {
    // The last three arguments place the camera at distance 1500, pitch 30 and rotation 10.
    CScreen::SetPositionCamera(0, 0, 0, 1500.0f, 30.0f, 10.0f);
    m_application->SetCenterPosition(100.0f, 200.0f, 50.0f);
    m_application->UpdateCamera();
    const D3DXVECTOR3 target = Camera().GetTarget();
    EXPECT_NEAR(target.x, 100.0f, 0.01f);
    EXPECT_NEAR(target.y, -200.0f, 0.01f) << "the world's y is the scripts' negated";
    EXPECT_NEAR(target.z, 150.0f, 0.01f) << "raised by the target height";
    ExpectPlacement(Camera(), 1500.0f, 30.0f, 10.0f);

    // Each call starts a velocity and returns false while the camera is unlocked; one update then
    // turns +1.5, pitches -1.5 and zooms by 0.95, giving 1425, 28.5 and 11.5.
    EXPECT_FALSE(m_application->RotateCamera(App::CAMERA_TO_POSITIVE));
    EXPECT_FALSE(m_application->PitchCamera(App::CAMERA_TO_NEGATIVE));
    EXPECT_FALSE(m_application->ZoomCamera(App::CAMERA_TO_NEGATIVE));
    m_application->UpdateCamera();
    ExpectPlacement(Camera(), 1500.0f * 0.95f, 28.5f, 11.5f);
    m_application->UpdateCamera();
    ExpectPlacement(Camera(), 1500.0f * 0.95f * 0.95f, 27.0f, 13.0f);  // velocities stay until changed

    m_application->RotateCamera(App::CAMERA_STOP);
    m_application->PitchCamera(App::CAMERA_STOP);
    m_application->ZoomCamera(App::CAMERA_STOP);
    // With the velocities stopped, a speed of 200 doubles the turn step to 3 per update, heading
    // 13 to 16, and sets the drag factor to 0.6.
    m_application->SetCameraSpeed(200);
    m_application->RotateCamera(App::CAMERA_TO_POSITIVE);
    m_application->UpdateCamera();
    ExpectPlacement(Camera(), 1500.0f * 0.95f * 0.95f, 27.0f, 16.0f);
    EXPECT_FLOAT_EQ(Camera().GetDragFactor(), 0.6f);

    // While locked, the move calls return true and set nothing, so after Unlock the heading goes
    // on only by the earlier speed-200 turn, 16 to 19.
    Camera().Lock();
    EXPECT_TRUE(m_application->IsCameraLocked());
    EXPECT_TRUE(m_application->RotateCamera(App::CAMERA_TO_NEGATIVE)) << "locked: refused and reported";
    EXPECT_TRUE(m_application->MovieZoomCamera(App::CAMERA_TO_NEGATIVE));
    Camera().Unlock();
    m_application->UpdateCamera();
    ExpectPlacement(Camera(), 1500.0f * 0.95f * 0.95f, 27.0f, 19.0f);  // the refused turn changed nothing
}

TEST_F(PythonApplicationTest, MovieCallsSlideTheCameraOnlyInSpecialModeWithScrollLock) {
    CScreen::SetPositionCamera(0, 0, 0, 1000.0f, 0.0f, 0.0f);
    // Without special mode a movie rotate is an ordinary turn of 1.5 per update.
    m_application->MovieRotateCamera(App::CAMERA_TO_POSITIVE);
    m_application->UpdateCamera();
    EXPECT_NEAR(Camera().GetHeading(), 1.5f, 0.01f) << "without special mode: a plain turn";
    m_application->MovieRotateCamera(App::CAMERA_STOP);

    m_application->EnableSpecialCameraMode();
    m_application->MovieRotateCamera(App::CAMERA_TO_POSITIVE);
    m_application->UpdateCamera();
    EXPECT_NEAR(Camera().GetHeading(), 3.0f, 0.01f) << "Scroll Lock off: still a plain turn";
    m_application->MovieRotateCamera(App::CAMERA_STOP);

    // With special mode and Scroll Lock held, movie calls slide the target instead of turning the
    // camera.
    m_fake->SetModifiers(window::mod::kScrollLock);
    m_application->MovieRotateCamera(App::CAMERA_TO_POSITIVE);  // cross step -9
    m_application->MovieZoomCamera(App::CAMERA_TO_NEGATIVE);    // vertical step (1 - 0.95) x 200 = 10
    // Two updates give a rise of 20 and a shift of 18 measured in the x-y plane, while the heading
    // stays at 3.
    const D3DXVECTOR3 before = Camera().GetTarget();
    m_application->UpdateCamera();
    m_application->UpdateCamera();
    const D3DXVECTOR3 after = Camera().GetTarget();
    EXPECT_NEAR(Camera().GetHeading(), 3.0f, 0.01f) << "no turn";
    EXPECT_NEAR(after.z - before.z, 20.0f, 0.01f) << "the accumulated rise of two frames";
    const float sideways = std::hypot(after.x - before.x, after.y - before.y);
    EXPECT_NEAR(sideways, 18.0f, 0.05f);

    // Reset takes the target back to its height before the slide.
    m_application->MovieResetCamera();
    m_application->UpdateCamera();
    EXPECT_NEAR(Camera().GetTarget().z, before.z, 0.01f);
}

TEST_F(PythonApplicationTest, EventCameraBlendAndBackToTheDefault) {
    CScreen::SetPositionCamera(0, 0, 0, 1200.0f, 15.0f, 0.0f);
    m_application->SetCenterPosition(10.0f, -20.0f, 0.0f);

    // Setting the event camera switches to the event slot and places it at once; its target z of
    // 400 is the centre's 300 plus the target height.
    const SCameraSetting from = Setting(100, 200, 300, 1000, 20, 45);
    m_application->SetEventCamera(from);
    EXPECT_EQ(CCameraManager::Instance().GetCurrentCameraNum(), App::kEventCamera);
    EXPECT_EQ(m_application->GetCameraMode(), App::CAMERA_MODE_EVENT);
    ExpectPlacement(Camera(), 1000, 20, 45);
    m_application->UpdateCamera();
    EXPECT_NEAR(Camera().GetTarget().z, 400.0f, 0.01f) << "the event centre raised by the target height";

    const SCameraSetting to = Setting(300, 400, 500, 2000, 40, 90);
    // Blending over 2 seconds switches to blend mode and locks the camera; halfway every value is
    // the mean, e.g. distance 1000 to 2000 gives 1500, rotation 45 to 90 gives 67.5 and centre x
    // 200.
    m_application->BlendEventCamera(to, 2.0f);
    EXPECT_EQ(m_application->GetCameraMode(), App::CAMERA_MODE_BLEND);
    EXPECT_TRUE(m_application->IsCameraLocked());
    CTimer& timer = CTimer::Instance();
    const uint32_t start = timer.GetCurrentMillisecond();
    // AddTime of 983 plus the 17 ms step Advance adds makes exactly 1000 ms, as asserted.
    timer.AddTime(1000 - 17);
    timer.Advance();
    ASSERT_EQ(timer.GetCurrentMillisecond() - start, 1000u);
    m_application->UpdateCamera();
    ExpectPlacement(Camera(), 1500, 30, 67.5f);
    EXPECT_NEAR(Camera().GetTarget().x, 200.0f, 0.01f);
    EXPECT_TRUE(m_application->IsCameraLocked());
    // 1000 - 16 plus the next 16 ms step reaches the blend's end at 2000 ms; a further 5000 ms
    // shows the end values hold past it.
    for (const uint32_t later : {1000u - 16u, 5000u}) {
        timer.AddTime(later);
        timer.Advance();
        m_application->UpdateCamera();
        ExpectPlacement(Camera(), 2000, 40, 90);
        EXPECT_NEAR(Camera().GetTarget().y, 400.0f, 0.01f);
    }

    // Going back to the default slot unlocks the camera and restores its old placement; the
    // scripts' centre y of -20 shows as 20 in the world's flipped y.
    m_application->SetDefaultCamera();
    EXPECT_EQ(m_application->GetCameraMode(), App::CAMERA_MODE_DEFAULT);
    EXPECT_EQ(CCameraManager::Instance().GetCurrentCameraNum(), App::kDefaultCamera);
    EXPECT_FALSE(m_application->IsCameraLocked());
    ExpectPlacement(Camera(), 1200.0f, 15.0f, 0.0f);
    EXPECT_NEAR(Camera().GetTarget().y, 20.0f, 0.01f) << "the setting remembered when the event began";
}

TEST_F(PythonApplicationTest, DragAndZoomDampingClampsAndTheTargetHeight) {
    CCamera camera;
    camera.SetViewParams(D3DXVECTOR3(0, -1000, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
    camera.SetYawVelocity(1.5f);
    camera.SetPitchVelocity(-3.0f);
    // Each call halves the yaw and pitch velocities and zeroes any whose size falls below 1: pitch
    // goes -3, -1.5, then to 0 rather than -0.75.
    ProcessDragAndZoom(camera);
    EXPECT_FLOAT_EQ(camera.GetYawVelocity(), 0.0f) << "1.5 halves to 0.75, below 1";
    EXPECT_FLOAT_EQ(camera.GetPitchVelocity(), -1.5f);
    ProcessDragAndZoom(camera);
    EXPECT_FLOAT_EQ(camera.GetPitchVelocity(), 0.0f);

    // Each case starts at distance 1000 and subtracts the full zoom velocity; the distance is
    // clamped to 200 to 2500, and the target height goes linearly from 150 at 200 to 100 at 2500,
    // e.g. 1350 is halfway and gives 125.
    struct Case {
        float zoomVelocity;
        float distance;
        float targetHeight;
    } cases[] = {
        {900.0f, 200.0f, 150.0f},     // 1000 - 900 = 100 is below the nearest
        {-5000.0f, 2500.0f, 100.0f},  // beyond the maximum
        {-350.0f, 1350.0f, 125.0f},
    };
    for (const Case& c : cases) {
        camera.SetViewParams(D3DXVECTOR3(0, -1000, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
        camera.SetZoomVelocity(c.zoomVelocity);
        ProcessDragAndZoom(camera);
        EXPECT_NEAR(camera.GetDistance(), c.distance, 0.1f) << c.zoomVelocity;
        EXPECT_NEAR(camera.GetTargetHeight(), c.targetHeight, 0.01f) << c.zoomVelocity;
        // The zoom velocity is halved after it has been applied.
        EXPECT_FLOAT_EQ(camera.GetZoomVelocity(), c.zoomVelocity * 0.5f);
    }

    // The camera keeps the last case's state; a maximum of 150 below the nearest distance leaves
    // the distance at 200 and the height at the nearest value, 150.
    CCamera::SetCameraMaxDistance(150.0f);
    ProcessDragAndZoom(camera);
    EXPECT_NEAR(camera.GetDistance(), 200.0f, 0.1f);
    EXPECT_FLOAT_EQ(camera.GetTargetHeight(), 150.0f) << "a maximum below the nearest distance";
}

TEST_F(PythonApplicationTest, CameraSettingsFileRoundTrip) {
    // The packs start empty; loose files set on them later are what LoadCameraSetting reads.
    testsupport::PackedFiles packs({});
    ASSERT_TRUE(packs.IsReady());
    CScreen::SetPositionCamera(0, 0, 0, 1234.5f, 22.25f, 67.75f);
    m_application->SetCenterPosition(512.0f, 1024.5f, 35.0f);
    SCameraSetting saved;
    m_application->GetCameraSetting(&saved);
    // The file holds the centre with y negated and z raised by 100 (35 gives 135), the camera
    // position, and a Line entry whose values are cut toward zero to integers.
    m_application->SaveCameraSetting("camera.txt");
    const std::string text = m_folder.Read("camera.txt");
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "CenterPos 512.000000 -1024.500000 135.000000\n");
    EXPECT_NE(text.find("CmrPos 0.000000 0.000000 0.000000\n"), std::string::npos);
    EXPECT_NE(text.find("Line \"x;512|y;-1024|z;135|distance;1234|pitch;22|rot;67|up;0|view;0|cross;0\"\n"),
              std::string::npos);

    // The camera is moved away first, so the load is seen to place it again.
    CScreen::SetPositionCamera(0, 0, 0, 700.0f, 5.0f, 0.0f);
    packs.SetLooseFile("camera.txt", text);
    // Loading switches to event mode, and the values come back within 1e-3 of the saved setting,
    // closer than the Line entry's integers.
    ASSERT_TRUE(m_application->LoadCameraSetting("camera.txt"));
    EXPECT_EQ(m_application->GetCameraMode(), App::CAMERA_MODE_EVENT);
    const SCameraSetting& loaded = m_application->GetEventCameraSetting();
    EXPECT_FLOAT_EQ(loaded.centerX, saved.centerX);
    EXPECT_FLOAT_EQ(loaded.centerY, saved.centerY);
    EXPECT_FLOAT_EQ(loaded.centerZ, saved.centerZ);
    EXPECT_NEAR(loaded.distance, saved.distance, 1e-3f);
    EXPECT_NEAR(loaded.pitch, saved.pitch, 1e-3f);
    EXPECT_NEAR(loaded.rotation, saved.rotation, 1e-3f);
    ExpectPlacement(Camera(), 1234.5f, 22.25f, 67.75f);

    // A missing file or a key of the wrong length leaves the camera as it is.
    m_application->SetDefaultCamera();
    EXPECT_FALSE(m_application->LoadCameraSetting("absent.txt"));
    // Here CameraSetting carries two values, and the failed load leaves the default camera
    // selected.
    packs.SetLooseFile("bad.txt", "CenterPos 1 2 3\nCameraSetting 100 20\nCmrPos 0 0 0\n");
    EXPECT_FALSE(m_application->LoadCameraSetting("bad.txt"));
    EXPECT_EQ(CCameraManager::Instance().GetCurrentCameraNum(), App::kDefaultCamera);
    EXPECT_EQ(m_application->GetCameraMode(), App::CAMERA_MODE_DEFAULT);
}

}  // namespace
