#include "engine/base/LogFile.h"

#include "engine/base/Timer.h"
#include "platform/os/Clock.h"

void FormatLogStamp(char (&stamp)[kLogStampCapacity]) {
    const os::LocalTime now = os::GetLocalTime();
    std::snprintf(stamp, sizeof stamp, "%02d%02d %02d:%02d:%05d :: ", now.month, now.day, now.hour, now.minute,
                  static_cast<int>(GetAppMilliseconds() % 60000u));
}

CLogFile::~CLogFile() { Close(); }

bool CLogFile::Open(const char* path) {
    Close();
    m_file = std::fopen(path, "w");
    return m_file != nullptr;
}

void CLogFile::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

void CLogFile::Write(const char* text) {
    if (!m_file) return;
    char stamp[kLogStampCapacity];
    FormatLogStamp(stamp);
    std::fprintf(m_file, "%s%s", stamp, text);
    std::fflush(m_file);
}
