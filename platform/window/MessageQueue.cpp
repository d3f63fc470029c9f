// The message queue and the rules that turn window-system events into window messages.
#include <algorithm>

#include "platform/os/Clock.h"
#include "platform/os/CodePage.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/WindowState.h"

namespace window {

using detail::GetState;
using detail::WindowRecord;

namespace detail {

// Appends to the tail, stamped with the clock's milliseconds. `character` holds the WM_CHAR value
// that TranslateMessage may later make from a key-down. `ime` travels with the message and becomes
// the shared IME state only when Take removes it.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, WPARAM character, std::optional<ImeText> ime) {
    QueuedMessage queued;
    queued.message.hwnd = window;
    queued.message.message = message;
    queued.message.wParam = wParam;
    queued.message.lParam = lParam;
    queued.message.time = os::GetMilliseconds();
    queued.message.character = character;
    queued.ime = std::move(ime);
    GetState().queue.push_back(std::move(queued));
}

// Posts WM_SIZE only when the type or size differs from the last report, so two SizeChanged events
// of 800x600 give one message. Minimized is always reported as 0x0. Each dimension is cut to 16
// bits in lParam.
void ReportSize(HWND window, WindowRecord& record, WPARAM type, SIZE size) {
    if (type == SIZE_MINIMIZED) size = SIZE{0, 0};
    if (record.reportedType == type && record.reportedSize.cx == size.cx && record.reportedSize.cy == size.cy) return;
    record.reportedType = type;
    record.reportedSize = size;
    Post(window, WM_SIZE, type, MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy)));
}

// Only a change is posted, so repeated focus or hide events give one WM_ACTIVATEAPP.
void ReportActivation(HWND window, WindowRecord& record, bool active) {
    if (record.active == active) return;
    record.active = active;
    Post(window, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

// `remove_if` keeps the other windows' messages in their queued order.
void DropMessagesOf(HWND window) {
    auto& queue = GetState().queue;
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [window](const QueuedMessage& queued) { return queued.message.hwnd == window; }),
                queue.end());
}

}  // namespace detail

