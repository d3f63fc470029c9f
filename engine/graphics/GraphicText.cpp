/*
 * Builds a font resource whose glyph texture comes only from the resource's name. OnLoad parses
 * the name with ParseFontName and creates m_fontTexture from the face, height and italic flag.
 * OnClear and the destructor destroy that texture.
 */
#include "engine/graphics/GraphicText.h"

#include <algorithm>

CGraphicText::CGraphicText(const char* fileName) : CResource(fileName) {}

CGraphicText::~CGraphicText() { m_fontTexture.Destroy(); }

CResource::TType CGraphicText::Type() {
    static const TType type = StringToType("CGraphicText");
    return type;
}

CGraphicText::SFontName CGraphicText::ParseFontName(std::string_view name) {
    SFontName font;
    const size_t colon = name.rfind(':');
    if (colon != std::string_view::npos) {
        // The face is cut to FACE_NAME_LENGTH characters. For "Arial:14i.fnt" it is "Arial", the
        // digits give 14 and the 'i' after them sets italic.
        font.face = std::string(name.substr(0, std::min(colon, CGraphicFontTexture::FACE_NAME_LENGTH)));
        size_t position = colon + 1;
        // Digits stop at the first non-digit or after MAX_SIZE_DIGITS of them, so at most 9999999,
        // which fits int32_t.
        while (position < name.size() && position - colon - 1 < MAX_SIZE_DIGITS && name[position] >= '0' &&
               name[position] <= '9') {
            font.height = font.height * 10 + (name[position] - '0');
            ++position;
        }
        font.italic = position < name.size() && name[position] == 'i';
        return font;
    }
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        font.face = std::string(name.substr(0, std::min(dot, CGraphicFontTexture::FACE_NAME_LENGTH)));
    }
    font.height = DEFAULT_HEIGHT;
    return font;
}

bool CGraphicText::OnLoad(uint32_t /*size*/, const void* /*data*/) {
    const SFontName font = ParseFontName(GetFileNameString());
    return m_fontTexture.Create(font.face.c_str(), font.height, font.italic);
}

void CGraphicText::OnClear() { m_fontTexture.Destroy(); }

bool CGraphicText::OnIsEmpty() const { return m_fontTexture.IsEmpty(); }

bool CGraphicText::OnIsType(TType type) const { return type == Type() || CResource::OnIsType(type); }
