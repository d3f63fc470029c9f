#pragma once
// Script objects as code outside the script host holds them: opaque pointers to store, compare
// with null and hand back to engine/script, never to look into. Underneath each is the
// interpreter's object, whose type stays incomplete everywhere but in engine/script and the
// files that define script modules (which name it PyObject, see PythonFwd.h).
struct _object;

// The object whose same-named methods handle an engine object's events.
using ScriptHandler = _object*;
// A value handed to or got from a script call: an argument tuple, a method name, a result.
using ScriptValue = _object*;
