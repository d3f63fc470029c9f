/*
 * Exposes the window manager and the window classes to Python as the module "wndMgr". Each entry
 * point reads its positional arguments from the argument tuple, turns handle arguments back into
 * windows and checks their class with dynamic_cast, then forwards to the manager singleton or to a
 * method of the window. Most entries are not written by hand: they are stamped out of small
 * templates (On, WithInt, IntOf, StringOf, SlotOp and their kin) that take the operation as a
 * function or member pointer, so each table row stays one line. The table g_methods collects every
 * entry, and initwndMgr registers it under the module name and adds the integer constants scripts
 * use with it.
 */
#include "engine/ui/WindowManagerModule.h"

#include <Python.h>

#include <string>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/graphics/GraphicExpandedImageInstance.h"
#include "engine/graphics/GraphicImage.h"
#include "engine/graphics/GraphicTextInstance.h"
#include "engine/script/PythonArguments.h"
#include "engine/ui/AniImageBox.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridSlotWindow.h"
#include "engine/ui/ImageBox.h"
#include "engine/ui/MarkBox.h"
#include "engine/ui/NumberLine.h"
#include "engine/ui/Shapes.h"
#include "engine/ui/SlotWindow.h"
#include "engine/ui/TextLine.h"
#include "engine/ui/UiRenderTarget.h"
#include "engine/ui/WindowManager.h"

// Every method reads its arguments first; a missing or unreadable one answers None without
// effect. Window arguments are handles; a window of another class than the method needs is
// refused the same way.
namespace {

using UI::CGridSlotWindow;
using UI::CSlotWindow;
using UI::CWindow;

// Every manager call in this file goes through this one accessor to the singleton instance.
UI::CWindowManager& Manager() { return UI::CWindowManager::Instance(); }

// Python 2 integer builder; bool results such as IsDragging, IsShow or IsFocus pass through it
// after promotion to long, so scripts get 0 or 1 rather than True or False.
PyObject* Int(long value) { return PyInt_FromLong(value); }

// The window of the handle argument when it is of class T (a window of another class is
// refused, so no method ever works on the wrong kind of object).
template <class T = CWindow>
bool GetWindow(PyObject* args, int index, T*& out) {
    // The handle is read first, and only when that succeeds is the dynamic type checked. A handle
    // to a button asked for as a CSlotWindow leaves out null and returns false, which callers turn
    // into the silent bad-argument answer. With the default T = CWindow any window handle passes.
    CWindow* window = nullptr;
    if (!TupleGetHandle(args, index, window)) return false;
    out = dynamic_cast<T*>(window);
    return out != nullptr;
}

// Reads consecutive tuple items starting at first, in list order: GetInts(args, 1, {&a, &b}) fills
// a from item 1 and b from item 2. It stops at the first item that cannot be read, so some outputs
// may already be written when it returns false; every caller then discards them all.
bool GetInts(PyObject* args, int first, std::initializer_list<int*> values) {
    int index = first;
    for (int* value : values)
        if (!TupleGetInt(args, index++, *value)) return false;
    return true;
}

// Same walk as GetInts but for floats; GetColourTuple reuses it on a nested tuple instead of on
// the call's own arguments.
bool GetFloats(PyObject* args, int first, std::initializer_list<float*> values) {
    int index = first;
    for (float* value : values)
        if (!TupleGetFloat(args, index++, *value)) return false;
    return true;
}

// An image handle argument: 0 is "no image"; anything else must name an image resource.
bool GetImage(PyObject* args, int index, CGraphicImage*& out) {
    // The raw object is fetched first so the integer 0 can be recognised before any handle
    // decoding is tried. Because Python 2 bools are ints, False is also taken as no image. Any
    // other value, a non-zero integer included, is decoded as a CGraphicImage handle and the read
    // fails if that does.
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
    // Only a real tuple of exactly four items passes; a list, or an (r, g, b) tuple of three,
    // returns false. The items are then read as floats from index 0 of the nested tuple, so colour
    // may be partly written when a later item is not a number.
    if (!TupleGetObject(args, index, tuple) || !PyTuple_Check(tuple) || PyTuple_Size(tuple) != 4) return false;
    return GetFloats(tuple, 0, {&colour[0], &colour[1], &colour[2], &colour[3]});
}

// ---- Manager and screen

PyObject* wndMgrSetMouseHandler(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    // Any object is accepted and handed to the manager as it is; no type test is made here.
    if (!TupleGetObject(args, 0, handler)) return SilentBadArgument();
    Manager().SetMouseHandler(handler);
    return ReturnNone();
}

PyObject* wndMgrSetScreenSize(PyObject*, PyObject* args) {
    int width = 0, height = 0;
    // Width from item 0 and height from item 1, forwarded with no range check in this function.
    if (!GetInts(args, 0, {&width, &height})) return SilentBadArgument();
    Manager().SetScreenSize(width, height);
    return ReturnNone();
}

// These getters take no arguments and ignore whatever tuple they receive, so a call with stray
// arguments still succeeds.
PyObject* wndMgrGetScreenWidth(PyObject*, PyObject*) { return Int(Manager().GetScreenWidth()); }
PyObject* wndMgrGetScreenHeight(PyObject*, PyObject*) { return Int(Manager().GetScreenHeight()); }
// The manager's aspect is a float and comes back to scripts as a Python float.
PyObject* wndMgrGetAspect(PyObject*, PyObject*) { return PyFloat_FromDouble(Manager().GetAspect()); }
PyObject* wndMgrIsDragging(PyObject*, PyObject*) { return Int(Manager().IsDragging()); }

PyObject* wndMgrAttachIcon(PyObject*, PyObject* args) {
    // Five ints in the order type, index, slot number, width, height. Width and height are
    // converted to unsigned here, so a negative size from a script reaches the manager as a very
    // large unsigned value.
    int type = 0, index = 0, slotNumber = 0, width = 0, height = 0;
    if (!GetInts(args, 0, {&type, &index, &slotNumber, &width, &height})) return SilentBadArgument();
    Manager().AttachIcon(type, index, slotNumber, static_cast<unsigned>(width), static_cast<unsigned>(height));
    return ReturnNone();
}

PyObject* wndMgrDeattachIcon(PyObject*, PyObject*) {
    Manager().DeattachIcon();
    return ReturnNone();
}

PyObject* wndMgrSetAttachingFlag(PyObject*, PyObject* args) {
    int flag = 0;
    // Stored as an int; the manager's IsAttaching treats every non-zero value as attaching, so 2
    // behaves like 1.
    if (!TupleGetInt(args, 0, flag)) return SilentBadArgument();
    Manager().SetAttachingFlag(flag);
    return ReturnNone();
}

PyObject* wndMgrSetDisableDeattach(PyObject*, PyObject* args) {
    bool flag = false;
    // Read as a bool, unlike SetAttachingFlag above, which takes an int.
    if (!TupleGetBool(args, 0, flag)) return SilentBadArgument();
    Manager().SetDisableDeattach(flag);
    return ReturnNone();
}

PyObject* wndMgrOnceIgnoreMouseLeftButtonUpEvent(PyObject*, PyObject*) {
    Manager().OnceIgnoreMouseLeftButtonUpEvent();
    return ReturnNone();
}

PyObject* wndMgrGetMousePosition(PyObject*, PyObject*) {
    // Returns the position the manager keeps, as a new (x, y) tuple of ints; the manager, not this
    // function, does the scaling into UI space.
    int x = 0, y = 0;
    Manager().GetMousePosition(x, y);
    return Py_BuildValue("(ii)", x, y);
}

PyObject* wndMgrSetOutlineFlag(PyObject*, PyObject* args) {
    int flag = 0;
    if (!TupleGetInt(args, 0, flag)) return SilentBadArgument();
    // The flag goes through a static member of CWindow, so it is not tied to any one window; any
    // non-zero int turns it on and 0 turns it off.
    CWindow::SetOutlineFlag(flag != 0);
    return ReturnNone();
}

PyObject* wndMgrShowOverInWindowName(PyObject*, PyObject* args) {
    int flag = 0;
    if (!TupleGetInt(args, 0, flag)) return SilentBadArgument();
    // Same rule for the manager's over-in name switch: non-zero is on, 0 is off.
    UI::CWindowManager::SetShowOverInWindowName(flag != 0);
    return ReturnNone();
}

// ---- Creating and destroying windows

template <class T>
PyObject* RegisterOf(PyObject*, PyObject* args) {
    // Item 0 is the script object that will receive the window's events and item 1 the layer name.
    // An unknown layer makes RegisterWindowOf return null, and this answers None instead of a
    // handle, so scripts have to expect None. On success the new window's handle is built and
    // returned. One instantiation per window class in the table, so T must be constructible from
    // the handler.
    PyObject* handler = nullptr;
    const char* layer = nullptr;
    if (!TupleGetObject(args, 0, handler) || !TupleGetString(args, 1, layer)) return SilentBadArgument();
    T* window = Manager().RegisterWindowOf<T>(handler, layer);
    if (!window) return ReturnNone();
    return BuildHandle(window->GetHandle());
}

// ---- Method shapes: (handle of a T[, arguments]) -> None or a value

template <class T, void (*Op)(T*)>
PyObject* On(PyObject*, PyObject* args) {
    // The shape for actions without further arguments: item 0 must be a window of class T, then Op
    // runs and None is returned. The captureless lambdas written in the table convert to the Op
    // function pointer, which is how one template serves Show, Hide, Destroy, SetTop, Flash and
    // the rest.
    T* window = nullptr;
    if (!GetWindow(args, 0, window)) return SilentBadArgument();
    Op(window);
    return ReturnNone();
}

// Item 1 is read as an int after the handle. Any narrowing happens in the lambdas in the table,
// such as SetMax casting to uint16_t, SetHorizontalAlign to uint8_t, or the text flag setters
// mapping non-zero to true.
template <class T, void (*Op)(T*, int)>
PyObject* WithInt(PyObject*, PyObject* args) {
    T* window = nullptr;
    int value = 0;
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, value)) return SilentBadArgument();
    Op(window, value);
    return ReturnNone();
}

