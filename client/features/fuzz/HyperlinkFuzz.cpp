// The hyperlink reader on any target text, over a small item, skill and monster table (see
// tests/HyperlinkTables.h). The input is the target itself; the answer is "" or a coloured
// link that holds at most 1023 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/features/ChatHyperlink.h"
#include "client/features/tests/HyperlinkTables.h"
#include "engine/base/fuzz/QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    static hyperlinktest::HyperlinkTables* tables = new hyperlinktest::HyperlinkTables;
    (void)tables;
    const std::string text = GetLinkFromHyperlink(std::string_view(reinterpret_cast<const char*>(data), size));
    if (text.size() > 1023) std::abort();
    if (!text.empty() && text.compare(0, 2, "|c") != 0) std::abort();
    return 0;
}
