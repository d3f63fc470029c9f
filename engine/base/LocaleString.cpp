#include "engine/base/LocaleString.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "engine/base/Locale.h"
#include "engine/base/Log.h"
#include "engine/base/Utils.h"
#include "platform/os/CodePage.h"

namespace {

// The text up to length or its first zero byte, whichever comes first.
std::string_view Bounded(const char* text, size_t length) { return std::string_view(text, strnlen(text, length)); }

}  // namespace

const char* LocaleString_FindByte(const char* text, size_t length, char byte) {
    if (!text) return nullptr;
    const uint32_t codePage = GetDefaultCodePage();
    const std::string_view view = Bounded(text, length);
    for (size_t offset = 0; offset < view.size();) {
        const size_t step = os::CharLength(codePage, view, offset);
        if (step == 1 && view[offset] == byte) return text + offset;
        offset += step;
    }
    return nullptr;
}

size_t LocaleString_TrimRight(char* text, size_t length) {
    if (!text) return 0;
    const uint32_t codePage = GetDefaultCodePage();
    const std::string_view view = Bounded(text, length);
    // Character boundaries are only known walking forward; the walk back uses them.
    std::vector<size_t> starts;
    for (size_t offset = 0; offset < view.size(); offset += os::CharLength(codePage, view, offset)) {
        starts.push_back(offset);
    }
    size_t remaining = view.size();
    while (!starts.empty()) {
        const size_t start = starts.back();
        if (remaining - start != 1 || !IsSpace(text[start])) break;
        text[start] = '\0';
        remaining = start;
        starts.pop_back();
    }
    return remaining;
}

const char* LocaleString_Skip(uint32_t /*codePage*/, const char* text) {
    if (!text) return nullptr;
    // White space bytes are below every lead byte and every UTF-8 sequence byte, so each one
    // passed is a whole character and the first other byte starts the character returned.
    const char* position = text;
    for (size_t steps = 0; IsSpace(*position); ++steps) {
        if (steps == LOCALE_STRING_SKIP_LIMIT) {
            TraceError("Infinite loop in LocaleString_Skip [%s]", text);
            break;
        }
        ++position;
    }
    return position;
}
