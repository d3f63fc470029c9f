/*
 * Exposes the map manager to scripts as the Python module "background". Each handler reads its
 * arguments from the tuple, fetches the background singleton and passes the call on, turning the
 * result into a Python value. When no background exists, setters do nothing and getters answer
 * fixed fallbacks such as an empty name, zero or the mapless far clip. Part numbers and the splat
 * limit are range-checked here and raise RuntimeError. initbackground registers the method table
 * and the integer constants that mirror the class's enums.
 */
#include "client/character/PythonBackgroundModule.h"

#include <Python.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/base/PythonSystem.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"

// A method with missing or mistyped arguments raises the bad-argument TypeError and does
// nothing; one called while no background exists answers None.
namespace {

using Background = CPythonBackground;

// Looked up on every call instead of being cached, so each handler follows the background's
// lifetime; every caller tests the result for null before use.
Background* Get() { return Background::InstancePtr(); }

// Narrows to a Python int; bool results such as IsSoftwareTiling or IsVisiblePart arrive as 0 or
// 1.
PyObject* BuildInt(int64_t value) { return Py_BuildValue("i", static_cast<int>(value)); }

// Methods without arguments that run one step of the background (or of its map manager).
template <auto Step>
PyObject* RunStep(PyObject*, PyObject*) {
    // Step is a pointer to a member function without arguments, called through ->*; the table has
    // one instance of this template per member it names, and any result of the step is discarded.
    if (Background* background = Get()) (background->*Step)();
    return ReturnNone();
}

// Methods with one int argument handed on.
template <auto Set>
PyObject* SetInt(PyObject*, PyObject* args) {
    int value = 0;
    if (!TupleGetInt(args, 0, value)) return ReportBadArgument();
    // The Python int is handed on unchanged, so a range check, such as SelectViewDistanceNum's
    // 0..4 test, happens inside the member and never raises here.
    if (Background* background = Get()) (background->*Set)(value);
    return ReturnNone();
}

PyObject* backgroundIsSoftwareTiling(PyObject*, PyObject*) {
    Background* background = Get();
    // Answers 0 when no background exists, the same as when tiling is off.
    return BuildInt(background && background->IsSoftwareTilingEnabled());
}

PyObject* backgroundEnableSoftwareTiling(PyObject*, PyObject* args) {
    int on = 0;
    if (!TupleGetInt(args, 0, on)) return ReportBadArgument();
    // Two independent steps: the map's tiling and the system setting are each updated if their
    // singleton exists, so the setting still changes without a background.
    if (Background* background = Get()) background->EnableSoftwareTiling(on != 0);
    if (CPythonSystem* system = CPythonSystem::InstancePtr()) system->SetSoftwareTiling(on != 0);
    return ReturnNone();
}

PyObject* backgroundEnableSnow(PyObject*, PyObject* args) {
    int on = 0;
    if (!TupleGetInt(args, 0, on)) return ReportBadArgument();
    // Any nonzero int turns snow on.
    if (Background* background = Get()) background->EnableSnow(on != 0);
    return ReturnNone();
}

PyObject* backgroundGlobalPositionToLocalPosition(PyObject*, PyObject* args) {
    int x = 0, y = 0;
    if (!TupleGetInt(args, 0, x) || !TupleGetInt(args, 1, y)) return ReportBadArgument();
    // Copies are converted in place, so without a background the input comes back unchanged;
    // (1000, 2000) returns (1000, 2000).
    int32_t localX = x, localY = y;
    // Subtracts the current map base from both values, turning a global position into a map
    // position.
    if (Background* background = Get()) background->GlobalPositionToLocalPosition(localX, localY);
    return Py_BuildValue("ii", localX, localY);
}

PyObject* backgroundGlobalPositionToMapInfo(PyObject*, PyObject* args) {
    int x = 0, y = 0;
    if (!TupleGetInt(args, 0, x) || !TupleGetInt(args, 1, y)) return ReportBadArgument();
    Background* background = Get();
    const SAtlasRecord* entry =
        background ? background->GetMapInfoByGlobalPosition(static_cast<uint32_t>(x), static_cast<uint32_t>(y))
                   : nullptr;
    // No match and no background give the same ("", 0, 0), so scripts cannot tell the two apart.
    if (!entry) return Py_BuildValue("sii", "", 0, 0);
    // Answers the atlas entry's map name and its base, the global position of that map's origin.
    return Py_BuildValue("sii", entry->mapName.c_str(), entry->baseX, entry->baseY);
}

PyObject* backgroundGetRenderShadowTime(PyObject*, PyObject*) {
    Background* background = Get();
    return BuildInt(background ? background->GetRenderShadowTime() : 0);
}

PyObject* backgroundLoadMap(PyObject*, PyObject* args) {
    const char* name = nullptr;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!TupleGetString(args, 0, name) || !TupleGetFloat(args, 1, x) || !TupleGetFloat(args, 2, y) ||
        !TupleGetFloat(args, 3, z))
        return ReportBadArgument();
    // Name and position go to the map manager's loader as given; any result of the load is not
    // reported to the script.
    if (Background* background = Get()) background->LoadMap(name, x, y, z);
    return ReturnNone();
}