// Two ints from items 1 and 2, passed in that order; SetWindowSize and SetWindowPosition use it as
// (x, y).
template <class T, void (*Op)(T*, int, int)>
PyObject* WithInt2(PyObject*, PyObject* args) {
    T* window = nullptr;
    int a = 0, b = 0;
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&a, &b})) return SilentBadArgument();
    Op(window, a, b);
    return ReturnNone();
}

template <class T, void (*Op)(T*, float)>
PyObject* WithFloat(PyObject*, PyObject* args) {
    T* window = nullptr;
    float value = 0.0f;
    if (!GetWindow(args, 0, window) || !TupleGetFloat(args, 1, value)) return SilentBadArgument();
    Op(window, value);
    return ReturnNone();
}

// Two floats from items 1 and 2, used by SetScale and SetOrigin of expanded image boxes.
template <class T, void (*Op)(T*, float, float)>
PyObject* WithFloat2(PyObject*, PyObject* args) {
    T* window = nullptr;
    float a = 0.0f, b = 0.0f;
    if (!GetWindow(args, 0, window) || !GetFloats(args, 1, {&a, &b})) return SilentBadArgument();
    Op(window, a, b);
    return ReturnNone();
}

// Four floats from items 1 to 4, forwarded as r, g, b, a by the diffuse-colour entries of mark
// boxes and image boxes.
template <class T, void (*Op)(T*, float, float, float, float)>
PyObject* WithFloat4(PyObject*, PyObject* args) {
    T* window = nullptr;
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    if (!GetWindow(args, 0, window) || !GetFloats(args, 1, {&a, &b, &c, &d})) return SilentBadArgument();
    Op(window, a, b, c, d);
    return ReturnNone();
}

// One string from item 1 after the handle; window names, text, font names, visual file names and
// number-line paths all share this shape.
template <class T, void (*Op)(T*, const char*)>
PyObject* WithString(PyObject*, PyObject* args) {
    T* window = nullptr;
    const char* text = nullptr;
    if (!GetWindow(args, 0, window) || !TupleGetString(args, 1, text)) return SilentBadArgument();
    Op(window, text);
    return ReturnNone();
}

// Get returns long, so bool getters such as IsShow, IsRTL or IsDown come back to scripts as 0 or
// 1.
template <class T, long (*Get)(T*)>
PyObject* IntOf(PyObject*, PyObject* args) {
    T* window = nullptr;
    if (!GetWindow(args, 0, window)) return SilentBadArgument();
    return Int(Get(window));
}

