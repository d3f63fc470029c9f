/*
 * Clock readings for the program. Each one is answered by a test source when one has been set
 * through its setter, and by the system otherwise. The three sources are function-local statics,
 * so they exist from first use, and setting an empty function gives the system reading back.
 */
#include "platform/os/Clock.h"

#include <cerrno>
#include <ctime>
#include <utility>

namespace os {
namespace {

std::function<uint32_t()>& MillisecondSource() {
    static std::function<uint32_t()> source;
    return source;
}
std::function<LocalTime()>& LocalTimeSource() {
    static std::function<LocalTime()> source;
    return source;
}
std::function<int64_t()>& CalendarSource() {
    static std::function<int64_t()> source;
    return source;
}

}  // namespace

uint32_t GetMilliseconds() {
    if (MillisecondSource()) return MillisecondSource()();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Truncating to 32 bits makes the count wrap after 2^32 ms, about 49.7 days.
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

LocalTime GetLocalTime() {
    if (LocalTimeSource()) return LocalTimeSource()();
    const time_t now = time(nullptr);
    tm parts{};
    localtime_r(&now, &parts);
    // tm counts years from 1900 and months from 0, so both are shifted to calendar values.
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

int64_t GetCalendarSeconds() {
    if (CalendarSource()) return CalendarSource()();
    return static_cast<int64_t>(time(nullptr));
}

void SleepMilliseconds(uint32_t milliseconds) {
    // 1500 ms becomes 1 s and 500000000 ns; nanosleep writes what is left into wait, so an
    // interrupted sleep resumes for the remainder.
    timespec wait{static_cast<time_t>(milliseconds / 1000u), static_cast<long>(milliseconds % 1000u) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

void SetMillisecondSource(std::function<uint32_t()> source) { MillisecondSource() = std::move(source); }
void SetLocalTimeSource(std::function<LocalTime()> source) { LocalTimeSource() = std::move(source); }
void SetCalendarSource(std::function<int64_t()> source) { CalendarSource() = std::move(source); }

}  // namespace os