namespace {

// Saturates before narrowing, so 40000 becomes 0x7FFF and -5 becomes 0xFFFB, which reads back as
// -5 through GET_X_LPARAM.
WORD ClampToShort(int32_t value) {
    return static_cast<WORD>(static_cast<SHORT>(std::clamp<int32_t>(value, -32768, 32767)));
}

// Only Shift and Control have MK_ bits; Alt never appears in mouse wParam.
WPARAM KeyFlags(uint16_t modifiers) {
    WPARAM flags = 0;
    if (modifiers & mod::kShift) flags |= MK_SHIFT;
    if (modifiers & mod::kControl) flags |= MK_CONTROL;
    return flags;
}

// The character the original TranslateMessage makes of a key pressed without Alt.
WPARAM CharacterOfKey(uint8_t vk, uint16_t modifiers) {
    const bool control = modifiers & mod::kControl;
    switch (vk) {
        case VK_BACK:
            return control ? 0x7F : 0x08;
        case VK_TAB:
            return control ? 0 : 0x09;
        case VK_RETURN:
            return control ? 0x0A : 0x0D;
        case VK_ESCAPE:
            return 0x1B;
        default:
            break;
    }
    // Control with a letter gives its control code, so Control+C gives 'C' - 'A' + 1 = 3. Every
    // other key gives 0, meaning no WM_CHAR; printable characters come through TranslateText
    // instead.
    if (control && vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
    return 0;
}

void TranslateKey(HWND window, const InputEvent& event) {
    const bool down = event.type == EventType::KeyDown;
    const uint16_t modifiers = event.modifiers;
    const uint8_t vk = VirtualKeyFromScancode(event.scancode, modifiers & mod::kNumLock);
    // A scancode with no virtual key produces no message at all.
    if (vk == 0) return;
    const uint8_t dik = DikFromScancode(event.scancode);
    const bool alt = modifiers & (mod::kLeftAlt | mod::kRightAlt);
    const bool control = modifiers & mod::kControl;
    // Alt combinations (and Alt itself, and F10) are system keys unless Control is held too.
    const bool system = ((alt || vk == VK_MENU) && !control) || vk == VK_F1 + 9;

    DWORD bits = 1;  // repeat count
    // The low 7 bits of the DirectInput code fill bits 16 to 23, and its high bit marks the key as
    // extended in bit 24.
    bits |= static_cast<DWORD>(dik & 0x7F) << 16;
    if (dik & 0x80) bits |= 1u << 24;  // extended key
    if (alt) bits |= 1u << 29;
    if (down) {
        if (event.repeat) bits |= 1u << 30;  // the key was already down
    } else {
        // A release always sets both the previous-state bit and the transition bit.
        bits |= (1u << 30) | (1u << 31);
    }
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // The character is only stored in the message; TranslateMessage turns it into WM_CHAR when the
    // program asks.
    const WPARAM character = (down && !system) ? CharacterOfKey(vk, modifiers) : 0;
    detail::Post(window, message, vk, static_cast<LPARAM>(bits), character);
}

void TranslateButton(HWND window, WindowRecord& record, const InputEvent& event) {
    const bool down = event.type == EventType::ButtonDown;
    WPARAM bit;
    UINT message;
    switch (event.button) {
        case MouseButton::Left:
            bit = MK_LBUTTON;
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case MouseButton::Right:
            bit = MK_RBUTTON;
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case MouseButton::Middle:
            bit = MK_MBUTTON;
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        default:
            return;
    }
    // `record.buttons` is updated before posting, so wParam shows the state after this event: a
    // left press includes MK_LBUTTON and a left release lacks it.
    if (down) {
        record.buttons |= bit;
    } else {
        record.buttons &= ~bit;
    }
    detail::Post(window, message, record.buttons | KeyFlags(event.modifiers),
                 MAKELPARAM(ClampToShort(event.x), ClampToShort(event.y)));
}

void TranslateWheel(HWND window, const WindowRecord& record, const InputEvent& event) {
    // A delta that rounded to zero in the backend posts nothing.
    if (event.wheel == 0) return;
    const WPARAM keys = record.buttons | KeyFlags(event.modifiers);
    // Held keys go in the low word and the clamped delta in the high word; one notch up gives 120
    // (WHEEL_DELTA).
    detail::Post(window, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(keys), ClampToShort(event.wheel)),
                 MAKELPARAM(ClampToShort(event.x), ClampToShort(event.y)));
}

void PostResult(HWND window, std::string text) {
    ImeText ime;
    ime.result = std::move(text);
    detail::Post(window, WM_IME_COMPOSITION, 0, GCS_RESULTSTR, 0, std::move(ime));
}

// 0xF0 to 0xF7 gives 4, 0xE0 to 0xEF gives 3, 0xC0 to 0xDF gives 2. Bytes of 0xF8 and above, ASCII
// and stray continuation bytes give 1, so each is handled as its own character.
size_t Utf8CharacterLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Characters of one byte in the input code page arrive as WM_CHAR; runs of characters that
// need more bytes (or none) arrive as a composition with only a result.
void TranslateText(HWND window, WindowRecord& record, const InputEvent& event) {
    // During a composition, committed text goes out whole as its result. This closes the
    // composition that TranslateEditing opened.
    if (record.composing) {
        PostResult(window, event.text);
        detail::Post(window, WM_IME_ENDCOMPOSITION, 0, 0);
        record.composing = false;
        return;
    }
    // Left Alt with a key makes a system key and no character, as on the original desktop.
    if ((event.modifiers & mod::kLeftAlt) && !(event.modifiers & mod::kControl)) return;

    const uint32_t codePage = GetState().codePage;
    std::string run;
    // Wraps the pending multibyte characters in a start, result and end trio, then empties the run
    // for the next one.
    const auto flushRun = [&] {
        if (run.empty()) return;
        detail::Post(window, WM_IME_STARTCOMPOSITION, 0, 0);
        PostResult(window, std::move(run));
        detail::Post(window, WM_IME_ENDCOMPOSITION, 0, 0);
        run.clear();
    };
    const std::string& text = event.text;
    for (size_t offset = 0; offset < text.size();) {
        // `min` keeps a sequence cut short at the end of the text within bounds.
        const size_t length =
            std::min(Utf8CharacterLength(static_cast<unsigned char>(text[offset])), text.size() - offset);
        const std::string_view character(text.data() + offset, length);
        offset += length;
        const std::string bytes = os::Utf8ToMultiByte(codePage, character);
        // For "a" followed by a character that converts to two bytes, "a" posts WM_CHAR with
        // repeat count 1 and the other joins the run. The run is flushed before the next one-byte
        // character, so input order is kept.
        if (bytes.size() == 1) {
            flushRun();
            detail::Post(window, WM_CHAR, static_cast<unsigned char>(bytes[0]), 1);
        } else {
            run.append(character);
        }
    }
    flushRun();
}

void TranslateEditing(HWND window, WindowRecord& record, const InputEvent& event) {
    const LPARAM parts = GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS;
    if (event.text.empty()) {
        // Empty text with no open composition is ignored. With one open, an empty composition
        // clears it and then ends it.
        if (!record.composing) return;
        detail::Post(window, WM_IME_COMPOSITION, 0, parts, 0, ImeText{});
        detail::Post(window, WM_IME_ENDCOMPOSITION, 0, 0);
        record.composing = false;
        return;
    }
    if (!record.composing) {
        detail::Post(window, WM_IME_STARTCOMPOSITION, 0, 0);
        record.composing = true;
    }
    ImeText ime;
    ime.composition = event.text;
    // The cursor is placed at the start of the target clause.
    ime.cursor = event.start;
    ime.targetStart = event.start;
    ime.targetLength = event.length;
    detail::Post(window, WM_IME_COMPOSITION, 0, parts, 0, std::move(ime));
}

// The window that hears the desktop's quit request: the first one made that still lives.
HWND MainWindow() {
    HWND main = nullptr;
    uint64_t first = 0;
    for (const auto& [window, record] : GetState().windows) {
        // Picks the smallest serial among windows not being destroyed. With none left the result
        // is nullptr, and a Quit posts nothing.
        if (!record.destroying && (!main || record.serial < first)) {
            main = window;
            first = record.serial;
        }
    }
    return main;
}

void Translate(const InputEvent& event) {
    if (event.type == EventType::Quit) {
        if (HWND main = MainWindow()) detail::Post(main, WM_CLOSE, 0, 0);
        return;
    }
    HWND window = event.window;
    WindowRecord* record = detail::FindWindow(window);
    // Events for unknown windows or windows being destroyed are dropped.
    if (!record || record->destroying) return;
    Backend* backend = detail::CurrentBackend();
    switch (event.type) {
        case EventType::Shown:
            break;  // ShowWindow reports what showing means
        case EventType::Hidden:
            record->visible = false;
            detail::ReportActivation(window, *record, false);
            break;
        case EventType::SizeChanged:
            // While minimized, SizeChanged is ignored so the 0x0 report stands; Restored later
            // reports the real size.
            if (record->minimized) break;
            detail::ReportSize(window, *record, record->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                               SIZE{event.x, event.y});
            break;
        case EventType::Resized:
            detail::ReportSize(window, *record, record->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                               SIZE{event.x, event.y});
            // Resized reports the size first, then WM_EXITSIZEMOVE.
            detail::Post(window, WM_EXITSIZEMOVE, 0, 0);
            break;
        case EventType::Minimized:
            record->minimized = true;
            detail::ReportSize(window, *record, SIZE_MINIMIZED, SIZE{0, 0});
            break;
        case EventType::Maximized:
            record->minimized = false;
            record->maximized = true;
            // The size comes from the backend, not from the event's fields.
            detail::ReportSize(window, *record, SIZE_MAXIMIZED, backend->GetClientSize(window));
            break;
        case EventType::Restored:
            record->minimized = false;
            record->maximized = false;
            detail::ReportSize(window, *record, SIZE_RESTORED, backend->GetClientSize(window));
            break;
        case EventType::FocusGained:
            detail::ReportActivation(window, *record, true);
            break;
        case EventType::FocusLost:
            detail::ReportActivation(window, *record, false);
            break;
        case EventType::Close:
            detail::Post(window, WM_CLOSE, 0, 0);
            break;
        case EventType::KeyDown:
        case EventType::KeyUp:
            // `pressedSinceRead` is marked only on a first press with an in-range scancode.
            // Repeats and releases skip it, but all of them are still translated.
            if (event.type == EventType::KeyDown && !event.repeat && event.scancode >= 0 &&
                event.scancode < kScancodeCount)
                record->pressedSinceRead.set(static_cast<size_t>(event.scancode));
            TranslateKey(window, event);
            break;
        case EventType::ButtonDown:
        case EventType::ButtonUp:
            TranslateButton(window, *record, event);
            break;
        case EventType::Wheel:
            TranslateWheel(window, *record, event);
            break;
        case EventType::TextInput:
            TranslateText(window, *record, event);
            break;
        case EventType::TextEditing:
            TranslateEditing(window, *record, event);
            break;
        case EventType::Quit:
            break;
    }
}

void Take(MSG* message) {
    auto& state = GetState();
    // Requires a non-empty queue. A message carrying IME text replaces `state.ime`, so reads
    // during its handling see that text; messages without it leave the previous state.
    detail::QueuedMessage queued = std::move(state.queue.front());
    state.queue.pop_front();
    if (queued.ime) state.ime = std::move(*queued.ime);
    if (message) *message = queued.message;
}

}  // namespace

