#pragma once
// A program started in the background for a test: its first line on stdout is read (a server
// telling its ports), signals reach it, and it is stopped (killed if need be) at the end.
#include <string>
#include <vector>

namespace testsupport {

class BackgroundProgram {
public:
    BackgroundProgram() = default;
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // Starts the program with these arguments (after its own path); its input is /dev/null,
    // its error stream goes to errorsPath. Then waits up to timeoutMilliseconds for its first
    // stdout line (without the line end). False when it did not start or wrote no line.
    bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& errorsPath,
               int timeoutMilliseconds = 5000);
    const std::string& FirstLine() const { return m_firstLine; }
    bool IsRunning() const { return m_processId > 0; }

    bool Signal(int signal) const;
    // Sends the signal and waits up to timeoutMilliseconds for the end: the exit code, 128 +
    // the signal's number when a signal ended it, or -1 when it was killed for not ending.
    int Stop(int signal, int timeoutMilliseconds = 5000);

private:
    int m_processId = -1;
    int m_output = -1;
    std::string m_firstLine;
};

}  // namespace testsupport
