/*
 * Runs the client's application object. Create opens the window, sound, graphics device, keyboard
 * and network in order; Loop handles window messages and runs frames; Destroy tears the subsystems
 * down. Each frame, Process hands the frame steps to the scheduler. Their callbacks advance the
 * timer, run UpdateFrame for network, input, camera and window updates, and run RenderFrame, which
 * draws the window manager's contents and feeds the far-clip controller. UpdateGame and RenderGame
 * do the world's per-frame work, and they can write per-step millisecond timings to two text
 * files. Server time is kept as an offset from the moment of the last sync.
 */
#include "client/app/PythonApplication.h"

#include <algorithm>
#include <string>

#include "client/app/WebPage.h"
#include "client/base/AppModuleValues.h"
#include "client/base/FrontEndGlobals.h"
#include "client/base/LocaleService.h"
#include "client/features/ChatFont.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/TextFileLoader.h"
#include "engine/graphics/AttributeInstance.h"
#include "engine/graphics/BaseCollisionInstance.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"
#include "engine/model/DeformVertexBufferPool.h"
#include "engine/model/GrannyLODController.h"
#include "engine/model/GrannyMaterial.h"
#include "engine/model/GrannyModelInstance.h"
#include "engine/model/GraphicThingInstance.h"
#include "engine/script/PythonArguments.h"
#include "platform/os/Clock.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"
#include "world/actor/FlyTrace.h"
#include "world/actor/FlyingData.h"
#include "world/actor/FlyingInstance.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceMotionData.h"
#include "world/actor/RaceRecords.h"
#include "world/actor/WeaponTrace.h"
#include "world/map/Area.h"

namespace {

// The program's cameras, made before the application adds its event camera.
CCameraManager g_cameraManager;

// How long far-clip smoothing is paused for each frame in which the window is inactive or cannot
// draw.
constexpr uint32_t kSkipRenderBufferingMilliseconds = 3000;
constexpr float kFieldOfView = 30.0f;
constexpr uint32_t kReservedImageInstances = 32;
constexpr float kNearDistance = 100.0f;
// UpdateGame writes its timings only when the total is over 5 ms; the timed path of RenderGame
// writes them at 3 ms or more.
constexpr uint32_t kUpdateTimesThreshold = 5;
constexpr uint32_t kRenderTimesThreshold = 3;
constexpr int kCursorResource = 102;

// The per-step lines of the timing files, in step order.
constexpr const char* kUpdateTimeNames[] = {"GU.GMP", "GU.SCR", "GU.MPS", "GU.BG",  "GU.GEM", "GU.CHR",
                                            "GU.EFT", "GU.FLY", "GU.ITM", "GU.PLR", "GU.POS"};
// Seventeen names for the seventeen gaps between the eighteen render time stamps.
constexpr const char* kRenderTimeNames[] = {
    "GR.DFM", "GR.EFT.UP", "GR.SHW",    "GR.STT", "GR.CLL", "GR.BG.SKY", "GR.BG.LEN", "GR.BG.CLD", "GR.BG.MAIN",
    "GR.CHR", "GR.BG.WTR", "GR.BG.EFT", "GR.EFT", "GR.ITM", "GR.FLY",    "GR.BG.BLK", "GR.BG.LEN"};

// Made on first use and kept open for the rest of the run; false when it cannot be made.
bool OpenTimesFile(os::File& file, const char* name) {
    // A file that is already open is reused, so CreateAlways empties each timing file at most once
    // per run, unless opening fails.
    return file.IsOpen() || file.Open(name, os::FileAccess::ReadWrite, os::FileCreation::CreateAlways);
}

}  // namespace

