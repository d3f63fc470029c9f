/*
 * Redirects descriptor 2 into stderr.txt in a temporary folder and restores the saved descriptor
 * when destroyed. stdio is flushed before each switch and before reading, so buffered output lands
 * in the right file. If the open fails, nothing is redirected.
 */
#include "tests/support/ErrorStreamCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace testsupport {

ErrorStreamCapture::ErrorStreamCapture() {
    std::fflush(stderr);
    const int file = open((m_folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return;
    m_saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    close(file);
}

ErrorStreamCapture::~ErrorStreamCapture() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
}

std::string ErrorStreamCapture::Text() const {
    std::fflush(stderr);
    return m_folder.Read("stderr.txt");
}

}  // namespace testsupport