PyObject* backgroundDestroy(PyObject*, PyObject*) {
    if (Background* background = Get()) {
        // The shadow level is set to none while the map still exists, before Destroy runs; the
        // bool result of SetShadowLevel is ignored.
        background->SetShadowLevel(Background::SHADOW_NONE);
        background->Destroy();
    }
    return ReturnNone();
}

PyObject* backgroundRegisterEnvironmentData(PyObject*, PyObject* args) {
    int index = 0;
    const char* fileName = nullptr;
    if (!TupleGetInt(args, 0, index) || !TupleGetString(args, 1, fileName)) return ReportBadArgument();
    Background* background = Get();
    // A refused registration is only logged and the script still gets None; a negative index wraps
    // when cast to uint32_t.
    if (background && !background->RegisterEnvironmentData(static_cast<uint32_t>(index), fileName))
        TraceError("background.RegisterEnvironmentData(iIndex=%d, szEnvironmentFileName=%s)", index, fileName);
    return ReturnNone();
}

PyObject* backgroundSetEnvironmentData(PyObject*, PyObject* args) {
    int index = 0;
    if (!TupleGetInt(args, 0, index)) return ReportBadArgument();
    SEnvironmentData* data = nullptr;
    Background* background = Get();
    // The data is applied only when a set is registered under that index; an unknown index is
    // silently ignored.
    if (background && background->GetEnvironmentData(static_cast<uint32_t>(index), &data))
        background->SetEnvironmentData(data);
    return ReturnNone();
}

PyObject* backgroundGetCurrentMapName(PyObject*, PyObject*) {
    Background* background = Get();
    // Answers an empty string when no background exists.
    return Py_BuildValue("s", background ? background->GetWarpMapName().c_str() : "");
}

PyObject* backgroundGetPickingPoint(PyObject*, PyObject*) {
    D3DXVECTOR3 point(0.0f, 0.0f, 0.0f);
    Background* background = Get();
    // The scripts' convention: y negated.
    if (background && background->GetPickingPoint(&point))
        point.y = -point.y;
    else
        point = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return Py_BuildValue("fff", point.x, point.y, point.z);
}

PyObject* backgroundUpdate(PyObject*, PyObject* args) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!TupleGetFloat(args, 0, x) || !TupleGetFloat(args, 1, y) || !TupleGetFloat(args, 2, z))
        return ReportBadArgument();
    // The position is passed on unchanged because Update already expects the scripts' convention
    // with y negated.
    if (Background* background = Get()) background->Update(x, y, z);
    return ReturnNone();
}

// Accepts any arguments, draws nothing and answers None.
PyObject* backgroundRenderDungeon(PyObject*, PyObject*) { return ReturnNone(); }

PyObject* backgroundGetHeight(PyObject*, PyObject* args) {
    float x = 0.0f, y = 0.0f;
    if (!TupleGetFloat(args, 0, x) || !TupleGetFloat(args, 1, y)) return ReportBadArgument();
    Background* background = Get();
    // Answers 0.0 when no background exists.
    return Py_BuildValue("f", background ? background->GetHeight(x, y) : 0.0f);
}