// Drains every pending event without blocking; with no backend this does nothing.
void detail::PumpEvents() {
    Backend* backend = detail::CurrentBackend();
    if (!backend) return;
    InputEvent event;
    while (backend->PollEvent(&event)) Translate(event);
}

bool PeekMessage(MSG* message, bool remove) {
    detail::PumpEvents();
    auto& queue = GetState().queue;
    // After pumping, an empty queue gives false. Peeking without removal copies the front but
    // leaves the IME state unchanged.
    if (queue.empty()) return false;
    if (remove) {
        Take(message);
    } else if (message) {
        *message = queue.front().message;
    }
    return true;
}

void RemoveInputMessages(HWND window) {
    detail::PumpEvents();
    // Matches only the listed key, character, IME, button and wheel messages of this window.
    // WM_SIZE, WM_CLOSE and activation messages stay queued.
    auto isInput = [window](const detail::QueuedMessage& queued) {
        const UINT message = queued.message.message;
        const bool keyboard = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN ||
                              message == WM_SYSKEYUP || message == WM_CHAR || message == WM_IME_STARTCOMPOSITION ||
                              message == WM_IME_COMPOSITION || message == WM_IME_ENDCOMPOSITION;
        const bool mouse = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_RBUTTONDOWN ||
                           message == WM_RBUTTONUP || message == WM_MBUTTONDOWN || message == WM_MBUTTONUP ||
                           message == WM_MOUSEWHEEL;
        return queued.message.hwnd == window && (keyboard || mouse);
    };
    auto& queue = GetState().queue;
    queue.erase(std::remove_if(queue.begin(), queue.end(), isInput), queue.end());
}