// Maps a device creation code to success, or to an error text and a log line. Exact matches are
// tried first: CREATE_OK and CREATE_REFRESHRATE succeed, and the listed codes fail. Only after
// that is the CREATE_OK bit tested, so a combined code such as CREATE_OK | CREATE_NO_TNL that
// matches no entry succeeds with lowestDetail set. A code that matches nothing and lacks the bit
// becomes UNKNOWN_ERROR.
SDeviceCreateResult InterpretDeviceCreateResult(uint32_t result) {
    struct Failure {
        uint32_t result;
        const char* errorText;
        const char* logLine;
    };
    static constexpr Failure kFailures[] = {
        {CGraphicDevice::CREATE_NO_DIRECTX, "CREATE_NO_DIRECTX",
         "CreateDevice: DirectX 8.1 or greater required to run game"},
        {CGraphicDevice::CREATE_GET_DEVICE_CAPS, "GetDevCaps failed", "CreateDevice: GetDevCaps failed"},
        {CGraphicDevice::CREATE_GET_DEVICE_CAPS2, "GetDevCaps2 failed", "CreateDevice: GetDevCaps2 failed"},
        {CGraphicDevice::CREATE_DEVICE, "CREATE_DEVICE", "CreateDevice: GraphicDevice create failed"},
        {CGraphicDevice::CREATE_ENUM, "CREATE_NO_APPROPRIATE_DEVICE", "CreateDevice: Enum & Detect failed"},
        {CGraphicDevice::CREATE_DETECT, "CREATE_NO_APPROPRIATE_DEVICE", "CreateDevice: Enum & Detect failed"},
        {CGraphicDevice::CREATE_FORMAT, "CREATE_FORMAT", "CreateDevice: Change the screen format"},
    };
    SDeviceCreateResult meaning;
    if (result == CGraphicDevice::CREATE_OK || result == CGraphicDevice::CREATE_REFRESHRATE) {
        meaning.succeeded = true;
        return meaning;
    }
    for (const Failure& failure : kFailures) {
        if (result == failure.result) {
            meaning.errorText = failure.errorText;
            meaning.logLine = failure.logLine;
            return meaning;
        }
    }
    if (result & CGraphicDevice::CREATE_OK) {
        meaning.succeeded = true;
        meaning.lowestDetail = (result & CGraphicDevice::CREATE_NO_TNL) != 0;
        return meaning;
    }
    meaning.errorText = "UNKNOWN_ERROR";
    meaning.logLine = "CreateDevice: Unknown Error!";
    return meaning;
}

// Registers this object as the instance, connects the settings' hooks back to it, and registers
// the world pools that the resource registry empties at shutdown.
CPythonApplication::CPythonApplication() {
    ms_instance = this;
    // Projectiles hit the background's ground.
    m_flyingManager.SetTerrain(&m_pythonBackground);
    InstallCrashLog();
    m_timer.SetRealTimeMode(false);
    // The settings switch the cursor through the application; the hook dies with it (the
    // settings are a member).
    m_pythonSystem.SetCursorModeHook(
        [this](bool software) { SetCursorMode(software ? CURSOR_MODE_SOFTWARE : CURSOR_MODE_HARDWARE); });
    m_pythonSystem.SetShadowLevelHook([this] { m_pythonBackground.RefreshShadowLevel(); });
    // The world actors' pools, emptied by the resource registry at shutdown; the weapon traces
    // go first among the traces.
    m_pythonResource.AddPoolStep(CPythonResource::POOL_STEP_PROJECTILE_INSTANCES, &CFlyingInstance::DestroyPool);
    m_pythonResource.AddPoolStep(CPythonResource::POOL_STEP_TRACES, &CWeaponTrace::DestroyPool);
    m_pythonResource.AddPoolStep(CPythonResource::POOL_STEP_TRACES, &CFlyTrace::DestroyPool);
    m_pythonResource.AddPoolStep(CPythonResource::POOL_STEP_PROJECTILE_DATA, &CFlyingData::DestroyPool);
    m_pythonResource.AddPoolStep(CPythonResource::POOL_STEP_ITEM_DATA, &CItemData::DestroyPool);
    m_pythonResource.AddPoolStep(CPythonResource::POOL_STEP_RACE_DATA, &CRaceData::DestroyPool);
    m_pythonResource.AddPoolStep(CPythonResource::POOL_STEP_RACE_DATA, &CRaceMotionData::DestroyPool);
    m_pythonResource.AddPoolStep(CPythonResource::POOL_STEP_RACE_DATA, &NRaceData::DestroyPools);
    // The areas' pools (and the dungeon blocks'); the map gives its areas back when it goes.
    m_pythonResource.AddPoolStep(CPythonResource::POOL_STEP_MAP_INSTANCES, &CArea::FreeInstancePools);
    // Chat and whisper lines are drawn with the front end's default font.
    SetChatFontSource(&GetDefaultFontResource);
    // The server-time offset counts from construction until SetServerTime syncs it.
    m_serverTimeSyncClock = GetAppMilliseconds();
    g_cameraManager.AddCamera(kEventCamera);
}

