/*
 * Implements the window layer's Backend over SDL's video subsystem: windows, sizing, fullscreen
 * modes, cursors, mouse capture, text input, clipboard and display queries. HWND values are
 * SDL_Window pointers themselves, while HCURSOR values are heap NativeCursor objects owned by the
 * caller until DestroyCursor. PollEvent and WaitEvent run each SDL event through Convert, skipping
 * kinds the window layer ignores, and hand back InputEvent records that the message queue
 * translates. CreateSdlBackend sets SDL hints, starts the video subsystem and installs the
 * lost-display handler; the backend's destructor shuts the subsystem down again.
 */
#include "platform/window/SdlBackend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/window/Messages.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/WindowState.h"

namespace window {
namespace {

// Converts by cast alone, with no lookup or check that the window exists.
SDL_Window* AsSdl(HWND window) { return static_cast<SDL_Window*>(window); }

// Left and right Shift or Control collapse into one bit each, while Alt keeps its side.
uint16_t ModifiersOf(SDL_Keymod keys) {
    uint16_t modifiers = 0;
    if (keys & KMOD_SHIFT) modifiers |= mod::kShift;
    if (keys & KMOD_CTRL) modifiers |= mod::kControl;
    if (keys & KMOD_LALT) modifiers |= mod::kLeftAlt;
    if (keys & KMOD_RALT) modifiers |= mod::kRightAlt;
    if (keys & KMOD_NUM) modifiers |= mod::kNumLock;
    if (keys & KMOD_SCROLL) modifiers |= mod::kScrollLock;
    return modifiers;
}

// Other window events, such as moves or exposure, return false so the pollers skip them. `data1`
// and `data2` carry the new size for the size events.
bool ConvertWindowEvent(const SDL_WindowEvent& sdl, InputEvent* event) {
    switch (sdl.event) {
        case SDL_WINDOWEVENT_SHOWN:
            event->type = EventType::Shown;
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            event->type = EventType::Hidden;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            event->type = EventType::SizeChanged;
            break;
        case SDL_WINDOWEVENT_RESIZED:
            event->type = EventType::Resized;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            event->type = EventType::Minimized;
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            event->type = EventType::Maximized;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            event->type = EventType::Restored;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            event->type = EventType::FocusGained;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            event->type = EventType::FocusLost;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            event->type = EventType::Close;
            break;
        default:
            return false;
    }
    event->window = SDL_GetWindowFromID(sdl.windowID);
    event->x = sdl.data1;
    event->y = sdl.data2;
    return true;
}

// False for events the window layer has no use for.
bool Convert(SDL_Event& sdl, InputEvent* event) {
    *event = InputEvent{};
    // The event was reset just above, so fields a kind does not set stay at their defaults.
    switch (sdl.type) {
        case SDL_QUIT:
            event->type = EventType::Quit;
            return true;
        case SDL_WINDOWEVENT:
            return ConvertWindowEvent(sdl.window, event);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event->type = sdl.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
            event->window = SDL_GetWindowFromID(sdl.key.windowID);
            event->scancode = sdl.key.keysym.scancode;
            event->repeat = sdl.key.repeat != 0;
            event->modifiers = ModifiersOf(static_cast<SDL_Keymod>(sdl.key.keysym.mod));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event->type = sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp;
            event->window = SDL_GetWindowFromID(sdl.button.windowID);
            event->button = sdl.button.button == SDL_BUTTON_LEFT     ? MouseButton::Left
                            : sdl.button.button == SDL_BUTTON_RIGHT  ? MouseButton::Right
                            : sdl.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                                     : MouseButton::Other;
            event->x = sdl.button.x;
            event->y = sdl.button.y;
            // Modifiers are read when the event is converted, not taken from the event itself.
            event->modifiers = ModifiersOf(SDL_GetModState());
            return true;
        case SDL_MOUSEWHEEL: {
            event->type = EventType::Wheel;
            SDL_Window* window = SDL_GetWindowFromID(sdl.wheel.windowID);
            event->window = window;
            // The fractional delta is used when present. Half a notch gives lround(0.5 * 120) =
            // 60, and a flipped direction negates it.
            const float notches = sdl.wheel.preciseY != 0.0f ? sdl.wheel.preciseY : static_cast<float>(sdl.wheel.y);
            const int sign = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            event->wheel = sign * static_cast<int32_t>(std::lround(notches * WHEEL_DELTA));
            // The wheel message carries the cursor in screen coordinates.
            int left = 0, top = 0;
            if (window) SDL_GetWindowPosition(window, &left, &top);
            // The wheel's window-relative position plus the window's position gives screen
            // coordinates.
            event->x = sdl.wheel.mouseX + left;
            event->y = sdl.wheel.mouseY + top;
            event->modifiers = ModifiersOf(SDL_GetModState());
            return true;
        }
        case SDL_TEXTINPUT:
            event->type = EventType::TextInput;
            event->window = SDL_GetWindowFromID(sdl.text.windowID);
            event->text = sdl.text.text;
            event->modifiers = ModifiersOf(SDL_GetModState());
            return true;
        case SDL_TEXTEDITING:
            event->type = EventType::TextEditing;
            event->window = SDL_GetWindowFromID(sdl.edit.windowID);
            event->text = sdl.edit.text;
            event->start = sdl.edit.start;
            event->length = sdl.edit.length;
            return true;
        case SDL_TEXTEDITING_EXT:
            // Long compositions (when extended text is enabled) come in memory the receiver frees.
            event->type = EventType::TextEditing;
            event->window = SDL_GetWindowFromID(sdl.editExt.windowID);
            // The text is copied before the buffer is freed, and the pointer is nulled so the
            // event no longer refers to it.
            if (sdl.editExt.text) event->text = sdl.editExt.text;
            event->start = sdl.editExt.start;
            event->length = sdl.editExt.length;
            SDL_free(sdl.editExt.text);
            sdl.editExt.text = nullptr;
            return true;
        default:
            return false;
    }
}

// 24 and 32 bits both count as 32, 15 and 16 as 16, and any other depth as 0. GetDisplayModes
// drops modes of 0, and GetDesktopMode falls back to 32.
int BitsOf(Uint32 format) {
    const int bits = SDL_BITSPERPIXEL(format);
    if (bits >= 24) return 32;
    if (bits == 15 || bits == 16) return 16;
    return 0;
}

SDL_SystemCursor SdlShapeOf(SystemCursor shape) {
    switch (shape) {
        case SystemCursor::Arrow:
            return SDL_SYSTEM_CURSOR_ARROW;
        case SystemCursor::Crosshair:
            return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case SystemCursor::Hand:
            return SDL_SYSTEM_CURSOR_HAND;
        case SystemCursor::No:
            return SDL_SYSTEM_CURSOR_NO;
        case SystemCursor::SizeAll:
            return SDL_SYSTEM_CURSOR_SIZEALL;
        case SystemCursor::SizeWE:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case SystemCursor::SizeNS:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case SystemCursor::SizeNWSE:
            return SDL_SYSTEM_CURSOR_SIZENWSE;
    }
    // Reached only for a value outside the enumerators.
    return SDL_SYSTEM_CURSOR_ARROW;
}

// A cursor handle: SDL's cursor, or none on a display that shows no pointer.
struct NativeCursor {
    SDL_Cursor* cursor = nullptr;
};

class SdlBackend final : public Backend {
public:
    // Balances the SDL_InitSubSystem call in CreateSdlBackend.
    ~SdlBackend() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    HWND CreateWindow(const std::string& titleUtf8, DWORD style) override {
        // Windows start hidden at 1x1 at the origin; the SetClientSize, SetPosition and Show calls
        // give their real state.
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
        if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        // WS_CAPTION spans two bits, so both must be set for a bordered window.
        if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
        SDL_Window* window = SDL_CreateWindow(titleUtf8.c_str(), 0, 0, 1, 1, flags);
        // On failure, SDL's message is kept in `m_lastError` and null is returned.
        if (!window) m_lastError = SDL_GetError();
        return window;
    }

