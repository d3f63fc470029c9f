#pragma once
// The client proper, after the installation check and the switches: the pack list, the
// interpreter, the script modules, the script command line and "system.py", which drives the
// program from there; then the teardown. Everything runs on the main thread, in the current
// folder (the program folder).
#include <cstddef>
#include <string>
#include <vector>

class CPythonLauncher;

// Runs the client to its end. Answers the program's exit code: 0 when "system.py" ran to its
// end, or when a pending patch ("newpatch") was handed to "patchupdater", which ran; 3 when the
// start failed (its reason is in the error log).
int RunClient(const std::string& commandLine);

// One pack of the pack list: the folder prefix its entries are found under ("*" for none) and
// the pack's name below the program folder ("pack/<name>", without the extension).
struct SPackListEntry {
    std::string mountPath;
    std::string packName;
};
// The pack list's text: a first line "PACK" or "FILE" (alike), then pairs of lines, a mount
// path and a pack name; a last line without its partner is ignored. Lines break at CR or LF;
// empty lines do not count. False when the first line is neither word.
bool ReadPackList(const void* text, size_t length, std::vector<SPackListEntry>& packs);

// Reads the pack list "pack/index" and registers its packs, their "_texcache" companions and
// the root pack. False, with a log line, when the folder, the list or its first line is wrong.
bool PackInitialize();

// Registers the script modules, sets __DEBUG__ and __COMMAND_LINE__ and runs "system.py" from
// the packs. False after a logged error.
bool RunMain(CPythonLauncher& launcher, const std::string& commandLine);
