/*
 * Answers questions about the running process through Linux calls: its own path from
 * /proc/self/exe and that path's folder, the current folder, the open-descriptor limit, the usable
 * processor count, and a pause at a terminal. Each function stands alone and keeps no state.
 * Failures come back as an empty string or false.
 */
#include "platform/os/Process.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>

namespace os {

std::string GetProgramPath() {
    char path[PATH_MAX];
    // One byte of the buffer is held back, and the string is built from the returned length
    // because readlink adds no terminator.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return std::string();
    return std::string(path, static_cast<size_t>(length));
}

std::string GetProgramFolder() {
    std::string path = GetProgramPath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    // For "/usr/bin/tool" the last slash is at 8, giving "/usr/bin"; for "/tool" it is at 0 and is
    // kept as "/", so the root is not lost.
    path.resize(slash == 0 ? 1 : slash);
    return path;
}

std::string GetCurrentFolder() {
    char path[PATH_MAX];
    if (!getcwd(path, sizeof(path))) return std::string();
    return path;
}

bool SetCurrentFolder(const std::string& path) { return chdir(path.c_str()) == 0; }

bool RaiseOpenFileLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur == limit.rlim_max) return true;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

unsigned GetUsableCoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // hardware_concurrency may answer 0, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

bool PauseOnTerminal(int input, int output) {
    if (!isatty(input)) return false;
    static const char kPrompt[] = "Press Enter to continue . . . ";
    [[maybe_unused]] const ssize_t written = write(output, kPrompt, sizeof(kPrompt) - 1);
    char c = 0;
    while (true) {
        const ssize_t done = read(input, &c, 1);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0 || c == '\n') break;
    }
    return true;
}

}  // namespace os