// Clears the instance pointer only when it still points here, so a newer instance keeps its
// registration.
CPythonApplication::~CPythonApplication() {
    m_cursors.clear();
    if (ms_instance == this) ms_instance = nullptr;
}

// The steps run in order, and each failure returns false, most of them after setting a runtime
// error text. The order is: window, IME choice, display mode or window size, cursors, sound,
// tiling, device, model pools, keyboard, cursor mode, network, then the remaining subsystems. The
// last parameter is unused.
bool CPythonApplication::Create(const char* title, int width, int height, bool) {
    const bool windowed = m_pythonSystem.IsWindowed();
    m_width = width;
    m_height = height;

    const DWORD style = windowed ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) : WS_POPUP;
    if (!CMSWindow::Create(title, BLACK_BRUSH, 0, style, nullptr, kCursorResource)) {
        TraceError("CMSWindow::Create failed");
        SetRuntimeError("CREATE_WINDOW");
        return false;
    }
    if (m_pythonSystem.IsUseDefaultIME()) m_pythonIME.SetUseDefaultIME();

    // Full screen switches the display mode to the requested size and colour depth; windowed mode
    // sizes the window from the settings.
    if (!windowed) {
        m_isWindowed = false;
        m_isDesktopMode = true;
        ChangeDisplayMode(m_width, m_height, static_cast<int>(m_pythonSystem.GetBPP()));
    } else {
        // No other client's window is looked for: the desktop offers no search of other
        // programs' windows by title, so the window always takes the top-left corner.
        SetSize(static_cast<int>(m_pythonSystem.GetWidth()), static_cast<int>(m_pythonSystem.GetHeight()));
        m_isWindowed = true;
    }

    if (!CreateCursors()) {
        TraceError("CMSWindow::Cursors Create Error");
        SetRuntimeError("\"CREATE_CURSOR\"");
        return false;
    }
    // Without sound the game goes on silent.
    if (!m_pythonSystem.IsNoSoundCard()) m_soundManager.Create();
    // With automatic tiling off, the setting applies before the device exists. With it on, the
    // choice waits until after CreateDevice, because the device must exist before hardware vertex
    // shader support can be queried.
    if (!m_pythonSystem.IsAutoTiling()) CGraphicBase::IsSoftwareTiling = m_pythonSystem.IsSoftwareTiling();

    if (!CreateDevice(static_cast<int>(m_pythonSystem.GetWidth()), static_cast<int>(m_pythonSystem.GetHeight()), true,
                      static_cast<int>(m_pythonSystem.GetBPP()), static_cast<int>(m_pythonSystem.GetFrequency())))
        return false;
    CGrannyModelInstance::ReservePools();
    // Automatic tiling: in software exactly when the device has no hardware vertex shader.
    m_pythonBackground.EnableSoftwareTiling(m_pythonSystem.IsAutoTiling() ? !CGraphicBase::HasHardwareVertexShader()
                                                                          : m_pythonSystem.IsSoftwareTiling());

    Show(true);
    // In full screen, the window is resized to the requested size after the first Show and then
    // shown again.
    if (m_isDesktopMode) {
        SetSize(m_width, m_height);
        Show(true);
    }
    // A keyboard setup failure returns false without setting a runtime error text.
    if (!InitializeKeyboard(GetWindowHandle())) return false;

    m_pythonSystem.EnumerateDisplayModes();
    SetCursorMode(m_pythonSystem.IsSoftwareCursor() ? CURSOR_MODE_SOFTWARE : CURSOR_MODE_HARDWARE);

    if (!m_networkDevice.Create()) {
        TraceError("NetDevice::Create failed");
        SetRuntimeError("\"CREATE_NETWORK\"");
        return false;
    }
    // Without a hardware vertex shader every model draws at its lowest level of detail.
    if (!CGraphicBase::HasHardwareVertexShader()) CGrannyLODController::SetMinLODMode(true);
    m_pythonItem.Create();
    ForgetDefaultFont();
    m_pythonIME.Create(GetWindowHandle());
    m_pythonTextTail.Initialize();
    m_lightManager.Initialize();
    CGraphicImageInstance::CreateSystem(kReservedImageInstances);
    // The desktop keeps no sticky-keys settings for the program to change and give back.
    CGrannyMaterial::CreateSphereMap(0, "d:/dorn work/special/spheremap.jpg");
    CGrannyMaterial::CreateSphereMap(1, "d:/dorn work/special/spheremap01.jpg");
    return true;
}

