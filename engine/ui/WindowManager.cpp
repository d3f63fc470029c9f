/*
 * Builds a root window with five shown layers and routes mouse, key and IME input to the lock
 * window, the focus window, a capturing window, the window under the mouse, or a search of the
 * tree. A lock outranks the focus, and the focus outranks the tree searches. Destroying a window
 * unlinks it, clears every manager pointer and list that names it, and parks it in a reserved
 * list. Update deletes that list only while no script handler call is running. Raw mouse
 * coordinates are scaled from client size to screen size before any picking.
 */
#include "engine/ui/WindowManager.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/script/PythonCall.h"
#include "platform/os/Clock.h"

namespace UI {

namespace {

// The layers are added to the root and to m_layers in this order, so GAME is walked first by
// Update and Render and CURTAIN is tried first by PickWindow, which walks m_layers backwards.
const char* const kLayerNames[] = {"GAME", "UI_BOTTOM", "UI", "TOP_MOST", "CURTAIN"};
// How long after OnceIgnoreMouseLeftButtonUpEvent a left button release is still swallowed.
constexpr uint32_t kIgnoreLeftButtonUpMilliseconds = 500;
// Compared with the summed horizontal and vertical distance from the press point: pressing at
// (100,100) and moving to (105,105) gives 10, which counts as dragging.
constexpr int kDragThreshold = 9;
// Upper bound on the parents climbed while looking for the GAME layer after a Tab cycles the
// focus.
constexpr int kTabClimbSteps = 20;

// Set by SetShowOverInWindowName; when on, RunMouseMove traces each newly picked window name once
// per change.
bool g_showOverInWindowName = false;

// Removes every occurrence of the window and does nothing when it is absent.
void Erase(std::vector<CWindow*>& windows, CWindow* window) {
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

}  // namespace

// Each layer is a CLayer, whose IsWindow answers false, so DestroyWindow refuses to destroy it.
CWindowManager::CWindowManager() : m_emptyTuple(BuildEmptyArgs()), m_updateMethodName(BuildInternedName("OnUpdate")) {
    m_rootWindow = new CWindow(nullptr);
    m_rootWindow->SetName("root");
    m_rootWindow->Show();
    for (const char* name : kLayerNames) {
        CWindow* layer = new CLayer;
        layer->SetName(name);
        layer->Show();
        m_rootWindow->AddChild(layer);
        m_layers.push_back(layer);
        m_layerByName[name] = layer;
    }
}

CWindowManager::~CWindowManager() {
    // Windows the scripts destroyed are the manager's to delete, whenever that happens; windows
    // that destroy windows of their own when deleted add to the list meanwhile.
    while (!m_reservedWindows.empty()) {
        std::vector<CWindow*> windows;
        windows.swap(m_reservedWindows);
        for (CWindow* window : windows) delete window;
    }
    // The script objects are released before the windows that might use them go away.
    m_emptyTuple.Reset();
    m_updateMethodName.Reset();
    // The layers are deleted through the map and the root afterwards; the root does not own its
    // children, so nothing is deleted twice.
    for (auto& [name, layer] : m_layerByName) delete layer;
    delete m_rootWindow;
    m_rootWindow = nullptr;
    m_layers.clear();
    m_layerByName.clear();
    m_focusHistory.clear();
    m_lockHistory.clear();
    m_keyDownWindows.clear();
    m_pickAlwaysWindows.clear();
}

// Swapping first means windows destroyed by these deletions land in a fresh list, which waits for
// the next Update.
void CWindowManager::DestroyReservedWindows() {
    // A handler further up the stack may still hold one of them.
    if (CScriptCallScope::IsActive()) return;
    std::vector<CWindow*> windows;
    windows.swap(m_reservedWindows);
    for (CWindow* window : windows) delete window;
}

CWindow* CWindowManager::GetLayer(const char* name) const {
    if (!name) return nullptr;
    const auto at = m_layerByName.find(name);
    return at == m_layerByName.end() ? nullptr : at->second;
}

// Same lookup as GetLayer, but a missing or null name is also logged with the caller's name.
CWindow* CWindowManager::FindLayer(const char* name, const char* caller) const {
    CWindow* layer = GetLayer(name);
    if (!layer) TraceError("%s: no layer named %s", caller, name ? name : "(null)");
    return layer;
}

void CWindowManager::AddRegisteredWindow(CWindow* window, CWindow* layer) {
    layer->AddChild(window);
    // The script handle is taken only after the window is linked under its layer.
    window->m_handle = CScriptHandleTable::Add(window);
}

CWindow* CWindowManager::RegisterWindow(ScriptHandler handler, const char* layerName) {
    return RegisterWindowOf<CWindow>(handler, layerName);
}

// Repeat calls are no-ops because of m_destroyed. The manager's pointers are cleared before
// unlinking, and unlinking is deferred if the parent is walking its children. The window is not
// deleted here, so code still holding it sees IsDestroyed and a zero handle until the next Update.
void CWindowManager::DestroyWindow(CWindow* window) {
    if (!window || window->m_destroyed) return;
    if (window == m_rootWindow || !window->IsWindow()) {
        TraceError("CWindowManager::DestroyWindow: the root and the layers are the manager's [%s]",
                   window->GetName().c_str());
        return;
    }
    NotifyDestroyWindow(window);
    if (window->m_parent) window->m_parent->RemoveChild(window);
    window->Clear();
    CScriptHandleTable::Remove(window->m_handle);
    window->m_handle = 0;
    window->m_destroyed = true;
    m_reservedWindows.push_back(window);
}

// Only this window itself is matched: the focus, over, capture and lock pointers, the three
// histories and lists, and every key-down entry it owns.
void CWindowManager::NotifyDestroyWindow(CWindow* window) {
    for (CWindow** slot : {&m_focusWindow, &m_overWindow, &m_leftCaptureWindow, &m_rightCaptureWindow,
                           &m_middleCaptureWindow, &m_lockWindow})
        if (*slot == window) *slot = nullptr;
    Erase(m_lockHistory, window);
    Erase(m_focusHistory, window);
    Erase(m_pickAlwaysWindows, window);
    std::erase_if(m_keyDownWindows, [window](const auto& entry) { return entry.second == window; });
}

void CWindowManager::SetParent(CWindow* window, CWindow* parent) {
    if (!window || !parent || window->m_parent == parent) return;
    if (window->IsDestroyed() || parent->IsDestroyed()) return;
    // Climbs from the new parent to the root. For A with child B, SetParent(A, B) meets A on the
    // climb and is refused, which keeps the tree free of cycles.
    for (const CWindow* ancestor = parent; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == window) {
            TraceError("CWindowManager::SetParent: a window cannot go under itself or its own children [%s under %s]",
                       window->GetName().c_str(), parent->GetName().c_str());
            return;
        }
    }
    if (window->m_parent) window->m_parent->RemoveChild(window);
    parent->AddChild(window);
}

void CWindowManager::SetPickAlways(CWindow* window) {
    // Nothing prevents the same window from being added twice; PickWindow tries these windows in
    // the order they were added.
    if (Alive(window)) m_pickAlwaysWindows.push_back(window);
}

void CWindowManager::SetTop(CWindow* window) {
    // The raise happens within the window's own parent's child list only.
    if (window && window->m_parent) window->m_parent->SetTop(window);
}

// Removing the window from the history first keeps it from appearing both there and as the focus.
// SetFocus(nullptr) still pushes the old focus and leaves no focus.
void CWindowManager::SetFocus(CWindow* window) {
    Erase(m_focusHistory, window);
    if (window == m_focusWindow) return;
    if (m_focusWindow) {
        m_focusHistory.push_back(m_focusWindow);
        m_focusWindow->OnKillFocus();
    }
    m_focusWindow = Alive(window);
    if (m_focusWindow) m_focusWindow->OnSetFocus();
}

void CWindowManager::KillFocus() {
    if (!m_focusWindow) return;
    // Checked before the handler runs. With focus B and history [A], KillFocus sends B
    // OnKillFocus, then gives A the focus and sends it OnSetFocus.
    const bool restore = !m_focusHistory.empty();
    m_focusWindow->OnKillFocus();
    // The handler may have destroyed windows of the history (or the focus itself).
    if (restore && !m_focusHistory.empty()) {
        m_focusWindow = m_focusHistory.back();
        m_focusHistory.pop_back();
        m_focusWindow->OnSetFocus();
    } else {
        m_focusWindow = nullptr;
    }
}

void CWindowManager::LockWindow(CWindow* window) {
    // The focus window is told it lost focus on every lock, even a repeated one, but m_focusWindow
    // itself is kept.
    if (m_focusWindow) m_focusWindow->OnKillFocus();
    Erase(m_lockHistory, window);
    if (m_lockWindow) {
        if (m_lockWindow == window) return;
        m_lockHistory.push_back(m_lockWindow);
    }
    m_lockWindow = Alive(window);
}

// Pops back to the previous lock. Only when the last lock goes does the kept focus window receive
// OnSetFocus again.
void CWindowManager::UnlockWindow() {
    if (!m_lockWindow) return;
    if (!m_lockHistory.empty()) {
        m_lockWindow = m_lockHistory.back();
        m_lockHistory.pop_back();
        return;
    }
    m_lockWindow = nullptr;
    if (m_focusWindow) m_focusWindow->OnSetFocus();
}

CWindow* CWindowManager::PickWindow(int x, int y) {
    // While locked, picking is confined to the lock window's subtree.
    if (m_lockWindow) return m_lockWindow->PickWindow(x, y);
    for (CWindow* window : m_pickAlwaysWindows)
        if (window->IsRendering() && window->IsIn(x, y)) return window;
    for (auto at = m_layers.rbegin(); at != m_layers.rend(); ++at) {
        CWindow* picked = (*at)->PickWindow(x, y);
        // A layer answering itself means nothing pickable lay under the point in it, so the next
        // lower layer is tried.
        if (picked != *at) return picked;
    }
    return nullptr;
}

void CWindowManager::SetScreenSize(int width, int height) {
    m_screenWidth = width;
    m_screenHeight = height;
    // Only the layers are resized to the screen; the root keeps its own size.
    for (auto& [name, layer] : m_layerByName) layer->SetSize(width, height);
}

void CWindowManager::SetClientSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    m_clientWidth = width;
    m_clientHeight = height;
}

