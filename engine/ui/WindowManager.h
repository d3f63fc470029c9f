#pragma once
// Owns the tree of user-interface windows (a root and five layers, "GAME" drawn first and
// "CURTAIN" last) and routes every mouse, key and IME event of the client into it: picking,
// capture, focus and lock, moving windows, the icon carried by the pointer. Windows die one
// frame after the scripts destroy them, so no handler ever runs on freed memory.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Singleton.h"
#include "engine/script/ScriptObject.h"
#include "engine/ui/Window.h"

namespace UI {

class CTextLine;
class CMarkBox;
class CImageBox;
class CExpandedImageBox;
class CAniImageBox;
class CButton;
class CRadioButton;
class CToggleButton;
class CDragButton;
class CBox;
class CBar;
class CLine;
class CBar3D;
class CNumberLine;
class CUiRenderTarget;

class CWindowManager : public CSingleton<CWindowManager> {
public:
    // Needs the interpreter running (the shared empty argument tuple is made here).
    CWindowManager();
    ~CWindowManager() override;

    // Deletes the windows destroyed since the last call; postponed while a handler runs.
    void DestroyReservedWindows();

    // A new window of class T appended last to the named layer, hidden, with a script handle;
    // null (one log line) when no layer has that name.
    template <class T>
    T* RegisterWindowOf(ScriptHandler handler, const char* layerName) {
        CWindow* layer = FindLayer(layerName, "CWindowManager::Register");
        if (!layer) return nullptr;
        T* window = new T(handler);
        AddRegisteredWindow(window, layer);
        return window;
    }
    CWindow* RegisterWindow(ScriptHandler handler, const char* layerName);
    CTextLine* RegisterTextLine(ScriptHandler handler, const char* layerName);
    CMarkBox* RegisterMarkBox(ScriptHandler handler, const char* layerName);
    CImageBox* RegisterImageBox(ScriptHandler handler, const char* layerName);
    CExpandedImageBox* RegisterExpandedImageBox(ScriptHandler handler, const char* layerName);
    CAniImageBox* RegisterAniImageBox(ScriptHandler handler, const char* layerName);
    CButton* RegisterButton(ScriptHandler handler, const char* layerName);
    CRadioButton* RegisterRadioButton(ScriptHandler handler, const char* layerName);
    CToggleButton* RegisterToggleButton(ScriptHandler handler, const char* layerName);
    CDragButton* RegisterDragButton(ScriptHandler handler, const char* layerName);
    CBox* RegisterBox(ScriptHandler handler, const char* layerName);
    CBar* RegisterBar(ScriptHandler handler, const char* layerName);
    CLine* RegisterLine(ScriptHandler handler, const char* layerName);
    CBar3D* RegisterBar3D(ScriptHandler handler, const char* layerName);
    CNumberLine* RegisterNumberLine(ScriptHandler handler, const char* layerName);
    CUiRenderTarget* RegisterRenderTarget(ScriptHandler handler, const char* layerName);

    // Detaches the window and its subtree, kills its handle and deletes it at the next Update.
    void DestroyWindow(CWindow* window);
    // Forgets every reference the manager keeps to the window.
    void NotifyDestroyWindow(CWindow* window);
    void SetParent(CWindow* window, CWindow* parent);
    void SetPickAlways(CWindow* window);
    void SetTop(CWindow* window);

    void SetFocus(CWindow* window);
    void KillFocus();
    CWindow* GetFocus() const { return m_focusWindow; }
    void LockWindow(CWindow* window);
    void UnlockWindow();
    CWindow* GetLockWindow() const { return m_lockWindow; }
    // The window under the pointer since the last move.
    CWindow* GetOverWindow() const { return m_overWindow; }

    CWindow* PickWindow(int x, int y);

    void SetScreenSize(int width, int height);
    void SetClientSize(int width, int height);
    // Client coordinates, scaled into the UI space.
    void SetMousePosition(int x, int y);
    void GetMousePosition(int& x, int& y) const;
    float GetAspect() const;
    int GetScreenWidth() const { return m_screenWidth; }
    int GetScreenHeight() const { return m_screenHeight; }
    bool IsDragging() const;
    void OnceIgnoreMouseLeftButtonUpEvent();

