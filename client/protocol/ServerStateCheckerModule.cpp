// The script module "ServerStateChecker". A method given too few arguments, or called without
// the checker, answers None without an error.
#include "client/protocol/ServerStateCheckerModule.h"

#include <Python.h>

#include "client/protocol/ServerStateChecker.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

PyObject* checkerCreate(PyObject*, PyObject* args) {
    CServerStateChecker* checker = CServerStateChecker::InstancePtr();
    PyObject* handler = nullptr;
    // Fails when the checker singleton does not exist or argument 0 is missing.
    if (!checker || !TupleGetObject(args, 0, handler)) return SilentBadArgument();
    checker->Create(handler);
    Py_RETURN_NONE;
}

PyObject* checkerAddChannel(PyObject*, PyObject* args) {
    CServerStateChecker* checker = CServerStateChecker::InstancePtr();
    int channel = 0, port = 0;
    const char* host = nullptr;
    // The arguments are read in order (channel, host, port); the check stops at the first that is
    // missing or of the wrong type.
    if (!checker || !TupleGetInt(args, 0, channel) || !TupleGetString(args, 1, host) || !TupleGetInt(args, 2, port))
        return SilentBadArgument();
    // AddChannel copies host into its own string, so the script string's buffer need not outlive
    // this call.
    checker->AddChannel(channel, host, port);
    Py_RETURN_NONE;
}

PyObject* checkerRequest(PyObject*, PyObject*) {
    // No arguments are read, so any given are ignored; without a checker the call does nothing.
    if (CServerStateChecker* checker = CServerStateChecker::InstancePtr()) checker->Request();
    Py_RETURN_NONE;
}

PyObject* checkerUpdate(PyObject*, PyObject*) {
    if (CServerStateChecker* checker = CServerStateChecker::InstancePtr()) checker->Update();
    Py_RETURN_NONE;
}

PyObject* checkerInitialize(PyObject*, PyObject*) {
    if (CServerStateChecker* checker = CServerStateChecker::InstancePtr()) checker->Initialize();
    Py_RETURN_NONE;
}

// Every entry takes METH_VARARGS, so args is always a tuple, even for the methods that ignore it.
PyMethodDef g_checkerMethods[] = {
    {"Create", checkerCreate, METH_VARARGS, nullptr},         {"AddChannel", checkerAddChannel, METH_VARARGS, nullptr},
    {"Request", checkerRequest, METH_VARARGS, nullptr},       {"Update", checkerUpdate, METH_VARARGS, nullptr},
    {"Initialize", checkerInitialize, METH_VARARGS, nullptr}, {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initServerStateChecker() {
    // A failure is only logged, and the function still returns normally.
    if (!Py_InitModule("ServerStateChecker", g_checkerMethods))
        TraceError("initServerStateChecker: the module cannot be created");
}
