// The script module "app": window creation and the main loop, frame figures, time, camera,
// cursor, locale, files, the program-wide switches, the web page and the logo movie, and the
// key, cursor and feature constants.
#include "client/app/PythonApplicationModule.h"

#include <Python.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/app/LocaleAddress.h"
#include "client/app/LocaleData.h"
#include "client/app/MovieMan.h"
#include "client/app/PythonApplication.h"
#include "client/app/WebPage.h"
#include "client/base/AppModuleValues.h"
#include "client/base/FrontEndGlobals.h"
#include "client/base/LocaleService.h"
#include "client/features/GuildMarkManager.h"
#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/MemoryTextFileLoader.h"
#include "engine/base/Random.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/model/GrannyMaterial.h"
#include "engine/script/PythonArguments.h"
#include "engine/script/PythonLauncher.h"
#include "engine/ui/WindowManager.h"
#include "platform/d3d8/ImageFile.h"
#include "platform/os/Clock.h"
#include "platform/os/File.h"
#include "platform/os/FloatingPoint.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Window.h"
#include "world/actor/ActorAngles.h"
#include "world/actor/ActorInstance.h"

// Methods with a bad argument, or that need the application while none exists, answer None
// and change nothing; only Create lets a script error through, and SetCursor raises for a
// cursor number without a shape.
namespace {

using App = CPythonApplication;

// The 64-bit value is narrowed to int before the "i" code reads it.
PyObject* BuildInt(int64_t value) { return Py_BuildValue("i", static_cast<int>(value)); }
// The float reaches Py_BuildValue as a double through the variable arguments, which is what the
// "f" code reads.
PyObject* BuildFloat(double value) { return Py_BuildValue("f", value); }

// Null while no application exists; most methods below then answer None.
App* Application() { return App::InstancePtr(); }

// ---------------------------------------------------------------------------------------------
// Stages and program-wide switches

PyObject* appIsDevStage(PyObject*, PyObject*) { return BuildInt(0); }
// The stage answers are fixed: only IsLiveStage gives 1, and all three ignore their arguments.
PyObject* appIsTestStage(PyObject*, PyObject*) { return BuildInt(0); }
PyObject* appIsLiveStage(PyObject*, PyObject*) { return BuildInt(1); }

// Seconds to milliseconds; a value no 32-bit count can hold saturates (NaN counts as 0).
uint32_t SecondsToMilliseconds(float seconds) {
    // Worked in double so the saturation test holds for large counts: 2.5 seconds gives 2500, -1
    // gives 0, and 5,000,000 seconds would be 5e9 milliseconds, so it becomes 4294967295.
    const double milliseconds = static_cast<double>(seconds) * 1000.0;
    if (!(milliseconds > 0.0)) return 0;
    return milliseconds >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(milliseconds);
}

PyObject* appSetTextTailLivingTime(PyObject*, PyObject* args) {
    float seconds = 0.0f;
    if (!TupleGetFloat(args, 0, seconds)) return SilentBadArgument();
    // The script passes seconds, but the stored time is in milliseconds.
    GetAppModuleValues().textTailLivingTime = SecondsToMilliseconds(seconds);
    return ReturnNone();
}

// One function per int field of SAppModuleValues, picked by pointer to member; the method table
// instantiates it for each switch it offers, and GetValue reads the same fields back.
template <int SAppModuleValues::*Value>
PyObject* SetValue(PyObject*, PyObject* args) {
    int value = 0;
    if (!TupleGetInt(args, 0, value)) return SilentBadArgument();
    // Stored as given, with no check of its range.
    GetAppModuleValues().*Value = value;
    return ReturnNone();
}

template <int SAppModuleValues::*Value>
PyObject* GetValue(PyObject*, PyObject*) {
    // Used for the test accumulation time, the notice flag and the test server flag.
    return BuildInt(GetAppModuleValues().*Value);
}

// The actors keep their own copy: the world library cannot read the app module's values.
PyObject* appSetWeaponSpecularEnable(PyObject*, PyObject* args) {
    int value = 0;
    if (!TupleGetInt(args, 0, value)) return SilentBadArgument();
    GetAppModuleValues().weaponSpecularEnable = value;
    // The actors get a bool: any non-zero value turns the weapon specular on.
    CActorInstance::SetWeaponSpecularEnable(value != 0);
    return ReturnNone();
}

PyObject* appEnableTestServerFlag(PyObject*, PyObject*) {
    // Only ever sets the flag; no method here clears it, and IsEnableTestServerFlag reads it back.
    GetAppModuleValues().testServerFlag = 1;
    return ReturnNone();
}

// The guild marks' file prefix: the name up to its first ".tga", at most 255 characters.
PyObject* appSetGuildMarkPath(PyObject*, PyObject* args) {
    const char* path = nullptr;
    if (!TupleGetString(args, 0, path)) return SilentBadArgument();
    std::string prefix = path;
    // find gives npos when there is no ".tga", and the min then keeps at most the first 255
    // characters: "mark/10.tga" gives "mark/10", and "mark/10" stays as it is.
    prefix = prefix.substr(0, std::min<size_t>(prefix.find(".tga"), 255));
    // Without a guild mark manager the prefix is dropped.
    if (CGuildMarkManager* marks = CGuildMarkManager::InstancePtr()) marks->SetMarkPathPrefix(prefix.c_str());
    return ReturnNone();
}

PyObject* appTestResetAccumulationTime(PyObject*, PyObject*) {
    GetAppModuleValues().testAccumulationTime = 0;
    return ReturnNone();
}

PyObject* appSetSpecularSpeed(PyObject*, PyObject* args) {
    float step = 0.0f;
    if (!TupleGetFloat(args, 0, step)) return SilentBadArgument();
    // Stored as given; nothing here limits the step.
    GetAppModuleValues().specularStep = step;
    return ReturnNone();
}

// The colour the sphere maps of specular materials add, with alpha 1.
PyObject* appTestSetSpecularColor(PyObject*, PyObject* args) {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    if (!TupleGetFloat(args, 0, r) || !TupleGetFloat(args, 1, g) || !TupleGetFloat(args, 2, b))
        return SilentBadArgument();
    // A static colour shared by all materials, so the change reaches every specular material at
    // once.
    CGrannyMaterial::SpecularColor = D3DXCOLOR(r, g, b, 1.0f);
    return ReturnNone();
}

PyObject* appSetCameraMaxDistance(PyObject*, PyObject* args) {
    float distance = 0.0f;
    if (!TupleGetFloat(args, 0, distance)) return SilentBadArgument();
    // Passed through unchecked.
    CCamera::SetCameraMaxDistance(distance);
    return ReturnNone();
}

// The x87 unit rounds to 24 bits from here on, as the program's floats always have been; the
// arithmetic of this program runs in SSE registers, which round each float operation to
// 24 bits anyway.
PyObject* appSetControlFP(PyObject*, PyObject*) {
    os::SetX87SinglePrecision();
    return ReturnNone();
}

// ---------------------------------------------------------------------------------------------
// The application and its frames

PyObject* appEnablePerformanceTime(PyObject*, PyObject* args) {
    // The application is checked first, then the name and the flag; only the name "RENDER_GAME"
    // changes anything, and any other name is accepted and ignored.
    App* app = Application();
    const char* name = nullptr;
    int flag = 0;
    if (!app || !TupleGetString(args, 0, name) || !TupleGetInt(args, 1, flag)) return SilentBadArgument();
    if (std::string_view(name) == "RENDER_GAME") app->EnablePerformanceTime(flag != 0);
    return ReturnNone();
}

PyObject* appSetMinFog(PyObject*, PyObject* args) {
    App* app = Application();
    float farClip = 0.0f;
    if (!app || !TupleGetFloat(args, 0, farClip)) return SilentBadArgument();
    app->SetMinFog(farClip);
    return ReturnNone();
}

PyObject* appSetFrameSkip(PyObject*, PyObject* args) {
    App* app = Application();
    int allowed = 0;
    if (!app || !TupleGetInt(args, 0, allowed)) return SilentBadArgument();
    // Any non-zero value allows frame skipping.
    app->SetFrameSkip(allowed != 0);
    return ReturnNone();
}

PyObject* appSetSightRange(PyObject*, PyObject* args) {
    App* app = Application();
    float farClip = 0.0f;
    if (!app || !TupleGetFloat(args, 0, farClip)) return SilentBadArgument();
    app->SetForceSightRange(farClip);
    return ReturnNone();
}

PyObject* appSetFPS(PyObject*, PyObject* args) {
    App* app = Application();
    int framesPerSecond = 0;
    if (!app || !TupleGetInt(args, 0, framesPerSecond)) return SilentBadArgument();
    // The rate goes to the application as given; a zero or negative value is not refused here.
    app->SetFPS(framesPerSecond);
    return ReturnNone();
}

// For the application's methods without arguments: the method table uses it for UpdateGame,
// RenderGame, Loop, Abort, MovieResetCamera, EnableSpecialCameraMode and SetDefaultCamera.
template <void (App::*Step)()>
PyObject* RunStep(PyObject*, PyObject*) {
    App* app = Application();
    if (!app) return SilentBadArgument();
    (app->*Step)();
    return ReturnNone();
}

// The arguments are the title, width, height and a windowed flag, in that order; any non-zero flag
// means windowed.
PyObject* appCreate(PyObject*, PyObject* args) {
    App* app = Application();
    const char* title = nullptr;
    int width = 0, height = 0, windowed = 0;
    if (!app || !TupleGetString(args, 0, title) || !TupleGetInt(args, 1, width) || !TupleGetInt(args, 2, height) ||
        !TupleGetInt(args, 3, windowed))
        return SilentBadArgument();
    // A failed Create returns NULL, raising in the script, only when a script error is set;
    // without one the failure also answers None.
    if (!app->Create(title, width, height, windowed != 0) && PyErr_Occurred()) return nullptr;
    return ReturnNone();
}

PyObject* appProcess(PyObject*, PyObject*) {
    App* app = Application();
    if (!app) return SilentBadArgument();
    // 1 or 0 from the application's Process.
    return BuildInt(app->Process() ? 1 : 0);
}

PyObject* appExit(PyObject*, PyObject*) {
    // Posts the quit message and returns at once; the loop ends when that message is taken from
    // the queue.
    window::PostQuitMessage(0);
    return ReturnNone();
}

PyObject* appSetMouseHandler(PyObject*, PyObject* args) {
    App* app = Application();
    PyObject* handler = nullptr;
    if (!app || !TupleGetObject(args, 0, handler)) return SilentBadArgument();
    app->SetMouseHandler(handler);
    return ReturnNone();
}

PyObject* appFlashApplication(PyObject*, PyObject*) {
    App* app = Application();
    if (!app) return SilentBadArgument();
    app->FlashApplication();
    return ReturnNone();
}

PyObject* appSetTitle(PyObject*, PyObject* args) {
    App* app = Application();
    const char* title = nullptr;
    if (!app || !TupleGetString(args, 0, title)) return SilentBadArgument();
    // The title becomes the window's text.
    app->SetText(title);
    return ReturnNone();
}

PyObject* appSleep(PyObject*, PyObject* args) {
    int milliseconds = 0;
    if (!TupleGetInt(args, 0, milliseconds)) return SilentBadArgument();
    // Blocks the calling thread, and with it the scripts and the frame loop.
    os::SleepMilliseconds(static_cast<uint32_t>(milliseconds));
    return ReturnNone();
}

// Frame figures.
template <uint32_t (App::*Figure)() const>
PyObject* GetFigure(PyObject*, PyObject*) {
    App* app = Application();
    return app ? BuildInt((app->*Figure)()) : SilentBadArgument();
}

PyObject* appGetRenderTime(PyObject*, PyObject*) {
    App* app = Application();
    if (!app) return SilentBadArgument();
    // A pair of the average render time as a float and the last render time as an integer.
    return Py_BuildValue("fi", static_cast<double>(app->GetAverageRenderTime()),
                         static_cast<int>(app->GetRenderTime()));
}

PyObject* appGetFaceSpeed(PyObject*, PyObject*) {
    App* app = Application();
    return app ? BuildFloat(app->GetFaceSpeed()) : SilentBadArgument();
}

PyObject* appGetAvailableTextureMemory(PyObject*, PyObject*) {
    // "I" passes the count as an unsigned value.
    return Py_BuildValue("I", static_cast<unsigned>(CGraphicBase::GetAvailableTextureMemory()));
}

// Time.
PyObject* appGetTime(PyObject*, PyObject*) {
    // GetTime answers the application's global time as a float, GetGlobalTime the server time cut
    // to a signed 32-bit integer, and GetGlobalTimeStamp the server time stamp as a 64-bit
    // integer.
    App* app = Application();
    return app ? BuildFloat(app->GetGlobalTime()) : SilentBadArgument();
}

PyObject* appGetGlobalTime(PyObject*, PyObject*) {
    App* app = Application();
    return app ? BuildInt(static_cast<int32_t>(app->GetServerTime())) : SilentBadArgument();
}

PyObject* appGetGlobalTimeStamp(PyObject*, PyObject*) {
    App* app = Application();
    return app ? Py_BuildValue("L", static_cast<long long>(app->GetServerTimeStamp())) : SilentBadArgument();
}

// ---------------------------------------------------------------------------------------------
// Camera

template <bool (App::*Turn)(int)>
PyObject* TurnCamera(PyObject*, PyObject* args) {
    App* app = Application();
    int direction = 0;
    if (!app || !TupleGetInt(args, 0, direction)) return SilentBadArgument();
    (app->*Turn)(direction);
    return ReturnNone();
}

PyObject* appSetCamera(PyObject*, PyObject* args) {
    App* app = Application();
    float distance = 0.0f, pitch = 0.0f, rotation = 0.0f, targetHeight = 0.0f;
    if (!app || !TupleGetFloat(args, 0, distance) || !TupleGetFloat(args, 1, pitch) ||
        !TupleGetFloat(args, 2, rotation) || !TupleGetFloat(args, 3, targetHeight))
        return SilentBadArgument();
    // The application ignores the call while the camera is locked or missing.
    app->SetCamera(distance, pitch, rotation, targetHeight);
    return ReturnNone();
}

PyObject* appGetCamera(PyObject*, PyObject*) {
    App* app = Application();
    float distance = 0.0f, pitch = 0.0f, rotation = 0.0f, targetZ = 0.0f;
    // Without a camera GetCamera fails and the script gets None, not a tuple of zeros.
    if (!app || !app->GetCamera(&distance, &pitch, &rotation, &targetZ)) return SilentBadArgument();
    return Py_BuildValue("ffff", static_cast<double>(distance), static_cast<double>(pitch),
                         static_cast<double>(rotation), static_cast<double>(targetZ));
}

PyObject* appGetCameraPitch(PyObject*, PyObject*) {
    App* app = Application();
    float pitch = 0.0f;
    // The other three outputs are null and skipped.
    if (!app || !app->GetCamera(nullptr, &pitch, nullptr, nullptr)) return SilentBadArgument();
    return BuildFloat(pitch);
}

PyObject* appGetCameraRotation(PyObject*, PyObject*) {
    App* app = Application();
    float rotation = 0.0f;
    if (!app || !app->GetCamera(nullptr, nullptr, &rotation, nullptr)) return SilentBadArgument();
    return BuildFloat(rotation);
}

PyObject* appSetCameraSpeed(PyObject*, PyObject* args) {
    App* app = Application();
    int percent = 0;
    if (!app || !TupleGetInt(args, 0, percent)) return SilentBadArgument();
    app->SetCameraSpeed(percent);
    return ReturnNone();
}

PyObject* appSaveCameraSetting(PyObject*, PyObject* args) {
    App* app = Application();
    const char* fileName = nullptr;
    if (!app || !TupleGetString(args, 0, fileName)) return SilentBadArgument();
    // A file that fails to open goes unreported; the script gets None either way.
    app->SaveCameraSetting(fileName);
    return ReturnNone();
}

PyObject* appLoadCameraSetting(PyObject*, PyObject* args) {
    App* app = Application();
    const char* fileName = nullptr;
    if (!app || !TupleGetString(args, 0, fileName)) return SilentBadArgument();
    // 1 when all three keys were read and the event camera set, 0 for a missing file or key.
    return BuildInt(app->LoadCameraSetting(fileName) ? 1 : 0);
}

// Six integers in the order x, y, z, distance, rotation, pitch, so rotation comes before pitch
// here, unlike SetCamera; the vertical, front and cross offsets are not set from the script.
PyObject* appSetCameraSetting(PyObject*, PyObject* args) {
    App* app = Application();
    int values[6] = {};
    if (!app) return SilentBadArgument();
    // A missing or non-integer value stops before anything is applied.
    for (int i = 0; i < 6; ++i)
        if (!TupleGetInt(args, i, values[i])) return SilentBadArgument();
    SCameraSetting setting;
    setting.centerX = static_cast<float>(values[0]);
    setting.centerY = static_cast<float>(values[1]);
    setting.centerZ = static_cast<float>(values[2]);
    setting.distance = static_cast<float>(values[3]);
    setting.rotation = static_cast<float>(values[4]);
    setting.pitch = static_cast<float>(values[5]);
    // Switches to the event camera just as LoadCameraSetting does.
    app->SetEventCamera(setting);
    return ReturnNone();
}

PyObject* appSetCenterPosition(PyObject*, PyObject* args) {
    App* app = Application();
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!app || !TupleGetFloat(args, 0, x) || !TupleGetFloat(args, 1, y) || !TupleGetFloat(args, 2, z))
        return SilentBadArgument();
    // The script's y is negated on the way in, so 100 becomes -100; the call goes through the
    // IAbstractApplication interface.
    static_cast<IAbstractApplication*>(app)->SetCenterPosition(x, -y, z);
    return ReturnNone();
}