// The result is copied with its explicit length, so a string with embedded zero bytes is returned
// whole rather than cut at the first zero.
template <class T, std::string (*Get)(T*)>
PyObject* StringOf(PyObject*, PyObject* args) {
    T* window = nullptr;
    if (!GetWindow(args, 0, window)) return SilentBadArgument();
    const std::string text = Get(window);
    return PyString_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// Accepts any arguments and does nothing.
PyObject* Nothing(PyObject*, PyObject*) { return ReturnNone(); }

// ---- Any window

PyObject* wndMgrAddFlag(PyObject*, PyObject* args) {
    // Maps flag names to CWindow flag bits. Matching ignores ASCII case, so "Movable" and
    // "MOVABLE" both add FLAG_MOVABLE.
    static const struct {
        const char* name;
        DWORD flag;
    } kFlags[] = {
        {"movable", CWindow::FLAG_MOVABLE},
        {"limit", CWindow::FLAG_LIMIT},
        {"dragable", CWindow::FLAG_DRAGABLE},
        {"attach", CWindow::FLAG_ATTACH},
        {"restrict_x", CWindow::FLAG_RESTRICT_X},
        {"restrict_y", CWindow::FLAG_RESTRICT_Y},
        {"float", CWindow::FLAG_FLOAT},
        {"not_pick", CWindow::FLAG_NOT_PICK},
        {"ignore_size", CWindow::FLAG_IGNORE_SIZE},
        {"rtl", CWindow::FLAG_RTL},
    };
    CWindow* window = nullptr;
    const char* name = nullptr;
    if (!GetWindow(args, 0, window) || !TupleGetString(args, 1, name)) return SilentBadArgument();
    // An empty name is ignored without a log line, while an unknown non-empty name is logged
    // below; both answer None.
    if (!*name) return ReturnNone();
    // "ltr" is not in the table: it clears FLAG_RTL instead of adding a bit, which is how a script
    // switches a window back to left-to-right.
    if (EqualNoCaseASCII(name, "ltr")) {
        window->RemoveFlag(CWindow::FLAG_RTL);
        return ReturnNone();
    }
    // Linear search over the ten entries; the first match adds its one bit and returns.
    for (const auto& entry : kFlags) {
        if (EqualNoCaseASCII(name, entry.name)) {
            window->AddFlag(entry.flag);
            return ReturnNone();
        }
    }
    TraceError("Unknown window flag %s", name);
    return ReturnNone();
}

PyObject* wndMgrSetParent(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    CWindow* parent = nullptr;
    // Both items must be windows, so a null or non-window parent is refused here and this entry
    // never passes a null parent to the manager.
    if (!GetWindow(args, 0, window) || !GetWindow(args, 1, parent)) return SilentBadArgument();
    Manager().SetParent(window, parent);
    return ReturnNone();
}

PyObject* wndMgrKillFocus(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    // With a window argument, focus is cleared only when that window holds it: KillFocus(a) while
    // b has focus changes nothing. Called with no argument it clears whichever window has focus.
    if (PyTuple_Size(args) > 0 && GetWindow(args, 0, window) && Manager().GetFocus() != window) return ReturnNone();
    Manager().KillFocus();
    return ReturnNone();
}

PyObject* wndMgrUnlock(PyObject*, PyObject*) {
    // Takes no window and ignores its arguments; the manager unlocks whatever window is locked.
    Manager().UnlockWindow();
    return ReturnNone();
}

PyObject* wndMgrGetWindowLocalPosition(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return SilentBadArgument();
    // Returns the stored position from GetPositionX and GetPositionY, unlike the global position
    // below, which reads the window's computed rectangle.
    return Py_BuildValue("(ii)", window->GetPositionX(), window->GetPositionY());
}

PyObject* wndMgrGetWindowGlobalPosition(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return SilentBadArgument();
    // Left and top of GetRect(); the RECT fields are cast down to int for the tuple.
    return Py_BuildValue("(ii)", static_cast<int>(window->GetRect().left), static_cast<int>(window->GetRect().top));
}

PyObject* wndMgrGetWindowRect(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return SilentBadArgument();
    const RECT& rect = window->GetRect();
    // Returns (x, y, width, height), not the raw corners: a rect of left 10, top 20, right 110,
    // bottom 70 gives (10, 20, 100, 50).
    return Py_BuildValue("(iiii)", static_cast<int>(rect.left), static_cast<int>(rect.top),
                         static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top));
}

PyObject* wndMgrGetMouseLocalPosition(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return SilentBadArgument();
    int x = 0, y = 0;
    Manager().GetMousePosition(x, y);
    // Mouse position minus the window's rectangle origin: with the mouse at (300, 200) and a
    // window whose rect starts at (250, 180) the result is (50, 20). Negative values mean the
    // pointer is left of or above the window.
    return Py_BuildValue("(ii)", x - static_cast<int>(window->GetRect().left),
                         y - static_cast<int>(window->GetRect().top));
}

PyObject* wndMgrSetLimitBias(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    int left = 0, right = 0, top = 0, bottom = 0;
    // Scripts pass left, right, top, bottom, but SetLimitBias takes left, top, right, bottom, so
    // the two middle values change places on the way through; keep that mapping when changing
    // either side.
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&left, &right, &top, &bottom})) return SilentBadArgument();
    window->SetLimitBias(left, top, right, bottom);
    return ReturnNone();
}

PyObject* wndMgrSetColor(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    int colour = 0;
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, colour)) return SilentBadArgument();
    // A 3D bar takes three colours, so for that class items 2 and 3 are also required and a call
    // with one colour is refused. Every other window takes the single colour of item 1. Colours
    // arrive as signed ints and are converted bitwise to DWORD, so -1 becomes 0xFFFFFFFF.
    if (window->IsType(UI::CBar3D::Type())) {
        int rightBottom = 0, fill = 0;
        if (!GetInts(args, 2, {&rightBottom, &fill})) return SilentBadArgument();
        static_cast<UI::CBar3D*>(window)->SetColor(static_cast<DWORD>(colour), static_cast<DWORD>(rightBottom),
                                                   static_cast<DWORD>(fill));
        return ReturnNone();
    }
    window->SetColor(static_cast<DWORD>(colour));
    return ReturnNone();
}

PyObject* wndMgrSetRenderTarget(PyObject*, PyObject* args) {
    UI::CUiRenderTarget* window = nullptr;
    int index = 0;
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, index)) return SilentBadArgument();
    // Only the low eight bits of the index survive the cast: 256 becomes 0 and 257 becomes 1.
    window->SetRenderTarget(static_cast<uint8_t>(index));
    return ReturnNone();
}

PyObject* wndMgrGetHyperlink(PyObject*, PyObject*) {
    // The buffer holds 1024 bytes and one is held back from the size passed in; the returned
    // length, not a terminating zero, decides how many bytes go into the Python string.
    char text[1024];
    const int32_t length = CGraphicTextInstance::GetHyperlinkText(text, sizeof text - 1);
    return PyString_FromStringAndSize(text, length);
}

// ---- Slot windows

// (handle, slot) -> None.
template <void (CSlotWindow::*Op)(int)>
PyObject* SlotOp(PyObject*, PyObject* args) {
    // (window->*Op) calls the CSlotWindow member chosen by the template argument, so one wrapper
    // serves ClearSlot, ActivateSlot, LockSlot, EnableCoverButton and the other per-slot actions.
    CSlotWindow* window = nullptr;
    int slotNumber = 0;
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, slotNumber)) return SilentBadArgument();
    (window->*Op)(slotNumber);
    return ReturnNone();
}

// (handle, slot, value) -> None.
template <void (CSlotWindow::*Op)(int, int)>
PyObject* SlotOpInt(PyObject*, PyObject* args) {
    // Slot number from item 1 and value from item 2; SetSlotCount is the table's user of this
    // shape.
    CSlotWindow* window = nullptr;
    int slotNumber = 0, value = 0;
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&slotNumber, &value})) return SilentBadArgument();
    (window->*Op)(slotNumber, value);
    return ReturnNone();
}

// (handle) -> None.
template <void (CSlotWindow::*Op)()>
PyObject* SlotWindowOp(PyObject*, PyObject* args) {
    // Whole-window actions on a slot window, such as ClearAllSlot, ClearSelected and RefreshSlot;
    // only the handle is read.
    CSlotWindow* window = nullptr;
    if (!GetWindow(args, 0, window)) return SilentBadArgument();
    (window->*Op)();
    return ReturnNone();
}

// (handle[, value]) -> int.
template <long (*Get)(const CSlotWindow*, int)>
PyObject* SlotQuery(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int value = 0;
    if (!GetWindow(args, 0, window)) return SilentBadArgument();
    // Item 1 is optional and defaults to 0. GetSlotCount and GetSelectedSlotCount ignore it, while
    // HasSlot, IsSelectedSlot and GetSelectedSlotNumber use it as slot number or selection index.
    // An item 1 that is present but not an int is refused.
    if (PyTuple_Size(args) > 1 && !TupleGetInt(args, 1, value)) return SilentBadArgument();
    return Int(Get(window, value));
}

PyObject* wndMgrAppendSlot(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    // Five ints after the handle: slot number, then x, y, width and height of the slot.
    int slotNumber = 0, x = 0, y = 0, width = 0, height = 0;
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&slotNumber, &x, &y, &width, &height}))
        return SilentBadArgument();
    window->AppendSlot(slotNumber, x, y, width, height);
    return ReturnNone();
}

