#pragma once
// The client's top-level window: a window class registered once per generated name, one
// window whose messages reach the virtual WindowProcedure, and the active and visible flags
// kept from WM_ACTIVATEAPP and WM_SIZE.
#include <set>
#include <string>
#include <vector>

#include "platform/os/WinTypes.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"

using HINSTANCE = void*;
using HICON = void*;

class CMSWindow {
public:
    CMSWindow();
    // Leaves the window to the owner's Destroy; only stops its messages reaching this object.
    virtual ~CMSWindow();

    // windowName is in the locale's code page, which the window layer takes for its titles and
    // characters from here on. brush and classStyle only name the class; the icon and the
    // cursor resource have no counterpart (the desktop's own are used).
    bool Create(const char* windowName, int brush, DWORD classStyle, DWORD windowStyle, HICON icon, int cursorResource);
    // The class name, owned by the set of registered names; "" when registration failed.
    const char* RegisterWindowClass(DWORD classStyle, int brush, window::WNDPROC procedure, HICON icon = nullptr,
                                    int cursorResource = 0);
    void Destroy();

    // Sizes the client area and moves the window to the screen's origin.
    void SetSize(int width, int height);
    void SetPosition(int x, int y);
    void SetText(const char* text);
    void Show(bool show);

    void GetClientRect(RECT* rect) const;
    // The cursor in client coordinates; false (and 0, 0) when it cannot be read.
    bool GetMousePosition(POINT* point) const;
    int GetScreenWidth() const;
    int GetScreenHeight() const;
    bool IsActive() const { return m_isActive; }
    bool IsVisible() const { return m_isVisible; }
    HWND GetWindowHandle() const { return m_hWnd; }

    static void SetInstance(HINSTANCE instance) { ms_hInstance = instance; }
    static HINSTANCE GetInstance() { return ms_hInstance; }

    virtual LRESULT WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam);
    virtual void OnSize(WPARAM wParam, LPARAM lParam);

protected:
    HWND m_hWnd = nullptr;
    bool m_isActive = false;
    bool m_isVisible = false;

private:
    // The procedure every class of this kind is registered with: it finds the object in the
    // window's user data, or gives the default handling while there is none.
    static LRESULT MSWindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam);

    static inline HINSTANCE ms_hInstance = nullptr;
    static inline std::set<std::string> ms_windowClassNameSet;
    // Procedures seen so far; a procedure's index stands for it in class names.
    static inline std::vector<window::WNDPROC> ms_procedures;
};
