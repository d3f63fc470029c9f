/*
 * Reads the positional arguments of script method calls and builds their results. Item
 * bounds-checks the tuple, and ReadLong turns an item into a 64-bit long with any conversion error
 * cleared, which the integer readers then narrow. The rest shape a method's answer: None, a handle
 * number, or a pending RuntimeError or TypeError.
 */
#include "engine/script/PythonArguments.h"

#include <Python.h>

#include <cstdarg>
#include <cstdio>

#include "engine/base/Log.h"

static_assert(sizeof(long) == 8, "numbers are read through a 64-bit long");

namespace {

PyObject* Item(PyObject* args, int index) {
    // A null or non-tuple args, a negative index, or one at or past the size all give null, which
    // every reader treats as a failed read.
    if (!args || !PyTuple_Check(args) || index < 0 || index >= PyTuple_GET_SIZE(args)) return nullptr;
    return PyTuple_GET_ITEM(args, index);
}

// The item's long conversion (ints, longs, and whatever converts itself to an int); false,
// with no error left pending, when it has none or does not fit 64 bits.
bool ReadLong(PyObject* args, int index, long& out) {
    PyObject* item = Item(args, index);
    if (!item) return false;
    const long value = PyLong_AsLong(item);
    // -1 is also a valid number, so only a pending error marks a failed conversion; clearing it
    // keeps the read silent.
    if (value == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    out = value;
    return true;
}

}  // namespace

bool TupleGetInt(PyObject* args, int index, int& out) {
    long value = 0;
    if (!ReadLong(args, index, value)) return false;
    // Through uint32_t only the low 32 bits stay: 4294967297 gives 1, and -1 stays -1.
    out = static_cast<int>(static_cast<uint32_t>(value));
    return true;
}

bool TupleGetChar(PyObject* args, int index, unsigned char& out) {
    int value = 0;
    if (!TupleGetInt(args, index, value)) return false;
    out = static_cast<unsigned char>(value);
    return true;
}

bool TupleGetShort(PyObject* args, int index, short& out) {
    int value = 0;
    if (!TupleGetInt(args, index, value)) return false;
    // Low 16 bits of the int: 70000 gives 4464.
    out = static_cast<short>(static_cast<uint16_t>(value));
    return true;
}

bool TupleGetBool(PyObject* args, int index, bool& out) {
    long value = 0;
    if (!ReadLong(args, index, value)) return false;
    // Any nonzero number is true, including -1 and 256.
    out = value != 0;
    return true;
}

bool TupleGetFloat(PyObject* args, int index, float& out) {
    PyObject* item = Item(args, index);
    if (!item) return false;
    const double value = PyFloat_AsDouble(item);
    if (value == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

bool TupleGetObject(PyObject* args, int index, PyObject*& out) {
    PyObject* item = Item(args, index);
    if (!item) return false;
    out = item;
    return true;
}

bool TupleGetString(PyObject* args, int index, const char*& out) {
    PyObject* item = Item(args, index);
    if (!item || !PyString_Check(item)) return false;
    out = PyString_AS_STRING(item);
    return true;
}

bool TupleGetHandleValue(PyObject* args, int index, ScriptHandle& out) {
    long value = 0;
    // Only zero is refused here; a negative value passes, and a later Find answers Unknown for it.
    if (!ReadLong(args, index, value) || value == 0) return false;
    out = value;
    return true;
}

void ReportBadHandle(ScriptHandle handle, int index, CScriptHandleTable::ELookup found) {
    const char* what = found == CScriptHandleTable::ELookup::Removed     ? "names an object that is gone"
                       : found == CScriptHandleTable::ELookup::WrongType ? "names another kind of object"
                                                                         : "was never given out";
    // For example, a removed handle 7 as the first argument logs: handle 7 names an object that is
    // gone [argument 0].
    TraceError("TupleGetHandle: handle %lld %s [argument %d]", static_cast<long long>(handle), what, index);
}

PyObject* BuildHandle(ScriptHandle handle) { return PyLong_FromLongLong(handle); }

PyObject* ReturnNone() { Py_RETURN_NONE; }

PyObject* RaiseRuntimeError(const char* format, ...) {
    if (!format) {
        PyErr_Clear();
        Py_RETURN_NONE;
    }
    // One byte past 512 holds the terminator; vsnprintf cuts longer text to 512 characters.
    char text[512 + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    PyErr_SetString(PyExc_RuntimeError, text);
    Py_RETURN_NONE;
}

void SetRuntimeError(const char* text) {
    if (Py_IsInitialized()) PyErr_SetString(PyExc_RuntimeError, text ? text : "");
}

PyObject* ReportBadArgument() {
    // PyErr_BadArgument sets a TypeError; the null return makes the interpreter raise it in the
    // calling script.
    PyErr_BadArgument();
    return nullptr;
}
