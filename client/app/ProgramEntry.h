#pragma once
// The client program's entry: the installation check, the self-test, the locale, the
// informational switches, the check of the script library files, then the client itself.
#include <cstdint>
#include <functional>
#include <string>

inline constexpr int kClientExitDone = 0;
// The installation check failed.
inline constexpr int kClientExitNotVerified = 1;
// The start failed after the check; the reason is in the error log (no other code uses 3).
inline constexpr int kClientExitStartUpFailed = 3;

// The whole command line that runs the self-test instead of the client.
inline constexpr char kSelfTestSwitch[] = "--lumo-selftest";

struct SClientStartUp {
    // Checks the installation. On success the program folder is the current folder and the
    // installation files answer from the check; on failure error holds the text to show. The
    // program passes VerifyInstallation; tests pass a check of their own folder.
    std::function<bool(std::string& error)> verify;
    // The program file's own path: "--perforce-revision" writes "<path>.version".
    std::string programPath;
};

// Runs the program; commandLine holds the arguments after the program's name, joined
// (JoinCommandLine). Answers the exit code: 0, 1 (not verified), 3 (start failed) or the
// self-test's code.
int WinMain(const SClientStartUp& startUp, const std::string& commandLine);

// True when every file of the script library list exists under "lib/" (in normal form).
bool CheckPythonLibraryFiles();

uint32_t GetBuildRevision();
