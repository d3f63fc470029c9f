/*
 * Starts the client in a fixed order: the installation check, an optional self-test, locale setup
 * and font selection, the command-line switches, a check that the script library files exist, and
 * then the client itself. Informational switches write a file or show a box, and the program then
 * ends with code 0 once every switch has run. A locale switch given without its two values ends
 * the program with code 3.
 */
#include "client/app/ProgramEntry.h"

#include <cstdio>
#include <vector>

#include "client/app/SelfTest.h"
#include "client/app/StartUp.h"
#include "client/base/LocaleService.h"
#include "engine/base/FilePath.h"
#include "engine/base/Locale.h"
#include "engine/base/Log.h"
#include "engine/base/TextFileLoader.h"
#include "engine/base/TextSplit.h"
#include "platform/os/File.h"
#include "platform/text/SystemFonts.h"

namespace {

constexpr uint32_t kBuildRevision = 28249;
constexpr char kBuildTimeStamp[] = "Sun Sep 27 16:08:06 2026";
constexpr int kBuildCompilerNumber = 1800;

constexpr char kNotVerifiedCaption[] = "Lumo - Integridad";

constexpr const char* kPythonLibraryFiles[] = {
    "UserDict.pyc", "__future__.pyc", "copy_reg.pyc", "linecache.pyc", "ntpath.pyc", "os.pyc",
    "site.pyc",     "stat.pyc",       "string.pyc",   "traceback.pyc", "types.pyc",
};

// Writes "r<revision>" to "<programPath>.version" and replaces any old file; when the file cannot
// be opened, nothing is written and no error is reported.
void WriteRevisionFile(const std::string& programPath) {
    os::File file;
    if (file.Open(programPath + ".version", os::FileAccess::ReadWrite, os::FileCreation::CreateAlways))
        FilePrintIndented(file, 0, "r%d\n", static_cast<int>(GetBuildRevision()));
}

// Writes the locale service's name and code page to "locale.txt" in the current folder and
// overwrites it; a failure to open the file is silent.
void WriteLocaleFile() {
    os::File file;
    if (file.Open("locale.txt", os::FileAccess::ReadWrite, os::FileCreation::CreateAlways))
        FilePrintIndented(file, 0, "service[%s] code_page[%d]", LocaleService_GetName(),
                          static_cast<int>(LocaleService_GetCodePage()));
}

// The result of the switch scan: go on to the client, stop after informational output, or stop
// because a switch lacked its values.
enum class ESwitchScan { Continue, Informational, InvalidArguments };

// Carries out the switches of the command line, in order.
ESwitchScan RunSwitches(const std::string& commandLine, const std::string& programPath) {
    // Every argument is visited even after an informational switch, so one start can run several
    // of them; for example, "--locale --perforce-revision" writes both files.
    const std::vector<std::string> arguments = SplitCommandLine(commandLine);
    bool informational = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.empty()) continue;
        if (argument == "--perforce-revision") {
            WriteRevisionFile(programPath);
            informational = true;
        } else if (argument == "--locale") {
            WriteLocaleFile();
            informational = true;
        } else if (argument.starts_with("/timestamp")) {
            LogBoxFormat("TORVA2 BINARY DISTRIBUTE VERSION %s\nCOMPILER VERSION(%d)", kBuildTimeStamp,
                         kBuildCompilerNumber);
            informational = true;
        } else if (argument == "--force-set-locale") {
            // The switch needs two more arguments. With ["--force-set-locale", "ko"], i is 0 and 0
            // + 2 >= 2, so the scan stops here, even if earlier informational switches have
            // already run.
            if (i + 2 >= arguments.size()) {
                LogErrorBox("Invalid arguments", GetLocalizedText(1, "APP_NAME"));
                TraceError("WinMain: --force-set-locale needs a locale name and a locale path");
                return ESwitchScan::InvalidArguments;
            }
            // Forcing the locale is not informational, so the client still starts; the two values
            // are stepped over so they are not read as switches.
            LocaleService_ForceSetLocale(arguments[i + 1].c_str(), arguments[i + 2].c_str());
            i += 2;
        }
        // Anything else is for the scripts, which get the whole line.
    }
    return informational ? ESwitchScan::Informational : ESwitchScan::Continue;
}

}  // namespace

uint32_t GetBuildRevision() { return kBuildRevision; }

// The check stops at the first missing file, so only that one is logged.
bool CheckPythonLibraryFiles() {
    for (const char* name : kPythonLibraryFiles) {
        std::string path;
        NormalizePathCopy(std::string("lib/") + name, path);
        if (!IsFileExist(path.c_str())) {
            TraceError("CheckPythonLibraryFiles: %s does not exist", path.c_str());
            return false;
        }
    }
    return true;
}

int WinMain(const SClientStartUp& startUp, const std::string& commandLine) {
    std::string error;
    // A start-up that has no check is treated like a failed check and ends with code 1.
    if (!startUp.verify || !startUp.verify(error)) {
        LogErrorBox(error.c_str(), kNotVerifiedCaption);
        return kClientExitNotVerified;
    }
    // Only a command line exactly equal to the switch runs the self-test, and every later step is
    // skipped.
    if (commandLine == kSelfTestSwitch) return RunSelfTest();

    // The program instance handle has no counterpart: the window layer needs none.
    LocaleService_LoadConfig();
    // The default font face of the code page is chosen among the fonts the desktop has, when it
    // is first asked for: the font configuration is read meanwhile.
    text::InstallSystemFontQuery();
    // The code page comes from the configuration just loaded; a locale forced by a later switch
    // does not run this again.
    SetDefaultCodePageFindingFaceLater(LocaleService_GetCodePage());

    // The switches run after the locale is configured, so "--locale" reports the configuration
    // that was loaded.
    switch (RunSwitches(commandLine, startUp.programPath)) {
        case ESwitchScan::Informational:
            return kClientExitDone;
        case ESwitchScan::InvalidArguments:
            return kClientExitStartUpFailed;
        case ESwitchScan::Continue:
            break;
    }

    // Web pages open in the desktop's browser: there is no page window class to register and
    // no object system to start.

    if (!CheckPythonLibraryFiles()) {
        // Missing script library files end the start with code 3 before the client runs; the
        // missing name is in the error log.
        LogBoxFormat("FATAL ERROR!! Python Library file not exist!");
        return kClientExitStartUpFailed;
    }

    // RunClient receives the whole command line, including the switches already handled here.
    const int exitCode = RunClient(commandLine);

    return exitCode;
}
