#pragma once
// Python's object type, named without pulling in Python.h (which stays in .cpp files).
struct _object;
using PyObject = _object;
