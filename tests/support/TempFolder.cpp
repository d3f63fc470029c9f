/*
 * Gives each test a private folder made by mkdtemp under the system temporary folder, with helpers
 * that write, read and check files by names relative to it, and a guard that switches the current
 * folder and switches back when destroyed.
 */
#include "tests/support/TempFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torva2-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the writable buffer in place; on failure m_path stays empty.
    if (mkdtemp(pattern.data())) m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // An empty path means creation failed, so nothing is removed.
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

bool TempFolder::Write(const std::string& name, const std::string& content, unsigned mode) const {
    const std::filesystem::path target = std::filesystem::path(m_path) / name;
    std::error_code error;
    // Errors here are left for the open below to report.
    std::filesystem::create_directories(target.parent_path(), error);
    {
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        file << content;
        if (!file) return false;
    }
    // The mode is applied after the stream has closed; a failed chmod makes Write return false.
    std::filesystem::permissions(target, static_cast<std::filesystem::perms>(mode), error);
    return !error;
}

std::string TempFolder::Read(const std::string& name) const {
    std::ifstream file(std::filesystem::path(m_path) / name, std::ios::binary);
    if (!file) return std::string();
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

bool TempFolder::Exists(const std::string& name) const {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::path(m_path) / name, ignored);
}

ScopedCurrentFolder::ScopedCurrentFolder(const std::string& path) {
    std::error_code ignored;
    m_previous = std::filesystem::current_path(ignored).string();
    std::filesystem::current_path(path, ignored);
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

}  // namespace testsupport
