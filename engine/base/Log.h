#pragma once
// The client's log: error lines to the error stream (which start-up points at "syserr.txt"),
// each stamped "MMDD hh:mm:<app ms within the minute> :: text" and flushed at once; a general
// log "log.txt" that stays closed unless asked for; message boxes; the crash report.
#include <cstdint>
#include <cstdio>

// Points the error stream at "syserr.txt" (truncating it); with openGeneralLog, also opens
// "log.txt" and enables the general trace functions.
void OpenLogFiles(bool openGeneralLog);
void SetLogLevel(uint32_t level);
uint32_t GetLogLevel();

void TraceError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The general log; each writes nothing while the general log is closed.
void Trace(const char* text);
void Tracen(const char* text);
void TraceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TracenFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceLevel(uint32_t level, const char* text);
void TraceLevelFormat(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLogFile(const char* text);

// A modal box with an OK button (caption "LOG" when none is given), then Tracen of the text.
// Where no box can be shown (headless, or TORVA2_NO_MESSAGEBOX=1) the text goes to the
// error stream instead.
void LogBox(const char* text, const char* caption = nullptr, void* ownerWindow = nullptr);
// The same with the error icon and no owner window.
void LogErrorBox(const char* text, const char* caption);
void LogBoxFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes "ErrorLog.txt" in the current folder when the program faults, then starts the
// reporter "errorlog" of the program folder.
void InstallCrashLog();

// Where error lines go; null means the process error stream. For tests.
void SetErrorStream(FILE* stream);
