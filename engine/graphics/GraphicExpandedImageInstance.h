#pragma once
// An image instance that also rotates about an origin, reaches beyond (or short of) the
// image's rectangle by a rendering rectangle, draws at a depth and blends in one of four modes.
// It has a pool of its own: take it with this class's New and give it back with its Delete.
#include "engine/graphics/GraphicImageInstance.h"

class CGraphicExpandedImageInstance : public CGraphicImageInstance {
public:
    enum ERenderingMode : uint32_t {
        RENDERING_MODE_NORMAL = 0,
        RENDERING_MODE_SCREEN = 1,
        RENDERING_MODE_SCREEN2 = 2,  // the same blend as 1
        RENDERING_MODE_MODULATE = 3,
    };

    static TType Type();
    static CGraphicExpandedImageInstance* New();
    static void Delete(CGraphicExpandedImageInstance* instance);
    static void DestroySystem();

    CGraphicExpandedImageInstance() = default;
    ~CGraphicExpandedImageInstance() override;

    // The image-instance Destroy, then origin, rotation, scale, rendering rectangle, rendering
    // mode and depth back to their defaults.
    void Destroy();

    void SetOrigin(float x, float y);
    void SetRotation(float degrees);
    void SetRenderingMode(uint32_t mode);
    // Fractions of the image's size, each stored as the truncated pixel count; nothing when empty.
    void SetRenderingRect(float left, float top, float right, float bottom);

protected:
    void OnRender() override;
    void OnSetImagePointer() override;
    void OnRenderCoolTime(float ratio) override;
    bool OnIsType(TType type) const override;

private:
    // Texture coordinates of the image's rectangle widened by the rendering rectangle.
    void GetExpandedTextureRect(float* su, float* sv, float* eu, float* ev) const;
    // Sets the blend of the rendering mode (saving the states); false for modes that blend normally.
    bool BeginRenderingMode() const;
    void EndRenderingMode(bool restore) const;

    float m_depth = 0.0f;  // z of the drawn vertices
    D3DXVECTOR2 m_origin{0.0f, 0.0f};
    float m_rotation = 0.0f;
    RECT m_renderingRect{0, 0, 0, 0};
    uint32_t m_renderingMode = RENDERING_MODE_NORMAL;

    static CDynamicPool<CGraphicExpandedImageInstance> ms_pool;
};
