#include <Python.h>

#include "engine/ui/WindowManagerModule.h"

#include <strings.h>

#include "engine/base/Log.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/script/PythonArguments.h"
#include "engine/ui/GridSlotWindow.h"
#include "engine/ui/SlotWindow.h"
#include "engine/ui/WindowManager.h"

// Every method reads its arguments first; a missing or unreadable one answers None without
// effect. Window arguments are handles; a window of another class than the method needs is
// refused the same way.
namespace {

using UI::CGridSlotWindow;
using UI::CSlotWindow;
using UI::CWindow;

UI::CWindowManager& Manager() { return UI::CWindowManager::Instance(); }

PyObject* Bad() { return RaiseRuntimeError(nullptr); }

PyObject* Int(long value) { return PyInt_FromLong(value); }

// The window of the handle argument when it is of class T.
template <class T = CWindow>
bool GetWindow(PyObject* args, int index, T*& out) {
    CWindow* window = nullptr;
    if (!TupleGetHandle(args, index, window) || !window->IsType(T::Type())) return false;
    out = static_cast<T*>(window);
    return true;
}

bool GetInts(PyObject* args, int first, std::initializer_list<int*> values) {
    int index = first;
    for (int* value : values)
        if (!TupleGetInt(args, index++, *value)) return false;
    return true;
}

bool GetFloats(PyObject* args, int first, std::initializer_list<float*> values) {
    int index = first;
    for (float* value : values)
        if (!TupleGetFloat(args, index++, *value)) return false;
    return true;
}

// An image handle argument: 0 is "no image"; anything else must name an image resource.
bool GetImage(PyObject* args, int index, CGraphicImage*& out) {
    PyObject* object = nullptr;
    if (!TupleGetObject(args, index, object)) return false;
    if (PyInt_Check(object) && PyInt_AS_LONG(object) == 0) {
        out = nullptr;
        return true;
    }
    return TupleGetHandle(args, index, out);
}

// A colour argument: a tuple of exactly four numbers (r, g, b, a).
bool GetColourTuple(PyObject* args, int index, float (&colour)[4]) {
    PyObject* tuple = nullptr;
    if (!TupleGetObject(args, index, tuple) || !PyTuple_Check(tuple) || PyTuple_Size(tuple) != 4) return false;
    return GetFloats(tuple, 0, {&colour[0], &colour[1], &colour[2], &colour[3]});
}

// ---- Manager and screen

PyObject* wndMgrSetMouseHandler(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    if (!TupleGetObject(args, 0, handler)) return Bad();
    Manager().SetMouseHandler(handler);
    return ReturnNone();
}

PyObject* wndMgrSetScreenSize(PyObject*, PyObject* args) {
    int width = 0, height = 0;
    if (!GetInts(args, 0, {&width, &height})) return Bad();
    Manager().SetScreenSize(width, height);
    return ReturnNone();
}

PyObject* wndMgrGetScreenWidth(PyObject*, PyObject*) { return Int(Manager().GetScreenWidth()); }
PyObject* wndMgrGetScreenHeight(PyObject*, PyObject*) { return Int(Manager().GetScreenHeight()); }
PyObject* wndMgrGetAspect(PyObject*, PyObject*) { return PyFloat_FromDouble(Manager().GetAspect()); }
PyObject* wndMgrIsDragging(PyObject*, PyObject*) { return Int(Manager().IsDragging()); }

PyObject* wndMgrAttachIcon(PyObject*, PyObject* args) {
    int type = 0, index = 0, slotNumber = 0, width = 0, height = 0;
    if (!GetInts(args, 0, {&type, &index, &slotNumber, &width, &height})) return Bad();
    Manager().AttachIcon(type, index, slotNumber, static_cast<unsigned>(width), static_cast<unsigned>(height));
    return ReturnNone();
}

PyObject* wndMgrDeattachIcon(PyObject*, PyObject*) {
    Manager().DeattachIcon();
    return ReturnNone();
}

PyObject* wndMgrSetAttachingFlag(PyObject*, PyObject* args) {
    int flag = 0;
    if (!TupleGetInt(args, 0, flag)) return Bad();
    Manager().SetAttachingFlag(flag);
    return ReturnNone();
}

PyObject* wndMgrSetDisableDeattach(PyObject*, PyObject* args) {
    bool flag = false;
    if (!TupleGetBool(args, 0, flag)) return Bad();
    Manager().SetDisableDeattach(flag);
    return ReturnNone();
}

PyObject* wndMgrOnceIgnoreMouseLeftButtonUpEvent(PyObject*, PyObject*) {
    Manager().OnceIgnoreMouseLeftButtonUpEvent();
    return ReturnNone();
}

PyObject* wndMgrGetMousePosition(PyObject*, PyObject*) {
    int x = 0, y = 0;
    Manager().GetMousePosition(x, y);
    return Py_BuildValue("(ii)", x, y);
}

PyObject* wndMgrSetOutlineFlag(PyObject*, PyObject* args) {
    int flag = 0;
    if (!TupleGetInt(args, 0, flag)) return Bad();
    CWindow::SetOutlineFlag(flag != 0);
    return ReturnNone();
}

PyObject* wndMgrShowOverInWindowName(PyObject*, PyObject* args) {
    int flag = 0;
    if (!TupleGetInt(args, 0, flag)) return Bad();
    UI::CWindowManager::SetShowOverInWindowName(flag != 0);
    return ReturnNone();
}

// ---- Creating and destroying windows

template <class T>
PyObject* RegisterOf(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    const char* layer = nullptr;
    if (!TupleGetObject(args, 0, handler) || !TupleGetString(args, 1, layer)) return Bad();
    T* window = Manager().RegisterWindowOf<T>(handler, layer);
    if (!window) return ReturnNone();
    return BuildHandle(window->GetHandle());
}

// ---- Any window

// (handle) -> None, applying Op.
template <void (*Op)(CWindow*)>
PyObject* OnWindow(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return Bad();
    Op(window);
    return ReturnNone();
}

// (handle) -> int.
template <long (*Get)(CWindow*)>
PyObject* WindowInt(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return Bad();
    return Int(Get(window));
}

// (handle, a, b) -> None.
template <void (*Op)(CWindow*, int, int)>
PyObject* WindowTwoInts(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    int a = 0, b = 0;
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&a, &b})) return Bad();
    Op(window, a, b);
    return ReturnNone();
}

