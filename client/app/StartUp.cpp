#include "client/app/StartUp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "client/app/CommandLine.h"
#include "client/app/EventManagerModule.h"
#include "client/app/FlyModule.h"
#include "client/app/PackList.h"
#include "client/app/PackModule.h"
#include "client/app/ProgramEntry.h"
#include "client/app/PythonApplication.h"
#include "client/app/PythonApplicationModule.h"
#include "client/app/PythonExceptionSender.h"
#include "client/base/PythonSystem.h"
#include "client/character/PythonBackgroundModule.h"
#include "client/character/PythonCharacterManager.h"
#include "client/character/PythonCharacterManagerModule.h"
#include "client/character/PythonCharacterModule.h"
#include "client/character/PythonTextTailModule.h"
#include "client/features/PythonChatModule.h"
#include "client/features/PythonEventModule.h"
#include "client/features/PythonExchangeModule.h"
#include "client/features/PythonGuildModule.h"
#include "client/features/PythonMessengerModule.h"
#include "client/features/PythonMiniMapModule.h"
#include "client/features/PythonQuestModule.h"
#include "client/features/PythonSafeBoxModule.h"
#include "client/features/PythonShopModule.h"
#include "client/features/PythonWhisperModule.h"
#include "client/features/RenderTargetModule.h"
#include "client/player/PythonItemModule.h"
#include "client/player/PythonNonPlayerModule.h"
#include "client/player/PythonPlayerModule.h"
#include "client/player/PythonProfilerModule.h"
#include "client/player/PythonSashModule.h"
#include "client/player/PythonSkillModule.h"
#include "client/player/PythonSkillPetModule.h"
#include "client/protocol/PythonNetworkStreamModule.h"
#include "client/protocol/ServerStateCheckerModule.h"
#include "engine/base/FilePath.h"
#include "engine/base/InstallationFiles.h"
#include "engine/base/LZObject.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/MemoryTextFileLoader.h"
#include "engine/base/Random.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/VaskPackManager.h"
#include "engine/effect/EffectModule.h"
#include "engine/script/DebugModule.h"
#include "engine/script/PythonLauncher.h"
#include "engine/sound/SoundData.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SoundModule.h"
#include "engine/ui/GraphicModules.h"
#include "engine/ui/PythonIME.h"
#include "engine/ui/WindowManagerModule.h"
#include "platform/d3d8/gl/GLDirect3D.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/File.h"
#include "platform/os/HeldFolder.h"
#include "platform/os/Process.h"
#include "platform/window/Window.h"
#include "world/actor/FlyingManager.h"

