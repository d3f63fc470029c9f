#include "client/app/EventManagerModule.h"

#include <Python.h>

#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"
#include "world/actor/GameEventManager.h"

// A bad argument answers None and changes nothing; so does a call while no game event manager
// exists.
namespace {

PyObject* eventMgrUpdate(PyObject*, PyObject* args) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    CGameEventManager* events = CGameEventManager::InstancePtr();
    if (!events || !TupleGetFloat(args, 0, x) || !TupleGetFloat(args, 1, y) || !TupleGetFloat(args, 2, z))
        return SilentBadArgument();
    events->SetCenterPosition(x, y, z);
    events->Update();
    return ReturnNone();
}

PyMethodDef g_methods[] = {
    {"Update", eventMgrUpdate, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initeventMgr() {
    if (!Py_InitModule("eventMgr", g_methods)) TraceError("initeventMgr: the module cannot be created");
}
