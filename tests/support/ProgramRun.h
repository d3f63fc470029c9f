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

// A program started as RunProgramFile starts one with a time limit (in a process group of its
// own), left running: the test looks whether it has ended, and whatever is left of the group is
// killed when the object goes.
class StartedProgram {
public:
    StartedProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& errorsPath,
                   const std::vector<std::string>& environment = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool IsStarted() const { return m_process > 0 || m_exitCode >= 0; }
    bool HasEnded();
    // Once it ended: its exit code, or 128 + the signal's number when a signal ended it; -1 before.
    int ExitCode() const { return m_exitCode; }

private:
    int m_process = -1;
    int m_exitCode = -1;
};

// The whole file (empty when it cannot be read).
std::vector<uint8_t> ReadWholeFile(const std::string& path);

}  // namespace testsupport
