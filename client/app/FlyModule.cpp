/*
 * Exposes the projectile manager's per-frame update and render to scripts as the two functions of
 * one module.
 */
#include "client/app/FlyModule.h"

#include <Python.h>

#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"
#include "world/actor/FlyingManager.h"

// Called while no projectile manager exists, the methods do nothing.
namespace {

// Both functions ignore their arguments and answer None, whether or not the manager exists.
PyObject* flyUpdate(PyObject*, PyObject*) {
    if (CFlyingManager* flying = CFlyingManager::InstancePtr()) flying->Update();
    return ReturnNone();
}

PyObject* flyRender(PyObject*, PyObject*) {
    if (CFlyingManager* flying = CFlyingManager::InstancePtr()) flying->Render();
    return ReturnNone();
}

PyMethodDef g_methods[] = {
    {"Update", flyUpdate, METH_VARARGS, nullptr},
    {"Render", flyRender, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initfly() {
    // A failed module creation is only logged; nothing is retried.
    if (!Py_InitModule("fly", g_methods)) TraceError("initfly: the module cannot be created");
}