void CWindowManager::SetMousePosition(int x, int y) {
    if (m_clientWidth == 0 || m_clientHeight == 0) return;
    // Scales client coordinates to screen coordinates in 64 bits. With a client of 800x600 and a
    // screen of 1600x1200, x=400 becomes 800. A zero client size leaves the old position.
    m_mouseX = static_cast<int>(int64_t{x} * m_screenWidth / m_clientWidth);
    m_mouseY = static_cast<int>(int64_t{y} * m_screenHeight / m_clientHeight);
}

void CWindowManager::GetMousePosition(int& x, int& y) const {
    x = m_mouseX;
    y = m_mouseY;
}

float CWindowManager::GetAspect() const {
    if (m_clientHeight == 0) return 0.0f;
    return static_cast<float>(m_clientWidth) / static_cast<float>(m_clientHeight);
}

bool CWindowManager::IsDragging() const {
    // m_pressX and m_pressY are set only by RunMouseLeftButtonDown.
    return std::llabs(int64_t{m_mouseX} - m_pressX) + std::llabs(int64_t{m_mouseY} - m_pressY) > kDragThreshold;
}

void CWindowManager::OnceIgnoreMouseLeftButtonUpEvent() {
    m_onceIgnoreLeftButtonUp = true;
    m_ignoreDeadline = os::GetMilliseconds() + kIgnoreLeftButtonUpMilliseconds;
}

