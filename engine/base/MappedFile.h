#pragma once
// The read-only "file" the rest of the program reads: a mapped range of a disk file, a decoded
// pack entry or an owned copy, with a read position. It owns what it maps, binds or copies
// until Destroy (or the destructor); the data pointer handed out stays valid until then or
// until the object is filled again.
#include <cstdint>
#include <memory>

#include "engine/base/FileBase.h"
#include "engine/base/LZObject.h"
#include "platform/os/File.h"

class CMappedFile : public CFileBase {
public:
    enum ESeekType : int32_t {
        SEEK_TYPE_BEGIN = 0,
        SEEK_TYPE_CURRENT = 1,
        SEEK_TYPE_END = 2,
    };

    CMappedFile() = default;
    ~CMappedFile() override;

    // Destroy, then open the file read-only.
    bool Create(const char* fileName);
    // Create and Map; offset 0 with size 0 maps the whole file. data may be null.
    bool CreateAndMap(const char* fileName, const void** data, uint32_t offset = 0, uint32_t size = 0);
    // Destroy, then map a range of a file that stays open elsewhere (a pack opened once). The
    // descriptor is not kept: the view holds the file. The name and the file's size are recorded
    // as if the file had been opened here.
    bool CreateAndMap(const os::File& file, const char* fileName, const void** data, uint32_t offset, uint32_t size);
    // Destroy, then makes [offset, offset + size) of a view of a whole file, shared with others
    // (a pack's one mapping of its file), the data, read position 0; the object keeps the view
    // alive while it holds the range. The name and the view's size are recorded as if the file
    // had been opened here. False for an empty range or one that reaches past the view.
    bool LinkSharedView(std::shared_ptr<const os::FileView> view, const char* fileName, const void** data,
                        uint32_t offset, uint32_t size);
    // Maps a range of the open file and makes it the data, read position 0. Size 0 means the
    // file size. Answers the mapped size, 0 when the range is empty or not inside the file.
    uint32_t Map(const void** data, uint32_t offset = 0, uint32_t size = 0);

    // Makes an outside block the data; nothing is owned and the read position stays.
    void Link(uint32_t size, const void* data);
    // Takes a decoded object; its buffer becomes the data, of its decoded size.
    void BindLZObject(std::unique_ptr<LZObject> object);
    // Takes an object whose buffer a decoder filled; the data is the whole buffer.
    void BindLZObjectWithBufferedSize(std::unique_ptr<LZObject> object);
    // Makes an owned copy of the data followed by the bytes, and makes that copy the data;
    // answers it (null when it cannot be made). What held the old data stays owned until Destroy.
    uint8_t* AppendDataBlock(const void* bytes, uint32_t count);

    // Copies count bytes and advances; false, with nothing copied and the position kept, when
    // fewer than count bytes remain after the position.
    bool Read(void* destination, uint32_t count);
    // From the beginning: at most the file size (of the whole file as opened, so a position
    // past the data of a mapped range is accepted and the next read fails); from the current
    // position: at most the data size; back from the end: data size - offset, unchecked.
    // Other modes change nothing. Answers the new position.
    uint32_t Seek(uint32_t offset, int32_t mode);
    uint32_t Size() const { return m_dataSize; }
    // The data at the read position; null while the position is past the data.
    const uint8_t* GetCurrentSeekPoint() const;

    void Destroy();

private:
    uint32_t MapFrom(const os::File& file, const void** data, uint32_t offset, uint32_t size);
    void Unmap();

    const uint8_t* m_data = nullptr;
    uint32_t m_dataSize = 0;
    uint32_t m_position = 0;
    os::FileView m_view;
    std::shared_ptr<const os::FileView> m_sharedView;
    std::unique_ptr<LZObject> m_lzObject;
    std::unique_ptr<uint8_t[]> m_copy;
    uint32_t m_copySize = 0;
};