PyObject* appSetGlobalCenterPosition(PyObject*, PyObject* args) {
    App* app = Application();
    int x = 0, y = 0;
    if (!app || !TupleGetInt(args, 0, x) || !TupleGetInt(args, 1, y)) return SilentBadArgument();
    // Integers, unlike SetCenterPosition's floats, and y is not negated here.
    app->SetGlobalCenterPosition(x, y);
    return ReturnNone();
}

// ---------------------------------------------------------------------------------------------
// Input and cursor

PyObject* appGetCursorPosition(PyObject*, PyObject*) {
    // Read from the window manager, so the application is not needed; without the manager the
    // answer is None.
    UI::CWindowManager* windows = UI::CWindowManager::InstancePtr();
    if (!windows) return SilentBadArgument();
    int x = 0, y = 0;
    windows->GetMousePosition(x, y);
    return Py_BuildValue("ii", x, y);
}

PyObject* appIsPressed(PyObject*, PyObject* args) {
    App* app = Application();
    int key = 0;
    if (!app || !TupleGetInt(args, 0, key)) return SilentBadArgument();
    // 1 or 0 for the key number as given.
    return BuildInt(app->IsPressed(key) ? 1 : 0);
}

PyObject* appSetCursor(PyObject*, PyObject* args) {
    App* app = Application();
    int number = 0;
    if (!app || !TupleGetInt(args, 0, number)) return SilentBadArgument();
    // Only in hardware cursor mode can this fail, for a number with no loaded cursor.
    if (!app->SetCursorNum(number)) return RaiseRuntimeError("Wrong Cursor Name [%d]", number);
    return ReturnNone();
}