PyObject* wndMgrSetSlot(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0, itemIndex = 0, width = 0, height = 0;
    CGraphicImage* image = nullptr;
    // Items 1 to 4 are slot, item index, width and height, and item 5 is an image where 0 means
    // none. The colour stays opaque white unless item 6 supplies one.
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&slotNumber, &itemIndex, &width, &height}) ||
        !GetImage(args, 5, image))
        return SilentBadArgument();
    // Item 6 is optional, but when present it must be a four-number tuple or the whole call is
    // refused.
    if (PyTuple_Size(args) > 6 && !GetColourTuple(args, 6, colour)) return SilentBadArgument();
    window->SetSlot(slotNumber, itemIndex, width, height, image, colour[0], colour[1], colour[2], colour[3]);
    return ReturnNone();
}

PyObject* wndMgrSetSlotScale(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0, itemIndex = 0, width = 0, height = 0;
    CGraphicImage* image = nullptr;
    // Here the colour tuple at item 6 and both scales at items 7 and 8 are required, so the zero
    // colour and unit scales only fill the variables until they are read.
    float colour[4] = {};
    float scaleX = 1.0f, scaleY = 1.0f;
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&slotNumber, &itemIndex, &width, &height}) ||
        !GetImage(args, 5, image) || !GetColourTuple(args, 6, colour) || !GetFloats(args, 7, {&scaleX, &scaleY}))
        return SilentBadArgument();
    window->SetSlotScale(slotNumber, itemIndex, width, height, image, colour[0], colour[1], colour[2], colour[3],
                         scaleX, scaleY);
    return ReturnNone();
}

PyObject* wndMgrSetCardSlot(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0, itemIndex = 0, width = 0, height = 0;
    const char* fileName = nullptr;
    // Same layout as SetSlot except that item 5 is a file name instead of an image handle; the
    // colour is optional with the same opaque-white default.
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&slotNumber, &itemIndex, &width, &height}) ||
        !TupleGetString(args, 5, fileName))
        return SilentBadArgument();
    if (PyTuple_Size(args) > 6 && !GetColourTuple(args, 6, colour)) return SilentBadArgument();
    window->SetCardSlot(slotNumber, itemIndex, width, height, fileName, colour[0], colour[1], colour[2], colour[3]);
    return ReturnNone();
}

PyObject* wndMgrSetSlotCoolTime(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0;
    float duration = 0.0f, elapsed = 0.0f;
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, slotNumber) || !TupleGetFloat(args, 2, duration))
        return SilentBadArgument();
    // Duration at item 2 is required; the elapsed time at item 3 is optional and stays 0 when
    // absent.
    if (PyTuple_Size(args) > 3 && !TupleGetFloat(args, 3, elapsed)) return SilentBadArgument();
    window->SetSlotCoolTime(slotNumber, duration, elapsed);
    return ReturnNone();
}

PyObject* wndMgrSetAlwaysRenderCoverButton(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0;
    bool on = false;
    // Slot from item 1 and the on/off switch from item 2, read as a bool.
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, slotNumber) || !TupleGetBool(args, 2, on))
        return SilentBadArgument();
    window->SetAlwaysRenderCoverButton(slotNumber, on);
    return ReturnNone();
}

// The base image methods say so in the log when the window is no slot window.
template <bool Scaled>
PyObject* SetSlotBaseImageOf(PyObject*, PyObject* args) {
    // The window is read as a plain CWindow so that a wrong class is reported in the log instead
    // of refused silently. The file name is item 1 and the colour items 2 to 5; the scaled form
    // also needs scales in items 6 and 7. Every argument is read before the class check.
    CWindow* window = nullptr;
    const char* fileName = nullptr;
    float r = 0, g = 0, b = 0, a = 0, scaleX = 1.0f, scaleY = 1.0f;
    if (!GetWindow(args, 0, window) || !TupleGetString(args, 1, fileName) || !GetFloats(args, 2, {&r, &g, &b, &a}))
        return SilentBadArgument();
    if (Scaled && !GetFloats(args, 6, {&scaleX, &scaleY})) return SilentBadArgument();
    if (!window->IsType(CSlotWindow::Type())) {
        TraceError("wndMgr.ArrangeSlot : not a slot window");
        return ReturnNone();
    }
    CSlotWindow* slots = static_cast<CSlotWindow*>(window);
    // Scaled is fixed at compile time, so each of the two table entries only ever calls one of the
    // setters.
    if (Scaled)
        slots->SetSlotBaseImageScale(fileName, r, g, b, a, scaleX, scaleY);
    else
        slots->SetSlotBaseImage(fileName, r, g, b, a);
    return ReturnNone();
}

PyObject* wndMgrArrangeSlot(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    // Seven ints after the handle: start slot, columns, rows, slot width, slot height, then the
    // horizontal and vertical blanks, passed in that order.
    int start = 0, columns = 0, rows = 0, slotWidth = 0, slotHeight = 0, xBlank = 0, yBlank = 0;
    if (!GetWindow(args, 0, window) ||
        !GetInts(args, 1, {&start, &columns, &rows, &slotWidth, &slotHeight, &xBlank, &yBlank}))
        return SilentBadArgument();
    // Checked with IsType rather than the dynamic_cast in GetWindow, so a non-grid window gets a
    // log line and None instead of the silent refusal.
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
    // Same grid-only check as ArrangeSlot; the switch is read as a bool.
    if (!GetWindow(args, 0, window) || !TupleGetBool(args, 1, on)) return SilentBadArgument();
    if (!window->IsType(CGridSlotWindow::Type())) {
        TraceError("wndMgr.SetPickedAreaRender : not a grid window");
        return ReturnNone();
    }
    static_cast<CGridSlotWindow*>(window)->SetPickedAreaRender(on);
    return ReturnNone();
}

PyObject* wndMgrSetSlotCountNew(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0, type = 0, count = 0;
    // Slot, a type value and a count, passed unchanged.
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&slotNumber, &type, &count})) return SilentBadArgument();
    window->SetSlotCountNew(slotNumber, type, count);
    return ReturnNone();
}

// (handle, slot, a, b) -> None.
template <void (CSlotWindow::*Op)(int, int, int)>
PyObject* SlotOpInt2(PyObject*, PyObject* args) {
    // Slot from item 1 plus two ints from items 2 and 3; AppendPlusOnSlot is its only user in the
    // table.
    CSlotWindow* window = nullptr;
    int slotNumber = 0, a = 0, b = 0;
    if (!GetWindow(args, 0, window) || !GetInts(args, 1, {&slotNumber, &a, &b})) return SilentBadArgument();
    (window->*Op)(slotNumber, a, b);
    return ReturnNone();
}

PyObject* wndMgrActivateEffect(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0;
    float r = 0, g = 0, b = 0, a = 0;
    // Slot from item 1 and the colour as four separate floats in items 2 to 5, not as a tuple as
    // in SetSlot.
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, slotNumber) || !GetFloats(args, 2, {&r, &g, &b, &a}))
        return SilentBadArgument();
    window->ActivateEffect(slotNumber, r, g, b, a);
    return ReturnNone();
}

