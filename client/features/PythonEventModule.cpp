// The script module "event". A missing or unreadable argument answers None without an error,
// except at SetInterfaceWindow, which raises the bad-argument error. Without the event manager
// every call does nothing and every query answers 0.
#include "client/features/PythonEventModule.h"

#include <Python.h>

#include "client/base/GameSenders.h"
#include "client/features/PythonEventManager.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

// Every wrapper below tests the pointer this returns before using it, so the module can be loaded
// and called while no event manager exists.
CPythonEventManager* Events() { return CPythonEventManager::InstancePtr(); }

// The methods that take an index alone and do something with it.
template <void (CPythonEventManager::*Operation)(int)>
PyObject* eventIndexOperation(PyObject*, PyObject* args) {
    // Each instantiation is bound at compile time to one manager method, so the table gets a
    // separate function per method. Only argument 0 is read, and any further arguments are
    // ignored.
    int index = 0;
    if (!TupleGetInt(args, 0, index)) return SilentBadArgument();
    if (CPythonEventManager* events = Events()) (events->*Operation)(index);
    return ReturnNone();
}

// The methods that take an index and one integer.
template <void (CPythonEventManager::*Operation)(int, int)>
PyObject* eventIndexIntOperation(PyObject*, PyObject* args) {
    int index = 0;
    int value = 0;
    // Short-circuit order means a bad index is reported before the second integer is read. Both
    // must read for the operation to run.
    if (!TupleGetInt(args, 0, index) || !TupleGetInt(args, 1, value)) return SilentBadArgument();
    if (CPythonEventManager* events = Events()) (events->*Operation)(index, value);
    return ReturnNone();
}

// The queries of an index.
template <int (CPythonEventManager::*Query)(int) const>
PyObject* eventIndexQuery(PyObject*, PyObject* args) {
    int index = 0;
    if (!TupleGetInt(args, 0, index)) return SilentBadArgument();
    const CPythonEventManager* events = Events();
    // The manager's queries also answer 0 for an index without a set, so a script cannot tell a
    // missing manager from an empty slot.
    return PyInt_FromLong(events ? (events->*Query)(index) : 0);
}

PyObject* eventRegisterEventSet(PyObject*, PyObject* args) {
    const char* fileName = nullptr;
    if (!TupleGetString(args, 0, fileName)) return SilentBadArgument();
    CPythonEventManager* events = Events();
    // -1 is also the manager's answer for a missing file or a script that does not parse, so
    // callers test a single failure value.
    return PyInt_FromLong(events ? events->RegisterEventSet(fileName) : -1);
}

PyObject* eventRegisterEventSetFromString(PyObject*, PyObject* args) {
    const char* script = nullptr;
    if (!TupleGetString(args, 0, script)) return SilentBadArgument();
    CPythonEventManager* events = Events();
    // The text is copied into a std::string up to its first NUL, so script text after an embedded
    // NUL never reaches the parser.
    return PyInt_FromLong(events ? events->RegisterEventSetFromString(script) : -1);
}

PyObject* eventInsertText(PyObject*, PyObject* args) {
    int index = 0;
    const char* text = nullptr;
    if (!TupleGetInt(args, 0, index) || !TupleGetString(args, 1, text)) return SilentBadArgument();
    // x is fixed at 0, which the manager reads as "centre the line". InsertText(i, s) therefore
    // behaves exactly like InsertTextInline(i, s, 0).
    if (CPythonEventManager* events = Events()) events->InsertText(index, text, 0);
    return ReturnNone();
}

PyObject* eventInsertTextInline(PyObject*, PyObject* args) {
    int index = 0;
    const char* text = nullptr;
    int x = 0;
    if (!TupleGetInt(args, 0, index) || !TupleGetString(args, 1, text) || !TupleGetInt(args, 2, x)) {
        return SilentBadArgument();
    }
    // A nonzero x places the line about that x instead of centring it; 0 falls back to centring.
    if (CPythonEventManager* events = Events()) events->InsertText(index, text, x);
    return ReturnNone();
}

// The scripts count y downwards; the sets place their lines upwards.
PyObject* eventUpdateEventSet(PyObject*, PyObject* args) {
    int index = 0;
    int x = 0;
    int y = 0;
    if (!TupleGetInt(args, 0, index) || !TupleGetInt(args, 1, x) || !TupleGetInt(args, 2, y)) {
        return SilentBadArgument();
    }
    // Only y is flipped. A script position of (100, 40) reaches the manager as (100, -40).
    if (CPythonEventManager* events = Events()) events->UpdateEventSet(index, x, -y);
    return ReturnNone();
}

PyObject* eventIsWait(PyObject*, PyObject* args) {
    int index = 0;
    if (!TupleGetInt(args, 0, index)) return SilentBadArgument();
    const CPythonEventManager* events = Events();
    // The bool is mapped to 1 or 0 so scripts receive a plain integer.
    return PyInt_FromLong(events && events->IsWait(index) ? 1 : 0);
}

PyObject* eventSetEventHandler(PyObject*, PyObject* args) {
    int index = 0;
    PyObject* handler = nullptr;
    if (!TupleGetInt(args, 0, index) || !TupleGetObject(args, 1, handler)) return SilentBadArgument();
    // The object is handed on as read; this wrapper does not check whether it can answer the
    // handler calls the set will make.
    if (CPythonEventManager* events = Events()) events->SetEventHandler(index, handler);
    return ReturnNone();
}