PyObject* appGetCursor(PyObject*, PyObject*) {
    App* app = Application();
    return app ? BuildInt(app->GetCursorNum()) : SilentBadArgument();
}

template <bool Visible>
PyObject* ShowCursor(PyObject*, PyObject*) {
    App* app = Application();
    if (!app) return SilentBadArgument();
    // The liar flag is always cleared, for showing and hiding alike.
    app->SetCursorVisible(Visible, false);
    return ReturnNone();
}

PyObject* appIsShowCursor(PyObject*, PyObject*) {
    App* app = Application();
    return app ? BuildInt(app->IsCursorVisible() ? 1 : 0) : SilentBadArgument();
}

PyObject* appIsLiarCursorOn(PyObject*, PyObject*) {
    App* app = Application();
    return app ? BuildInt(app->IsLiarCursorOn() ? 1 : 0) : SilentBadArgument();
}

template <int Mode>
PyObject* SetCursorMode(PyObject*, PyObject*) {
    App* app = Application();
    if (!app) return SilentBadArgument();
    // The mode is fixed by the template; SetSoftwareCursor and SetHardwareCursor each use one.
    app->SetCursorMode(Mode);
    return ReturnNone();
}

// ---------------------------------------------------------------------------------------------
// Connection data and numbers

PyObject* appSetConnectData(PyObject*, PyObject* args) {
    App* app = Application();
    const char* address = nullptr;
    int port = 0;
    if (!app || !TupleGetString(args, 0, address) || !TupleGetInt(args, 1, port)) return SilentBadArgument();
    // Stored without a check of the address or the port.
    app->SetConnectData(address, port);
    return ReturnNone();
}

PyObject* appGetConnectData(PyObject*, PyObject*) {
    App* app = Application();
    if (!app) return SilentBadArgument();
    std::string address;
    int port = 0;
    app->GetConnectData(address, port);
    // A pair of the address string and the port.
    return Py_BuildValue("si", address.c_str(), port);
}

