// The script module "chr": single characters, the selected one (chr.SelectInstance, or the
// main character once it is made) or one by VID. Without the instance a method does nothing or
// answers its stated default. Most methods answer unreadable arguments with None and no error;
// SetRaceHeight, WeaponTraceSetTexture, MoveToDestPosition and testSetRideMan raise the
// bad-argument TypeError.
#include "client/character/PythonCharacterModule.h"

#include <Python.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "client/base/GameSenders.h"
#include "client/character/AbstractNonPlayer.h"
#include "client/character/InstanceRaces.h"
#include "client/character/PythonCharacterManager.h"
#include "engine/base/Log.h"
#include "engine/graphics/Screen.h"
#include "engine/script/PythonArguments.h"
#include "world/actor/RaceManager.h"

namespace {

using TManager = CPythonCharacterManager;

// Mount number that MountHorse always uses, and that testSetRideMan falls back to when no third
// argument is given.
constexpr uint32_t kDefaultMount = 20030;
// Blend time for motion calls whose blend the scripts do not give: SetLoopMotion, PushOnceMotion
// and PushLoopMotion without a second argument, and each step of FaintTest.
constexpr float kDefaultBlend = 0.1f;
// The click event type that tints a character when the mouse selects it.
constexpr uint8_t kTintedEventType = 2;
// Answers of lookups without an instance.
constexpr long kNoInstanceType = 6;

// The manager singleton, or null while it does not exist; each caller below checks the pointer
// before using it.
TManager* Manager() { return TManager::InstancePtr(); }

// The instance chosen by chr.SelectInstance; null without a manager or a selection, which turns
// every selected-instance method into a no-op.
CInstanceBase* Selected() {
    TManager* manager = Manager();
    return manager ? manager->GetSelectedInstancePtr() : nullptr;
}

// The int from the scripts is reinterpreted as unsigned, so -1 looks up VID 4294967295 rather than
// being rejected.
CInstanceBase* ByVid(int vid) {
    TManager* manager = Manager();
    return manager ? manager->GetInstancePtr(static_cast<uint32_t>(vid)) : nullptr;
}

// Methods whose arguments the scripts pass but whose work was never settled: they accept
// anything and do nothing.
PyObject* AcceptAndIgnore(PyObject*, PyObject*) { return ReturnNone(); }

// One handler per manager step, stamped out by the member pointer; the script arguments are
// ignored entirely and the step is skipped without a manager.
template <void (TManager::*Step)()>
PyObject* RunManager(PyObject*, PyObject*) {
    if (TManager* manager = Manager()) (manager->*Step)();
    return ReturnNone();
}

// The action on the selected instance.
template <typename Action>
PyObject* OnSelected(Action action) {
    // The action runs before this returns, so lambdas may capture pointers into the argument
    // tuple, as chrSetNameString does with its name.
    if (CInstanceBase* instance = Selected()) action(*instance);
    return ReturnNone();
}

// The action on the selected instance with the first argument as an integer.
template <typename Action>
PyObject* OnSelectedWithInt(PyObject* args, Action action) {
    int value = 0;
    // The argument is read before the selection is looked up, so a bad argument gets the same
    // answer whether or not an instance is selected.
    if (!TupleGetInt(args, 0, value)) return SilentBadArgument();
    if (CInstanceBase* instance = Selected()) action(*instance, value);
    return ReturnNone();
}

// The action on the instance of the VID of the first argument.
template <typename Action>
PyObject* OnVid(PyObject* args, Action action) {
    int vid = 0;
    if (!TupleGetInt(args, 0, vid)) return SilentBadArgument();
    // A VID with no instance is not an error: the action is skipped and None returned.
    if (CInstanceBase* instance = ByVid(vid)) action(*instance);
    return ReturnNone();
}

// The answer about the instance of the VID, or the default without one.
template <typename Answer>
PyObject* AboutVid(PyObject* args, PyObject* (*without)(), Answer answer) {
    int vid = 0;
    if (!TupleGetInt(args, 0, vid)) return SilentBadArgument();
    CInstanceBase* instance = ByVid(vid);
    // The default is built by calling without each time, so every call hands back a fresh object;
    // answer must likewise return a new reference.
    return instance ? answer(*instance) : without();
}

// Default for yes/no and ID lookups; callers cannot tell a missing instance from a real 0.
PyObject* Zero() { return PyInt_FromLong(0); }
// Equals the INSTANCE_TYPE_PLAYER value exported at the end of this file, so GetInstanceType on an
// unknown VID reads like a player.
PyObject* NoInstanceType() { return PyInt_FromLong(kNoInstanceType); }

// Turns a const bool query on the instance into 1 or 0; an unknown VID also answers 0, the same as
// false.
template <bool (CInstanceBase::*Test)() const>
PyObject* InstanceTest(PyObject*, PyObject* args) {
    return AboutVid(args, Zero, [](CInstanceBase& i) { return PyInt_FromLong((i.*Test)() ? 1 : 0); });
}

// --- The manager ---

// With only a VID an empty instance is registered for the scripts to dress (the selection and
// creation windows); with a dictionary a player is created from it ("horse", "x", "y").
PyObject* chrCreateInstance(PyObject*, PyObject* args) {
    int vid = 0;
    TManager* manager = Manager();
    // Unlike the instance methods, a missing manager is answered as a bad argument rather than
    // ignored.
    if (!TupleGetInt(args, 0, vid) || !manager) return SilentBadArgument();
    // Only the tuple length picks the mode: any second element, even None, takes the dictionary
    // path and then must be a dict.
    if (PyTuple_Size(args) < 2) {
        manager->RegisterInstance(static_cast<uint32_t>(vid));
        return ReturnNone();
    }
    PyObject* dictionary = nullptr;
    if (!TupleGetObject(args, 1, dictionary) || !PyDict_Check(dictionary)) return SilentBadArgument();

    // Fixed defaults for a dictionary-made player; only the mount, x and y can be overridden from
    // the dictionary.
    SInstanceCreateInfo info;
    info.type = CActorInstance::INSTANCE_TYPE_PLAYER;
    info.vid = static_cast<uint32_t>(vid);
    info.name = "NONAME";
    info.moveSpeed = 100;
    info.attackSpeed = 100;
    info.armor = 8;
    // Copies one integer entry into a field of any type; a missing key or a value that is not an
    // integer leaves the field's default in place.
    const auto read = [dictionary](const char* key, auto& field) {
        // PyDict_GetItemString gives a borrowed reference, so nothing is released here.
        PyObject* value = PyDict_GetItemString(dictionary, key);
        if (!value) return;
        const long number = PyInt_AsLong(value);
        // -1 is also a valid integer, so only -1 with a pending error means the conversion failed;
        // the error is cleared so the call still returns normally.
        if (number == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            return;
        }
        // The long is cast to the field's own type, so out-of-range numbers are truncated rather
        // than rejected; if the field is uint32_t, a "horse" of -1 becomes 4294967295.
        field = static_cast<std::remove_reference_t<decltype(field)>>(number);
    };
    read("horse", info.mountVnum);
    read("x", info.x);
    read("y", info.y);
    manager->CreateInstance(info);
    return ReturnNone();
}

template <void (TManager::*Operation)(uint32_t)>
PyObject* WithVid(PyObject*, PyObject* args) {
    int vid = 0;
    TManager* manager = Manager();
    if (!TupleGetInt(args, 0, vid) || !manager) return SilentBadArgument();
    (manager->*Operation)(static_cast<uint32_t>(vid));
    return ReturnNone();
}

PyObject* chrHasInstance(PyObject*, PyObject* args) {
    // 1 when the VID resolves to an instance, 0 otherwise or without a manager.
    return AboutVid(args, Zero, [](CInstanceBase&) { return PyInt_FromLong(1); });
}

PyObject* chrPick(PyObject*, PyObject*) {
    uint32_t vid = 0;
    TManager* manager = Manager();
    // -1 stands both for nothing under the cursor and for a missing manager.
    if (!manager || !manager->GetPickedVID(&vid)) return PyInt_FromLong(-1);
    // Where long is 32 bits, VIDs above 2147483647 come out negative and can then collide with the
    // -1 answer.
    return PyInt_FromLong(static_cast<long>(vid));
}

PyObject* chrPickAll(PyObject*, PyObject*) {
    TManager* manager = Manager();
    // The manager's PickAll result is passed through unchanged; the -1 here only covers a missing
    // manager.
    return PyInt_FromLong(manager ? manager->PickAll() : -1);
}

// --- Render modes ---

void AddColor(CInstanceBase& instance, float r, float g, float b) { instance.SetAddColor(D3DXCOLOR(r, g, b, 1.0f)); }

// The colour's bytes: red 2, green 1, blue 0; the top byte is forced to 0xFF.
D3DXCOLOR ColorOfBytes(uint32_t color) {
    // Forcing the top byte makes channel(3) always 1.0, so the colour is always opaque whatever
    // the script passed.
    color |= 0xFF000000u;
    // Example: 0x00FF8040 becomes 0xFFFF8040, giving red 255/255 = 1.0, green 128/255 ≈ 0.502 and
    // blue 64/255 ≈ 0.251.
    const auto channel = [color](int byte) { return static_cast<float>((color >> (8 * byte)) & 0xFF) / 255.0f; };
    return D3DXCOLOR(channel(2), channel(1), channel(0), channel(3));
}

PyObject* chrSelect(PyObject*, PyObject* args) {
    return OnVid(args, [](CInstanceBase& instance) {
        const IAbstractNonPlayer* monsters = IAbstractNonPlayer::InstancePtr();
        // Only monsters whose event type is kTintedEventType get the green additive tint; any
        // other instance, or a missing non-player table, is left untouched.
        if (!monsters || monsters->GetEventType(instance.GetVirtualNumber()) != kTintedEventType) return;
        // Render mode first, then colour, the same order RenderModeRGB keeps.
        instance.SetAddRenderMode();
        instance.SetAddColor(D3DXCOLOR(0.0f, 0.3f, 0.0f, 1.0f));
    });
}

// (vid, r, g, b) after the render mode.
template <void (CInstanceBase::*Mode)()>
PyObject* RenderModeRGB(PyObject*, PyObject* args) {
    int vid = 0;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    // All four values are parsed before the VID is looked up, so bad colour arguments are answered
    // even for an unknown VID.
    if (!TupleGetInt(args, 0, vid) || !TupleGetFloat(args, 1, r) || !TupleGetFloat(args, 2, g) ||
        !TupleGetFloat(args, 3, b))
        return SilentBadArgument();
    if (CInstanceBase* instance = ByVid(vid)) {
        (instance->*Mode)();
        // The added colour always has alpha 1.0; only red, green and blue come from the script.
        AddColor(*instance, r, g, b);
    }
    return ReturnNone();
}

// (vid, colour word) after the render mode.
template <void (CInstanceBase::*Mode)()>
PyObject* RenderModeColor(PyObject*, PyObject* args) {
    int vid = 0, color = 0;
    // The colour arrives as a signed int; the cast keeps its bits, so -1 becomes 0xFFFFFFFF, which
    // is white.
    if (!TupleGetInt(args, 0, vid) || !TupleGetInt(args, 1, color)) return SilentBadArgument();
    if (CInstanceBase* instance = ByVid(vid)) {
        (instance->*Mode)();
        instance->SetAddColor(ColorOfBytes(static_cast<uint32_t>(color)));
    }
    return ReturnNone();
}

PyObject* chrSetBlendRenderMode(PyObject*, PyObject* args) {
    int vid = 0;
    float alpha = 0.0f;
    if (!TupleGetInt(args, 0, vid) || !TupleGetFloat(args, 1, alpha)) return SilentBadArgument();
    // Only the blend alpha is set here; no colour is added, unlike the other render-mode handlers.
    if (CInstanceBase* instance = ByVid(vid)) instance->SetBlendRenderModeAlpha(alpha);
    return ReturnNone();
}

PyObject* chrUnselect(PyObject*, PyObject* args) {
    // Shared by Unselect and testRestoreRenderMode; it undoes the tint of Select as well as the
    // colours of the render-mode handlers.
    return OnVid(args, [](CInstanceBase& instance) { instance.RestoreRenderMode(); });
}

template <void (CActorInstance::*Specular)(uint32_t, bool, float)>
PyObject* SpecularRenderMode(PyObject*, PyObject* args) {
    int vid = 0, part = 0;
    float power = 0.0f;
    if (!TupleGetInt(args, 0, vid) || !TupleGetInt(args, 1, part) || !TupleGetFloat(args, 2, power))
        return SilentBadArgument();
    if (CInstanceBase* instance = ByVid(vid))
        (instance->GetGraphicThingInstanceRef().*Specular)(static_cast<uint32_t>(part), true, power);
    return ReturnNone();
}

// --- The selected instance ---

PyObject* chrDismountHorse(PyObject*, PyObject*) {
    return OnSelected([](CInstanceBase& i) { i.DismountHorse(); });
}
PyObject* chrMountHorse(PyObject*, PyObject*) {
    // Always the fixed default mount; the scripts cannot choose another one here.
    return OnSelected([](CInstanceBase& i) { i.MountHorse(kDefaultMount); });
}
PyObject* chrHide(PyObject*, PyObject*) {
    return OnSelected([](CInstanceBase& i) { i.Hide(); });
}
PyObject* chrShow(PyObject*, PyObject*) {
    return OnSelected([](CInstanceBase& i) { i.Show(); });
}
PyObject* chrRevive(PyObject*, PyObject*) {
    return OnSelected([](CInstanceBase& i) { i.Revive(); });
}
PyObject* chrDie(PyObject*, PyObject*) {
    return OnSelected([](CInstanceBase& i) { i.Die(); });
}

// The armor changes the body, so its bounding sphere is registered again.
PyObject* chrSetArmor(PyObject*, PyObject* args) {
    return OnSelectedWithInt(args, [](CInstanceBase& i, int vnum) {
        i.SetArmor(static_cast<uint32_t>(vnum));
        i.GetGraphicThingInstanceRef().RegisterBoundingSphere();
    });
}
PyObject* chrSetWeapon(PyObject*, PyObject* args) {
    // The two trailing arguments are always 0; the scripts supply only the weapon number.
    return OnSelectedWithInt(args, [](CInstanceBase& i, int vnum) { i.SetWeapon(static_cast<uint32_t>(vnum), 0, 0); });
}
PyObject* chrChangeShape(PyObject*, PyObject* args) {
    // ChangeShape goes to ChangeArmor, not SetArmor, and does not re-register the bounding sphere
    // the way chrSetArmor does.
    return OnSelectedWithInt(args, [](CInstanceBase& i, int vnum) { i.ChangeArmor(static_cast<uint32_t>(vnum)); });
}
PyObject* chrSetRace(PyObject*, PyObject* args) {
    return OnSelectedWithInt(args, [](CInstanceBase& i, int race) { i.SetRace(static_cast<uint32_t>(race)); });
}
PyObject* chrSetHair(PyObject*, PyObject* args) {
    return OnSelectedWithInt(args, [](CInstanceBase& i, int hair) { i.SetHair(static_cast<uint32_t>(hair)); });
}
PyObject* chrChangeHair(PyObject*, PyObject* args) {
    return OnSelectedWithInt(args, [](CInstanceBase& i, int hair) { i.ChangeHair(static_cast<uint32_t>(hair)); });
}
PyObject* chrSetVirtualID(PyObject*, PyObject* args) {
    return OnSelectedWithInt(args, [](CInstanceBase& i, int vid) { i.SetVirtualID(static_cast<uint32_t>(vid)); });
}
PyObject* chrSetInstanceType(PyObject*, PyObject* args) {
    return OnSelectedWithInt(args, [](CInstanceBase& i, int type) { i.SetInstanceType(static_cast<uint32_t>(type)); });
}
PyObject* chrSetDirection(PyObject*, PyObject* args) {
    // The direction stays a signed int; the DIR_ constants 0 to 7 exported below are the values
    // meant for it.
    return OnSelectedWithInt(args, [](CInstanceBase& i, int direction) { i.SetDirection(direction); });
}
PyObject* chrSetMotionMode(PyObject*, PyObject* args) {
    return OnSelectedWithInt(args, [](CInstanceBase& i, int mode) { i.SetMotionMode(static_cast<uint32_t>(mode)); });
}
PyObject* chrSetLoopMotion(PyObject*, PyObject* args) {
    return OnSelectedWithInt(args, [](CInstanceBase& i, int motion) {
        // The default blend of 0.1 and a final factor of 1.0; BlendLoopMotion makes the same call
        // with a blend chosen by the script.
        i.SetLoopMotion(static_cast<uint32_t>(motion), kDefaultBlend, 1.0f);
    });
}
PyObject* chrSetSash(PyObject*, PyObject* args) {
    return OnSelectedWithInt(args, [](CInstanceBase& i, int value) { i.SetSash(static_cast<uint32_t>(value)); });
}
PyObject* chrtestSetComboType(PyObject*, PyObject* args) {
    // The type is narrowed to 16 bits, so 65537 arrives as 1.
    return OnSelectedWithInt(args, [](CInstanceBase& i, int type) { i.SetComboType(static_cast<uint16_t>(type)); });
}

PyObject* chrSetNameString(PyObject*, PyObject* args) {
    const char* name = nullptr;
    // name points into the argument tuple's string, so it is handed to SetNameString before this
    // handler returns and never kept here.
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    return OnSelected([name](CInstanceBase& i) { i.SetNameString(name); });
}

// With z the position as given; without, on the ground.
PyObject* chrSetPixelPosition(PyObject*, PyObject* args) {
    int x = 0, y = 0, z = 0;
    if (!TupleGetInt(args, 0, x) || !TupleGetInt(args, 1, y)) return SilentBadArgument();
    // Any third element is read as z and must be an int; with only two elements the instance is
    // placed on the ground at (x, y) instead.
    const bool withZ = PyTuple_Size(args) > 2;
    if (withZ && !TupleGetInt(args, 2, z)) return SilentBadArgument();
    return OnSelected([=](CInstanceBase& i) {
        if (withZ)
            i.SetPixelPosition(D3DXVECTOR3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
        else
            i.SetGroundPixelPosition(static_cast<float>(x), static_cast<float>(y));
    });
}

PyObject* chrBlendLoopMotion(PyObject*, PyObject* args) {
    int motion = 0;
    float blend = 0.0f;
    if (!TupleGetInt(args, 0, motion) || !TupleGetFloat(args, 1, blend)) return SilentBadArgument();
    return OnSelected([=](CInstanceBase& i) { i.SetLoopMotion(static_cast<uint32_t>(motion), blend, 1.0f); });
}

// The blend time is 0.1 s when not given.
template <bool Loop>
PyObject* PushMotion(PyObject*, PyObject* args) {
    int motion = 0;
    float blend = kDefaultBlend;
    if (!TupleGetInt(args, 0, motion)) return SilentBadArgument();
    // The second argument is optional, but when present it must be readable as a float or the call
    // is refused.
    if (PyTuple_Size(args) > 1 && !TupleGetFloat(args, 1, blend)) return SilentBadArgument();
    return OnSelected([=](CInstanceBase& i) {
        // Loop is a template constant, so PushOnceMotion and PushLoopMotion each get their own
        // instantiation containing a single branch.
        if (Loop)
            i.PushLoopMotion(static_cast<uint32_t>(motion), blend, 1.0f);
        else
            i.PushOnceMotion(static_cast<uint32_t>(motion), blend, 1.0f);
    });
}

// The scripts turn the other way round: 90 is 270 to the instance.
PyObject* chrSetRotation(PyObject*, PyObject* args) {
    float degrees = 0.0f;
    if (!TupleGetFloat(args, 0, degrees)) return SilentBadArgument();
    // Adds 180 and wraps with fmod, which keeps the sign: 200 becomes 20, but -270 becomes -90
    // rather than 270.
    return OnSelected([=](CInstanceBase& i) { i.SetRotation(std::fmod(degrees + 180.0f, 360.0f)); });
}

PyObject* chrSetRotationAll(PyObject*, PyObject* args) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!TupleGetFloat(args, 0, x) || !TupleGetFloat(args, 1, y) || !TupleGetFloat(args, 2, z))
        return SilentBadArgument();
    return OnSelected([=](CInstanceBase& i) {
        // Works on the actor directly, so the x and y tilt and the z turn are applied without the
        // 180-degree shift of chrSetRotation.
        CActorInstance& actor = i.GetGraphicThingInstanceRef();
        actor.SetXYRotation(x, y);
        actor.SetRotation(z);
    });
}

