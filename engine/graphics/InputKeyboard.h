#pragma once
// The keyboard, polled once per frame: every change of a key's state since the last poll
// becomes one OnKeyDown or OnKeyUp, in scan-code order, with the kept table updated first.
// Keys are DirectInput scan codes 0..255. While the window is in the background the poll
// fails and nothing is raised; keys released meanwhile come up on the first poll after.
#include <cstdint>
#include <memory>

#include "engine/graphics/InputDevice.h"
#include "platform/os/WinTypes.h"
#include "platform/window/KeyboardDevice.h"

class CInputKeyboard : public CInputDevice {
public:
    CInputKeyboard();
    // Releases the process's keyboard device.
    ~CInputKeyboard() override;

    bool InitializeKeyboard(HWND window);
    void Update();
    // False for codes outside 0..255. The table is the process's, so anyone may ask.
    static bool IsPressed(int key);
    void KeyDown(int key);
    void KeyUp(int key);
    void ResetKeyboard();

protected:
    virtual void OnKeyDown(int key) = 0;
    virtual void OnKeyUp(int key) = 0;

    // One keyboard per process.
    static inline std::unique_ptr<window::KeyboardDevice> ms_keyboard;
    static inline uint8_t ms_keyTable[256] = {};     // 1 = down
    static inline uint8_t ms_stateBuffer[256] = {};  // as read: bit 7 = down
};
