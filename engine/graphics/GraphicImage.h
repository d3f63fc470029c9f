#pragma once
// The image resource: one per image file (".dds", ".jpg", ".tga", ".png", ".bmp"; the content
// decides how it is read), loaded on its first reference. It owns its texture and the
// rectangle of the texture it stands for: the whole picture for a file, a part of a sheet for
// a sub-image (GraphicSubImage.h).
#include <algorithm>
#include <cstdint>

#include "engine/base/Resource.h"
#include "engine/graphics/GraphicImageTexture.h"
#include "platform/os/WinTypes.h"

class CGraphicImage : public CResource {
public:
    // The resource factory gives D3DX_FILTER_LINEAR (3).
    explicit CGraphicImage(const char* fileName, DWORD filter = 3);
    ~CGraphicImage() override;

    static TType Type();
    // The resource manager's image of the file, or null without a manager or when the file is
    // no image.
    static CGraphicImage* Find(const char* fileName);

    // The rectangle's size; negative when a sub-image's rectangle is upside down. A sub-image
    // file may give corners at both ends of the 32-bit range, so the size is held in it too.
    int32_t GetWidth() const { return SideLength(m_rect.left, m_rect.right); }
    int32_t GetHeight() const { return SideLength(m_rect.top, m_rect.bottom); }
    const RECT* GetRectPointer() const { return &m_rect; }
    CGraphicImageTexture* GetTexturePointer() { return &m_imageTexture; }
    const CGraphicImageTexture* GetTexturePointer() const { return &m_imageTexture; }

    bool OnCreateDeviceObjects() override;
    void OnDestroyDeviceObjects() override;

protected:
    static int32_t SideLength(int32_t from, int32_t to) {
        const int64_t length = int64_t{to} - from;
        return static_cast<int32_t>(std::clamp<int64_t>(length, INT32_MIN, INT32_MAX));
    }

    bool OnLoad(uint32_t size, const void* data) override;
    void OnClear() override;
    bool OnIsEmpty() const override;
    bool OnIsType(TType type) const override;

    CGraphicImageTexture m_imageTexture;
    RECT m_rect{0, 0, 0, 0};
    DWORD m_filter;
};