// Asks for two back buffers and registers the localized warnings for a bad driver and for no
// hardware transform and lighting before creating the device. InterpretDeviceCreateResult then
// turns the result code into success, lowest detail or an error.
bool CPythonApplication::CreateDevice(int width, int height, bool windowed, int bitsPerPixel, int refreshRate) {
    m_graphicDevice.SetBackBufferCount(2);
    m_graphicDevice.RegisterWarningString(CGraphicDevice::CREATE_BAD_DRIVER, GetLocalizedText(3, "WARN_BAD_DRIVER"));
    m_graphicDevice.RegisterWarningString(CGraphicDevice::CREATE_NO_TNL, GetLocalizedText(4, "WARN_NO_TNL"));

    const uint32_t result =
        m_graphicDevice.Create(GetWindowHandle(), width, height, windowed, bitsPerPixel, refreshRate);
    const SDeviceCreateResult meaning = InterpretDeviceCreateResult(result);
    if (!meaning.succeeded) {
        TraceError("%s", meaning.logLine);
        SetRuntimeError(meaning.errorText);
        return false;
    }
    // A device without hardware vertex processing draws every model at its lowest level of
    // detail.
    if (meaning.lowestDetail) CGrannyLODController::SetMinLODMode(true);
    return true;
}

// Window messages come first: a frame runs only when the queue is empty, and the loop ends once
// MessageProcess answers false.
void CPythonApplication::Loop() {
    for (;;) {
        if (IsMessage()) {
            if (!MessageProcess()) break;
        } else {
            Process();
        }
    }
}

// Snapshots the frame time, then lets the scheduler drive the frame steps below; it always answers
// true.
bool CPythonApplication::Process() {
    SnapshotFrameMilliseconds();
    m_frameScheduler.RunFrame(m_frameSteps);
    return true;
}

// Advances the timer, copies its current and elapsed seconds into the application's fields, and
// answers the elapsed milliseconds to the scheduler.
uint32_t CPythonApplication::CFrameSteps::AdvanceClock() {
    CTimer& timer = m_application.m_timer;
    timer.Advance();
    m_application.m_globalTime = timer.GetCurrentSecond();
    m_application.m_globalElapsedTime = timer.GetElapsedSecond();
    return timer.GetElapsedMillisecond();
}

void CPythonApplication::CFrameSteps::Update() { m_application.UpdateFrame(); }

// Moves the timer forward by the skipped milliseconds and prints the amount to standard output.
void CPythonApplication::CFrameSteps::Jump(uint32_t milliseconds) {
    m_application.m_timer.AddTime(milliseconds);
    // "FrameSkip 보정 %d\n"
    std::printf("FrameSkip \xBA\xB8\xC1\xA4 %d\n", static_cast<int>(milliseconds));
}

bool CPythonApplication::CFrameSteps::Render() { return m_application.RenderFrame(); }

// Network streams, guild-mark transfers and the account connector are processed before keyboard
// and mouse, and the window manager updates last.
void CPythonApplication::UpdateFrame() {
    m_pythonNetworkStream.Process();
    m_guildMarkUploader.Process();
    m_guildMarkDownloader.Process();
    m_accountConnector.Process();
    CInputKeyboard::Update();
    POINT cursor;
    // A mouse move is reported in every frame where the position can be read, even if the position
    // did not change.
    if (CMSWindow::GetMousePosition(&cursor)) OnMouseMove(cursor.x, cursor.y);
    UpdateCamera();
    // The resource manager lives in the script resource registry; its step runs whenever it
    // exists.
    if (CResourceManager* resources = CResourceManager::InstancePtr()) resources->Update();
    UpdateCameraProcedure();
    UpdateMouseHandler();
    m_windowManager.Update();
}