PyObject* chrBlendRotation(PyObject*, PyObject* args) {
    float degrees = 0.0f, time = 0.0f;
    if (!TupleGetFloat(args, 0, degrees) || !TupleGetFloat(args, 1, time)) return SilentBadArgument();
    // 720 minus the degrees, wrapped by fmod: 90 gives 630 and then 270, 0 gives 0, and inputs
    // above 720 give negative angles.
    return OnSelected([=](CInstanceBase& i) { i.BlendRotation(std::fmod(720.0f - degrees, 360.0f), time); });
}

PyObject* chrGetRotation(PyObject*, PyObject*) {
    CInstanceBase* instance = Selected();
    // Reports 360 minus the stored rotation, so a stored 270 reads as 90; 0.0 without a selection.
    return PyFloat_FromDouble(instance ? 360.0f - instance->GetRotation() : 0.0);
}

PyObject* chrGetRace(PyObject*, PyObject*) {
    CInstanceBase* instance = Selected();
    // 0 without a selection, so race 0 and no selection look alike.
    return PyInt_FromLong(instance ? static_cast<long>(instance->GetRace()) : 0);
}

PyObject* chrGetName(PyObject*, PyObject*) {
    CInstanceBase* instance = Selected();
    // Normally a string, but the integer 0 without a selection, so callers may get either type.
    return instance ? PyString_FromString(instance->GetNameString().c_str()) : PyInt_FromLong(0);
}

