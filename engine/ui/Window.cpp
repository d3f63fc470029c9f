/*
 * Implements the base window: a tree of parent and child pointers whose global rectangles come
 * from positions, alignments and the parent's rectangle, and whose events call named methods on a
 * script handler. The walks iterate over copies of the child lists. Removals asked for during an
 * update walk are held in a pending list until the outermost walk ends. A file-wide depth counter
 * tracks script calls in progress, and a file-wide flag makes each rendered window draw its
 * outline.
 */
#include "engine/ui/Window.h"

#include <algorithm>

#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/base/Utils.h"
#include "engine/graphics/Screen.h"
#include "engine/script/PythonCall.h"
#include "engine/ui/WindowManager.h"

namespace UI {

namespace {

// CScriptCallScope raises this around handler calls and lowers it afterwards, so nested calls
// stack and IsActive stays true until the outermost call returns.
int g_scriptCallDepth = 0;
// Shared by all windows: while it is set, Render draws a white box around every shown window's
// rectangle.
bool g_outlineFlag = false;

// Rectangle arithmetic on numbers the scripts choose wraps (WrapAdd32) instead of overflowing.
int Abs32(int a) { return a < 0 ? WrapSub32(0, a) : a; }

// Removes every occurrence of the pointer by value only, without dereferencing it; a window that
// is not listed changes nothing.
void Erase(std::vector<CWindow*>& windows, CWindow* window) {
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

ScriptValue EmptyArgs() {
    CWindowManager* manager = CWindowManager::InstancePtr();
    return manager ? manager->GetEmptyTuple() : BuildEmptyArgs();
}

// Calls the handler's method with the arguments build makes (made only when there is a handler).
template <class Build>
bool RunMethod(ScriptHandler handler, const char* method, Build build) {
    if (!handler) return false;
    // The scope keeps the depth counter raised for the whole script call, including the argument
    // building below.
    CScriptCallScope scope;
    return RunObjectMethod(handler, method, build());
}

// The same, true only when the method answers a nonzero number.
template <class Build>
bool AskMethod(ScriptHandler handler, const char* method, Build build) {
    if (!handler) return false;
    CScriptCallScope scope;
    int answer = 0;
    // A failed call and an answer of 0 both give false, so the event counts as not taken.
    return RunObjectMethodInt(handler, method, build(), answer) && answer != 0;
}

}  // namespace

CScriptCallScope::CScriptCallScope() { ++g_scriptCallDepth; }
CScriptCallScope::~CScriptCallScope() { --g_scriptCallDepth; }
bool CScriptCallScope::IsActive() { return g_scriptCallDepth > 0; }

DWORD CWindow::Type() {
    static const DWORD type = GetStringCRC32("CWindow");
    return type;
}

void CWindow::SetOutlineFlag(bool on) { g_outlineFlag = on; }
bool CWindow::IsOutlineFlag() { return g_outlineFlag; }

CWindow::CWindow(ScriptHandler handler) : m_handler(handler) {}

CWindow::~CWindow() {
    CScriptHandleTable::RemoveObject(this);
    // Leave no link to this object behind in the windows that stay.
    if (m_parent) {
        Erase(m_parent->m_children, this);
        Erase(m_parent->m_pendingRemovals, this);
    }
    // Children that still name this window as their parent are orphaned, not deleted. The check
    // skips any child listed here that has since been given another parent.
    for (CWindow* child : m_children)
        if (child->m_parent == this) child->m_parent = nullptr;
}

void CWindow::SetName(const char* name) { m_name = name ? name : ""; }

void CWindow::AddChild(CWindow* child) {
    if (!child) return;
    // A child taken back during the walk that removed it must not leave with the pending ones.
    if (std::find(m_pendingRemovals.begin(), m_pendingRemovals.end(), child) != m_pendingRemovals.end()) {
        Erase(m_pendingRemovals, child);
        Erase(m_children, child);
    }
    m_children.push_back(child);
    child->m_parent = this;
}

void CWindow::RemoveChild(CWindow* child) {
    // During an update walk the removal is only recorded, and FlushRemovedChildren carries it out
    // later; otherwise the child leaves the list at once. The child's parent pointer is left
    // unchanged in both cases.
    if (m_updatingChildren) {
        m_pendingRemovals.push_back(child);
        return;
    }
    Erase(m_children, child);
}

void CWindow::FlushRemovedChildren() {
    if (m_pendingRemovals.empty()) return;
    for (CWindow* child : m_pendingRemovals) Erase(m_children, child);
    m_pendingRemovals.clear();
}

void CWindow::Clear() {
    // Clears descendants depth first, skipping children that now belong to another parent. The
    // window ends hidden, with no parent and no handler, so the walks pass over it and no script
    // call reaches it.
    for (CWindow* child : m_children)
        if (child->m_parent == this) child->Clear();
    m_children.clear();
    m_pendingRemovals.clear();
    m_parent = nullptr;
    m_handler.Reset();
    m_shown = false;
}

CWindow* CWindow::GetTopLevelWindow() {
    CWindow* window = this;
    while (window->m_parent && window->m_parent->IsWindow()) window = window->m_parent;
    return window;
}

void CWindow::SetTop(CWindow* child) {
    // Only floating children are raised; any other child keeps its place without a message. Moving
    // the child to the end makes it render last and be picked first, because picking walks the
    // list backwards.
    if (!child || !child->IsFlag(FLAG_FLOAT)) return;
    const auto at = std::find(m_children.begin(), m_children.end(), child);
    if (at == m_children.end()) {
        TraceError(" CWindow::SetTop - Failed to find child window");
        return;
    }
    m_children.erase(at);
    m_children.push_back(child);
    child->OnTop();
}

bool CWindow::IsRendering() const {
    for (const CWindow* window = this; window; window = window->m_parent)
        if (!window->m_shown) return false;
    return true;
}

void CWindow::SetPosition(int x, int y) {
    m_x = x;
    m_y = y;
    UpdateRect();
}

void CWindow::GetPosition(int& x, int& y) const {
    x = m_x;
    y = m_y;
}

void CWindow::SetSize(int width, int height) {
    m_width = width;
    m_height = height;
    // Only right and bottom move. Unlike SetPosition, this does not go through UpdateRect, so
    // children are not laid out again and OnChangePosition is not called.
    m_rect.right = WrapAdd32(m_rect.left, width);
    m_rect.bottom = WrapAdd32(m_rect.top, height);
}

void CWindow::SetHorizontalAlign(int align) {
    m_horizontalAlign = align;
    UpdateRect();
}

void CWindow::SetVerticalAlign(int align) {
    m_verticalAlign = align;
    UpdateRect();
}

bool CWindow::UpdateRect() {
    int top = m_y;
    int left = m_x;
    if (m_parent) {
        const int parentHeight = m_parent->m_height;
        // With a parent 100 high and a window 20 high, centre with y 5 gives top 40 + 5 = 45.
        // Bottom alignment counts y up from the parent's bottom, so y 30 gives 70. The parent's
        // global top is added after either case.
        if (m_verticalAlign == VERTICAL_ALIGN_CENTER)
            top = WrapAdd32(WrapSub32(parentHeight, m_height) / 2, m_y);
        else if (m_verticalAlign == VERTICAL_ALIGN_BOTTOM)
            top = WrapSub32(parentHeight, m_y);
        top = WrapAdd32(top, m_parent->m_rect.top);

        const int parentWidth = m_parent->m_width;
        // Right alignment measures x leftwards from the parent's right edge: width 200 and x 50
        // give 150. Centre halves both widths before subtracting: parent 201 and window 51 give
        // 100 - 25 = 75, plus x.
        if (m_horizontalAlign == HORIZONTAL_ALIGN_RIGHT)
            left = WrapSub32(Abs32(parentWidth), m_x);
        else if (m_horizontalAlign == HORIZONTAL_ALIGN_CENTER)
            left = WrapAdd32(WrapSub32(parentWidth / 2, m_width / 2), m_x);
        left = WrapAdd32(left, m_parent->m_rect.left);
    }
    m_rect.top = top;
    m_rect.bottom = WrapAdd32(top, m_height);
    m_rect.left = left;
    m_rect.right = WrapAdd32(left, m_width);

    // Position handlers of subclasses may reach the scripts, which may change the children.
    const std::vector<CWindow*> children = m_children;
    for (CWindow* child : children) child->UpdateRect();
    OnChangePosition();
    return true;
}

bool CWindow::IsIn(int x, int y) const {
    // Every edge is inclusive, so a window at left 0 that is 10 wide contains x 0 through 10.
    return m_rect.left <= x && x <= m_rect.right && m_rect.top <= y && y <= m_rect.bottom;
}

bool CWindow::IsIn() const {
    const CWindowManager* manager = CWindowManager::InstancePtr();
    if (!manager) return false;
    int x = 0;
    int y = 0;
    manager->GetMousePosition(x, y);
    return IsIn(x, y);
}

void CWindow::SetLimitBias(int left, int top, int right, int bottom) { m_limitBias = RECT{left, top, right, bottom}; }

CWindow* CWindow::PickWindow(int x, int y) {
    // Children are tried last-listed first, which is topmost first. A child with FLAG_IGNORE_SIZE
    // or a negative width is searched even when the point lies outside it, so its own children can
    // still be picked.
    for (auto at = m_children.rbegin(); at != m_children.rend(); ++at) {
        CWindow* child = *at;
        if (!child->m_shown) continue;
        if (child->IsFlag(FLAG_IGNORE_SIZE) || child->IsIn(x, y) || child->m_width < 0) {
            if (CWindow* picked = child->PickWindow(x, y)) return picked;
        }
    }
    // When no child takes the point, this window answers unless FLAG_NOT_PICK is set; in that case
    // it returns null, and the parent's loop moves on to the next sibling.
    return IsFlag(FLAG_NOT_PICK) ? nullptr : this;
}

CWindow* CWindow::PickTopWindow(int x, int y) {
    for (auto at = m_children.rbegin(); at != m_children.rend(); ++at) {
        CWindow* child = *at;
        // Looks one level deep only and returns the topmost shown, pickable direct child that
        // contains the point, never a deeper descendant.
        if (child->m_shown && child->IsIn(x, y) && !child->IsFlag(FLAG_NOT_PICK)) return child;
    }
    return nullptr;
}

// The walks below call handlers, which may add, remove, raise or destroy windows anywhere; each
// walks a copy of its children list, whose windows stay allocated until the walk is over (the
// manager deletes nothing while a handler runs). A destroyed window is hidden and childless, so
// the walks pass it by.
void CWindow::Update() {
    if (!m_shown) return;
    FlushRemovedChildren();
    OnUpdate();

    // A nested Update on this same window, started from a handler, leaves the flag set; only the
    // outermost walk clears it and flushes.
    const bool outerWalk = !m_updatingChildren;
    m_updatingChildren = true;
    const std::vector<CWindow*> children = m_children;
    for (CWindow* child : children) child->Update();
    if (outerWalk) {
        m_updatingChildren = false;
        // Nothing removed during the walk stays listed after it, so a window deleted before
        // the next frame is never found in a list.
        FlushRemovedChildren();
    }
}

void CWindow::Render() {
    if (!m_shown) return;
    OnRender();
    if (g_outlineFlag) {
        CScreen::SetDiffuseColor(1.0f, 1.0f, 1.0f, 1.0f);
        CScreen::RenderBox2d(static_cast<float>(m_rect.left), static_cast<float>(m_rect.top),
                             static_cast<float>(m_rect.right), static_cast<float>(m_rect.bottom));
    }
    const std::vector<CWindow*> children = m_children;
    for (CWindow* child : children) child->Render();
}

CWindow* CWindow::RunKeyDownEvent(int key) {
    // The window gets the key first, then its shown children from topmost down; the first window
    // that takes the key is returned, or null.
    if (OnKeyDown(key)) return this;
    const std::vector<CWindow*> children = m_children;
    for (auto at = children.rbegin(); at != children.rend(); ++at) {
        if (!(*at)->m_shown) continue;
        if (CWindow* taken = (*at)->RunKeyDownEvent(key)) return taken;
    }
    return nullptr;
}

bool CWindow::RunKeyUpEvent(int key) {
    if (OnKeyUp(key)) return true;
    const std::vector<CWindow*> children = m_children;
    for (auto at = children.rbegin(); at != children.rend(); ++at) {
        if (!(*at)->m_shown) continue;
        if ((*at)->RunKeyUpEvent(key)) return true;
    }
    return false;
}

bool CWindow::RunPressEscapeKeyEvent() {
    const std::vector<CWindow*> children = m_children;
    for (auto at = children.rbegin(); at != children.rend(); ++at) {
        if (!(*at)->m_shown) continue;
        if ((*at)->RunPressEscapeKeyEvent()) return true;
    }
    // Escape reaches the deepest shown children first, topmost first, and this window's own
    // handler only when none of them takes it; hidden children and their subtrees get nothing.
    return OnPressEscapeKey();
}

bool CWindow::RunPressExitKeyEvent() {
    const std::vector<CWindow*> children = m_children;
    for (auto at = children.rbegin(); at != children.rend(); ++at) {
        CWindow* child = *at;
        // Unlike escape, this walk also descends into hidden children; only a child's own handler
        // needs the child to be shown. The window this is called on never handles exit itself,
        // only its descendants do.
        if (child->RunPressExitKeyEvent()) return true;
        if (child->m_shown && child->OnPressExitKey()) return true;
    }
    return false;
}

bool CWindow::RunIMEReturnEvent() {
    // IME events reach only windows that are rendering, meaning the window and all its ancestors
    // are shown: the window first, then its children topmost first.
    if (!IsRendering()) return false;
    if (OnIMEReturn()) return true;
    const std::vector<CWindow*> children = m_children;
    for (auto at = children.rbegin(); at != children.rend(); ++at)
        if ((*at)->RunIMEReturnEvent()) return true;
    return false;
}

bool CWindow::RunIMETabEvent() {
    if (!IsRendering()) return false;
    if (OnIMETab()) return true;
    const std::vector<CWindow*> children = m_children;
    for (auto at = children.rbegin(); at != children.rend(); ++at)
        if ((*at)->RunIMETabEvent()) return true;
    return false;
}

bool CWindow::CallHandler(const char* method) { return RunMethod(m_handler.Get(), method, EmptyArgs); }

bool CWindow::CallHandler(const char* method, int a) {
    return RunMethod(m_handler.Get(), method, [a] { return BuildIntArgs(a); });
}

bool CWindow::CallHandler(const char* method, int a, int b) {
    return RunMethod(m_handler.Get(), method, [a, b] { return BuildIntArgs(a, b); });
}

bool CWindow::AskHandler(const char* method) { return AskMethod(m_handler.Get(), method, EmptyArgs); }

bool CWindow::AskHandler(const char* method, int a) {
    return AskMethod(m_handler.Get(), method, [a] { return BuildIntArgs(a); });
}

void CWindow::OnRender() {
    if (m_shown) CallHandler("OnRender");
}

void CWindow::OnUpdate() {
    if (!m_shown) return;
    CWindowManager* manager = CWindowManager::InstancePtr();
    // The manager may supply the update method's name as a prepared script object; without one,
    // the method is looked up by the string "OnUpdate".
    ScriptValue name = manager ? manager->GetUpdateMethodName() : nullptr;
    if (!name) {
        CallHandler("OnUpdate");
        return;
    }
    ScriptHandler handler = m_handler.Get();
    if (!handler) return;
    CScriptCallScope scope;
    RunObjectMethodByNameObject(handler, name, EmptyArgs());
}

void CWindow::OnSetFocus() { CallHandler("OnSetFocus"); }
void CWindow::OnKillFocus() { CallHandler("OnKillFocus"); }
void CWindow::OnMouseDrag(int x, int y) { CallHandler("OnMouseDrag", x, y); }
void CWindow::OnMouseOverIn() { CallHandler("OnMouseOverIn"); }
void CWindow::OnMouseOverOut() { CallHandler("OnMouseOverOut"); }
void CWindow::OnDrop() { CallHandler("OnDrop"); }
void CWindow::OnTop() { CallHandler("OnTop"); }
void CWindow::OnIMEUpdate() { CallHandler("OnIMEUpdate"); }
void CWindow::OnMoveWindow(int x, int y) { CallHandler("OnMoveWindow", x, y); }
bool CWindow::OnIMETab() { return AskHandler("OnIMETab"); }
bool CWindow::OnIMEReturn() { return AskHandler("OnIMEReturn"); }
bool CWindow::OnIMEKeyDown(int key) { return AskHandler("OnIMEKeyDown", key); }
bool CWindow::OnIMEChangeCodePage() { return AskHandler("OnIMEChangeCodePage"); }
bool CWindow::OnIMEOpenCandidateList() { return AskHandler("OnIMEOpenCandidateList"); }
bool CWindow::OnIMECloseCandidateList() { return AskHandler("OnIMECloseCandidateList"); }
bool CWindow::OnIMEOpenReadingWnd() { return AskHandler("OnIMEOpenReadingWnd"); }
bool CWindow::OnIMECloseReadingWnd() { return AskHandler("OnIMECloseReadingWnd"); }
bool CWindow::OnMouseLeftButtonDown() { return AskHandler("OnMouseLeftButtonDown"); }

bool CWindow::OnMouseLeftButtonUp() {
    // A left-button release is reported as taken in every case, whether or not a handler exists or
    // answers.
    CallHandler("OnMouseLeftButtonUp");
    return true;
}

bool CWindow::OnMouseLeftButtonDoubleClick() { return AskHandler("OnMouseLeftButtonDoubleClick"); }
bool CWindow::OnMouseRightButtonDown() { return AskHandler("OnMouseRightButtonDown"); }
bool CWindow::OnMouseRightButtonUp() { return AskHandler("OnMouseRightButtonUp"); }
bool CWindow::OnMouseRightButtonDoubleClick() { return AskHandler("OnMouseRightButtonDoubleClick"); }
bool CWindow::OnMouseMiddleButtonDown() { return AskHandler("OnMouseMiddleButtonDown"); }
bool CWindow::OnMouseMiddleButtonUp() { return AskHandler("OnMouseMiddleButtonUp"); }
bool CWindow::OnKeyDown(int key) { return AskHandler("OnKeyDown", key); }
bool CWindow::OnKeyUp(int key) { return AskHandler("OnKeyUp", key); }
bool CWindow::OnPressEscapeKey() { return AskHandler("OnPressEscapeKey"); }
bool CWindow::OnPressExitKey() { return AskHandler("OnPressExitKey"); }

bool CWindow::IsType(DWORD type) const { return type == Type(); }

}  // namespace UI
