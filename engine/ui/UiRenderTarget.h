#pragma once
// A window that shows the texture of a render target (a model preview) over its rectangle.
#include <cstdint>

#include "engine/ui/Window.h"

namespace UI {

class CUiRenderTarget : public CWindow {
public:
    static constexpr uint8_t kNoRenderTarget = 0xFF;

    explicit CUiRenderTarget(ScriptHandler handler) : CWindow(handler) {}

    // Makes a target of the window's size under the index when there is none; false (one log
    // line, the old index kept) when it cannot be made.
    bool SetRenderTarget(uint8_t index);
    uint8_t GetRenderTargetIndex() const { return m_index; }

    void OnRender() override;

private:
    uint8_t m_index = kNoRenderTarget;
};

}  // namespace UI