// (handle, value) -> None.
template <void (*Op)(CWindow*, int)>
PyObject* WindowOneInt(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    int value = 0;
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, value)) return Bad();
    Op(window, value);
    return ReturnNone();
}

PyObject* wndMgrAddFlag(PyObject*, PyObject* args) {
    static const struct {
        const char* name;
        DWORD flag;
    } kFlags[] = {
        {"movable", CWindow::FLAG_MOVABLE},     {"limit", CWindow::FLAG_LIMIT},
        {"dragable", CWindow::FLAG_DRAGABLE},   {"attach", CWindow::FLAG_ATTACH},
        {"restrict_x", CWindow::FLAG_RESTRICT_X}, {"restrict_y", CWindow::FLAG_RESTRICT_Y},
        {"float", CWindow::FLAG_FLOAT},         {"not_pick", CWindow::FLAG_NOT_PICK},
        {"ignore_size", CWindow::FLAG_IGNORE_SIZE}, {"rtl", CWindow::FLAG_RTL},
    };
    CWindow* window = nullptr;
    const char* name = nullptr;
    if (!GetWindow(args, 0, window) || !TupleGetString(args, 1, name)) return Bad();
    if (!*name) return ReturnNone();
    if (strcasecmp(name, "ltr") == 0) {
        window->RemoveFlag(CWindow::FLAG_RTL);
        return ReturnNone();
    }
    for (const auto& entry : kFlags) {
        if (strcasecmp(name, entry.name) == 0) {
            window->AddFlag(entry.flag);
            return ReturnNone();
        }
    }
    TraceError("Unknown window flag %s", name);
    return ReturnNone();
}

PyObject* wndMgrSetName(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    const char* name = nullptr;
    if (!GetWindow(args, 0, window) || !TupleGetString(args, 1, name)) return Bad();
    window->SetName(name);
    return ReturnNone();
}

PyObject* wndMgrGetName(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return Bad();
    return PyString_FromString(window->GetName().c_str());
}

