#pragma once
// Fonts of fixed, known metrics for tests, in place of the system's: every font is made (and
// recorded), its cell is the asked height (3/4 ascent), and each character's glyph is a solid
// box of coverage 255 as wide as its ink, as tall as the cell, whose metrics the test may set
// per character; a character can be made to have no glyph at all.
#include <map>
#include <vector>

#include "platform/text/Font.h"

namespace text {

class FixedFontBackend final : public FontBackend {
public:
    struct Metrics {
        int32_t left = 0;   // A
        int32_t width = 0;  // B
        int32_t advance = 0;
    };

    // Characters without their own metrics: ink from 0 to half the cell height (at least 1),
    // advance one more than that.
    void SetMetrics(wchar_t character, Metrics metrics) { m_metrics[character] = metrics; }
    void SetMissing(wchar_t character) { m_missing[character] = true; }
    Metrics GetMetrics(wchar_t character, int32_t cellHeight) const;
    bool IsMissing(wchar_t character) const { return m_missing.count(character) != 0; }

    std::unique_ptr<Font> CreateFont(const FontDesc& desc) override;
    // Every font made so far, in order.
    const std::vector<FontDesc>& Created() const { return m_created; }

private:
    std::map<wchar_t, Metrics> m_metrics;
    std::map<wchar_t, bool> m_missing;
    std::vector<FontDesc> m_created;
};

// Installs a fixed backend for a scope; the system's comes back after it.
class ScopedFixedFonts {
public:
    ScopedFixedFonts() { SetFontBackend(&m_backend); }
    ~ScopedFixedFonts() { SetFontBackend(nullptr); }
    ScopedFixedFonts(const ScopedFixedFonts&) = delete;
    ScopedFixedFonts& operator=(const ScopedFixedFonts&) = delete;
    FixedFontBackend& Backend() { return m_backend; }

private:
    FixedFontBackend m_backend;
};

}  // namespace text
