/*
 * Parses one tag at a time with ReadTextTag. VisitVisibleCharacters drives that parser over a
 * whole text and feeds the counting, stripping and visible-index functions. The two run-length
 * helpers instead scan raw characters, for the editor stepping a cursor across "|c…|r" runs and
 * "||". Hyperlink data and emoticon names are tracked as plain on/off flags, so a second start tag
 * before its end changes nothing.
 */
#include "engine/graphics/TextTag.h"

namespace {

constexpr size_t kColorTagLength = 10;  // "|c" and 8 digits

// Walks the tags, telling the visitor each visible character (plain or "||") outside hyperlink
// data and emoticon names, with its index and whether a colour run is open (and where).
template <typename Visitor>
void VisitVisibleCharacters(std::wstring_view text, Visitor&& visit) {
    bool inLinkData = false;
    bool inEmoticon = false;
    int32_t colorStart = -1;
    size_t index = 0;
    while (index < text.size()) {
        // Starts at 1 so every step advances. ReadTextTag sets 0 only for an empty view, which the
        // loop condition rules out.
        int32_t length = 1;
        const ETextTag tag = ReadTextTag(text.substr(index), &length);
        switch (tag) {
            case TEXT_TAG_PLAIN:
            case TEXT_TAG_TAG:
                if (!inLinkData && !inEmoticon) {
                    // "||" is reported once, as a bar at the index of its first character; its
                    // length of 2 then skips the second bar.
                    visit(static_cast<int32_t>(index), tag == TEXT_TAG_TAG ? L'|' : text[index], colorStart);
                }
                break;
            case TEXT_TAG_COLOR:
                // A later "|c" moves the run start without needing a "|r"; runs do not nest.
                colorStart = static_cast<int32_t>(index);
                break;
            case TEXT_TAG_RESTORE_COLOR:
                colorStart = -1;
                break;
            case TEXT_TAG_HYPERLINK_START:
                inLinkData = true;
                break;
            case TEXT_TAG_HYPERLINK_END:
                inLinkData = false;
                break;
            case TEXT_TAG_EMOTICON_START:
                inEmoticon = true;
                break;
            case TEXT_TAG_EMOTICON_END:
                inEmoticon = false;
                break;
        }
        index += static_cast<size_t>(length);
    }
}

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

ETextTag ReadTextTag(std::wstring_view text, int32_t* tagLength, std::wstring_view* colorDigits) {
    *tagLength = text.empty() ? 0 : 1;
    // A lone trailing bar, or a bar before an unknown letter, is a one-character plain bar: "|x"
    // gives TEXT_TAG_PLAIN, length 1.
    if (text.size() < 2 || text[0] != L'|') return TEXT_TAG_PLAIN;
    ETextTag tag;
    switch (text[1]) {
        case L'|':
            tag = TEXT_TAG_TAG;
            break;
        case L'c':
            // The digits are not checked here: "|czzzzzzzz" is still a colour tag of length 10,
            // and ReadTagColor turns it into 0xFFFFFFFF.
            if (text.size() < kColorTagLength) return TEXT_TAG_PLAIN;
            if (colorDigits) *colorDigits = text.substr(2, 8);
            *tagLength = static_cast<int32_t>(kColorTagLength);
            return TEXT_TAG_COLOR;
        case L'H':
            tag = TEXT_TAG_HYPERLINK_START;
            break;
        case L'h':
            tag = TEXT_TAG_HYPERLINK_END;
            break;
        case L'r':
            tag = TEXT_TAG_RESTORE_COLOR;
            break;
        case L'E':
            tag = TEXT_TAG_EMOTICON_START;
            break;
        case L'e':
            tag = TEXT_TAG_EMOTICON_END;
            break;
        default:
            return TEXT_TAG_PLAIN;
    }
    *tagLength = 2;
    return tag;
}

uint32_t ReadTagColor(std::wstring_view digits) {
    if (digits.size() != 8) return 0xFFFFFFFF;
    uint32_t color = 0;
    for (wchar_t digit : digits) {
        const int value = HexValue(digit);
        if (value < 0) return 0xFFFFFFFF;
        // Each digit shifts in 4 bits, so "ff00ff00" gives 0xFF00FF00, with alpha in the top byte.
        color = (color << 4) | static_cast<uint32_t>(value);
    }
    return color;
}

int32_t GetColorTagRunLength(std::wstring_view text) {
    if (text.size() > 3 && text[0] == L'|' && text[1] == L'c') {
        // Starts after "|c". In "|cff00ff00ab|r" the bar of "|r" is at 12, so 13 is returned.
        for (size_t i = 2; i + 2 <= text.size(); ++i) {
            if (text[i] == L'|' && text[i + 1] == L'r') return static_cast<int32_t>(i + 1);
        }
        return 0;
    }
    // A "|c" of 3 characters or fewer falls through to here and gives 0.
    if (text.size() >= 2 && text[0] == L'|' && text[1] == L'|') return 1;
    return 0;
}

// Ending in "|r": 1 when a bar stands right before it; otherwise the distance from the "c" of
// the nearest "|c" before it to the end plus 1 (the whole length when there is none), so that
// the cursor moves to that "|c"'s bar. Ending in "||": 1. Otherwise 0.
int32_t GetColorTagRunLengthBackward(std::wstring_view text) {
    const size_t length = text.size();
    if (length <= 1) return 0;
    const wchar_t last = text[length - 1];
    const wchar_t beforeLast = text[length - 2];
    if (beforeLast == L'|' && last == L'r') {
        // In "||r" the bar before "r" belongs to an escaped "||", so only the "r" is covered.
        if (length >= 3 && text[length - 3] == L'|') return 1;
        // Example: "a|cff00ff00b|r" has length 14; the "c" is at 2, so 12 is returned.
        for (size_t c = length - 2; c >= 1; --c) {
            if (text[c] == L'c' && text[c - 1] == L'|') return static_cast<int32_t>(length - c);
        }
        // Example: "ab|r" has no "|c" before it, so 4 is returned.
        return static_cast<int32_t>(length);
    }
    if (beforeLast == L'|' && last == L'|') return 1;
    return 0;
}

int32_t CountVisibleCharacters(std::wstring_view text) {
    int32_t count = 0;
    VisitVisibleCharacters(text, [&](int32_t, wchar_t, int32_t) { ++count; });
    return count;
}

std::wstring StripTextTags(std::wstring_view text) {
    std::wstring visible;
    visible.reserve(text.size());
    VisitVisibleCharacters(text, [&](int32_t, wchar_t character, int32_t) { visible += character; });
    return visible;
}

int32_t VisibleIndexToTextIndex(std::wstring_view text, int32_t visibleIndex) {
    int32_t count = 0;
    int32_t found = -1;
    int32_t last = 0;
    VisitVisibleCharacters(text, [&](int32_t index, wchar_t, int32_t colorStart) {
        // Every character of a colour run maps to the run's "|c": in "|cff00ff00ab|r", visible
        // indexes 0 and 1 both give 0.
        const int32_t position = colorStart >= 0 ? colorStart : index;
        // Only the first match counts. A negative index or one past the end leaves found at -1, so
        // the last position answers.
        if (found < 0 && count == visibleIndex) found = position;
        last = position;
        ++count;
    });
    return found >= 0 ? found : last;
}
