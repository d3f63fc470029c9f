#include "platform/os/Process.h"

#include <climits>
#include <unistd.h>

namespace os {

std::string GetProgramPath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return std::string();
    return std::string(path, static_cast<size_t>(length));
}

std::string GetProgramFolder() {
    std::string path = GetProgramPath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    path.resize(slash == 0 ? 1 : slash);
    return path;
}

}  // namespace os
