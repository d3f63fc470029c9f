// The "player" module's mouse, keyboard and camera input, the actions the scripts start (combo,
// emotion, picking up ground items) and the character menu. Buttons are passed on unsigned, so
// a negative one is out of range for the player.
#include <Python.h>

#include "client/player/PythonPlayer.h"
#include "client/player/PythonPlayerModuleMethods.h"
#include "engine/script/PythonArguments.h"

namespace playermodule {
namespace {

// A method without arguments that calls one operation of the player.
template <void (CPythonPlayer::*Operation)()>
PyObject* PlayerOperation(PyObject*, PyObject*) {
    // The arguments are never read, so a call with extra arguments still runs the operation. The
    // operation runs only on the player that WithPlayer hands over.
    return WithPlayer([](CPythonPlayer& p) {
        (p.*Operation)();
        return ReturnNone();
    });
}

}  // namespace

PyObject* PickCloseItemVector(PyObject* self, PyObject* args) {
    // Same wrapper as PickCloseItem below; the two differ only in the player operation they name.
    return PlayerOperation<&CPythonPlayer::PickCloseItemVector>(self, args);
}

PyObject* PickCloseItem(PyObject* self, PyObject* args) {
    return PlayerOperation<&CPythonPlayer::PickCloseItem>(self, args);
}

PyObject* SetMouseState(PyObject*, PyObject* args) {
    return WithTwoInts(args, [](CPythonPlayer& p, int button, int state) {
        // The state is converted the same way as the button, so a state of -1 arrives as
        // 0xFFFFFFFF.
        p.SetMouseState(static_cast<uint32_t>(button), static_cast<uint32_t>(state));
        return ReturnNone();
    });
}

PyObject* SetMouseFunc(PyObject*, PyObject* args) {
    return WithTwoInts(args, [](CPythonPlayer& p, int button, int function) {
        p.SetMouseFunc(static_cast<uint32_t>(button), static_cast<uint32_t>(function));
        return ReturnNone();
    });
}

PyObject* GetMouseFunc(PyObject*, PyObject* args) {
    // WithInt already delivers the button as uint32_t. The answer is the stored function code as a
    // script int.
    return WithInt(args, [](CPythonPlayer& p, uint32_t button) { return Int(p.GetMouseFunc(button)); });
}

PyObject* SetMouseMiddleButtonState(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t state) {
        p.SetMouseMiddleButtonState(state);
        return ReturnNone();
    });
}

// The emotion number is read and not used: the player's one emotion is the kiss of its target.
PyObject* ActEmotion(PyObject*, PyObject* args) {
    return WithInt(args, [](CPythonPlayer& p, uint32_t emotion) {
        p.ActEmotion(emotion);
        return ReturnNone();
    });
}

PyObject* ComboAttack(PyObject* self, PyObject* args) {
    return PlayerOperation<&CPythonPlayer::ComboAttack>(self, args);
}

PyObject* SetAutoCameraRotationSpeed(PyObject*, PyObject* args) {
    float speed = 0.0f;
    CPythonPlayer* player = Player();
    // A missing player and an unreadable speed get the same SilentBadArgument answer.
    // SetQuickCameraMode uses ReportBadArgument for the same two cases.
    if (!player || !TupleGetFloat(args, 0, speed)) return SilentBadArgument();
    player->SetAutoCameraRotationSpeed(speed);
    return ReturnNone();
}

PyObject* SetAttackKeyState(PyObject*, PyObject* args) {
    int pressed = 0;
    // Any nonzero integer counts as pressed, so 2 becomes true. A missing player is not an error
    // here: the call returns None.
    if (!TupleGetInt(args, 0, pressed))
        return RaiseRuntimeError("playerSetAttackKeyState(isPressed) - There is no first argument");
    if (CPythonPlayer* player = Player()) player->SetAttackKeyState(pressed != 0);
    return ReturnNone();
}

PyObject* SetSingleDIKKeyState(PyObject*, PyObject* args) {
    int key = 0;
    int pressed = 0;
    if (!TupleGetInt(args, 0, key))
        return RaiseRuntimeError("playerSetSingleDIKKeyState(eDIK, isPressed) - There is no first argument");
    // The second read comes after the first, so the error text names the exact argument that is
    // missing. The key code goes on as a signed int, unlike the mouse buttons.
    if (!TupleGetInt(args, 1, pressed))
        return RaiseRuntimeError("playerSetSingleDIKKeyState(eDIK, isPressed) - There is no second argument");
    if (CPythonPlayer* player = Player()) player->SetSingleDIKKeyState(key, pressed != 0);
    return ReturnNone();
}

PyObject* EndKeyWalkingImmediately(PyObject* self, PyObject* args) {
    return PlayerOperation<&CPythonPlayer::EndKeyWalkingImmediately>(self, args);
}

PyObject* ResetCameraRotation(PyObject* self, PyObject* args) {
    return PlayerOperation<&CPythonPlayer::ResetCameraRotation>(self, args);
}

PyObject* SetQuickCameraMode(PyObject*, PyObject* args) {
    int on = 0;
    CPythonPlayer* player = Player();
    // A missing player raises here through ReportBadArgument, unlike the key setters above, which
    // ignore it.
    if (!player || !TupleGetInt(args, 0, on)) return ReportBadArgument();
    player->SetQuickCameraMode(on != 0);
    return ReturnNone();
}

PyObject* OpenCharacterMenu(PyObject*, PyObject* args) {
    // The vid is passed on unchanged. Which character's menu opens is left to the player.
    return WithInt(args, [](CPythonPlayer& p, uint32_t vid) {
        p.OpenCharacterMenu(vid);
        return ReturnNone();
    });
}

}  // namespace playermodule
