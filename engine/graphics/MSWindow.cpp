#include "engine/graphics/MSWindow.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/Locale.h"
#include "engine/base/Log.h"
#include "platform/os/CodePage.h"

CMSWindow::CMSWindow() = default;

CMSWindow::~CMSWindow() {
    // A window left alive must not call into an object that is gone.
    if (m_hWnd && window::IsWindow(m_hWnd) && window::GetWindowUserData(m_hWnd) == reinterpret_cast<intptr_t>(this)) {
        window::SetWindowUserData(m_hWnd, 0);
    }
}

LRESULT CMSWindow::MSWindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam) {
    CMSWindow* self = reinterpret_cast<CMSWindow*>(window::GetWindowUserData(hWnd));
    if (self) return self->WindowProcedure(hWnd, uiMsg, wParam, lParam);
    return window::DefWindowProc(hWnd, uiMsg, wParam, lParam);
}

const char* CMSWindow::RegisterWindowClass(DWORD classStyle, int brush, window::WNDPROC procedure, HICON, int) {
    // Procedures are named by the order they were first seen, not by their address.
    auto seen = std::find(ms_procedures.begin(), ms_procedures.end(), procedure);
    if (seen == ms_procedures.end()) seen = ms_procedures.insert(ms_procedures.end(), procedure);
    const size_t procedureNumber = static_cast<size_t>(seen - ms_procedures.begin());

    char className[1024];
    std::snprintf(className, sizeof(className), "vask - s%x:b%x:p:%zx", static_cast<unsigned>(classStyle),
                  static_cast<unsigned>(brush), procedureNumber);

    const auto found = ms_windowClassNameSet.find(className);
    if (found != ms_windowClassNameSet.end()) return found->c_str();

    // The name is kept even when registration fails, so a later call does not try again.
    const std::string& name = *ms_windowClassNameSet.insert(className).first;
    if (!window::RegisterClass(name, procedure)) {
        TraceError("CMSWindow::RegisterWindowClass: %s", window::GetLastError().c_str());
        return "";
    }
    return name.c_str();
}

bool CMSWindow::Create(const char* windowName, int brush, DWORD classStyle, DWORD windowStyle, HICON icon,
                       int cursorResource) {
    Destroy();

    const char* className = RegisterWindowClass(classStyle, brush, &CMSWindow::MSWindowProcedure, icon, cursorResource);
    // Titles, characters and compositions are in the locale's code page.
    window::SetInputCodePage(GetDefaultCodePage());
    const std::string title = os::MultiByteToUtf8(window::GetInputCodePage(), windowName ? windowName : "");
    m_hWnd = window::CreateWindow(className, title, windowStyle);
    if (!m_hWnd) {
        TraceError("CMSWindow::Create: %s", window::GetLastError().c_str());
        return false;
    }
    // The desktop groups a program's windows by the program itself; there is no separate
    // taskbar identity to set.
    window::SetWindowUserData(m_hWnd, reinterpret_cast<intptr_t>(this));
    return true;
}

void CMSWindow::Destroy() {
    if (!m_hWnd) return;
    if (window::IsWindow(m_hWnd)) window::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    m_isVisible = false;
}

void CMSWindow::SetSize(int width, int height) {
    window::SetClientSize(m_hWnd, width, height);
    window::SetWindowPosition(m_hWnd, 0, 0);
}

void CMSWindow::SetPosition(int x, int y) { window::SetWindowPosition(m_hWnd, x, y); }

void CMSWindow::SetText(const char* text) {
    window::SetWindowTitle(m_hWnd, os::MultiByteToUtf8(window::GetInputCodePage(), text ? text : ""));
}

void CMSWindow::Show(bool show) {
    m_isVisible = show;
    window::ShowWindow(m_hWnd, show);
}

void CMSWindow::GetClientRect(RECT* rect) const {
    if (rect && !window::GetClientRect(m_hWnd, rect)) *rect = RECT{0, 0, 0, 0};
}

bool CMSWindow::GetMousePosition(POINT* point) const {
    if (!point) return false;
    if (window::GetCursorClientPosition(m_hWnd, point)) return true;
    *point = POINT{0, 0};
    return false;
}

int CMSWindow::GetScreenWidth() const { return window::GetScreenMetrics().width; }
int CMSWindow::GetScreenHeight() const { return window::GetScreenMetrics().height; }

LRESULT CMSWindow::WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam) {
    switch (uiMsg) {
        case WM_SIZE:
            OnSize(wParam, lParam);
            break;
        case WM_ACTIVATEAPP:
            m_isActive = (wParam == 1 || wParam == 2);
            break;
        default:
            break;
    }
    return window::DefWindowProc(hWnd, uiMsg, wParam, lParam);
}

void CMSWindow::OnSize(WPARAM wParam, LPARAM) {
    // Every frame is drawn anew, so a minimised window has nothing to repaint later.
    const bool shown = wParam != SIZE_MINIMIZED;
    m_isActive = shown;
    m_isVisible = shown;
}
