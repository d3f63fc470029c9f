// The application's window procedure, keys, mouse, capture, cursors and display modes.
#include <cstdlib>

#include "client/app/PythonApplication.h"
#include "client/app/WebPage.h"
#include "engine/base/Log.h"
#include "engine/base/Timer.h"
#include "engine/graphics/Camera.h"
#include "engine/script/PythonCall.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"

namespace {

// The desktop's shape for each cursor number (the program has no cursor images of its own).
constexpr window::SystemCursor kCursorShapes[CPythonApplication::CURSOR_SHAPE_MAX_NUM] = {
    window::SystemCursor::Arrow,      // NORMAL
    window::SystemCursor::Crosshair,  // ATTACK
    window::SystemCursor::Crosshair,  // TARGET
    window::SystemCursor::Hand,       // TALK
    window::SystemCursor::No,         // CANT_GO
    window::SystemCursor::Hand,       // PICK
    window::SystemCursor::Hand,       // DOOR
    window::SystemCursor::Hand,       // CHAIR
    window::SystemCursor::Hand,       // MAGIC
    window::SystemCursor::Hand,       // BUY
    window::SystemCursor::Hand,       // SELL
    window::SystemCursor::SizeAll,    // CAMERA_ROTATE
    window::SystemCursor::SizeWE,     // HSIZE
    window::SystemCursor::SizeNS,     // VSIZE
    window::SystemCursor::SizeNWSE,   // HVSIZE
};

// The cursors a passing cursor gives way back to.
bool IsStorableCursor(int number) {
    // Six shapes count: normal, attack, target, magic, buy and sell; SetCursorNum remembers the
    // last of them, and a request for normal falls back to it while another shape is shown.
    switch (number) {
        case CPythonApplication::CURSOR_SHAPE_NORMAL:
        case CPythonApplication::CURSOR_SHAPE_ATTACK:
        case CPythonApplication::CURSOR_SHAPE_TARGET:
        case CPythonApplication::CURSOR_SHAPE_MAGIC:
        case CPythonApplication::CURSOR_SHAPE_BUY:
        case CPythonApplication::CURSOR_SHAPE_SELL:
            return true;
        default:
            return false;
    }
}

// The same lookup as in the camera file, in this file's own unnamed namespace; null without a
// manager or a current camera.
CCamera* CurrentCamera() {
    CCameraManager* cameras = CCameraManager::InstancePtr();
    return cameras ? cameras->GetCurrentCamera() : nullptr;
}

}  // namespace

