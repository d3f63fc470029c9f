#include <Python.h>

#include "engine/script/ScriptObject.h"

void CScriptObject::Set(PyObject* object) {
    PyObject* const previous = m_object;
    m_object = object;
    if (!Py_IsInitialized()) {
        m_object = nullptr;
        return;
    }
    Py_XINCREF(object);
    Py_XDECREF(previous);
}
