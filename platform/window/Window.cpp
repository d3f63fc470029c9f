/*
 * Keeps the window layer's single shared State and carries out the public window, class, cursor,
 * capture and display-mode calls over whichever Backend is installed. Most calls first look the
 * handle up in the window map and do nothing, or answer false, 0 or null, for a handle not found
 * there, then forward to the backend. Calls that may be the first to need a backend go through
 * RequireBackend, which makes the SDL one lazily. Failures leave their reason in lastError for
 * GetLastError. Registered classes outlive Shutdown; windows, cursors, capture, the queue and the
 * IME text do not.
 */
#include "platform/window/Window.h"

#include <algorithm>

#include "platform/window/SdlBackend.h"
#include "platform/window/WindowState.h"

namespace window {
namespace detail {

// A function-local static is built on first call, so every file of the layer shares one State and
// no file depends on the order of static initialization.
State& GetState() {
    static State state;
    return state;
}

// Never creates a backend. Windows enter the map only after a backend made them, and Shutdown
// clears them with the backend, so a call that passed IsWindow has a backend to use.
Backend* CurrentBackend() { return GetState().backend.get(); }

// Pointers into an unordered_map survive later insertions and rehashing, so a record held across a
// procedure call stays valid unless that window's own entry is erased.
WindowRecord* FindWindow(HWND window) {
    auto& windows = GetState().windows;
    const auto found = windows.find(window);
    return found == windows.end() ? nullptr : &found->second;
}

}  // namespace detail

using detail::GetState;

namespace {

// The backend, made on first use.
Backend* RequireBackend() {
    auto& state = GetState();
    // When SDL cannot start, the backend stays null with the reason in lastError, and the next
    // call that needs a backend tries again.
    if (!state.backend) {
        state.backend = CreateSdlBackend(&state.lastError);
    }
    return state.backend.get();
}

// Only records the reason; each caller still returns its own failure value.
void Fail(std::string why) { GetState().lastError = std::move(why); }

// Every resolution the engine may be asked for, whatever the display reports.
constexpr DisplayMode kStandardModes[] = {
    {640, 480, 32, 60},  {800, 600, 32, 60},   {1024, 768, 32, 60},
    {1280, 720, 32, 60}, {1280, 1024, 32, 60}, {1920, 1080, 32, 60},
};

}  // namespace

bool Initialize() { return RequireBackend() != nullptr; }

// Shutdown runs first so the old backend destroys its own windows and cursors before it is
// replaced.
void SetBackend(std::unique_ptr<Backend> backend) {
    Shutdown();
    GetState().backend = std::move(backend);
}

void Shutdown() {
    auto& state = GetState();
    // The window system goes away as a whole: no procedure hears of it.
    for (const auto& entry : state.windows) state.backend->DestroyWindow(entry.first);
    for (HCURSOR cursor : state.cursor.loaded) state.backend->DestroyCursor(cursor);
    // Resetting the cursor state also clears displayCount and controlled, so under the next
    // backend the desktop's pointer is left alone until the program sets a cursor or moves the
    // counter.
    state.cursor = detail::CursorState{};
    state.capture = nullptr;
    state.windows.clear();
    state.queue.clear();
    state.ime = ImeText{};
    // The backend goes last, after every window and cursor it made has been destroyed through it.
    state.backend.reset();
}

const std::string& GetLastError() { return GetState().lastError; }

bool RegisterClass(const std::string& name, WNDPROC procedure) {
    if (name.empty() || !procedure) {
        Fail("RegisterClass: empty name or no procedure");
        return false;
    }
    // emplace never overwrites: a second registration of a name fails and the first procedure
    // stays.
    if (!GetState().classes.emplace(name, procedure).second) {
        Fail("RegisterClass: class already registered [" + name + "]");
        return false;
    }
    return true;
}

HWND CreateWindow(const std::string& className, const std::string& titleUtf8, DWORD style) {
    auto& state = GetState();
    // The class is checked before any backend is needed, so an unknown class fails without
    // starting SDL.
    const auto found = state.classes.find(className);
    if (found == state.classes.end()) {
        Fail("CreateWindow: unknown class [" + className + "]");
        return nullptr;
    }
    Backend* backend = RequireBackend();
    if (!backend) return nullptr;
    HWND window = backend->CreateWindow(titleUtf8, style);
    if (!window) {
        Fail("CreateWindow: " + backend->LastError());
        return nullptr;
    }
    detail::WindowRecord record;
    record.procedure = found->second;
    // Pre-increment: the first window gets serial 1, so 0 never names a created window.
    record.serial = ++state.windowsMade;
    state.windows[window] = record;
    return window;
}

void DestroyWindow(HWND window) {
    detail::WindowRecord* record = detail::FindWindow(window);
    // The destroying flag stops re-entry: a procedure that destroys its own window while handling
    // WM_DESTROY returns here at once.
    if (!record || record->destroying) return;
    record->destroying = true;
    // The procedure runs while the record still exists, so during WM_DESTROY IsWindow is true and
    // the user data can still be read.
    record->procedure(window, WM_DESTROY, 0, 0);
    GetState().windows.erase(window);
    if (GetState().capture == window) ReleaseCapture();
    detail::DropMessagesOf(window);
    // The backend may already be gone during teardown, hence the null check.
    if (Backend* backend = detail::CurrentBackend()) backend->DestroyWindow(window);
}

bool IsWindow(HWND window) { return detail::FindWindow(window) != nullptr; }

void SetWindowUserData(HWND window, intptr_t value) {
    if (detail::WindowRecord* record = detail::FindWindow(window)) record->userData = value;
}

intptr_t GetWindowUserData(HWND window) {
    const detail::WindowRecord* record = detail::FindWindow(window);
    return record ? record->userData : 0;
}

void SetClientSize(HWND window, int width, int height) {
    if (!IsWindow(window)) return;
    // The desktop refuses empty windows; a zero size keeps one pixel.
    detail::CurrentBackend()->SetClientSize(window, std::max(width, 1), std::max(height, 1));
}

void SetWindowPosition(HWND window, int x, int y) {
    if (IsWindow(window)) detail::CurrentBackend()->SetPosition(window, x, y);
}

void ShowWindow(HWND window, bool show) {
    detail::WindowRecord* record = detail::FindWindow(window);
    if (!record) return;
    Backend* backend = detail::CurrentBackend();
    // What the backend reported before this call comes first.
    detail::PumpEvents();
    backend->Show(window, show);
    // The backend is told every time; messages follow only a change. First show: WM_SIZE with
    // SIZE_RESTORED and the client size, then activation; hide: deactivation; a later show:
    // activation only.
    if (record->visible == show) return;
    record->visible = show;
    // Showing a window activates it, hiding it deactivates it; the first showing also
    // reports its size.
    if (show && !record->shownOnce) {
        record->shownOnce = true;
        detail::ReportSize(window, *record, SIZE_RESTORED, backend->GetClientSize(window));
    }
    detail::ReportActivation(window, *record, show);
}

void SetWindowTitle(HWND window, const std::string& titleUtf8) {
    if (IsWindow(window)) detail::CurrentBackend()->SetTitle(window, titleUtf8);
}

bool GetClientRect(HWND window, RECT* rect) {
    if (!rect || !IsWindow(window)) return false;
    const SIZE size = detail::CurrentBackend()->GetClientSize(window);
    *rect = RECT{0, 0, size.cx, size.cy};
    return true;
}

bool GetCursorClientPosition(HWND window, POINT* position) {
    if (!position || !IsWindow(window)) return false;
    return detail::CurrentBackend()->GetCursorPosition(window, position);
}

bool IsForeground(HWND window) {
    const detail::WindowRecord* record = detail::FindWindow(window);
    // Reads the flag set by the last reported activation; the backend is not asked.
    return record && record->active;
}

void SetCapture(HWND window) {
    if (!IsWindow(window)) return;
    // A second SetCapture moves the capture to the new window without a release in between.
    GetState().capture = window;
    detail::CurrentBackend()->CaptureMouse(true);
}

void ReleaseCapture() {
    auto& state = GetState();
    // With no holder this does nothing, so the backend is not told to release twice.
    if (!state.capture) return;
    state.capture = nullptr;
    if (Backend* backend = detail::CurrentBackend()) backend->CaptureMouse(false);
}

HWND GetCapture() { return GetState().capture; }

namespace {

// Gives the backend what the pointer over the program's windows now shows.
void ApplyCursor() {
    auto& cursor = GetState().cursor;
    // From here on the program controls the pointer, which makes DestroyCursor reapply it. A
    // negative counter shows no pointer: ShowCursor(false) from 0 gives -1 and hides it;
    // ShowCursor(true) back to 0 shows the current cursor again.
    cursor.controlled = true;
    if (Backend* backend = detail::CurrentBackend())
        backend->ShowCursor(cursor.displayCount >= 0 ? cursor.current : nullptr);
}

}  // namespace

HCURSOR LoadCursor(SystemCursor shape) {
    Backend* backend = RequireBackend();
    if (!backend) return nullptr;
    HCURSOR cursor = backend->CreateCursor(shape);
    if (!cursor) {
        Fail("LoadCursor: " + backend->LastError());
        return nullptr;
    }
    // Recorded so SetCursor accepts the handle and Shutdown destroys it.
    GetState().cursor.loaded.insert(cursor);
    return cursor;
}

void DestroyCursor(HCURSOR cursor) {
    auto& state = GetState().cursor;
    // A handle never loaded, or already destroyed, is ignored because erase removes nothing.
    if (!state.loaded.erase(cursor)) return;
    // The current cursor is cleared and reapplied before the backend destroys it, so the backend
    // is never left showing it; while uncontrolled the desktop's pointer is left alone.
    if (state.current == cursor) {
        state.current = nullptr;
        if (state.controlled) ApplyCursor();
    }
    detail::CurrentBackend()->DestroyCursor(cursor);
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& state = GetState().cursor;
    const HCURSOR before = state.current;
    // A handle that LoadCursor did not give out, or that was destroyed, counts as null and hides
    // the pointer.
    state.current = (cursor && state.loaded.count(cursor)) ? cursor : nullptr;
    ApplyCursor();
    return before;
}

int ShowCursor(bool show) {
    auto& state = GetState().cursor;
    // The counter has no bounds; every call moves it by exactly one.
    state.displayCount += show ? 1 : -1;
    ApplyCursor();
    return state.displayCount;
}

bool SetCursorClientPosition(HWND window, int x, int y) {
    if (!IsWindow(window)) return false;
    detail::CurrentBackend()->WarpCursor(window, x, y);
    return true;
}

bool IsScrollLockOn() {
    // Does not create a backend; with none installed the answer is false.
    Backend* backend = detail::CurrentBackend();
    return backend && (backend->GetModifierState() & mod::kScrollLock);
}

bool ChangeDisplayMode(HWND window, const DisplayMode& mode) {
    if (!IsWindow(window)) return false;
    Backend* backend = detail::CurrentBackend();
    if (backend->SetFullscreen(window, &mode)) return true;
    Fail("ChangeDisplayMode: " + backend->LastError());
    return false;
}

void RestoreDisplayMode(HWND window) {
    // A null mode asks the backend to leave full screen.
    if (IsWindow(window)) detail::CurrentBackend()->SetFullscreen(window, nullptr);
}

void MinimizeWindow(HWND window) {
    if (IsWindow(window)) detail::CurrentBackend()->Minimize(window);
}

void FlashWindow(HWND window) {
    if (IsWindow(window)) detail::CurrentBackend()->Flash(window);
}

void SetInputCodePage(uint32_t codePage) { GetState().codePage = codePage; }
uint32_t GetInputCodePage() { return GetState().codePage; }
const ImeText& GetImeText() { return GetState().ime; }

ScreenMetrics GetScreenMetrics() {
    ScreenMetrics metrics;
    Backend* backend = RequireBackend();
    if (!backend) return metrics;
    const DisplayMode desktop = backend->GetDesktopMode();
    const RECT usable = backend->GetUsableArea();
    metrics.width = desktop.width;
    metrics.height = desktop.height;
    // The work area's size comes from its edges: a usable area of {0, 0, 1920, 1040} gives 1920 by
    // 1040.
    metrics.workWidth = usable.right - usable.left;
    metrics.workHeight = usable.bottom - usable.top;
    return metrics;
}

DisplayMode GetDesktopMode() {
    Backend* backend = RequireBackend();
    return backend ? backend->GetDesktopMode() : DisplayMode{};
}

std::vector<DisplayMode> GetDisplayModes() {
    std::vector<DisplayMode> modes;
    // Without a backend the list still holds the twelve standard entries, six at 32 and six at 16
    // bits.
    if (Backend* backend = RequireBackend()) modes = backend->GetDisplayModes();
    for (const DisplayMode& standard : kStandardModes) {
        modes.push_back(standard);
        DisplayMode sixteen = standard;
        sixteen.bitsPerPixel = 16;
        modes.push_back(sixteen);
    }
    const auto key = [](const DisplayMode& m) { return std::tuple(m.width, m.height, m.bitsPerPixel, m.refreshRate); };
    // Tuples compare field by field, so 640x480 at 16 bits sorts before 640x480 at 32, and both
    // before 800x600.
    std::sort(modes.begin(), modes.end(), [&](const DisplayMode& a, const DisplayMode& b) { return key(a) < key(b); });
    // unique removes only adjacent equal modes, which is why the list is sorted first; a display
    // mode that matches a standard one stays once.
    modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
    return modes;
}

}  // namespace window