// Draws the window manager and the mouse handler, then feeds the frame's draw time and face count
// to the far-clip controller. Answers false when minimized, when the device is lost and cannot be
// restored, or when Begin fails.
bool CPythonApplication::RenderFrame() {
    const float specularStep = static_cast<float>(GetAppModuleValues().specularStep);
    CGrannyMaterial::TranslateSpecularMatrix(specularStep, specularStep, 0.0f);
    const uint32_t renderStart = m_frameClock.GetMilliseconds();
    bool drawable = false;
    if (!m_isMinimized) {
        // Textures tied to the device are released before RestoreDevice and rebuilt only after it
        // succeeds; a failed restore leaves them released and skips this frame.
        if (CScreen::IsLostDevice()) {
            m_pythonBackground.ReleaseCharacterShadowTexture();
            m_renderTargetManager.ReleaseRenderTargetTextures();
            if (CScreen::RestoreDevice()) {
                m_renderTargetManager.CreateRenderTargetTextures();
                m_pythonBackground.CreateCharacterShadowTexture();
                drawable = true;
            }
        } else {
            drawable = true;
        }
    }
    // While the window is inactive or cannot draw, far-clip smoothing is suspended for 3000 ms
    // from now, and each such frame renews the pause.
    if (!IsActive() || !drawable) SkipRenderBuffering(kSkipRenderBufferingMilliseconds);
    if (!drawable) return false;

    m_pythonGraphic.GetCullingManager().Update();
    if (!CScreen::Begin()) return false;
    CScreen::ClearDepthBuffer();
    m_pythonGraphic.SetInterfaceRenderState();
    m_windowManager.Render();
    RenderMouseHandler();
    CScreen::End();
    CScreen::Show();

    const uint32_t now = m_frameClock.GetMilliseconds();
    uint32_t faces = 0;
    // The primitive count is read and reset for each frame drawn, so it covers one frame; without
    // a state manager, zero faces are reported.
    if (CStateManager* states = CStateManager::InstancePtr()) {
        faces = states->GetPrimitiveCount();
        states->ResetPrimitiveCount();
    }
    m_frameScheduler.AddFaces(faces);
    // Example: a render that started at 1000 with now at 1016 reports 16 ms and the frame's faces;
    // the far clip it answers becomes the background's first view distance.
    m_lastFarClip = m_farClip.OnFrameRendered(now, now - renderStart, faces);
    m_pythonBackground.SetViewDistanceSet(CPythonBackground::DISTANCE0, m_lastFarClip);
    return true;
}

float CPythonApplication::GetBackgroundFarClip() { return m_pythonBackground.GetFarClip(); }

// Uses a 30 degree field of view, the window manager's aspect, a near plane of 100 and the
// background's current far clip.
void CPythonApplication::SetGamePerspective() {
    CScreen::SetPerspective(kFieldOfView, m_windowManager.GetAspect(), kNearDistance, GetBackgroundFarClip());
}

void CPythonApplication::SetPickingCursorPosition() {
    POINT mouse{0, 0};
    GetMousePosition(&mouse);
    m_pythonGraphic.SetCursorPosition(mouse.x, mouse.y);
}

// Takes twelve time stamps around eleven steps, and times[0] and times[11] bound the whole update.
// The main character's position is read again after the player update, so the centre follows this
// frame's move. Example: stamps of 1000 and 1007 give a total of 7, which is over 5, so the lines
// are written when timing is on.
void CPythonApplication::UpdateGame() {
    uint32_t times[12];
    int step = 0;
    times[step++] = GetAppMilliseconds();
    SetPickingCursorPosition();
    times[step++] = GetAppMilliseconds();
    SetGamePerspective();
    m_renderTargetManager.UpdateModels();
    times[step++] = GetAppMilliseconds();
    D3DXVECTOR3 mainPosition;
    m_pythonPlayer.GetMainCharacterPosition(&mainPosition);
    times[step++] = GetAppMilliseconds();
    m_pythonBackground.Update(mainPosition.x, mainPosition.y, mainPosition.z);
    times[step++] = GetAppMilliseconds();
    m_gameEventManager.SetCenterPosition(mainPosition.x, mainPosition.y, mainPosition.z);
    m_gameEventManager.Update();
    times[step++] = GetAppMilliseconds();
    m_pythonCharacterManager.Update();
    times[step++] = GetAppMilliseconds();
    m_effectManager.UpdateSound();
    times[step++] = GetAppMilliseconds();
    m_flyingManager.Update();
    times[step++] = GetAppMilliseconds();
    POINT mouse{0, 0};
    GetMousePosition(&mouse);
    m_pythonItem.Update(mouse);
    times[step++] = GetAppMilliseconds();
    m_pythonPlayer.Update();
    times[step++] = GetAppMilliseconds();
    m_pythonPlayer.GetMainCharacterPosition(&mainPosition);
    SetCenterPosition(mainPosition.x, mainPosition.y, mainPosition.z);
    times[step++] = GetAppMilliseconds();

    if (m_performanceTime && times[11] - times[0] > kUpdateTimesThreshold) WriteUpdateTimes(times);
}

