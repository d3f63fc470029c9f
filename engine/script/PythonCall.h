#pragma once
// Calls of script object methods by name (window events, network phase handlers, ...).
//
// Each consumes the reference to args (a tuple, or null for no arguments) whether or not the
// call happens. A null object, a missing method or an attribute that cannot be called is
// skipped silently (false). A method that raises prints its traceback to the error stream,
// counts as not handled (false) and leaves no error pending.
#include "engine/script/PythonFwd.h"

// On success the result is a new reference for the caller.
bool CallObjectMethod(PyObject* object, const char* methodName, PyObject* args, PyObject*& result);
// The same with the name given as a string object (an interned name for per-frame events).
bool CallObjectMethodByNameObject(PyObject* object, PyObject* methodName, PyObject* args, PyObject*& result);

bool RunObjectMethod(PyObject* object, const char* methodName, PyObject* args);
bool RunObjectMethodByNameObject(PyObject* object, PyObject* methodName, PyObject* args);
// True only when the method ran and returned a number; out is that number narrowed to 32 bits.
bool RunObjectMethodInt(PyObject* object, const char* methodName, PyObject* args, int& out);
// True when the method ran; out is false only for a number equal to 0 (None gives true).
bool RunObjectMethodBool(PyObject* object, const char* methodName, PyObject* args, bool& out);