// x and y are read from lParam for every message but mean something only for the mouse ones. Cases
// that return 0 keep the message from CMSApplication's procedure; the ones that break pass it on.
LRESULT CPythonApplication::WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (uiMsg) {
        case WM_SIZE:
            // A minimize resizes nothing; m_isMinimized follows every WM_SIZE.
            if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) ResizeBackBuffer();
            m_isMinimized = wParam == SIZE_MINIMIZED;
            break;
        case WM_EXITSIZEMOVE:
            ResizeBackBuffer();
            break;
        case WM_CLOSE:
            // Closing is the scripts' decision.
            m_windowManager.RunPressExitKey();
            return 0;
        case WM_ACTIVATEAPP:
            OnActivate(wParam == 1 || wParam == 2);
            break;
        case WM_SETCURSOR:
            // While inactive the message goes on to the base procedure.
            if (IsActive()) {
                ApplyCursor();
                return 0;
            }
            break;
        case WM_INPUTLANGCHANGE:
            return m_pythonIME.WMInputLanguage(hWnd, uiMsg, wParam, lParam);
        case WM_CHAR:
            return m_pythonIME.WMChar(hWnd, uiMsg, wParam, lParam);
        case WM_IME_STARTCOMPOSITION:
            return m_pythonIME.WMStartComposition(hWnd, uiMsg, wParam, lParam);
        case WM_IME_ENDCOMPOSITION:
            return m_pythonIME.WMEndComposition(hWnd, uiMsg, wParam, lParam);
        case WM_IME_COMPOSITION:
            return m_pythonIME.WMComposition(hWnd, uiMsg, wParam, lParam);
        case WM_IME_NOTIFY:
            return m_pythonIME.WMNotify(hWnd, uiMsg, wParam, lParam);
        case WM_KEYDOWN:
            m_windowManager.RunIMEKeyDown(static_cast<int>(wParam));
            break;
        case WM_SYSKEYUP:
            // Alt alone opens no menu.
            if (wParam == VK_MENU) return 0;
            break;
        case WM_IME_SETCONTEXT:
            // The editor draws no composition or candidate windows of its own.
            lParam &= 0x7FFFFFF0;
            break;
        case WM_LBUTTONDOWN:
            // Each button press takes capture and raises the capture count, so the window keeps
            // getting the mouse outside its area; only a left press goes through the double-click
            // check.
            SetCapture();
            OnLeftButtonDown(x, y);
            return 0;
        case WM_LBUTTONUP:
            // An up is acted on only while this window holds capture; an up after the capture was
            // lost reaches no script.
            if (window::GetCapture() == hWnd) {
                ReleaseCapture();
                m_windowManager.RunMouseLeftButtonUp(x, y);
            }
            return 0;
        case WM_RBUTTONDOWN:
            SetCapture();
            m_windowManager.RunMouseRightButtonDown(x, y);
            return 0;
        case WM_RBUTTONUP:
            if (window::GetCapture() == hWnd) {
                ReleaseCapture();
                m_windowManager.RunMouseRightButtonUp();
            }
            return 0;
        case WM_MBUTTONDOWN:
            SetCapture();
            m_windowManager.RunMouseMiddleButtonDown(x, y);
            // Middle-button messages, unlike left and right ones, also go on to the base
            // procedure.
            break;
        case WM_MBUTTONUP:
            if (window::GetCapture() == hWnd) {
                ReleaseCapture();
                m_windowManager.RunMouseMiddleButtonUp(x, y);
            }
            break;
        case WM_MOUSEWHEEL:
            // While a web page is shown the wheel is the page's, not the camera's.
            if (WebPage_IsOpen()) break;
            // The signed wheel delta from wParam goes to the camera unchanged.
            if (CCamera* camera = CurrentCamera()) camera->Wheel(GET_WHEEL_DELTA_WPARAM(wParam));
            break;
        case WM_DESTROY:
            // Destruction is not passed to the base procedure.
            return 0;
        default:
            break;
    }
    return CMSApplication::WindowProcedure(hWnd, uiMsg, wParam, lParam);
}

void CPythonApplication::ResizeBackBuffer() {
    RECT client;
    GetClientRect(&client);
    m_graphicDevice.ResizeBackBuffer(static_cast<uint32_t>(client.right - client.left),
                                     static_cast<uint32_t>(client.bottom - client.top));
}

// Activation restores the saved volume and, in desktop mode, the game's display mode. Deactivation
// saves the volume, gives back the desktop's mode, ends any drag, resets the cursor to normal and,
// in hardware mode, shows the system cursor.
void CPythonApplication::OnActivate(bool active) {
    if (active) {
        m_soundManager.RestoreVolume();
        if (m_isDesktopMode) ChangeDisplayMode(m_width, m_height, static_cast<int>(m_pythonSystem.GetBPP()));
        return;
    }
    m_soundManager.SaveVolume();
    if (m_isDesktopMode) RestoreDisplayMode(GetWindowHandle(), m_width, m_height);
    if (CCamera* camera = CurrentCamera()) camera->EndDrag();
    SetCursorNum(CURSOR_SHAPE_NORMAL);
    if (m_cursorMode == CURSOR_MODE_HARDWARE) {
        // Each ShowCursor(true) raises the system's display counter by one and the cursor shows
        // only at 0 or above, so the loop calls until then.
        while (window::ShowCursor(true) < 0) {
        }
    }
}