// Writes the total and the current time, then one line per step holding the difference between
// neighbouring stamps.
void CPythonApplication::WriteUpdateTimes(const uint32_t (&times)[12]) {
    os::File& file = m_updateTimesFile;
    if (!OpenTimesFile(file, "perf_game_update.txt")) return;
    FilePrintIndented(file, 0, "GU.Total %d (Time %d)\n", static_cast<int>(times[11] - times[0]),
                      static_cast<int>(GetAppMilliseconds()));
    for (int i = 0; i < 11; ++i)
        FilePrintIndented(file, 0, "%s %d\n", kUpdateTimeNames[i], static_cast<int>(times[i + 1] - times[i]));
}

// Without performance timing, the untimed sequence runs and returns. The timed sequence below
// records eighteen stamps and writes them when their total is 3 ms or more.
void CPythonApplication::RenderGame() {
    if (!m_performanceTime) {
        m_renderTargetManager.RenderBackgrounds();
        SetGamePerspective();
        m_pythonGraphic.GetCullingManager().Process();
        m_pythonCharacterManager.Deform();
        m_effectManager.Update();
        m_renderTargetManager.DeformModels();
        m_pythonBackground.RenderCharacterShadowToTexture();
        m_pythonGraphic.SetGameRenderState();
        m_pythonGraphic.PushState();
        SetPickingCursorPosition();
        m_pythonBackground.RenderSky();
        m_pythonBackground.RenderBeforeLensFlare();
        m_pythonBackground.RenderCloud();
        m_pythonBackground.BeginEnvironment();
        m_pythonBackground.Render();
        m_pythonBackground.SetCharacterDirLight();
        m_pythonCharacterManager.Render();
        m_renderTargetManager.RenderModels();
        m_pythonBackground.SetBackgroundDirLight();
        m_pythonBackground.RenderWater();
        m_pythonBackground.RenderSnow();
        m_pythonBackground.RenderEffect();
        m_pythonBackground.EndEnvironment();
        m_effectManager.Render();
        m_pythonItem.Render();
        m_flyingManager.Render();
        m_pythonBackground.BeginEnvironment();
        m_pythonBackground.RenderPCBlocker();
        m_pythonBackground.EndEnvironment();
        m_pythonBackground.RenderAfterLensFlare();
        return;
    }

    uint32_t times[18];
    int step = 0;
    times[step++] = GetAppMilliseconds();
    m_pythonCharacterManager.Deform();
    times[step++] = GetAppMilliseconds();
    m_effectManager.Update();
    times[step++] = GetAppMilliseconds();
    m_pythonBackground.RenderCharacterShadowToTexture();
    times[step++] = GetAppMilliseconds();
    m_pythonGraphic.SetGameRenderState();
    SetGamePerspective();
    times[step++] = GetAppMilliseconds();
    m_pythonGraphic.GetCullingManager().Process();
    times[step++] = GetAppMilliseconds();
    m_pythonBackground.RenderSky();
    times[step++] = GetAppMilliseconds();
    m_pythonBackground.RenderBeforeLensFlare();
    times[step++] = GetAppMilliseconds();
    m_pythonBackground.RenderCloud();
    times[step++] = GetAppMilliseconds();
    m_pythonBackground.BeginEnvironment();
    m_pythonBackground.Render();
    times[step++] = GetAppMilliseconds();
    m_pythonBackground.SetCharacterDirLight();
    m_pythonCharacterManager.Render();
    m_pythonBackground.SetBackgroundDirLight();
    times[step++] = GetAppMilliseconds();
    m_pythonBackground.RenderWater();
    m_pythonBackground.RenderSnow();
    times[step++] = GetAppMilliseconds();
    m_pythonBackground.RenderEffect();
    m_pythonBackground.EndEnvironment();
    times[step++] = GetAppMilliseconds();
    m_effectManager.Render();
    times[step++] = GetAppMilliseconds();
    m_pythonItem.Render();
    times[step++] = GetAppMilliseconds();
    m_flyingManager.Render();
    times[step++] = GetAppMilliseconds();
    m_pythonBackground.BeginEnvironment();
    m_pythonBackground.RenderPCBlocker();
    m_pythonBackground.EndEnvironment();
    times[step++] = GetAppMilliseconds();
    m_pythonBackground.RenderAfterLensFlare();
    times[step++] = GetAppMilliseconds();
    // Holding Z sets the fill mode to solid after the timed frame.
    if (IsPressed(DIK_Z)) {
        if (CStateManager* states = CStateManager::InstancePtr()) states->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }
    if (times[17] - times[0] >= kRenderTimesThreshold) WriteRenderTimes(times);
}

