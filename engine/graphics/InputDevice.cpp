/*
 * Starts the shared input system once per process through the window system, and clears the shared
 * flag when any device is destroyed.
 */
#include "engine/graphics/InputDevice.h"

#include "engine/base/Log.h"
#include "platform/window/Window.h"

CInputDevice::~CInputDevice() { ms_hasDirectInput = false; }

bool CInputDevice::CreateDirectInput() {
    if (ms_hasDirectInput) return true;
    if (!window::Initialize()) {
        TraceError("CInputDevice::CreateDirectInput: %s", window::GetLastError().c_str());
        return false;
    }
    ms_hasDirectInput = true;
    return true;
}
