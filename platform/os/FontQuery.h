#pragma once
// Whether a font face is installed, in place of the system's font-family enumeration.
// Keeps: the one question the locale helpers ask: is a face of this name, compared without
// regard to ASCII case, installed for a character set (1, the default set, means any).
// Does not keep: enumeration of faces, styles or sizes; names are UTF-8, not code-page bytes.
// The default answers from a fixed table of faces; the text layer installs the real answer
// (from the system's font configuration) and tests install their own.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

class IFontQuery {
public:
    virtual ~IFontQuery() = default;
    virtual bool IsFontFaceInstalled(std::string_view faceUtf8, uint8_t charset) const = 0;
};

// Answers yes for the faces it was given, whatever the character set.
class TableFontQuery : public IFontQuery {
public:
    explicit TableFontQuery(std::vector<std::string> faces) : m_faces(std::move(faces)) {}
    bool IsFontFaceInstalled(std::string_view faceUtf8, uint8_t charset) const override;

private:
    std::vector<std::string> m_faces;
};

// The query in use. The default table holds the faces that the locale helpers fall back to
// ("Arial", "Tahoma", "MS PGothic", "SimSun", "GulimChe", "MingLiU").
const IFontQuery& GetFontQuery();
// Replaces the query (not owned; it must outlive its use). Null restores the default table.
void SetFontQuery(const IFontQuery* query);

}  // namespace os
