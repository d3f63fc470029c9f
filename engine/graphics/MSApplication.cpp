/*
 * Runs the application's message pump: IsMessage peeks, MessageProcess takes and dispatches one
 * message, and closing the window posts the quit message that makes MessageProcess return false.
 */
#include "engine/graphics/MSApplication.h"

#include "engine/base/Log.h"

bool CMSApplication::IsMessage() { return window::PeekMessage(nullptr, false); }

bool CMSApplication::MessageProcess() {
    window::MSG message;
    const int taken = window::GetMessage(&message);
    if (taken == 0) return false;
    // A negative result is a GetMessage failure; it is logged and the pump keeps running.
    if (taken < 0) {
        TraceError("CMSApplication::MessageProcess: %s", window::GetLastError().c_str());
        return true;
    }
    window::TranslateMessage(message);
    window::DispatchMessage(message);
    return true;
}

LRESULT CMSApplication::WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam) {
    if (uiMsg == WM_CLOSE) window::PostQuitMessage(0);
    return CMSWindow::WindowProcedure(hWnd, uiMsg, wParam, lParam);
}