PyObject* backgroundSetShadowLevel(PyObject*, PyObject* args) {
    int level = 0;
    if (!TupleGetInt(args, 0, level)) return ReportBadArgument();
    // The level is not range-checked here, and the bool result of SetShadowLevel is dropped.
    if (Background* background = Get()) background->SetShadowLevel(level);
    return ReturnNone();
}

// A part outside the visible-part mask's bits raises RuntimeError (a negative one as well).
bool IsPart(int part) { return part >= 0 && part < Background::PART_NUM; }

// With PART_NUM at 7, part 7 raises "ePart(7)<background.PART_NUM(7)".
PyObject* RaiseBadPart(int part) {
    return RaiseRuntimeError("ePart(%d)<background.PART_NUM(%d)", part, static_cast<int>(Background::PART_NUM));
}

PyObject* backgroundIsVisiblePart(PyObject*, PyObject* args) {
    int part = 0;
    if (!TupleGetInt(args, 0, part)) return ReportBadArgument();
    // The range check comes before the background lookup, so a bad part raises even when no
    // background exists.
    if (!IsPart(part)) return RaiseBadPart(part);
    Background* background = Get();
    return BuildInt(background && background->IsVisiblePart(part));
}

PyObject* backgroundSetVisiblePart(PyObject*, PyObject* args) {
    int part = 0, show = 0;
    if (!TupleGetInt(args, 0, part) || !TupleGetInt(args, 1, show)) return ReportBadArgument();
    if (!IsPart(part)) return RaiseBadPart(part);
    // For the shop part the character manager's hide flag is the inverse of show, so show=0 hides
    // shop instances; this happens even without a background, and the map's mask is set
    // afterwards.
    if (part == Background::PART_SHOP) {
        if (CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr())
            characters->SetHideShopInstances(show == 0);
    }
    if (Background* background = Get()) background->SetVisiblePart(part, show != 0);
    return ReturnNone();
}

PyObject* backgroundGetShadowMapColor(PyObject*, PyObject* args) {
    float x = 0.0f, y = 0.0f;
    if (!TupleGetFloat(args, 0, x) || !TupleGetFloat(args, 1, y)) return ReportBadArgument();
    Background* background = Get();
    // The map's shadow color is cast to int32_t before it is built into a Python int; 0 when no
    // background exists.
    return BuildInt(static_cast<int32_t>(background ? background->GetShadowMapColor(x, y) : 0));
}

PyObject* backgroundSetSplatLimit(PyObject*, PyObject* args) {
    int count = 0;
    if (!TupleGetInt(args, 0, count)) return ReportBadArgument();
    // Only negative counts are refused; zero is accepted and passed on.
    if (count < 0) return RaiseRuntimeError("background.SetSplatLimit(iSplatNum(%d)>=0)", count);
    if (Background* background = Get()) background->SetSplatLimit(count);
    return ReturnNone();
}

PyObject* backgroundGetRenderedSplatNum(PyObject*, PyObject*) {
    int32_t patches = 0, splats = 0;
    float average = 0.0f;
    std::vector<int32_t> textures;
    // Without a background the counts stay zero and the texture list stays empty, so scripts get
    // (0, 0, 0.0, "").
    if (Background* background = Get()) background->GetRenderedSplatNum(&patches, &splats, &average, &textures);
    // The texture numbers are flattened into one space-separated string that is capped in length.
    return Py_BuildValue("iifs", patches, splats, average, FormatRenderedSplatList(textures).c_str());
}

PyObject* backgroundGetRenderedGraphicThingInstanceNum(PyObject*, PyObject*) {
    uint32_t first = 0, second = 0;
    if (Background* background = Get()) background->GetRenderedGraphicThingInstanceNum(&first, &second);
    // Both unsigned counts are cast to int so they fit the "ii" format.
    return Py_BuildValue("ii", static_cast<int>(first), static_cast<int>(second));
}

