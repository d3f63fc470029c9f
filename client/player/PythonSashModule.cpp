// The script modules "sash" and "changelook". A method given too few arguments, or called
// without its manager, answers None without an error.
#include "client/player/PythonSashModule.h"

#include <Python.h>

#include <cstddef>

#include "client/base/GameSenders.h"
#include "client/player/PythonSash.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

// A name and an integer that InitModule adds to a module as a constant; the lists are built in
// initsash and initchangelook.
struct SConstant {
    const char* name;
    long value;
};

// (window type, cell) of a material; (0, 0) for an index past the last.
template <class Manager>
PyObject* GetAttachedItem(PyObject* args) {
    int index = 0;
    Manager* manager = Manager::InstancePtr();
    if (!manager || !TupleGetInt(args, 0, index)) return SilentBadArgument();
    uint8_t window = 0;
    uint16_t cell = 0;
    // A negative index is turned away before the narrowing cast, which would otherwise make -1 the
    // slot 255. Both outputs are reset on any refusal, so the answer is (0, 0) whatever the
    // manager may have written before failing.
    if (index < 0 || !manager->GetAttachedItem(static_cast<uint8_t>(index), window, cell)) {
        window = 0;
        cell = 0;
    }
    return Py_BuildValue("(ii)", static_cast<int>(window), static_cast<int>(cell));
}

// The arguments are not read; the manager's price is widened to long for the Python int.
PyObject* sashGetPrice(PyObject*, PyObject*) {
    CPythonSash* sash = CPythonSash::InstancePtr();
    if (!sash) return SilentBadArgument();
    return PyInt_FromLong(static_cast<long>(sash->GetPrice()));
}

PyObject* sashGetAttachedItem(PyObject*, PyObject* args) { return GetAttachedItem<CPythonSash>(args); }

// The three values start at 0 and come back as a tuple of three Python ints, in the order the
// manager writes them.
PyObject* sashGetResultItem(PyObject*, PyObject*) {
    CPythonSash* sash = CPythonSash::InstancePtr();
    if (!sash) return SilentBadArgument();
    uint32_t a = 0, b = 0, c = 0;
    sash->GetResultItem(a, b, c);
    return Py_BuildValue("(lll)", static_cast<long>(a), static_cast<long>(b), static_cast<long>(c));
}

PyObject* changelookGetCost(PyObject*, PyObject*) {
    CPythonChangeLook* changeLook = CPythonChangeLook::InstancePtr();
    if (!changeLook) return SilentBadArgument();
    return PyInt_FromLong(static_cast<long>(changeLook->GetCost()));
}

PyObject* changelookGetAttachedItem(PyObject*, PyObject* args) { return GetAttachedItem<CPythonChangeLook>(args); }

// The four requests of a window, sent through the game connection.
struct SRequests {
    // Pointers to IGameSenders members, so one template body serves both windows and only the
    // SRequests argument picks which packets go out.
    bool (IGameSenders::*close)();
    bool (IGameSenders::*add)(TItemCellPos, uint8_t);
    bool (IGameSenders::*remove)(uint8_t);
    bool (IGameSenders::*refine)();
};
// Namespace-scope constexpr objects, which a template can take as a reference argument; each holds
// the four senders of one window.
constexpr SRequests kSashRequests{&IGameSenders::SendSashClosePacket, &IGameSenders::SendSashAddPacket,
                                  &IGameSenders::SendSashRemovePacket, &IGameSenders::SendSashRefinePacket};
constexpr SRequests kChangeLookRequests{
    &IGameSenders::SendChangeLookClosePacket, &IGameSenders::SendChangeLookAddPacket,
    &IGameSenders::SendChangeLookRemovePacket, &IGameSenders::SendChangeLookRefinePacket};

// Without the game connection nothing is sent; the sender's result is dropped and the script gets
// None either way.
template <const SRequests& requests>
PyObject* SendCloseRequest(PyObject*, PyObject*) {
    if (IGameSenders* senders = IGameSenders::InstancePtr()) (senders->*requests.close)();
    Py_RETURN_NONE;
}

// (window type, cell, material index)
template <const SRequests& requests>
PyObject* Add(PyObject*, PyObject* args) {
    // All three integers must be present or nothing is sent. They are narrowed by truncation: a
    // cell of 70000 goes out as 4464 and a material index of 256 as 0.
    int window = 0, cell = 0, index = 0;
    IGameSenders* senders = IGameSenders::InstancePtr();
    if (!senders || !TupleGetInt(args, 0, window) || !TupleGetInt(args, 1, cell) || !TupleGetInt(args, 2, index))
        return SilentBadArgument();
    (senders->*requests.add)(TItemCellPos(static_cast<uint8_t>(window), static_cast<uint16_t>(cell)),
                             static_cast<uint8_t>(index));
    Py_RETURN_NONE;
}

