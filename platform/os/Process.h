#pragma once
// Facts about the running program, its current folder and its limits.
#include <string>

namespace os {

// The program file's full path ("" when it cannot be read).
std::string GetProgramPath();
// The folder that holds the program file, without a trailing "/".
std::string GetProgramFolder();

// The current folder as the system spells it ("" when it cannot be read).
std::string GetCurrentFolder();
bool SetCurrentFolder(const std::string& path);

// Lifts the number of descriptors the process may hold open to the most the system allows
// it, for programs that keep many files open for their whole run. False when it stays lower.
bool RaiseOpenFileLimit();

}  // namespace os
