#pragma once
// The client proper, after the installation check and the switches: the pack list, the
// interpreter, the script modules, the script command line and "system.py", which drives the
// program from there; then the teardown. Everything runs on the main thread, in the current
// folder (the program folder).
#include <string>

class CPythonLauncher;

// Runs the client to its end. Answers the program's exit code: 0 when "system.py" ran to its
// end, or when a pending patch ("newpatch") was handed to "patchupdater", which ran; 3 when the
// start failed (its reason is in the error log).
int RunClient(const std::string& commandLine);

// Reads the pack list "pack/index" and registers its packs, their "_texcache" companions and
// the root pack. False, with a log line, when the folder, the list or its first line is wrong.
bool PackInitialize();

// Registers the script modules, sets __DEBUG__ and __COMMAND_LINE__ and runs "system.py" from
// the packs. False after a logged error.
bool RunMain(CPythonLauncher& launcher, const std::string& commandLine);
