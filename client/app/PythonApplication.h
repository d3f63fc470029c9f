#pragma once
// The one application object of the client. It owns the managers of the program as members,
// makes the window and the graphics device when the scripts ask for them, runs the message loop
// and the fixed-step frames, adapts the far clip to the render speed, routes window messages,
// keys and the mouse to the window manager and the camera, keeps the cursors, and drives the
// camera. Made by the client's run before the interpreter starts; destroyed after it ended.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>

#include "client/app/FrameScheduler.h"
#include "client/app/MovieMan.h"
#include "client/base/PythonSystem.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "client/character/PythonTextTail.h"
#include "client/features/GuildMarkManager.h"
#include "client/features/ModelPreviewManager.h"
#include "client/features/PythonChat.h"
#include "client/features/PythonEventManager.h"
#include "client/features/PythonExchange.h"
#include "client/features/PythonGuild.h"
#include "client/features/PythonMessenger.h"
#include "client/features/PythonMiniMap.h"
#include "client/features/PythonQuest.h"
#include "client/features/PythonSafeBox.h"
#include "client/features/PythonShop.h"
#include "client/features/PythonWhisper.h"
#include "client/player/PythonItem.h"
#include "client/player/PythonNonPlayer.h"
#include "client/player/PythonPlayer.h"
#include "client/player/PythonSash.h"
#include "client/player/PythonSkill.h"
#include "client/player/PythonSkillPet.h"
#include "client/protocol/AccountConnector.h"
#include "client/protocol/GuildMarkDownloader.h"
#include "client/protocol/GuildMarkUploader.h"
#include "client/protocol/PythonNetworkStream.h"
#include "client/protocol/ServerStateChecker.h"
#include "engine/base/NetworkDevice.h"
#include "engine/base/Timer.h"
#include "engine/effect/EffectManager.h"
#include "engine/graphics/GraphicDevice.h"
#include "engine/graphics/InputKeyboard.h"
#include "engine/graphics/LightManager.h"
#include "engine/graphics/MSApplication.h"
#include "engine/script/AbstractApplication.h"
#include "engine/script/ScriptObject.h"
#include "engine/sound/SoundManager.h"
#include "engine/ui/PythonGraphic.h"
#include "engine/ui/PythonIME.h"
#include "engine/ui/PythonResource.h"
#include "engine/ui/WindowManager.h"
#include "platform/d3d8/D3DX8Math.h"
#include "platform/os/File.h"
#include "world/actor/FlyingManager.h"
#include "world/actor/GameEventManager.h"
#include "world/actor/ItemManager.h"
#include "world/actor/RaceManager.h"

class CCamera;

// What the graphics device's result bits mean to the application.
struct SDeviceCreateResult {
    bool succeeded = false;
    const char* errorText = nullptr;  // the script's RuntimeError
    const char* logLine = nullptr;    // the error log's line
    bool lowestDetail = false;        // every model draws at its lowest level of detail
};
SDeviceCreateResult InterpretDeviceCreateResult(uint32_t result);

class CPythonApplication : public CMSApplication, public CInputKeyboard, public IAbstractApplication {
public:
    enum ECursorMode { CURSOR_MODE_HARDWARE, CURSOR_MODE_SOFTWARE };
    enum ECursorShape {
        CURSOR_SHAPE_NORMAL,
        CURSOR_SHAPE_ATTACK,
        CURSOR_SHAPE_TARGET,
        CURSOR_SHAPE_TALK,
        CURSOR_SHAPE_CANT_GO,
        CURSOR_SHAPE_PICK,
        CURSOR_SHAPE_DOOR,
        CURSOR_SHAPE_CHAIR,
        CURSOR_SHAPE_MAGIC,
        CURSOR_SHAPE_BUY,
        CURSOR_SHAPE_SELL,
        CURSOR_SHAPE_CAMERA_ROTATE,
        CURSOR_SHAPE_HSIZE,
        CURSOR_SHAPE_VSIZE,
        CURSOR_SHAPE_HVSIZE,
        CURSOR_SHAPE_MAX_NUM,
    };
    enum ECameraDirection { CAMERA_TO_NEGATIVE = -1, CAMERA_STOP = 0, CAMERA_TO_POSITIVE = 1 };
    enum ECameraMode { CAMERA_MODE_DEFAULT, CAMERA_MODE_EVENT, CAMERA_MODE_BLEND };
    static constexpr uint8_t kDefaultCamera = 1;
    static constexpr uint8_t kEventCamera = 101;
    static constexpr uint32_t kDoubleClickMilliseconds = 300;
    static constexpr int kDoubleClickDistance = 5;

