#include "platform/os/ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/File.h"
#include "platform/os/HeldFolder.h"

namespace os {
namespace {

// The child's way out when it cannot become the program: errno down the pipe, then exit.
[[noreturn]] void ReportAndExit(int pipe) {
    const int error = errno;
    ssize_t written;
    do {
        written = write(pipe, &error, sizeof(error));
    } while (written < 0 && errno == EINTR);
    _exit(127);
}

// Reads the child's errno; 0 bytes mean the pipe closed at a successful exec.
ssize_t ReadReport(int pipe, int& error) {
    ssize_t done;
    do {
        done = read(pipe, &error, sizeof(error));
    } while (done < 0 && errno == EINTR);
    return done;
}

pid_t WaitForChild(pid_t processId, int& status) {
    pid_t done;
    do {
        done = waitpid(processId, &status, 0);
    } while (done < 0 && errno == EINTR);
    return done;
}

}  // namespace

int StartProgram(const File& program, const std::vector<std::string>& arguments, const HeldFolder& folder) {
    if (!program.IsOpen() || !folder.IsOpen() || arguments.empty()) {
        errno = EINVAL;
        return -1;
    }
    // Everything the child needs is made before the fork: after it, the child only makes
    // system calls.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // Closed in the child by a successful exec: the parent then reads no error at all.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        errno = error;
        return -1;
    }
    if (child == 0) {
        close(report[0]);
        if (fchdir(folder.Descriptor()) != 0) ReportAndExit(report[1]);
        // Nothing this process holds beyond the standard streams goes to the program. The
        // descriptors stay usable until the exec itself, which needs the program's.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        fexecve(program.Descriptor(), argv.data(), environ);
        ReportAndExit(report[1]);
    }
    close(report[1]);
    int error = 0;
    const ssize_t got = ReadReport(report[0], error);
    close(report[0]);
    if (got == 0) return child;
    int status = 0;
    WaitForChild(child, status);
    errno = got == static_cast<ssize_t>(sizeof(error)) ? error : ECHILD;
    return -1;
}

bool WaitForProgram(int processId, int& exitCode) {
    int status = 0;
    if (processId <= 0 || WaitForChild(processId, status) != processId) return false;
    exitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return true;
}

}  // namespace os
