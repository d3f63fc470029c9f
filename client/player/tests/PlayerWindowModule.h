#pragma once
// A one-method script module for the player's tests: playerwindow.SetGameWindow(window) hands a
// Python window object to the player. Give `initplayerwindow` to the test's script host.
#include <Python.h>

#include "client/player/PythonPlayer.h"

namespace playertest {

inline PyObject* PlayerWindowSetGameWindow(PyObject*, PyObject* args) {
    PyObject* window = nullptr;
    if (!PyArg_ParseTuple(args, "O", &window)) return nullptr;
    CPythonPlayer::Instance().SetGameWindow(window);
    Py_RETURN_NONE;
}

inline PyMethodDef g_playerWindowMethods[] = {
    {"SetGameWindow", PlayerWindowSetGameWindow, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

inline void initplayerwindow() { Py_InitModule("playerwindow", g_playerWindowMethods); }

}  // namespace playertest