    CPythonApplication();
    ~CPythonApplication() override;
    // The application while it lives.
    static CPythonApplication* InstancePtr() { return ms_instance; }

    // Window, cursors, device, keyboard and network, as the settings say (the windowed argument
    // is not consulted). False after a failure, with a script RuntimeError for every failure
    // but the keyboard's.
    bool Create(const char* title, int width, int height, bool windowed);
    bool CreateDevice(int width, int height, bool windowed, int bitsPerPixel, int refreshRate);
    // Waiting messages first, otherwise one frame; until the quit message.
    void Loop();
    bool Process();
    void UpdateGame();
    void RenderGame();
    void Destroy();

    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    uint32_t GetServerTime() const;
    int64_t GetServerTimeStamp() const override;
    void SetConnectData(const char* address, int port);
    void GetConnectData(std::string& address, int& port) const;
    void SetMouseHandler(ScriptHandler handler) { m_mouseHandler.Set(handler); }
    void SetFrameSkip(bool allowed) { m_frameScheduler.SetFrameSkip(allowed); }
    // -1 gives the far clip back to the render speed.
    void SetForceSightRange(float farClip) { m_farClip.SetForcedFarClip(farClip); }
    void SetMinFog(float farClip) { m_farClip.SetMinimumFarClip(farClip); }
    void SetFPS(int framesPerSecond) { m_framesPerSecond = framesPerSecond; }
    void EnablePerformanceTime(bool on) { m_performanceTime = on; }
    bool IsPerformanceTimeEnabled() const { return m_performanceTime; }
    void FlashApplication();
    void Abort();
    void Exit();
    // Appends the statistics text of the character manager (0), the effect manager (1), the
    // ground items (2) or the text tails (3); nothing for another index.
    void GetInfo(int index, std::string* text);

    // The web page the scripts open: one at a time; the hardware cursor while it is shown, the
    // settings' cursor again after.
    void ShowWebPage(const char* address, const RECT& rect);
    void MoveWebPage(const RECT& rect);
    void HideWebPage();

    // Timing of the frames.
    uint32_t GetUpdateFPS() const { return m_frameScheduler.GetUpdateFPS(); }
    uint32_t GetRenderFPS() const { return m_frameScheduler.GetRenderFPS(); }
    uint32_t GetLoad() const { return m_frameScheduler.GetLoad(); }
    uint32_t GetFaceCount() const { return m_frameScheduler.GetFaceCount(); }
    uint32_t GetUpdateTime() const { return m_frameScheduler.GetUpdateTime(); }
    float GetAverageRenderTime() const { return m_farClip.GetAverageRenderTime(); }
    uint32_t GetRenderTime() const { return m_farClip.GetRenderTime(); }
    float GetFaceSpeed() const { return m_farClip.GetFaceSpeed(); }
    float GetFarClip() const { return m_lastFarClip; }
    bool IsMinimized() const { return m_isMinimized; }
    bool IsWindowed() const { return m_isWindowed; }
    bool IsDesktopMode() const { return m_isDesktopMode; }

    // Window messages, the mouse and the script mouse handler.
    LRESULT WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(int x, int y);
    void UpdateMouseHandler();
    void RenderMouseHandler();
    void SetCapture();
    void ReleaseCapture();
    int GetCaptureCount() const { return m_captureCount; }

    // Cursors: the desktop's shapes in hardware mode; in software mode the scripts draw them.
    bool CreateCursors();
    void DestroyCursors();
    // False in hardware mode for a number without a shape (nothing changes then).
    bool SetCursorNum(int number) override;
    int GetCursorNum() const { return m_cursorNumber; }
    void SetCursorVisible(bool visible, bool liar = false) override;
    bool IsCursorVisible() const { return m_isCursorVisible; }
    bool IsLiarCursorOn() const { return m_isLiarCursorOn; }
    int GetCursorMode() const override { return m_cursorMode; }
    void SetCursorMode(int software);

    // Full screen: the display in the requested mode while the client is active.
    void ChangeDisplayMode(int width, int height, int bitsPerPixel);
    void RestoreDisplayMode(HWND hWnd, int width, int height);