PyObject* wndMgrSetCoverButton(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    int slotNumber = 0;
    const char* up = nullptr;
    const char* over = nullptr;
    const char* down = nullptr;
    const char* disable = nullptr;
    bool left = false, right = false;
    // Eight items, all required: slot, four image file names for up, over, down and disabled, then
    // two bools passed as left and right.
    if (!GetWindow(args, 0, window) || !TupleGetInt(args, 1, slotNumber) || !TupleGetString(args, 2, up) ||
        !TupleGetString(args, 3, over) || !TupleGetString(args, 4, down) || !TupleGetString(args, 5, disable) ||
        !TupleGetBool(args, 6, left) || !TupleGetBool(args, 7, right))
        return SilentBadArgument();
    window->SetCoverButton(slotNumber, up, over, down, disable, left, right);
    return ReturnNone();
}

PyObject* wndMgrAppendSlotButton(PyObject*, PyObject* args) {
    CSlotWindow* window = nullptr;
    const char* up = nullptr;
    const char* over = nullptr;
    const char* down = nullptr;
    // Three file names for up, over and down; unlike SetCoverButton there is no slot number and no
    // disabled image.
    if (!GetWindow(args, 0, window) || !TupleGetString(args, 1, up) || !TupleGetString(args, 2, over) ||
        !TupleGetString(args, 3, down))
        return SilentBadArgument();
    window->AppendSlotButton(up, over, down);
    return ReturnNone();
}

// ---- Text lines

PyObject* wndMgrSetFontColor(PyObject*, PyObject* args) {
    UI::CTextLine* line = nullptr;
    // Two call forms, chosen by argument count: (handle, packed colour int) or (handle, r, g, b)
    // as floats. Any other count, such as three or five items, is refused.
    if (!GetWindow(args, 0, line)) return SilentBadArgument();
    if (PyTuple_Size(args) == 2) {
        int colour = 0;
        if (!TupleGetInt(args, 1, colour)) return SilentBadArgument();
        line->GetTextInstance().SetColor(static_cast<DWORD>(colour));
        return ReturnNone();
    }
    float r = 0, g = 0, b = 0;
    if (PyTuple_Size(args) != 4 || !GetFloats(args, 1, {&r, &g, &b})) return SilentBadArgument();
    // Each float channel is scaled by 255 and truncated, and alpha is forced to 0xFF: r 1.0, g
    // 0.5, b 0.0 gives 255, 127 and 0, so the colour is 0xFFFF7F00.
    auto channel = [](float value) { return static_cast<DWORD>(static_cast<uint8_t>(value * 255.0f)); };
    line->GetTextInstance().SetColor(0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b));
    return ReturnNone();
}

PyObject* wndMgrGetTextSize(PyObject*, PyObject* args) {
    UI::CTextLine* line = nullptr;
    if (!GetWindow(args, 0, line)) return SilentBadArgument();
    int32_t width = 0, height = 0;
    // Asks the text instance for its current size and returns it as (width, height).
    line->GetTextInstance().GetTextSize(&width, &height);
    return Py_BuildValue("(ii)", width, height);
}

// ---- Image boxes

PyObject* wndMgrLoadImage(PyObject*, PyObject* args) {
    UI::CImageBox* box = nullptr;
    const char* fileName = nullptr;
    if (!GetWindow(args, 0, box) || !TupleGetString(args, 1, fileName)) return SilentBadArgument();
    // Unlike the other entries, a failed load raises a RuntimeError naming the file, so scripts
    // see an exception rather than None.
    if (!box->LoadImage(fileName)) return RaiseRuntimeError("Failed to load image (filename: %s)", fileName);
    return ReturnNone();
}

PyObject* wndMgrSetRenderingRect(PyObject*, PyObject* args) {
    CWindow* window = nullptr;
    float left = 0, top = 0, right = 0, bottom = 0;
    if (!GetWindow(args, 0, window) || !GetFloats(args, 1, {&left, &top, &right, &bottom})) return SilentBadArgument();
    // Serves both expanded and animated image boxes, tried in that order; any other window passes
    // the handle check, nothing happens, and None is returned.
    if (auto* expanded = dynamic_cast<UI::CExpandedImageBox*>(window))
        expanded->SetRenderingRect(left, top, right, bottom);
    else if (auto* animated = dynamic_cast<UI::CAniImageBox*>(window))
        animated->SetRenderingRect(left, top, right, bottom);
    return ReturnNone();
}

PyObject* wndMgrAppendImageScale(PyObject*, PyObject* args) {
    UI::CAniImageBox* box = nullptr;
    const char* fileName = nullptr;
    float x = 0, y = 0;
    if (!GetWindow(args, 0, box) || !TupleGetString(args, 1, fileName) || !GetFloats(args, 2, {&x, &y}))
        return SilentBadArgument();
    // File name from item 1 and the two scale floats from items 2 and 3.
    box->AppendImageScale(fileName, x, y);
    return ReturnNone();
}

// ---- Buttons

PyObject* wndMgrSetRestrictMovementArea(PyObject*, PyObject* args) {
    UI::CDragButton* button = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    // Drag buttons only; x, y, width and height of the allowed area are passed as given.
    if (!GetWindow(args, 0, button) || !GetInts(args, 1, {&x, &y, &width, &height})) return SilentBadArgument();
    button->SetRestrictMovementArea(x, y, width, height);
    return ReturnNone();
}

using UI::CAniImageBox;
using UI::CButton;
using UI::CDragButton;
using UI::CExpandedImageBox;
using UI::CImageBox;
using UI::CMarkBox;
using UI::CNumberLine;
using UI::CTextLine;

// Every entry takes positional arguments (METH_VARARGS) and has no docstring, so even entries that
// ignore their arguments still receive the tuple. The all-null row closing g_methods is the
// sentinel Py_InitModule needs to find the end of the table.
#define WNDMGR_METHOD(name, function) \
    { name, function, METH_VARARGS, nullptr }

