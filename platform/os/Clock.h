#pragma once
// Time for the engine, in place of the multimedia timer and the C calendar.
// Keeps: a 32-bit millisecond counter that wraps like the original timer, local wall time
// for log stamps, and calendar seconds for connect deadlines.
// Does not keep: timer resolution settings (the monotonic clock needs none).
// Every source can be replaced by tests; passing an empty function restores the real one.
#include <cstdint>
#include <functional>

namespace os {

struct LocalTime {
    int year;    // e.g. 2026
    int month;   // 1-12
    int day;     // 1-31
    int hour;    // 0-23
    int minute;  // 0-59
    int second;  // 0-60
};

// Monotonic milliseconds, truncated to 32 bits (wraps about every 49.7 days).
uint32_t GetMilliseconds();
// The local wall-clock time now.
LocalTime GetLocalTime();
// Seconds since 1970 (the C calendar clock).
int64_t GetCalendarSeconds();
// Sleeps the calling thread for the given milliseconds.
void SleepMilliseconds(uint32_t milliseconds);

void SetMillisecondSource(std::function<uint32_t()> source);
void SetLocalTimeSource(std::function<LocalTime()> source);
void SetCalendarSource(std::function<int64_t()> source);

}  // namespace os