PyObject* appGetRotatingDirection(PyObject*, PyObject* args) {
    float from = 0.0f;
    float to = 0.0f;
    if (!TupleGetFloat(args, 0, from) || !TupleGetFloat(args, 1, to)) return SilentBadArgument();
    return BuildInt(GetRotatingDirection(from, to));
}

PyObject* appGetDegreeDifference(PyObject*, PyObject* args) {
    float a = 0.0f;
    float b = 0.0f;
    if (!TupleGetFloat(args, 0, a) || !TupleGetFloat(args, 1, b)) return SilentBadArgument();
    return BuildFloat(GetDegreeDifference(a, b));
}

// A value from min to max of the program's generator; the range is counted in 64 bits, so the
// whole integer range is a range too.
PyObject* appGetRandom(PyObject*, PyObject* args) {
    int low = 0, high = 0;
    if (!TupleGetInt(args, 0, low) || !TupleGetInt(args, 1, high)) return SilentBadArgument();
    // Reversed bounds are swapped: (5, 1) counts as (1, 5).
    if (high < low) std::swap(low, high);
    // From INT_MIN to INT_MAX the range is 2 to the 32nd, which a 32-bit int could not hold; with
    // 1 and 6 it is 6, and the generator's value modulo 6 is added to 1.
    const int64_t range = static_cast<int64_t>(high) - low + 1;
    return BuildInt(low + static_cast<int64_t>(GenerateRandom()) % range);
}

// ---------------------------------------------------------------------------------------------
// Files

PyObject* appIsExistFile(PyObject*, PyObject* args) {
    // Asks the pack manager, so a file inside the packs counts; IsFileExist below asks the disk
    // instead.
    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    const char* name = nullptr;
    if (!packs || !TupleGetString(args, 0, name)) return SilentBadArgument();
    return BuildInt(packs->IsExist(name) ? 1 : 0);
}

PyObject* appIsFileExist(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    return BuildInt(IsFileExist(name) ? 1 : 0);
}

// The names in the pattern's folder that match its last part (wildcards * and ?, without regard
// to case; "*.*" matches every name), in name order. A folder inside the installation is named
// in its normal form.
std::vector<std::string> ListMatchingFiles(std::string pattern) {
    // Backslashes become slashes, so the search below finds the last separator of either kind.
    for (char& c : pattern)
        if (c == '\\') c = '/';
    const size_t slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash);
    const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (folder.empty())
        folder.assign(1, '/');
    else if (folder.front() != '/')
        NormalizePath(folder);

    std::vector<std::string> names;
    std::vector<os::FolderEntry> entries;
    // An unreadable folder gives an empty list, so the script gets [] rather than an error.
    if (!os::ListFolder(folder, entries)) return names;
    for (const os::FolderEntry& entry : entries) {
        if (mask == "*.*" || os::MatchFileName(mask, entry.name)) names.push_back(entry.name);
    }
    return names;
}

PyObject* appGetFileList(PyObject*, PyObject* args) {
    const char* pattern = nullptr;
    if (!TupleGetString(args, 0, pattern)) return SilentBadArgument();
    const std::vector<std::string> names = ListMatchingFiles(pattern);
    // A failed allocation returns NULL with the error PyList_New set.
    PyObject* list = PyList_New(0);
    if (!list) return nullptr;
    for (const std::string& name : names) {
        PyObject* item = PyString_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
        // On any failure the item, if one was made, and the list are both released before the
        // error returns.
        if (!item || PyList_Append(list, item) != 0) {
            Py_XDECREF(item);
            Py_DECREF(list);
            return nullptr;
        }
        // PyList_Append keeps its own reference, so this one is released.
        Py_DECREF(item);
    }
    return list;
}

// The image is read by the checked image decoder (its headers are checked before the image
// library sees them), so a damaged file is refused rather than trusted.
PyObject* appGetImageInfo(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    // The whole file is read into memory before it is decoded.
    std::string bytes;
    DecodedImage image;
    std::string why;
    if (!os::ReadFileBytes(GetLocalFilePath(name), bytes) || !DecodeImageFile(bytes.data(), bytes.size(), &image, &why))
        return Py_BuildValue("iii", 0, 0, 0);
    return Py_BuildValue("iii", 1, static_cast<int>(image.width), static_cast<int>(image.height));
}

