#pragma once
// The node of the user-interface tree: a named rectangle placed relative to its parent, flags
// that steer input, children, and a script handler object whose same-named methods implement
// the window's events. Windows are created, routed to and deleted by the window manager.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/script/ScriptHandle.h"
#include "engine/script/ScriptObject.h"
#include "platform/os/WinTypes.h"

namespace UI {

class CWindowManager;

// Counts script handler calls in progress. Windows are never deleted while one runs, so code
// that holds a window across a handler call finds it alive (if destroyed) afterwards.
class CScriptCallScope {
public:
    CScriptCallScope();
    ~CScriptCallScope();
    CScriptCallScope(const CScriptCallScope&) = delete;
    CScriptCallScope& operator=(const CScriptCallScope&) = delete;
    static bool IsActive();
};

class CWindow {
public:
    enum EFlag : DWORD {
        FLAG_MOVABLE = 1,
        FLAG_LIMIT = 2,
        FLAG_DRAGABLE = 8,
        FLAG_ATTACH = 16,
        FLAG_RESTRICT_X = 32,
        FLAG_RESTRICT_Y = 64,
        FLAG_NOT_CAPTURE = 128,
        FLAG_FLOAT = 256,
        FLAG_NOT_PICK = 512,
        FLAG_IGNORE_SIZE = 1024,
        FLAG_RTL = 2048,
    };
    enum EHorizontalAlign { HORIZONTAL_ALIGN_LEFT = 0, HORIZONTAL_ALIGN_CENTER = 1, HORIZONTAL_ALIGN_RIGHT = 2 };
    enum EVerticalAlign { VERTICAL_ALIGN_TOP = 0, VERTICAL_ALIGN_CENTER = 1, VERTICAL_ALIGN_BOTTOM = 2 };

    // CRC-32 of the class name.
    static DWORD Type();

    // The outline switch: every rendered window also draws its rectangle.
    static void SetOutlineFlag(bool on);
    static bool IsOutlineFlag();

    explicit CWindow(ScriptHandler handler);
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    void SetName(const char* name);
    const std::string& GetName() const { return m_name; }

    // Tree. The window does not own its children.
    void AddChild(CWindow* child);
    // Deferred while this window's update walks its children (the child stays listed, and the
    // walk skips it once hidden, until the walk ends).
    void RemoveChild(CWindow* child);
    void FlushRemovedChildren();
    // Drops the whole subtree's links, handlers and shown flags.
    void Clear();
    CWindow* GetParent() const { return m_parent; }
    // The ancestor directly under a layer, or this window.
    CWindow* GetTopLevelWindow();
    const std::vector<CWindow*>& GetChildren() const { return m_children; }
    size_t GetChildCount() const { return m_children.size(); }
    // Raises a float child to the end of the list (drawn last, picked first).
    void SetTop(CWindow* child);

    void Show() { m_shown = true; }
    void Hide() { m_shown = false; }
    bool IsShow() const { return m_shown; }
    // This window and every ancestor are shown.
    bool IsRendering() const;

    void SetPosition(int x, int y);
    void GetPosition(int& x, int& y) const;
    int GetPositionX() const { return m_x; }
    int GetPositionY() const { return m_y; }
    void SetSize(int width, int height);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetHorizontalAlign(int align);
    void SetVerticalAlign(int align);
    bool UpdateRect();
    // The global rectangle in UI coordinates.
    const RECT& GetRect() const { return m_rect; }
    // Edges included; without arguments, the manager's mouse position.
    bool IsIn(int x, int y) const;
    bool IsIn() const;

    void AddFlag(DWORD flag) { m_flags |= flag; }
    void RemoveFlag(DWORD flag) { m_flags &= ~flag; }
    bool IsFlag(DWORD flag) const { return (m_flags & flag) != 0; }
    DWORD GetFlags() const { return m_flags; }
    void SetLimitBias(int left, int top, int right, int bottom);
    const RECT& GetLimitBias() const { return m_limitBias; }

    // The handler object (borrowed); null without one or once the scripts dropped it.
    ScriptHandler GetHandler() const { return m_handler.Get(); }
    // The handle the scripts hold; 0 before registration and after destruction.
    ScriptHandle GetHandle() const { return m_handle; }
    // Destroyed by the manager and waiting for deletion.
    bool IsDestroyed() const { return m_destroyed; }

