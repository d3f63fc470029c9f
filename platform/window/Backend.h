#pragma once
// The contract a window backend fulfils: native windows, the event source, the key state
// and the display. The SDL2 backend is the real one; FakeBackend is driven by tests.
// Backends only report: every rule about messages lives above them, in the window layer.
// All calls come from the main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/WinTypes.h"
#include "platform/window/Event.h"

namespace window {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 16 or 32
    int refreshRate = 0;   // Hz, 0 when unknown
    bool operator==(const DisplayMode&) const = default;
};

class Backend {
public:
    virtual ~Backend() = default;

    // A hidden window with a 1x1 client area; null on failure (LastError says why).
    virtual HWND CreateWindow(const std::string& titleUtf8, DWORD style) = 0;
    virtual void DestroyWindow(HWND window) = 0;
    virtual void SetTitle(HWND window, const std::string& titleUtf8) = 0;
    virtual void SetClientSize(HWND window, int width, int height) = 0;
    // Places the window's outer frame at a screen position.
    virtual void SetPosition(HWND window, int x, int y) = 0;
    virtual void Show(HWND window, bool show) = 0;
    virtual SIZE GetClientSize(HWND window) = 0;
    // The cursor in the window's client coordinates (outside the window too); false when
    // the position cannot be read.
    virtual bool GetCursorPosition(HWND window, POINT* position) = 0;

    // The next event, false when none waits.
    virtual bool PollEvent(InputEvent* event) = 0;
    // Waits for the next event; false when none can come any more (or on an error).
    virtual bool WaitEvent(InputEvent* event) = 0;

    // kScancodeCount bytes indexed by SDL scancode, non-zero while the key is down.
    virtual const uint8_t* GetKeyState() = 0;

    virtual DisplayMode GetDesktopMode() = 0;
    // Every mode the display reports.
    virtual std::vector<DisplayMode> GetDisplayModes() = 0;
    // The desktop area windows may cover (without panels and task bars).
    virtual RECT GetUsableArea() = 0;

    const std::string& LastError() const { return m_lastError; }

protected:
    std::string m_lastError;
};

}  // namespace window
