// The script module "chrmgr": what every character shares (race data, motions and combos,
// attaching bones, shapes, effects by number, name and title colours and texts, dust gaps,
// point effects) and a few actions on one character by VID (affects, emoticons, the selected
// character's moving speed); a negative VID is the selected (or, for point effects, the main)
// character.
// Missing or mistyped arguments raise the bad-argument TypeError; a method that needs the
// selected race data raises "RaceData has not selected!" without one.
#include "client/character/PythonCharacterManagerModule.h"

#include <Python.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "client/character/InstanceBase.h"
#include "client/character/PythonBackground.h"
#include "client/character/PythonCharacterManager.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/model/GraphicThing.h"
#include "engine/script/PythonArguments.h"
#include "world/actor/RaceData.h"
#include "world/actor/RaceManager.h"

namespace {

// The direction lines are shown by the first ToggleDirectionLine.
bool g_showDirectionLine = true;

// Both helpers return null when the race manager singleton is absent, and the callers check for
// null before use.
CRaceManager* Races() { return CRaceManager::InstancePtr(); }

CRaceData* SelectedRaceData() {
    CRaceManager* races = Races();
    return races ? races->GetSelectedRaceDataPointer() : nullptr;
}

// Raises the Python RuntimeError and returns its null result, so a method can return this
// directly.
PyObject* NoRaceData() { return RaiseRuntimeError("RaceData has not selected!"); }

// Reads every argument of the list in order; false at the first missing or mistyped one.
bool ReadInts(PyObject* args, std::initializer_list<int*> values) {
    // Arguments are read from index 0 upward in list order. Values read before a failure have
    // already been written.
    int index = 0;
    for (int* value : values)
        if (!TupleGetInt(args, index++, *value)) return false;
    return true;
}

// --- The character manager and its instances ---

CPythonCharacterManager* Manager() { return CPythonCharacterManager::InstancePtr(); }

// A negative VID is the selected instance.
CInstanceBase* InstanceOrSelected(int vid) {
    // Without a manager every VID yields null, so the callers then do nothing.
    CPythonCharacterManager* manager = Manager();
    if (!manager) return nullptr;
    return vid < 0 ? manager->GetSelectedInstancePtr() : manager->GetInstancePtr(static_cast<uint32_t>(vid));
}

PyObject* chrmgrSetEmpireNameMode(PyObject*, PyObject* args) {
    int on = 0;
    if (!TupleGetInt(args, 0, on)) return ReportBadArgument();
    CInstanceBase::SetEmpireNameMode(on != 0);
    // Text tails of PCs only are refreshed so their names follow the new mode at once.
    if (CPythonCharacterManager* manager = Manager()) manager->RefreshAllPCTextTail();
    return ReturnNone();
}

// "VID n (isRegistered=.., isAlive=.., isDead=..) pos=(x, y)", the position only for a live
// instance.
PyObject* chrmgrGetVIDInfo(PyObject*, PyObject* args) {
    int vid = 0;
    if (!TupleGetInt(args, 0, vid)) return ReportBadArgument();
    CPythonCharacterManager* manager = Manager();
    // The VID is cast to unsigned, so a negative one looks up a large VID rather than the selected
    // instance.
    CInstanceBase* instance = manager ? manager->GetInstancePtr(static_cast<uint32_t>(vid)) : nullptr;
    const bool dead = manager && manager->IsDeadVID(static_cast<uint32_t>(vid));
    char position[64] = "";
    if (instance) {
        const D3DXVECTOR3 pixel = instance->GetPixelPosition();
        // The pixel position is truncated to integers, then moved from map-local to global
        // coordinates when a background exists.
        int32_t x = static_cast<int32_t>(pixel.x), y = static_cast<int32_t>(pixel.y);
        if (const CPythonBackground* background = CPythonBackground::InstancePtr())
            background->LocalPositionToGlobalPosition(x, y);
        std::snprintf(position, sizeof(position), "pos=(%d, %d)", x, y);
    }
    char info[160];
    // Example for a live VID 5: "VID 5 (isRegistered=1, isAlive=1, isDead=0) pos=(x, y)". For an
    // unknown VID the text ends after the closing parenthesis and a blank.
    std::snprintf(info, sizeof(info), "VID %d (isRegistered=%d, isAlive=%d, isDead=%d) %s", vid, instance ? 1 : 0,
                  instance ? 1 : 0, dead ? 1 : 0, position);
    return PyString_FromString(info);
}

PyObject* chrmgrGetPickedVID(PyObject*, PyObject*) {
    uint32_t vid = 0;
    CPythonCharacterManager* manager = Manager();
    // -1 covers both no manager and no picked instance.
    if (!manager || !manager->GetPickedVID(&vid)) return PyInt_FromLong(-1);
    return PyInt_FromLong(static_cast<long>(vid));
}

PyObject* chrmgrSetAffect(PyObject*, PyObject* args) {
    int vid = 0, affect = 0, on = 0;
    if (!ReadInts(args, {&vid, &affect, &on})) return ReportBadArgument();
    // A negative VID is turned into kSelfVID, which SetAffect reads as the selected instance. The
    // flag is any non-zero integer.
    if (CPythonCharacterManager* manager = Manager())
        manager->SetAffect(vid < 0 ? CPythonCharacterManager::kSelfVID : static_cast<uint32_t>(vid), affect, on != 0);
    return ReturnNone();
}

PyObject* chrmgrSetEmoticon(PyObject*, PyObject* args) {
    int vid = 0, emoticon = 0;
    if (!ReadInts(args, {&vid, &emoticon})) return ReportBadArgument();
    if (CInstanceBase* instance = InstanceOrSelected(vid)) instance->SetEmoticon(emoticon);
    return ReturnNone();
}

PyObject* chrmgrIsPossibleEmoticon(PyObject*, PyObject* args) {
    int vid = 0;
    if (!TupleGetInt(args, 0, vid)) return ReportBadArgument();
    CInstanceBase* instance = InstanceOrSelected(vid);
    // 0 when no instance is found, as well as when the instance refuses.
    return PyInt_FromLong(instance && instance->IsPossibleEmoticon() ? 1 : 0);
}

// An index above 254 registers nothing.
PyObject* chrmgrRegisterPointEffect(PyObject*, PyObject* args) {
    int index = 0;
    const char* file = nullptr;
    if (!TupleGetInt(args, 0, index) || !TupleGetString(args, 1, file)) return ReportBadArgument();
    // The manager's false for an out-of-range index is discarded, so the script sees None either
    // way.
    if (CPythonCharacterManager* manager = Manager()) manager->RegisterPointEffect(index, file);
    return ReturnNone();
}

// A negative VID is the main instance.
PyObject* chrmgrShowPointEffect(PyObject*, PyObject* args) {
    int vid = 0, type = 0;
    if (!ReadInts(args, {&vid, &type})) return ReportBadArgument();
    // The script passes (vid, type); the manager takes type first, so the arguments are swapped in
    // the call.
    if (CPythonCharacterManager* manager = Manager())
        manager->ShowPointEffect(static_cast<uint32_t>(type),
                                 vid < 0 ? CPythonCharacterManager::kSelfVID : static_cast<uint32_t>(vid));
    return ReturnNone();
}

PyObject* chrmgrSetMovingSpeed(PyObject*, PyObject* args) {
    int speed = 0;
    if (!TupleGetInt(args, 0, speed)) return ReportBadArgument();
    // A negative speed raises before anything else, so the cast to unsigned below only ever sees 0
    // or more.
    if (speed < 0) return RaiseRuntimeError("MovingSpeed < 0");
    CPythonCharacterManager* manager = Manager();
    CInstanceBase* selected = manager ? manager->GetSelectedInstancePtr() : nullptr;
    // Works on the selected instance even though the error text says main character.
    if (!selected) return RaiseRuntimeError("MainCharacter has not selected!");
    selected->SetMoveSpeed(static_cast<uint32_t>(speed));
    return ReturnNone();
}

PyObject* chrmgrSetShapeModel(PyObject*, PyObject* args) {
    int shape = 0;
    const char* model = nullptr;
    if (!TupleGetInt(args, 0, shape) || !TupleGetString(args, 1, model)) return ReportBadArgument();
    CRaceData* data = SelectedRaceData();
    if (!data) return NoRaceData();
    // Shape and part numbers pass through an unsigned cast with no range check here.
    data->SetShapeModel(static_cast<uint32_t>(shape), model);
    return ReturnNone();
}

PyObject* chrmgrAppendShapeSkin(PyObject*, PyObject* args) {
    int shape = 0, part = 0;
    const char* sourceSkin = nullptr;
    const char* targetSkin = nullptr;
    if (!ReadInts(args, {&shape, &part}) || !TupleGetString(args, 2, sourceSkin) ||
        !TupleGetString(args, 3, targetSkin))
        return ReportBadArgument();
    CRaceData* data = SelectedRaceData();
    if (!data) return NoRaceData();
    data->AppendShapeSkin(static_cast<uint32_t>(shape), static_cast<uint32_t>(part), sourceSkin, targetSkin);
    return ReturnNone();
}

PyObject* chrmgrSetPathName(PyObject*, PyObject* args) {
    const char* path = nullptr;
    if (!TupleGetString(args, 0, path)) return ReportBadArgument();
    if (CRaceManager* races = Races()) races->SetPathName(path);
    return ReturnNone();
}

// The file under the race manager's path, or as given.
template <bool FullPath>
PyObject* LoadRaceData(PyObject*, PyObject* args) {
    const char* file = nullptr;
    if (!TupleGetString(args, 0, file)) return ReportBadArgument();
    CRaceData* data = SelectedRaceData();
    if (!data) return NoRaceData();
    // The full path comes from the race manager's path name as set by SetPathName.
    const char* path = FullPath ? Races()->GetFullPath(file) : file;
    // A failed load is only logged, and the script still gets None.
    if (!data->LoadRaceData(path)) TraceError("Failed to load race data : %s\n", path);
    return ReturnNone();
}

// One wrapper serves each race-manager method that takes a race number; the method is fixed at
// compile time per table entry.
template <void (CRaceManager::*Operation)(uint32_t)>
PyObject* WithRace(PyObject*, PyObject* args) {
    int race = 0;
    if (!TupleGetInt(args, 0, race)) return ReportBadArgument();
    if (CRaceManager* races = Races()) (races->*Operation)(static_cast<uint32_t>(race));
    return ReturnNone();
}

PyObject* chrmgrRegisterAttachingBoneName(PyObject*, PyObject* args) {
    int part = 0;
    const char* bone = nullptr;
    if (!TupleGetInt(args, 0, part) || !TupleGetString(args, 1, bone)) return ReportBadArgument();
    CRaceData* data = SelectedRaceData();
    if (!data) return NoRaceData();
    data->RegisterAttachingBoneName(static_cast<uint32_t>(part), bone);
    return ReturnNone();
}

PyObject* chrmgrRegisterMotionMode(PyObject*, PyObject* args) {
    int mode = 0;
    if (!TupleGetInt(args, 0, mode)) return ReportBadArgument();
    CRaceData* data = SelectedRaceData();
    if (!data) return NoRaceData();
    // The mode is cast to 16 bits, so, for example, 65537 registers mode 1.
    data->RegisterMotionMode(static_cast<uint16_t>(mode));
    return ReturnNone();
}

PyObject* chrmgrSetMotionRandomWeight(PyObject*, PyObject* args) {
    int mode = 0, motion = 0, subIndex = 0, percentage = 0;
    if (!ReadInts(args, {&mode, &motion, &subIndex, &percentage})) return ReportBadArgument();
    CRaceData* data = SelectedRaceData();
    if (!data) return NoRaceData();
    // The percentage is cast to 8 bits with no clamp here, unlike RegisterMotionData. A false
    // result from the race data raises.
    if (!data->SetMotionRandomWeight(static_cast<uint16_t>(mode), static_cast<uint16_t>(motion),
                                     static_cast<uint16_t>(subIndex), static_cast<uint8_t>(percentage)))
        return RaiseRuntimeError("Failed to SetMotionRandomWeight");
    return ReturnNone();
}

PyObject* chrmgrRegisterNormalAttack(PyObject*, PyObject* args) {
    int mode = 0, motion = 0;
    if (!ReadInts(args, {&mode, &motion})) return ReportBadArgument();
    CRaceData* data = SelectedRaceData();
    if (!data) return NoRaceData();
    data->RegisterNormalAttack(static_cast<uint16_t>(mode), static_cast<uint16_t>(motion));
    return ReturnNone();
}

// ReserveComboAttack (mode, count) is combo type 0 of ReserveComboAttackNew (mode, type, count).
template <bool WithType>
PyObject* ReserveComboAttack(PyObject*, PyObject* args) {
    int mode = 0, type = 0, count = 0;
    // The untyped form never reads type, so it stays 0.
    const bool read = WithType ? ReadInts(args, {&mode, &type, &count}) : ReadInts(args, {&mode, &count});
    if (!read) return ReportBadArgument();
    CRaceData* data = SelectedRaceData();
    if (!data) return NoRaceData();
    data->ReserveComboAttack(static_cast<uint16_t>(mode), static_cast<uint16_t>(type), count);
    return ReturnNone();
}

template <bool WithType>
PyObject* RegisterComboAttack(PyObject*, PyObject* args) {
    int mode = 0, type = 0, index = 0, motion = 0;
    // The untyped form reads three arguments and leaves type at 0.
    const bool read =
        WithType ? ReadInts(args, {&mode, &type, &index, &motion}) : ReadInts(args, {&mode, &index, &motion});
    if (!read) return ReportBadArgument();
    CRaceData* data = SelectedRaceData();
    if (!data) return NoRaceData();
    data->RegisterCombo(static_cast<uint16_t>(mode), static_cast<uint16_t>(type), static_cast<uint32_t>(index),
                        static_cast<uint32_t>(motion));
    return ReturnNone();
}

// The motion file under the race manager's path, the percentage (0 when not given) at most 100;
// the cached form keeps the motion's file loaded for good.
template <bool Cache>
PyObject* RegisterMotionData(PyObject*, PyObject* args) {
    int mode = 0, motion = 0, percentage = 0;
    const char* file = nullptr;
    if (!ReadInts(args, {&mode, &motion}) || !TupleGetString(args, 2, file)) return ReportBadArgument();
    // The fourth argument is optional: only read when present, and a mistyped one is still
    // refused.
    if (PyTuple_Size(args) > 3 && !TupleGetInt(args, 3, percentage)) return ReportBadArgument();
    CRaceData* data = SelectedRaceData();
    if (!data) return NoRaceData();
    // Example: 150 becomes 100 and -5 becomes 0 before the 8-bit cast, so the cast never wraps.
    const uint8_t capped = static_cast<uint8_t>(std::clamp(percentage, 0, 100));
    CGraphicThing* thing = data->RegisterMotionData(static_cast<uint16_t>(mode), static_cast<uint16_t>(motion),
                                                    Races()->GetFullPath(file), capped);
    // Only a registered motion is cached, and only when a resource manager exists. Its own file
    // name is used, not the script's argument.
    if (Cache && thing)
        if (CResourceManager* resources = CResourceManager::InstancePtr())
            resources->LoadStaticCache(thing->GetFileName());
    return ReturnNone();
}

PyObject* chrmgrRegisterRaceName(PyObject*, PyObject* args) {
    int race = 0;
    const char* name = nullptr;
    if (!TupleGetInt(args, 0, race) || !TupleGetString(args, 1, name)) return ReportBadArgument();
    if (CRaceManager* races = Races()) races->RegisterRaceName(static_cast<uint32_t>(race), name);
    return ReturnNone();
}

PyObject* chrmgrRegisterRaceSrcName(PyObject*, PyObject* args) {
    const char* name = nullptr;
    const char* source = nullptr;
    if (!TupleGetString(args, 0, name) || !TupleGetString(args, 1, source)) return ReportBadArgument();
    if (CRaceManager* races = Races()) races->RegisterRaceSrcName(name, source);
    return ReturnNone();
}

template <bool Cache>
PyObject* RegisterEffect(PyObject*, PyObject* args) {
    int number = 0;
    const char* bone = nullptr;
    const char* file = nullptr;
    if (!TupleGetInt(args, 0, number) || !TupleGetString(args, 1, bone) || !TupleGetString(args, 2, file))
        return ReportBadArgument();
    // The cache flag passes through unchanged; the effect's number, bone and file go straight to
    // the shared effect table.
    CInstanceBase::RegisterEffect(number, bone, file, Cache);
    return ReturnNone();
}

PyObject* chrmgrToggleDirectionLine(PyObject*, PyObject*) {
    // The current flag is applied first and then flipped. The first call shows, the second hides,
    // and so on.
    CActorInstance::ShowDirectionLine(g_showDirectionLine);
    g_showDirectionLine = !g_showDirectionLine;
    return ReturnNone();
}

template <void (*Set)(float)>
PyObject* SetGap(PyObject*, PyObject* args) {
    int gap = 0;
    if (!TupleGetInt(args, 0, gap)) return ReportBadArgument();
    // The integer gap becomes a float with no range check.
    Set(static_cast<float>(gap));
    return ReturnNone();
}

template <void (*Register)(int32_t, const char*)>
PyObject* RegisterText(PyObject*, PyObject* args) {
    int index = 0;
    const char* text = nullptr;
    if (!TupleGetInt(args, 0, index) || !TupleGetString(args, 1, text)) return ReportBadArgument();
    // The index goes through unchecked here.
    Register(index, text);
    return ReturnNone();
}

// Colour bytes; the tables refuse an index outside them.
template <bool (*Register)(int32_t, uint8_t, uint8_t, uint8_t)>
PyObject* RegisterColor(PyObject*, PyObject* args) {
    int index = 0, r = 0, g = 0, b = 0;
    if (!ReadInts(args, {&index, &r, &g, &b})) return ReportBadArgument();
    // Each channel keeps only its low 8 bits, so, for example, 300 becomes 44 and -1 becomes 255.
    Register(index, static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
    return ReturnNone();
}

// In the client's order.
PyMethodDef g_methods[] = {
    {"SetEmpireNameMode", chrmgrSetEmpireNameMode, METH_VARARGS, nullptr},
    {"GetVIDInfo", chrmgrGetVIDInfo, METH_VARARGS, nullptr},
    {"GetPickedVID", chrmgrGetPickedVID, METH_VARARGS, nullptr},
    {"SetShapeModel", chrmgrSetShapeModel, METH_VARARGS, nullptr},
    {"AppendShapeSkin", chrmgrAppendShapeSkin, METH_VARARGS, nullptr},
    {"SetPathName", chrmgrSetPathName, METH_VARARGS, nullptr},
    {"LoadRaceData", LoadRaceData<true>, METH_VARARGS, nullptr},
    {"LoadLocalRaceData", LoadRaceData<false>, METH_VARARGS, nullptr},
    {"CreateRace", WithRace<&CRaceManager::CreateRace>, METH_VARARGS, nullptr},
    {"SelectRace", WithRace<&CRaceManager::SelectRace>, METH_VARARGS, nullptr},
    {"RegisterAttachingBoneName", chrmgrRegisterAttachingBoneName, METH_VARARGS, nullptr},
    {"RegisterMotionMode", chrmgrRegisterMotionMode, METH_VARARGS, nullptr},
    {"SetMotionRandomWeight", chrmgrSetMotionRandomWeight, METH_VARARGS, nullptr},
    {"RegisterNormalAttack", chrmgrRegisterNormalAttack, METH_VARARGS, nullptr},
    {"ReserveComboAttack", ReserveComboAttack<false>, METH_VARARGS, nullptr},
    {"RegisterComboAttack", RegisterComboAttack<false>, METH_VARARGS, nullptr},
    {"ReserveComboAttackNew", ReserveComboAttack<true>, METH_VARARGS, nullptr},
    {"RegisterComboAttackNew", RegisterComboAttack<true>, METH_VARARGS, nullptr},
    {"RegisterMotionData", RegisterMotionData<false>, METH_VARARGS, nullptr},
    {"RegisterRaceName", chrmgrRegisterRaceName, METH_VARARGS, nullptr},
    {"RegisterRaceSrcName", chrmgrRegisterRaceSrcName, METH_VARARGS, nullptr},
    {"RegisterCacheMotionData", RegisterMotionData<true>, METH_VARARGS, nullptr},
    {"SetAffect", chrmgrSetAffect, METH_VARARGS, nullptr},
    {"SetEmoticon", chrmgrSetEmoticon, METH_VARARGS, nullptr},
    {"IsPossibleEmoticon", chrmgrIsPossibleEmoticon, METH_VARARGS, nullptr},
    {"RegisterEffect", RegisterEffect<false>, METH_VARARGS, nullptr},
    {"RegisterCacheEffect", RegisterEffect<true>, METH_VARARGS, nullptr},
    {"RegisterPointEffect", chrmgrRegisterPointEffect, METH_VARARGS, nullptr},
    {"ShowPointEffect", chrmgrShowPointEffect, METH_VARARGS, nullptr},
    {"ToggleDirectionLine", chrmgrToggleDirectionLine, METH_VARARGS, nullptr},
    {"SetMovingSpeed", chrmgrSetMovingSpeed, METH_VARARGS, nullptr},
    {"SetDustGap", SetGap<&CInstanceBase::SetDustGap>, METH_VARARGS, nullptr},
    {"SetHorseDustGap", SetGap<&CInstanceBase::SetHorseDustGap>, METH_VARARGS, nullptr},
    {"RegisterTitlePrestigeName", RegisterText<&CInstanceBase::RegisterTitlePrestigeName>, METH_VARARGS, nullptr},
    {"RegisterTitleName", RegisterText<&CInstanceBase::RegisterTitleName>, METH_VARARGS, nullptr},
    {"RegisterNameColor", RegisterColor<&CInstanceBase::RegisterNameColor>, METH_VARARGS, nullptr},
    {"RegisterTitleColor", RegisterColor<&CInstanceBase::RegisterTitleColor>, METH_VARARGS, nullptr},
    {"RegisterTitlePrestigeColor", RegisterColor<&CInstanceBase::RegisterTitlePrestigeColor>, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Names and values are added to the module as integer constants by initchrmgr. Names must be
// unique, since a later entry with the same name would replace the earlier one.
const struct {
    const char* name;
    long value;
} g_constants[] = {
    // Name colour indexes, then effect numbers.
    {"NAMECOLOR_MOB", 7},
    {"NAMECOLOR_TORVA", 28},
    {"NAMECOLOR_NPC", 8},
    {"NAMECOLOR_PC", 9},
    {"NAMECOLOR_EMPIRE_MOB", 14},
    {"NAMECOLOR_EMPIRE_NPC", 15},
    {"NAMECOLOR_EMPIRE_PC", 16},
    {"NAMECOLOR_FUNC", 21},
    {"NAMECOLOR_PK", 22},
    {"NAMECOLOR_PVP", 23},
    {"NAMECOLOR_PARTY", 24},
    {"NAMECOLOR_WARP", 25},
    {"NAMECOLOR_WAYPOINT", 26},
    {"NAMECOLOR_OFFLINE_SHOP", 27},
    {"NAMECOLOR_EXTRA", 31},
    {"EFFECT_SPAWN_DISAPPEAR", 10},
    {"EFFECT_SPAWN_APPEAR", 9},
    {"EFFECT_DUST", 0},
    {"EFFECT_HORSE_DUST", 230},
    {"EFFECT_STUN", 1},
    {"EFFECT_HIT", 2},
    {"EFFECT_FLAME_ATTACK", 3},
    {"EFFECT_FLAME_HIT", 4},
    {"EFFECT_FLAME_ATTACH", 5},
    {"EFFECT_ELECTRIC_ATTACK", 6},
    {"EFFECT_ELECTRIC_HIT", 7},
    {"EFFECT_ELECTRIC_ATTACH", 8},
    {"EFFECT_SELECT", 223},
    {"EFFECT_TARGET", 224},
    {"EFFECT_CRITICAL", 19},
    {"EFFECT_DAMAGE_TARGET", 290},
    {"EFFECT_DAMAGE_NOT_TARGET", 291},
    {"EFFECT_DAMAGE_SELFDAMAGE", 292},
    {"EFFECT_DAMAGE_SELFDAMAGE2", 293},
    {"EFFECT_DAMAGE_POISON", 294},
    {"EFFECT_DAMAGE_MISS", 295},
    {"EFFECT_DAMAGE_TARGETMISS", 296},
    {"EFFECT_DAMAGE_CRITICAL", 297},
    {"EFFECT_LEVELUP", 11},
    {"EFFECT_SKILLUP", 12},
    {"EFFECT_HPUP_RED", 13},
    {"EFFECT_SPUP_BLUE", 14},
    {"EFFECT_SPEEDUP_GREEN", 15},
    {"EFFECT_DXUP_PURPLE", 16},
    {"EFFECT_GECTI", 17},
    {"EFFECT_YANDI", 18},
    {"EFFECT_PENETRATE", 20},
    {"EFFECT_BLOCK", 21},
    {"EFFECT_DODGE", 22},
    {"EFFECT_FIRECRACKER", 23},
    {"EFFECT_SPIN_TOP", 24},
    {"EFFECT_WEAPON", 25},
    {"EFFECT_AFFECT", 29},
    {"EFFECT_EMOTICON", 94},
    {"EFFECT_EMPIRE", 225},
    {"EFFECT_REFINED", 231},
    {"EFEKT_BOSSA", 313},
    {"EFFECT_SUCCESS", 298},
    {"EFFECT_FAIL", 299},
    {"EFFECT_FR_SUCCESS", 300},
    {"EFFECT_LEVELUP_ON_14_FOR_GERMANY", 301},
    {"EFFECT_LEVELUP_UNDER_15_FOR_GERMANY", 302},
    {"EFFECT_PERCENT_DAMAGE1", 303},
    {"EFFECT_PERCENT_DAMAGE2", 304},
    {"EFFECT_PERCENT_DAMAGE3", 305},
    {"EFFECT_AUTO_HPUP", 306},
    {"EFFECT_AUTO_SPUP", 307},
    {"EFFECT_RAMADAN_RING_EQUIP", 308},
    {"EFFECT_HALLOWEEN_CANDY_EQUIP", 309},
    {"EFFECT_HAPPINESS_RING_EQUIP", 310},
    {"EFFECT_LOVE_PENDANT_EQUIP", 311},
    {"EFFECT_SASH_SUCCEDED", 314},
    {"EFFECT_SASH_EQUIP", 315},
    {"EFFECT_HEALER", 316},
};

}  // namespace

void initchrmgr() {
    // The method table ends with the all-null entry, which marks its end. Without a module the
    // constants are skipped.
    PyObject* module = Py_InitModule("chrmgr", g_methods);
    if (!module) {
        TraceError("initchrmgr: the module cannot be created");
        return;
    }
    // The result of each PyModule_AddIntConstant call is not checked.
    for (const auto& constant : g_constants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
