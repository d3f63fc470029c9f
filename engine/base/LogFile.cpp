/*
 * Formats the log stamp and writes stamped lines to a file that CLogFile opens, closes and writes
 * once per line.
 */
#include "engine/base/LogFile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/Timer.h"
#include "platform/os/Clock.h"

void FormatLogStamp(char (&stamp)[kLogStampCapacity]) {
    const os::LocalTime now = os::GetLocalTime();
    // The last field is the app milliseconds within the minute, zero-padded, so at 123456 ms it
    // reads 03456.
    std::snprintf(stamp, sizeof stamp, "%02d%02d %02d:%02d:%05d :: ", now.month, now.day, now.hour, now.minute,
                  static_cast<int>(GetAppMilliseconds() % 60000u));
}

CLogFile::~CLogFile() { Close(); }

bool CLogFile::Open(const char* path) {
    Close();
    // A null path leaves the file closed and returns false.
    return path && m_file.Open(path, os::FileAccess::ReadWrite, os::FileCreation::CreateAlways);
}

void CLogFile::Close() { m_file.Close(); }

void CLogFile::Write(const char* text) {
    if (!m_file.IsOpen() || !text) return;
    char stamp[kLogStampCapacity];
    FormatLogStamp(stamp);
    // One write per line, so the file never holds a stamp without its text.
    std::string line(stamp);
    line += text;
    m_file.Write(line.data(), line.size());
}
