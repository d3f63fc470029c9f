#pragma once
// The general log "log.txt" behind the trace functions of Log.h, and the time stamp that every
// log line starts with.
#include <cstddef>
#include <cstdio>

#include "engine/base/Singleton.h"

// "MMDD hh:mm:<app ms within the minute> :: " for the present moment.
constexpr size_t kLogStampCapacity = 32;
void FormatLogStamp(char (&stamp)[kLogStampCapacity]);

class CLogFile : public CSingleton<CLogFile> {
public:
    CLogFile() = default;
    ~CLogFile() override;

    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    // Writes the time stamp and the text, and flushes; nothing while closed.
    void Write(const char* text);

private:
    FILE* m_file = nullptr;
};