    // The camera.
    void UpdateCamera();
    void UpdateCameraProcedure();
    bool IsCameraLocked() const;
    bool RotateCamera(int direction);
    bool PitchCamera(int direction);
    bool ZoomCamera(int direction);
    bool MovieRotateCamera(int direction);
    bool MoviePitchCamera(int direction);
    bool MovieZoomCamera(int direction);
    void MovieResetCamera();
    void SetCamera(float distance, float pitch, float rotation, float targetHeight);
    // (distance, pitch, rotation, target z); false without a camera.
    bool GetCamera(float* distance, float* pitch, float* rotation, float* targetZ) const;
    void SetCameraSpeed(int percent);
    void EnableSpecialCameraMode() { m_isSpecialCameraMode = true; }
    int GetCameraMode() const { return m_cameraMode; }
    void ApplyCameraSetting(const SCameraSetting& setting);
    void GetCameraSetting(SCameraSetting* setting) const;
    // What the event camera was last set to.
    const SCameraSetting& GetEventCameraSetting() const { return m_eventCameraSetting; }
    // Nothing is written when the file cannot be made.
    void SaveCameraSetting(const char* fileName) const;
    // Through the packs; false (camera unchanged) for a missing file or malformed keys.
    bool LoadCameraSetting(const char* fileName);

    // IAbstractApplication
    void GetMousePosition(POINT* point) override;
    float GetGlobalTime() override { return m_globalTime; }
    float GetGlobalElapsedTime() override { return m_globalElapsedTime; }
    void SkipRenderBuffering(uint32_t milliseconds) override;
    void SetServerTime(uint32_t serverTime) override;
    void SetCenterPosition(float x, float y, float z) override;
    // A global position: the centre on the map there, at the map's height.
    void SetGlobalCenterPosition(int32_t x, int32_t y);
    // In the scripts' convention (y negated).
    D3DXVECTOR3 GetCenterPosition() const override;
    void SetEventCamera(const SCameraSetting& setting) override;
    void BlendEventCamera(const SCameraSetting& setting, float seconds) override;
    void SetDefaultCamera() override;
    void RunIMEUpdate() override;
    void RunIMETabEvent() override;
    void RunIMEReturnEvent() override;
    void RunIMEChangeCodePage() override;
    void RunIMEOpenCandidateList() override;
    void RunIMECloseCandidateList() override;
    void RunIMEOpenReadingWnd() override;
    void RunIMECloseReadingWnd() override;

protected:
    void OnKeyDown(int key) override;
    void OnKeyUp(int key) override;

private:
    // The frame's steps, handed to the scheduler.
    class CFrameSteps final : public IFrameSteps {
    public:
        explicit CFrameSteps(CPythonApplication& application) : m_application(application) {}
        uint32_t AdvanceClock() override;
        void Update() override;
        void Jump(uint32_t milliseconds) override;
        bool Render() override;

    private:
        CPythonApplication& m_application;
    };

    void UpdateFrame();
    bool RenderFrame();
    void OnLeftButtonDown(int x, int y);
    void OnActivate(bool active);
    // What the pointer over the window shows: the current shape while shown in hardware mode.
    void ApplyCursor();
    void ResizeBackBuffer();
    // Whether the map manager has a map ready (camera drag and collision need one).
    bool IsMapReady() const;
    // The far clip of the background's selected view distance.
    float GetBackgroundFarClip();
    void SetGamePerspective();
    // The mouse position as the script graphics' picking cursor.
    void SetPickingCursorPosition();
    void WriteUpdateTimes(const uint32_t (&times)[12]);
    void WriteRenderTimes(const uint32_t (&times)[18]);

    static inline CPythonApplication* ms_instance = nullptr;