// Uses the same layout as the update file: the total, the current time, then seventeen step
// differences.
void CPythonApplication::WriteRenderTimes(const uint32_t (&times)[18]) {
    os::File& file = m_renderTimesFile;
    if (!OpenTimesFile(file, "perf_game_render.txt")) return;
    FilePrintIndented(file, 0, "GR.Total %d (Time %d)\n", static_cast<int>(times[17] - times[0]),
                      static_cast<int>(GetAppMilliseconds()));
    for (int i = 0; i < 17; ++i)
        FilePrintIndented(file, 0, "%s %d\n", kRenderTimeNames[i], static_cast<int>(times[i + 1] - times[i]));
}

// Closes the web page first and saves the settings and interface state early. World and resource
// objects are released before the sound and graphics device, and the window is destroyed last.
void CPythonApplication::Destroy() {
    if (WebPage_IsOpen()) WebPage_Destroy();
    CGrannyMaterial::DestroySphereMaps();
    m_windowManager.DestroyReservedWindows();
    m_pythonSystem.SaveConfig();
    m_renderTargetManager.ClearRenderTargets();
    CBaseCollisionInstance::DestroySystem();
    m_pythonSystem.SaveInterfaceStatus();
    m_pythonEventManager.Destroy();
    m_flyingManager.Destroy();
    m_pythonMiniMap.Destroy();
    m_pythonTextTail.Destroy();
    m_pythonChat.Destroy();
    m_pythonCharacterManager.Destroy();
    m_raceManager.Destroy();
    m_pythonItem.Destroy();
    m_itemManager.Destroy();
    m_pythonBackground.Destroy();
    m_effectManager.Destroy();
    m_lightManager.Destroy();
    ReleaseDefaultFont();
    DestroyDeformVertexBufferPool();
    m_pythonResource.Destroy();
    m_guildMarkDownloader.Disconnect();
    CGraphicThingInstance::DestroySystem();
    // The image-instance pool is destroyed here.
    m_soundManager.Destroy();
    m_graphicDevice.Destroy();
    CAttributeInstance::DestroySystem();
    CTextFileLoader::DestroySystem();
    DestroyCursors();
    CMSWindow::Destroy();
    // The desktop keeps no sticky-keys settings to give back.
}

// Returns the server time advanced by the milliseconds elapsed since the last sync, and unsigned
// wrap-around cancels out. Example: synced at app time 10000 with server time 500000, an app time
// of 12500 gives 12500 + 490000 = 502500.
uint32_t CPythonApplication::GetServerTime() const {
    return GetAppMilliseconds() + (m_serverTime - m_serverTimeSyncClock);
}

int64_t CPythonApplication::GetServerTimeStamp() const {
    return os::GetCalendarSeconds() + (static_cast<int64_t>(m_serverTime) - m_serverTimeSyncCalendar);
}

// Records the server time together with both the application clock and the calendar clock at this
// moment, for the two readers above.
void CPythonApplication::SetServerTime(uint32_t serverTime) {
    m_serverTimeSyncClock = GetAppMilliseconds();
    m_serverTime = serverTime;
    m_serverTimeSyncCalendar = os::GetCalendarSeconds();
}

// The stored y is negated and is negated back here: Set(10, 20, 5) stores (10, -20, 5), and this
// answers (10, 20, 5).
D3DXVECTOR3 CPythonApplication::GetCenterPosition() const {
    return D3DXVECTOR3(m_centerPosition.x, -m_centerPosition.y, m_centerPosition.z);
}

