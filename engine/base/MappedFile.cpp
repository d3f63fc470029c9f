/*
 * Gives the rest of the program one read-only byte source with a read position, whichever of four
 * owners holds the bytes: a view mapped here, a view shared with others, a decoded LZ object or an
 * owned copy. Each source ends up in the same three fields, m_data, m_dataSize and m_position, and
 * Read, Seek and GetCurrentSeekPoint look only at those. Create, both CreateAndMap overloads and
 * LinkSharedView call Destroy first, so no earlier source survives a refill. Destroy releases
 * every owner and then closes the file.
 */
#include "engine/base/MappedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/base/Log.h"

// Destroy frees the view, the shared view, the LZ object and the copy, then closes the file.
CMappedFile::~CMappedFile() { Destroy(); }

bool CMappedFile::Create(const char* fileName) {
    // Destroying first drops the old data pointer and position, so nothing points into a released
    // source once the new file is open.
    Destroy();
    return CFileBase::Create(fileName, FILEMODE_READ);
}

bool CMappedFile::CreateAndMap(const char* fileName, const void** data, uint32_t offset, uint32_t size) {
    // Map answers the mapped size, 0 on failure, so "> 0" turns it into success; a failed Create
    // stops before any mapping.
    return Create(fileName) && Map(data, offset, size) > 0;
}

bool CMappedFile::CreateAndMap(const os::File& file, const char* fileName, const void** data, uint32_t offset,
                               uint32_t size) {
    Destroy();
    uint64_t fileSize = 0;
    // The size comes from the outside descriptor; when it cannot be read, nothing has been
    // recorded yet.
    if (!file.GetSize(fileSize)) return false;
    Describe(fileName, FILEMODE_READ, static_cast<uint32_t>(fileSize));
    return MapFrom(file, data, offset, size) > 0;
}

bool CMappedFile::LinkSharedView(std::shared_ptr<const os::FileView> view, const char* fileName, const void** data,
                                 uint32_t offset, uint32_t size) {
    Destroy();
    // offset is checked against the size before it is subtracted, so offset + size cannot wrap: a
    // view of 100 bytes with offset 90 and size 20 fails because 20 > 100 - 90.
    if (!view || !view->IsMapped() || size == 0 || offset > view->Size() || size > view->Size() - offset) return false;
    Describe(fileName, FILEMODE_READ, static_cast<uint32_t>(view->Size()));
    // The view is moved in only after every check passes; m_data then points into memory this
    // shared pointer keeps alive.
    m_sharedView = std::move(view);
    m_data = m_sharedView->Data() + offset;
    m_dataSize = size;
    m_position = 0;
    if (data) *data = m_data;
    return true;
}

uint32_t CMappedFile::Map(const void** data, uint32_t offset, uint32_t size) {
    return MapFrom(GetFile(), data, offset, size);
}

uint32_t CMappedFile::MapFrom(const os::File& file, const void** data, uint32_t offset, uint32_t size) {
    uint64_t fileSize = 0;
    // A closed or empty file cannot be mapped (no view of zero bytes exists).
    if (!file.GetSize(fileSize) || fileSize == 0) return 0;
    // Size 0 becomes the whole file's size, so it only works with offset 0: offset 10, size 0 on a
    // 100-byte file gives size 100, then 110 > 100 answers 0.
    if (size == 0) {
        if (fileSize > UINT32_MAX) return 0;
        size = static_cast<uint32_t>(fileSize);
    }
    // In 64 bits: offset + size must not wrap past the file's end.
    if (fileSize < uint64_t{offset} + size) return 0;
    // This is taken before Map replaces the view. Only when the data pointed into this object's
    // own view is it dropped on failure; data held by a copy or LZ object stays.
    const bool dataInView = m_view.IsMapped() && m_data == m_view.Data();
    if (!m_view.Map(file, offset, size)) {
        if (dataInView) Link(0, nullptr);  // the old view is gone
        TraceError("CMappedFile::Map !m_lpMapData %lu", static_cast<unsigned long>(errno));
        return 0;
    }
    // An earlier LZ object or copy is not released here; it stays owned until Destroy.
    m_data = m_view.Data();
    m_dataSize = size;
    m_position = 0;
    if (data) *data = m_data;
    return size;
}

