/*
 * String helpers that take both "/" and "\" as separators and fold only ASCII case, plus
 * filesystem calls that first turn "\" into "/" and report failure through an error code instead
 * of throwing.
 */
#include "engine/base/FilePath.h"

#include <filesystem>

#include "platform/os/Process.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

void GetExcutableFilePath(std::string& path) { path = os::GetProgramPath(); }

void GetFileExtension(std::string_view path, std::string& extension) {
    // Scans from the end: "a.b/c" meets "/" first and appends nothing, while "dir/x.TXT" appends
    // "TXT".
    for (size_t i = path.size(); i-- > 0;) {
        if (IsSeparator(path[i])) return;
        if (path[i] == '.') {
            extension.append(path.substr(i + 1));
            return;
        }
    }
}

std::string RemoveFileExtension(std::string_view path) {
    // The last "." anywhere counts, also one in a folder name: "a.b/c" gives "a".
    const size_t dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

void GetFileFolder(std::string_view path, std::string& folder) {
    const size_t separator = path.find_last_of("/\\");
    folder.assign(separator == std::string_view::npos ? std::string_view() : path.substr(0, separator + 1));
}

const char* GetFileFolderStatic(std::string_view path) {
    // One string shared by all callers, overwritten on each call.
    static std::string folder;
    GetFileFolder(path, folder);
    return folder.c_str();
}

std::string GetFileNameFromPath(std::string_view path) {
    for (size_t i = path.size(); i-- > 1;) {
        if (IsSeparator(path[i])) return std::string(path.substr(i + 1));
    }
    return std::string(path);
}

void ConvertSlashToBackslash(std::string& path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
}

void NormalizePath(std::string& path) {
    for (char& c : path) c = (c == '\\') ? '/' : ToLowerASCII(c);
}

void NormalizePathCopy(std::string_view source, std::string& normalized) {
    normalized.assign(source);
    NormalizePath(normalized);
}

std::string GetLocalFilePath(std::string_view name) {
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

char ToLowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

void ToLowerString(std::string& text) {
    for (char& c : text) c = ToLowerASCII(c);
}

bool EqualNoCaseASCII(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerASCII(a[i]) != ToLowerASCII(b[i])) return false;
    return true;
}

bool StartsWithNoCaseASCII(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCaseASCII(text.substr(0, prefix.size()), prefix);
}

bool IsFileExist(const char* path) {
    if (!path || !*path) return false;
    std::error_code error;
    // A failed lookup gives false instead of an exception.
    return std::filesystem::exists(GetLocalFilePath(path), error);
}

bool IsAbsoluteFileName(std::string_view name) { return name.find(':') != std::string_view::npos; }

void CreateFolderPath(const char* path) {
    if (!path || !*path) return;
    const std::string local = GetLocalFilePath(path);
    for (size_t i = 1; i < local.size(); ++i) {
        // Only a "/" after a non-"/" ends a folder: "logs/day/x.txt" creates "logs" then
        // "logs/day", and "a//b/" creates "a" and "a//b", never an empty name. Index 0 is never a
        // cut, so a leading "/" alone is not created.
        if (local[i] != '/' || local[i - 1] == '/') continue;
        // A drive such as "c:" is no folder to create.
        if (i == 2 && local[1] == ':') continue;
        std::error_code error;
        // Failures, including a folder that already exists, are dropped into the error code.
        std::filesystem::create_directory(local.substr(0, i), error);
    }
}