void CPythonApplication::SetCenterPosition(float x, float y, float z) { m_centerPosition = D3DXVECTOR3(x, -y, z); }

// Global coordinates are converted to the loaded map's local ones, and the height at that point
// comes from the background.
void CPythonApplication::SetGlobalCenterPosition(int32_t x, int32_t y) {
    m_pythonBackground.GlobalPositionToLocalPosition(x, y);
    const float localX = static_cast<float>(x), localY = static_cast<float>(y);
    SetCenterPosition(localX, localY, m_pythonBackground.GetHeight(localX, localY));
}

// A null address is stored as an empty string.
void CPythonApplication::SetConnectData(const char* address, int port) {
    m_connectAddress = address ? address : "";
    m_connectPort = port;
}

void CPythonApplication::GetConnectData(std::string& address, int& port) const {
    address = m_connectAddress;
    port = m_connectPort;
}

void CPythonApplication::SkipRenderBuffering(uint32_t milliseconds) {
    m_farClip.SuspendSmoothing(m_frameClock.GetMilliseconds(), milliseconds);
}

void CPythonApplication::GetMousePosition(POINT* point) { CMSWindow::GetMousePosition(point); }

void CPythonApplication::FlashApplication() { window::FlashWindow(GetWindowHandle()); }

// Logs a separator of 108 '=' characters and the abort text, then posts a quit with code 0, which
// ends Loop once it is processed.
void CPythonApplication::Abort() {
    TraceError("%s", std::string(108, '=').c_str());
    TraceError("Abort!!!!\n");
    window::PostQuitMessage(0);
}

void CPythonApplication::Exit() { window::PostQuitMessage(0); }

// Fills text from the character manager (0), the effect statistics (1), the items (2) or the text
// tails (3); any other index leaves the text untouched.
void CPythonApplication::GetInfo(int index, std::string* text) {
    switch (index) {
        case 0:
            m_pythonCharacterManager.GetInfo(text);
            break;
        case 1:
            m_effectManager.AppendStatistics(*text);
            break;
        case 2:
            m_pythonItem.GetInfo(text);
            break;
        case 3:
            m_pythonTextTail.GetInfo(text);
            break;
        default:
            break;
    }
}

// The desktop's browser shows the page in a window of its own, not over the game: the device
// keeps presenting the whole picture, so it is not switched to presenting around the page.
void CPythonApplication::ShowWebPage(const char* address, const RECT& rect) {
    // Only one page can be open: a call while one is open does nothing.
    if (WebPage_IsOpen()) return;
    if (!WebPage_Create(GetWindowHandle(), address, rect))
        TraceError("CREATE_WEBBROWSER_ERROR:%d", WebPage_GetLastError());
    // The hardware cursor is set even when the page could not be created.
    SetCursorMode(CURSOR_MODE_HARDWARE);
}

void CPythonApplication::MoveWebPage(const RECT& rect) {
    if (WebPage_IsOpen()) WebPage_Move(rect);
}

void CPythonApplication::HideWebPage() {
    if (!WebPage_IsOpen()) return;
    WebPage_Destroy();
    // The cursor goes back to the mode the settings choose.
    SetCursorMode(m_pythonSystem.IsSoftwareCursor() ? CURSOR_MODE_SOFTWARE : CURSOR_MODE_HARDWARE);
}

// These IME handlers only forward to the window manager.
void CPythonApplication::RunIMEUpdate() { m_windowManager.RunIMEUpdate(); }
void CPythonApplication::RunIMETabEvent() { m_windowManager.RunIMETabEvent(); }
void CPythonApplication::RunIMEReturnEvent() { m_windowManager.RunIMEReturnEvent(); }
void CPythonApplication::RunIMEChangeCodePage() { m_windowManager.RunChangeCodePage(); }
void CPythonApplication::RunIMEOpenCandidateList() { m_windowManager.RunOpenCandidate(); }
void CPythonApplication::RunIMECloseCandidateList() { m_windowManager.RunCloseCandidate(); }
void CPythonApplication::RunIMEOpenReadingWnd() { m_windowManager.RunOpenReading(); }
void CPythonApplication::RunIMECloseReadingWnd() { m_windowManager.RunCloseReading(); }
