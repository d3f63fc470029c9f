/*
 * Opens the file and duplicates it onto descriptor 2; stdio's pending error output is flushed
 * first, to the old target.
 */
#include "platform/os/ErrorStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace os {

bool RedirectErrorStream(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::fflush(stderr);
    const bool moved = dup2(fd, STDERR_FILENO) >= 0;
    close(fd);
    return moved;
}

}  // namespace os
