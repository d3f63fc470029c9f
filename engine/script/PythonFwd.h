#pragma once
// Python's object type, named without pulling in Python.h (which stays in .cpp files), for
// engine/script and the files that define script modules. Everything else holds script objects
// as ScriptHandler and ScriptValue, the same pointers under opaque names.
#include "engine/script/ScriptHandler.h"

using PyObject = _object;
