#pragma once
// Arabic text for the right-to-left layout: contextual shaping of the letters into their
// presentation forms (lam-alef ligatures included), the mirrored brackets, and the character
// classes the layout orders a line by. Classes are fixed ranges, not Unicode properties.
#include <string>
#include <string_view>

bool IsArabicLetter(wchar_t c);  // U+0621-U+064A
// Marks that joining looks through.
bool IsArabicMark(wchar_t c);
// Presentation forms (U+FB50-U+FDFF, U+FE70-U+FEFF) and the character 8.
bool IsArabicForm(wchar_t c);
// Blank, ASCII punctuation and symbols ("|" included).
bool IsNeutralCharacter(wchar_t c);
bool IsBlankCharacter(wchar_t c);  // tab and blank

// One output character per input character, except the alef merged into a lam-alef ligature.
// Letters take their isolated, initial, medial or final form by their joining neighbours; a
// letter without any form becomes 0; everything else is copied.
std::wstring ShapeArabicText(std::wstring_view text);
// Round, angle, square and curly brackets swapped; everything else unchanged.
wchar_t MirrorCharacter(wchar_t c);
