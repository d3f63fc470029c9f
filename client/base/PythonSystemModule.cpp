/*
 * Builds the script module "systemSetting", through which the scripts read and change the settings
 * object. Each function first finds the single CPythonSystem instance and then reads its integer,
 * float or string arguments from the call tuple. The setters only edit the current record, so a
 * change reaches the client only through ApplyConfig and reaches "torva2.cfg" only through
 * SaveConfig, which the scripts also call through this module. Resolution and rate indexes point
 * into the list built by EnumerateDisplayModes. initsystemSetting registers the method table and
 * adds the window indexes as module constants.
 */
#include <Python.h>

#include "client/base/PythonSystem.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/script/PythonArguments.h"

// Methods with a bad argument, or called while no settings object exists, answer None and
// change nothing.
namespace {

using TConfig = CPythonSystem::SConfig;

// The settings object, or null; every method starts with it.
CPythonSystem* System() { return CPythonSystem::InstancePtr(); }

// The "i" format reads a C int from the variable arguments, so the value is narrowed here first; a
// larger value wraps, for example 2^32 + 5 goes out as 5.
PyObject* BuildInt(int64_t value) { return Py_BuildValue("i", static_cast<int>(value)); }

// A getter of one flag and a setter that stores (argument == 1).
template <bool TConfig::*Flag>
PyObject* GetFlag(PyObject*, PyObject*) {
    // There is one instance per flag member listed in g_methods; the bool goes out as 0 or 1.
    CPythonSystem* system = System();
    if (!system) return SilentBadArgument();
    return BuildInt(system->GetConfig().*Flag);
}

// Only exactly 1 sets the flag: 2 or -1 clear it just as 0 does. The change stays in the current
// record and reaches the file only through SaveConfig.
template <bool TConfig::*Flag>
PyObject* SetFlag(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    int value = 0;
    if (!system || !TupleGetInt(args, 0, value)) return SilentBadArgument();
    system->GetConfig().*Flag = value == 1;
    return ReturnNone();
}

// The scripts name nothing to reserve: the resource manager is handed an empty list.
PyObject* systemReserveResource(PyObject*, PyObject*) {
    // This runs even when no settings object exists, and a missing resource manager is not treated
    // as an error: the call answers None either way.
    if (CResourceManager* resources = CResourceManager::InstancePtr()) resources->ReserveResourceList({});
    return ReturnNone();
}

// Widths are stored unsigned and go out as signed 32-bit numbers; heights below do the same.
PyObject* systemGetWidth(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    return system ? BuildInt(static_cast<int32_t>(system->GetWidth())) : SilentBadArgument();
}

PyObject* systemGetHeight(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    return system ? BuildInt(static_cast<int32_t>(system->GetHeight())) : SilentBadArgument();
}

PyObject* systemSetInterfaceHandler(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    PyObject* handler = nullptr;
    if (!system || !TupleGetObject(args, 0, handler)) return SilentBadArgument();
    system->SetInterfaceHandler(handler);
    return ReturnNone();
}

PyObject* systemDestroyInterfaceHandler(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    if (!system) return SilentBadArgument();
    system->DestroyInterfaceHandler();
    return ReturnNone();
}

PyObject* systemIsInterfaceConfig(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    return system ? BuildInt(system->IsInterfaceConfig()) : SilentBadArgument();
}

// Expects six integers: the window index (one of the WINDOW_ constants) and its five status
// values. A missing value or an index outside 0..9 ends the call as a bad argument with nothing
// stored. The values stay in memory until SaveInterfaceStatus writes "interface.cfg".
PyObject* systemSaveWindowStatus(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    int index = 0;
    CPythonSystem::TWindowStatus status{};
    if (!system || !TupleGetInt(args, 0, index)) return SilentBadArgument();
    // Arguments 1 to 5 fill the five status slots in order, and reading stops at the first one
    // that is missing or not an integer.
    for (size_t i = 0; i < status.size(); ++i)
        if (!TupleGetInt(args, static_cast<int>(i) + 1, status[i])) return SilentBadArgument();
    if (!system->SetWindowStatus(index, status)) return SilentBadArgument();
    return ReturnNone();
}

PyObject* systemGetWindowStatus(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    int index = 0;
    CPythonSystem::TWindowStatus status{};
    // An unknown index is a bad argument here, unlike the resolution getters below, which answer
    // zeros.
    if (!system || !TupleGetInt(args, 0, index) || !system->GetWindowStatus(index, status)) return SilentBadArgument();
    return Py_BuildValue("iiiii", status[0], status[1], status[2], status[3], status[4]);
}

PyObject* systemGetResolutionCount(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    return system ? BuildInt(static_cast<int64_t>(system->GetResolutionCount())) : SilentBadArgument();
}

// An index outside the list counts 0 rates rather than failing, so a script loop over the rates
// simply does nothing.
PyObject* systemGetFrequencyCount(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    int index = 0;
    if (!system || !TupleGetInt(args, 0, index)) return SilentBadArgument();
    const CPythonSystem::SResolution* resolution = system->GetResolution(index);
    return BuildInt(resolution ? static_cast<int64_t>(resolution->refreshRates.size()) : 0);
}

PyObject* BuildResolution(uint32_t width, uint32_t height, uint32_t bits) {
    return Py_BuildValue("iii", static_cast<int>(width), static_cast<int>(height), static_cast<int>(bits));
}

// Reads the current record, not the applied one, so after SetConfig it reports the chosen mode
// before ApplyConfig; that mode need not appear in the enumerated list.
PyObject* systemGetCurrentResolution(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    if (!system) return SilentBadArgument();
    const TConfig& config = system->GetConfig();
    return BuildResolution(config.width, config.height, config.bitsPerPixel);
}

PyObject* systemGetResolution(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    int index = 0;
    if (!system || !TupleGetInt(args, 0, index)) return SilentBadArgument();
    const CPythonSystem::SResolution* resolution = system->GetResolution(index);
    // An index outside the list yields (0, 0, 0) rather than an error.
    if (!resolution) return BuildResolution(0, 0, 0);
    return BuildResolution(resolution->width, resolution->height, resolution->bitsPerPixel);
}

PyObject* systemGetFrequency(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    int index = 0, rateIndex = 0;
    if (!system || !TupleGetInt(args, 0, index) || !TupleGetInt(args, 1, rateIndex)) return SilentBadArgument();
    const CPythonSystem::SResolution* resolution = system->GetResolution(index);
    // Either index out of range yields 0, the same value that a stored rate of 0 (the display
    // default) gives.
    if (!resolution || rateIndex < 0 || static_cast<size_t>(rateIndex) >= resolution->refreshRates.size())
        return BuildInt(0);
    return BuildInt(static_cast<int32_t>(resolution->refreshRates[static_cast<size_t>(rateIndex)]));
}

PyObject* systemApplyConfig(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    if (!system) return SilentBadArgument();
    system->ApplyConfig();
    return ReturnNone();
}

// The low byte of an integer argument, as a signed number.
float SignedLowByte(int value) { return static_cast<float>(static_cast<int8_t>(static_cast<uint8_t>(value))); }

// Takes ten integers in this order: resolution index, rate index, software cursor, one value that
// is read but unused, object culling, music volume, voice volume, gamma, visibility and shop names
// range. Nothing is applied or saved here; ApplyConfig and SaveConfig must follow.
PyObject* systemSetConfig(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    int values[10] = {};
    if (!system) return SilentBadArgument();
    for (int i = 0; i < 10; ++i)
        if (!TupleGetInt(args, i, values[i])) return SilentBadArgument();
    const auto [resolutionIndex, rateIndex, softwareCursor, ignored, objectCulling, musicVolume, voiceVolume, gamma,
                visibility, shopNamesRange] = values;
    (void)ignored;

    // A resolution or rate index outside the list drops the whole call with None. The record is
    // edited as a copy and stored only at the end, so in that case no field changes.
    const CPythonSystem::SResolution* resolution = system->GetResolution(resolutionIndex);
    if (!resolution || rateIndex < 0 || static_cast<size_t>(rateIndex) >= resolution->refreshRates.size())
        return ReturnNone();
    TConfig config = system->GetConfig();
    config.width = resolution->width;
    config.height = resolution->height;
    config.bitsPerPixel = resolution->bitsPerPixel;
    config.refreshRate = resolution->refreshRates[static_cast<size_t>(rateIndex)];
    config.softwareCursor = softwareCursor != 0;
    config.objectCulling = objectCulling != 0;
    // Only the low byte counts: 1 gives 1.0, 255 gives -1.0 and 256 gives 0.0, so a script can set
    // only whole volumes here.
    config.musicVolume = SignedLowByte(musicVolume);
    // The grade is kept as an unsigned byte: 3 stays 3, -1 becomes 255 and 261 becomes 5.
    config.voiceVolume = static_cast<uint8_t>(voiceVolume);
    config.gamma = gamma;
    config.visibility = visibility;
    config.shopNamesRange = SignedLowByte(shopNamesRange);
    // Replaces the whole current record with the edited copy; fields that SetConfig does not take
    // keep the values they had when the copy was made.
    system->GetConfig() = config;
    return ReturnNone();
}

PyObject* systemSaveConfig(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    // Answers 1 when "torva2.cfg" was written and 0 when it could not be.
    return system ? BuildInt(system->SaveConfig()) : SilentBadArgument();
}

PyObject* systemGetConfig(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    if (!system) return SilentBadArgument();
    const TConfig& config = system->GetConfig();
    // Returns 0 when the current width, height and bits are not listed, which the scripts cannot
    // tell apart from the first mode; the rate index is then searched within that resolution.
    const int resolutionIndex = system->FindResolutionIndex();
    // These nine values are ordered differently from SetConfig's ten: there is no unused slot, so
    // object culling comes fourth here but fifth there. Floats go as double because "f" reads a
    // double from the variable arguments.
    return Py_BuildValue("iiiifiiif", resolutionIndex, system->FindFrequencyIndex(resolutionIndex),
                         static_cast<int>(config.softwareCursor), static_cast<int>(config.objectCulling),
                         static_cast<double>(config.musicVolume), config.voiceVolume, config.gamma, config.visibility,
                         static_cast<double>(config.shopNamesRange));
}

PyObject* systemSetSaveID(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    int flag = 0;
    const char* name = nullptr;
    if (!system || !TupleGetInt(args, 0, flag) || !TupleGetString(args, 1, name)) return SilentBadArgument();
    // Any flag other than 1 changes nothing, though the name must still be a string. A kept name
    // is cut to its first kMaxSaveIdLength characters, so a 25-character name keeps 19.
    if (flag == 1) {
        TConfig& config = system->GetConfig();
        config.saveIdFlag = 1;
        config.saveId = std::string(name).substr(0, CPythonSystem::kMaxSaveIdLength);
    }
    return ReturnNone();
}

PyObject* systemIsSaveID(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    return system ? BuildInt(system->GetConfig().saveIdFlag) : SilentBadArgument();
}

PyObject* systemGetSaveID(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    // The name is copied into a new Python string, so later changes to the record do not reach it.
    return system ? Py_BuildValue("s", system->GetConfig().saveId.c_str()) : SilentBadArgument();
}

PyObject* systemGetMusicVolume(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    return system ? Py_BuildValue("f", static_cast<double>(system->GetConfig().musicVolume)) : SilentBadArgument();
}

PyObject* systemGetSoundVolume(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    return system ? BuildInt(system->GetConfig().voiceVolume) : SilentBadArgument();
}

PyObject* systemSetMusicVolume(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    float volume = 0.0f;
    if (!system || !TupleGetFloat(args, 0, volume)) return SilentBadArgument();
    // The volume is stored as given, without limiting it to 0..1.
    system->GetConfig().musicVolume = volume;
    return ReturnNone();
}

PyObject* systemSetSoundVolumef(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    float volume = 0.0f;
    if (!system || !TupleGetFloat(args, 0, volume)) return SilentBadArgument();
    // The fraction is turned into the 0 to 5 grade: 1.0 gives 5, and 0.5 gives 2.5, which is kept
    // as 2.
    const double grade = static_cast<double>(volume) * 5.0;
    // Truncated toward zero; a value no 32-bit grade can hold counts as 0.
    system->GetConfig().voiceVolume = grade > -2147483648.0 && grade < 2147483648.0 ? static_cast<int32_t>(grade) : 0;
    return ReturnNone();
}

PyObject* systemGetShadowLevel(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    return system ? BuildInt(system->GetShadowLevel()) : SilentBadArgument();
}

PyObject* systemSetShadowLevel(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    int level = 0;
    if (!system || !TupleGetInt(args, 0, level)) return SilentBadArgument();
    // 0 and negative levels are ignored, and levels above kMaxShadowLevel are clamped by
    // SetShadowLevel, so 7 stores 5.
    if (level > 0) system->SetShadowLevel(static_cast<unsigned>(level));
    return ReturnNone();
}

PyObject* systemSetShopNamesRange(PyObject*, PyObject* args) {
    CPythonSystem* system = System();
    float range = 0.0f;
    if (!system || !TupleGetFloat(args, 0, range)) return SilentBadArgument();
    // The range is stored as given; SetConfig is the other writer here and keeps only whole values
    // from -128 to 127.
    system->GetConfig().shopNamesRange = range;
    return ReturnNone();
}

PyObject* systemGetShopNamesRange(PyObject*, PyObject*) {
    CPythonSystem* system = System();
    return system ? Py_BuildValue("f", static_cast<double>(system->GetConfig().shopNamesRange)) : SilentBadArgument();
}

// Every entry uses METH_VARARGS, so each function receives its arguments as one tuple. The
// all-null entry ends the table and must stay last. The names, including the lower-case
// "isInterfaceConfig" and "isSaveID", are the ones the scripts call.
PyMethodDef g_methods[] = {
    {"GetWidth", systemGetWidth, METH_VARARGS, nullptr},
    {"GetHeight", systemGetHeight, METH_VARARGS, nullptr},
    {"SetInterfaceHandler", systemSetInterfaceHandler, METH_VARARGS, nullptr},
    {"DestroyInterfaceHandler", systemDestroyInterfaceHandler, METH_VARARGS, nullptr},
    {"isInterfaceConfig", systemIsInterfaceConfig, METH_VARARGS, nullptr},
    {"SaveWindowStatus", systemSaveWindowStatus, METH_VARARGS, nullptr},
    {"GetWindowStatus", systemGetWindowStatus, METH_VARARGS, nullptr},
    {"GetResolutionCount", systemGetResolutionCount, METH_VARARGS, nullptr},
    {"GetFrequencyCount", systemGetFrequencyCount, METH_VARARGS, nullptr},
    {"GetCurrentResolution", systemGetCurrentResolution, METH_VARARGS, nullptr},
    {"GetResolution", systemGetResolution, METH_VARARGS, nullptr},
    {"GetFrequency", systemGetFrequency, METH_VARARGS, nullptr},
    {"ApplyConfig", systemApplyConfig, METH_VARARGS, nullptr},
    {"SetConfig", systemSetConfig, METH_VARARGS, nullptr},
    {"SaveConfig", systemSaveConfig, METH_VARARGS, nullptr},
    {"GetConfig", systemGetConfig, METH_VARARGS, nullptr},
    {"SetSaveID", systemSetSaveID, METH_VARARGS, nullptr},
    {"isSaveID", systemIsSaveID, METH_VARARGS, nullptr},
    {"GetSaveID", systemGetSaveID, METH_VARARGS, nullptr},
    {"GetMusicVolume", systemGetMusicVolume, METH_VARARGS, nullptr},
    {"GetSoundVolume", systemGetSoundVolume, METH_VARARGS, nullptr},
    {"SetMusicVolume", systemSetMusicVolume, METH_VARARGS, nullptr},
    {"SetSoundVolumef", systemSetSoundVolumef, METH_VARARGS, nullptr},
    {"IsSoftwareCursor", GetFlag<&TConfig::softwareCursor>, METH_VARARGS, nullptr},
    {"SetViewChatFlag", SetFlag<&TConfig::viewChat>, METH_VARARGS, nullptr},
    {"IsViewChat", GetFlag<&TConfig::viewChat>, METH_VARARGS, nullptr},
    {"SetAlwaysShowNameFlag", SetFlag<&TConfig::alwaysViewName>, METH_VARARGS, nullptr},
    {"IsAlwaysShowName", GetFlag<&TConfig::alwaysViewName>, METH_VARARGS, nullptr},
    {"SetShowDamageFlag", SetFlag<&TConfig::showDamage>, METH_VARARGS, nullptr},
    {"IsShowDamage", GetFlag<&TConfig::showDamage>, METH_VARARGS, nullptr},
    {"SetShowSalesTextFlag", SetFlag<&TConfig::showSalesText>, METH_VARARGS, nullptr},
    {"IsShowSalesText", GetFlag<&TConfig::showSalesText>, METH_VARARGS, nullptr},
    {"GetShadowLevel", systemGetShadowLevel, METH_VARARGS, nullptr},
    {"SetShadowLevel", systemSetShadowLevel, METH_VARARGS, nullptr},
    {"SetFogMode", SetFlag<&TConfig::fogMode>, METH_VARARGS, nullptr},
    {"IsFogMode", GetFlag<&TConfig::fogMode>, METH_VARARGS, nullptr},
    {"SetShowMobAIFlag", SetFlag<&TConfig::showMobAiFlag>, METH_VARARGS, nullptr},
    {"IsShowMobAIFlag", GetFlag<&TConfig::showMobAiFlag>, METH_VARARGS, nullptr},
    {"SetShowMobLevel", SetFlag<&TConfig::showMobLevel>, METH_VARARGS, nullptr},
    {"IsShowMobLevel", GetFlag<&TConfig::showMobLevel>, METH_VARARGS, nullptr},
    {"SetShopNamesRange", systemSetShopNamesRange, METH_VARARGS, nullptr},
    {"GetShopNamesRange", systemGetShopNamesRange, METH_VARARGS, nullptr},
    {"IsShowHighlight", GetFlag<&TConfig::showHighlight>, METH_VARARGS, nullptr},
    {"SetShowHighlightFlag", SetFlag<&TConfig::showHighlight>, METH_VARARGS, nullptr},
    {"ReserveResource", systemReserveResource, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

void initsystemSetting() {
    // Py_InitModule is the Python 2 interface. The module keeps pointing into g_methods, which is
    // why that table has static storage.
    PyObject* module = Py_InitModule("systemSetting", g_methods);
    if (!module) {
        TraceError("initsystemSetting: the module cannot be created");
        return;
    }
    // The window indexes go to the scripts under the enum's own names, so the values the scripts
    // pass to SaveWindowStatus and GetWindowStatus (0 to 9) follow EWindow.
    static const struct {
        const char* name;
        long value;
    } kConstants[] = {
        {"WINDOW_STATUS", CPythonSystem::WINDOW_STATUS},   {"WINDOW_INVENTORY", CPythonSystem::WINDOW_INVENTORY},
        {"WINDOW_ABILITY", CPythonSystem::WINDOW_ABILITY}, {"WINDOW_SOCIETY", CPythonSystem::WINDOW_SOCIETY},
        {"WINDOW_JOURNAL", CPythonSystem::WINDOW_JOURNAL}, {"WINDOW_COMMAND", CPythonSystem::WINDOW_COMMAND},
        {"WINDOW_QUICK", CPythonSystem::WINDOW_QUICK},     {"WINDOW_GAUGE", CPythonSystem::WINDOW_GAUGE},
        {"WINDOW_MINIMAP", CPythonSystem::WINDOW_MINIMAP}, {"WINDOW_CHAT", CPythonSystem::WINDOW_CHAT},
    };
    for (const auto& constant : kConstants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
