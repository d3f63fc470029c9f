/*
 * An in-memory Backend for tests: windows and cursors are heap records whose addresses serve as
 * HWND and HCURSOR, and tests set keys, cursor, display, clipboard and failures directly.
 * Destroying only flags a record, which stays allocated, so a dead handle is never handed out
 * again and each lookup through Find or FindCursor skips it. Calls that change a window's size,
 * visibility or minimised state queue the event a desktop would report, only on an actual change;
 * PollEvent hands them out first in, first out.
 */
#include "platform/window/FakeBackend.h"

#include <algorithm>

#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"

namespace window {

// One byte per scancode, every key up at the start.
FakeBackend::FakeBackend() : m_keys(kScancodeCount, 0) {}

void FakeBackend::Push(InputEvent event) { m_events.push_back(std::move(event)); }

void FakeBackend::SetKey(int scancode, bool down) {
    // Scancode 0 and anything outside the table are ignored rather than written.
    if (scancode > 0 && scancode < kScancodeCount) m_keys[scancode] = down ? 1 : 0;
}

void FakeBackend::SetDikKey(uint8_t dik, bool down) { SetKey(ScancodeFromDik(dik), down); }

void FakeBackend::SetCursor(POINT position, bool readable) {
    m_cursor = position;
    m_cursorReadable = readable;
}

void FakeBackend::SetDisplay(DisplayMode desktop, std::vector<DisplayMode> modes, RECT usable) {
    m_desktop = desktop;
    m_modes = std::move(modes);
    m_usable = usable;
}

const FakeBackend::Window* FakeBackend::Find(HWND window) const {
    for (const auto& entry : m_windows) {
        if (entry.get() == window && !entry->destroyed) return entry.get();
    }
    return nullptr;
}

size_t FakeBackend::WindowCount() const {
    return static_cast<size_t>(
        std::count_if(m_windows.begin(), m_windows.end(), [](const auto& entry) { return !entry->destroyed; }));
}

// The records themselves are not const, so the const_cast only undoes Find's const view of them.
FakeBackend::Window* FakeBackend::FindMutable(HWND window) { return const_cast<Window*>(Find(window)); }

HWND FakeBackend::CreateWindow(const std::string& titleUtf8, DWORD style) {
    if (!m_createFailure.empty()) {
        // A set failure string fails just the next creation: it becomes LastError and is cleared,
        // since a moved-from string need not be empty.
        m_lastError = std::move(m_createFailure);
        m_createFailure.clear();
        return nullptr;
    }
    auto window = std::make_unique<Window>();
    window->title = titleUtf8;
    window->style = style;
    m_windows.push_back(std::move(window));
    return m_windows.back().get();
}

void FakeBackend::DestroyWindow(HWND window) {
    if (Window* record = FindMutable(window)) record->destroyed = true;
    // Queued events for the window go too, so a test never polls an event for a handle that no
    // longer resolves.
    std::erase_if(m_events, [window](const InputEvent& event) { return event.window == window; });
}

void FakeBackend::SetTitle(HWND window, const std::string& titleUtf8) {
    if (Window* record = FindMutable(window)) record->title = titleUtf8;
}

void FakeBackend::SetClientSize(HWND window, int width, int height) {
    Window* record = FindMutable(window);
    // The same size gives no event: setting 640x480 twice queues one SizeChanged.
    if (!record || (record->width == width && record->height == height)) return;
    record->width = width;
    record->height = height;
    InputEvent event;
    event.type = EventType::SizeChanged;
    event.window = window;
    event.x = width;
    event.y = height;
    Push(event);
}

void FakeBackend::SetPosition(HWND window, int x, int y) {
    if (Window* record = FindMutable(window)) {
        record->x = x;
        record->y = y;
    }
}

void FakeBackend::Show(HWND window, bool show) {
    Window* record = FindMutable(window);
    if (!record || record->shown == show) return;
    record->shown = show;
    InputEvent event;
    event.type = show ? EventType::Shown : EventType::Hidden;
    event.window = window;
    Push(event);
}

bool FakeBackend::GetClipboardText(std::string* utf8) {
    if (!m_clipboard) return false;
    *utf8 = *m_clipboard;
    return true;
}

SIZE FakeBackend::GetClientSize(HWND window) {
    const Window* record = Find(window);
    return record ? SIZE{record->width, record->height} : SIZE{0, 0};
}

bool FakeBackend::GetCursorPosition(HWND window, POINT* position) {
    const Window* record = Find(window);
    // One cursor position is shared by all windows and returned unchanged whatever the window; the
    // window only has to be live.
    if (!record || !m_cursorReadable) return false;
    *position = m_cursor;
    return true;
}

void FakeBackend::Minimize(HWND window) {
    Window* record = FindMutable(window);
    if (!record || record->minimized) return;
    record->minimized = true;
    InputEvent event;
    event.type = EventType::Minimized;
    event.window = window;
    Push(event);
}

void FakeBackend::Flash(HWND window) {
    if (Window* record = FindMutable(window)) ++record->flashes;
}

bool FakeBackend::SetFullscreen(HWND window, const DisplayMode* mode) {
    Window* record = FindMutable(window);
    if (!record) return false;
    // Leaving full screen succeeds even while modes are refused; only entering a mode can fail.
    if (!mode) {
        record->fullscreen.reset();
        return true;
    }
    if (m_refuseModes) {
        m_lastError = "the display refuses the mode";
        return false;
    }
    record->fullscreen = *mode;
    return true;
}

HCURSOR FakeBackend::CreateCursor(SystemCursor shape) {
    if (std::find(m_failingCursors.begin(), m_failingCursors.end(), shape) != m_failingCursors.end()) {
        m_lastError = "no such cursor";
        return nullptr;
    }
    auto cursor = std::make_unique<Cursor>();
    cursor->shape = shape;
    m_cursors.push_back(std::move(cursor));
    return m_cursors.back().get();
}

const FakeBackend::Cursor* FakeBackend::FindCursor(HCURSOR cursor) const {
    for (const auto& entry : m_cursors) {
        if (entry.get() == cursor && !entry->destroyed) return entry.get();
    }
    return nullptr;
}

size_t FakeBackend::CursorCount() const {
    return static_cast<size_t>(
        std::count_if(m_cursors.begin(), m_cursors.end(), [](const auto& entry) { return !entry->destroyed; }));
}

void FakeBackend::DestroyCursor(HCURSOR cursor) {
    if (Cursor* record = const_cast<Cursor*>(FindCursor(cursor))) record->destroyed = true;
    // The shown cursor is cleared whenever it matches, even for a handle that is unknown or
    // already destroyed.
    if (m_shownCursor == cursor) m_shownCursor = nullptr;
}

// Any handle, including a destroyed or null one, is stored unchecked.
void FakeBackend::ShowCursor(HCURSOR cursor) { m_shownCursor = cursor; }

void FakeBackend::WarpCursor(HWND window, int x, int y) {
    if (Find(window)) m_cursor = POINT{x, y};
}

bool FakeBackend::PollEvent(InputEvent* event) {
    if (m_events.empty()) return false;
    *event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

FakeBackend& UseFakeBackend() {
    // The reference is taken before ownership moves into SetBackend; it stays usable only while
    // the installed backend is kept.
    auto fake = std::make_unique<FakeBackend>();
    FakeBackend& installed = *fake;
    SetBackend(std::move(fake));
    return installed;
}

}  // namespace window