// Width and height are stored as BYTE, so values above 255 wrap modulo 256.
void CWindowManager::AttachIcon(int type, int index, int slotNumber, unsigned width, unsigned height) {
    m_attachedType = type;
    m_attachedIndex = index;
    m_attachedSlotNumber = slotNumber;
    m_attachedWidth = static_cast<BYTE>(width);
    m_attachedHeight = static_cast<BYTE>(height);
    m_attaching = 1;
}

void CWindowManager::DeattachIcon() {
    if (m_disableDeattach) return;
    m_attaching = 0;
    ScriptHandler handler = m_mouseHandler.Get();
    if (!handler) return;
    // The scope keeps windows destroyed by DeattachObject from being deleted while the handler
    // runs.
    CScriptCallScope scope;
    RunObjectMethod(handler, "DeattachObject", GetEmptyTuple());
}

void CWindowManager::GetAttachingIconSize(BYTE& width, BYTE& height) const {
    width = m_attachedWidth;
    height = m_attachedHeight;
}

void CWindowManager::SetShowOverInWindowName(bool on) { g_showOverInWindowName = on; }

void CWindowManager::Update() {
    // Deleting first means no window destroyed before this frame is walked by the update.
    DestroyReservedWindows();
    m_rootWindow->Update();
}

void CWindowManager::Render() { m_rootWindow->Render(); }

