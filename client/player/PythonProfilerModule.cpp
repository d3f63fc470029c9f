/*
 * Push and Pop both go to profilerMark, which only checks that the first argument is a string and
 * gives back None. A bad argument gives SilentBadArgument's result.
 */
#include "client/player/PythonProfilerModule.h"

#include <Python.h>

#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

PyObject* profilerMark(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    return ReturnNone();
}

// The entry of nulls ends the table for Py_InitModule.
PyMethodDef g_methods[] = {
    {"Push", profilerMark, METH_VARARGS, nullptr},
    {"Pop", profilerMark, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initprofiler() {
    if (!Py_InitModule("profiler", g_methods)) TraceError("initprofiler: the module cannot be created");
}
