// The script module "messenger". A missing or unreadable argument, or no messenger, answers None
// (clearing any pending script error).
#include "client/features/PythonMessengerModule.h"

#include <Python.h>

#include "client/features/PythonMessenger.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

// SilentBadArgument answers a failed string read or a missing messenger singleton. Removing a
// friend this way tells the handler nothing.
PyObject* messengerRemoveFriend(PyObject*, PyObject* args) {
    const char* name = nullptr;
    CPythonMessenger* messenger = CPythonMessenger::InstancePtr();
    if (!TupleGetString(args, 0, name) || !messenger) return SilentBadArgument();
    messenger->RemoveFriend(name);
    return ReturnNone();
}

PyObject* messengerIsFriendByName(PyObject*, PyObject* args) {
    const char* name = nullptr;
    CPythonMessenger* messenger = CPythonMessenger::InstancePtr();
    if (!TupleGetString(args, 0, name) || !messenger) return SilentBadArgument();
    // Answers a Python int, 1 or 0, rather than a bool.
    return PyInt_FromLong(messenger->IsFriendByName(name) ? 1 : 0);
}

// Destroy and RefreshGuildMember ignore their arguments, though METH_VARARGS still passes a tuple.
PyObject* messengerDestroy(PyObject*, PyObject*) {
    CPythonMessenger* messenger = CPythonMessenger::InstancePtr();
    if (!messenger) return SilentBadArgument();
    messenger->Destroy();
    return ReturnNone();
}

PyObject* messengerRefreshGuildMember(PyObject*, PyObject*) {
    CPythonMessenger* messenger = CPythonMessenger::InstancePtr();
    if (!messenger) return SilentBadArgument();
    messenger->RefreshGuildMember();
    return ReturnNone();
}

PyObject* messengerSetMessengerHandler(PyObject*, PyObject* args) {
    PyObject* handler = nullptr;
    CPythonMessenger* messenger = CPythonMessenger::InstancePtr();
    if (!TupleGetObject(args, 0, handler) || !messenger) return SilentBadArgument();
    // The messenger does not keep the handler alive, so the script must hold its own reference for
    // as long as the handler should be called.
    messenger->SetMessengerHandler(handler);
    return ReturnNone();
}

// The all-null last entry ends the table for Py_InitModule; the docstrings are null.
PyMethodDef g_methods[] = {
    {"RemoveFriend", messengerRemoveFriend, METH_VARARGS, nullptr},
    {"IsFriendByName", messengerIsFriendByName, METH_VARARGS, nullptr},
    {"Destroy", messengerDestroy, METH_VARARGS, nullptr},
    {"RefreshGuildMember", messengerRefreshGuildMember, METH_VARARGS, nullptr},
    {"SetMessengerHandler", messengerSetMessengerHandler, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initmessenger() {
    // A failure only writes a trace; no exception is raised here.
    if (!Py_InitModule("messenger", g_methods)) TraceError("initmessenger: the module cannot be created");
}