PyObject* backgroundSetViewDistanceSet(PyObject*, PyObject* args) {
    int index = 0;
    float farClip = 0.0f;
    if (!TupleGetInt(args, 0, index) || !TupleGetFloat(args, 1, farClip)) return ReportBadArgument();
    // The index is not checked here; SetViewDistanceSet refuses indices outside 0..4 with a log
    // line, not an exception.
    if (Background* background = Get()) background->SetViewDistanceSet(index, farClip);
    return ReturnNone();
}

PyObject* backgroundGetFarClip(PyObject*, PyObject*) {
    Background* background = Get();
    // Answers kMaplessFarClip, 50000, when no background exists.
    return Py_BuildValue("f", background ? background->GetFarClip() : Background::kMaplessFarClip);
}

PyObject* backgroundGetDistanceSetInfo(PyObject*, PyObject*) {
    // These defaults are what scripts get without a background: set DISTANCE4, fog 10000 to 15000
    // and far clip 50000.
    int32_t index = Background::DISTANCE4;
    float fogStart = 10000.0f, fogEnd = 15000.0f, farClip = Background::kMaplessFarClip;
    if (Background* background = Get()) background->GetDistanceSetInfo(&index, &fogStart, &fogEnd, &farClip);
    return Py_BuildValue("ifff", index, fogStart, fogEnd, farClip);
}

PyObject* backgroundSetBGLoading(PyObject*, PyObject* args) {
    bool loading = false;
    // The flag is read and then discarded, so the only effect is that a missing or mistyped
    // argument still raises.
    if (!TupleGetBool(args, 0, loading)) return ReportBadArgument();
    return ReturnNone();
}

PyObject* backgroundSetRenderSort(PyObject*, PyObject* args) {
    int mode = 0;
    if (!TupleGetInt(args, 0, mode)) return ReportBadArgument();
    // The mode matches the module constants DISTANCE_SORT (0) and TEXTURE_SORT (1); it is passed
    // on without a range check.
    if (Background* background = Get()) background->SetRenderSort(mode);
    return ReturnNone();
}

PyObject* backgroundSetTransparentTree(PyObject*, PyObject* args) {
    int on = 0;
    if (!TupleGetInt(args, 0, on)) return ReportBadArgument();
    // Any nonzero int makes trees transparent.
    if (Background* background = Get()) background->SetTransparentTree(on != 0);
    return ReturnNone();
}

PyObject* backgroundRegisterDungeonMapName(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return ReportBadArgument();
    // The name is copied into the background's set of dungeon map names, so registering it twice
    // leaves a single entry.
    if (Background* background = Get()) background->RegisterDungeonMapName(name);
    return ReturnNone();
}

PyObject* backgroundSetEnvironmentFog(PyObject*, PyObject* args) {
    bool on = false;
    if (!TupleGetBool(args, 0, on)) return ReportBadArgument();
    // Takes a bool argument, unlike the int flags used by EnableSnow and SetTransparentTree.
    if (Background* background = Get()) background->SetEnvironmentFog(on);
    return ReturnNone();
}

