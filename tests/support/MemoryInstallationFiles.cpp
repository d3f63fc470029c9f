/*
 * Keeps named byte buffers in a map and serves each open as a new memfd holding a copy. A scoped
 * helper swaps these files in as the engine's installation files.
 */
#include "tests/support/MemoryInstallationFiles.h"

#include <sys/mman.h>
#include <unistd.h>

#include "engine/base/FilePath.h"

namespace testsupport {

void MemoryInstallationFiles::Add(const std::string& name, std::span<const uint8_t> bytes) {
    std::string normalName;
    NormalizePathCopy(name, normalName);
    // Adding a name again replaces its bytes.
    m_files[normalName].assign(bytes.begin(), bytes.end());
}

bool MemoryInstallationFiles::IsLooseFileAllowed(const char* path) const {
    std::string normalName;
    NormalizePathCopy(path, normalName);
    return m_files.count(normalName) > 0;
}

os::File MemoryInstallationFiles::OpenInstallationFile(const char* path) const {
    std::string normalName;
    NormalizePathCopy(path, normalName);
    const auto found = m_files.find(normalName);
    // An unknown name gives a default os::File, which is not open.
    if (found == m_files.end()) return os::File();
    os::File file(memfd_create("installation-file", MFD_CLOEXEC));
    const std::vector<uint8_t>& bytes = found->second;
    size_t written = 0;
    // The loop handles partial writes; a failed or zero-length write closes the file, so the
    // caller gets a closed file.
    while (file.IsOpen() && written < bytes.size()) {
        const ssize_t count = write(file.Descriptor(), bytes.data() + written, bytes.size() - written);
        if (count <= 0)
            file.Close();
        else
            written += static_cast<size_t>(count);
    }
    return file;
}

// The current set is saved before replacing it, and the destructor restores it.
ScopedInstallationFiles::ScopedInstallationFiles(const IInstallationFiles& files) : m_previous(GetInstallationFiles()) {
    SetInstallationFiles(&files);
}

ScopedInstallationFiles::~ScopedInstallationFiles() { SetInstallationFiles(m_previous); }

}  // namespace testsupport
