// Text from the server and from other players (chat, names, hyperlinks) and font names from
// scripts: the input is split at its code-page markers and converted segment by segment as
// the layout does; the wide text is read tag by tag, stripped, counted, stepped over by the
// editor's functions, shaped and converted back. The input's byte pairs are also taken as
// 16-bit characters, so shaping sees Arabic letters. The input is also parsed as a font name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/graphics/ArabicText.h"
#include "engine/graphics/CodePageText.h"
#include "engine/graphics/GraphicText.h"
#include "engine/graphics/TextTag.h"

namespace {

volatile uint32_t g_sink = 0;

void ExerciseWide(std::wstring_view text) {
    uint32_t sum = 0;
    for (size_t i = 0; i < text.size();) {
        int32_t length = 0;
        std::wstring_view digits;
        const ETextTag tag = ReadTextTag(text.substr(i), &length, &digits);
        if (tag == TEXT_TAG_COLOR) sum += ReadTagColor(digits);
        if (length <= 0) break;
        i += static_cast<size_t>(length);
    }
    const int32_t visible = CountVisibleCharacters(text);
    sum += static_cast<uint32_t>(visible) + static_cast<uint32_t>(StripTextTags(text).size());
    for (int32_t index : {-1, 0, visible / 2, visible, visible + 1}) {
        sum += static_cast<uint32_t>(VisibleIndexToTextIndex(text, index));
    }
    const size_t steps = std::min<size_t>(text.size(), 256);
    for (size_t i = 0; i <= steps; ++i) {
        sum += static_cast<uint32_t>(GetColorTagRunLength(text.substr(i)));
        sum += static_cast<uint32_t>(GetColorTagRunLengthBackward(text.substr(0, i)));
    }
    const std::wstring shaped = ShapeArabicText(text);
    for (wchar_t c : shaped) sum += static_cast<uint32_t>(MirrorCharacter(c)) + IsArabicForm(c) + IsNeutralCharacter(c);
    sum += static_cast<uint32_t>(ConvertToNarrow(1258, text).size() + ConvertToNarrow(949, text).size());
    g_sink = g_sink + sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::wstring wide;
    uint32_t codePage = 1258;
    size_t position = 0;
    while (position < input.size()) {
        const size_t marker = position + FindCodePageMarker(input.substr(position));
        wide += ConvertToWide(codePage, input.substr(position, marker - position));
        if (marker >= input.size()) break;
        codePage = GetCodePageFromMarker(input.substr(marker));
        position = marker + CODE_PAGE_MARKER_LENGTH;
    }
    ExerciseWide(wide);

    std::wstring units;
    for (size_t i = 0; i + 1 < size; i += 2) units += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    ExerciseWide(units);

    const CGraphicText::SFontName font = CGraphicText::ParseFontName(input);
    g_sink = g_sink + static_cast<uint32_t>(font.face.size()) + static_cast<uint32_t>(font.height);
    return 0;
}
