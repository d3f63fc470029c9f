/*
 * Answers font questions through a query pointer that tests or the text layer set, falling back to
 * a fixed table of names built on first use; only A-Z are folded when names are compared.
 */
#include "platform/os/FontQuery.h"

namespace os {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

const IFontQuery& DefaultQuery() {
    static const TableFontQuery query({"Arial", "Tahoma", "MS PGothic", "SimSun", "GulimChe", "MingLiU"});
    return query;
}

const IFontQuery* g_query = nullptr;

}  // namespace

// The character set is ignored; a linear scan, so "arial" matches "Arial", but letters outside
// ASCII must match byte for byte.
bool TableFontQuery::IsFontFaceInstalled(std::string_view faceUtf8, uint8_t /*charset*/) const {
    for (const std::string& face : m_faces) {
        if (EqualIgnoringAsciiCase(face, faceUtf8)) return true;
    }
    return false;
}

const IFontQuery& GetFontQuery() { return g_query ? *g_query : DefaultQuery(); }

void SetFontQuery(const IFontQuery* query) { g_query = query; }

}  // namespace os