PyObject* backgroundWarpTest(PyObject*, PyObject* args) {
    int x = 0, y = 0;
    if (!TupleGetInt(args, 0, x) || !TupleGetInt(args, 1, y)) return ReportBadArgument();
    // Uses the same unsigned conversion as GlobalPositionToMapInfo; Warp then loads the matching
    // map, and a failed load ends the client.
    if (Background* background = Get()) background->Warp(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return ReturnNone();
}

// Every entry is METH_VARARGS, so each handler receives an argument tuple even when it ignores it;
// the all-null entry at the end marks the end of the table for Py_InitModule.
PyMethodDef g_methods[] = {
    {"IsSoftwareTiling", backgroundIsSoftwareTiling, METH_VARARGS, nullptr},
    {"EnableSoftwareTiling", backgroundEnableSoftwareTiling, METH_VARARGS, nullptr},
    {"EnableSnow", backgroundEnableSnow, METH_VARARGS, nullptr},
    {"GlobalPositionToLocalPosition", backgroundGlobalPositionToLocalPosition, METH_VARARGS, nullptr},
    {"GlobalPositionToMapInfo", backgroundGlobalPositionToMapInfo, METH_VARARGS, nullptr},
    {"GetRenderShadowTime", backgroundGetRenderShadowTime, METH_VARARGS, nullptr},
    {"LoadMap", backgroundLoadMap, METH_VARARGS, nullptr},
    {"Destroy", backgroundDestroy, METH_VARARGS, nullptr},
    {"RegisterEnvironmentData", backgroundRegisterEnvironmentData, METH_VARARGS, nullptr},
    {"SetEnvironmentData", backgroundSetEnvironmentData, METH_VARARGS, nullptr},
    {"GetCurrentMapName", backgroundGetCurrentMapName, METH_VARARGS, nullptr},
    {"GetPickingPoint", backgroundGetPickingPoint, METH_VARARGS, nullptr},
    {"BeginEnvironment", RunStep<&Background::BeginEnvironment>, METH_VARARGS, nullptr},
    {"EndEnvironment", RunStep<&Background::EndEnvironment>, METH_VARARGS, nullptr},
    {"SetCharacterDirLight", RunStep<&Background::SetCharacterDirLight>, METH_VARARGS, nullptr},
    {"SetBackgroundDirLight", RunStep<&Background::SetBackgroundDirLight>, METH_VARARGS, nullptr},
    {"Initialize", RunStep<&Background::Initialize>, METH_VARARGS, nullptr},
    {"Update", backgroundUpdate, METH_VARARGS, nullptr},
    {"Render", RunStep<&Background::Render>, METH_VARARGS, nullptr},
    {"RenderPCBlocker", RunStep<&Background::RenderPCBlocker>, METH_VARARGS, nullptr},
    {"RenderCollision", RunStep<&Background::RenderCollision>, METH_VARARGS, nullptr},
    {"RenderSky", RunStep<&Background::RenderSky>, METH_VARARGS, nullptr},
    {"RenderCloud", RunStep<&Background::RenderCloud>, METH_VARARGS, nullptr},
    {"RenderWater", RunStep<&Background::RenderWater>, METH_VARARGS, nullptr},
    {"RenderEffect", RunStep<&Background::RenderEffect>, METH_VARARGS, nullptr},
    {"RenderBeforeLensFlare", RunStep<&Background::RenderBeforeLensFlare>, METH_VARARGS, nullptr},
    {"RenderAfterLensFlare", RunStep<&Background::RenderAfterLensFlare>, METH_VARARGS, nullptr},
    {"RenderCharacterShadowToTexture", RunStep<&Background::RenderCharacterShadowToTexture>, METH_VARARGS, nullptr},
    {"RenderDungeon", backgroundRenderDungeon, METH_VARARGS, nullptr},
    {"GetHeight", backgroundGetHeight, METH_VARARGS, nullptr},
    {"SetShadowLevel", backgroundSetShadowLevel, METH_VARARGS, nullptr},
    {"IsVisiblePart", backgroundIsVisiblePart, METH_VARARGS, nullptr},
    {"SetVisiblePart", backgroundSetVisiblePart, METH_VARARGS, nullptr},
    {"GetShadowMapColor", backgroundGetShadowMapColor, METH_VARARGS, nullptr},
    {"SetSplatLimit", backgroundSetSplatLimit, METH_VARARGS, nullptr},
    {"GetRenderedSplatNum", backgroundGetRenderedSplatNum, METH_VARARGS, nullptr},
    {"GetRenderedGraphicThingInstanceNum", backgroundGetRenderedGraphicThingInstanceNum, METH_VARARGS, nullptr},
    {"SelectViewDistanceNum", SetInt<&Background::SelectViewDistanceNum>, METH_VARARGS, nullptr},
    {"SetViewDistanceSet", backgroundSetViewDistanceSet, METH_VARARGS, nullptr},
    {"GetFarClip", backgroundGetFarClip, METH_VARARGS, nullptr},
    {"GetDistanceSetInfo", backgroundGetDistanceSetInfo, METH_VARARGS, nullptr},
    {"SetBGLoading", backgroundSetBGLoading, METH_VARARGS, nullptr},
    {"SetRenderSort", backgroundSetRenderSort, METH_VARARGS, nullptr},
    {"SetTransparentTree", backgroundSetTransparentTree, METH_VARARGS, nullptr},
    {"SetXMasTree", SetInt<&Background::SetXMasTree>, METH_VARARGS, nullptr},
    {"RegisterDungeonMapName", backgroundRegisterDungeonMapName, METH_VARARGS, nullptr},
    {"VisibleGuildArea", RunStep<&Background::VisibleGuildArea>, METH_VARARGS, nullptr},
    {"DisableGuildArea", RunStep<&Background::DisableGuildArea>, METH_VARARGS, nullptr},
    {"SetEnvironmentFog", backgroundSetEnvironmentFog, METH_VARARGS, nullptr},
    {"WarpTest", backgroundWarpTest, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Appends "%d " for each texture while the total stays within kRenderedSplatListLength. A number
// that would pass the limit is skipped, but later shorter ones can still fit: with a limit of 8
// and textures 12, 345 and 6, "12 " makes 3, "345 " makes 7, and "6 " would make 9, so the result
// is "12 345 ". The 16-byte buffer holds any int32_t, since "-2147483648 " is 12 characters plus
// the terminator.
std::string FormatRenderedSplatList(const std::vector<int32_t>& textures) {
    std::string list;
    for (int32_t texture : textures) {
        char number[16];
        const int length = std::snprintf(number, sizeof number, "%d ", texture);
        // Each number is checked on its own, so a skip does not end the loop.
        if (list.size() + static_cast<size_t>(length) <= kRenderedSplatListLength) list += number;
    }
    return list;
}

void initbackground() {
    // Python 2 registration of the method table; on failure only a log line is written and no
    // constants are added.
    PyObject* module = Py_InitModule("background", g_methods);
    if (!module) {
        TraceError("initbackground: the module cannot be created");
        return;
    }
    // The part, shadow and distance constants come from the class's enums, so scripts use the same
    // numbers; the sky render modes and the sort modes are plain literals.
    const struct {
        const char* name;
        long value;
    } constants[] = {
        {"PART_TERRAIN", Background::PART_TERRAIN},
        {"PART_OBJECT", Background::PART_OBJECT},
        {"PART_CLOUD", Background::PART_CLOUD},
        {"PART_WATER", Background::PART_WATER},
        {"PART_TREE", Background::PART_TREE},
        {"PART_SKY", Background::PART_SKY},
        {"PART_SHOP", Background::PART_SHOP},
        {"SKY_RENDER_MODE_DEFAULT", 0},
        {"SKY_RENDER_MODE_DIFFUSE", 1},
        {"SKY_RENDER_MODE_TEXTURE", 2},
        {"SKY_RENDER_MODE_MODULATE", 3},
        {"SKY_RENDER_MODE_MODULATE2X", 4},
        {"SKY_RENDER_MODE_MODULATE4X", 5},
        {"SHADOW_NONE", Background::SHADOW_NONE},
        {"SHADOW_GROUND", Background::SHADOW_GROUND},
        {"SHADOW_GROUND_AND_SOLO", Background::SHADOW_GROUND_AND_SOLO},
        {"SHADOW_ALL", Background::SHADOW_ALL},
        {"SHADOW_ALL_HIGH", Background::SHADOW_ALL_HIGH},
        {"SHADOW_ALL_MAX", Background::SHADOW_ALL_MAX},
        {"DISTANCE_SORT", 0},
        {"TEXTURE_SORT", 1},
        {"DISTANCE0", Background::DISTANCE0},
        {"DISTANCE1", Background::DISTANCE1},
        {"DISTANCE2", Background::DISTANCE2},
        {"DISTANCE3", Background::DISTANCE3},
        {"DISTANCE4", Background::DISTANCE4},
    };
    // The result of PyModule_AddIntConstant is not checked, so a failed constant is skipped
    // silently.
    for (const auto& constant : constants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