void CWindowManager::SetTopUIWindow() {
    // Skipped while locked. The button-down callers run this before SetMousePosition, so it uses
    // the last stored mouse position.
    if (m_lockWindow) return;
    CWindow* layer = GetLayer("UI");
    if (CWindow* top = layer ? layer->PickTopWindow(m_mouseX, m_mouseY) : nullptr) SetTop(top);
}

CWindow* CWindowManager::PressTarget() const {
    CWindow* window = m_overWindow;
    // A press on an attach window goes to its top-level window instead, so the top-level window
    // captures and moves.
    if (window && window->IsFlag(CWindow::FLAG_ATTACH)) window = window->GetTopLevelWindow();
    return window;
}

void CWindowManager::RunMouseMove(int x, int y) {
    if (m_attaching) {
        // Raw coordinates are clamped against the screen size before scaling.
        x = std::min(x, m_screenWidth);
        y = std::min(y, m_screenHeight);
    }
    SetMousePosition(x, y);
    CWindow* picked = PickWindow(m_mouseX, m_mouseY);

    if (g_showOverInWindowName && picked && picked->GetName() != m_lastOverInName) {
        TraceFormat(" OverInWindowName [%s]\n", picked->GetName().c_str());
        m_lastOverInName = picked->GetName();
    }

    if (CWindow* window = m_leftCaptureWindow) {
        if (window->IsFlag(CWindow::FLAG_MOVABLE)) {
            // Keeps the grab offset recorded at press time. For a press at (150,120) on a rect at
            // (100,100), the offset is (50,20); moving to (300,200) under a parent at (10,10)
            // gives local (240,170).
            int64_t newX = int64_t{m_mouseX} - m_grabOffsetX;
            int64_t newY = int64_t{m_mouseY} - m_grabOffsetY;
            if (const CWindow* parent = window->m_parent) {
                newX -= parent->m_rect.left;
                newY -= parent->m_rect.top;
            }
            if (window->IsFlag(CWindow::FLAG_RESTRICT_X)) newX = window->m_x;
            if (window->IsFlag(CWindow::FLAG_RESTRICT_Y)) newY = window->m_y;
            // For a screen width of 800, right bias 0 and width 200, a newX of 650 reaches the
            // edge (850 >= 800) and becomes 600.
            if (window->IsFlag(CWindow::FLAG_LIMIT)) {
                const RECT& bias = window->m_limitBias;
                const int64_t right = int64_t{m_screenWidth} - bias.right;
                const int64_t bottom = int64_t{m_screenHeight} - bias.bottom;
                if (newX < bias.left)
                    newX = bias.left;
                else if (newX + window->m_width >= right)
                    newX = right - window->m_width;
                if (newY < bias.top)
                    newY = bias.top;
                else if (newY + window->m_height >= bottom)
                    newY = bottom - window->m_height;
            }
            window->SetPosition(static_cast<int>(newX), static_cast<int>(newY));
            window->OnMoveWindow(static_cast<int>(newX), static_cast<int>(newY));
        } else if (window->IsFlag(CWindow::FLAG_DRAGABLE)) {
            // Passes the global top-left the window would have if it followed the mouse.
            window->OnMouseDrag(m_mouseX - m_grabOffsetX, m_mouseY - m_grabOffsetY);
        }
    }

    // Handlers ran since the pick; a window they destroyed is never stored.
    picked = Alive(picked);
    if (picked != m_overWindow) {
        if (m_overWindow) m_overWindow->OnMouseOverOut();
        m_overWindow = Alive(picked);
        if (m_overWindow) m_overWindow->OnMouseOverIn();
    }
    // OnMouseOver fires on every move, after any over-out and over-in pair.
    if (m_overWindow) m_overWindow->OnMouseOver();
}

