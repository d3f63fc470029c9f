/*
 * Each list stays free of duplicates because AddName checks HasName before appending, so
 * RemoveName's erase-remove normally drops at most one entry. Every lookup is a linear scan of
 * that list.
 */
#include "client/features/PythonWhisper.h"

#include <algorithm>

void CPythonWhisper::AddName(const std::string& name, uint8_t list) {
    if (list >= LIST_COUNT || HasName(name, list)) return;
    m_lists[list].push_back(name);
}

void CPythonWhisper::RemoveName(const std::string& name, uint8_t list) {
    if (list >= LIST_COUNT) return;
    std::vector<std::string>& names = m_lists[list];
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

bool CPythonWhisper::HasName(const std::string& name, uint8_t list) const {
    if (list >= LIST_COUNT) return false;
    const std::vector<std::string>& names = m_lists[list];
    return std::find(names.begin(), names.end(), name) != names.end();
}
