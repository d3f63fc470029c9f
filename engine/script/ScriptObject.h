#pragma once
// One strong reference to a script object kept by the engine (a handler the scripts hand
// over), so the object lives as long as the engine may call it. Dropping the reference after
// the interpreter has ended does nothing: the object went with the interpreter.
#include "engine/script/PythonFwd.h"

class CScriptObject {
public:
    CScriptObject() = default;
    ~CScriptObject() { Reset(); }
    CScriptObject(const CScriptObject&) = delete;
    CScriptObject& operator=(const CScriptObject&) = delete;

    // Takes a new reference to the object (null holds nothing) and drops the one held before.
    void Set(PyObject* object);
    void Reset() { Set(nullptr); }
    // Borrowed; null when nothing is held.
    PyObject* Get() const { return m_object; }

private:
    PyObject* m_object = nullptr;
};
