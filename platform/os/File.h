#pragma once
// Files, read-only mapped views of file ranges and folder listings, in place of the system's
// file handles, file-mapping objects and folder searches.
// Keeps: open-existing, open-always and create-always (which empties the file), writes at the
// current position, sizes taken at open,
// views that start exactly at the requested offset (the mapping itself starts at the offset
// rounded down to the granularity), one entry name and a folder flag per listed entry.
// Does not keep: share modes (Linux has no share locks), the file-mapping object as a separate
// handle, or the listing order of the disk (entries come sorted by name so walks repeat).
// "\" in a path is read as "/". Only regular files open; an empty range never maps.
// Whole files are replaced through a temporary file and a rename, so a reader (or a crash)
// sees the old contents or the new ones, never a half-written file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

enum class FileAccess { Read, ReadWrite };
enum class FileCreation { OpenExisting, OpenAlways, CreateAlways };

// One open file; owns its descriptor, closes it when destroyed. Moves, never copies.
// Failures answer false and leave errno set by the system call that failed.
class File {
public:
    File() = default;
    // Takes ownership of an open descriptor (e.g. one a verifier kept open).
    explicit File(int descriptor) : m_descriptor(descriptor) {}
    ~File();
    File(File&& other) noexcept : m_descriptor(other.Release()) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes what was open, then opens a regular file; new files get mode 0644 less the umask.
    bool Open(const std::string& path, FileAccess access, FileCreation creation);
    // Closes what was open, then takes an open descriptor when it names a regular file (and
    // makes it blocking); any other descriptor is closed and the answer is false.
    bool AdoptRegularFile(int descriptor);
    // A second descriptor of the same open file (close-on-exec); reads through either see the
    // same file, whatever happens to its name later.
    bool Duplicate(File& copy) const;
    void Close();
    bool IsOpen() const { return m_descriptor >= 0; }
    int Descriptor() const { return m_descriptor; }
    // Gives up ownership: answers the descriptor and leaves this object closed.
    int Release();

    bool GetSize(uint64_t& size) const;
    // Reads exactly count bytes at offset, without moving the file position.
    bool ReadAt(void* bytes, size_t count, uint64_t offset) const;
    // One read of up to count bytes at offset; done is 0 at the end of the file.
    bool ReadSome(void* bytes, size_t count, uint64_t offset, size_t& done) const;
    // Tells the system the file will be read once from start to end.
    void AdviseSequential() const;
    // Writes all count bytes at the current position.
    bool Write(const void* bytes, size_t count);

private:
    int m_descriptor = -1;
};

// A read-only view of [offset, offset + size) of an open file. The view stays valid after
// the file is closed; it ends with Unmap or with the object.
class FileView {
public:
    // What mapped views are aligned to (the page size).
    static size_t GetGranularity();

    FileView() = default;
    ~FileView();
    FileView(FileView&& other) noexcept;
    FileView& operator=(FileView&& other) noexcept;
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    // Unmaps what was mapped, then maps the range. Refuses an empty range and a range that
    // reaches past the end of the file (errno EINVAL), so reads never fault.
    bool Map(const File& file, uint64_t offset, size_t size);
    // False when the system refused to unmap; the view is forgotten either way.
    bool Unmap();
    bool IsMapped() const { return m_base != nullptr; }
    // The byte at the requested offset, and the requested size.
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    void* m_base = nullptr;  // the start of the mapping, aligned down
    size_t m_length = 0;     // the length of the mapping from m_base
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

struct FolderEntry {
    std::string name;
    bool isFolder;
};

// The folders and regular files directly inside a folder, without "." and "..", sorted by
// the name with A-Z lowered, then by the name as it is. Symbolic links and special files
// are not listed. False (and no entries) when the folder cannot be read.
bool ListFolder(const std::string& path, std::vector<FolderEntry>& entries);

// True when anything has the name: a file, a folder, or a link (not followed, so a link to
// nothing counts as well).
bool PathExists(const std::string& path);
// Removes the name when it is (or links to) a regular file; false, with nothing removed,
// otherwise or when the system refuses.
bool RemoveFile(const std::string& path);
// The name matches the mask: "*" any run of characters, "?" any one, "[...]" one of a set; A-Z
// and a-z match each other and "\" is an ordinary character.
bool MatchFileName(const std::string& mask, const std::string& name);

// The first maxBytes bytes of a regular file (all of it when it is shorter). False, with bytes
// empty, when the file cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& bytes, size_t maxBytes = SIZE_MAX);

// Replaces the file with the bytes: they go to a new file beside it, are flushed to the disk,
// and that file is renamed over the path (a link at the path is replaced, not followed). The
// old file's permission bits are kept; a new file gets 0644 less the umask. False, with the
// old file untouched and no temporary file left, when any step fails.
bool WriteFileAtomically(const std::string& path, const void* bytes, size_t count);

}  // namespace os
