#pragma once
// The model previews under the 8-bit indexes the render-target windows and the scripts share
// (index 0 is never used). A member of the application object; the application runs the
// frame and device steps over every preview. A preview handed out stays alive while its holder
// keeps it, even once the manager dropped it. Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "client/features/ModelPreview.h"
#include "engine/base/Singleton.h"
#include "engine/ui/RenderTargetManager.h"

class CModelPreviewManager final : public CRenderTargetManager, public CSingleton<CModelPreviewManager> {
public:
    // The manager itself, not only its window-facing interface.
    using CSingleton<CModelPreviewManager>::Instance;
    using CSingleton<CModelPreviewManager>::InstancePtr;

    CModelPreviewManager() = default;
    ~CModelPreviewManager() override;

    std::shared_ptr<CRenderTarget> GetRenderTarget(uint8_t index) override { return GetPreview(index); }
    // False, changing nothing, for index 0, an index that has a preview, or a texture that cannot
    // be made.
    bool CreateRenderTarget(uint8_t index, int32_t width, int32_t height) override;
    std::shared_ptr<CModelPreview> GetPreview(uint8_t index) const;
    size_t GetPreviewCount() const { return m_previews.size(); }
    void ClearRenderTargets() { m_previews.clear(); }

    // The game update's step.
    void UpdateModels();
    // The game render's steps: the pictures first, the models' deformation with the scene's
    // characters, the models near the end.
    void RenderBackgrounds();
    void DeformModels();
    void RenderModels();
    // Before a lost device is reset, and after a successful reset.
    void ReleaseRenderTargetTextures();
    void CreateRenderTargetTextures();

private:
    template <typename Step>
    void ForEach(Step step) {
        for (auto& [index, preview] : m_previews) (preview.get()->*step)();
    }

    std::unordered_map<uint8_t, std::shared_ptr<CModelPreview>> m_previews;
};