PyObject* chrGetBoundBoxOnlyXY(PyObject*, PyObject*) {
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    // Without a selection the box stays all zeros.
    if (CInstanceBase* instance = Selected()) instance->GetBoundBoxOnlyXY(&minX, &minY, &maxX, &maxY);
    return Py_BuildValue("(ffff)", minX, minY, maxX, maxY);
}

PyObject* chrtestGetPKData(PyObject*, PyObject*) {
    CInstanceBase* instance = Selected();
    // Defaults without a selection: alignment 0 and grade 4.
    if (!instance) return Py_BuildValue("(ii)", 0, 4);
    return Py_BuildValue("(ii)", static_cast<int>(instance->GetAlignment()),
                         static_cast<int>(instance->GetAlignmentGrade()));
}

// A fainted actor gets up; a standing one is knocked down, stands up and waits.
PyObject* chrFaintTest(PyObject*, PyObject*) {
    return OnSelected([](CInstanceBase& i) {
        CActorInstance& actor = i.GetGraphicThingInstanceRef();
        // Getting up only clears the faint flag; no motion is queued.
        if (actor.IsFaint()) {
            actor.SetFaint(false);
            return;
        }
        // The damage motion cuts into whatever is playing, then the stand-up and a looping wait
        // are queued behind it; the faint flag is set last.
        actor.InterceptOnceMotion(MOTION_DAMAGE_FLYING, kDefaultBlend);
        actor.PushOnceMotion(MOTION_STAND_UP, kDefaultBlend);
        actor.PushLoopMotion(MOTION_WAIT, kDefaultBlend);
        actor.SetFaint(true);
    });
}

