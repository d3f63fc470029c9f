#pragma once
// The launcher: checks the installation, then starts the client of the program folder and
// waits until it ends. The client gets nothing from it but the start itself: no argument, the
// program folder as its current folder, the launcher's environment. While the launcher waits,
// the check's held folders and files stay open.
#include <functional>
#include <string>

class VerifierState;

inline constexpr int kLauncherExitDone = 0;         // verified, and the client ran (or only verifying)
inline constexpr int kLauncherExitNotVerified = 1;  // the installation failed the check
inline constexpr int kLauncherExitNotStarted = 2;   // the verified client could not be started

// The client's file in the program folder, the name the manifest lists it under.
inline constexpr const char kClientProgramName[] = "torva2";

// True when the command line after the program's name is exactly "--verify-only": a single
// argument with nothing else in it. Case matters.
bool IsVerifyOnlyCommand(int argc, const char* const argv[]);

// verify checks the installation and fills state (the program passes VerifyInstallation and
// the process-wide state). Shows the failure boxes and answers the exit code.
int RunLauncher(bool verifyOnly, const std::function<bool(std::string& error)>& verify, const VerifierState& state);
