/*
 * Routes log text to two sinks that share module state. Error lines go to the error stream (or the
 * process stderr), and, once OpenLogFiles enables it, to the general log file. TraceError writes
 * to both, while each general trace function returns early until the general log is enabled. The
 * message-box helpers fall back to an error line when no box can be shown. Formatting uses fixed
 * stack buffers, so long text is cut rather than allocated.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstring>

#include "engine/base/LogFile.h"
#include "platform/os/CrashHandler.h"
#include "platform/os/ErrorStream.h"
#include "platform/os/MessageBox.h"
#include "platform/os/Process.h"

namespace {

bool g_generalLogEnabled = false;
uint32_t g_logLevel = 0;
FILE* g_errorStream = nullptr;
// Closed until OpenLogFiles opens it; its Write does nothing while closed, and the trace functions
// also check g_generalLogEnabled.
CLogFile g_logFile;

FILE* ErrorStream() { return g_errorStream ? g_errorStream : stderr; }

void WriteStamped(FILE* stream, const char* text) {
    char stamp[kLogStampCapacity];
    FormatLogStamp(stamp);
    std::fprintf(stream, "%s%s", stamp, text);
    std::fflush(stream);
}

// vsnprintf cuts at the buffer; the cut text is what gets written.
void FormatInto(char* buffer, size_t capacity, const char* format, va_list args) {
    std::vsnprintf(buffer, capacity, format, args);
}

// Puts a line break after the text, or over its last character when the buffer is full.
void AppendLineBreak(char* buffer, size_t capacity) {
    const size_t length = std::strlen(buffer);
    if (length + 1 < capacity) {
        buffer[length] = '\n';
        buffer[length + 1] = '\0';
    } else {
        buffer[capacity - 2] = '\n';
    }
}

// Up to 1024 formatted characters and a line break, in one write.
void WriteGeneralLine(const char* format, va_list args) {
    // Formatting is capped at 1025 bytes including the terminator, so at most 1024 characters,
    // which leaves the spare byte for the line break.
    char buffer[1025 + 1];
    FormatInto(buffer, 1025, format, args);
    AppendLineBreak(buffer, sizeof(buffer));
    g_logFile.Write(buffer);
}

void ShowLogBox(const char* text, const char* caption, void* ownerWindow, os::MessageBoxIcon icon) {
    if (!text) text = "";
    const char* shownCaption = caption ? caption : "LOG";
    // A box that cannot be shown becomes an error line that carries the caption; the text goes to
    // the general log either way.
    if (!os::ShowMessageBox(text, shownCaption, ownerWindow, icon)) TraceError("[%s] %s", shownCaption, text);
    Tracen(text);
}

}  // namespace

void OpenLogFiles(bool openGeneralLog) {
    os::RedirectErrorStream("syserr.txt");
    if (openGeneralLog) {
        g_generalLogEnabled = true;
        g_logFile.Open("log.txt");
    }
}

void SetLogLevel(uint32_t level) { g_logLevel = level; }
uint32_t GetLogLevel() { return g_logLevel; }

void TraceError(const char* format, ...) {
    static const char kPrefix[] = "SYSERR: ";
    constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
    // Room for the prefix, at most 1016 formatted characters, the line break and the terminator.
    char buffer[kPrefixLength + 1016 + 2];
    std::memcpy(buffer, kPrefix, kPrefixLength);
    va_list args;
    va_start(args, format);
    FormatInto(buffer + kPrefixLength, 1016 + 1, format, args);
    va_end(args);
    AppendLineBreak(buffer, sizeof(buffer));
    // The error stream gets the text without the prefix; the general log, which adds its own
    // stamp, gets it with the prefix.
    WriteStamped(ErrorStream(), buffer + kPrefixLength);
    if (g_generalLogEnabled) g_logFile.Write(buffer);
}

void Trace(const char* text) {
    if (g_generalLogEnabled) g_logFile.Write(text);
}

void Tracen(const char* text) {
    if (!g_generalLogEnabled) return;
    g_logFile.Write(text);
    g_logFile.Write("\n");
}

void TraceFormat(const char* format, ...) {
    if (!g_generalLogEnabled) return;
    // No line break is added, so up to 1024 characters are written as they are.
    char buffer[1025];
    va_list args;
    va_start(args, format);
    FormatInto(buffer, sizeof(buffer), format, args);
    va_end(args);
    g_logFile.Write(buffer);
}

void TracenFormat(const char* format, ...) {
    if (!g_generalLogEnabled) return;
    va_list args;
    va_start(args, format);
    WriteGeneralLine(format, args);
    va_end(args);
}

void TraceLevel(uint32_t level, const char* text) {
    // Levels below the set one are dropped; the default of 0 lets every level through.
    if (level >= g_logLevel) Tracen(text);
}

void TraceLevelFormat(uint32_t level, const char* format, ...) {
    if (level < g_logLevel || !g_generalLogEnabled) return;
    va_list args;
    va_start(args, format);
    WriteGeneralLine(format, args);
    va_end(args);
}

void WriteLogFile(const char* text) { g_logFile.Write(text); }

void LogBox(const char* text, const char* caption, void* ownerWindow) {
    ShowLogBox(text, caption, ownerWindow, os::MessageBoxIcon::Information);
}

void LogErrorBox(const char* text, const char* caption) {
    ShowLogBox(text, caption, nullptr, os::MessageBoxIcon::Error);
}

void LogBoxFormat(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    FormatInto(buffer, sizeof(buffer), format, args);
    va_end(args);
    LogBox(buffer);
}

void InstallCrashLog() {
    os::CrashHandlerSettings settings;
    settings.reportPath = "ErrorLog.txt";
    settings.reporterPath = os::GetProgramFolder() + "/errorlog";
    if (!os::InstallCrashHandler(settings)) TraceError("InstallCrashLog: the crash handler could not be installed");
}

void SetErrorStream(FILE* stream) { g_errorStream = stream; }
