#include "engine/base/Utils.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <string>

char* FormatToStaticBuffer(const char* format, ...) {
    static char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return buffer;
}

const char* StoreStaticString(const char* text) {
    // A deque never moves its elements, so every returned pointer stays valid.
    static std::deque<std::string> strings;
    strings.emplace_back(text ? text : "");
    return strings.back().c_str();
}