// --- By VID ---

PyObject* chrGetPixelPosition(PyObject*, PyObject* args) {
    // The default is the integers (-100, -100, -100), while a found instance gives floats.
    return AboutVid(
        args, [] { return Py_BuildValue("(iii)", -100, -100, -100); },
        [](CInstanceBase& i) {
            const D3DXVECTOR3 position = i.GetPixelPosition();
            return Py_BuildValue("(fff)", position.x, position.y, position.z);
        });
}

PyObject* chrGetNameByVID(PyObject*, PyObject* args) {
    // Without the instance the answer is the string "None", not Python's None.
    return AboutVid(
        args, [] { return PyString_FromString("None"); },
        [](CInstanceBase& i) { return PyString_FromString(i.GetNameString().c_str()); });
}

PyObject* chrGetGuildID(PyObject*, PyObject* args) {
    // An unknown VID answers guild ID 0.
    return AboutVid(args, Zero, [](CInstanceBase& i) { return PyInt_FromLong(static_cast<long>(i.GetGuildID())); });
}

PyObject* chrGetVirtualNumber(PyObject*, PyObject* args) {
    // An unknown VID answers kNoInstanceType here too, not 0.
    return AboutVid(args, NoInstanceType,
                    [](CInstanceBase& i) { return PyInt_FromLong(static_cast<long>(i.GetVirtualNumber())); });
}

