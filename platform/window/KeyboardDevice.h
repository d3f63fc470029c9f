#pragma once
// The keyboard as an immediate-state device, in place of the system keyboard of DirectInput.
// Keeps: a 256-byte state indexed by DirectInput scan code with bit 7 set for a key held, and
//   the non-exclusive foreground rule: the device is lost while its window is not in the
//   foreground, reads fail until Acquire succeeds again, and Acquire fails in the background.
// Does not keep: buffered input, other devices, exclusive mode.
// Adds: a key pressed and released again between two reads reads as held once (and as released
//   at the next read), so no press is lost to a frame longer than the press: software-drawn
//   frames on a loaded machine, or a quick typist's tap.
// The state comes from the window backend (SDL's keyboard state, or what a test sets) and the
// key presses the window layer has seen.
#include <cstdint>

#include "platform/os/WinTypes.h"

namespace window {

class KeyboardDevice {
public:
    explicit KeyboardDevice(HWND window) : m_window(window) {}

    // False while the window is not in the foreground.
    bool Acquire();
    void Unacquire() { m_acquired = false; }
    // Fills the state; false (and the device lost) while not acquired or not in the foreground.
    bool GetState(uint8_t (&state)[256]);

private:
    HWND m_window;
    bool m_acquired = false;
};

}  // namespace window
