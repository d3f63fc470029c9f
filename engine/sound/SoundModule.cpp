// The script module "snd". A missing or unreadable argument, or no sound manager, makes a
// method answer None (clearing any pending script error) without touching the manager; every
// method answers None.
#include "engine/sound/SoundModule.h"

#include <Python.h>

#include "engine/base/Log.h"
#include "engine/script/PythonArguments.h"
#include "engine/sound/SoundManager.h"

namespace {

// Runs the operation on the singleton sound manager and answers None; with no manager,
// SilentBadArgument answers instead and the operation never runs.
template <typename Operation>
PyObject* WithManager(Operation operation) {
    CSoundManager* manager = CSoundManager::InstancePtr();
    if (!manager) return SilentBadArgument();
    operation(*manager);
    return ReturnNone();
}

template <typename Operation>
PyObject* WithName(PyObject* args, Operation operation) {
    const char* name = nullptr;
    // The name is read before the manager is looked up, so a bad argument ends the call whether or
    // not a manager exists.
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    // Captures by reference are safe here because WithManager runs the lambda before this call
    // returns.
    return WithManager([&](CSoundManager& manager) { operation(manager, name); });
}

template <typename Operation>
PyObject* WithFloat(PyObject* args, Operation operation) {
    float value = 0.0f;
    // Same order as WithName: the float is read first, then the manager is looked up.
    if (!TupleGetFloat(args, 0, value)) return SilentBadArgument();
    return WithManager([&](CSoundManager& manager) { operation(manager, value); });
}

PyObject* sndPlaySound(PyObject*, PyObject* args) {
    return WithName(args, [](CSoundManager& manager, const char* name) { manager.PlaySound2D(name); });
}

PyObject* sndPlaySound3D(PyObject*, PyObject* args) {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    const char* name = nullptr;
    // All four arguments must read. The sound plays one loop at the normal 3D scale, and the voice
    // index is not passed back to the script.
    if (!TupleGetFloat(args, 0, x) || !TupleGetFloat(args, 1, y) || !TupleGetFloat(args, 2, z) ||
        !TupleGetString(args, 3, name))
        return SilentBadArgument();
    return WithManager([&](CSoundManager& manager) { manager.PlaySound3D(x, y, z, name, 1); });
}

PyObject* sndPlayMusic(PyObject*, PyObject* args) {
    // PlayMusicFile puts the file in slot 0 at the current music volume with no fade.
    return WithName(args, [](CSoundManager& manager, const char* name) { manager.PlayMusicFile(name); });
}

PyObject* sndFadeInMusic(PyObject*, PyObject* args) {
    return WithName(args, [](CSoundManager& manager, const char* name) {
        // At the default 0.016 per update, a slot rises from silence to volume 1.0 in 63 updates.
        manager.FadeInMusic(name, CSoundManager::kDefaultFadeSpeed);
    });
}

PyObject* sndFadeOutMusic(PyObject*, PyObject* args) {
    return WithName(args, [](CSoundManager& manager, const char* name) {
        manager.FadeOutMusic(name, CSoundManager::kDefaultFadeSpeed);
    });
}

PyObject* sndFadeOutAllMusic(PyObject*, PyObject*) {
    // No arguments are read; every busy slot fades out at the fixed 0.01 per update.
    return WithManager([](CSoundManager& manager) { manager.FadeOutAllMusic(); });
}

PyObject* sndFadeLimitOutMusic(PyObject*, PyObject* args) {
    const char* name = nullptr;
    float ratio = 0.0f;
    // The name comes first, then the limit ratio, which FadeLimitOutMusic maps through
    // ConvertVolumeCurve.
    if (!TupleGetString(args, 0, name) || !TupleGetFloat(args, 1, ratio)) return SilentBadArgument();
    return WithManager(
        [&](CSoundManager& manager) { manager.FadeLimitOutMusic(name, ratio, CSoundManager::kDefaultFadeSpeed); });
}

PyObject* sndStopAllSound(PyObject*, PyObject*) {
    // The script's StopAllSound reaches only the positional voices.
    return WithManager([](CSoundManager& manager) { manager.StopAllSound3D(); });
}

PyObject* sndSetMusicVolume(PyObject*, PyObject* args) {
    // Serves both SetMusicVolume and SetMusicVolumef in the table; either way the value is used as
    // a volume and clamped, not mapped through ConvertVolumeCurve.
    return WithFloat(args, [](CSoundManager& manager, float volume) { manager.SetMusicVolume(volume); });
}

PyObject* sndSetSoundVolumef(PyObject*, PyObject* args) {
    // The ratio goes through ConvertVolumeCurve, e.g. 0.5 gives about 0.316.
    return WithFloat(args, [](CSoundManager& manager, float ratio) { manager.SetSoundVolumef(ratio); });
}

PyObject* sndSetSoundVolume(PyObject*, PyObject* args) {
    int grade = 0;
    // An integer grade: 5 gives 1.0 and 3 about 0.398. Grade 0 gives 0, which makes every Play
    // call of the manager return early.
    if (!TupleGetInt(args, 0, grade)) return SilentBadArgument();
    return WithManager([&](CSoundManager& manager) { manager.SetSoundVolumeGrade(grade); });
}

PyObject* sndSetSoundScale(PyObject*, PyObject* args) {
    // With a scale of 200, a sound 1000 world units from the centre is placed 5 listener units
    // from the listener.
    return WithFloat(args, [](CSoundManager& manager, float scale) { manager.SetSoundScale(scale); });
}

PyObject* sndSetAmbienceSoundScale(PyObject*, PyObject* args) {
    return WithFloat(args, [](CSoundManager& manager, float scale) { manager.SetAmbienceSoundScale(scale); });
}

// The all-null entry ends the table as Py_InitModule requires, and METH_VARARGS hands each
// function the argument tuple.
PyMethodDef g_methods[] = {
    {"PlaySound", sndPlaySound, METH_VARARGS, nullptr},
    {"PlaySound3D", sndPlaySound3D, METH_VARARGS, nullptr},
    {"PlayMusic", sndPlayMusic, METH_VARARGS, nullptr},
    {"FadeInMusic", sndFadeInMusic, METH_VARARGS, nullptr},
    {"FadeOutMusic", sndFadeOutMusic, METH_VARARGS, nullptr},
    {"FadeOutAllMusic", sndFadeOutAllMusic, METH_VARARGS, nullptr},
    {"FadeLimitOutMusic", sndFadeLimitOutMusic, METH_VARARGS, nullptr},
    {"StopAllSound", sndStopAllSound, METH_VARARGS, nullptr},
    {"SetMusicVolumef", sndSetMusicVolume, METH_VARARGS, nullptr},
    {"SetMusicVolume", sndSetMusicVolume, METH_VARARGS, nullptr},
    {"SetSoundVolumef", sndSetSoundVolumef, METH_VARARGS, nullptr},
    {"SetSoundVolume", sndSetSoundVolume, METH_VARARGS, nullptr},
    {"SetSoundScale", sndSetSoundScale, METH_VARARGS, nullptr},
    {"SetAmbienceSoundScale", sndSetAmbienceSoundScale, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initsnd() {
    // Py_InitModule answers null when the module cannot be made; the failure is only logged.
    if (!Py_InitModule("snd", g_methods)) TraceError("initsnd: the module cannot be created");
}
