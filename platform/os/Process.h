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

// The processors this process may run on (its affinity, which taskset and containers narrow),
// at least 1.
unsigned GetUsableCoreCount();

// In place of the console's "pause": when input is a terminal, writes a prompt to output and
// waits for a line (or the end of input); otherwise returns at once and reads nothing. True
// when it waited.
bool PauseOnTerminal(int input = 0, int output = 1);

}  // namespace os
