// Texts and line lengths from scripts through the line splitting of grpText: the first four
// bytes are the line length, the rest the text (cut at its first zero byte, as the scripts'
// strings reach the splitter). Every line is asked for, and one past the last.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/ui/GraphicModules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    int32_t lineLength = 0;
    std::memcpy(&lineLength, data, 4);
    const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
    const int count = GetSplitingTextLineCount(text.c_str(), lineLength);
    size_t total = 0;
    for (int i = 0; i <= count && i < 4096; ++i) total += GetSplitingTextLine(text.c_str(), lineLength, i).size();
    if (total > text.size()) __builtin_trap();  // lines never hold more than the text
    return 0;
}
