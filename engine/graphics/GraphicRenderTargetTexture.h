#pragma once
// A texture the scene can be drawn into: a colour texture whose top level is a render target,
// a depth-stencil surface of the same size, and the rectangle of the screen where the top-left
// part of the texture (of that rectangle's size) is shown when drawn in 2D.
#include <cstdint>

#include "engine/graphics/GraphicTexture.h"

// Clears the current render target to transparent black and its depth buffer to 1.
void ClearRenderTargetAndDepth();

class CGraphicRenderTargetTexture : public CGraphicTexture {
public:
    CGraphicRenderTargetTexture() = default;
    ~CGraphicRenderTargetTexture() override;

    // The previews use D3DFMT_X8R8G8B8 and D3DFMT_D16. False when a texture or surface
    // cannot be made.
    bool Create(int32_t width, int32_t height, D3DFORMAT colorFormat, D3DFORMAT depthFormat);
    // Makes the surfaces again with the kept size and formats (after a device reset).
    bool CreateTextures();
    // Releases the surfaces (before a device reset and at destruction); size and formats stay.
    void ReleaseTextures();

    // Draws into this texture from now on; the device's target and depth surface are kept.
    void SetRenderTarget();
    // Puts back what SetRenderTarget kept.
    void ResetRenderTarget();

    void SetRenderingRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    const RECT& GetRenderingRect() const { return m_renderingRect; }

    // Draws the quad over the rendering rectangle in the current 2D pass, with the caller's states.
    void Render() const;

    IDirect3DSurface8* GetColorSurface() const { return m_colorSurface; }
    IDirect3DSurface8* GetDepthSurface() const { return m_depthSurface; }

private:
    bool CreateColorTexture();
    bool CreateDepthTexture();
    void Reset();

    IDirect3DSurface8* m_colorSurface = nullptr;
    IDirect3DSurface8* m_depthSurface = nullptr;
    IDirect3DSurface8* m_savedColorSurface = nullptr;
    IDirect3DSurface8* m_savedDepthSurface = nullptr;
    D3DFORMAT m_colorFormat = D3DFMT_UNKNOWN;
    D3DFORMAT m_depthFormat = D3DFMT_UNKNOWN;
    RECT m_renderingRect{0, 0, 0, 0};
};