    void DestroyWindow(HWND window) override { SDL_DestroyWindow(AsSdl(window)); }
    void SetTitle(HWND window, const std::string& titleUtf8) override {
        SDL_SetWindowTitle(AsSdl(window), titleUtf8.c_str());
    }
    void SetClientSize(HWND window, int width, int height) override { SDL_SetWindowSize(AsSdl(window), width, height); }

    void SetPosition(HWND window, int x, int y) override {
        // SDL places the client area; the frame's decorations lie above and left of it.
        int top = 0, left = 0;
        // If the border sizes are unknown they count as zero. With a left border of 4, x = 100
        // places the window at 104.
        if (SDL_GetWindowBordersSize(AsSdl(window), &top, &left, nullptr, nullptr) != 0) top = left = 0;
        SDL_SetWindowPosition(AsSdl(window), x + left, y + top);
    }

    void Show(HWND window, bool show) override {
        if (show) {
            SDL_ShowWindow(AsSdl(window));
        } else {
            SDL_HideWindow(AsSdl(window));
        }
    }

    SIZE GetClientSize(HWND window) override {
        int width = 0, height = 0;
        SDL_GetWindowSize(AsSdl(window), &width, &height);
        return SIZE{width, height};
    }

    bool GetCursorPosition(HWND window, POINT* position) override {
        int x = 0, y = 0;
        // With the mouse over this window, its relative state is used. Otherwise the global
        // position minus the window's origin is used, which may be negative or beyond the client
        // size. The call always reports success.
        if (SDL_GetMouseFocus() == AsSdl(window)) {
            SDL_GetMouseState(&x, &y);
        } else {
            int left = 0, top = 0;
            SDL_GetGlobalMouseState(&x, &y);
            SDL_GetWindowPosition(AsSdl(window), &left, &top);
            x -= left;
            y -= top;
        }
        *position = POINT{x, y};
        return true;
    }

