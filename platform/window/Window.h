#pragma once
// Windows, window classes and the message queue, in place of the system's window manager.
// Keeps: classes registered by name with one procedure each, a user-data slot per window,
//   client-area sizing, the original message numbers and WPARAM/LPARAM layouts, a queue that
//   can be peeked, key messages that TranslateMessage turns into characters, and a posted quit
//   that comes after every message queued before it.
//   The mouse capture of one window, a cursor display counter, and the desktop's own cursor
//   shapes; full-screen display modes bound to a window.
// Does not keep: child windows, menus, non-client and creation messages, messages between
//   threads, WM_SETCURSOR (the cursor set stays set over the program's windows),
//   WM_INPUTLANGCHANGE and WM_IME_NOTIFY (the desktop reports no keyboard layouts or candidate
//   lists), cursors made from program resources.
// The close button and the desktop's quit request both arrive as WM_CLOSE, never as a quit.
// When a window is first shown it gets WM_SIZE (restored) and WM_ACTIVATEAPP (1), since a
// desktop without a window manager may never report focus. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/WinTypes.h"
#include "platform/window/Backend.h"
#include "platform/window/Messages.h"

namespace window {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
    HWND hwnd = nullptr;  // null for messages to the thread (WM_QUIT)
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;        // milliseconds of the platform clock when the message was queued
    WPARAM character = 0;  // the character TranslateMessage makes of this key message, 0: none
};

// The composition of the last IME message taken from the queue (UTF-8; positions in characters).
struct ImeText {
    std::string composition;
    int32_t cursor = 0;
    int32_t targetStart = 0;  // the clause being converted
    int32_t targetLength = 0;
    std::string result;  // the text committed by a WM_IME_COMPOSITION with GCS_RESULTSTR
};

struct ScreenMetrics {
    int width = 0;  // the desktop's size
    int height = 0;
    int workWidth = 0;  // the area a window may cover
    int workHeight = 0;
};

// Backend. The first call that needs one makes the SDL backend (Initialize does it at once);
// tests install their own with SetBackend. Shutdown destroys every window, empties the queue
// and drops the backend; registered classes stay.
bool Initialize();
void SetBackend(std::unique_ptr<Backend> backend);
void Shutdown();
// Why the last call that failed did so.
const std::string& GetLastError();

// Classes. False for an empty name, a null procedure or a name already registered.
bool RegisterClass(const std::string& name, WNDPROC procedure);

// Windows. Created hidden with a 1x1 client area; null when the class is unknown or the
// backend fails. A handle of the SDL backend is the SDL window itself, so it serves as the
// owner of a message box (os::ShowMessageBox).
HWND CreateWindow(const std::string& className, const std::string& titleUtf8, DWORD style);
// Sends WM_DESTROY to the window's procedure, then destroys it and drops its queued messages.
void DestroyWindow(HWND window);
bool IsWindow(HWND window);
void SetWindowUserData(HWND window, intptr_t value);
intptr_t GetWindowUserData(HWND window);
void SetClientSize(HWND window, int width, int height);
// Moves the window's outer frame to a screen position.
void SetWindowPosition(HWND window, int x, int y);
void ShowWindow(HWND window, bool show);
void SetWindowTitle(HWND window, const std::string& titleUtf8);
bool GetClientRect(HWND window, RECT* rect);
bool GetCursorClientPosition(HWND window, POINT* position);
// The window is the one the desktop gives keyboard input (as its WM_ACTIVATEAPP said last).
bool IsForeground(HWND window);

// Mouse capture: while a window holds it, the mouse stays reported to it outside its area.
// One window at a time; destroying the window releases it.
void SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();

// Cursors. The pointer over the program's windows shows the cursor last set while the display
// counter is 0 or more. Until the program sets a cursor or moves the counter, the desktop's
// own pointer stays as it is.
// Null when the desktop cannot make the shape.
HCURSOR LoadCursor(SystemCursor shape);
void DestroyCursor(HCURSOR cursor);
// Null shows no pointer over the program's windows. Answers the cursor set before.
HCURSOR SetCursor(HCURSOR cursor);
// Raises (show) or lowers the display counter by one and answers it.
int ShowCursor(bool show);
// Puts the pointer at a client position of the window; false for a window that does not exist.
bool SetCursorClientPosition(HWND window, int x, int y);
// The Scroll Lock toggle is on.
bool IsScrollLockOn();

// Display modes of a full-screen program: the window covers the display in the mode (false
// when the display refuses it), until RestoreDisplayMode gives the desktop its own mode back.
bool ChangeDisplayMode(HWND window, const DisplayMode& mode);
void RestoreDisplayMode(HWND window);
void MinimizeWindow(HWND window);
// Flashes the window's caption and task entry until it comes to the foreground.
void FlashWindow(HWND window);

// Message queue.
// With remove false the message stays queued. False when nothing waits.
bool PeekMessage(MSG* message, bool remove);
// Waits for a message: 1 with one, 0 for WM_QUIT, -1 when none can come.
int GetMessage(MSG* message);
// Queues the character of a key message (WM_CHAR next in the queue); false when it has none.
bool TranslateMessage(const MSG& message);
// Calls the procedure of the message's window; 0 when it has none.
LRESULT DispatchMessage(const MSG& message);
// The default handling: WM_CLOSE destroys the window, as on the original desktop; every
// message answers 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues WM_QUIT with the exit code after everything the window system reported so far.
void PostQuitMessage(int exitCode);
// Takes in what the window system reported so far, then drops the window's keyboard and mouse
// messages (keys, characters, text composition, buttons and the wheel); others stay queued.
void RemoveInputMessages(HWND window);

// Characters and compositions are delivered in this code page (WM_CHAR carries one byte of
// it; text that needs more bytes per character arrives as an IME result). Default 1252.
void SetInputCodePage(uint32_t codePage);
uint32_t GetInputCodePage();
const ImeText& GetImeText();
// Drops the composition in progress: the input method forgets it, and a window that was
// composing gets WM_IME_ENDCOMPOSITION.
void CancelComposition(HWND window);
// The input method opens its own windows (candidates) near this rectangle of the client area.
void SetImeRect(HWND window, const RECT& rect);
// The clipboard's text in the input code page; false when it holds none.
bool GetClipboardText(std::string* text);

// Screen and display modes.
ScreenMetrics GetScreenMetrics();
DisplayMode GetDesktopMode();
// The display's modes plus a standard list at 32 and 16 bits (a virtual screen reports only
// its own mode), sorted by width, height, bits and refresh rate, without duplicates.
std::vector<DisplayMode> GetDisplayModes();

}  // namespace window
