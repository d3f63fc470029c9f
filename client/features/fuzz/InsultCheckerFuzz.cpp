// The insult checker against its plain scan, under the double-byte code page 949 (setting a
// code page looks a font face up, too slow to switch per input; the single-byte walk is the
// simpler one). The first byte's bit 1 hands over a length one less than the text; the words
// follow, one a line, up to the first 0xFF byte; the rest is the text. The indexed and the plain
// answers must agree, and nothing past the length may change.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "client/features/InsultChecker.h"
#include "engine/base/Locale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find('\xFF');
    const std::string_view list = rest.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

    // Once per process; the code page is stored whether or not a face is found for it.
    static const bool ready = [] {
        SetDefaultCodePage(949);
        return true;
    }();
    (void)ready;

    CInsultChecker checker;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find('\n', start), list.size());
        checker.AppendInsult(std::string(list.substr(start, end - start)));
        start = end + 1;
    }

    // The text sits in a buffer of its own size, so a read or write past it is caught.
    const uint32_t length = static_cast<uint32_t>((selector & 2) && !text.empty() ? text.size() - 1 : text.size());
    std::vector<char> indexed(text.begin(), text.end());
    std::vector<char> scanned(text.begin(), text.end());
    checker.FilterInsult(indexed.data(), length);
    checker.FilterInsultByScan(scanned.data(), length);
    if (indexed != scanned) __builtin_trap();
    if (length < text.size() && indexed.back() != text.back()) __builtin_trap();
    if (checker.IsInsultIn(text.data(), length) != checker.IsInsultInByScan(text.data(), length)) __builtin_trap();
    return 0;
}