PyObject* wndMgrSetParent(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    CWindow* parent = nullptr;
    if (!GetWindow(args, 0, window) || !GetWindow(args, 1, parent)) return Bad();
    Manager().SetParent(window, parent);
    return ReturnNone();
}

PyObject* wndMgrKillFocus(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (PyTuple_Size(args) > 0 && GetWindow(args, 0, window) && Manager().GetFocus() != window) return ReturnNone();
    Manager().KillFocus();
    return ReturnNone();
}

PyObject* wndMgrUnlock(PyObject*, PyObject*) {
    Manager().UnlockWindow();
    return ReturnNone();
}

PyObject* wndMgrGetWindowLocalPosition(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return Bad();
    return Py_BuildValue("(ii)", window->GetPositionX(), window->GetPositionY());
}

PyObject* wndMgrGetWindowGlobalPosition(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return Bad();
    return Py_BuildValue("(ii)", static_cast<int>(window->GetRect().left), static_cast<int>(window->GetRect().top));
}

PyObject* wndMgrGetWindowRect(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return Bad();
    const RECT& rect = window->GetRect();
    return Py_BuildValue("(iiii)", static_cast<int>(rect.left), static_cast<int>(rect.top),
                         static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top));
}

PyObject* wndMgrGetMouseLocalPosition(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return Bad();
    int x = 0, y = 0;
    Manager().GetMousePosition(x, y);
    return Py_BuildValue("(ii)", x - static_cast<int>(window->GetRect().left),
                         y - static_cast<int>(window->GetRect().top));
}

PyObject* wndMgrSetLimitBias(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    int left = 0, right = 0, top = 0, bottom = 0;
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&left, &right, &top, &bottom})) return Bad();
    window->SetLimitBias(left, top, right, bottom);
    return ReturnNone();
}

PyObject* wndMgrSetColor(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    int colour = 0;
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, colour)) return Bad();
    window->SetColor(static_cast<DWORD>(colour));
    return ReturnNone();
}

// ---- Slot windows

// (handle, slot) -> None.
template <void (CSlotWindow::*Op)(int)>
PyObject* SlotOp(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0;
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, slotNumber)) return Bad();
    (window->*Op)(slotNumber);
    return ReturnNone();
}

// (handle) -> None.
template <void (CSlotWindow::*Op)()>
PyObject* SlotWindowOp(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return Bad();
    (window->*Op)();
    return ReturnNone();
}

// (handle, value) -> None, for the window's settings.
template <void (*Op)(CSlotWindow*, int)>
PyObject* SlotSetting(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int value = 0;
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, value)) return Bad();
    Op(window, value);
    return ReturnNone();
}

// (handle[, value]) -> int.
template <long (*Get)(const CSlotWindow*, int)>
PyObject* SlotQuery(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int value = 0;
    if (!GetWindow(args, 0, window)) return Bad();
    if (PyTuple_Size(args) > 1 && !TupleGetInt(args, 1, value)) return Bad();
    return Int(Get(window, value));
}

PyObject* wndMgrAppendSlot(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0, x = 0, y = 0, width = 0, height = 0;
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&slotNumber, &x, &y, &width, &height})) return Bad();
    window->AppendSlot(slotNumber, x, y, width, height);
    return ReturnNone();
}

PyObject* wndMgrSetSlot(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0, itemIndex = 0, width = 0, height = 0;
    CGraphicImage* image = nullptr;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&slotNumber, &itemIndex, &width, &height}) ||
        !GetImage(args, 5, image))
        return Bad();
    if (PyTuple_Size(args) > 6 && !GetColourTuple(args, 6, colour)) return Bad();
    window->SetSlot(slotNumber, itemIndex, width, height, image, colour[0], colour[1], colour[2], colour[3]);
    return ReturnNone();
}

PyObject* wndMgrSetSlotScale(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0, itemIndex = 0, width = 0, height = 0;
    CGraphicImage* image = nullptr;
    float colour[4] = {};
    float scaleX = 1.0f, scaleY = 1.0f;
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&slotNumber, &itemIndex, &width, &height}) ||
        !GetImage(args, 5, image) || !GetColourTuple(args, 6, colour) || !GetFloats(args, 7, {&scaleX, &scaleY}))
        return Bad();
    window->SetSlotScale(slotNumber, itemIndex, width, height, image, colour[0], colour[1], colour[2], colour[3],
                         scaleX, scaleY);
    return ReturnNone();
}

