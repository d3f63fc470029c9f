#pragma once
// The general log "log.txt" behind the trace functions of Log.h, and the time stamp that every
// log line starts with.
#include <cstddef>

#include "engine/base/Singleton.h"
#include "platform/os/File.h"

// "MMDD hh:mm:<app ms within the minute> :: " for the present moment.
constexpr size_t kLogStampCapacity = 32;
void FormatLogStamp(char (&stamp)[kLogStampCapacity]);

class CLogFile : public CSingleton<CLogFile> {
public:
    CLogFile() = default;
    ~CLogFile() override;

    // Creates the file, or empties the one there.
    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    // Writes the time stamp and the text straight to the file; nothing while closed.
    void Write(const char* text);

private:
    os::File m_file;
};
