#pragma once
// What the render-target window needs of the model previews: targets kept under 8-bit indexes
// by one manager that lives as long as the application. Windows keep the index, never a
// pointer to the target. The previews themselves (scene, model, texture) implement these
// interfaces elsewhere; nothing here draws.
#include <cstdint>
#include <memory>

#include "engine/base/Singleton.h"
#include "platform/os/WinTypes.h"

class CRenderTarget {
public:
    virtual ~CRenderTarget() = default;
    // The screen rectangle the target's texture is drawn into.
    virtual void SetRenderingRect(const RECT& rect) = 0;
    // Draws the texture into that rectangle (2D, in the interface's render state).
    virtual void RenderTexture() = 0;
};

class CRenderTargetManager : public TAbstractSingleton<CRenderTargetManager> {
public:
    ~CRenderTargetManager() override = default;
    // The target under the index; empty when there is none.
    virtual std::shared_ptr<CRenderTarget> GetRenderTarget(uint8_t index) = 0;
    // False, changing nothing, when the index is 0 or already holds a target.
    virtual bool CreateRenderTarget(uint8_t index, int32_t width, int32_t height) = 0;
};