PyObject* eventSetInterfaceWindow(PyObject*, PyObject* args) {
    PyObject* window = nullptr;
    if (!TupleGetObject(args, 0, window)) return ReportBadArgument();
    // The window is shared by every set; the manager uses it for the commands that call into the
    // interface rather than into a set's handler.
    if (CPythonEventManager* events = Events()) events->SetInterfaceWindow(window);
    return ReturnNone();
}

PyObject* eventSetLeftTimeString(PyObject*, PyObject* args) {
    const char* format = nullptr;
    if (!TupleGetString(args, 0, format)) return SilentBadArgument();
    // The manager validates the format. One such as "%d sec" is kept, while one with two %d, or
    // with none, is logged and leaves the previous format in place.
    if (CPythonEventManager* events = Events()) events->SetLeftTimeString(format);
    return ReturnNone();
}

// The click goes to the server; no event set is involved.
PyObject* eventQuestButtonClick(PyObject*, PyObject* args) {
    int buttonID = 0;
    if (!TupleGetInt(args, 0, buttonID)) return SilentBadArgument();
    // A missing sender drops the click without an error. The cast reinterprets negatives, so -1 is
    // sent as 4294967295.
    if (IGameSenders* senders = IGameSenders::InstancePtr())
        senders->SendScriptButtonPacket(static_cast<uint32_t>(buttonID));
    return ReturnNone();
}

PyObject* eventDestroy(PyObject*, PyObject*) {
    // Removes every set at once; the METH_VARARGS tuple is ignored, so any arguments are accepted.
    if (CPythonEventManager* events = Events()) events->Destroy();
    return ReturnNone();
}

// The entry with a null name ends the table. Entry order has no effect on lookup.
PyMethodDef g_methods[] = {
    {"RegisterEventSet", eventRegisterEventSet, METH_VARARGS, nullptr},
    {"RegisterEventSetFromString", eventRegisterEventSetFromString, METH_VARARGS, nullptr},
    {"ClearEventSet", eventIndexOperation<&CPythonEventManager::ClearEventSet>, METH_VARARGS, nullptr},
    {"SetRestrictedCount", eventIndexIntOperation<&CPythonEventManager::SetRestrictedCount>, METH_VARARGS, nullptr},
    {"GetEventSetLocalYPosition", eventIndexQuery<&CPythonEventManager::GetEventSetLocalYPosition>, METH_VARARGS,
     nullptr},
    {"AddEventSetLocalYPosition", eventIndexIntOperation<&CPythonEventManager::AddEventSetLocalYPosition>, METH_VARARGS,
     nullptr},
    {"InsertText", eventInsertText, METH_VARARGS, nullptr},
    {"InsertTextInline", eventInsertTextInline, METH_VARARGS, nullptr},
    {"UpdateEventSet", eventUpdateEventSet, METH_VARARGS, nullptr},
    {"RenderEventSet", eventIndexOperation<&CPythonEventManager::RenderEventSet>, METH_VARARGS, nullptr},
    {"SetEventSetWidth", eventIndexIntOperation<&CPythonEventManager::SetEventSetWidth>, METH_VARARGS, nullptr},
    {"Skip", eventIndexOperation<&CPythonEventManager::Skip>, METH_VARARGS, nullptr},
    {"IsWait", eventIsWait, METH_VARARGS, nullptr},
    {"EndEventProcess", eventIndexOperation<&CPythonEventManager::EndEventProcess>, METH_VARARGS, nullptr},
    {"SelectAnswer", eventIndexIntOperation<&CPythonEventManager::SelectAnswer>, METH_VARARGS, nullptr},
    {"GetLineCount", eventIndexQuery<&CPythonEventManager::GetLineCount>, METH_VARARGS, nullptr},
    {"SetVisibleStartLine", eventIndexIntOperation<&CPythonEventManager::SetVisibleStartLine>, METH_VARARGS, nullptr},
    {"GetVisibleStartLine", eventIndexQuery<&CPythonEventManager::GetVisibleStartLine>, METH_VARARGS, nullptr},
    {"SetVisibleLineCount", eventIndexIntOperation<&CPythonEventManager::SetVisibleLineCount>, METH_VARARGS, nullptr},
    {"SetEventHandler", eventSetEventHandler, METH_VARARGS, nullptr},
    {"SetInterfaceWindow", eventSetInterfaceWindow, METH_VARARGS, nullptr},
    {"SetLeftTimeString", eventSetLeftTimeString, METH_VARARGS, nullptr},
    {"QuestButtonClick", eventQuestButtonClick, METH_VARARGS, nullptr},
    {"Destroy", eventDestroy, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// When creation fails the error is logged and none of the constants are added, so scripts then
// find neither methods nor constants.
void initevent() {
    PyObject* module = Py_InitModule("event", g_methods);
    if (!module) {
        TraceError("initevent: the module cannot be created");
        return;
    }
    // Exposes the line count a new set starts with (5), so scripts can size a dialog box to match
    // before calling SetVisibleLineCount.
    PyModule_AddIntConstant(module, "BOX_VISIBLE_LINE_COUNT", CPythonEventManager::DEFAULT_VISIBLE_LINE_COUNT);
    // The three button values are 0, 1 and 2, in EButtonType order.
    PyModule_AddIntConstant(module, "BUTTON_TYPE_NEXT", CPythonEventManager::BUTTON_TYPE_NEXT);
    PyModule_AddIntConstant(module, "BUTTON_TYPE_DONE", CPythonEventManager::BUTTON_TYPE_DONE);
    PyModule_AddIntConstant(module, "BUTTON_TYPE_CANCEL", CPythonEventManager::BUTTON_TYPE_CANCEL);
}
