/*
 * Wraps one platform file with a stored name, mode and cached 32-bit size. Create opens it, Write
 * refreshes the cached size, Close resets mode and size, and Describe fills the same fields for a
 * handle opened elsewhere.
 */
#include "engine/base/FileBase.h"

#include <algorithm>
#include <cstring>

CFileBase::~CFileBase() { Close(); }

bool CFileBase::Create(const char* fileName, int32_t mode) {
    Close();
    if (!fileName) fileName = "";
    StoreName(fileName);
    const os::FileAccess access = mode == FILEMODE_WRITE ? os::FileAccess::ReadWrite : os::FileAccess::Read;
    const os::FileCreation creation =
        mode == FILEMODE_READ ? os::FileCreation::OpenExisting : os::FileCreation::OpenAlways;
    uint64_t size = 0;
    // On failure mode and size stay 0 from the Close above, though the name is kept.
    if (!m_file.Open(fileName, access, creation) || !m_file.GetSize(size)) {
        m_file.Close();
        return false;
    }
    m_mode = mode;
    m_size = static_cast<uint32_t>(size);
    return true;
}

bool CFileBase::Write(const void* bytes, uint32_t count) {
    uint64_t size = 0;
    if (!m_file.IsOpen() || !m_file.Write(bytes, count) || !m_file.GetSize(size)) return false;
    m_size = static_cast<uint32_t>(size);
    return true;
}

void CFileBase::Close() {
    m_file.Close();
    m_mode = 0;
    m_size = 0;
}

void CFileBase::Describe(const char* fileName, int32_t mode, uint32_t size) {
    Close();
    StoreName(fileName ? fileName : "");
    m_mode = mode;
    m_size = size;
}

void CFileBase::StoreName(const char* fileName) {
    // Longer names are cut to 259 bytes; the array's extra byte holds the terminator.
    const size_t length = std::min<size_t>(std::strlen(fileName), kMaxFileNameLength);
    std::memcpy(m_fileName, fileName, length);
    m_fileName[length] = '\0';
}
