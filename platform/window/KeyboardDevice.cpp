#include "platform/window/KeyboardDevice.h"

#include <bitset>
#include <cstring>
#include <utility>

#include "platform/window/KeyCodes.h"
#include "platform/window/WindowState.h"

namespace window {

bool KeyboardDevice::Acquire() {
    m_acquired = IsForeground(m_window);
    // The device reads from here on; what was pressed before is not its to report.
    if (detail::WindowRecord* record = detail::FindWindow(m_window)) record->pressedSinceRead.reset();
    return m_acquired;
}

bool KeyboardDevice::GetState(uint8_t (&state)[256]) {
    // Focus changes waiting in the backend count before the read.
    detail::PumpEvents();
    if (m_acquired && !IsForeground(m_window)) m_acquired = false;
    // Presses made while the device could not read are not the program's.
    std::bitset<kScancodeCount> pressed;
    if (detail::WindowRecord* record = detail::FindWindow(m_window)) std::swap(pressed, record->pressedSinceRead);
    Backend* backend = detail::CurrentBackend();
    if (!m_acquired || !backend) return false;
    const uint8_t* keys = backend->GetKeyState();
    std::memset(state, 0, sizeof(state));
    // A key pressed and already released reads as held this once, and as released next time.
    for (int scancode = 0; scancode < kScancodeCount; ++scancode) {
        const uint8_t dik = DikFromScancode(scancode);
        if (dik != 0 && (keys[scancode] || pressed[scancode])) state[dik] = 0x80;
    }
    return true;
}

}  // namespace window
