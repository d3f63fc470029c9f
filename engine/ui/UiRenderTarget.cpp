/*
 * Binds the window to a render target by index, then draws that target's texture into the window's
 * current rectangle each frame.
 */
#include "engine/ui/UiRenderTarget.h"

#include "engine/base/Log.h"
#include "engine/ui/RenderTargetManager.h"

namespace UI {

bool CUiRenderTarget::SetRenderTarget(uint8_t index) {
    CRenderTargetManager* manager = CRenderTargetManager::InstancePtr();
    // A target that already exists under the index is reused as it is, even when its size differs
    // from the window's; only a missing target is created, with the window's width and height.
    if (!manager ||
        (!manager->GetRenderTarget(index) && !manager->CreateRenderTarget(index, GetWidth(), GetHeight()))) {
        TraceError("CRenderTargetManager could not create the texture. w %d h %d", GetWidth(), GetHeight());
        return false;
    }
    m_index = index;
    UpdateRect();
    return true;
}

void CUiRenderTarget::OnRender() {
    CRenderTargetManager* manager = CRenderTargetManager::InstancePtr();
    const std::shared_ptr<CRenderTarget> target = manager ? manager->GetRenderTarget(m_index) : nullptr;
    if (!target) {
        TraceError("SetRenderingRect -> target empty!");
        return;
    }
    target->SetRenderingRect(GetRect());
    target->RenderTexture();
}

}  // namespace UI
