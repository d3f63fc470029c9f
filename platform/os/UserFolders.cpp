/*
 * Finds the user's documents folder and makes folders together with their parents. The home folder
 * comes from HOME or the password entry. The documents folder comes from the XDG_DOCUMENTS_DIR
 * line of user-dirs.dirs, or is home/Documents when that line is absent or names the home folder
 * itself.
 */
#include "platform/os/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace os {

namespace {

std::string HomeFolder() {
    // Only absolute values are taken, so an empty or relative HOME falls through to the password
    // entry.
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir == '/') return entry->pw_dir;
    return {};
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The value of XDG_DOCUMENTS_DIR in the user-dirs file: "$HOME/..." or an absolute path in
// double quotes. Empty when the file has no usable line.
std::string DocumentsFromUserDirs(const std::string& home) {
    std::string configHome;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        configHome = config;
    else
        configHome = home + "/.config";
    std::ifstream file(configHome + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(file, line)) {
        // The line must start with the key in its first column; a line with leading blanks or a
        // "#" does not match.
        if (line.compare(0, key.size(), key) != 0) continue;
        const size_t end = line.find('"', key.size());
        if (end == std::string::npos) continue;
        const std::string value = line.substr(key.size(), end - key.size());
        // For XDG_DOCUMENTS_DIR="$HOME/Docs" the value is "$HOME/Docs"; dropping five characters
        // keeps "/Docs", giving home + "/Docs".
        if (value.compare(0, 6, "$HOME/") == 0) return WithoutTrailingSlashes(home + value.substr(5));
        if (!value.empty() && value[0] == '/') return WithoutTrailingSlashes(value);
    }
    return {};
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string GetDocumentsFolder() {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    std::string documents = DocumentsFromUserDirs(home);
    // The desktop uses the home folder itself for a documents folder it does not have.
    if (documents.empty() || documents == WithoutTrailingSlashes(home))
        documents = WithoutTrailingSlashes(home) + "/Documents";
    return documents;
}

bool CreateFolders(const std::string& path) {
    if (path.empty()) return false;
    // For "/a/b/c" the search starts at 1 to pass the root slash, making "/a" and then "/a/b"; a
    // parent that already exists is fine.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string parent = path.substr(0, at);
        if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    // stat follows links, so a link to a folder passes, while an existing plain file at the path
    // fails.
    return IsFolder(path);
}

}  // namespace os
