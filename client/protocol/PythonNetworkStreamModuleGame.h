#pragma once
// Between the two files of the script module "net" (only they include this).
#include <vector>

#include "engine/script/PythonFwd.h"

struct PyMethodDef;

// The game-request methods, appended for initnet.
void AppendNetGameRequestMethods(std::vector<PyMethodDef>& methods);

// A method that reads one integer and does nothing with it.
PyObject* netReadIntOnly(PyObject* self, PyObject* args);