void CWindowManager::RunMouseLeftButtonDown(int x, int y) {
    SetTopUIWindow();
    SetMousePosition(x, y);
    CWindow* window = PressTarget();
    if (!window) return;
    // The grab offset and press point are recorded even for not_capture windows.
    if (!window->IsFlag(CWindow::FLAG_NOT_CAPTURE)) m_leftCaptureWindow = window;
    m_grabOffsetX = m_mouseX - window->m_rect.left;
    m_grabOffsetY = m_mouseY - window->m_rect.top;
    m_pressX = m_mouseX;
    m_pressY = m_mouseY;
    window->OnMouseLeftButtonDown();
}

void CWindowManager::RunMouseLeftButtonUp(int x, int y) {
    // The flag is cleared by the first release in any case; that release is dropped only if it
    // comes before the deadline.
    if (m_onceIgnoreLeftButtonUp) {
        m_onceIgnoreLeftButtonUp = false;
        if (os::GetMilliseconds() < m_ignoreDeadline) return;
    }
    SetMousePosition(x, y);
    CWindow* captured = m_leftCaptureWindow;
    // For a base window, whose up handler always answers true, the over window gets the release
    // only when nothing was captured.
    if (!(captured && captured->OnMouseLeftButtonUp()) && m_overWindow) m_overWindow->OnMouseLeftButtonUp();
    m_leftCaptureWindow = nullptr;
}

void CWindowManager::RunMouseLeftButtonDoubleClick(int x, int y) {
    SetMousePosition(x, y);
    if (m_overWindow) m_overWindow->OnMouseLeftButtonDoubleClick();
}

// Like the left press but records no grab offset or press point.
void CWindowManager::RunMouseRightButtonDown(int x, int y) {
    SetTopUIWindow();
    SetMousePosition(x, y);
    CWindow* window = PressTarget();
    if (!window) return;
    if (!window->IsFlag(CWindow::FLAG_NOT_CAPTURE)) m_rightCaptureWindow = window;
    window->OnMouseRightButtonDown();
}

void CWindowManager::RunMouseRightButtonUp() {
    // When the captured window takes the release, the attached icon is kept; otherwise the over
    // window is notified and the icon is deattached.
    if (m_rightCaptureWindow && m_rightCaptureWindow->OnMouseRightButtonUp()) {
        m_rightCaptureWindow = nullptr;
        return;
    }
    if (m_overWindow) m_overWindow->OnMouseRightButtonUp();
    m_rightCaptureWindow = nullptr;
    DeattachIcon();
}

void CWindowManager::RunMouseMiddleButtonDown(int x, int y) {
    SetMousePosition(x, y);
    if (!m_overWindow) return;
    // Unlike the other buttons, middle capture ignores not_capture.
    m_middleCaptureWindow = m_overWindow;
    m_middleCaptureWindow->OnMouseMiddleButtonDown();
}

void CWindowManager::RunMouseMiddleButtonUp(int x, int y) {
    SetMousePosition(x, y);
    CWindow* captured = m_middleCaptureWindow;
    if (!(captured && captured->OnMouseMiddleButtonUp()) && m_overWindow) m_overWindow->OnMouseMiddleButtonUp();
    m_middleCaptureWindow = nullptr;
}

void CWindowManager::RunKeyDown(int key) {
    // A window destroyed by its own handler takes no key.
    if (CWindow* lock = m_lockWindow) {
        lock->OnKeyDown(key);
        // try_emplace keeps the first window that took a key, so an auto-repeated key down never
        // changes who receives the key up. The lock takes the key whatever its handler answers.
        if (Alive(lock)) m_keyDownWindows.try_emplace(key, lock);
        return;
    }
    // The focus is tried only while its own shown flag is set, and only keeps the key if the
    // handler answers true.
    if (CWindow* focus = m_focusWindow; focus && focus->IsShow() && focus->OnKeyDown(key)) {
        if (Alive(focus)) m_keyDownWindows.try_emplace(key, focus);
        return;
    }
    if (CWindow* taken = Alive(m_rootWindow->RunKeyDownEvent(key))) m_keyDownWindows.try_emplace(key, taken);
}

