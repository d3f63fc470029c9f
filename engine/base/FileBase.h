#pragma once
// One disk file with the name it was opened by, its open mode and its size.
#include <cstdint>

#include "platform/os/File.h"

class CFileBase {
public:
    enum EFileMode : int32_t {
        FILEMODE_READ = 1,   // read-only; the file must exist
        FILEMODE_WRITE = 2,  // read-write; created when missing
    };
    static constexpr uint32_t kMaxFileNameLength = 259;

    CFileBase() = default;
    virtual ~CFileBase();
    CFileBase(const CFileBase&) = delete;
    CFileBase& operator=(const CFileBase&) = delete;

    // Closes what was open, keeps the name (cut to 259 characters) and opens the file. Any mode
    // other than the two above opens read-only and creates the file when missing.
    bool Create(const char* fileName, int32_t mode);
    // Writes at the current file position, then takes the file size again.
    virtual bool Write(const void* bytes, uint32_t count);
    void Close();

    bool IsOpen() const { return m_file.IsOpen(); }
    const os::File& GetFile() const { return m_file; }
    const char* GetFileName() const { return m_fileName; }
    int32_t GetMode() const { return m_mode; }
    // The size at opening and after each write (low 32 bits); 0 while closed.
    uint32_t GetFileSize() const { return m_size; }

protected:
    // Describes a file whose handle is held elsewhere, as if it had been opened here.
    void Describe(const char* fileName, int32_t mode, uint32_t size);

private:
    void StoreName(const char* fileName);

    int32_t m_mode = 0;
    char m_fileName[kMaxFileNameLength + 1] = {};
    os::File m_file;
    uint32_t m_size = 0;
};
