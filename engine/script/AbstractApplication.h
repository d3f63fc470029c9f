#pragma once
// The application object as the lower layers see it: the front end implements it, and the
// layers below reach the mouse, the clocks, the camera and the editor events through the
// singleton.
#include <cstdint>

#include "engine/base/Singleton.h"
#include "platform/d3d8/D3DX8Math.h"
#include "platform/os/WinTypes.h"

// A camera placement: what the camera looks at, how far it is moved from there, and its angles
// (degrees) and distance. A new record is all zeros.
struct SCameraSetting {
    float centerX = 0.0f;
    float centerY = 0.0f;
    float centerZ = 0.0f;
    float vertical = 0.0f;  // offsets
    float front = 0.0f;
    float cross = 0.0f;
    float rotation = 0.0f;
    float pitch = 0.0f;
    float distance = 0.0f;
    bool operator==(const SCameraSetting&) const = default;
};

class IAbstractApplication : public TAbstractSingleton<IAbstractApplication> {
public:
    // The cursor in client pixels.
    virtual void GetMousePosition(POINT* point) = 0;
    // The application window's client size: 800 x 600 until the window is made.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The game clock and its last step, in seconds.
    virtual float GetGlobalTime() = 0;
    virtual float GetGlobalElapsedTime() = 0;
    // The far clip keeps its value for that long instead of following the render time.
    virtual void SkipRenderBuffering(uint32_t milliseconds) = 0;
    virtual void SetServerTime(uint32_t serverTime) = 0;
    // Calendar seconds on the server's clock, as status end times count them.
    virtual int64_t GetServerTimeStamp() const = 0;
    // The point the default camera follows, in the scripts' convention (y negated).
    virtual void SetCenterPosition(float x, float y, float z) = 0;
    virtual D3DXVECTOR3 GetCenterPosition() const = 0;
    virtual void SetEventCamera(const SCameraSetting& setting) = 0;
    virtual void BlendEventCamera(const SCameraSetting& setting, float seconds) = 0;
    virtual void SetDefaultCamera() = 0;

    // The mouse cursor: its shape number (false when the hardware cursor has no such shape),
    // whether the scripts draw it (1) or the desktop does (0), and whether it shows.
    virtual bool SetCursorNum(int number) = 0;
    virtual int GetCursorMode() const = 0;
    virtual void SetCursorVisible(bool visible, bool liar = false) = 0;

    // Each forwards the editor event to the window manager.
    virtual void RunIMEUpdate() = 0;
    virtual void RunIMETabEvent() = 0;
    virtual void RunIMEReturnEvent() = 0;
    virtual void RunIMEChangeCodePage() = 0;
    virtual void RunIMEOpenCandidateList() = 0;
    virtual void RunIMECloseCandidateList() = 0;
    virtual void RunIMEOpenReadingWnd() = 0;
    virtual void RunIMECloseReadingWnd() = 0;
};
