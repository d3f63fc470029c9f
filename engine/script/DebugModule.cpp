/*
 * Gives the scripts a module named dbg whose methods pass a text argument to the engine's log
 * calls. Each method reads its first argument as a byte string through TupleGetString, hands it on
 * and answers None. initdbg registers the g_methods table under that name, so it needs a started
 * interpreter.
 */
#include "engine/script/DebugModule.h"

#include <Python.h>

#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"
#include "engine/script/PythonExceptionSender.h"

// Every method answers None; one whose text is missing or no string does nothing.
namespace {

PyObject* dbgLogBox(PyObject*, PyObject* args) {
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    const char* caption = nullptr;
    // The caption is an optional second argument; when it is missing or not a byte string, the box
    // is titled LOG.
    if (!TupleGetString(args, 1, caption)) caption = "LOG";
    LogBox(text, caption, nullptr);
    return ReturnNone();
}

PyObject* dbgTrace(PyObject*, PyObject* args) {
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    Trace(text);
    return ReturnNone();
}

PyObject* dbgTracen(PyObject*, PyObject* args) {
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    Tracen(text);
    return ReturnNone();
}

PyObject* dbgTraceError(PyObject*, PyObject* args) {
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    // The script text goes in as the argument of a %s format, so a percent sign in it is printed
    // as it is.
    TraceError("%s", text);
    return ReturnNone();
}

PyObject* dbgRegisterExceptionString(PyObject*, PyObject* args) {
    const char* text = nullptr;
    if (!TupleGetString(args, 0, text)) return SilentBadArgument();
    // With no sender set, the text is dropped and the method still answers None.
    if (IPythonExceptionSender* sender = GetExceptionSender()) sender->RegisterExceptionString(text);
    return ReturnNone();
}

PyMethodDef g_methods[] = {
    {"LogBox", dbgLogBox, METH_VARARGS, nullptr},
    {"Trace", dbgTrace, METH_VARARGS, nullptr},
    {"Tracen", dbgTracen, METH_VARARGS, nullptr},
    {"TraceError", dbgTraceError, METH_VARARGS, nullptr},
    {"RegisterExceptionString", dbgRegisterExceptionString, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initdbg() {
    if (!Py_InitModule("dbg", g_methods)) TraceError("initdbg: the module cannot be created");
}