    void Minimize(HWND window) override { SDL_MinimizeWindow(AsSdl(window)); }
    void Flash(HWND window) override { SDL_FlashWindow(AsSdl(window), SDL_FLASH_UNTIL_FOCUSED); }

    bool SetFullscreen(HWND window, const DisplayMode* mode) override {
        if (!mode) {
            // A null mode leaves fullscreen and cannot fail.
            SDL_SetWindowFullscreen(AsSdl(window), 0);
            return true;
        }
        SDL_DisplayMode wanted{};
        // 16 bits asks for RGB565, and any other depth asks for RGB888.
        wanted.format = mode->bitsPerPixel == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
        wanted.w = mode->width;
        wanted.h = mode->height;
        wanted.refresh_rate = mode->refreshRate;
        // The display mode is set before fullscreen is entered, so fullscreen switches to it.
        if (SDL_SetWindowDisplayMode(AsSdl(window), &wanted) != 0 ||
            SDL_SetWindowFullscreen(AsSdl(window), SDL_WINDOW_FULLSCREEN) != 0) {
            m_lastError = SDL_GetError();
            return false;
        }
        return true;
    }

    HCURSOR CreateCursor(SystemCursor shape) override {
        auto native = std::make_unique<NativeCursor>();
        native->cursor = SDL_CreateSystemCursor(SdlShapeOf(shape));
        // A display without a pointer has no default cursor either; its cursors show nothing.
        if (!native->cursor && SDL_GetDefaultCursor()) {
            m_lastError = SDL_GetError();
            return nullptr;
        }
        return native.release();
    }

    // Expects a cursor from CreateCursor and deletes it, so each handle may be destroyed once.
    void DestroyCursor(HCURSOR cursor) override {
        auto* native = static_cast<NativeCursor*>(cursor);
        if (native->cursor) SDL_FreeCursor(native->cursor);
        delete native;
    }

    void ShowCursor(HCURSOR cursor) override {
        // A null cursor hides the pointer.
        if (!cursor) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        if (SDL_Cursor* shape = static_cast<NativeCursor*>(cursor)->cursor) SDL_SetCursor(shape);
        SDL_ShowCursor(SDL_ENABLE);
    }

    // Not every desktop can capture; the program then hears no release outside its window.
    void CaptureMouse(bool capture) override { SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE); }
    void WarpCursor(HWND window, int x, int y) override { SDL_WarpMouseInWindow(AsSdl(window), x, y); }

