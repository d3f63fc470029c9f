#pragma once
// Display tags in wide text: "||" a literal bar, "|c" + 8 hexadecimal digits (AARRGGBB) a
// colour, "|r" back to the text colour, "|H" data "|h" visible text "|h" a hyperlink with
// hidden data, "|E" name "|e" an emoticon. The text layout reads them, and the text editor
// uses the same functions to step over them and count what is visible.
// Wide text holds one character per element; positions and lengths count those elements.
#include <cstdint>
#include <string>
#include <string_view>

enum ETextTag : int32_t {
    TEXT_TAG_PLAIN = 0,
    TEXT_TAG_TAG = 1,  // "||"
    TEXT_TAG_COLOR = 2,
    TEXT_TAG_HYPERLINK_START = 3,
    TEXT_TAG_HYPERLINK_END = 4,
    TEXT_TAG_RESTORE_COLOR = 5,
    TEXT_TAG_EMOTICON_START = 6,
    TEXT_TAG_EMOTICON_END = 7,
};

// The tag at the start of the text and its length in characters (1 for a plain character);
// for a colour tag, colorDigits gets its 8 digits. An empty text reads as plain, length 0.
ETextTag ReadTextTag(std::wstring_view text, int32_t* tagLength, std::wstring_view* colorDigits = nullptr);
// The digits as AARRGGBB; 0xFFFFFFFF when they are not 8 hexadecimal digits.
uint32_t ReadTagColor(std::wstring_view digits);

// At a "|c" (more than 3 characters): the index of the "r" of the next "|r", or 0 when none
// follows; at "||": 1; otherwise 0.
int32_t GetColorTagRunLength(std::wstring_view text);
// For the text that ends at the character before a cursor: how far a step back covers a tag
// that ends there (see the .cpp); 0 when none does.
int32_t GetColorTagRunLengthBackward(std::wstring_view text);

// Plain characters and "||" outside hyperlink data and emoticon names.
int32_t CountVisibleCharacters(std::wstring_view text);
std::wstring StripTextTags(std::wstring_view text);
// The index in the text of the visible character with that number (of the "|c" of its colour
// run when it is in one); past the last one, that of the last one; 0 for an empty text.
int32_t VisibleIndexToTextIndex(std::wstring_view text, int32_t visibleIndex);
