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

// The desktop's own cursor shapes: the program carries no cursor images of its own.
enum class SystemCursor : uint8_t { Arrow, Crosshair, Hand, No, SizeAll, SizeWE, SizeNS, SizeNWSE };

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

    // Minimises the window (the desktop reports it as usual).
    virtual void Minimize(HWND window) = 0;
    // Draws the user's attention to the window until it gets the focus.
    virtual void Flash(HWND window) = 0;
    // The window covers the display in that mode (true), or leaves full screen for the
    // desktop's own mode (mode null). False when the display refuses the mode.
    virtual bool SetFullscreen(HWND window, const DisplayMode* mode) = 0;

    // A cursor of the desktop's shape; null on failure (LastError says why). A display that
    // shows no pointer at all still gives a cursor, which then shows nothing.
    virtual HCURSOR CreateCursor(SystemCursor shape) = 0;
    virtual void DestroyCursor(HCURSOR cursor) = 0;
    // The cursor over the program's windows; null hides the pointer there.
    virtual void ShowCursor(HCURSOR cursor) = 0;
    // Keeps the mouse reported to the program while a button is held outside its windows.
    virtual void CaptureMouse(bool capture) = 0;
    // Moves the pointer to a client position of the window.
    virtual void WarpCursor(HWND window, int x, int y) = 0;

    // The desktop's input method: its own windows (candidates, reading) open near this
    // rectangle of the client area; ClearComposition drops the text being composed.
    virtual void SetTextInputRect(HWND window, const RECT& rect) = 0;
    virtual void ClearComposition() = 0;
    // The clipboard's text in UTF-8; false when it holds none.
    virtual bool GetClipboardText(std::string* utf8) = 0;

    // The next event, false when none waits.
    virtual bool PollEvent(InputEvent* event) = 0;
    // Waits for the next event; false when none can come any more (or on an error).
    virtual bool WaitEvent(InputEvent* event) = 0;

    // kScancodeCount bytes indexed by SDL scancode, non-zero while the key is down.
    virtual const uint8_t* GetKeyState() = 0;
    // The mod:: bits of the modifier keys held and the toggles that are on.
    virtual uint16_t GetModifierState() = 0;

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
