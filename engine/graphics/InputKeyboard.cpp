/*
 * Keeps one process-wide keyboard device and key table. InitializeKeyboard creates the device
 * once. Update polls it and compares bit 7 of each scan code with the table. KeyDown and KeyUp
 * update the table and then call the subclass handlers.
 */
#include "engine/graphics/InputKeyboard.h"

#include <cstring>

#include "engine/base/Log.h"
#include "platform/window/KeyboardDevice.h"
#include "platform/window/Window.h"

// The tables are static, so constructing a second keyboard forgets any keys held down.
CInputKeyboard::CInputKeyboard() { ResetKeyboard(); }

CInputKeyboard::~CInputKeyboard() {
    if (ms_keyboard) {
        ms_keyboard->Unacquire();
        // Reset so that a later InitializeKeyboard creates the device again.
        ms_keyboard.reset();
    }
}

bool CInputKeyboard::InitializeKeyboard(HWND hWnd) {
    if (ms_keyboard) return true;
    if (!CreateDirectInput()) return false;
    if (!window::IsWindow(hWnd)) {
        TraceError("CInputKeyboard::InitializeKeyboard: no such window [%p]", hWnd);
        return false;
    }
    ms_keyboard = std::make_unique<window::KeyboardDevice>(hWnd);
    // In the background this fails; Update acquires again.
    ms_keyboard->Acquire();
    return true;
}

void CInputKeyboard::Update() {
    if (!ms_keyboard) return;
    // On a failed read the table is left as it was and acquiring is retried; the changes are
    // raised on the next successful poll.
    if (!ms_keyboard->GetState(ms_stateBuffer)) {
        ms_keyboard->Acquire();
        return;
    }
    for (int key = 0; key < 256; ++key) {
        const bool down = (ms_stateBuffer[key] & 0x80) != 0;
        if (down && !ms_keyTable[key]) {
            KeyDown(key);
        } else if (!down && ms_keyTable[key]) {
            KeyUp(key);
        }
    }
}

bool CInputKeyboard::IsPressed(int key) { return key >= 0 && key < 256 && ms_keyTable[key] != 0; }

void CInputKeyboard::KeyDown(int key) {
    // KeyDown and KeyUp are public and may be called directly, so they check the range themselves.
    if (key < 0 || key >= 256) return;
    ms_keyTable[key] = 1;
    OnKeyDown(key);
}

void CInputKeyboard::KeyUp(int key) {
    if (key < 0 || key >= 256) return;
    ms_keyTable[key] = 0;
    OnKeyUp(key);
}

void CInputKeyboard::ResetKeyboard() {
    std::memset(ms_keyTable, 0, sizeof(ms_keyTable));
    std::memset(ms_stateBuffer, 0, sizeof(ms_stateBuffer));
}
