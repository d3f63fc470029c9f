#pragma once
// What every script module method uses: readers of its positional arguments and its results.
//
// A reader answers false, leaving no script error pending, when the index is past the last
// argument or the argument cannot be read as asked; the method then takes its bad-argument
// exit (usually `return SilentBadArgument();`). Numbers are read through 64 bits and
// narrowed modulo 2^32, so colours such as 0xFF000000 (a long in the scripts) arrive whole.
#include <cstdint>

#include "engine/script/PythonFwd.h"
#include "engine/script/ScriptHandle.h"

bool TupleGetInt(PyObject* args, int index, int& out);
bool TupleGetChar(PyObject* args, int index, unsigned char& out);  // low 8 bits
bool TupleGetShort(PyObject* args, int index, short& out);         // low 16 bits
bool TupleGetBool(PyObject* args, int index, bool& out);           // the number is not 0
bool TupleGetFloat(PyObject* args, int index, float& out);
// The argument itself, borrowed.
bool TupleGetObject(PyObject* args, int index, PyObject*& out);
// The character data of a byte string (unicode objects are refused); it lives as long as args.
bool TupleGetString(PyObject* args, int index, const char*& out);

// The integer of a handle argument, 0 refused; and the log line of a handle that names nothing.
bool TupleGetHandleValue(PyObject* args, int index, ScriptHandle& out);
void ReportBadHandle(ScriptHandle handle, int index, CScriptHandleTable::ELookup found);

// A handle the scripts were given (see ScriptHandle.h): false when the argument is no integer
// or is 0, and false with one log line when it names no live object of type T.
template <class T>
bool TupleGetHandle(PyObject* args, int index, T*& out) {
    ScriptHandle handle = 0;
    if (!TupleGetHandleValue(args, index, handle)) return false;
    void* object = nullptr;
    const CScriptHandleTable::ELookup found = CScriptHandleTable::Find(handle, ScriptHandleType<T>(), object);
    if (found != CScriptHandleTable::ELookup::Found) {
        ReportBadHandle(handle, index, found);
        return false;
    }
    out = static_cast<T*>(object);
    return true;
}

// A handle as the scripts receive it.
PyObject* BuildHandle(ScriptHandle handle);

// A new reference to None.
PyObject* ReturnNone();
// With a format: sets the text (printf rules, at most 512 characters) as the pending
// RuntimeError and still answers None, so the error surfaces at the script's next error check.
// With null: clears any pending script error and answers None.
PyObject* RaiseRuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Sets the text as the pending RuntimeError of the running script (engine code that fails on a
// script's behalf); nothing when the interpreter is not running.
void SetRuntimeError(const char* text);
// The two answers of module methods to arguments they cannot read, each method naming its own:
// the silent one (any pending script error cleared, None), which most methods give, and the
// bad-argument TypeError with a null result.
inline PyObject* SilentBadArgument() { return RaiseRuntimeError(nullptr); }
PyObject* ReportBadArgument();