// A press is a double click when it comes within kDoubleClickMilliseconds of the last recorded
// press and within kDoubleClickDistance of the last press in both x and y; the plain down is
// always sent first.
void CPythonApplication::OnLeftButtonDown(int x, int y) {
    const uint32_t now = GetAppMilliseconds();
    // The unsigned difference stays right when the millisecond counter wraps between the presses.
    const bool doubleClick = m_hasLeftPress && now - m_lastLeftPressTime < kDoubleClickMilliseconds &&
                             std::abs(x - m_lastLeftPressX) < kDoubleClickDistance &&
                             std::abs(y - m_lastLeftPressY) < kDoubleClickDistance;
    m_windowManager.RunMouseLeftButtonDown(x, y);
    if (doubleClick) {
        m_windowManager.RunMouseLeftButtonDoubleClick(x, y);
        // A third quick press starts over.
        m_hasLeftPress = false;
    } else {
        m_hasLeftPress = true;
        m_lastLeftPressTime = now;
    }
    // The position is kept after a double click too, while the time is kept only for a first
    // press.
    m_lastLeftPressX = x;
    m_lastLeftPressY = y;
}

// Presses of different buttons nest: left then right counts 2, and the first release leaves
// capture held.
void CPythonApplication::SetCapture() {
    window::SetCapture(GetWindowHandle());
    ++m_captureCount;
}

void CPythonApplication::ReleaseCapture() {
    // A release at count 0 still calls the system release.
    if (m_captureCount > 0) --m_captureCount;
    if (m_captureCount == 0) window::ReleaseCapture();
}

void CPythonApplication::OnKeyDown(int key) {
    // Escape and Tab do their own work and then also reach RunKeyDown like any other key.
    if (key == DIK_ESCAPE) m_windowManager.RunPressEscapeKey();
    // Tab: the next character round the main instance becomes the target.
    if (key == DIK_TAB) {
        if (CInstanceBase* main = m_pythonPlayer.GetMainInstancePtr()) {
            // No main instance, or no next target, leaves the target as it was.
            if (CInstanceBase* next = m_pythonCharacterManager.GetNextTabTarget(main))
                m_pythonPlayer.SetTarget(next->GetVirtualID(), true);
        }
    }
    m_windowManager.RunKeyDown(key);
}

void CPythonApplication::OnKeyUp(int key) { m_windowManager.RunKeyUp(key); }

bool CPythonApplication::IsMapReady() const { return m_pythonBackground.IsMapReady(); }

void CPythonApplication::OnMouseMove(int x, int y) {
    CCamera* camera = CurrentCamera();
    if (camera && IsMapReady()) {
        POINT back;
        // Drag may hand back a position; the system cursor is put there and the scripts see that
        // position instead of the message's.
        if (camera->Drag(x, y, &back)) {
            window::SetCursorClientPosition(GetWindowHandle(), back.x, back.y);
            x = back.x;
            y = back.y;
        }
    }
    RECT client;
    GetClientRect(&client);
    // The window manager's client size is refreshed on every move, so a resize is known by the
    // next mouse move.
    m_windowManager.SetClientSize(client.right - client.left, client.bottom - client.top);
    m_windowManager.RunMouseMove(x, y);
}

void CPythonApplication::UpdateMouseHandler() {
    // No handler means no Update call; the position passed is the window manager's.
    ScriptHandler handler = m_mouseHandler.Get();
    if (!handler) return;
    int x = 0;
    int y = 0;
    m_windowManager.GetMousePosition(x, y);
    RunObjectMethod(handler, "Update", BuildIntArgs(x, y));
}

void CPythonApplication::RenderMouseHandler() {
    if (ScriptHandler handler = m_mouseHandler.Get()) RunObjectMethod(handler, "Render", BuildEmptyArgs());
}

// Resets the visible and liar flags, destroys earlier cursors, then loads one system cursor per
// shape number; the first failure is logged and returns false, keeping the shapes loaded so far.
bool CPythonApplication::CreateCursors() {
    m_isCursorVisible = true;
    m_isLiarCursorOn = false;
    DestroyCursors();
    for (int number = 0; number < CURSOR_SHAPE_MAX_NUM; ++number) {
        const HCURSOR cursor = window::LoadCursor(kCursorShapes[number]);
        if (!cursor) {
            TraceError("CPythonApplication::CreateCursors: cursor %d [%s]", number, window::GetLastError().c_str());
            return false;
        }
        m_cursors[number] = cursor;
    }
    return true;
}

