#pragma once
// Starting a program and waiting for it, in place of the system's process creation with an
// application name and a wait on the process handle.
// Keeps: the program's argument list, its current folder, the caller's environment, no handle
// inherited but the standard streams, an immediate answer when the program cannot be started.
// Does not keep: starting by a path. The program is an open file, so what starts is the file
// that was opened (and checked), whatever its name names by then; no shell is involved.
#include <string>
#include <vector>

namespace os {

class File;
class HeldFolder;

// Starts the program held open in program, with arguments as its whole argument list (the
// first is the name it sees as its own) and folder as its current folder. Only descriptors 0,
// 1 and 2 reach it. Answers the process id once the program runs, or -1 with errno set to
// why it could not be started (the folder could not be entered, the file cannot be run); no
// process is left behind then.
int StartProgram(const File& program, const std::vector<std::string>& arguments, const HeldFolder& folder);

// Waits without a time limit for a started program to end. exitCode is its exit status, or
// 128 + the signal's number when a signal ended it. False when there is no such child.
bool WaitForProgram(int processId, int& exitCode);

}  // namespace os
