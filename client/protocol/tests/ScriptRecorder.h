#pragma once
// Python recorder objects for the game stream's script callbacks: a handler and one window per
// phase window slot, each appending (owner, method, arguments...) to the list `calls`. A small
// module `nettest` hands them to the stream.
#include <Python.h>

#include <string>

#include "client/protocol/PythonNetworkStream.h"
#include "tests/support/ScriptHost.h"

namespace protocoltest {

inline PyObject* SetHandler(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    if (!PyArg_ParseTuple(args, "O", &object)) return nullptr;
    CPythonNetworkStream::Instance().SetHandler(object);
    Py_RETURN_NONE;
}

inline PyObject* SetPhaseWindow(PyObject*, PyObject* args) {
    int index = 0;
    PyObject* object = nullptr;
    if (!PyArg_ParseTuple(args, "iO", &index, &object)) return nullptr;
    CPythonNetworkStream::Instance().SetPhaseWindow(index, object);
    Py_RETURN_NONE;
}

inline PyObject* ClearPhaseWindow(PyObject*, PyObject* args) {
    int index = 0;
    PyObject* object = nullptr;
    if (!PyArg_ParseTuple(args, "iO", &index, &object)) return nullptr;
    CPythonNetworkStream::Instance().ClearPhaseWindow(index, object);
    Py_RETURN_NONE;
}

inline PyObject* SetServerCommandParserWindow(PyObject*, PyObject* args) {
    PyObject* object = nullptr;
    if (!PyArg_ParseTuple(args, "O", &object)) return nullptr;
    CPythonNetworkStream::Instance().SetServerCommandParserWindow(object);
    Py_RETURN_NONE;
}

inline PyMethodDef g_netTestMethods[] = {
    {"SetHandler", SetHandler, METH_VARARGS, nullptr},
    {"SetPhaseWindow", SetPhaseWindow, METH_VARARGS, nullptr},
    {"ClearPhaseWindow", ClearPhaseWindow, METH_VARARGS, nullptr},
    {"SetServerCommandParserWindow", SetServerCommandParserWindow, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

inline void initnettest() { Py_InitModule("nettest", g_netTestMethods); }

// Every attribute of a Recorder is a method that records its call; `answers` gives a method a
// return value. Names of the phase windows: LOGO, LOGIN, SELECT, CREATE, LOAD, GAME, EMPIRE.
inline const char* const kRecorderScript =
    "import nettest\n"
    "calls = []\n"
    "class Recorder(object):\n"
    "    def __init__(self, name, answers=None):\n"
    "        self.name = name\n"
    "        self.answers = answers or {}\n"
    "    def __getattr__(self, method):\n"
    "        if method.startswith('__'): raise AttributeError(method)\n"
    "        def record(*args):\n"
    "            calls.append((self.name, method) + args)\n"
    "            return self.answers.get(method)\n"
    "        return record\n"
    "handler = Recorder('handler')\n"
    "nettest.SetHandler(handler)\n"
    "windows = [Recorder(name) for name in ('LOGO', 'LOGIN', 'SELECT', 'CREATE', 'LOAD', 'GAME', 'EMPIRE')]\n"
    "for index, window in enumerate(windows): nettest.SetPhaseWindow(index, window)\n";

// The calls recorded since the last look, as Python shows the list.
inline std::string TakeCalls(testsupport::ScriptHost& host) {
    const std::string calls = host.Eval("calls").value_or("?");
    host.Run("del calls[:]\n");
    return calls;
}

}  // namespace protocoltest