void CPythonApplication::DestroyCursors() {
    for (const auto& [number, cursor] : m_cursors) window::DestroyCursor(cursor);
    m_cursors.clear();
    // Until SetCursorNum picks one, ApplyCursor sets no cursor.
    m_currentCursor = nullptr;
}

void CPythonApplication::ApplyCursor() {
    // A hidden cursor, or software mode, sets a null cursor, so no system cursor shows.
    window::SetCursor(m_isCursorVisible && m_cursorMode == CURSOR_MODE_HARDWARE ? m_currentCursor : nullptr);
}

// With ATTACK shown, a request for TALK saves ATTACK as storable and shows TALK; a later request
// for NORMAL while TALK shows becomes ATTACK. NORMAL asked for while a storable shape shows stays
// NORMAL.
bool CPythonApplication::SetCursorNum(int number) {
    int storable = m_storableCursorNumber;
    if (number != CURSOR_SHAPE_NORMAL && IsStorableCursor(m_cursorNumber)) storable = m_cursorNumber;
    if (number == CURSOR_SHAPE_NORMAL && !IsStorableCursor(m_cursorNumber)) number = storable;

    if (m_cursorMode == CURSOR_MODE_HARDWARE) {
        const auto found = m_cursors.find(number);
        // In hardware mode a number with no loaded cursor returns false before any state changes;
        // software mode looks nothing up and accepts any number.
        if (found == m_cursors.end()) return false;
        m_currentCursor = found->second;
        ApplyCursor();
    }
    m_storableCursorNumber = storable;
    m_cursorNumber = number;
    // The script handler hears the number after any substitution.
    if (ScriptHandler handler = m_mouseHandler.Get()) RunObjectMethod(handler, "ChangeCursor", BuildIntArgs(number));
    return true;
}

void CPythonApplication::SetCursorVisible(bool visible, bool liar) {
    m_isCursorVisible = visible;
    m_isLiarCursorOn = liar;
    // Software mode only records the flags.
    if (m_cursorMode == CURSOR_MODE_SOFTWARE) return;
    if (visible) {
        while (window::ShowCursor(true) < 0) {
        }
    } else {
        // ShowCursor(false) lowers the counter; the loop runs until it is below 0, so the cursor
        // hides however many shows came before.
        while (window::ShowCursor(false) >= 0) {
        }
    }
    ApplyCursor();
}

void CPythonApplication::SetCursorMode(int software) {
    switch (software) {
        case CURSOR_MODE_SOFTWARE:
            m_cursorMode = CURSOR_MODE_SOFTWARE;
            // One call moves the display counter a single step, unlike the loops in
            // SetCursorVisible; values other than the two modes change nothing.
            window::ShowCursor(false);
            break;
        case CURSOR_MODE_HARDWARE:
            m_cursorMode = CURSOR_MODE_HARDWARE;
            window::ShowCursor(true);
            break;
        default:
            return;
    }
    ApplyCursor();
}

void CPythonApplication::ChangeDisplayMode(int width, int height, int bitsPerPixel) {
    const window::DisplayMode mode{width, height, bitsPerPixel, 0};
    // On failure the refused mode is logged and the desktop's mode restored.
    if (window::ChangeDisplayMode(GetWindowHandle(), mode)) return;
    TraceError("CPythonApplication::ChangeDisplayMode: %dx%d at %d bits refused [%s]", width, height, bitsPerPixel,
               window::GetLastError().c_str());
    window::RestoreDisplayMode(GetWindowHandle());
}

// Gives the desktop its mode back, then puts the window at the top-left corner with the game's
// client size, shows it and minimizes it.
void CPythonApplication::RestoreDisplayMode(HWND hWnd, int width, int height) {
    window::RestoreDisplayMode(hWnd);
    window::SetWindowPosition(hWnd, 0, 0);
    window::SetClientSize(hWnd, width, height);
    window::ShowWindow(hWnd, true);
    window::MinimizeWindow(hWnd);
}
