#pragma once
// What a window backend reports: one plain record per window-system event, before it is
// turned into window messages. Backends fill these; tests make them by hand.
#include <cstdint>
#include <string>

#include "platform/os/WinTypes.h"

namespace window {

enum class EventType : uint8_t {
    Shown,
    Hidden,
    SizeChanged,  // the client area changed size, by the program or by the user (x, y = size)
    Resized,      // the user or the desktop resized the window (x, y = size)
    Minimized,
    Maximized,
    Restored,
    FocusGained,
    FocusLost,
    Close,  // the window's close button
    Quit,   // the desktop or a signal asks the program to end
    KeyDown,
    KeyUp,
    ButtonDown,
    ButtonUp,
    Wheel,
    TextInput,    // committed text (UTF-8)
    TextEditing,  // the text being composed (UTF-8); empty when composition ends
};

enum class MouseButton : uint8_t { Left, Right, Middle, Other };

// Modifier keys held with an event.
namespace mod {
constexpr uint16_t kShift = 0x01;
constexpr uint16_t kControl = 0x02;
constexpr uint16_t kLeftAlt = 0x04;
constexpr uint16_t kRightAlt = 0x08;
constexpr uint16_t kNumLock = 0x10;
constexpr uint16_t kScrollLock = 0x20;  // the Scroll Lock toggle is on
}  // namespace mod

struct InputEvent {
    EventType type = EventType::Shown;
    HWND window = nullptr;  // null for Quit
    int32_t x = 0;          // size for the size events, client position for the mouse events
    int32_t y = 0;
    int scancode = 0;     // SDL scancode (USB HID keyboard usage) of a key event
    bool repeat = false;  // a key event made by the key repeating
    uint16_t modifiers = 0;
    MouseButton button = MouseButton::Left;
    int32_t wheel = 0;  // in WHEEL_DELTA units per notch, positive away from the user
    std::string text;   // TextInput and TextEditing
    int32_t start = 0;  // TextEditing: cursor and selected clause, in characters
    int32_t length = 0;
};

}  // namespace window
