#pragma once
// Fuzz inputs make the parsers log on nearly every run; the lines go nowhere instead.
#include <cstdio>

#include "engine/base/Log.h"

inline void QuietLog() {
    static FILE* const sink = [] {
        FILE* devNull = std::fopen("/dev/null", "w");
        SetErrorStream(devNull);
        return devNull;
    }();
    (void)sink;
}
