/*
 * Maps read-only, shared views of a byte range of an open file, and unmaps them when the view is
 * replaced, moved over or destroyed. Map checks the range against the file's current size and
 * aligns the mapping start down to the page size. It keeps the distance from that start to the
 * requested byte, so Data points exactly at the offset while Unmap releases the whole aligned
 * mapping.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/File.h"

namespace os {

size_t FileView::GetGranularity() {
    // Read once, on the first call; the page size does not change while the process runs.
    static const size_t granularity = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return granularity;
}

FileView::~FileView() { Unmap(); }

FileView::FileView(FileView&& other) noexcept
    : m_base(other.m_base), m_length(other.m_length), m_data(other.m_data), m_size(other.m_size) {
    other.m_base = nullptr;
    other.m_length = 0;
    other.m_data = nullptr;
    other.m_size = 0;
}

FileView& FileView::operator=(FileView&& other) noexcept {
    if (this != &other) {
        Unmap();
        std::swap(m_base, other.m_base);
        std::swap(m_length, other.m_length);
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
    }
    return *this;
}

bool FileView::Map(const File& file, uint64_t offset, size_t size) {
    Unmap();
    uint64_t fileSize = 0;
    if (!file.GetSize(fileSize)) return false;
    // Touching a mapped page past the end of the file would raise SIGBUS.
    if (size == 0 || offset > fileSize || size > fileSize - offset) {
        errno = EINVAL;
        return false;
    }
    // Example with 4096-byte pages: offset 10000 maps from 8192, lead is 1808, the mapping is 1808
    // + size bytes long, and Data is base + 1808.
    const uint64_t viewOffset = offset - offset % GetGranularity();
    const size_t lead = static_cast<size_t>(offset - viewOffset);
    void* base = mmap(nullptr, lead + size, PROT_READ, MAP_SHARED, file.Descriptor(), static_cast<off_t>(viewOffset));
    if (base == MAP_FAILED) return false;
    m_base = base;
    m_length = lead + size;
    m_data = static_cast<const uint8_t*>(base) + lead;
    m_size = size;
    return true;
}

bool FileView::Unmap() {
    if (!m_base) return true;
    const bool unmapped = munmap(m_base, m_length) == 0;
    m_base = nullptr;
    m_length = 0;
    m_data = nullptr;
    m_size = 0;
    return unmapped;
}

}  // namespace os
