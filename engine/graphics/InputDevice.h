#pragma once
// The input system every input device of the process shares.
class CInputDevice {
public:
    CInputDevice() = default;
    virtual ~CInputDevice();

    // Makes sure the input system is running (the window system delivers the keys); true
    // when it is.
    bool CreateDirectInput();

protected:
    static inline bool ms_hasDirectInput = false;
};
