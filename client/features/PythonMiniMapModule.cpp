// The script module "miniMap". A missing or unreadable argument, or no mini map, answers None
// (clearing any pending script error). Script floats become integers through 64 bits, so huge or
// odd values saturate instead of being undefined.
#include "client/features/PythonMiniMapModule.h"

#include <Python.h>

#include <cmath>
#include <cstdint>

#include "client/features/PythonMiniMap.h"
#include "client/player/TruncateToInt64.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

namespace {

// May return null; every entry below checks it and answers None.
CPythonMiniMap* MiniMap() { return CSingleton<CPythonMiniMap>::InstancePtr(); }

// Positions answer in hundreds of units, the fraction dropped.
long Hundreds(float value) { return static_cast<long>(FloorToInt64(value) / 100); }

// No arguments: the operation runs on the mini map.
template <class Operation>
PyObject* WithMiniMap(Operation operation) {
    // Script arguments are ignored; only the mini map's presence is checked.
    CPythonMiniMap* miniMap = MiniMap();
    if (!miniMap) return SilentBadArgument();
    operation(*miniMap);
    return ReturnNone();
}

// Two float arguments.
template <class Operation>
PyObject* WithPoint(PyObject* args, Operation operation) {
    float x = 0.0f, y = 0.0f;
    CPythonMiniMap* miniMap = MiniMap();
    // Arguments are read before the mini map is checked; the operation builds its own return
    // value, so queries can return tuples.
    if (!TupleGetFloat(args, 0, x) || !TupleGetFloat(args, 1, y) || !miniMap) return SilentBadArgument();
    return operation(*miniMap, x, y);
}

// One float; ScaleUp and ScaleDown take none.
PyObject* miniMapSetScale(PyObject*, PyObject* args) {
    float scale = 0.0f;
    CPythonMiniMap* miniMap = MiniMap();
    if (!TupleGetFloat(args, 0, scale) || !miniMap) return SilentBadArgument();
    miniMap->SetScale(scale);
    return ReturnNone();
}

PyObject* miniMapScaleUp(PyObject*, PyObject*) {
    return WithMiniMap([](CPythonMiniMap& m) { m.ScaleUp(); });
}

PyObject* miniMapScaleDown(PyObject*, PyObject*) {
    return WithMiniMap([](CPythonMiniMap& m) { m.ScaleDown(); });
}

// Width and height are read in the same way as a point.
PyObject* miniMapSetMiniMapSize(PyObject*, PyObject* args) {
    return WithPoint(args, [](CPythonMiniMap& m, float w, float h) {
        m.SetMiniMapSize(w, h);
        return ReturnNone();
    });
}

PyObject* miniMapSetCenterPosition(PyObject*, PyObject* args) {
    return WithPoint(args, [](CPythonMiniMap& m, float x, float y) {
        m.SetCenterPosition(x, y);
        return ReturnNone();
    });
}

PyObject* miniMapDestroy(PyObject*, PyObject*) {
    return WithMiniMap([](CPythonMiniMap& m) { m.Destroy(); });
}

PyObject* miniMapCreate(PyObject*, PyObject*) {
    return WithMiniMap([](CPythonMiniMap& m) { m.Create(); });
}

PyObject* miniMapUpdate(PyObject*, PyObject* args) {
    return WithPoint(args, [](CPythonMiniMap& m, float x, float y) {
        m.Update(x, y);
        return ReturnNone();
    });
}

PyObject* miniMapRender(PyObject*, PyObject* args) {
    return WithPoint(args, [](CPythonMiniMap& m, float x, float y) {
        m.Render(x, y);
        return ReturnNone();
    });
}

PyObject* miniMapShow(PyObject*, PyObject*) {
    return WithMiniMap([](CPythonMiniMap& m) { m.Show(); });
}

PyObject* miniMapHide(PyObject*, PyObject*) {
    return WithMiniMap([](CPythonMiniMap& m) { m.Hide(); });
}

// Answers 1 or 0 as a small integer.
PyObject* miniMapIsShow(PyObject*, PyObject*) {
    CPythonMiniMap* miniMap = MiniMap();
    if (!miniMap) return SilentBadArgument();
    return Py_BuildValue("b", miniMap->CanShow() ? 1 : 0);
}

// A miss answers (0, "", 0, 0, 0); a hit answers (1, name, x, y, colour), with positions in
// hundreds.
PyObject* miniMapGetInfo(PyObject*, PyObject* args) {
    return WithPoint(args, [](CPythonMiniMap& m, float x, float y) {
        CPythonMiniMap::SInfo info;
        if (!m.GetMiniMapInfo(x, y, &info)) return Py_BuildValue("(isiik)", 0, "", 0, 0, 0ul);
        // x 12345.7 floors to 12345 and becomes 123; -150.5 floors to -151 and, because integer
        // division truncates toward zero, becomes -1.
        return Py_BuildValue("(isllk)", 1, info.name.c_str(), Hundreds(info.x), Hundreds(info.y),
                             static_cast<unsigned long>(info.color));
    });
}

// A failed load is only logged; the script still gets None.
PyObject* miniMapLoadAtlas(PyObject*, PyObject*) {
    return WithMiniMap([](CPythonMiniMap& m) {
        if (!m.LoadAtlas()) TraceError("CPythonMiniMap::Instance().LoadAtlas() Failed");
    });
}

PyObject* miniMapUpdateAtlas(PyObject*, PyObject*) {
    return WithMiniMap([](CPythonMiniMap& m) { m.UpdateAtlas(); });
}

PyObject* miniMapRenderAtlas(PyObject*, PyObject* args) {
    return WithPoint(args, [](CPythonMiniMap& m, float x, float y) {
        m.RenderAtlas(x, y);
        return ReturnNone();
    });
}

PyObject* miniMapShowAtlas(PyObject*, PyObject*) {
    return WithMiniMap([](CPythonMiniMap& m) { m.ShowAtlas(); });
}

PyObject* miniMapHideAtlas(PyObject*, PyObject*) {
    return WithMiniMap([](CPythonMiniMap& m) { m.HideAtlas(); });
}

PyObject* miniMapIsShowAtlas(PyObject*, PyObject*) {
    CPythonMiniMap* miniMap = MiniMap();
    if (!miniMap) return SilentBadArgument();
    return Py_BuildValue("b", miniMap->CanShowAtlas() ? 1 : 0);
}

PyObject* miniMapIsAtlas(PyObject*, PyObject*) {
    CPythonMiniMap* miniMap = MiniMap();
    if (!miniMap) return SilentBadArgument();
    return Py_BuildValue("b", miniMap->IsAtlas() ? 1 : 0);
}

// Like GetInfo, but with the guild ID as a sixth item; a miss answers six zeros and an empty name.
PyObject* miniMapGetAtlasInfo(PyObject*, PyObject* args) {
    return WithPoint(args, [](CPythonMiniMap& m, float x, float y) {
        CPythonMiniMap::SInfo info;
        if (!m.GetAtlasInfo(x, y, &info)) return Py_BuildValue("(isiiki)", 0, "", 0, 0, 0ul, 0);
        return Py_BuildValue("(isllkk)", 1, info.name.c_str(), Hundreds(info.x), Hundreds(info.y),
                             static_cast<unsigned long>(info.color), static_cast<unsigned long>(info.guildID));
    });
}

// Always answers (ok, width, height); when ok is 0 the sizes keep their initial 0.
PyObject* miniMapGetAtlasSize(PyObject*, PyObject*) {
    CPythonMiniMap* miniMap = MiniMap();
    if (!miniMap) return SilentBadArgument();
    float width = 0.0f, height = 0.0f;
    const bool ok = miniMap->GetAtlasSize(&width, &height);
    // Sizes are floored through 64 bits, so a 511.9-pixel width reports 511.
    return Py_BuildValue("(bll)", ok ? 1 : 0, static_cast<long>(FloorToInt64(width)),
                         static_cast<long>(FloorToInt64(height)));
}

// Arguments are (id, x, y, name). The int ID becomes uint32, so -1 becomes 4294967295. The point
// is always added as TYPE_WAYPOINT with 0 as the last argument.
PyObject* miniMapAddWayPoint(PyObject*, PyObject* args) {
    int id = 0;
    float x = 0.0f, y = 0.0f;
    const char* name = nullptr;
    CPythonMiniMap* miniMap = MiniMap();
    if (!TupleGetInt(args, 0, id) || !TupleGetFloat(args, 1, x) || !TupleGetFloat(args, 2, y) ||
        !TupleGetString(args, 3, name) || !miniMap)
        return SilentBadArgument();
    miniMap->AddWayPoint(CPythonMiniMap::TYPE_WAYPOINT, static_cast<uint32_t>(id), x, y, name, 0);
    return ReturnNone();
}

// The ID is converted exactly as in AddWayPoint, so the same script value removes the point it
// added.
PyObject* miniMapRemoveWayPoint(PyObject*, PyObject* args) {
    int id = 0;
    CPythonMiniMap* miniMap = MiniMap();
    if (!TupleGetInt(args, 0, id) || !miniMap) return SilentBadArgument();
    miniMap->RemoveWayPoint(static_cast<uint32_t>(id));
    return ReturnNone();
}

// The object given here is the window OpenAtlasWindow and SetAtlasCenterPosition call into.
PyObject* miniMapRegisterAtlasWindow(PyObject*, PyObject* args) {
    PyObject* window = nullptr;
    CPythonMiniMap* miniMap = MiniMap();
    if (!TupleGetObject(args, 0, window) || !miniMap) return SilentBadArgument();
    miniMap->RegisterAtlasWindow(window);
    return ReturnNone();
}

PyObject* miniMapUnregisterAtlasWindow(PyObject*, PyObject*) {
    return WithMiniMap([](CPythonMiniMap& m) { m.UnregisterAtlasWindow(); });
}

// Floats are truncated toward zero through 64 bits and then narrowed to uint32. The ID is handed
// back reinterpreted as int32, so 0xFFFFFFFF reaches the script as -1.
PyObject* miniMapGetGuildAreaID(PyObject*, PyObject* args) {
    return WithPoint(args, [](CPythonMiniMap& m, float x, float y) {
        const uint32_t id =
            m.GetGuildAreaID(static_cast<uint32_t>(TruncateToInt64(x)), static_cast<uint32_t>(TruncateToInt64(y)));
        return PyInt_FromLong(static_cast<int32_t>(id));
    });
}

// Every entry is declared with positional arguments, even those that ignore them; the all-null
// entry ends the table for the interpreter.
PyMethodDef g_methods[] = {
    {"SetScale", miniMapSetScale, METH_VARARGS, nullptr},
    {"ScaleUp", miniMapScaleUp, METH_VARARGS, nullptr},
    {"ScaleDown", miniMapScaleDown, METH_VARARGS, nullptr},
    {"SetMiniMapSize", miniMapSetMiniMapSize, METH_VARARGS, nullptr},
    {"SetCenterPosition", miniMapSetCenterPosition, METH_VARARGS, nullptr},
    {"Destroy", miniMapDestroy, METH_VARARGS, nullptr},
    {"Create", miniMapCreate, METH_VARARGS, nullptr},
    {"Update", miniMapUpdate, METH_VARARGS, nullptr},
    {"Render", miniMapRender, METH_VARARGS, nullptr},
    {"Show", miniMapShow, METH_VARARGS, nullptr},
    {"Hide", miniMapHide, METH_VARARGS, nullptr},
    {"isShow", miniMapIsShow, METH_VARARGS, nullptr},
    {"GetInfo", miniMapGetInfo, METH_VARARGS, nullptr},
    {"LoadAtlas", miniMapLoadAtlas, METH_VARARGS, nullptr},
    {"UpdateAtlas", miniMapUpdateAtlas, METH_VARARGS, nullptr},
    {"RenderAtlas", miniMapRenderAtlas, METH_VARARGS, nullptr},
    {"ShowAtlas", miniMapShowAtlas, METH_VARARGS, nullptr},
    {"HideAtlas", miniMapHideAtlas, METH_VARARGS, nullptr},
    {"isShowAtlas", miniMapIsShowAtlas, METH_VARARGS, nullptr},
    {"IsAtlas", miniMapIsAtlas, METH_VARARGS, nullptr},
    {"GetAtlasInfo", miniMapGetAtlasInfo, METH_VARARGS, nullptr},
    {"GetAtlasSize", miniMapGetAtlasSize, METH_VARARGS, nullptr},
    {"AddWayPoint", miniMapAddWayPoint, METH_VARARGS, nullptr},
    {"RemoveWayPoint", miniMapRemoveWayPoint, METH_VARARGS, nullptr},
    {"RegisterAtlasWindow", miniMapRegisterAtlasWindow, METH_VARARGS, nullptr},
    {"UnregisterAtlasWindow", miniMapUnregisterAtlasWindow, METH_VARARGS, nullptr},
    {"GetGuildAreaID", miniMapGetGuildAreaID, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// One integer constant published on the module.
struct SConstant {
    const char* name;
    long value;
};

// Published as module attributes so scripts can compare against the mark types.
constexpr SConstant kConstants[] = {
    {"TYPE_OPC", CPythonMiniMap::TYPE_OPC},
    {"TYPE_OPCPVP", CPythonMiniMap::TYPE_OPCPVP},
    {"TYPE_OPCPVPSELF", CPythonMiniMap::TYPE_OPCPVPSELF},
    {"TYPE_NPC", CPythonMiniMap::TYPE_NPC},
    {"TYPE_MONSTER", CPythonMiniMap::TYPE_MONSTER},
    {"TYPE_WARP", CPythonMiniMap::TYPE_WARP},
    {"TYPE_WAYPOINT", CPythonMiniMap::TYPE_WAYPOINT},
    {"TYPE_PARTY", CPythonMiniMap::TYPE_PARTY},
    {"TYPE_EMPIRE", CPythonMiniMap::TYPE_EMPIRE},
};

}  // namespace

// Creates the module and then adds the constants; if creation fails, only an error is logged.
void initminiMap() {
    PyObject* module = Py_InitModule("miniMap", g_methods);
    if (!module) {
        TraceError("initminiMap: the module cannot be created");
        return;
    }
    for (const SConstant& constant : kConstants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
