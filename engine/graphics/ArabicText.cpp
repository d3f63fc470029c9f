/*
 * Replaces Arabic letters with their presentation forms according to how their nearest neighbours
 * join, looking past combining marks, and merges a lam followed by one of four alefs into a single
 * ligature. kForms is indexed by the code point minus kFirstLetter, so each lookup comes after an
 * IsArabicLetter test. A zero entry means the form does not exist, and FirstNonZero then falls
 * back to the next choice. The character class predicates and bracket mirroring do not take part
 * in shaping and use fixed ranges.
 */
#include "engine/graphics/ArabicText.h"

namespace {

constexpr wchar_t kFirstLetter = 0x0621;
constexpr wchar_t kLastLetter = 0x064A;
constexpr wchar_t kLam = 0x0644;
constexpr wchar_t kTatweel = 0x0640;

// A zero member marks a missing form. A letter with only isolated and final forms, such as alef,
// never joins the letter after it.
struct Forms {
    char16_t isolated, initial, medial, final;
};

// Presentation forms of U+0621-U+064A (0 where the letter has none).
constexpr Forms kForms[kLastLetter - kFirstLetter + 1] = {
    {0xFE80, 0x0000, 0x0000, 0x0000},  // hamza
    {0xFE81, 0x0000, 0x0000, 0xFE82},  // alef with madda above
    {0xFE83, 0x0000, 0x0000, 0xFE84},  // alef with hamza above
    {0xFE85, 0x0000, 0x0000, 0xFE86},  // waw with hamza above
    {0xFE87, 0x0000, 0x0000, 0xFE88},  // alef with hamza below
    {0xFE89, 0xFE8B, 0xFE8C, 0xFE8A},  // yeh with hamza above
    {0xFE8D, 0x0000, 0x0000, 0xFE8E},  // alef
    {0xFE8F, 0xFE91, 0xFE92, 0xFE90},  // beh
    {0xFE93, 0x0000, 0x0000, 0xFE94},  // teh marbuta
    {0xFE95, 0xFE97, 0xFE98, 0xFE96},  // teh
    {0xFE99, 0xFE9B, 0xFE9C, 0xFE9A},  // theh
    {0xFE9D, 0xFE9F, 0xFEA0, 0xFE9E},  // jeem
    {0xFEA1, 0xFEA3, 0xFEA4, 0xFEA2},  // hah
    {0xFEA5, 0xFEA7, 0xFEA8, 0xFEA6},  // khah
    {0xFEA9, 0x0000, 0x0000, 0xFEAA},  // dal
    {0xFEAB, 0x0000, 0x0000, 0xFEAC},  // thal
    {0xFEAD, 0x0000, 0x0000, 0xFEAE},  // reh
    {0xFEAF, 0x0000, 0x0000, 0xFEB0},  // zain
    {0xFEB1, 0xFEB3, 0xFEB4, 0xFEB2},  // seen
    {0xFEB5, 0xFEB7, 0xFEB8, 0xFEB6},  // sheen
    {0xFEB9, 0xFEBB, 0xFEBC, 0xFEBA},  // sad
    {0xFEBD, 0xFEBF, 0xFEC0, 0xFEBE},  // dad
    {0xFEC1, 0xFEC3, 0xFEC4, 0xFEC2},  // tah
    {0xFEC5, 0xFEC7, 0xFEC8, 0xFEC6},  // zah
    {0xFEC9, 0xFECB, 0xFECC, 0xFECA},  // ain
    {0xFECD, 0xFECF, 0xFED0, 0xFECE},  // ghain
    {0x0000, 0x0000, 0x0000, 0x0000},  // U+063B-U+063F: no forms
    {0x0000, 0x0000, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000, 0x0000}, {0x0000, 0x0000, 0x0000, 0x0000},
    {0x0000, 0x0000, 0x0000, 0x0000}, {0x0640, 0x0000, 0x0000, 0x0000},  // tatweel
    {0xFED1, 0xFED3, 0xFED4, 0xFED2},                                    // feh
    {0xFED5, 0xFED7, 0xFED8, 0xFED6},                                    // qaf
    {0xFED9, 0xFEDB, 0xFEDC, 0xFEDA},                                    // kaf
    {0xFEDD, 0xFEDF, 0xFEE0, 0xFEDE},                                    // lam
    {0xFEE1, 0xFEE3, 0xFEE4, 0xFEE2},                                    // meem
    {0xFEE5, 0xFEE7, 0xFEE8, 0xFEE6},                                    // noon
    {0xFEE9, 0xFEEB, 0xFEEC, 0xFEEA},                                    // heh
    {0xFEED, 0x0000, 0x0000, 0xFEEE},                                    // waw
    {0xFEEF, 0x0000, 0x0000, 0xFEF0},                                    // alef maksura
    {0xFEF1, 0xFEF3, 0xFEF4, 0xFEF2},                                    // yeh
};

// There is no initial or medial ligature: every alef listed has neither form, so the letter after
// it does not join back to it.
struct LamAlef {
    wchar_t alef;
    char16_t isolated, final;
};

constexpr LamAlef kLamAlefs[4] = {
    {0x0622, 0xFEF5, 0xFEF6},
    {0x0623, 0xFEF7, 0xFEF8},
    {0x0625, 0xFEF9, 0xFEFA},
    {0x0627, 0xFEFB, 0xFEFC},
};

// Valid only for characters that pass IsArabicLetter; any other character indexes outside kForms.
const Forms& FormsOf(wchar_t letter) { return kForms[letter - kFirstLetter]; }

const LamAlef* FindLamAlef(wchar_t alef) {
    for (const LamAlef& entry : kLamAlefs) {
        if (entry.alef == alef) return &entry;
    }
    return nullptr;
}

// A letter joins the next one when it has an initial or a medial form; dal, for one, has neither.
bool JoinsForward(wchar_t letter) {
    const Forms& forms = FormsOf(letter);
    return forms.initial != 0 || forms.medial != 0;
}

// Tatweel's table entry has only an isolated form, so it is named here to let the letter before it
// take a joining form.
bool JoinsBackward(wchar_t letter) {
    const Forms& forms = FormsOf(letter);
    return forms.medial != 0 || forms.final != 0 || letter == kTatweel;
}

// Returns the first argument that is not zero, or 0 when all are. For alef between two joining
// letters the medial form is 0, so the final form is taken.
wchar_t FirstNonZero(char16_t a, char16_t b, char16_t c = 0, char16_t d = 0) { return a ? a : b ? b : c ? c : d; }

}  // namespace

