#include "engine/script/ScriptObject.h"

#include <Python.h>

#include <string>
#include <unordered_map>
#include <utility>

#include "engine/base/Log.h"

namespace {

void Release(PyObject*& object) {
    if (object && Py_IsInitialized()) Py_DECREF(object);
    object = nullptr;
}

// The class of an old-style instance, else the type's name.
std::string ClassName(PyObject* object) {
    if (PyInstance_Check(object)) {
        PyObject* name = reinterpret_cast<PyInstanceObject*>(object)->in_class->cl_name;
        if (name && PyString_Check(name)) return PyString_AS_STRING(name);
    }
    return Py_TYPE(object)->tp_name;
}

// The class names of the weakly held handlers whose object has not been reported gone yet: a
// handler whose object the scripts dropped writes one log line, at the first call it skips.
// Never destroyed, as handlers of static objects may still reset at exit.
std::unordered_map<const CScriptHandlerObject*, std::string>& UnreportedClassNames() {
    static auto* names = new std::unordered_map<const CScriptHandlerObject*, std::string>;
    return *names;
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
    if (m_reference) {
        UnreportedClassNames()[this] = ClassName(object);
        return;
    }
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
    if (object != Py_None) return object;
    auto& names = UnreportedClassNames();
    const auto unreported = names.find(this);
    if (unreported != names.end()) {
        TraceError("CScriptHandlerObject::Get: the script object is gone; its calls are skipped [%s]",
                   unreported->second.c_str());
        names.erase(unreported);
    }
    return nullptr;
}

void CScriptHandlerObject::Reset() {
    UnreportedClassNames().erase(this);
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