PyObject* chrGetInstanceType(PyObject*, PyObject* args) {
    return AboutVid(args, NoInstanceType,
                    [](CInstanceBase& i) { return PyInt_FromLong(static_cast<long>(i.GetInstanceType())); });
}

// The screen position of the instance raised by the height; (-100, -100) when the projected
// depth truncates to 1 (behind the eye or at the far plane).
PyObject* chrGetProjectPosition(PyObject*, PyObject* args) {
    int vid = 0, height = 0;
    if (!TupleGetInt(args, 0, vid) || !TupleGetInt(args, 1, height)) return SilentBadArgument();
    CInstanceBase* instance = ByVid(vid);
    if (!instance) return Py_BuildValue("(ii)", -100, -100);
    const D3DXVECTOR3 position = instance->GetPixelPosition();
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    // y is negated before projecting and the height is added to z, so the point projected sits
    // that many units above the instance's position.
    CScreen::ProjectPositionWithDepth(position.x, -position.y, position.z + static_cast<float>(height), &x, &y, &depth);
    if (static_cast<int>(depth) == 1) return Py_BuildValue("(ii)", -100, -100);
    // The screen coordinates are truncated toward zero.
    return Py_BuildValue("(ii)", static_cast<int>(x), static_cast<int>(y));
}

PyObject* chrMoveToDestPosition(PyObject*, PyObject* args) {
    int vid = 0, x = 0, y = 0;
    if (!TupleGetInt(args, 0, vid) || !TupleGetInt(args, 1, x) || !TupleGetInt(args, 2, y)) return ReportBadArgument();
    // The destination always has z 0; only x and y come from the script.
    if (CInstanceBase* instance = ByVid(vid))
        instance->MoveToDestPixelPosition(D3DXVECTOR3(static_cast<float>(x), static_cast<float>(y), 0.0f));
    return ReturnNone();
}

// --- The main instance's weapon trace ---

CActorInstance* MainActor() {
    // The weapon-trace methods act on the main instance, not the selected one; without a manager
    // or a main instance they do nothing.
    TManager* manager = Manager();
    CInstanceBase* main = manager ? manager->GetMainInstancePtr() : nullptr;
    return main ? &main->GetGraphicThingInstanceRef() : nullptr;
}

PyObject* chrWeaponTraceSetTexture(PyObject*, PyObject* args) {
    const char* file = nullptr;
    if (!TupleGetString(args, 0, file)) return ReportBadArgument();
    if (CActorInstance* actor = MainActor()) actor->WeaponTraceSetTexture();
    return ReturnNone();
}

PyObject* chrWeaponTraceUseAlpha(PyObject*, PyObject*) {
    if (CActorInstance* actor = MainActor()) actor->WeaponTraceUseAlpha();
    return ReturnNone();
}

PyObject* chrWeaponTraceUseTexture(PyObject*, PyObject*) {
    if (CActorInstance* actor = MainActor()) actor->WeaponTraceUseTexture();
    return ReturnNone();
}

// A rider at (x, y) under VID 1: a player record with the mount (20030 when not given), speeds
// 100 and hair 100. Nothing when VID 1 is taken.
PyObject* chrtestSetRideMan(PyObject*, PyObject* args) {
    int x = 0, y = 0, mount = static_cast<int>(kDefaultMount);
    if (!TupleGetInt(args, 0, x) || !TupleGetInt(args, 1, y)) return ReportBadArgument();
    if (PyTuple_Size(args) > 2 && !TupleGetInt(args, 2, mount)) return ReportBadArgument();
    TManager* manager = Manager();
    // When VID 1 is already in use, nothing changes and the script gets None with no error.
    if (!manager || manager->GetInstancePtr(1)) return ReturnNone();
    // Unlike chrCreateInstance, no name or armor is set here, and the hair is fixed to 100.
    SInstanceCreateInfo info;
    info.type = CActorInstance::INSTANCE_TYPE_PLAYER;
    info.vid = 1;
    info.x = x;
    info.y = y;
    info.mountVnum = static_cast<uint32_t>(mount);
    info.moveSpeed = 100;
    info.attackSpeed = 100;
    info.hair = 100;
    manager->CreateInstance(info);
    return ReturnNone();
}

// --- Tables ---

PyObject* chrRaceToJob(PyObject*, PyObject* args) {
    int race = 0;
    if (!TupleGetInt(args, 0, race)) return SilentBadArgument();
    // A negative race is cast to a large unsigned number before RaceToJob sees it.
    return PyInt_FromLong(static_cast<long>(RaceToJob(static_cast<uint32_t>(race))));
}

PyObject* chrRaceToSex(PyObject*, PyObject* args) {
    int race = 0;
    if (!TupleGetInt(args, 0, race)) return SilentBadArgument();
    return PyInt_FromLong(static_cast<long>(RaceToSex(static_cast<uint32_t>(race))));
}

// The height is 0 when not given.
PyObject* chrSetRaceHeight(PyObject*, PyObject* args) {
    int race = 0;
    float height = 0.0f;
    if (!TupleGetInt(args, 0, race)) return ReportBadArgument();
    if (PyTuple_Size(args) > 1 && !TupleGetFloat(args, 1, height)) return ReportBadArgument();
    // Without a race manager the height is dropped without an error.
    if (CRaceManager* races = CRaceManager::InstancePtr()) races->SetRaceHeight(static_cast<uint32_t>(race), height);
    return ReturnNone();
}

