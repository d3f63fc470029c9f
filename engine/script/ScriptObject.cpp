#include "engine/script/ScriptObject.h"

#include <Python.h>

#include <utility>

namespace {

void Release(PyObject*& object) {
    if (object && Py_IsInitialized()) Py_DECREF(object);
    object = nullptr;
}

}  // namespace

CScriptObject::~CScriptObject() { Reset(); }

CScriptObject::CScriptObject(CScriptObject&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

CScriptObject& CScriptObject::operator=(CScriptObject&& other) noexcept {
    if (this != &other) {
        Reset();
        m_object = std::exchange(other.m_object, nullptr);
    }
    return *this;
}

PyObject* CScriptObject::NewReference() const {
    Py_XINCREF(m_object);
    return m_object;
}

void CScriptObject::Reset() { Release(m_object); }

void CScriptHandlerObject::Set(PyObject* object) {
    Reset();
    if (!object || object == Py_None) return;
    m_reference = PyWeakref_NewRef(object, nullptr);
    if (m_reference) return;
    // Not weakly referable (a list, a number, ...): such objects have no finaliser that could
    // rely on being dropped, so holding them is harmless.
    PyErr_Clear();
    Py_INCREF(object);
    m_reference = object;
    m_owned = true;
}

PyObject* CScriptHandlerObject::Get() const {
    if (!m_reference) return nullptr;
    if (m_owned) return m_reference;
    PyObject* object = PyWeakref_GET_OBJECT(m_reference);
    return object == Py_None ? nullptr : object;
}

void CScriptHandlerObject::Reset() {
    Release(m_reference);
    m_owned = false;
}

PyObject* BuildEmptyArgs() { return Py_IsInitialized() ? PyTuple_New(0) : nullptr; }

PyObject* BuildIntArgs(int a) { return Py_IsInitialized() ? Py_BuildValue("(i)", a) : nullptr; }

PyObject* BuildIntArgs(int a, int b) { return Py_IsInitialized() ? Py_BuildValue("(ii)", a, b) : nullptr; }

PyObject* BuildFloatArgs(float a) {
    return Py_IsInitialized() ? Py_BuildValue("(f)", static_cast<double>(a)) : nullptr;
}

PyObject* BuildIntFloatArgs(int a, float b) {
    return Py_IsInitialized() ? Py_BuildValue("(if)", a, static_cast<double>(b)) : nullptr;
}

PyObject* BuildArgs(std::initializer_list<ScriptArgument> arguments) {
    if (!Py_IsInitialized()) return nullptr;
    PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(arguments.size()));
    if (!tuple) return nullptr;
    Py_ssize_t index = 0;
    for (const ScriptArgument& argument : arguments) {
        PyObject* item = argument.IsText() ? PyString_FromStringAndSize(argument.Text().data(),
                                                                        static_cast<Py_ssize_t>(argument.Text().size()))
                                           : PyInt_FromLong(argument.Int());
        if (!item) {
            Py_DECREF(tuple);
            return nullptr;
        }
        PyTuple_SET_ITEM(tuple, index++, item);  // steals the item
    }
    return tuple;
}

PyObject* BuildStringArgs(const char* text) { return BuildArgs({text}); }

PyObject* BuildIntStringArgs(int a, const char* text) { return BuildArgs({a, text}); }

PyObject* BuildIntStringIntArgs(int a, const char* text, int b) { return BuildArgs({a, text, b}); }

PyObject* BuildInternedName(const char* name) { return Py_IsInitialized() ? PyString_InternFromString(name) : nullptr; }
