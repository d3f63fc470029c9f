#pragma once
// The font resource ("fnt"). Its name, not a file, says what it is: "face:size.fnt",
// "face:sizei.fnt" (italic) or "face.fnt" (size 12); the glyphs live in its font texture.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Resource.h"
#include "engine/graphics/GraphicFontTexture.h"

class CGraphicText : public CResource {
public:
    // What a font resource name asks for.
    struct SFontName {
        std::string face;  // at most 31 characters
        int32_t height = 0;
        bool italic = false;
    };
    static constexpr int32_t DEFAULT_HEIGHT = 12;
    static constexpr size_t MAX_SIZE_DIGITS = 7;

    explicit CGraphicText(const char* fileName);
    ~CGraphicText() override;

    static TType Type();
    // With a colon: the face before the last colon, then up to 7 digits of height (none gives
    // 0) and an "i" right after them for italic. Without: the face before the last "." (empty
    // without one), height 12, upright.
    static SFontName ParseFontName(std::string_view name);

    CGraphicFontTexture* GetFontTexturePointer() { return &m_fontTexture; }

    bool OnCreateDeviceObjects() override { return true; }
    void OnDestroyDeviceObjects() override {}

protected:
    // The file's bytes are not read: the font is made from the resource's name.
    bool OnLoad(uint32_t size, const void* data) override;
    void OnClear() override;
    bool OnIsEmpty() const override;
    bool OnIsType(TType type) const override;

private:
    CGraphicFontTexture m_fontTexture;
};