int GetMessage(MSG* message) {
    for (;;) {
        detail::PumpEvents();
        // Pumps before each check so pending events queue up before anything is taken.
        if (!GetState().queue.empty()) {
            MSG taken;
            Take(&taken);
            if (message) *message = taken;
            // WM_QUIT is still copied out, but returns 0 to end the program's loop.
            return taken.message == WM_QUIT ? 0 : 1;
        }
        Backend* backend = detail::CurrentBackend();
        InputEvent event;
        // Blocks for one event, returning -1 with no backend or on a failed wait. An event may
        // translate to no message, so the loop repeats.
        if (!backend || !backend->WaitEvent(&event)) return -1;
        Translate(event);
    }
}

bool TranslateMessage(const MSG& message) {
    // Only WM_KEYDOWN with a stored character qualifies, so system keys and releases never yield
    // WM_CHAR.
    if (message.message != WM_KEYDOWN || message.character == 0) return false;
    detail::QueuedMessage queued;
    queued.message = message;
    queued.message.message = WM_CHAR;
    queued.message.wParam = message.character;
    queued.message.character = 0;
    // Pushed to the front so WM_CHAR is the next message retrieved, ahead of any already queued.
    GetState().queue.push_front(std::move(queued));
    return true;
}

LRESULT DispatchMessage(const MSG& message) {
    const WindowRecord* record = detail::FindWindow(message.hwnd);
    // A message for an unknown window returns 0 without calling any procedure.
    if (!record) return 0;
    const WNDPROC procedure = record->procedure;
    return procedure(message.hwnd, message.message, message.wParam, message.lParam);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
    // As on the original desktop, a window closes when nobody handles its close message.
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

void CancelComposition(HWND window) {
    WindowRecord* record = detail::FindWindow(window);
    if (!record) return;
    // The backend's composition is cleared even when none is recorded. The end message is posted
    // only when one was open.
    if (Backend* backend = detail::CurrentBackend()) backend->ClearComposition();
    if (!record->composing) return;
    record->composing = false;
    detail::Post(window, WM_IME_ENDCOMPOSITION, 0, 0);
}

void SetImeRect(HWND window, const RECT& rect) {
    if (!detail::FindWindow(window)) return;
    if (Backend* backend = detail::CurrentBackend()) backend->SetTextInputRect(window, rect);
}

bool GetClipboardText(std::string* text) {
    Backend* backend = detail::CurrentBackend();
    std::string utf8;
    if (!backend || !backend->GetClipboardText(&utf8)) return false;
    *text = os::Utf8ToMultiByte(GetState().codePage, utf8);
    return true;
}

void PostQuitMessage(int exitCode) {
    // Pumping first queues pending events ahead of WM_QUIT, which has no window.
    detail::PumpEvents();
    detail::Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

}  // namespace window