    // Members in the order they are made.
    CTimer m_timer;
    CLightManager m_lightManager;
    CSoundManager m_soundManager;
    CFlyingManager m_flyingManager;
    CRaceManager m_raceManager;
    CGameEventManager m_gameEventManager;
    CItemManager m_itemManager;
    CMovieMan m_movieMan;
    UI::CWindowManager m_windowManager;
    CEffectManager m_effectManager;
    CPythonCharacterManager m_pythonCharacterManager;
    CServerStateChecker m_serverStateChecker;
    // The script graphics, the application's screen; they hold the culling manager.
    CPythonGraphic m_pythonGraphic;
    CPythonNetworkStream m_pythonNetworkStream;
    CPythonPlayer m_pythonPlayer;
    CPythonIME m_pythonIME;
    CPythonItem m_pythonItem;
    CPythonShop m_pythonShop;
    CPythonExchange m_pythonExchange;
    CPythonChat m_pythonChat;
    CPythonTextTail m_pythonTextTail;
    CPythonNonPlayer m_pythonNonPlayer;
    CPythonMiniMap m_pythonMiniMap;
    CPythonEventManager m_pythonEventManager;
    CPythonBackground m_pythonBackground;
    CPythonSkill m_pythonSkill;
    CPythonSkillPet m_pythonSkillPet;
    CPythonResource m_pythonResource;  // holds the resource manager
    CPythonQuest m_pythonQuest;
    CPythonMessenger m_pythonMessenger;
    CPythonWhisper m_pythonWhisper;
    CPythonSash m_pythonSash;
    CPythonSafeBox m_pythonSafeBox;
    CPythonGuild m_pythonGuild;
    CPythonChangeLook m_pythonChangeLook;
    CGuildMarkManager m_guildMarkManager;
    CGuildMarkDownloader m_guildMarkDownloader;
    CGuildMarkUploader m_guildMarkUploader;
    CAccountConnector m_accountConnector;
    CGraphicDevice m_graphicDevice;
    CNetworkDevice m_networkDevice;
    CPythonSystem m_pythonSystem;
    CModelPreviewManager m_renderTargetManager;

    CApplicationFrameClock m_frameClock;
    CFrameScheduler m_frameScheduler{m_frameClock};
    CFarClipController m_farClip;
    CFrameSteps m_frameSteps{*this};
    float m_lastFarClip = CFarClipController::kFullFarClip;

    CScriptHandlerObject m_mouseHandler;
    D3DXVECTOR3 m_centerPosition{0.0f, 0.0f, 0.0f};  // world (y negated against the scripts)
    int m_framesPerSecond = 60;
    int m_width = 800;
    int m_height = 600;

    uint32_t m_serverTimeSyncClock = 0;
    uint32_t m_serverTime = 0;
    int64_t m_serverTimeSyncCalendar = 0;

    float m_globalTime = 0.0f;
    float m_globalElapsedTime = 0.0f;

    bool m_isWindowed = false;
    bool m_isDesktopMode = false;
    bool m_isMinimized = true;

    std::string m_connectAddress;
    int m_connectPort = 0;

    bool m_performanceTime = false;
    os::File m_updateTimesFile;
    os::File m_renderTimesFile;

    // Cursors.
    std::map<int, HCURSOR> m_cursors;
    int m_cursorNumber = CURSOR_SHAPE_NORMAL;
    int m_storableCursorNumber = CURSOR_SHAPE_NORMAL;
    HCURSOR m_currentCursor = nullptr;
    bool m_isCursorVisible = true;
    bool m_isLiarCursorOn = false;
    int m_cursorMode = CURSOR_MODE_HARDWARE;

    // Mouse buttons.
    bool m_hasLeftPress = false;  // a press a second one may pair with
    uint32_t m_lastLeftPressTime = 0;
    int m_lastLeftPressX = 0;
    int m_lastLeftPressY = 0;
    int m_captureCount = 0;

    // Camera.
    int m_cameraMode = CAMERA_MODE_DEFAULT;
    float m_blendStart = 0.0f;
    float m_blendDuration = 0.0f;
    SCameraSetting m_defaultCameraSetting;
    SCameraSetting m_eventCameraSetting;
    SCameraSetting m_blendTargetSetting;
    float m_rotateVelocity = 0.0f;
    float m_pitchVelocity = 0.0f;
    float m_zoomVelocity = 0.0f;
    float m_rotateSpeed = 1.5f;
    float m_pitchSpeed = 1.5f;
    float m_zoomSpeed = 0.05f;
    float m_movieVertical = 0.0f;
    float m_movieFront = 0.0f;
    float m_movieCross = 0.0f;
    float m_movieVerticalStep = 0.0f;
    float m_movieFrontStep = 0.0f;
    float m_movieCrossStep = 0.0f;
    bool m_isSpecialCameraMode = false;
};

// The current camera's drag and zoom step of a frame: turns by the drag velocities, zooms within
// 200 to the maximum distance, damps the velocities, and sets the target height from the
// distance; with the camera's terrain collision on, the background's ground holds the eye.
void ProcessDragAndZoom(CCamera& camera, CPythonBackground* background = nullptr);
// Keeps the eye above the background's terrain: the first probe ray checks the ground behind
// and below the eye, the second the line from the eye to the target.
void ProcessTerrainCollision(CCamera& camera, CPythonBackground& background);
