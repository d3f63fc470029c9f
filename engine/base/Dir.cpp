/*
 * Lists one folder through the platform layer, then hands each entry to the derived class's
 * OnFolder or OnFile, filtering files by the extension after their first "."; a handler's false
 * ends the walk at once. The entry list is a member, emptied by Destroy and at the start of each
 * walk.
 */
#include "engine/base/Dir.h"

#include <algorithm>

#include "engine/base/FilePath.h"

namespace {

bool EqualsIgnoringASCIICase(const std::string& left, const std::string& right) {
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(),
                                                     [](char a, char b) { return ToLowerASCII(a) == ToLowerASCII(b); });
}

bool IsAccepted(const std::string& extension, const std::string& filter) {
    // "png;jpg" splits at 3 into "png" and "jpg", each compared with exact case; a filter
    // beginning with ";" has separator 0 and falls through to the single case-blind compare.
    const size_t separator = filter.find(';');
    if (separator != std::string::npos && separator > 0)
        return extension == filter.substr(0, separator) || extension == filter.substr(separator + 1);
    return EqualsIgnoringASCIICase(extension, filter);
}

}  // namespace

bool CDir::Create(const char* filter, const char* path, bool checkExtension) {
    Destroy();
    std::string folder = GetLocalFilePath(path ? path : "");
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string accepted = filter ? filter : "";

    if (!os::ListFolder(folder, m_entries)) return true;
    // By index and by copy: a handler may start a new walk on this same object.
    for (size_t index = 0; index < m_entries.size(); ++index) {
        const std::string name = m_entries[index].name;
        if (name[0] == '.') continue;
        if (m_entries[index].isFolder) {
            if (!OnFolder(accepted.c_str(), folder.c_str(), name.c_str())) return false;
            continue;
        }
        const size_t dot = name.find('.');
        if (dot == std::string::npos) continue;
        // The first "." decides, so "a.tar.gz" offers "tar.gz"; folders reach OnFolder unfiltered,
        // with the filter handed on.
        if (checkExtension && !IsAccepted(name.substr(dot + 1), accepted)) continue;
        if (!OnFile(folder.c_str(), name.c_str())) return false;
    }
    return true;
}

void CDir::Destroy() { m_entries.clear(); }
