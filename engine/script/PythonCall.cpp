/*
 * Calls a named attribute of a script object and settles its references and errors. The public
 * functions check the object and name, fetch the attribute and pass it to CallAttribute, which
 * calls it, releases the attribute and args, and routes a raised traceback through the exception
 * sender. The Run variants then drop the returned object or read it.
 */
#include "engine/script/PythonCall.h"

#include <Python.h>

#include <cstdint>

#include "engine/script/PythonExceptionSender.h"

namespace {

// Calls the attribute got (a new reference or null with an error pending); consumes args.
bool CallAttribute(PyObject* method, PyObject* args, PyObject*& result) {
    // A missing attribute leaves an AttributeError pending; clearing it lets a handler the object
    // lacks be skipped silently.
    if (!method) {
        PyErr_Clear();
        Py_XDECREF(args);
        return false;
    }
    if (!PyCallable_Check(method)) {
        Py_DECREF(method);
        Py_XDECREF(args);
        return false;
    }
    PyObject* returned = PyObject_CallObject(method, args);
    Py_DECREF(method);
    Py_XDECREF(args);
    if (returned) {
        result = returned;
        return true;
    }
    // The sender is emptied before PyErr_Print so that only text registered while this traceback
    // prints gets sent, and Send runs once printing is over; PyErr_Print also clears the error.
    IPythonExceptionSender* sender = GetExceptionSender();
    if (sender) sender->Clear();
    PyErr_Print();
    if (sender) sender->Send();
    return false;
}

}  // namespace

bool CallObjectMethod(PyObject* object, const char* methodName, PyObject* args, PyObject*& result) {
    if (!object || !methodName) {
        Py_XDECREF(args);
        return false;
    }
    return CallAttribute(PyObject_GetAttrString(object, methodName), args, result);
}

bool CallObjectMethodByNameObject(PyObject* object, PyObject* methodName, PyObject* args, PyObject*& result) {
    if (!object || !methodName) {
        Py_XDECREF(args);
        return false;
    }
    return CallAttribute(PyObject_GetAttr(object, methodName), args, result);
}

bool RunObjectMethod(PyObject* object, const char* methodName, PyObject* args) {
    PyObject* result = nullptr;
    if (!CallObjectMethod(object, methodName, args, result)) return false;
    Py_DECREF(result);
    return true;
}

bool RunObjectMethodByNameObject(PyObject* object, PyObject* methodName, PyObject* args) {
    PyObject* result = nullptr;
    if (!CallObjectMethodByNameObject(object, methodName, args, result)) return false;
    Py_DECREF(result);
    return true;
}

bool RunObjectMethodInt(PyObject* object, const char* methodName, PyObject* args, int& out) {
    PyObject* result = nullptr;
    if (!CallObjectMethod(object, methodName, args, result)) return false;
    bool read = false;
    // A result that is no number, such as None or a string, gives false and leaves out untouched.
    if (PyNumber_Check(result)) {
        const long value = PyLong_AsLong(result);
        if (value == -1 && PyErr_Occurred()) {
            PyErr_Clear();
        } else {
            out = static_cast<int>(static_cast<uint32_t>(value));
            read = true;
        }
    }
    Py_DECREF(result);
    return read;
}

bool RunObjectMethodBool(PyObject* object, const char* methodName, PyObject* args, bool& out) {
    PyObject* result = nullptr;
    if (!CallObjectMethod(object, methodName, args, result)) return false;
    // out starts true, so a result that is no number counts as true; a failed truth test (-1) is
    // cleared and also gives true.
    out = true;
    if (PyNumber_Check(result)) {
        const int truth = PyObject_IsTrue(result);
        if (truth < 0) PyErr_Clear();
        out = truth != 0;
    }
    Py_DECREF(result);
    return true;
}