// A name of 4 to 12 bytes goes to the server; any other length is refused with a log line.
PyObject* chrRequestPetName(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return ReportBadArgument();
    // strlen counts bytes, so a multibyte name is measured by its encoded length, not by its
    // characters.
    const size_t length = std::strlen(name);
    if (length < 4 || length > 12) {
        // A refusal is only logged; the script gets None, just as on success.
        Tracen("RequestPetName: petname lenght not allowed!");
        return ReturnNone();
    }
    // Without a sender nothing is sent and no error is raised.
    if (IGameSenders* senders = IGameSenders::InstancePtr()) senders->SendRequestPetNamePacket(name);
    return ReturnNone();
}

// In the client's order.
PyMethodDef g_methods[] = {
    {"DismountHorse", chrDismountHorse, METH_VARARGS, nullptr},
    {"MountHorse", chrMountHorse, METH_VARARGS, nullptr},
    {"Destroy", RunManager<&TManager::Destroy>, METH_VARARGS, nullptr},
    {"Update", RunManager<&TManager::Update>, METH_VARARGS, nullptr},
    {"Deform", RunManager<&TManager::Deform>, METH_VARARGS, nullptr},
    {"Render", RunManager<&TManager::Render>, METH_VARARGS, nullptr},
    {"RenderCollision", RunManager<&TManager::RenderCollision>, METH_VARARGS, nullptr},
    {"CreateInstance", chrCreateInstance, METH_VARARGS, nullptr},
    {"DeleteInstance", WithVid<&TManager::DeleteCharacterInstance>, METH_VARARGS, nullptr},
    {"DeleteInstanceByFade", WithVid<&TManager::DeleteInstanceByFade>, METH_VARARGS, nullptr},
    {"SelectInstance", WithVid<&TManager::SelectCharacterInstance>, METH_VARARGS, nullptr},
    {"HasInstance", chrHasInstance, METH_VARARGS, nullptr},
    {"IsEnemy", InstanceTest<&CInstanceBase::IsEnemy>, METH_VARARGS, nullptr},
    {"IsNPC", InstanceTest<&CInstanceBase::IsNPC>, METH_VARARGS, nullptr},
    {"IsGameMaster", InstanceTest<&CInstanceBase::IsGameMaster>, METH_VARARGS, nullptr},
    {"IsPartyMember", InstanceTest<&CInstanceBase::IsPartyMember>, METH_VARARGS, nullptr},
    {"IsStone", InstanceTest<&CInstanceBase::IsStone>, METH_VARARGS, nullptr},
    {"Select", chrSelect, METH_VARARGS, nullptr},
    {"SetAddRenderMode", RenderModeRGB<&CInstanceBase::SetAddRenderMode>, METH_VARARGS, nullptr},
    {"SetBlendRenderMode", chrSetBlendRenderMode, METH_VARARGS, nullptr},
    {"Unselect", chrUnselect, METH_VARARGS, nullptr},
    {"Hide", chrHide, METH_VARARGS, nullptr},
    {"Show", chrShow, METH_VARARGS, nullptr},
    {"Pick", chrPick, METH_VARARGS, nullptr},
    {"PickAll", chrPickAll, METH_VARARGS, nullptr},
    {"SetArmor", chrSetArmor, METH_VARARGS, nullptr},
    {"SetWeapon", chrSetWeapon, METH_VARARGS, nullptr},
    {"ChangeShape", chrChangeShape, METH_VARARGS, nullptr},
    {"SetRace", chrSetRace, METH_VARARGS, nullptr},
    {"SetHair", chrSetHair, METH_VARARGS, nullptr},
    {"ChangeHair", chrChangeHair, METH_VARARGS, nullptr},
    {"SetVirtualID", chrSetVirtualID, METH_VARARGS, nullptr},
    {"SetNameString", chrSetNameString, METH_VARARGS, nullptr},
    {"SetInstanceType", chrSetInstanceType, METH_VARARGS, nullptr},
    {"SetPixelPosition", chrSetPixelPosition, METH_VARARGS, nullptr},
    {"SetDirection", chrSetDirection, METH_VARARGS, nullptr},
    {"Refresh", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"Revive", chrRevive, METH_VARARGS, nullptr},
    {"Die", chrDie, METH_VARARGS, nullptr},
    {"RequestPetName", chrRequestPetName, METH_VARARGS, nullptr},
    {"AttachEffectByID", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"AttachEffectByName", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"LookAt", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"SetMotionMode", chrSetMotionMode, METH_VARARGS, nullptr},
    {"SetLoopMotion", chrSetLoopMotion, METH_VARARGS, nullptr},
    {"BlendLoopMotion", chrBlendLoopMotion, METH_VARARGS, nullptr},
    {"PushOnceMotion", PushMotion<false>, METH_VARARGS, nullptr},
    {"PushLoopMotion", PushMotion<true>, METH_VARARGS, nullptr},
    {"GetPixelPosition", chrGetPixelPosition, METH_VARARGS, nullptr},
    {"SetRotation", chrSetRotation, METH_VARARGS, nullptr},
    {"SetRotationAll", chrSetRotationAll, METH_VARARGS, nullptr},
    {"BlendRotation", chrBlendRotation, METH_VARARGS, nullptr},
    {"GetRotation", chrGetRotation, METH_VARARGS, nullptr},
    {"GetRace", chrGetRace, METH_VARARGS, nullptr},
    {"GetName", chrGetName, METH_VARARGS, nullptr},
    {"GetNameByVID", chrGetNameByVID, METH_VARARGS, nullptr},
    {"GetGuildID", chrGetGuildID, METH_VARARGS, nullptr},
    {"GetProjectPosition", chrGetProjectPosition, METH_VARARGS, nullptr},
    {"GetVirtualNumber", chrGetVirtualNumber, METH_VARARGS, nullptr},
    {"GetInstanceType", chrGetInstanceType, METH_VARARGS, nullptr},
    {"GetBoundBoxOnlyXY", chrGetBoundBoxOnlyXY, METH_VARARGS, nullptr},
    {"RaceToJob", chrRaceToJob, METH_VARARGS, nullptr},
    {"RaceToSex", chrRaceToSex, METH_VARARGS, nullptr},
    {"testGetPKData", chrtestGetPKData, METH_VARARGS, nullptr},
    {"FaintTest", chrFaintTest, METH_VARARGS, nullptr},
    {"SetMoveSpeed", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"SetAttackSpeed", AcceptAndIgnore, METH_VARARGS, nullptr},
    {"WeaponTraceSetTexture", chrWeaponTraceSetTexture, METH_VARARGS, nullptr},
    {"WeaponTraceUseAlpha", chrWeaponTraceUseAlpha, METH_VARARGS, nullptr},
    {"WeaponTraceUseTexture", chrWeaponTraceUseTexture, METH_VARARGS, nullptr},
    {"MoveToDestPosition", chrMoveToDestPosition, METH_VARARGS, nullptr},
    {"testSetComboType", chrtestSetComboType, METH_VARARGS, nullptr},
    {"testSetAddRenderMode", RenderModeColor<&CInstanceBase::SetAddRenderMode>, METH_VARARGS, nullptr},
    {"testSetModulateRenderMode", RenderModeColor<&CInstanceBase::SetModulateRenderMode>, METH_VARARGS, nullptr},
    {"testSetAddRenderModeRGB", RenderModeRGB<&CInstanceBase::SetAddRenderMode>, METH_VARARGS, nullptr},
    {"testSetModulateRenderModeRGB", RenderModeRGB<&CInstanceBase::SetModulateRenderMode>, METH_VARARGS, nullptr},
    {"testSetSpecularRenderMode", SpecularRenderMode<&CActorInstance::SetSpecularRenderMode>, METH_VARARGS, nullptr},
    {"testSetSpecularRenderMode2", SpecularRenderMode<&CActorInstance::SetSpecularRenderMode2>, METH_VARARGS, nullptr},
    {"testRestoreRenderMode", chrUnselect, METH_VARARGS, nullptr},
    {"testSetRideMan", chrtestSetRideMan, METH_VARARGS, nullptr},
    {"SetRaceHeight", chrSetRaceHeight, METH_VARARGS, nullptr},
    {"SetSash", chrSetSash, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Name and value pairs that initchr adds as integer attributes of the module; values are neither
// unique nor sorted, as MOTION_NONE and MOTION_MODE_RESERVED share 0 and MOTION_SPAWN (25) is
// listed second.
const struct {
    const char* name;
    long value;
} g_constants[] = {
    // The longest name, motions, motion modes, directions, instance types, parts, affects and
    // the server's affect types; PART_SASH last of all.
    {"PLAYER_NAME_MAX_LEN", 12},
    {"MOTION_NONE", 0},
    {"MOTION_SPAWN", 25},
    {"MOTION_WAIT", 1},
    {"MOTION_WALK", 2},
    {"MOTION_RUN", 3},
    {"MOTION_CHANGE_WEAPON", 4},
    {"MOTION_DAMAGE", 5},
    {"MOTION_DAMAGE_FLYING", 6},
    {"MOTION_STAND_UP", 7},
    {"MOTION_DAMAGE_BACK", 8},
    {"MOTION_DAMAGE_FLYING_BACK", 9},
    {"MOTION_STAND_UP_BACK", 10},
    {"MOTION_DEAD", 11},
    {"MOTION_DEAD_BACK", 12},
    {"MOTION_NORMAL_ATTACK", 13},
    {"MOTION_COMBO_ATTACK_1", 14},
    {"MOTION_COMBO_ATTACK_2", 15},
    {"MOTION_COMBO_ATTACK_3", 16},
    {"MOTION_COMBO_ATTACK_4", 17},
    {"MOTION_COMBO_ATTACK_5", 18},
    {"MOTION_COMBO_ATTACK_6", 19},
    {"MOTION_COMBO_ATTACK_7", 20},
    {"MOTION_COMBO_ATTACK_8", 21},
    {"MOTION_INTRO_WAIT", 22},
    {"MOTION_INTRO_SELECTED", 23},
    {"MOTION_INTRO_NOT_SELECTED", 24},
    {"MOTION_FISHING_THROW", 26},
    {"MOTION_FISHING_WAIT", 27},
    {"MOTION_FISHING_STOP", 28},
    {"MOTION_FISHING_REACT", 29},
    {"MOTION_FISHING_CATCH", 30},
    {"MOTION_FISHING_FAIL", 31},
    {"MOTION_STOP", 32},
    {"MOTION_SKILL", 50},
    {"MOTION_CLAP", 306},
    {"MOTION_DANCE_1", 330},
    {"MOTION_DANCE_2", 331},
    {"MOTION_DANCE_3", 332},
    {"MOTION_DANCE_4", 333},
    {"MOTION_DANCE_5", 334},
    {"MOTION_DANCE_6", 335},
    {"MOTION_CONGRATULATION", 347},
    {"MOTION_SELFIE", 348},
    {"MOTION_DANCE_7", 349},
    {"MOTION_DOZE", 350},
    {"MOTION_EXERCISE", 351},
    {"MOTION_PUSHUP", 352},
    {"MOTION_FORGIVE", 353},
    {"MOTION_ANGRY", 354},
    {"MOTION_ATTRACTIVE", 355},
    {"MOTION_SAD", 356},
    {"MOTION_SHY", 357},
    {"MOTION_CHEERUP", 358},
    {"MOTION_BANTER", 359},
    {"MOTION_JOY", 360},
    {"MOTION_CHEERS_1", 307},
    {"MOTION_CHEERS_2", 308},
    {"MOTION_KISS_WITH_WARRIOR", 309},
    {"MOTION_KISS_WITH_ASSASSIN", 310},
    {"MOTION_KISS_WITH_SURA", 311},
    {"MOTION_KISS_WITH_SHAMAN", 312},
    {"MOTION_KISS_WITH_WOLFMAN", 313},
    {"MOTION_FRENCH_KISS_WITH_WARRIOR", 314},
    {"MOTION_FRENCH_KISS_WITH_ASSASSIN", 315},
    {"MOTION_FRENCH_KISS_WITH_SURA", 316},
    {"MOTION_FRENCH_KISS_WITH_SHAMAN", 317},
    {"MOTION_FRENCH_KISS_WITH_WOLFMAN", 318},
    {"MOTION_SLAP_HIT_WITH_WARRIOR", 319},
    {"MOTION_SLAP_HIT_WITH_ASSASSIN", 320},
    {"MOTION_SLAP_HIT_WITH_SURA", 321},
    {"MOTION_SLAP_HIT_WITH_SHAMAN", 322},
    {"MOTION_SLAP_HIT_WITH_WOLFMAN", 323},
    {"MOTION_SLAP_HURT_WITH_WARRIOR", 324},
    {"MOTION_SLAP_HURT_WITH_ASSASSIN", 325},
    {"MOTION_SLAP_HURT_WITH_SURA", 326},
    {"MOTION_SLAP_HURT_WITH_SHAMAN", 327},
    {"MOTION_SLAP_HURT_WITH_WOLFMAN", 328},
    {"MOTION_DIG", 329},
    {"MOTION_MODE_RESERVED", 0},
    {"MOTION_MODE_GENERAL", 1},
    {"MOTION_MODE_ONEHAND_SWORD", 2},
    {"MOTION_MODE_TWOHAND_SWORD", 3},
    {"MOTION_MODE_DUALHAND_SWORD", 4},
    {"MOTION_MODE_CLAW", 5},
    {"MOTION_MODE_BOW", 6},
    {"MOTION_MODE_BOW_SPECIAL", 19},
    {"MOTION_MODE_FAN", 7},
    {"MOTION_MODE_BELL", 8},
    {"MOTION_MODE_FISHING", 9},
    {"MOTION_MODE_HORSE", 10},
    {"MOTION_MODE_HORSE_ONEHAND_SWORD", 11},
    {"MOTION_MODE_HORSE_TWOHAND_SWORD", 12},
    {"MOTION_MODE_HORSE_DUALHAND_SWORD", 13},
    {"MOTION_MODE_HORSE_CLAW", 14},
    {"MOTION_MODE_HORSE_BOW", 15},
    {"MOTION_MODE_HORSE_FAN", 16},
    {"MOTION_MODE_HORSE_BELL", 17},
    {"MOTION_MODE_WEDDING_DRESS", 18},
    {"DIR_NORTH", 0},
    {"DIR_NORTHEAST", 1},
    {"DIR_EAST", 2},
    {"DIR_SOUTHEAST", 3},
    {"DIR_SOUTH", 4},
    {"DIR_SOUTHWEST", 5},
    {"DIR_WEST", 6},
    {"DIR_NORTHWEST", 7},
    {"INSTANCE_TYPE_PLAYER", 6},
    {"INSTANCE_TYPE_NPC", 1},
    {"INSTANCE_TYPE_ENEMY", 0},
    {"INSTANCE_TYPE_BUILDING", 5},
    {"INSTANCE_TYPE_OBJECT", 10},
    {"PART_WEAPON", 1},
    {"PART_HEAD", 2},
    {"PART_WEAPON_LEFT", 3},
    {"AFFECT_POISON", 3},
    {"AFFECT_SLOW", 4},
    {"AFFECT_STUN", 5},
    {"AFFECT_MOV_SPEED_POTION", 11},
    {"AFFECT_ATT_SPEED_POTION", 12},
    {"AFFECT_JEOKRANG", 14},
    {"AFFECT_CHEONGRANG", 15},
    {"AFFECT_FISH_MIND", 13},
    {"AFFECT_JEONGWI", 16},
    {"AFFECT_GEOMGYEONG", 17},
    {"AFFECT_CHEONGEUN", 18},
    {"AFFECT_GYEONGGONG", 19},
    {"AFFECT_EUNHYEONG", 20},
    {"AFFECT_GWIGEOM", 21},
    {"AFFECT_GONGPO", 22},
    {"AFFECT_JUMAGAP", 23},
    {"AFFECT_HOSIN", 24},
    {"AFFECT_BOHO", 25},
    {"AFFECT_KWAESOK", 26},
    {"AFFECT_HEUKSIN", 27},
    {"AFFECT_MUYEONG", 28},
    {"AFFECT_GICHEON", 31},
    {"AFFECT_JEUNGRYEOK", 32},
    {"AFFECT_PABEOP", 34},
    {"AFFECT_FALLEN_CHEONGEUN", 35},
    {"AFFECT_CHINA_FIREWORK", 40},
    {"AFFECT_STATUE1", 45},
    {"AFFECT_STATUE2", 46},
    {"AFFECT_STATUE3", 47},
    {"AFFECT_STATUE4", 48},
    {"AFFECT_RESIST_BUFF", 65},
    {"AFFECT_CRITICAL_BUFF", 66},
    {"AFFECT_REFLECT_BUFF", 67},
    {"AFFECT_BLEEDING", 44},
    {"NEW_AFFECT_MALL", 510},
    {"NEW_AFFECT_NO_DEATH_PENALTY", 511},
    {"NEW_AFFECT_SKILL_BOOK_BONUS", 512},
    {"NEW_AFFECT_SKILL_BOOK_NO_DELAY", 513},
    {"NEW_AFFECT_EXP_BONUS", 500},
    {"NEW_AFFECT_EXP_BONUS_EURO_FREE", 516},
    {"NEW_AFFECT_EXP_BONUS_EURO_FREE_UNDER_15", 517},
    {"NEW_AFFECT_ITEM_BONUS", 501},
    {"NEW_AFFECT_SAFEBOX", 502},
    {"NEW_AFFECT_AUTOLOOT", 503},
    {"NEW_AFFECT_FISH_MIND", 504},
    {"NEW_AFFECT_MARRIAGE_FAST", 505},
    {"NEW_AFFECT_GOLD_BONUS", 506},
    {"NEW_AFFECT_AUTO_HP_RECOVERY", 534},
    {"NEW_AFFECT_AUTO_SP_RECOVERY", 535},
    {"NEW_AFFECT_DRAGON_SOUL_QUALIFIED", 540},
    {"NEW_AFFECT_DRAGON_SOUL_DECK1", 541},
    {"NEW_AFFECT_DRAGON_SOUL_DECK2", 542},
    {"NEW_AFFECT_EXP_BONUS_EVENT", 557},
    {"NEW_AFFECT_ATT_SPEED_SLOW", 558},
    {"PART_SASH", 5},
};

}  // namespace

void initchr() {
    // Py_InitModule returns a borrowed module object, so it is not released here.
    PyObject* module = Py_InitModule("chr", g_methods);
    if (!module) {
        TraceError("initchr: the module cannot be created");
        return;
    }
    // Each entry of g_constants becomes one module attribute, in table order.
    for (const auto& constant : g_constants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