    // The icon carried by the pointer (slot windows read it).
    void AttachIcon(int type, int index, int slotNumber, unsigned width, unsigned height);
    void DeattachIcon();
    void SetAttachingFlag(int flag) { m_attaching = flag; }
    bool IsAttaching() const { return m_attaching != 0; }
    int GetAttachingType() const { return m_attachedType; }
    int GetAttachingIndex() const { return m_attachedIndex; }
    int GetAttachingSlotNumber() const { return m_attachedSlotNumber; }
    void GetAttachingIconSize(BYTE& width, BYTE& height) const;
    void SetDisableDeattach(bool flag) { m_disableDeattach = flag; }
    void SetMouseHandler(ScriptHandler object) { m_mouseHandler.Set(object); }

    // The over-in name log switch: the name of each new window under the pointer goes to the
    // general log.
    static void SetShowOverInWindowName(bool on);

    // Per frame: deletes destroyed windows, then updates the tree. Render draws it.
    void Update();
    void Render();

    // Input entries. Mouse positions are client coordinates; keys are keyboard scan codes.
    void RunMouseMove(int x, int y);
    void RunMouseLeftButtonDown(int x, int y);
    void RunMouseLeftButtonUp(int x, int y);
    void RunMouseLeftButtonDoubleClick(int x, int y);
    void RunMouseRightButtonDown(int x, int y);
    void RunMouseRightButtonUp();
    void RunMouseMiddleButtonDown(int x, int y);
    void RunMouseMiddleButtonUp(int x, int y);
    void RunKeyDown(int key);
    void RunKeyUp(int key);
    void RunPressEscapeKey();
    bool RunPressExitKey();
    void RunIMEUpdate();
    void RunIMETabEvent();
    bool RunIMEReturnEvent();
    void RunIMEKeyDown(int key);
    void RunChangeCodePage();
    void RunOpenCandidate();
    void RunCloseCandidate();
    void RunOpenReading();
    void RunCloseReading();

    // A new reference to the shared "()" (null without the interpreter).
    ScriptValue GetEmptyTuple() const { return m_emptyTuple.NewReference(); }
    // The interned "OnUpdate", borrowed.
    ScriptValue GetUpdateMethodName() const { return m_updateMethodName.Get(); }

    // The layer of that name, or null.
    CWindow* GetLayer(const char* name) const;
    const std::vector<CWindow*>& GetLayers() const { return m_layers; }
    CWindow* GetRootWindow() const { return m_rootWindow; }

private:
    CWindow* FindLayer(const char* name, const char* caller) const;
    void AddRegisteredWindow(CWindow* window, CWindow* layer);
    void SetTopUIWindow();
    // The window that takes a press: the over window, or its top-level window when it asks so.
    CWindow* PressTarget() const;
    // Null for a window destroyed meanwhile, which must never be stored again.
    static CWindow* Alive(CWindow* window) { return window && !window->IsDestroyed() ? window : nullptr; }

    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_clientHeight = 0;
    int m_clientWidth = 0;
    int m_mouseX = 0;
    int m_mouseY = 0;
    int m_grabOffsetX = 0;
    int m_grabOffsetY = 0;
    int m_pressX = 0;
    int m_pressY = 0;
    bool m_onceIgnoreLeftButtonUp = false;
    uint32_t m_ignoreDeadline = 0;
    CScriptHandlerObject m_mouseHandler;
    int m_attaching = 0;
    int m_attachedType = 0;
    int m_attachedIndex = 0;
    int m_attachedSlotNumber = 0;
    BYTE m_attachedWidth = 0;
    BYTE m_attachedHeight = 0;
    bool m_disableDeattach = false;
    CWindow* m_focusWindow = nullptr;
    std::vector<CWindow*> m_focusHistory;
    CWindow* m_lockWindow = nullptr;
    std::vector<CWindow*> m_lockHistory;
    CWindow* m_overWindow = nullptr;
    CWindow* m_leftCaptureWindow = nullptr;
    CWindow* m_rightCaptureWindow = nullptr;
    CWindow* m_middleCaptureWindow = nullptr;
    std::map<int, CWindow*> m_keyDownWindows;
    std::vector<CWindow*> m_reservedWindows;
    std::vector<CWindow*> m_pickAlwaysWindows;
    CWindow* m_rootWindow = nullptr;
    std::vector<CWindow*> m_layers;
    std::map<std::string, CWindow*> m_layerByName;
    std::string m_lastOverInName;
    CScriptObject m_emptyTuple;
    CScriptObject m_updateMethodName;
};

}  // namespace UI
