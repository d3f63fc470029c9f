/*
 * Provides a font backend that draws every glyph as a solid block of full coverage. The clamped
 * font height splits into three quarters ascent and one quarter descent. Widths come from a
 * per-character table with a default, and every created font's description is recorded.
 */
#include "platform/text/FixedFont.h"

#include <algorithm>
#include <cstdlib>

namespace text {
namespace {

class FixedFont final : public Font {
public:
    FixedFont(const FixedFontBackend& backend, const FontDesc& desc) : m_backend(backend), m_desc(desc) {
        const int32_t height = std::abs(ClampFontHeight(desc.height));
        // The height is taken as an absolute value, so negative heights work too. For example, 20
        // gives ascent 15 and descent 5.
        m_ascent = height - height / 4;
        m_descent = height / 4;
    }

    const FontDesc& GetDesc() const override { return m_desc; }
    int32_t GetAscent() const override { return m_ascent; }
    int32_t GetDescent() const override { return m_descent; }

    const Glyph* GetGlyph(wchar_t character) override {
        if (m_backend.IsMissing(character)) return nullptr;
        const FixedFontBackend::Metrics metrics = m_backend.GetMetrics(character, GetHeight());
        m_glyph.advance = metrics.advance;
        m_glyph.left = metrics.left;
        m_glyph.top = m_ascent;
        m_glyph.width = std::max(0, metrics.width);
        // A glyph of zero width gets no rows, so its coverage is empty.
        m_glyph.rows = m_glyph.width > 0 ? GetHeight() : 0;
        m_glyph.coverage.assign(static_cast<size_t>(m_glyph.width) * m_glyph.rows, 255);
        return &m_glyph;
    }

private:
    // Held by reference, so the backend must outlive every font it creates.
    const FixedFontBackend& m_backend;
    FontDesc m_desc;
    int32_t m_ascent = 0;
    int32_t m_descent = 0;
    // Reused by every GetGlyph call, so a returned pointer is only valid until the next call.
    Glyph m_glyph;
};

}  // namespace

FixedFontBackend::Metrics FixedFontBackend::GetMetrics(wchar_t character, int32_t cellHeight) const {
    auto found = m_metrics.find(character);
    if (found != m_metrics.end()) return found->second;
    // A character not in the table gets a default built from half the cell height, never below 1.
    // A cell height of 20 gives 10 and 11.
    const int32_t width = std::max(1, cellHeight / 2);
    return {0, width, width + 1};
}

std::unique_ptr<Font> FixedFontBackend::CreateFont(const FontDesc& desc) {
    m_created.push_back(desc);
    return std::make_unique<FixedFont>(*this, desc);
}

}  // namespace text
