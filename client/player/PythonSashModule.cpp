// The script modules "sash" and "changelook". A method given too few arguments, or called
// without its manager, answers None without an error.
#include "client/player/PythonSashModule.h"

#include <Python.h>

#include <cstddef>

#include "client/player/PythonSash.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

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
    if (index < 0 || !manager->GetAttachedItem(static_cast<uint8_t>(index), window, cell)) {
        window = 0;
        cell = 0;
    }
    return Py_BuildValue("(ii)", static_cast<int>(window), static_cast<int>(cell));
}

PyObject* sashGetPrice(PyObject*, PyObject*) {
    CPythonSash* sash = CPythonSash::InstancePtr();
    if (!sash) return SilentBadArgument();
    return PyInt_FromLong(static_cast<long>(sash->GetPrice()));
}

PyObject* sashGetAttachedItem(PyObject*, PyObject* args) { return GetAttachedItem<CPythonSash>(args); }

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

// The requests SendCloseRequest, Add, Remove and SendRefineRequest (the refine one only when
// material 1 is filled) are registered with their senders:
// CPythonNetworkStream::SendSashClosePacket, SendSashAddPacket, SendSashRemovePacket,
// SendSashRefinePacket.
PyMethodDef g_sashMethods[] = {
    {"GetPrice", sashGetPrice, METH_VARARGS, nullptr},
    {"GetAttachedItem", sashGetAttachedItem, METH_VARARGS, nullptr},
    {"GetResultItem", sashGetResultItem, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The same requests with CPythonNetworkStream::SendChangeLookClosePacket,
// SendChangeLookAddPacket, SendChangeLookRemovePacket, SendChangeLookRefinePacket.
PyMethodDef g_changeLookMethods[] = {
    {"GetCost", changelookGetCost, METH_VARARGS, nullptr},
    {"GetAttachedItem", changelookGetAttachedItem, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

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
