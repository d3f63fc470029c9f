#pragma once
// A window backend for tests: windows are records, events are what the test pushes, keys
// and the cursor are what it sets. Like SDL, resizing and showing report their own events.
// Handles are never reused.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/Backend.h"

namespace window {

class FakeBackend final : public Backend {
public:
    struct Window {
        std::string title;
        DWORD style = 0;
        int width = 1;
        int height = 1;
        int x = 0;
        int y = 0;
        bool shown = false;
        bool destroyed = false;  // kept, so no later window gets the same handle
        bool minimized = false;
        int flashes = 0;
        std::optional<DisplayMode> fullscreen;  // the mode it covers the display in
    };
    struct Cursor {
        SystemCursor shape = SystemCursor::Arrow;
        bool destroyed = false;
    };

    FakeBackend();

    // Test controls
    void Push(InputEvent event);
    void SetKey(int scancode, bool down);
    // Presses the key that reads as this DirectInput scan code.
    void SetDikKey(uint8_t dik, bool down);
    void SetCursor(POINT position, bool readable = true);
    void SetDisplay(DisplayMode desktop, std::vector<DisplayMode> modes, RECT usable);
    // The next CreateWindow fails with this reason.
    void FailNextCreate(std::string why) { m_createFailure = std::move(why); }
    // Cursors of this shape cannot be made.
    void FailCursor(SystemCursor shape) { m_failingCursors.push_back(shape); }
    // The display refuses full-screen modes.
    void RefuseDisplayModes(bool refuse) { m_refuseModes = refuse; }
    void SetModifiers(uint16_t modifiers) { m_modifiers = modifiers; }
    // The cursor shown over the windows (null: none), and a cursor's record.
    HCURSOR ShownCursor() const { return m_shownCursor; }
    const Cursor* FindCursor(HCURSOR cursor) const;
    // Cursors not destroyed.
    size_t CursorCount() const;
    bool IsMouseCaptured() const { return m_captured; }
    POINT GetCursor() const { return m_cursor; }
    // The clipboard's text (nothing: the clipboard holds no text).
    void SetClipboard(std::optional<std::string> utf8) { m_clipboard = std::move(utf8); }
    const RECT& TextInputRect() const { return m_textInputRect; }
    int CompositionsCleared() const { return m_compositionsCleared; }
    const Window* Find(HWND window) const;
    // Windows not destroyed.
    size_t WindowCount() const;

    // Backend
    HWND CreateWindow(const std::string& titleUtf8, DWORD style) override;
    void DestroyWindow(HWND window) override;
    void SetTitle(HWND window, const std::string& titleUtf8) override;
    void SetClientSize(HWND window, int width, int height) override;
    void SetPosition(HWND window, int x, int y) override;
    void Show(HWND window, bool show) override;
    SIZE GetClientSize(HWND window) override;
    bool GetCursorPosition(HWND window, POINT* position) override;
    void Minimize(HWND window) override;
    void Flash(HWND window) override;
    bool SetFullscreen(HWND window, const DisplayMode* mode) override;
    HCURSOR CreateCursor(SystemCursor shape) override;
    void DestroyCursor(HCURSOR cursor) override;
    void ShowCursor(HCURSOR cursor) override;
    void CaptureMouse(bool capture) override { m_captured = capture; }
    void WarpCursor(HWND window, int x, int y) override;
    void SetTextInputRect(HWND, const RECT& rect) override { m_textInputRect = rect; }
    void ClearComposition() override { ++m_compositionsCleared; }
    bool GetClipboardText(std::string* utf8) override;
    bool PollEvent(InputEvent* event) override;
    bool WaitEvent(InputEvent* event) override { return PollEvent(event); }
    const uint8_t* GetKeyState() override { return m_keys.data(); }
    uint16_t GetModifierState() override { return m_modifiers; }
    DisplayMode GetDesktopMode() override { return m_desktop; }
    std::vector<DisplayMode> GetDisplayModes() override { return m_modes; }
    RECT GetUsableArea() override { return m_usable; }

private:
    Window* FindMutable(HWND window);

    std::vector<std::unique_ptr<Window>> m_windows;
    std::deque<InputEvent> m_events;
    std::vector<uint8_t> m_keys;
    POINT m_cursor{0, 0};
    bool m_cursorReadable = true;
    DisplayMode m_desktop{1024, 768, 32, 60};
    std::vector<DisplayMode> m_modes{{1024, 768, 32, 60}};
    RECT m_usable{0, 0, 1024, 768};
    std::string m_createFailure;
    std::vector<std::unique_ptr<Cursor>> m_cursors;
    std::vector<SystemCursor> m_failingCursors;
    HCURSOR m_shownCursor = nullptr;
    bool m_captured = false;
    bool m_refuseModes = false;
    uint16_t m_modifiers = 0;
    std::optional<std::string> m_clipboard;
    RECT m_textInputRect{0, 0, 0, 0};
    int m_compositionsCleared = 0;
};

// Installs a new fake backend in place of the current one (see SetBackend) and returns it.
FakeBackend& UseFakeBackend();

}  // namespace window
