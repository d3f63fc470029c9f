#pragma once
// Installation files held in memory, for tests and fuzz targets that hand the engine bytes
// without touching the disk. Names are compared in normal form; each open gives a fresh
// anonymous in-memory file with the bytes.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/base/InstallationFiles.h"

namespace testsupport {

class MemoryInstallationFiles : public IInstallationFiles {
public:
    void Add(const std::string& name, std::span<const uint8_t> bytes);

    bool IsLooseFileAllowed(const char* path) const override;
    std::string GetVerifiedClientFolder() const override { return std::string(); }
    os::File OpenInstallationFile(const char* path) const override;

private:
    std::map<std::string, std::vector<uint8_t>> m_files;
};

// Registers the files for the lifetime of the object and puts the earlier ones back after.
class ScopedInstallationFiles {
public:
    explicit ScopedInstallationFiles(const IInstallationFiles& files);
    ~ScopedInstallationFiles();
    ScopedInstallationFiles(const ScopedInstallationFiles&) = delete;
    ScopedInstallationFiles& operator=(const ScopedInstallationFiles&) = delete;

private:
    const IInstallationFiles* m_previous;
};

}  // namespace testsupport
