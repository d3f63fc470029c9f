// The script module "effect". An argument that cannot be read, or no effect manager, makes a
// method answer None (clearing any pending script error) without touching the manager.
#include "engine/effect/EffectModule.h"

#include <Python.h>

#include <cstddef>
#include <utility>

#include "engine/base/Log.h"
#include "engine/effect/EffectManager.h"
#include "engine/script/PythonArguments.h"

namespace {

// Filled by SetEffectModuleHooks; FillMethodTable reads it when the module is created, and the
// hooked methods read it on each call.
SEffectModuleHooks g_hooks;

PyObject* effectRegisterEffect(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    if (CEffectManager* manager = CEffectManager::InstancePtr()) manager->RegisterEffect(name, false, false);
    return ReturnNone();
}

// The new index; 0 (never an index) when no character is selected, and nothing is made then.
PyObject* effectCreateEffect(PyObject*, PyObject* args) {
    // The position is filled by the hook, which also decides whether a character is selected; the
    // new effect gets a zero rotation.
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    CEffectManager* manager = CEffectManager::InstancePtr();
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
    if (!manager || !g_hooks.selectedCharacterPosition || !g_hooks.selectedCharacterPosition(position))
        return Py_BuildValue("i", 0);
    const uint32_t index = manager->CreateEffectByName(name, position, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    return Py_BuildValue("i", static_cast<int>(index));
}

PyObject* effectDeleteEffect(PyObject*, PyObject* args) {
    int index = 0;
    // The int is cast to an unsigned index, so a negative argument becomes a large index.
    if (!TupleGetInt(args, 0, index)) return SilentBadArgument();
    if (CEffectManager* manager = CEffectManager::InstancePtr())
        manager->DestroyEffectInstance(static_cast<uint32_t>(index));
    return ReturnNone();
}

PyObject* effectSetPosition(PyObject*, PyObject* args) {
    int index = 0;
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
    if (!TupleGetInt(args, 0, index) || !TupleGetFloat(args, 1, position.x) || !TupleGetFloat(args, 2, position.y) ||
        !TupleGetFloat(args, 3, position.z))
        return SilentBadArgument();
    if (CEffectManager* manager = CEffectManager::InstancePtr()) {
        // Changes the manager's selected instance as a side effect, and the selection stays after
        // the call returns.
        manager->SelectEffectInstance(static_cast<uint32_t>(index));
        manager->SetSelectedEffectPosition(position);
    }
    return ReturnNone();
}

PyObject* effectRegisterIndexedFlyData(PyObject*, PyObject* args) {
    int index = 0;
    unsigned char type = 0;
    const char* name = nullptr;
    if (!TupleGetInt(args, 0, index) || !TupleGetChar(args, 1, type) || !TupleGetString(args, 2, name))
        return SilentBadArgument();
    // Without the hook the call does nothing, though the method is only registered when the hook
    // is set.
    if (g_hooks.registerIndexedFlyData) g_hooks.registerIndexedFlyData(static_cast<uint32_t>(index), type, name);
    return ReturnNone();
}

PyObject* effectUpdate(PyObject*, PyObject*) {
    if (CEffectManager* manager = CEffectManager::InstancePtr()) manager->Update();
    return ReturnNone();
}

PyObject* effectRender(PyObject*, PyObject*) {
    if (CEffectManager* manager = CEffectManager::InstancePtr()) manager->Render();
    return ReturnNone();
}

struct SConstant {
    const char* name;
    long value;
};

// Each entry becomes an integer constant of the module in initeffect.
constexpr SConstant kConstants[] = {
    {"INDEX_FLY_TYPE_NORMAL", 0},
    {"INDEX_FLY_TYPE_FIRE_CRACKER", 1},
    {"INDEX_FLY_TYPE_AUTO_FIRE", 2},
    {"FLY_NONE", 0},
    {"FLY_EXP", 1},
    {"FLY_HP_MEDIUM", 2},
    {"FLY_HP_BIG", 3},
    {"FLY_SP_SMALL", 4},
    {"FLY_SP_MEDIUM", 5},
    {"FLY_SP_BIG", 6},
    {"FLY_FIREWORK1", 7},
    {"FLY_FIREWORK2", 8},
    {"FLY_FIREWORK3", 9},
    {"FLY_FIREWORK4", 10},
    {"FLY_FIREWORK5", 11},
    {"FLY_FIREWORK6", 12},
    {"FLY_FIREWORK_XMAS", 13},
    {"FLY_CHAIN_LIGHTNING", 14},
    {"FLY_HP_SMALL", 15},
    {"FLY_SKILL_MUYEONG", 16},
};

// Every method and the table the module is made from: the hooked ones only with their hook.
// The table stays in place for as long as the interpreter may call into it.
constexpr size_t kMethodCount = 7;
// One slot more than the method count for the all-null entry that ends the table.
PyMethodDef g_methods[kMethodCount + 1];

// Missing hooks leave their methods out and shift later entries up; every slot after the last
// method is zeroed, so the table always ends with a null entry. With neither hook set, five
// methods are registered and slots 5 to 7 are null.
void FillMethodTable() {
    size_t count = 0;
    auto add = [&count](const char* name, PyCFunction function) {
        g_methods[count++] = {name, function, METH_VARARGS, nullptr};
    };
    add("RegisterEffect", effectRegisterEffect);
    if (g_hooks.selectedCharacterPosition) add("CreateEffect", effectCreateEffect);
    add("DeleteEffect", effectDeleteEffect);
    add("SetPosition", effectSetPosition);
    if (g_hooks.registerIndexedFlyData) add("RegisterIndexedFlyData", effectRegisterIndexedFlyData);
    add("Update", effectUpdate);
    add("Render", effectRender);
    while (count <= kMethodCount) g_methods[count++] = {nullptr, nullptr, 0, nullptr};
}

}  // namespace

// The hooks must be set before initeffect, because the method table is built from them only at
// that point.
void SetEffectModuleHooks(SEffectModuleHooks hooks) { g_hooks = std::move(hooks); }

void initeffect() {
    FillMethodTable();
    // Constants are added only after the module exists; on failure the error is logged and no
    // constants are added.
    PyObject* module = Py_InitModule("effect", g_methods);
    if (!module) {
        TraceError("initeffect: the module cannot be created");
        return;
    }
    for (const SConstant& constant : kConstants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
