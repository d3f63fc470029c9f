#include "platform/window/KeyboardDevice.h"

#include <cstring>

#include "platform/window/KeyCodes.h"
#include "platform/window/WindowState.h"

namespace window {

bool KeyboardDevice::Acquire() {
    m_acquired = IsForeground(m_window);
    return m_acquired;
}

bool KeyboardDevice::GetState(uint8_t (&state)[256]) {
    // Focus changes waiting in the backend count before the read.
    detail::PumpEvents();
    if (m_acquired && !IsForeground(m_window)) m_acquired = false;
    Backend* backend = detail::CurrentBackend();
    if (!m_acquired || !backend) return false;
    const uint8_t* keys = backend->GetKeyState();
    std::memset(state, 0, sizeof(state));
    for (int scancode = 0; scancode < kScancodeCount; ++scancode) {
        const uint8_t dik = DikFromScancode(scancode);
        if (dik != 0 && keys[scancode]) state[dik] = 0x80;
    }
    return true;
}

}  // namespace window