    void SetTextInputRect(HWND, const RECT& rect) override {
        // Converts edges to origin and size, so {10, 20, 110, 50} becomes {10, 20, 100, 30}. The
        // window is ignored because the SDL call takes none.
        SDL_Rect area{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
        SDL_SetTextInputRect(&area);
    }
    void ClearComposition() override { SDL_ClearComposition(); }

    bool GetClipboardText(std::string* utf8) override {
        if (!SDL_HasClipboardText()) return false;
        char* text = SDL_GetClipboardText();
        if (!text) return false;
        *utf8 = text;
        SDL_free(text);
        // Empty clipboard text counts as no text.
        return !utf8->empty();
    }

    // Skips unconvertible events, so each call yields the next usable event, or false once SDL's
    // queue is empty.
    bool PollEvent(InputEvent* event) override {
        SDL_Event sdl;
        while (SDL_PollEvent(&sdl)) {
            if (Convert(sdl, event)) return true;
        }
        return false;
    }

    // Blocks until a usable event arrives. A failed wait records SDL's error and returns false.
    bool WaitEvent(InputEvent* event) override {
        SDL_Event sdl;
        for (;;) {
            if (!SDL_WaitEvent(&sdl)) {
                m_lastError = SDL_GetError();
                return false;
            }
            if (Convert(sdl, event)) return true;
        }
    }

    // Returns SDL's own array, indexed by SDL scancode.
    const uint8_t* GetKeyState() override { return SDL_GetKeyboardState(nullptr); }
    uint16_t GetModifierState() override { return ModifiersOf(SDL_GetModState()); }

    DisplayMode GetDesktopMode() override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return DisplayMode{};
        // A failed query gives a zeroed DisplayMode.
        return DisplayMode{mode.w, mode.h, BitsOf(mode.format) ? BitsOf(mode.format) : 32, mode.refresh_rate};
    }

    std::vector<DisplayMode> GetDisplayModes() override {
        std::vector<DisplayMode> modes;
        // Only the first display is listed; a negative count from an error leaves the list empty.
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) != 0 || BitsOf(mode.format) == 0) continue;
            modes.push_back(DisplayMode{mode.w, mode.h, BitsOf(mode.format), mode.refresh_rate});
        }
        return modes;
    }

    RECT GetUsableArea() override {
        SDL_Rect area;
        // If the usable bounds are unknown, the whole desktop size at the origin is used.
        if (SDL_GetDisplayUsableBounds(0, &area) != 0) {
            const DisplayMode desktop = GetDesktopMode();
            return RECT{0, 0, desktop.width, desktop.height};
        }
        return RECT{area.x, area.y, area.x + area.w, area.y + area.h};
    }
};

// When the X connection breaks, Xlib's own handler ends the process with exit(), whose static
// destructors then shut SDL's video down over the dead connection and wait for its answer
// forever. Without its display the program can do nothing more, so it says so and ends at once.
int OnDisplayLost(void*) {
    std::fprintf(stderr, "window: the connection to the X display is lost; the program ends\n");
    // Flushes every stream, because `_exit` skips static destructors and stream cleanup.
    std::fflush(nullptr);
    _exit(1);
}

// Xlib is SDL's, loaded with its X11 driver; nothing is done for other drivers.
void HandleLostDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    // RTLD_NOLOAD returns a handle only if SDL has already loaded Xlib, so nothing new is loaded.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(OnDisplayLost);
    // This drops only the extra reference taken above; Xlib stays loaded for SDL.
    dlclose(xlib);
}

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(std::string* error) {
    // Closing the last window is the program's decision (it hears WM_CLOSE), not SDL's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // SDL reports no candidate lists or reading strings, so the input method shows its own.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // Runs after initialisation, when the current video driver is known.
    HandleLostDisplay();
    return std::make_unique<SdlBackend>();
}

SDL_Window* GetSdlWindow(HWND window) {
    // Returns null unless the window is live and the active backend is this SDL one.
    if (!IsWindow(window) || !dynamic_cast<SdlBackend*>(detail::CurrentBackend())) return nullptr;
    return AsSdl(window);
}

}  // namespace window