void CWindowManager::RunKeyUp(int key) {
    // The window that took the key down receives the key up, even if the lock or focus changed
    // since. The entry is erased before its handler runs.
    if (const auto at = m_keyDownWindows.find(key); at != m_keyDownWindows.end()) {
        CWindow* window = at->second;
        m_keyDownWindows.erase(at);
        if (window) window->OnKeyUp(key);
        return;
    }
    if (m_lockWindow) {
        m_lockWindow->OnKeyUp(key);
        return;
    }
    if (m_focusWindow && m_focusWindow->OnKeyUp(key)) return;
    m_rootWindow->RunKeyUpEvent(key);
}

// Escape skips the focus window and goes straight to the tree when nothing is locked.
void CWindowManager::RunPressEscapeKey() {
    if (m_lockWindow)
        m_lockWindow->OnPressEscapeKey();
    else
        m_rootWindow->RunPressEscapeKeyEvent();
}

bool CWindowManager::RunPressExitKey() {
    if (m_lockWindow) return m_lockWindow->OnPressExitKey();
    if (m_focusWindow && m_focusWindow->OnPressExitKey()) return true;
    return m_rootWindow->RunPressExitKeyEvent();
}

namespace {

// The focus window counts for IME events only while it is drawn.
CWindow* RenderedFocus(CWindow* focus) { return focus && focus->IsRendering() ? focus : nullptr; }

}  // namespace

// A lock window gets IME events whether drawn or not; the focus only while it is rendering.
void CWindowManager::RunIMEUpdate() {
    if (CWindow* target = m_lockWindow ? m_lockWindow : RenderedFocus(m_focusWindow)) target->OnIMEUpdate();
}

void CWindowManager::RunOpenCandidate() {
    if (CWindow* target = m_lockWindow ? m_lockWindow : RenderedFocus(m_focusWindow)) target->OnIMEOpenCandidateList();
}

void CWindowManager::RunCloseCandidate() {
    if (CWindow* target = m_lockWindow ? m_lockWindow : RenderedFocus(m_focusWindow)) target->OnIMECloseCandidateList();
}

void CWindowManager::RunOpenReading() {
    if (CWindow* target = m_lockWindow ? m_lockWindow : RenderedFocus(m_focusWindow)) target->OnIMEOpenReadingWnd();
}

void CWindowManager::RunCloseReading() {
    if (CWindow* target = m_lockWindow ? m_lockWindow : RenderedFocus(m_focusWindow)) target->OnIMECloseReadingWnd();
}

void CWindowManager::RunChangeCodePage() {
    // The code page change reaches the rendered focus even while a window is locked.
    if (CWindow* focus = RenderedFocus(m_focusWindow)) focus->OnIMEChangeCodePage();
}

void CWindowManager::RunIMEKeyDown(int key) {
    if (m_lockWindow)
        m_lockWindow->OnKeyDown(key);
    else if (CWindow* focus = RenderedFocus(m_focusWindow))
        focus->OnIMEKeyDown(key);
}

bool CWindowManager::RunIMEReturnEvent() {
    if (m_lockWindow) return m_lockWindow->OnIMEReturn();
    if (CWindow* focus = RenderedFocus(m_focusWindow); focus && focus->OnIMEReturn()) return true;
    return m_rootWindow->RunIMEReturnEvent();
}

void CWindowManager::RunIMETabEvent() {
    if (m_lockWindow) {
        m_lockWindow->OnIMETab();
        return;
    }
    if (CWindow* focus = RenderedFocus(m_focusWindow); focus && focus->OnIMETab()) return;
    if (m_rootWindow->RunIMETabEvent()) return;
    if (m_focusHistory.empty()) return;

    // Nobody took the Tab: the focus cycles through the windows that have held it, and the
    // game window reached gets raised.
    CWindow* window = m_focusHistory.front();
    SetFocus(window);
    if (!Alive(window)) return;
    CWindow* game = GetLayer("GAME");
    // below trails one step behind step, so when step reaches GAME, below is the window directly
    // under that layer. That may be the new focus itself. Nothing is raised if GAME is not reached
    // within the step limit.
    CWindow* below = window;
    CWindow* step = window->m_parent;
    for (int i = 0; i < kTabClimbSteps && step; ++i) {
        if (step == game) {
            SetTop(below);
            return;
        }
        below = step;
        step = step->m_parent;
    }
}

}  // namespace UI
