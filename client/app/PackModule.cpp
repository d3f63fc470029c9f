#include "client/app/PackModule.h"

#include <Python.h>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPackManager.h"
#include "engine/script/PythonArguments.h"

// Methods with a bad argument, or called while no pack manager exists, answer None.
namespace {

// Only scripts and texts are handed out whole; other data stays with the engine.
bool IsScriptReadable(const char* name) {
    std::string extension;
    GetFileExtension(name, extension);
    return EqualNoCaseASCII(extension, "py") || EqualNoCaseASCII(extension, "pyc") ||
           EqualNoCaseASCII(extension, "txt");
}

PyObject* packExist(PyObject*, PyObject* args) {
    const char* name = nullptr;
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    if (!packs || !TupleGetString(args, 0, name)) return SilentBadArgument();
    return Py_BuildValue("i", packs->IsExist(name) ? 1 : 0);
}

PyObject* packGet(PyObject*, PyObject* args) {
    const char* name = nullptr;
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    if (!packs || !TupleGetString(args, 0, name) || !IsScriptReadable(name)) return SilentBadArgument();
    CMappedFile file;
    const void* data = nullptr;
    if (!packs->Get(file, name, &data)) return SilentBadArgument();
    // With its length: files holding zero bytes come out whole.
    return PyString_FromStringAndSize(static_cast<const char*>(data), static_cast<Py_ssize_t>(file.Size()));
}

PyMethodDef g_methods[] = {
    {"Exist", packExist, METH_VARARGS, nullptr},
    {"Get", packGet, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initpack() {
    if (!Py_InitModule("pack", g_methods)) TraceError("initpack: the module cannot be created");
}
