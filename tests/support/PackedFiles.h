#pragma once
// A pack manager whose data files come from one pack archive built in memory with the pack
// builder ("pack/data", raw entries), plus allowed loose files, for tests of everything that
// reads data files by name. Live while the object lives; one at a time.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/VaskPackManager.h"
#include "tests/support/MemoryInstallationFiles.h"

namespace testsupport {

class PackedFiles {
public:
    using TEntries = std::vector<std::pair<std::string, std::string>>;

    // Entry names and their contents; the pack is registered when every entry was added.
    explicit PackedFiles(const TEntries& entries);
    bool IsReady() const { return m_ready; }

    // An allowed loose file (replacing one of the same name).
    void SetLooseFile(const std::string& name, std::string_view content);

    CVaskPackManager& Manager() { return m_manager; }

private:
    MemoryInstallationFiles m_files;
    ScopedInstallationFiles m_registered{m_files};
    CVaskPackManager m_manager;
    bool m_ready = false;
};

}  // namespace testsupport