void CMappedFile::Link(uint32_t size, const void* data) {
    // Only the pointer and size change and the position is kept, so a position past the new size
    // makes Read fail and GetCurrentSeekPoint answer null.
    m_data = static_cast<const uint8_t*>(data);
    m_dataSize = size;
}

void CMappedFile::BindLZObject(std::unique_ptr<LZObject> object) {
    if (!object) return;
    m_lzObject = std::move(object);
    // The data is capped at the buffer's length: a decoded size of 500 in a 400-byte buffer gives
    // 400 bytes.
    Link(std::min(m_lzObject->GetSize(), m_lzObject->GetBufferSize()), m_lzObject->GetBuffer());
}

void CMappedFile::BindLZObjectWithBufferedSize(std::unique_ptr<LZObject> object) {
    if (!object) return;
    m_lzObject = std::move(object);
    Link(m_lzObject->GetBufferSize(), m_lzObject->GetBuffer());
}

uint8_t* CMappedFile::AppendDataBlock(const void* bytes, uint32_t count) {
    // The sum is taken in 64 bits so that 0xFFFFFFF0 + 0x20 is rejected instead of wrapping. A
    // null block is accepted only with count 0, which just makes an owned copy of the current
    // data.
    const uint64_t size = uint64_t{m_dataSize} + count;
    if (size > UINT32_MAX || (!bytes && count > 0)) {
        TraceError("CMappedFile::AppendDataBlock: bad block [%u + %u]", m_dataSize, count);
        return nullptr;
    }
    // With nothrow, a failed allocation yields null and an error answer instead of an exception.
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size]);
    if (!copy) {
        TraceError("CMappedFile::AppendDataBlock: out of memory [%llu]", static_cast<unsigned long long>(size));
        return nullptr;
    }
    // The data may be the earlier copy itself: it is freed only after this one is made.
    if (m_dataSize > 0) std::memcpy(copy.get(), m_data, m_dataSize);
    if (count > 0) std::memcpy(copy.get() + m_dataSize, bytes, count);
    m_copy = std::move(copy);
    // m_copySize keeps the owned length apart from m_dataSize, which a later Link can change.
    m_copySize = static_cast<uint32_t>(size);
    Link(m_copySize, m_copy.get());
    return m_copy.get();
}

bool CMappedFile::Read(void* destination, uint32_t count) {
    // The position can lie past the data (Seek), so the remaining bytes are only computed
    // when there are any.
    if (m_position > m_dataSize || count > m_dataSize - m_position) return false;
    // A count of 0 succeeds without touching destination.
    if (count > 0) std::memcpy(destination, m_data + m_position, count);
    m_position += count;
    return true;
}

uint32_t CMappedFile::Seek(uint32_t offset, int32_t mode) {
    switch (mode) {
        case SEEK_TYPE_BEGIN:
            m_position = std::min(offset, GetFileSize());
            break;
        case SEEK_TYPE_CURRENT:
            m_position = std::min(m_position + offset, m_dataSize);
            break;
        case SEEK_TYPE_END:
            m_position = m_dataSize - offset;
            break;
        default:
            break;
    }
    return m_position;
}

const uint8_t* CMappedFile::GetCurrentSeekPoint() const {
    // Null also while nothing is bound; at exactly the end, the pointer is one past the last byte,
    // with nothing left to read.
    if (!m_data || m_position > m_dataSize) return nullptr;
    return m_data + m_position;
}

void CMappedFile::Unmap() {
    // A failed unmap is only logged; Destroy carries on.
    if (m_view.IsMapped() && !m_view.Unmap()) TraceError("CMappedFile::Unmap - Error");
}

void CMappedFile::Destroy() {
    // The owners are released before the pointer and sizes are cleared, and the file is closed
    // last.
    m_lzObject.reset();
    Unmap();
    m_sharedView.reset();
    m_copy.reset();
    m_data = nullptr;
    m_dataSize = 0;
    m_copySize = 0;
    m_position = 0;
    Close();
}