PyObject* appGetInfo(PyObject*, PyObject* args) {
    int index = 0;
    App* app = Application();
    if (!TupleGetInt(args, 0, index) || !app) return SilentBadArgument();
    std::string text;
    // The index picks the kind of figures; INFO_ACTOR, INFO_EFFECT, INFO_ITEM and INFO_TEXTTAIL
    // are registered below for it.
    app->GetInfo(index, &text);
    return PyString_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* appRunPythonFile(PyObject*, PyObject* args) {
    CPythonLauncher* launcher = CPythonLauncher::InstancePtr();
    const char* name = nullptr;
    if (!launcher || !TupleGetString(args, 0, name)) return SilentBadArgument();
    // 1 or 0 from the launcher's RunFile.
    return BuildInt(launcher->RunFile(name) ? 1 : 0);
}

// Text files of the packs, read whole into loaders the scripts name by handle. The module owns
// the loaders; a handle that was closed, or never given out, names nothing.
std::map<ScriptHandle, std::unique_ptr<CMemoryTextFileLoader>>& TextFiles() {
    // Created on first use and kept until the program ends; the map owns each loader, keyed by the
    // handle given to the script.
    static std::map<ScriptHandle, std::unique_ptr<CMemoryTextFileLoader>> files;
    return files;
}

PyObject* appOpenTextFile(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    // A name the packs lack, or a missing pack manager, still gets a handle, to a loader with
    // nothing bound.
    auto loader = std::make_unique<CMemoryTextFileLoader>();
    if (CVaskPackManager* packs = CVaskPackManager::InstancePtr()) {
        CMappedFile file;
        const void* data = nullptr;
        if (packs->Get(file, name, &data)) loader->Bind(file.Size(), data);
    }
    // The handle is made from the raw pointer before the map takes ownership; moving the
    // unique_ptr moves no loader, so the table's pointer stays the owned one.
    const ScriptHandle handle = CScriptHandleTable::Add(loader.get());
    TextFiles()[handle] = std::move(loader);
    return BuildHandle(handle);
}

PyObject* appCloseTextFile(PyObject*, PyObject* args) {
    CMemoryTextFileLoader* loader = nullptr;
    // A closed or unknown handle fails here and answers None.
    if (!TupleGetHandle(args, 0, loader)) return SilentBadArgument();
    // The handle is removed first, so it stops naming the loader before the loader is destroyed.
    CScriptHandleTable::RemoveObject(loader);
    // The map is keyed by handle but only the pointer is at hand, so every entry is scanned for
    // it.
    std::erase_if(TextFiles(), [loader](const auto& file) { return file.second.get() == loader; });
    return ReturnNone();
}

PyObject* appGetTextFileLineCount(PyObject*, PyObject* args) {
    CMemoryTextFileLoader* loader = nullptr;
    if (!TupleGetHandle(args, 0, loader)) return SilentBadArgument();
    return BuildInt(static_cast<int64_t>(loader->GetLineCount()));
}

PyObject* appGetTextFileLine(PyObject*, PyObject* args) {
    CMemoryTextFileLoader* loader = nullptr;
    int index = 0;
    // A negative index answers None.
    if (!TupleGetHandle(args, 0, loader) || !TupleGetInt(args, 1, index) || index < 0) return SilentBadArgument();
    // An index past the last line gives an empty string: with 3 lines, index 3 returns "".
    if (static_cast<size_t>(index) >= loader->GetLineCount()) return Py_BuildValue("s", "");
    const std::string& line = loader->GetLineString(static_cast<size_t>(index));
    return PyString_FromStringAndSize(line.data(), static_cast<Py_ssize_t>(line.size()));
}

// ---------------------------------------------------------------------------------------------
// Locale

PyObject* appGetLocaleServiceName(PyObject*, PyObject*) { return Py_BuildValue("s", LocaleService_GetName()); }
PyObject* appGetLocaleName(PyObject*, PyObject*) { return Py_BuildValue("s", LocaleService_GetLocaleName()); }
PyObject* appGetLocalePath(PyObject*, PyObject*) { return Py_BuildValue("s", LocaleService_GetLocalePath()); }

PyObject* appForceSetLocale(PyObject*, PyObject* args) {
    const char* name = nullptr;
    const char* path = nullptr;
    if (!TupleGetString(args, 0, name) || !TupleGetString(args, 1, path)) return SilentBadArgument();
    LocaleService_ForceSetLocale(name, path);
    return ReturnNone();
}

PyObject* appLoadLocaleAddr(PyObject*, PyObject* args) {
    const char* name = nullptr;
    std::string bytes;
    // A missing name or an unreadable file answers None.
    if (!TupleGetString(args, 0, name) || !os::ReadFileBytes(GetLocalFilePath(name), bytes)) return SilentBadArgument();
    std::string text;
    // A file DecipherLocaleAddress refuses answers None too; otherwise its text comes back as a
    // string.
    if (!DecipherLocaleAddress(bytes, text)) return SilentBadArgument();
    return PyString_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

PyObject* appLoadLocaleData(PyObject*, PyObject* args) {
    const char* folder = nullptr;
    if (!TupleGetString(args, 0, folder)) return SilentBadArgument();
    // 1 or 0 from LoadLocaleData for the folder given.
    return BuildInt(LoadLocaleData(folder) ? 1 : 0);
}

PyObject* appSetKALUMEN(PyObject*, PyObject* args) {
    int on = 0;
    if (!TupleGetInt(args, 0, on)) return SilentBadArgument();
    // Any non-zero value turns the mode on; IsKALUMEN reads it back.
    LocaleService_SetKALUMEN(on != 0);
    return ReturnNone();
}

PyObject* appIsKALUMEN(PyObject*, PyObject*) { return BuildInt(IsKALUMENMode() ? 1 : 0); }
PyObject* appGetDefaultCodePage(PyObject*, PyObject*) { return BuildInt(LocaleService_GetCodePage()); }

PyObject* appSetDefaultFontName(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    SetDefaultFontName(name);
    return ReturnNone();
}

PyObject* appSetGuildSymbolPath(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    SetGuildSymbolPath(name);
    return ReturnNone();
}

// ---------------------------------------------------------------------------------------------
// Web page and logo movie

bool TupleGetRect(PyObject* args, int index, RECT& rect) {
    // Reads a nested tuple of four integers at index, taken in RECT's order left, top, right,
    // bottom; a list, or a tuple shorter than four, is refused.
    PyObject* tuple = nullptr;
    int sides[4] = {};
    if (!TupleGetObject(args, index, tuple) || !PyTuple_Check(tuple)) return false;
    for (int i = 0; i < 4; ++i)
        if (!TupleGetInt(tuple, i, sides[i])) return false;
    rect = {sides[0], sides[1], sides[2], sides[3]};
    return true;
}

PyObject* appIsWebPageMode(PyObject*, PyObject*) { return BuildInt(WebPage_IsOpen() ? 1 : 0); }

PyObject* appShowWebPage(PyObject*, PyObject* args) {
    App* app = Application();
    const char* address = nullptr;
    RECT rect{};
    if (!app || !TupleGetString(args, 0, address) || !TupleGetRect(args, 1, rect)) return SilentBadArgument();
    // The address and rectangle are passed on unchecked.
    app->ShowWebPage(address, rect);
    return ReturnNone();
}

PyObject* appMoveWebPage(PyObject*, PyObject* args) {
    App* app = Application();
    RECT rect{};
    if (!app || !TupleGetRect(args, 0, rect)) return SilentBadArgument();
    app->MoveWebPage(rect);
    return ReturnNone();
}

PyObject* appHideWebPage(PyObject*, PyObject*) {
    App* app = Application();
    if (!app) return SilentBadArgument();
    app->HideWebPage();
    return ReturnNone();
}

PyObject* appOnLogoOpen(PyObject*, PyObject* args) {
    const char* name = nullptr;
    if (!TupleGetString(args, 0, name)) return SilentBadArgument();
    // Plays the logo when a movie manager exists; the answer is 1 either way.
    if (CMovieMan* movies = CMovieMan::InstancePtr()) movies->PlayLogo(name);
    return BuildInt(1);
}

// The update always reports 0, and rendering and closing do nothing.
PyObject* appOnLogoUpdate(PyObject*, PyObject*) { return BuildInt(0); }
PyObject* appOnLogoNothing(PyObject*, PyObject*) { return ReturnNone(); }

// ---------------------------------------------------------------------------------------------

using S = SAppModuleValues;

// Every entry takes its arguments as a tuple and none has a doc string; the null entry at the end
// marks the table's end for Py_InitModule. Some names share one function, such as OnLogoRender and
// OnLogoClose.
PyMethodDef g_methods[] = {
    {"IsDevStage", appIsDevStage, METH_VARARGS, nullptr},
    {"IsTestStage", appIsTestStage, METH_VARARGS, nullptr},
    {"IsLiveStage", appIsLiveStage, METH_VARARGS, nullptr},
    {"SetTextTailLivingTime", appSetTextTailLivingTime, METH_VARARGS, nullptr},
    {"EnablePerformanceTime", appEnablePerformanceTime, METH_VARARGS, nullptr},
    {"SetHairColorEnable", SetValue<&S::hairColorEnable>, METH_VARARGS, nullptr},
    {"SetArmorSpecularEnable", SetValue<&S::armorSpecularEnable>, METH_VARARGS, nullptr},
    {"SetWeaponSpecularEnable", appSetWeaponSpecularEnable, METH_VARARGS, nullptr},
    {"SetSkillEffectUpgradeEnable", SetValue<&S::skillEffectUpgradeEnable>, METH_VARARGS, nullptr},
    {"SetTwoHandedWeaponAttSpeedDecreaseValue", SetValue<&S::twoHandedWeaponAttackSpeedDecrease>, METH_VARARGS,
     nullptr},
    {"SetRideHorseEnable", SetValue<&S::rideHorseEnable>, METH_VARARGS, nullptr},
    {"SetCameraMaxDistance", appSetCameraMaxDistance, METH_VARARGS, nullptr},
    {"SetMinFog", appSetMinFog, METH_VARARGS, nullptr},
    {"SetFrameSkip", appSetFrameSkip, METH_VARARGS, nullptr},
    {"GetImageInfo", appGetImageInfo, METH_VARARGS, nullptr},
    {"GetInfo", appGetInfo, METH_VARARGS, nullptr},
    {"UpdateGame", RunStep<&App::UpdateGame>, METH_VARARGS, nullptr},
    {"RenderGame", RunStep<&App::RenderGame>, METH_VARARGS, nullptr},
    {"Loop", RunStep<&App::Loop>, METH_VARARGS, nullptr},
    {"Create", appCreate, METH_VARARGS, nullptr},
    {"Process", appProcess, METH_VARARGS, nullptr},
    {"Exit", appExit, METH_VARARGS, nullptr},
    {"Abort", RunStep<&App::Abort>, METH_VARARGS, nullptr},
    {"SetMouseHandler", appSetMouseHandler, METH_VARARGS, nullptr},
    {"IsExistFile", appIsExistFile, METH_VARARGS, nullptr},
    {"GetFileList", appGetFileList, METH_VARARGS, nullptr},
    {"SetCamera", appSetCamera, METH_VARARGS, nullptr},
    {"GetCamera", appGetCamera, METH_VARARGS, nullptr},
    {"GetCameraPitch", appGetCameraPitch, METH_VARARGS, nullptr},
    {"GetCameraRotation", appGetCameraRotation, METH_VARARGS, nullptr},
    {"GetTime", appGetTime, METH_VARARGS, nullptr},
    {"GetGlobalTime", appGetGlobalTime, METH_VARARGS, nullptr},
    {"GetGlobalTimeStamp", appGetGlobalTimeStamp, METH_VARARGS, nullptr},
    {"GetUpdateFPS", GetFigure<&App::GetUpdateFPS>, METH_VARARGS, nullptr},
    {"GetRenderFPS", GetFigure<&App::GetRenderFPS>, METH_VARARGS, nullptr},
    {"RotateCamera", TurnCamera<&App::RotateCamera>, METH_VARARGS, nullptr},
    {"PitchCamera", TurnCamera<&App::PitchCamera>, METH_VARARGS, nullptr},
    {"ZoomCamera", TurnCamera<&App::ZoomCamera>, METH_VARARGS, nullptr},
    {"MovieRotateCamera", TurnCamera<&App::MovieRotateCamera>, METH_VARARGS, nullptr},
    {"MoviePitchCamera", TurnCamera<&App::MoviePitchCamera>, METH_VARARGS, nullptr},
    {"MovieZoomCamera", TurnCamera<&App::MovieZoomCamera>, METH_VARARGS, nullptr},
    {"MovieResetCamera", RunStep<&App::MovieResetCamera>, METH_VARARGS, nullptr},
    {"GetAvailableTextureMemory", appGetAvailableTextureMemory, METH_VARARGS, nullptr},
    {"GetRenderTime", appGetRenderTime, METH_VARARGS, nullptr},
    {"GetUpdateTime", GetFigure<&App::GetUpdateTime>, METH_VARARGS, nullptr},
    {"GetLoad", GetFigure<&App::GetLoad>, METH_VARARGS, nullptr},
    {"GetFaceSpeed", appGetFaceSpeed, METH_VARARGS, nullptr},
    {"GetFaceCount", GetFigure<&App::GetFaceCount>, METH_VARARGS, nullptr},
    {"SetFPS", appSetFPS, METH_VARARGS, nullptr},
    {"SetGlobalCenterPosition", appSetGlobalCenterPosition, METH_VARARGS, nullptr},
    {"SetCenterPosition", appSetCenterPosition, METH_VARARGS, nullptr},
    {"GetCursorPosition", appGetCursorPosition, METH_VARARGS, nullptr},
    {"GetRandom", appGetRandom, METH_VARARGS, nullptr},
    {"RunPythonFile", appRunPythonFile, METH_VARARGS, nullptr},
    {"IsWebPageMode", appIsWebPageMode, METH_VARARGS, nullptr},
    {"ShowWebPage", appShowWebPage, METH_VARARGS, nullptr},
    {"MoveWebPage", appMoveWebPage, METH_VARARGS, nullptr},
    {"HideWebPage", appHideWebPage, METH_VARARGS, nullptr},
    {"IsPressed", appIsPressed, METH_VARARGS, nullptr},
    {"SetCursor", appSetCursor, METH_VARARGS, nullptr},
    {"GetCursor", appGetCursor, METH_VARARGS, nullptr},
    {"ShowCursor", ShowCursor<true>, METH_VARARGS, nullptr},
    {"HideCursor", ShowCursor<false>, METH_VARARGS, nullptr},
    {"IsShowCursor", appIsShowCursor, METH_VARARGS, nullptr},
    {"IsLiarCursorOn", appIsLiarCursorOn, METH_VARARGS, nullptr},
    {"SetSoftwareCursor", SetCursorMode<App::CURSOR_MODE_SOFTWARE>, METH_VARARGS, nullptr},
    {"SetHardwareCursor", SetCursorMode<App::CURSOR_MODE_HARDWARE>, METH_VARARGS, nullptr},
    {"SetConnectData", appSetConnectData, METH_VARARGS, nullptr},
    {"GetConnectData", appGetConnectData, METH_VARARGS, nullptr},
    {"GetRotatingDirection", appGetRotatingDirection, METH_VARARGS, nullptr},
    {"GetDegreeDifference", appGetDegreeDifference, METH_VARARGS, nullptr},
    {"Sleep", appSleep, METH_VARARGS, nullptr},
    {"SetDefaultFontName", appSetDefaultFontName, METH_VARARGS, nullptr},
    {"SetGuildSymbolPath", appSetGuildSymbolPath, METH_VARARGS, nullptr},
    {"EnableSpecialCameraMode", RunStep<&App::EnableSpecialCameraMode>, METH_VARARGS, nullptr},
    {"SetCameraSpeed", appSetCameraSpeed, METH_VARARGS, nullptr},
    {"SaveCameraSetting", appSaveCameraSetting, METH_VARARGS, nullptr},
    {"LoadCameraSetting", appLoadCameraSetting, METH_VARARGS, nullptr},
    {"SetDefaultCamera", RunStep<&App::SetDefaultCamera>, METH_VARARGS, nullptr},
    {"SetCameraSetting", appSetCameraSetting, METH_VARARGS, nullptr},
    {"SetSightRange", appSetSightRange, METH_VARARGS, nullptr},
    {"IsFileExist", appIsFileExist, METH_VARARGS, nullptr},
    {"OpenTextFile", appOpenTextFile, METH_VARARGS, nullptr},
    {"CloseTextFile", appCloseTextFile, METH_VARARGS, nullptr},
    {"GetTextFileLineCount", appGetTextFileLineCount, METH_VARARGS, nullptr},
    {"GetTextFileLine", appGetTextFileLine, METH_VARARGS, nullptr},
    {"GetLocaleServiceName", appGetLocaleServiceName, METH_VARARGS, nullptr},
    {"GetLocaleName", appGetLocaleName, METH_VARARGS, nullptr},
    {"GetLocalePath", appGetLocalePath, METH_VARARGS, nullptr},
    {"ForceSetLocale", appForceSetLocale, METH_VARARGS, nullptr},
    {"LoadLocaleAddr", appLoadLocaleAddr, METH_VARARGS, nullptr},
    {"LoadLocaleData", appLoadLocaleData, METH_VARARGS, nullptr},
    {"SetKALUMEN", appSetKALUMEN, METH_VARARGS, nullptr},
    {"IsKALUMEN", appIsKALUMEN, METH_VARARGS, nullptr},
    {"GetDefaultCodePage", appGetDefaultCodePage, METH_VARARGS, nullptr},
    {"SetControlFP", appSetControlFP, METH_VARARGS, nullptr},
    {"SetSpecularSpeed", appSetSpecularSpeed, METH_VARARGS, nullptr},
    {"testGetAccumulationTime", GetValue<&S::testAccumulationTime>, METH_VARARGS, nullptr},
    {"testResetAccumulationTime", appTestResetAccumulationTime, METH_VARARGS, nullptr},
    {"testSetSpecularColor", appTestSetSpecularColor, METH_VARARGS, nullptr},
    {"SetVisibleNotice", SetValue<&S::visibleNotice>, METH_VARARGS, nullptr},
    {"IsVisibleNotice", GetValue<&S::visibleNotice>, METH_VARARGS, nullptr},
    {"EnableTestServerFlag", appEnableTestServerFlag, METH_VARARGS, nullptr},
    {"IsEnableTestServerFlag", GetValue<&S::testServerFlag>, METH_VARARGS, nullptr},
    {"SetGuildMarkPath", appSetGuildMarkPath, METH_VARARGS, nullptr},
    {"OnLogoOpen", appOnLogoOpen, METH_VARARGS, nullptr},
    {"OnLogoUpdate", appOnLogoUpdate, METH_VARARGS, nullptr},
    {"OnLogoRender", appOnLogoNothing, METH_VARARGS, nullptr},
    {"OnLogoClose", appOnLogoNothing, METH_VARARGS, nullptr},
    {"FlashApplication", appFlashApplication, METH_VARARGS, nullptr},
    {"SetTitle", appSetTitle, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// One integer constant of the module, added by initapp under its name.
struct SConstant {
    const char* name;
    int value;
};

// In the order the module has always registered them.
constexpr SConstant kConstants[] = {
    {"INFO_ITEM", 2},
    {"INFO_ACTOR", 0},
    {"INFO_EFFECT", 1},
    {"INFO_TEXTTAIL", 3},
    {"DEGREE_DIRECTION_SAME", 0},
    {"DEGREE_DIRECTION_RIGHT", 1},
    {"DEGREE_DIRECTION_LEFT", 2},
    {"VK_LEFT", VK_LEFT},
    {"VK_RIGHT", VK_RIGHT},
    {"VK_UP", VK_UP},
    {"VK_DOWN", VK_DOWN},
    {"VK_HOME", VK_HOME},
    {"VK_END", VK_END},
    {"VK_DELETE", VK_DELETE},
    {"DIK_ESCAPE", DIK_ESCAPE},
    {"DIK_ESC", DIK_ESCAPE},
    {"DIK_1", DIK_1},
    {"DIK_2", DIK_2},
    {"DIK_3", DIK_3},
    {"DIK_4", DIK_4},
    {"DIK_5", DIK_5},
    {"DIK_6", DIK_6},
    {"DIK_7", DIK_7},
    {"DIK_8", DIK_8},
    {"DIK_9", DIK_9},
    {"DIK_0", DIK_0},
    {"DIK_MINUS", DIK_MINUS},
    {"DIK_EQUALS", DIK_EQUALS},
    {"DIK_BACK", DIK_BACK},
    {"DIK_TAB", DIK_TAB},
    {"DIK_Q", DIK_Q},
    {"DIK_W", DIK_W},
    {"DIK_E", DIK_E},
    {"DIK_R", DIK_R},
    {"DIK_T", DIK_T},
    {"DIK_Y", DIK_Y},
    {"DIK_U", DIK_U},
    {"DIK_I", DIK_I},
    {"DIK_O", DIK_O},
    {"DIK_P", DIK_P},
    {"DIK_LBRACKET", DIK_LBRACKET},
    {"DIK_RBRACKET", DIK_RBRACKET},
    {"DIK_RETURN", DIK_RETURN},
    {"DIK_LCONTROL", DIK_LCONTROL},
    {"DIK_A", DIK_A},
    {"DIK_S", DIK_S},
    {"DIK_D", DIK_D},
    {"DIK_F", DIK_F},
    {"DIK_G", DIK_G},
    {"DIK_H", DIK_H},
    {"DIK_J", DIK_J},
    {"DIK_K", DIK_K},
    {"DIK_L", DIK_L},
    {"DIK_SEMICOLON", DIK_SEMICOLON},
    {"DIK_APOSTROPHE", DIK_APOSTROPHE},
    {"DIK_GRAVE", DIK_GRAVE},
    {"DIK_LSHIFT", DIK_LSHIFT},
    {"DIK_BACKSLASH", DIK_BACKSLASH},
    {"DIK_Z", DIK_Z},
    {"DIK_X", DIK_X},
    {"DIK_C", DIK_C},
    {"DIK_V", DIK_V},
    {"DIK_B", DIK_B},
    {"DIK_N", DIK_N},
    {"DIK_M", DIK_M},
    {"DIK_COMMA", DIK_COMMA},
    {"DIK_PERIOD", DIK_PERIOD},
    {"DIK_SLASH", DIK_SLASH},
    {"DIK_RSHIFT", DIK_RSHIFT},
    {"DIK_MULTIPLY", DIK_MULTIPLY},
    {"DIK_LALT", DIK_LMENU},
    {"DIK_SPACE", DIK_SPACE},
    {"DIK_CAPITAL", DIK_CAPITAL},
    {"DIK_F1", DIK_F1},
    {"DIK_F2", DIK_F2},
    {"DIK_F3", DIK_F3},
    {"DIK_F4", DIK_F4},
    {"DIK_F5", DIK_F5},
    {"DIK_F6", DIK_F6},
    {"DIK_F7", DIK_F7},
    {"DIK_F8", DIK_F8},
    {"DIK_F9", DIK_F9},
    {"DIK_F10", DIK_F10},
    {"DIK_NUMLOCK", DIK_NUMLOCK},
    {"DIK_SCROLL", DIK_SCROLL},
    {"DIK_NUMPAD7", DIK_NUMPAD7},
    {"DIK_NUMPAD8", DIK_NUMPAD8},
    {"DIK_NUMPAD9", DIK_NUMPAD9},
    {"DIK_SUBTRACT", DIK_SUBTRACT},
    {"DIK_NUMPAD4", DIK_NUMPAD4},
    {"DIK_NUMPAD5", DIK_NUMPAD5},
    {"DIK_NUMPAD6", DIK_NUMPAD6},
    {"DIK_ADD", DIK_ADD},
    {"DIK_NUMPAD1", DIK_NUMPAD1},
    {"DIK_NUMPAD2", DIK_NUMPAD2},
    {"DIK_NUMPAD3", DIK_NUMPAD3},
    {"DIK_NUMPAD0", DIK_NUMPAD0},
    {"DIK_DECIMAL", DIK_DECIMAL},
    {"DIK_F11", DIK_F11},
    {"DIK_F12", DIK_F12},
    {"DIK_NEXTTRACK", DIK_NEXTTRACK},
    {"DIK_NUMPADENTER", DIK_NUMPADENTER},
    {"DIK_RCONTROL", DIK_RCONTROL},
    {"DIK_MUTE", DIK_MUTE},
    {"DIK_CALCULATOR", DIK_CALCULATOR},
    {"DIK_PLAYPAUSE", DIK_PLAYPAUSE},
    {"DIK_MEDIASTOP", DIK_MEDIASTOP},
    {"DIK_VOLUMEDOWN", DIK_VOLUMEDOWN},
    {"DIK_VOLUMEUP", DIK_VOLUMEUP},
    {"DIK_WEBHOME", DIK_WEBHOME},
    {"DIK_NUMPADCOMMA", DIK_NUMPADCOMMA},
    {"DIK_DIVIDE", DIK_DIVIDE},
    {"DIK_SYSRQ", DIK_SYSRQ},
    {"DIK_RALT", DIK_RMENU},
    {"DIK_PAUSE", DIK_PAUSE},
    {"DIK_HOME", DIK_HOME},
    {"DIK_UP", DIK_UP},
    {"DIK_PGUP", DIK_PRIOR},
    {"DIK_LEFT", DIK_LEFT},
    {"DIK_RIGHT", DIK_RIGHT},
    {"DIK_END", DIK_END},
    {"DIK_DOWN", DIK_DOWN},
    {"DIK_PGDN", DIK_NEXT},
    {"DIK_INSERT", DIK_INSERT},
    {"DIK_DELETE", DIK_DELETE},
    {"DIK_LWIN", DIK_LWIN},
    {"DIK_RWIN", DIK_RWIN},
    {"DIK_APPS", DIK_APPS},
    {"NORMAL", App::CURSOR_SHAPE_NORMAL},
    {"ATTACK", App::CURSOR_SHAPE_ATTACK},
    {"TARGET", App::CURSOR_SHAPE_TARGET},
    {"TALK", App::CURSOR_SHAPE_TALK},
    {"CANT_GO", App::CURSOR_SHAPE_CANT_GO},
    {"PICK", App::CURSOR_SHAPE_PICK},
    {"DOOR", App::CURSOR_SHAPE_DOOR},
    {"CHAIR", App::CURSOR_SHAPE_CHAIR},
    {"MAGIC", App::CURSOR_SHAPE_MAGIC},
    {"BUY", App::CURSOR_SHAPE_BUY},
    {"SELL", App::CURSOR_SHAPE_SELL},
    {"CAMERA_ROTATE", App::CURSOR_SHAPE_CAMERA_ROTATE},
    {"HSIZE", App::CURSOR_SHAPE_HSIZE},
    {"VSIZE", App::CURSOR_SHAPE_VSIZE},
    {"HVSIZE", App::CURSOR_SHAPE_HVSIZE},
    {"CAMERA_TO_POSITIVE", App::CAMERA_TO_POSITIVE},
    {"CAMERA_TO_NEGATIVE", App::CAMERA_TO_NEGATIVE},
    {"CAMERA_STOP", App::CAMERA_STOP},
    {"FISH_EVENT_SHAPE_1", 1},
    {"FISH_EVENT_SHAPE_2", 2},
    {"FISH_EVENT_SHAPE_3", 3},
    {"FISH_EVENT_SHAPE_4", 4},
    {"FISH_EVENT_SHAPE_5", 5},
    {"FISH_EVENT_SHAPE_6", 6},
    {"FISH_EVENT_SHAPE_7", 7},
    {"KOLBE_FISH_EVENT_SYSTEM", 1},
    {"ENABLE_MAIL_BOX_SYSTEM", 1},
    {"ENABLE_TRANSMUTATION_MAIL_BOX_SYSTEM", 1},
    {"ENABLE_WON_MAIL_BOX_SYSTEM", 1},
    {"ENABLE_BUY_WITH_ITEM", 1},
    {"ENABLE_MINI_GAME", 1},
    {"ENABLE_ATTENDANCE_EVENT", 1},
    {"ENABLE_COSTUME_SYSTEM", 1},
    {"PARTY_MATCH", 1},
    {"ENABLE_WHISPER_RENEWAL", 1},
    {"ENABLE_DUNGEON_INFO_SYSTEM", 1},
    {"QV_SHOW_ALL_CHANNEL", 1},
    {"ENABLE_HIDE_OBJECTS", 1},
    {"LINK_IN_CHAT", 1},
    {"ENABLE_DAILY", 1},
    {"ENABLE_EXTEND_INVEN_SYSTEM", 1},
    {"ENABLE_FEATURES_REFINE_SYSTEM", 1},
    {"ENABLE_TITLE_SYSTEM", 1},
    {"ENABLE_MESSENGER_TEAM", 1},
    {"ENABLE_DAMAGE_TOP", 1},
    {"ENABLE_REFINE_RENEWAL", 1},
    {"ENABLE_GRAPHIC_MODE", 1},
    {"ENABLE_SHOW_CHEST_DROP", 1},
    {"ENABLE_FOG_FIX", 1},
    {"QV_ENABLE_TRADABLE_ICON", 1},
    {"ENABLE_SHOPNAMES_RANGE", 1},
    {"ENABLE_SEND_TARGET_INFO", 1},
    {"ENABLE_ENERGY_SYSTEM", 1},
    {"QV_SHOW_STROKE_INFO", 1},
    {"ENABLE_DRAGON_SOUL_SYSTEM", 1},
    {"ENABLE_NEW_EQUIPMENT_SYSTEM", 1},
    {"ENABLE_SASH_SYSTEM", 1},
    {"VERSION_162_ENABLED", 1},
    {"ENABLE_SHOP_SISTEM", 1},
    {"ENABLE_CHANGELOOK_SYSTEM", 1},
    {"ENABLE_HIGHLIGHT_SYSTEM", 1},
    {"ENABLE_ANTI_RESIST_MAGIC_BONUS_SYSTEM", 1},
    {"ENABLE_CHEQUE_SYSTEM", 1},
    {"ENABLE_MELEY_LAIR_DUNGEON", 1},
    {"ENABLE_NEW_ARROW_SYSTEM", 1},
    {"ENABLE_COSTUME_WEAPON_SYSTEM", 1},
    {"ENABLE_NEW_EXCHANGE_WINDOW", 1},
    {"QV_SHOW_MOB_INFO", 1},
    {"ENABLE_MOBLARA_YUZDE", 1},
    {"ENABLE_OFFLINE_SHOP_SYSTEM", 1},
    {"SIGN_FOR_PLUS_ITEMS", 1},
    {"ENABLE_VIEW_TARGET_PLAYER_HP", 1},
    {"ENABLE_VIEW_TARGET_DECIMAL_HP", 1},
    {"USE_OPENID", 0},
    {"OPENID_TEST", 0},
};

}  // namespace

void initapp() {
    PyObject* module = Py_InitModule("app", g_methods);
    // If the module cannot be created the failure is only logged, and no constants are added.
    if (!module) {
        TraceError("initapp: the module cannot be created");
        return;
    }
    // Added in table order; some names share a value, such as DIK_ESC with DIK_ESCAPE, and
    // DIK_LALT and DIK_RALT stand for the left and right menu keys.
    for (const SConstant& constant : kConstants) PyModule_AddIntConstant(module, constant.name, constant.value);
}
