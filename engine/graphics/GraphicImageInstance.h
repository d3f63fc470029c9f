#pragma once
// What draws an image: a pooled object with a position, a scale and a colour that points at an
// image resource (holding one reference on it). It draws the image's rectangle as one quad in
// the 2D pass, or the part of it still cooling down as a clock-hand fan. Instances are taken
// with New and given back with Delete; the pool frees them only at shutdown (DestroySystem).
#include <cstdint>

#include "engine/base/DynamicPool.h"
#include "engine/base/ReferenceObject.h"
#include "engine/graphics/GraphicImage.h"

class CGraphicImageInstance {
public:
    using TType = uint32_t;

    static TType Type();
    static CGraphicImageInstance* New();
    // Destroy, then back to the pool (null is ignored).
    static void Delete(CGraphicImageInstance* instance);
    // Reserves room for that many instances in the pool's lists.
    static void CreateSystem(uint32_t count);
    static uint32_t GetReservedCount();
    static void DestroySystem();

    CGraphicImageInstance() = default;
    virtual ~CGraphicImageInstance();
    CGraphicImageInstance(const CGraphicImageInstance&) = delete;
    CGraphicImageInstance& operator=(const CGraphicImageInstance&) = delete;

    // Releases the image and restores the default colour, position and scale.
    void Destroy();

    // Takes a reference on the new image (which loads it), releases the old one.
    void SetImagePointer(CGraphicImage* image);
    // No image, or an image that holds nothing.
    bool IsEmpty() const;

    void Render();
    // `ratio` of the cool-down elapsed (0 to 1): the rest of the image is drawn as a fan.
    void RenderCoolTime(float ratio);

    void SetDiffuseColor(float r, float g, float b, float a);
    void SetPosition(float x, float y);
    void SetScale(float x, float y);

    // The image's size; 0 when empty.
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // The attached image; null without one.
    CGraphicImage* GetGraphicImagePointer() const { return m_image.GetPointer(); }
    // The image's texture; null without an image.
    CGraphicTexture* GetTexturePointer() const;
    // The image's texture; the instance must have an image.
    const CGraphicTexture& GetTextureReference() const;

    bool IsType(TType type) const { return OnIsType(type); }

protected:
    virtual void OnRender();
    virtual void OnSetImagePointer() {}
    virtual void OnRenderCoolTime(float ratio);
    virtual bool OnIsType(TType type) const;

    // The four channels packed as ARGB, each clamped to 0..255 and rounded.
    DWORD GetPackedDiffuse() const;
    // Draws four vertices (top-left, top-right, bottom-left, bottom-right) with the image's
    // texture as two indexed triangles.
    void DrawQuad(const SPDTVertex vertices[4]) const;
    // Draws the cool-time fan over the image's rectangle at the position, unscaled, with
    // texture coordinates (su, sv) to (eu, ev) at depth z.
    void DrawCoolTimeFan(float ratio, float z, float su, float sv, float eu, float ev) const;

    D3DXCOLOR m_diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    D3DXVECTOR2 m_position{0.0f, 0.0f};
    D3DXVECTOR2 m_scale{1.0f, 1.0f};
    CReferencePointer<CGraphicImage> m_image;

private:
    static CDynamicPool<CGraphicImageInstance> ms_pool;
};