    // The deepest shown window under the point (null when only not_pick windows are there).
    CWindow* PickWindow(int x, int y);
    // The last shown child holding the point that can be picked.
    CWindow* PickTopWindow(int x, int y);

    // Per-frame walks.
    void Update();
    void Render();

    // Searches of the tree for a window that takes an event.
    CWindow* RunKeyDownEvent(int key);
    bool RunKeyUpEvent(int key);
    bool RunPressEscapeKeyEvent();
    bool RunPressExitKeyEvent();
    bool RunIMEReturnEvent();
    bool RunIMETabEvent();

    // Events: each calls the handler method of the same name. "Answer" operations are true only
    // when the method exists, runs and returns a nonzero number.
    virtual void OnRender();
    virtual void OnUpdate();
    virtual void OnChangePosition() {}
    virtual void OnSetFocus();
    virtual void OnKillFocus();
    virtual void OnMouseDrag(int x, int y);
    virtual void OnMouseOverIn();
    virtual void OnMouseOverOut();
    virtual void OnMouseOver() {}
    virtual void OnDrop();
    virtual void OnTop();
    virtual void OnIMEUpdate();
    virtual void OnMoveWindow(int x, int y);
    virtual bool OnIMETab();
    virtual bool OnIMEReturn();
    virtual bool OnIMEKeyDown(int key);
    virtual bool OnIMEChangeCodePage();
    virtual bool OnIMEOpenCandidateList();
    virtual bool OnIMECloseCandidateList();
    virtual bool OnIMEOpenReadingWnd();
    virtual bool OnIMECloseReadingWnd();
    virtual bool OnMouseLeftButtonDown();
    // Calls the handler, then answers true whatever it did.
    virtual bool OnMouseLeftButtonUp();
    virtual bool OnMouseLeftButtonDoubleClick();
    virtual bool OnMouseRightButtonDown();
    virtual bool OnMouseRightButtonUp();
    virtual bool OnMouseRightButtonDoubleClick();
    virtual bool OnMouseMiddleButtonDown();
    virtual bool OnMouseMiddleButtonUp();
    virtual bool OnKeyDown(int key);
    virtual bool OnKeyUp(int key);
    virtual bool OnPressEscapeKey();
    virtual bool OnPressExitKey();
    virtual void SetColor(DWORD) {}
    virtual bool IsType(DWORD type) const;
    virtual bool IsWindow() const { return true; }

protected:
    // Handler calls for this class and its subclasses; false when not handled.
    bool CallHandler(const char* method);
    bool CallHandler(const char* method, int a);
    bool CallHandler(const char* method, int a, int b);
    bool AskHandler(const char* method);
    bool AskHandler(const char* method, int a);

    // For windows that place themselves: the local position and the global rectangle, stored
    // without the alignment walk of UpdateRect.
    void StoreLocalPosition(int x, int y) {
        m_x = x;
        m_y = y;
    }
    void StoreRect(const RECT& rect) { m_rect = rect; }
    // A window owned by another one: its rectangle follows the owner's, but it is not listed
    // among the owner's children, so the tree walks never reach it.
    void SetOwner(CWindow* owner) { m_parent = owner; }

private:
    friend class CWindowManager;

    std::string m_name;
    int m_horizontalAlign = HORIZONTAL_ALIGN_LEFT;
    int m_verticalAlign = VERTICAL_ALIGN_TOP;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    RECT m_rect{};
    RECT m_limitBias{};
    bool m_shown = false;
    DWORD m_flags = 0;
    CScriptHandlerObject m_handler;
    CWindow* m_parent = nullptr;
    std::vector<CWindow*> m_children;
    bool m_updatingChildren = false;
    std::vector<CWindow*> m_pendingRemovals;
    ScriptHandle m_handle = 0;
    bool m_destroyed = false;
};

// One of the manager's five layers: a plain window that is never a top-level window.
class CLayer : public CWindow {
public:
    CLayer() : CWindow(nullptr) {}
    ~CLayer() override = default;
    bool IsWindow() const override { return false; }
};

}  // namespace UI
