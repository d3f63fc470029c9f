/*
 * Maps a caller's path to a name below one fixed absolute folder: both are cleaned by
 * CleanAbsolutePath, the folder once at construction and the path on each call.
 * OpenInstallationFile opens only after the derived class's IsLooseFileAllowed agrees, and then by
 * folder plus the lower-case relative name, not by the caller's spelling.
 */
#include "engine/base/FolderInstallationFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"

namespace {

// Absolute (against the current folder), "\" read as "/", "." and ".." folded; "" when the
// current folder cannot be read.
std::string CleanAbsolutePath(std::string_view path) {
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    std::filesystem::path full(text);
    if (full.is_relative()) {
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (error) return std::string();
        full = current / full;
    }
    std::string clean = full.lexically_normal().generic_string();
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean;
}

}  // namespace

CFolderInstallationFiles::CFolderInstallationFiles(std::string_view folder) : m_folder(CleanAbsolutePath(folder)) {}

bool CFolderInstallationFiles::GetRelativeName(const char* path, std::string& relativeName) const {
    if (!path || !*path || m_folder.empty()) return false;
    const std::string full = CleanAbsolutePath(path);
    // The folder "/" is the one whose children's paths start right after it.
    const size_t prefix = m_folder == "/" ? 1 : m_folder.size() + 1;
    // Example: folder "/game" gives prefix 6; "/game/Pack/A.x" passes and becomes "pack/a.x",
    // "/gamex/a" fails at full[5], and "/game" itself fails on length.
    if (full.size() <= prefix || full.compare(0, m_folder.size(), m_folder) != 0 || full[prefix - 1] != '/') {
        return false;
    }
    relativeName = full.substr(prefix);
    NormalizePath(relativeName);
    return true;
}

os::File CFolderInstallationFiles::OpenInstallationFile(const char* path) const {
    std::string relativeName;
    os::File file;
    if (!IsLooseFileAllowed(path) || !GetRelativeName(path, relativeName)) return file;
    file.Open(m_folder + "/" + relativeName, os::FileAccess::Read, os::FileCreation::OpenExisting);
    return file;
}

void CAllowListInstallationFiles::Allow(std::string_view relativeName) {
    std::string name(relativeName);
    NormalizePath(name);
    m_allowed.insert(std::move(name));
}

bool CAllowListInstallationFiles::IsLooseFileAllowed(const char* path) const {
    std::string relativeName;
    // Both sides are in normal form, so the match ignores ASCII case.
    return GetRelativeName(path, relativeName) && m_allowed.count(relativeName) > 0;
}

CDevelopmentInstallationFiles::CDevelopmentInstallationFiles(std::string_view folder)
    : CFolderInstallationFiles(folder) {
    TraceError("WARNING: installation verification is OFF: every file below %s is read unchecked",
               GetVerifiedClientFolder().c_str());
}

bool CDevelopmentInstallationFiles::IsLooseFileAllowed(const char* path) const {
    std::string relativeName;
    return GetRelativeName(path, relativeName);
}