// In the module's table order.
PyMethodDef g_methods[] = {
    WNDMGR_METHOD("SetMouseHandler", wndMgrSetMouseHandler),
    WNDMGR_METHOD("SetScreenSize", wndMgrSetScreenSize),
    WNDMGR_METHOD("GetScreenWidth", wndMgrGetScreenWidth),
    WNDMGR_METHOD("GetScreenHeight", wndMgrGetScreenHeight),
    WNDMGR_METHOD("AttachIcon", wndMgrAttachIcon),
    WNDMGR_METHOD("DeattachIcon", wndMgrDeattachIcon),
    WNDMGR_METHOD("SetAttachingFlag", wndMgrSetAttachingFlag),
    WNDMGR_METHOD("GetAspect", wndMgrGetAspect),
    WNDMGR_METHOD("GetHyperlink", wndMgrGetHyperlink),
    WNDMGR_METHOD("OnceIgnoreMouseLeftButtonUpEvent", wndMgrOnceIgnoreMouseLeftButtonUpEvent),
    WNDMGR_METHOD("SetPickedAreaRender", wndMgrSetPickedAreaRender),
    WNDMGR_METHOD("DeleteCoverButton", SlotOp<&CSlotWindow::DeleteCoverButton>),
    WNDMGR_METHOD("SetDisableDeattach", wndMgrSetDisableDeattach),
    WNDMGR_METHOD("Register", RegisterOf<CWindow>),
    WNDMGR_METHOD("RegisterSlotWindow", RegisterOf<CSlotWindow>),
    WNDMGR_METHOD("RegisterGridSlotWindow", RegisterOf<CGridSlotWindow>),
    WNDMGR_METHOD("RegisterTextLine", RegisterOf<CTextLine>),
    WNDMGR_METHOD("RegisterMarkBox", RegisterOf<CMarkBox>),
    WNDMGR_METHOD("RegisterImageBox", RegisterOf<CImageBox>),
    WNDMGR_METHOD("RegisterExpandedImageBox", RegisterOf<CExpandedImageBox>),
    WNDMGR_METHOD("RegisterAniImageBox", RegisterOf<CAniImageBox>),
    WNDMGR_METHOD("RegisterButton", RegisterOf<CButton>),
    WNDMGR_METHOD("RegisterRadioButton", RegisterOf<UI::CRadioButton>),
    WNDMGR_METHOD("RegisterToggleButton", RegisterOf<UI::CToggleButton>),
    WNDMGR_METHOD("RegisterDragButton", RegisterOf<CDragButton>),
    WNDMGR_METHOD("RegisterBox", RegisterOf<UI::CBox>),
    WNDMGR_METHOD("RegisterBar", RegisterOf<UI::CBar>),
    WNDMGR_METHOD("RegisterLine", RegisterOf<UI::CLine>),
    WNDMGR_METHOD("RegisterBar3D", RegisterOf<UI::CBar3D>),
    WNDMGR_METHOD("RegisterNumberLine", RegisterOf<CNumberLine>),
    WNDMGR_METHOD("Destroy", (On<CWindow, [](CWindow* w) { Manager().DestroyWindow(w); }>)),
    WNDMGR_METHOD("AddFlag", wndMgrAddFlag),
    WNDMGR_METHOD("IsRTL", (IntOf<CWindow, [](CWindow* w) -> long { return w->IsFlag(CWindow::FLAG_RTL); }>)),
    WNDMGR_METHOD("RegisterRenderTarget", RegisterOf<UI::CUiRenderTarget>),
    WNDMGR_METHOD("SetRenderTarget", wndMgrSetRenderTarget),
    WNDMGR_METHOD("SetName", (WithString<CWindow, [](CWindow* w, const char* name) { w->SetName(name); }>)),
    WNDMGR_METHOD("GetName", (StringOf<CWindow, [](CWindow* w) { return w->GetName(); }>)),
    WNDMGR_METHOD("SetTop", (On<CWindow, [](CWindow* w) { Manager().SetTop(w); }>)),
    WNDMGR_METHOD("Show", (On<CWindow, [](CWindow* w) { w->Show(); }>)),
    WNDMGR_METHOD("Hide", (On<CWindow, [](CWindow* w) { w->Hide(); }>)),
    WNDMGR_METHOD("IsShow", (IntOf<CWindow, [](CWindow* w) -> long { return w->IsShow(); }>)),
    WNDMGR_METHOD("SetParent", wndMgrSetParent),
    WNDMGR_METHOD("SetPickAlways", (On<CWindow, [](CWindow* w) { Manager().SetPickAlways(w); }>)),
    WNDMGR_METHOD("IsFocus", (IntOf<CWindow, [](CWindow* w) -> long { return Manager().GetFocus() == w; }>)),
    WNDMGR_METHOD("SetFocus", (On<CWindow, [](CWindow* w) { Manager().SetFocus(w); }>)),
    WNDMGR_METHOD("KillFocus", wndMgrKillFocus),
    WNDMGR_METHOD("Lock", (On<CWindow, [](CWindow* w) { Manager().LockWindow(w); }>)),
    WNDMGR_METHOD("Unlock", wndMgrUnlock),
    WNDMGR_METHOD("SetWindowSize", (WithInt2<CWindow, [](CWindow* w, int x, int y) { w->SetSize(x, y); }>)),
    WNDMGR_METHOD("SetWindowPosition", (WithInt2<CWindow, [](CWindow* w, int x, int y) { w->SetPosition(x, y); }>)),
    WNDMGR_METHOD("GetWindowWidth", (IntOf<CWindow, [](CWindow* w) -> long { return w->GetWidth(); }>)),
    WNDMGR_METHOD("GetWindowHeight", (IntOf<CWindow, [](CWindow* w) -> long { return w->GetHeight(); }>)),
    WNDMGR_METHOD("GetWindowLocalPosition", wndMgrGetWindowLocalPosition),
    WNDMGR_METHOD("GetWindowGlobalPosition", wndMgrGetWindowGlobalPosition),
    WNDMGR_METHOD("GetWindowRect", wndMgrGetWindowRect),
    WNDMGR_METHOD("SetWindowHorizontalAlign", (WithInt<CWindow, [](CWindow* w, int v) { w->SetHorizontalAlign(v); }>)),
    WNDMGR_METHOD("SetWindowVerticalAlign", (WithInt<CWindow, [](CWindow* w, int v) { w->SetVerticalAlign(v); }>)),
    WNDMGR_METHOD("GetChildCount",
                  (IntOf<CWindow, [](CWindow* w) -> long { return static_cast<long>(w->GetChildCount()); }>)),
    WNDMGR_METHOD("IsPickedWindow",
                  (IntOf<CWindow, [](CWindow* w) -> long { return Manager().GetOverWindow() == w; }>)),
    WNDMGR_METHOD("IsIn", (IntOf<CWindow, [](CWindow* w) -> long { return Manager().GetOverWindow() == w; }>)),
    WNDMGR_METHOD("GetMouseLocalPosition", wndMgrGetMouseLocalPosition),
    WNDMGR_METHOD("GetMousePosition", wndMgrGetMousePosition),
    WNDMGR_METHOD("IsDragging", wndMgrIsDragging),
    WNDMGR_METHOD("SetLimitBias", wndMgrSetLimitBias),
    WNDMGR_METHOD("UpdateRect", (On<CWindow, [](CWindow* w) { w->UpdateRect(); }>)),
    WNDMGR_METHOD("AppendSlot", wndMgrAppendSlot),
    WNDMGR_METHOD("ArrangeSlot", wndMgrArrangeSlot),
    WNDMGR_METHOD("ClearSlot", SlotOp<&CSlotWindow::ClearSlot>),
    WNDMGR_METHOD("ClearAllSlot", SlotWindowOp<&CSlotWindow::ClearAllSlot>),
    WNDMGR_METHOD("HasSlot", (SlotQuery<[](const CSlotWindow* w, int n) -> long { return w->HasSlot(n); }>)),
    WNDMGR_METHOD("SetSlot", wndMgrSetSlot),
    WNDMGR_METHOD("SetSlotScale", wndMgrSetSlotScale),
    WNDMGR_METHOD("SetSlotBaseImageScale", SetSlotBaseImageOf<true>),
    WNDMGR_METHOD("AppendImageScale", wndMgrAppendImageScale),
    WNDMGR_METHOD("SetCardSlot", wndMgrSetCardSlot),
    WNDMGR_METHOD("SetSlotCount", (SlotOpInt<&CSlotWindow::SetSlotCount>)),
    WNDMGR_METHOD("SetSlotCountNew", wndMgrSetSlotCountNew),
    WNDMGR_METHOD("AppendPlusOnSlot", SlotOpInt2<&CSlotWindow::AppendPlusOnSlot>),
    WNDMGR_METHOD("SetSlotCoolTime", wndMgrSetSlotCoolTime),
    WNDMGR_METHOD("SetToggleSlot", Nothing),
    WNDMGR_METHOD("ActivateSlot", SlotOp<&CSlotWindow::ActivateSlot>),
    WNDMGR_METHOD("DeactivateSlot", SlotOp<&CSlotWindow::DeactivateSlot>),
    WNDMGR_METHOD("EnableSlot", SlotOp<&CSlotWindow::EnableSlot>),
    WNDMGR_METHOD("DisableSlot", SlotOp<&CSlotWindow::DisableSlot>),
    WNDMGR_METHOD("ShowSlotBaseImage", SlotOp<&CSlotWindow::ShowSlotBaseImage>),
    WNDMGR_METHOD("HideSlotBaseImage", SlotOp<&CSlotWindow::HideSlotBaseImage>),
    WNDMGR_METHOD("SetSlotType", (WithInt<CSlotWindow, [](CSlotWindow* w, int v) { w->SetSlotType(v); }>)),
    WNDMGR_METHOD("SetSlotStyle", (WithInt<CSlotWindow, [](CSlotWindow* w, int v) { w->SetSlotStyle(v); }>)),
    WNDMGR_METHOD("SetSlotBaseImage", SetSlotBaseImageOf<false>),
    WNDMGR_METHOD("SetCoverButton", wndMgrSetCoverButton),
    WNDMGR_METHOD("EnableCoverButton", SlotOp<&CSlotWindow::EnableCoverButton>),
    WNDMGR_METHOD("DisableCoverButton", SlotOp<&CSlotWindow::DisableCoverButton>),
    WNDMGR_METHOD("IsDisableCoverButton",
                  (SlotQuery<[](const CSlotWindow* w, int n) -> long { return w->IsDisableCoverButton(n); }>)),
    WNDMGR_METHOD("SetAlwaysRenderCoverButton", wndMgrSetAlwaysRenderCoverButton),
    WNDMGR_METHOD("AppendSlotButton", wndMgrAppendSlotButton),
    WNDMGR_METHOD("AppendRequirementSignImage",
                  (WithString<CSlotWindow, [](CSlotWindow* w, const char* f) { w->AppendRequirementSignImage(f); }>)),
    WNDMGR_METHOD("ShowSlotButton", SlotOp<&CSlotWindow::ShowSlotButton>),
    WNDMGR_METHOD("HideAllSlotButton", SlotWindowOp<&CSlotWindow::HideAllSlotButton>),
    WNDMGR_METHOD("ShowRequirementSign", SlotOp<&CSlotWindow::ShowRequirementSign>),
    WNDMGR_METHOD("HideRequirementSign", SlotOp<&CSlotWindow::HideRequirementSign>),
    WNDMGR_METHOD("RefreshSlot", SlotWindowOp<&CSlotWindow::RefreshSlot>),
    WNDMGR_METHOD("SetUseMode", (WithInt<CSlotWindow, [](CSlotWindow* w, int v) { w->SetUseMode(v != 0); }>)),
    WNDMGR_METHOD("SetUsableItem", (WithInt<CSlotWindow, [](CSlotWindow* w, int v) { w->SetUsableItem(v != 0); }>)),
    WNDMGR_METHOD("SelectSlot", SlotOp<&CSlotWindow::SelectSlot>),
    WNDMGR_METHOD("ClearSelected", SlotWindowOp<&CSlotWindow::ClearSelected>),
    WNDMGR_METHOD("GetSelectedSlotCount",
                  (SlotQuery<[](const CSlotWindow* w, int) -> long { return w->GetSelectedSlotCount(); }>)),
    WNDMGR_METHOD("GetSelectedSlotNumber",
                  (SlotQuery<[](const CSlotWindow* w, int i) -> long { return w->GetSelectedSlotNumber(i); }>)),
    WNDMGR_METHOD("IsSelectedSlot",
                  (SlotQuery<[](const CSlotWindow* w, int n) -> long { return w->IsSelectedSlot(n); }>)),
    WNDMGR_METHOD("GetSlotCount", (SlotQuery<[](const CSlotWindow* w, int) -> long { return w->GetSlotCount(); }>)),
    WNDMGR_METHOD("LockSlot", SlotOp<&CSlotWindow::LockSlot>),
    WNDMGR_METHOD("UnlockSlot", SlotOp<&CSlotWindow::UnlockSlot>),
    WNDMGR_METHOD("SetCanMouseEventSlot", SlotOp<&CSlotWindow::SetCanMouseEventSlot>),
    WNDMGR_METHOD("SetCantMouseEventSlot", SlotOp<&CSlotWindow::SetCantMouseEventSlot>),
    WNDMGR_METHOD("SetUsableSlotOnTopWnd", SlotOp<&CSlotWindow::SetUsableSlotOnTopWnd>),
    WNDMGR_METHOD("SetUnusableSlotOnTopWnd", SlotOp<&CSlotWindow::SetUnusableSlotOnTopWnd>),
    WNDMGR_METHOD("SetColor", wndMgrSetColor),
    WNDMGR_METHOD(
        "SetMax",
        (WithInt<CTextLine, [](CTextLine* t, int n) { t->GetTextInstance().SetMax(static_cast<uint16_t>(n)); }>)),
    WNDMGR_METHOD(
        "SetHorizontalAlign",
        (WithInt<CTextLine,
                 [](CTextLine* t, int v) { t->GetTextInstance().SetHorizontalAlign(static_cast<uint8_t>(v)); }>)),
    WNDMGR_METHOD("SetVerticalAlign",
                  (WithInt<CTextLine, [](CTextLine* t,
                                         int v) { t->GetTextInstance().SetVerticalAlign(static_cast<uint8_t>(v)); }>)),
    WNDMGR_METHOD("SetSecret",
                  (WithInt<CTextLine, [](CTextLine* t, int v) { t->GetTextInstance().SetSecret(v != 0); }>)),
    WNDMGR_METHOD("SetOutline",
                  (WithInt<CTextLine, [](CTextLine* t, int v) { t->GetTextInstance().SetOutline(v != 0); }>)),
    WNDMGR_METHOD("SetFeather",
                  (WithInt<CTextLine, [](CTextLine* t, int v) { t->GetTextInstance().SetFeather(v != 0); }>)),
    WNDMGR_METHOD("SetMultiLine",
                  (WithInt<CTextLine, [](CTextLine* t, int v) { t->GetTextInstance().SetMultiLine(v != 0); }>)),
    WNDMGR_METHOD("SetText", (WithString<CTextLine, [](CTextLine* t, const char* text) { t->SetText(text); }>)),
    WNDMGR_METHOD("SetFontName", (WithString<CTextLine, [](CTextLine* t, const char* name) { t->SetFontName(name); }>)),
    WNDMGR_METHOD("SetFontColor", wndMgrSetFontColor),
    WNDMGR_METHOD("SetLimitWidth",
                  (WithFloat<CTextLine, [](CTextLine* t, float width) { t->GetTextInstance().SetLimitWidth(width); }>)),
    WNDMGR_METHOD("GetText", (StringOf<CTextLine, [](CTextLine* t) { return t->GetTextInstance().GetValue(); }>)),
    WNDMGR_METHOD("GetTextSize", wndMgrGetTextSize),
    WNDMGR_METHOD("ShowCursor", (On<CTextLine, [](CTextLine* t) { t->GetTextInstance().ShowCursor(); }>)),
    WNDMGR_METHOD("HideCursor", (On<CTextLine, [](CTextLine* t) { t->GetTextInstance().HideCursor(); }>)),
    WNDMGR_METHOD("GetCursorPosition", (IntOf<CTextLine, [](CTextLine* t) -> long { return t->GetCursorPosition(); }>)),
    WNDMGR_METHOD("SetNumber", (WithString<CNumberLine, [](CNumberLine* n, const char* text) { n->SetNumber(text); }>)),
    WNDMGR_METHOD("SetNumberHorizontalAlignCenter",
                  (On<CNumberLine, [](CNumberLine* n) { n->SetHorizontalAlign(CWindow::HORIZONTAL_ALIGN_CENTER); }>)),
    WNDMGR_METHOD("SetNumberHorizontalAlignRight",
                  (On<CNumberLine, [](CNumberLine* n) { n->SetHorizontalAlign(CWindow::HORIZONTAL_ALIGN_RIGHT); }>)),
    WNDMGR_METHOD("SetPath", (WithString<CNumberLine, [](CNumberLine* n, const char* path) { n->SetPath(path); }>)),
    WNDMGR_METHOD("MarkBox_SetImage", Nothing),
    WNDMGR_METHOD("MarkBox_SetImageFilename",
                  (WithString<CMarkBox, [](CMarkBox* m, const char* file) { m->SetImageFileName(file); }>)),
    WNDMGR_METHOD("MarkBox_Load", Nothing),
    WNDMGR_METHOD("MarkBox_SetIndex",
                  (WithInt<CMarkBox, [](CMarkBox* m, int index) { m->SetIndex(static_cast<unsigned>(index)); }>)),
    WNDMGR_METHOD("MarkBox_SetScale", (WithFloat<CMarkBox, [](CMarkBox* m, float scale) { m->SetScale(scale); }>)),
    WNDMGR_METHOD("MarkBox_SetDiffuseColor", (WithFloat4<CMarkBox, [](CMarkBox* m, float r, float g, float b,
                                                                      float a) { m->SetDiffuseColor(r, g, b, a); }>)),
    WNDMGR_METHOD("LoadImage", wndMgrLoadImage),
    WNDMGR_METHOD("SetDiffuseColor", (WithFloat4<CImageBox, [](CImageBox* i, float r, float g, float b,
                                                               float a) { i->SetDiffuseColor(r, g, b, a); }>)),
    WNDMGR_METHOD("GetWidth", (IntOf<CImageBox, [](CImageBox* i) -> long { return i->GetImageWidth(); }>)),
    WNDMGR_METHOD("GetHeight", (IntOf<CImageBox, [](CImageBox* i) -> long { return i->GetImageHeight(); }>)),
    WNDMGR_METHOD("SetScale",
                  (WithFloat2<CExpandedImageBox, [](CExpandedImageBox* i, float x, float y) { i->SetScale(x, y); }>)),
    WNDMGR_METHOD("SetOrigin",
                  (WithFloat2<CExpandedImageBox, [](CExpandedImageBox* i, float x, float y) { i->SetOrigin(x, y); }>)),
    WNDMGR_METHOD("SetRotation",
                  (WithFloat<CExpandedImageBox, [](CExpandedImageBox* i, float angle) { i->SetRotation(angle); }>)),
    WNDMGR_METHOD("SetRenderingRect", wndMgrSetRenderingRect),
    WNDMGR_METHOD("SetRenderingMode",
                  (WithInt<CExpandedImageBox, [](CExpandedImageBox* i, int mode) { i->SetRenderingMode(mode); }>)),
    WNDMGR_METHOD(
        "SetDelay",
        (WithFloat<CAniImageBox,
                   [](CAniImageBox* a, float delay) { a->SetDelay(static_cast<uint8_t>(static_cast<int>(delay))); }>)),
    WNDMGR_METHOD("AppendImage",
                  (WithString<CAniImageBox, [](CAniImageBox* a, const char* file) { a->AppendImage(file); }>)),
    WNDMGR_METHOD("ResetFrame", (On<CAniImageBox, [](CAniImageBox* a) { a->ResetFrame(); }>)),
    WNDMGR_METHOD("SetUpVisual", (WithString<CButton, [](CButton* b, const char* file) { b->SetUpVisual(file); }>)),
    WNDMGR_METHOD("SetOverVisual", (WithString<CButton, [](CButton* b, const char* file) { b->SetOverVisual(file); }>)),
    WNDMGR_METHOD("SetDownVisual", (WithString<CButton, [](CButton* b, const char* file) { b->SetDownVisual(file); }>)),
    WNDMGR_METHOD("SetDisableVisual",
                  (WithString<CButton, [](CButton* b, const char* file) { b->SetDisableVisual(file); }>)),
    WNDMGR_METHOD("GetUpVisualFileName", (StringOf<CButton, [](CButton* b) { return b->GetUpVisualFileName(); }>)),
    WNDMGR_METHOD("GetOverVisualFileName", (StringOf<CButton, [](CButton* b) { return b->GetOverVisualFileName(); }>)),
    WNDMGR_METHOD("GetDownVisualFileName", (StringOf<CButton, [](CButton* b) { return b->GetDownVisualFileName(); }>)),
    WNDMGR_METHOD("Flash", (On<CButton, [](CButton* b) { b->Flash(); }>)),
    WNDMGR_METHOD("Enable", (On<CButton, [](CButton* b) { b->Enable(); }>)),
    WNDMGR_METHOD("Disable", (On<CButton, [](CButton* b) { b->Disable(); }>)),
    WNDMGR_METHOD("Down", (On<CButton, [](CButton* b) { b->Down(); }>)),
    WNDMGR_METHOD("SetUp", (On<CButton, [](CButton* b) { b->SetUp(); }>)),
    WNDMGR_METHOD("IsDown", (IntOf<CButton, [](CButton* b) -> long { return b->IsPressed(); }>)),
    WNDMGR_METHOD("SetRestrictMovementArea", wndMgrSetRestrictMovementArea),
    WNDMGR_METHOD("SetCoolTimeImageBox",
                  (WithFloat<CImageBox, [](CImageBox* i, float seconds) { i->SetCoolTimeDuration(seconds); }>)),
    WNDMGR_METHOD("SetStartCoolTimeImageBox",
                  (WithFloat<CImageBox, [](CImageBox* i, float seconds) { i->SetCoolTimeStart(seconds); }>)),
    WNDMGR_METHOD("SetOutlineFlag", wndMgrSetOutlineFlag),
    WNDMGR_METHOD("ShowOverInWindowName", wndMgrShowOverInWindowName),
    WNDMGR_METHOD("ActivateEffect", wndMgrActivateEffect),
    WNDMGR_METHOD("DeactivateEffect", SlotOp<&CSlotWindow::DeactivateEffect>),
    {nullptr, nullptr, 0, nullptr},
};

#undef WNDMGR_METHOD

}  // namespace

void initwndMgr() {
    // Py_InitModule returns a borrowed reference, so nothing is released here; a null module means
    // registration failed, and then no constants are added.
    PyObject* module = Py_InitModule("wndMgr", g_methods);
    if (!module) {
        TraceError("initwndMgr: the module cannot be created");
        return;
    }
    // Names scripts read as wndMgr constants. Slot styles and window alignments come from the C++
    // enums and follow any change there, while the text alignment and rendering mode values are
    // numbers written here and have to be kept in step with the code that receives them.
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
    // Each pair becomes a module attribute holding a Python int with that name.
    for (const auto& constant : kConstants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
