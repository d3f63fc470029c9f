#pragma once
// The application's window with the message pump: messages are drained while any wait, and
// closing the window posts the quit message that ends the pump.
#include "engine/graphics/MSWindow.h"

class CMSApplication : public CMSWindow {
public:
    CMSApplication() = default;
    ~CMSApplication() override = default;

    // A message waits (it stays queued).
    bool IsMessage();
    // Takes one message, translates and dispatches it; false when it is the quit message.
    bool MessageProcess();

    LRESULT WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam) override;
};