bool IsArabicLetter(wchar_t c) { return c >= kFirstLetter && c <= kLastLetter; }

bool IsArabicMark(wchar_t c) {
    return (c >= 0x064B && c <= 0x0655) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) ||
           (c >= 0x06DF && c <= 0x06E4) || c == 0x06E7 || c == 0x06E8 || (c >= 0x06EA && c <= 0x06ED);
}

bool IsArabicForm(wchar_t c) { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || c == 8; }

bool IsNeutralCharacter(wchar_t c) {
    // Every printable ASCII character except digits and letters, blank included.
    return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool IsBlankCharacter(wchar_t c) { return c == 0x09 || c == 0x20; }

std::wstring ShapeArabicText(std::wstring_view text) {
    std::wstring shaped;
    shaped.reserve(text.size());
    const size_t count = text.size();
    for (size_t j = 0; j < count; ++j) {
        const wchar_t letter = text[j];
        if (!IsArabicLetter(letter)) {
            shaped += letter;
            continue;
        }

        bool previousJoins = false;
        if (j > 0) {
            // The look back skips marks but reads the input, so an alef merged into a lam-alef
            // still counts as the previous letter.
            size_t k = j - 1;
            while (k > 0 && IsArabicMark(text[k])) --k;
            previousJoins = IsArabicLetter(text[k]) && JoinsForward(text[k]);
        }
        wchar_t next = 0;
        bool hasNext = false;
        // The next letter is likewise the first non-mark to the right; a space or digit that
        // follows ends the join.
        for (size_t k = j + 1; k < count; ++k) {
            if (!IsArabicMark(text[k])) {
                next = text[k];
                hasNext = true;
                break;
            }
        }
        const bool nextJoins = hasNext && IsArabicLetter(next) && JoinsBackward(next);

        if (letter == kLam && hasNext) {
            if (const LamAlef* ligature = FindLamAlef(next)) {
                // The previous letter decides the ligature's form: a beh, which joins forward,
                // before lam-alef gives the final ligature, and a space gives the isolated one.
                shaped += static_cast<wchar_t>(previousJoins ? ligature->final : ligature->isolated);
                ++j;  // the character right after the lam
                continue;
            }
        }

        const Forms& forms = FormsOf(letter);
        wchar_t form;
        // Three behs in a row take the initial, medial and final forms in turn: the first has only
        // a joining neighbour after it, and the last only one before it.
        if (previousJoins && nextJoins) {
            form = FirstNonZero(forms.medial, forms.final, forms.initial, forms.isolated);
        } else if (previousJoins) {
            form = FirstNonZero(forms.final, forms.isolated);
        } else if (nextJoins) {
            form = FirstNonZero(forms.initial, forms.isolated);
        } else {
            form = forms.isolated;
        }
        shaped += form;
    }
    return shaped;
}

// The brackets sit in pairs at even and odd positions, so index XOR 1 gives the partner: "(" at 0
// maps to ")" at 1, and "]" at 5 maps back to "[" at 4.
wchar_t MirrorCharacter(wchar_t c) {
    // Each bracket next to its mirror image.
    static constexpr std::wstring_view kPairs = L"()<>[]{}";
    const size_t index = kPairs.find(c);
    if (index == std::wstring_view::npos) return c;
    return kPairs[index ^ 1];
}