PyObject* wndMgrSetCardSlot(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0, itemIndex = 0, width = 0, height = 0;
    const char* fileName = nullptr;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&slotNumber, &itemIndex, &width, &height}) ||
        !TupleGetString(args, 5, fileName))
        return Bad();
    if (PyTuple_Size(args) > 6 && !GetColourTuple(args, 6, colour)) return Bad();
    window->SetCardSlot(slotNumber, itemIndex, width, height, fileName, colour[0], colour[1], colour[2], colour[3]);
    return ReturnNone();
}

PyObject* wndMgrSetSlotCoolTime(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0;
    float duration = 0.0f, elapsed = 0.0f;
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, slotNumber) || !TupleGetFloat(args, 2, duration))
        return Bad();
    if (PyTuple_Size(args) > 3 && !TupleGetFloat(args, 3, elapsed)) return Bad();
    window->SetSlotCoolTime(slotNumber, duration, elapsed);
    return ReturnNone();
}

PyObject* wndMgrSetAlwaysRenderCoverButton(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0;
    bool on = false;
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, slotNumber) || !TupleGetBool(args, 2, on)) return Bad();
    window->SetAlwaysRenderCoverButton(slotNumber, on);
    return ReturnNone();
}

// The base image methods say so in the log when the window is no slot window.
template <bool Scaled>
PyObject* SetSlotBaseImageOf(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    const char* fileName = nullptr;
    float r = 0, g = 0, b = 0, a = 0, scaleX = 1.0f, scaleY = 1.0f;
    if (!GetWindow(args, 0, window) || !TupleGetString(args, 1, fileName) || !GetFloats(args, 2, {&r, &g, &b, &a}))
        return Bad();
    if (Scaled && !GetFloats(args, 6, {&scaleX, &scaleY})) return Bad();
    if (!window->IsType(CSlotWindow::Type())) {
        TraceError("wndMgr.ArrangeSlot : not a slot window");
        return ReturnNone();
    }
    CSlotWindow* slots = static_cast<CSlotWindow*>(window);
    if (Scaled)
        slots->SetSlotBaseImageScale(fileName, r, g, b, a, scaleX, scaleY);
    else
        slots->SetSlotBaseImage(fileName, r, g, b, a);
    return ReturnNone();
}

PyObject* wndMgrArrangeSlot(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    int start = 0, columns = 0, rows = 0, slotWidth = 0, slotHeight = 0, xBlank = 0, yBlank = 0;
    if (!GetWindow(args, 0, window) ||
        !GetInts(args, 1, {&start, &columns, &rows, &slotWidth, &slotHeight, &xBlank, &yBlank}))
        return Bad();
    if (!window->IsType(CGridSlotWindow::Type())) {
        TraceError("wndMgr.ArrangeSlot : not a grid window");
        return ReturnNone();
    }
    static_cast<CGridSlotWindow*>(window)->ArrangeSlot(start, columns, rows, slotWidth, slotHeight, xBlank, yBlank);
    return ReturnNone();
}

PyObject* wndMgrSetPickedAreaRender(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    bool on = false;
    if (!GetWindow(args, 0, window) || !TupleGetBool(args, 1, on)) return Bad();
    if (!window->IsType(CGridSlotWindow::Type())) {
        TraceError("wndMgr.SetPickedAreaRender : not a grid window");
        return ReturnNone();
    }
    static_cast<CGridSlotWindow*>(window)->SetPickedAreaRender(on);
    return ReturnNone();
}

PyObject* wndMgrSetToggleSlot(PyObject*, PyObject*) { return ReturnNone(); }

