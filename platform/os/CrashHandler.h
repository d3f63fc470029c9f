#pragma once
// The crash report, in place of the unhandled-exception filter and the stack walker.
// Keeps: one report file written when the program faults (module, time stamp, fault code,
// registers, up to 512 frames each with the module that holds it), then the reporter
// program started without waiting, then the process ends as the fault would have ended it.
// Linux form: a handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an alternate stack
// (so a stack overflow is reported too), writing with async-signal-safe calls only; the
// registers are x86-64's; modules come from the process's memory map.
#include <string>

namespace os {

struct CrashHandlerSettings {
    std::string reportPath;    // relative names are taken from the current folder at the crash
    std::string reporterPath;  // started with no arguments when it exists and is executable; may be empty
};

// Installs the handler; a later call replaces the settings. False when the signal
// handlers could not be installed.
bool InstallCrashHandler(const CrashHandlerSettings& settings);

}  // namespace os
