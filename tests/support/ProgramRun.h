#pragma once
// Runs a built program as a child process, the way a user's shell would start it, for the
// tests of the programs themselves.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Runs the program file with these arguments (after its own path) and the test's environment
// plus the given "NAME=value" entries; its input is /dev/null and its error stream goes to the
// file errorsPath. Answers its exit code, or -1 when it could not be started or did not exit.
// With a time limit (seconds) the program runs in a process group of its own, and the whole
// group is killed (-1) when it has not ended by then.
int RunProgramFile(const std::string& program, const std::vector<std::string>& arguments, const std::string& errorsPath,
                   const std::vector<std::string>& environment = {}, int timeLimit = 0);

// The whole file (empty when it cannot be read).
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace testsupport