PyMethodDef g_methods[] = {
    // Manager and screen
    {"SetMouseHandler", wndMgrSetMouseHandler, METH_VARARGS, nullptr},
    {"SetScreenSize", wndMgrSetScreenSize, METH_VARARGS, nullptr},
    {"GetScreenWidth", wndMgrGetScreenWidth, METH_VARARGS, nullptr},
    {"GetScreenHeight", wndMgrGetScreenHeight, METH_VARARGS, nullptr},
    {"AttachIcon", wndMgrAttachIcon, METH_VARARGS, nullptr},
    {"DeattachIcon", wndMgrDeattachIcon, METH_VARARGS, nullptr},
    {"SetAttachingFlag", wndMgrSetAttachingFlag, METH_VARARGS, nullptr},
    {"GetAspect", wndMgrGetAspect, METH_VARARGS, nullptr},
    // "GetHyperlink" comes with the text instances' hyperlink lookup.
    {"OnceIgnoreMouseLeftButtonUpEvent", wndMgrOnceIgnoreMouseLeftButtonUpEvent, METH_VARARGS, nullptr},
    {"SetPickedAreaRender", wndMgrSetPickedAreaRender, METH_VARARGS, nullptr},
    {"SetDisableDeattach", wndMgrSetDisableDeattach, METH_VARARGS, nullptr},
    // Creating and destroying windows
    {"Register", RegisterOf<CWindow>, METH_VARARGS, nullptr},
    {"RegisterSlotWindow", RegisterOf<CSlotWindow>, METH_VARARGS, nullptr},
    {"RegisterGridSlotWindow", RegisterOf<CGridSlotWindow>, METH_VARARGS, nullptr},
    {"Destroy", OnWindow<[](CWindow* w) { Manager().DestroyWindow(w); }>, METH_VARARGS, nullptr},
    // Any window
    {"AddFlag", wndMgrAddFlag, METH_VARARGS, nullptr},
    {"IsRTL", WindowInt<[](CWindow* w) -> long { return w->IsFlag(CWindow::FLAG_RTL); }>, METH_VARARGS, nullptr},
    {"SetName", wndMgrSetName, METH_VARARGS, nullptr},
    {"GetName", wndMgrGetName, METH_VARARGS, nullptr},
    {"SetTop", OnWindow<[](CWindow* w) { Manager().SetTop(w); }>, METH_VARARGS, nullptr},
    {"Show", OnWindow<[](CWindow* w) { w->Show(); }>, METH_VARARGS, nullptr},
    {"Hide", OnWindow<[](CWindow* w) { w->Hide(); }>, METH_VARARGS, nullptr},
    {"IsShow", WindowInt<[](CWindow* w) -> long { return w->IsShow(); }>, METH_VARARGS, nullptr},
    {"SetParent", wndMgrSetParent, METH_VARARGS, nullptr},
    {"SetPickAlways", OnWindow<[](CWindow* w) { Manager().SetPickAlways(w); }>, METH_VARARGS, nullptr},
    {"IsFocus", WindowInt<[](CWindow* w) -> long { return Manager().GetFocus() == w; }>, METH_VARARGS, nullptr},
    {"SetFocus", OnWindow<[](CWindow* w) { Manager().SetFocus(w); }>, METH_VARARGS, nullptr},
    {"KillFocus", wndMgrKillFocus, METH_VARARGS, nullptr},
    {"Lock", OnWindow<[](CWindow* w) { Manager().LockWindow(w); }>, METH_VARARGS, nullptr},
    {"Unlock", wndMgrUnlock, METH_VARARGS, nullptr},
    {"SetWindowSize", WindowTwoInts<[](CWindow* w, int x, int y) { w->SetSize(x, y); }>, METH_VARARGS, nullptr},
    {"SetWindowPosition", WindowTwoInts<[](CWindow* w, int x, int y) { w->SetPosition(x, y); }>, METH_VARARGS,
     nullptr},
    {"GetWindowWidth", WindowInt<[](CWindow* w) -> long { return w->GetWidth(); }>, METH_VARARGS, nullptr},
    {"GetWindowHeight", WindowInt<[](CWindow* w) -> long { return w->GetHeight(); }>, METH_VARARGS, nullptr},
    {"GetWindowLocalPosition", wndMgrGetWindowLocalPosition, METH_VARARGS, nullptr},
    {"GetWindowGlobalPosition", wndMgrGetWindowGlobalPosition, METH_VARARGS, nullptr},
    {"GetWindowRect", wndMgrGetWindowRect, METH_VARARGS, nullptr},
    {"SetWindowHorizontalAlign", WindowOneInt<[](CWindow* w, int v) { w->SetHorizontalAlign(v); }>, METH_VARARGS,
     nullptr},
    {"SetWindowVerticalAlign", WindowOneInt<[](CWindow* w, int v) { w->SetVerticalAlign(v); }>, METH_VARARGS,
     nullptr},
    {"GetChildCount", WindowInt<[](CWindow* w) -> long { return static_cast<long>(w->GetChildCount()); }>,
     METH_VARARGS, nullptr},
    {"IsPickedWindow", WindowInt<[](CWindow* w) -> long { return Manager().GetOverWindow() == w; }>, METH_VARARGS,
     nullptr},
    {"IsIn", WindowInt<[](CWindow* w) -> long { return Manager().GetOverWindow() == w; }>, METH_VARARGS, nullptr},
    {"GetMouseLocalPosition", wndMgrGetMouseLocalPosition, METH_VARARGS, nullptr},
    {"GetMousePosition", wndMgrGetMousePosition, METH_VARARGS, nullptr},
    {"IsDragging", wndMgrIsDragging, METH_VARARGS, nullptr},
    {"SetLimitBias", wndMgrSetLimitBias, METH_VARARGS, nullptr},
    {"UpdateRect", OnWindow<[](CWindow* w) { w->UpdateRect(); }>, METH_VARARGS, nullptr},
    // Slot windows
    {"AppendSlot", wndMgrAppendSlot, METH_VARARGS, nullptr},
    {"ArrangeSlot", wndMgrArrangeSlot, METH_VARARGS, nullptr},
    {"ClearSlot", SlotOp<&CSlotWindow::ClearSlot>, METH_VARARGS, nullptr},
    {"ClearAllSlot", SlotWindowOp<&CSlotWindow::ClearAllSlot>, METH_VARARGS, nullptr},
    {"HasSlot", SlotQuery<[](const CSlotWindow* w, int n) -> long { return w->HasSlot(n); }>, METH_VARARGS, nullptr},
    {"SetSlot", wndMgrSetSlot, METH_VARARGS, nullptr},
    {"SetSlotScale", wndMgrSetSlotScale, METH_VARARGS, nullptr},
    {"SetSlotBaseImageScale", SetSlotBaseImageOf<true>, METH_VARARGS, nullptr},
    {"SetCardSlot", wndMgrSetCardSlot, METH_VARARGS, nullptr},
    {"SetSlotCoolTime", wndMgrSetSlotCoolTime, METH_VARARGS, nullptr},
    {"SetToggleSlot", wndMgrSetToggleSlot, METH_VARARGS, nullptr},
    {"ActivateSlot", SlotOp<&CSlotWindow::ActivateSlot>, METH_VARARGS, nullptr},
    {"DeactivateSlot", SlotOp<&CSlotWindow::DeactivateSlot>, METH_VARARGS, nullptr},
    {"EnableSlot", SlotOp<&CSlotWindow::EnableSlot>, METH_VARARGS, nullptr},
    {"DisableSlot", SlotOp<&CSlotWindow::DisableSlot>, METH_VARARGS, nullptr},
    {"ShowSlotBaseImage", SlotOp<&CSlotWindow::ShowSlotBaseImage>, METH_VARARGS, nullptr},
    {"HideSlotBaseImage", SlotOp<&CSlotWindow::HideSlotBaseImage>, METH_VARARGS, nullptr},
    {"SetSlotType", SlotSetting<[](CSlotWindow* w, int v) { w->SetSlotType(v); }>, METH_VARARGS, nullptr},
    {"SetSlotStyle", SlotSetting<[](CSlotWindow* w, int v) { w->SetSlotStyle(v); }>, METH_VARARGS, nullptr},
    {"SetSlotBaseImage", SetSlotBaseImageOf<false>, METH_VARARGS, nullptr},
    {"SetAlwaysRenderCoverButton", wndMgrSetAlwaysRenderCoverButton, METH_VARARGS, nullptr},
    {"RefreshSlot", SlotWindowOp<&CSlotWindow::RefreshSlot>, METH_VARARGS, nullptr},
    {"SetUseMode", SlotSetting<[](CSlotWindow* w, int v) { w->SetUseMode(v != 0); }>, METH_VARARGS, nullptr},
    {"SetUsableItem", SlotSetting<[](CSlotWindow* w, int v) { w->SetUsableItem(v != 0); }>, METH_VARARGS, nullptr},
    {"SelectSlot", SlotOp<&CSlotWindow::SelectSlot>, METH_VARARGS, nullptr},
    {"ClearSelected", SlotWindowOp<&CSlotWindow::ClearSelected>, METH_VARARGS, nullptr},
    {"GetSelectedSlotCount", SlotQuery<[](const CSlotWindow* w, int) -> long { return w->GetSelectedSlotCount(); }>,
     METH_VARARGS, nullptr},
    {"GetSelectedSlotNumber", SlotQuery<[](const CSlotWindow* w, int i) -> long { return w->GetSelectedSlotNumber(i); }>,
     METH_VARARGS, nullptr},
    {"IsSelectedSlot", SlotQuery<[](const CSlotWindow* w, int n) -> long { return w->IsSelectedSlot(n); }>,
     METH_VARARGS, nullptr},
    {"GetSlotCount", SlotQuery<[](const CSlotWindow* w, int) -> long { return w->GetSlotCount(); }>, METH_VARARGS,
     nullptr},
    {"LockSlot", SlotOp<&CSlotWindow::LockSlot>, METH_VARARGS, nullptr},
    {"UnlockSlot", SlotOp<&CSlotWindow::UnlockSlot>, METH_VARARGS, nullptr},
    {"SetCanMouseEventSlot", SlotOp<&CSlotWindow::SetCanMouseEventSlot>, METH_VARARGS, nullptr},
    {"SetCantMouseEventSlot", SlotOp<&CSlotWindow::SetCantMouseEventSlot>, METH_VARARGS, nullptr},
    {"SetUsableSlotOnTopWnd", SlotOp<&CSlotWindow::SetUsableSlotOnTopWnd>, METH_VARARGS, nullptr},
    {"SetUnusableSlotOnTopWnd", SlotOp<&CSlotWindow::SetUnusableSlotOnTopWnd>, METH_VARARGS, nullptr},
    // Everything else
    {"SetColor", wndMgrSetColor, METH_VARARGS, nullptr},
    {"SetOutlineFlag", wndMgrSetOutlineFlag, METH_VARARGS, nullptr},
    {"ShowOverInWindowName", wndMgrShowOverInWindowName, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initwndMgr() {
    PyObject* module = Py_InitModule("wndMgr", g_methods);
    if (!module) {
        TraceError("initwndMgr: the module cannot be created");
        return;
    }
    static const struct {
        const char* name;
        long value;
    } kConstants[] = {
        {"SLOT_STYLE_NONE", CSlotWindow::SLOT_STYLE_NONE},
        {"SLOT_STYLE_PICK_UP", CSlotWindow::SLOT_STYLE_PICK_UP},
        {"SLOT_STYLE_SELECT", CSlotWindow::SLOT_STYLE_SELECT},
        {"TEXT_HORIZONTAL_ALIGN_LEFT", 1},
        {"TEXT_HORIZONTAL_ALIGN_RIGHT", 3},
        {"TEXT_HORIZONTAL_ALIGN_CENTER", 2},
        {"TEXT_VERTICAL_ALIGN_TOP", 16},
        {"TEXT_VERTICAL_ALIGN_BOTTOM", 48},
        {"TEXT_VERTICAL_ALIGN_CENTER", 32},
        {"HORIZONTAL_ALIGN_LEFT", CWindow::HORIZONTAL_ALIGN_LEFT},
        {"HORIZONTAL_ALIGN_CENTER", CWindow::HORIZONTAL_ALIGN_CENTER},
        {"HORIZONTAL_ALIGN_RIGHT", CWindow::HORIZONTAL_ALIGN_RIGHT},
        {"VERTICAL_ALIGN_TOP", CWindow::VERTICAL_ALIGN_TOP},
        {"VERTICAL_ALIGN_CENTER", CWindow::VERTICAL_ALIGN_CENTER},
        {"VERTICAL_ALIGN_BOTTOM", CWindow::VERTICAL_ALIGN_BOTTOM},
        {"RENDERING_MODE_MODULATE", 3},
    };
    for (const auto& constant : kConstants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
