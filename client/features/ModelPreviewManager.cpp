/*
 * Keeps a map from index to preview and passes each frame or device step to every preview it
 * holds, in the unspecified order of the unordered map. Creation refuses index 0 and any index
 * already taken before a texture is made, so a failed call leaves the map unchanged.
 */
#include "client/features/ModelPreviewManager.h"

// Clearing drops only the manager's references; a preview still held by a window or script lives
// on until that holder lets go.
CModelPreviewManager::~CModelPreviewManager() { ClearRenderTargets(); }

bool CModelPreviewManager::CreateRenderTarget(uint8_t index, int32_t width, int32_t height) {
    if (index == 0 || m_previews.count(index)) return false;
    std::shared_ptr<CModelPreview> preview = CModelPreview::Create(width, height);
    if (!preview) return false;
    m_previews.emplace(index, std::move(preview));
    return true;
}

std::shared_ptr<CModelPreview> CModelPreviewManager::GetPreview(uint8_t index) const {
    const auto found = m_previews.find(index);
    return found == m_previews.end() ? nullptr : found->second;
}

void CModelPreviewManager::UpdateModels() { ForEach(&CModelPreview::UpdateModel); }

void CModelPreviewManager::RenderBackgrounds() { ForEach(&CModelPreview::RenderBackground); }

void CModelPreviewManager::DeformModels() { ForEach(&CModelPreview::DeformModel); }

void CModelPreviewManager::RenderModels() { ForEach(&CModelPreview::RenderModel); }

void CModelPreviewManager::ReleaseRenderTargetTextures() { ForEach(&CModelPreview::ReleaseTextures); }

void CModelPreviewManager::CreateRenderTargetTextures() { ForEach(&CModelPreview::CreateTextures); }