// The same narrowing as Add: an index of 257 is sent as 1.
template <const SRequests& requests>
PyObject* Remove(PyObject*, PyObject* args) {
    int index = 0;
    IGameSenders* senders = IGameSenders::InstancePtr();
    if (!senders || !TupleGetInt(args, 0, index)) return SilentBadArgument();
    (senders->*requests.remove)(static_cast<uint8_t>(index));
    Py_RETURN_NONE;
}

// Only once material 1 is filled.
template <class Manager, const SRequests& requests>
PyObject* SendRefineRequest(PyObject*, PyObject*) {
    // Both the manager and the connection are needed. A window type of 0 counts as an empty slot,
    // so the refine packet goes out only when the lookup succeeds and reports a nonzero window.
    Manager* manager = Manager::InstancePtr();
    IGameSenders* senders = IGameSenders::InstancePtr();
    if (!manager || !senders) return SilentBadArgument();
    uint8_t window = 0;
    uint16_t cell = 0;
    if (manager->GetAttachedItem(1, window, cell) && window != 0) (senders->*requests.refine)();
    Py_RETURN_NONE;
}

// The shared calls have the same script names in both tables, so scripts drive either window
// alike; the all-null entry ends the table for Py_InitModule. METH_VARARGS hands each function its
// arguments as a tuple.
PyMethodDef g_sashMethods[] = {
    {"SendCloseRequest", SendCloseRequest<kSashRequests>, METH_VARARGS, nullptr},
    {"Add", Add<kSashRequests>, METH_VARARGS, nullptr},
    {"Remove", Remove<kSashRequests>, METH_VARARGS, nullptr},
    {"SendRefineRequest", SendRefineRequest<CPythonSash, kSashRequests>, METH_VARARGS, nullptr},
    {"GetPrice", sashGetPrice, METH_VARARGS, nullptr},
    {"GetAttachedItem", sashGetAttachedItem, METH_VARARGS, nullptr},
    {"GetResultItem", sashGetResultItem, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef g_changeLookMethods[] = {
    {"SendCloseRequest", SendCloseRequest<kChangeLookRequests>, METH_VARARGS, nullptr},
    {"Add", Add<kChangeLookRequests>, METH_VARARGS, nullptr},
    {"Remove", Remove<kChangeLookRequests>, METH_VARARGS, nullptr},
    {"SendRefineRequest", SendRefineRequest<CPythonChangeLook, kChangeLookRequests>, METH_VARARGS, nullptr},
    {"GetCost", changelookGetCost, METH_VARARGS, nullptr},
    {"GetAttachedItem", changelookGetAttachedItem, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// N is deduced from the constant array, so callers pass no count. If the module cannot be made the
// error is logged and no constants are added; a constant that fails to add is not reported.
template <size_t N>
void InitModule(const char* name, PyMethodDef* methods, const SConstant (&constants)[N]) {
    PyObject* module = Py_InitModule(name, methods);
    if (!module) {
        TraceError("init%s: the module cannot be created", name);
        return;
    }
    for (const SConstant& constant : constants) PyModule_AddIntConstant(module, constant.name, constant.value);
}

}  // namespace

// WINDOW_MAX_MATERIALS comes from the manager class, so the scripts' limit follows the C++ one;
// the other values are fixed here.
void initsash() {
    const SConstant constants[] = {
        {"ABSORPTION_SOCKET", 0},      {"ABSORBED_SOCKET", 1},
        {"CLEAN_ATTR_VALUE0", 7},      {"WINDOW_MAX_MATERIALS", CPythonSash::WINDOW_MAX_MATERIALS},
        {"CLEAN_ATTR_VALUE_FIELD", 0}, {"LIMIT_RANGE", 1000},
    };
    InitModule("sash", g_sashMethods, constants);
}

void initchangelook() {
    const SConstant constants[] = {
        {"CLEAN_ATTR_VALUE0", 8},
        {"WINDOW_MAX_MATERIALS", CPythonChangeLook::WINDOW_MAX_MATERIALS},
        {"CLEAN_ATTR_VALUE_FIELD", 0},
        {"LIMIT_RANGE", 1000},
    };
    InitModule("changelook", g_changeLookMethods, constants);
}