namespace {

constexpr char kPackFolder[] = "pack";
constexpr char kPackListFile[] = "pack/index";
constexpr char kRootPack[] = "pack/root";
constexpr char kTexCacheSuffix[] = "_texcache";
constexpr char kPendingPatchFile[] = "newpatch";
constexpr char kPatchUpdaterProgram[] = "patchupdater";
constexpr char kUpdateTimingFile[] = "perf_game_update.txt";
constexpr char kPauseSwitch[] = "--pause-before-create-window";
// The seed has always added the current-process pseudo handle, the constant -1.
constexpr uint32_t kCurrentProcessPseudoHandle = 0xFFFFFFFFu;

bool IsFolder(const char* path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Starts the program folder's "patchupdater" from the file the installation check verified
// under that name (no shell, no search path) and waits for it. False, with a log line, when it
// is not a verified file or cannot be started.
bool RunPatchUpdater() {
    const std::string folder = GetVerifiedClientFolder();
    const std::string program = folder + "/" + kPatchUpdaterProgram;
    const os::File file = OpenInstallationFile(program.c_str());
    os::HeldFolder heldFolder;
    if (!file.IsOpen() || !heldFolder.Open(folder)) {
        TraceError("RunClient: %s is no file of the verified installation", program.c_str());
        return false;
    }
    const int process = os::StartProgram(file, {program}, heldFolder);
    if (process < 0) {
        TraceError("RunClient: %s does not start [%s]", program.c_str(), std::strerror(errno));
        return false;
    }
    int exitCode = 0;
    os::WaitForProgram(process, exitCode);
    return true;
}

void RegisterScriptModules() {
    // In the client's order.
    initpack();
    initdbg();
    initime();
    initgrp();
    initgrpImage();
    initgrpText();
    initwndMgr();
    initapp();
    initsystemSetting();
    initchr();
    initchrmgr();
    initplayer();
    inititem();
    initnonplayer();
    initexchange();
    initchat();
    inittextTail();
    initnet();
    initminiMap();
    initprofiler();
    initevent();
    SEffectModuleHooks effectHooks;
    // effect.CreateEffect places its effect at the character the chr module selected.
    effectHooks.selectedCharacterPosition = [](D3DXVECTOR3& position) {
        CPythonCharacterManager* characters = CPythonCharacterManager::InstancePtr();
        CInstanceBase* selected = characters ? characters->GetSelectedInstancePtr() : nullptr;
        if (!selected) return false;
        position = selected->GetPixelPosition();
        return true;
    };
    effectHooks.registerIndexedFlyData = [](uint32_t index, uint8_t type, const char* fileName) {
        if (CFlyingManager* flying = CFlyingManager::InstancePtr()) flying->RegisterIndexFlyData(index, type, fileName);
    };
    SetEffectModuleHooks(std::move(effectHooks));
    initeffect();
    initfly();
    initsnd();
    initeventMgr();
    initshop();
    initskill();
    initpetskill();
    initquest();
    initbackground();
    initmessenger();
    initsash();
    initchangelook();
    initsafebox();
    initwhisper();
    initguild();
    initServerStateChecker();
    initrenderTarget();
}

}  // namespace

bool PackInitialize() {
    if (!IsFolder(kPackFolder)) {
        TraceError("PackInitialize: there is no folder %s", kPackFolder);
        return false;
    }
    // The list is read from the file the installation check verified.
    CMappedFile listFile;
    const void* data = nullptr;
    const os::File file = OpenInstallationFile(kPackListFile);
    if (!file.IsOpen() || !listFile.CreateAndMap(file, kPackListFile, &data, 0, 0)) {
        LogBoxFormat("FATAL ERROR! File not exist: %s", kPackListFile);
        TraceError("FATAL ERROR! File not exist: %s", kPackListFile);
        return false;
    }
    std::vector<SPackListEntry> packList;
    if (!ReadPackList(data, listFile.Size(), packList)) {
        TraceError("Pack/Index has invalid syntax. First line must be 'PACK' or 'FILE'");
        return false;
    }

    CVaskPackManager& packs = CVaskPackManager::Instance();
    CTextFileLoader::SetPackMode();
    packs.SetPackMode();
    packs.SetSearchMode(1);
    CSoundData::SetPackMode();
    // A pack that does not open is the pack layer's to report.
    for (const SPackListEntry& pack : packList) {
        packs.RegisterPack(pack.packName, pack.mountPath.c_str(), nullptr);
        packs.RegisterPack(pack.packName + kTexCacheSuffix, pack.mountPath.c_str(), nullptr);
    }
    packs.RegisterRootPack(kRootPack);
    return true;
}

bool RunMain(CPythonLauncher& launcher, const std::string& commandLine) {
    RegisterScriptModules();

    if (!launcher.RunLine("__DEBUG__ = 1")) {
        TraceError("RegisterDebugFlag Error");
        return false;
    }
    // A value, never source text: nothing on the command line can become code.
    const std::string scriptCommandLine = MakeScriptCommandLine(commandLine);
    if (!launcher.SetMainString("__COMMAND_LINE__", scriptCommandLine.c_str())) {
        TraceError("RegisterCommandLine Error");
        return false;
    }
    if (GetFirstCommandLineToken(commandLine) == kPauseSwitch) os::PauseOnTerminal();

    if (!launcher.RunFile("system.py")) {
        TraceError("RunMain Error");
        return false;
    }
    return true;
}

int RunClient(const std::string& commandLine) {
    SetRandomSeed(static_cast<uint32_t>(std::time(nullptr)) + kCurrentProcessPseudoHandle);
    std::srand(GenerateRandom());
    SetLogLevel(1);
    if (IsFileExist(kUpdateTimingFile)) std::remove(kUpdateTimingFile);

    // A patch waits: the updater takes over and the client does not start.
    if (IsFileExist(kPendingPatchFile)) return RunPatchUpdater() ? kClientExitDone : kClientExitStartUpFailed;

    // The image library starts with the first image decoded (platform/d3d8). No timer period
    // is begun: the system's clocks need none, and the model layer logs through the engine's
    // own log.
    OpenLogFiles(false);

    // For the whole run of the client.
    CLZO lzo;
    CVaskPackManager packManager;
    if (!PackInitialize()) {
        LogBox("Pack Initialization failed. Check log.txt file..");
        TraceError("RunClient: the packs could not be initialized");
        return kClientExitStartUpFailed;
    }

    // The OpenGL device is the program's Direct3D. The application object builds every manager,
    // reads the settings and installs the crash report; it lives until after the interpreter
    // has ended, below.
    RegisterGLDirect3D();
    auto application = std::make_unique<CPythonApplication>();
    // The audio device opens on a worker while the interpreter starts and the scripts reach
    // app.Create, whose sound manager takes it.
    if (const CPythonSystem* system = CPythonSystem::InstancePtr(); system && !system->IsNoSoundCard())
        CSoundManager::PrepareCreate();

    bool ran = false;
    {
        // The sender outlives the interpreter that reports to it.
        CPythonExceptionSender exceptionSender;
        auto launcher = std::make_unique<CPythonLauncher>(GetVerifiedClientFolder());
        SetExceptionSender(&exceptionSender);
        if (launcher->Create("vask.python")) {
            ran = RunMain(*launcher, commandLine);
        } else {
            TraceError("RunClient: the script interpreter could not be prepared");
        }

        // The scripts' windows store their places while the interpreter still runs; after
        // that the settings hold no script object.
        if (CPythonSystem* system = CPythonSystem::InstancePtr()) {
            system->SaveInterfaceStatus();
            system->DestroyInterfaceHandler();
        }
        launcher.reset();
        SetExceptionSender(nullptr);
    }

    application->Destroy();
    application.reset();
    window::Shutdown();
    return ran ? kClientExitDone : kClientExitStartUpFailed;
}
