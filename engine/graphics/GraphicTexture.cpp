/*
 * Holds one reference to a Direct3D 8 texture plus its size and empty flag. SetD3DTexture swaps
 * that reference, while Destroy and the destructor release it and reset the fields. The texture is
 * bound to a stage through the state manager, or locked for direct access to one mip level.
 */
#include "engine/graphics/GraphicTexture.h"

#include "engine/graphics/StateManager.h"

CGraphicTexture::~CGraphicTexture() { Destroy(); }

void CGraphicTexture::Initialize() {
    m_d3dTexture = nullptr;
    m_width = 0;
    m_height = 0;
    m_empty = true;
}

void CGraphicTexture::DestroyDeviceObjects() { SetD3DTexture(nullptr); }

void CGraphicTexture::Destroy() {
    DestroyDeviceObjects();
    Initialize();
}

void CGraphicTexture::SetD3DTexture(IDirect3DTexture8* texture) {
    // AddRef comes before the old reference's Release, so setting the texture already held never
    // frees it mid-swap.
    if (texture) texture->AddRef();
    IDirect3DTexture8* previous = m_d3dTexture;
    m_d3dTexture = texture;
    if (previous) previous->Release();
}

void CGraphicTexture::SetTextureStage(uint32_t stage) const {
    // Without a state manager instance nothing is bound.
    if (CStateManager* stateManager = CStateManager::InstancePtr()) stateManager->SetTexture(stage, m_d3dTexture);
}

bool CGraphicTexture::Lock(int32_t* pitch, void** bits, uint32_t level) {
    if (!m_d3dTexture) return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(m_d3dTexture->LockRect(level, &locked, nullptr, 0))) return false;
    if (pitch) *pitch = locked.Pitch;
    if (bits) *bits = locked.pBits;
    return true;
}

void CGraphicTexture::Unlock(uint32_t level) {
    if (m_d3dTexture) m_d3dTexture->UnlockRect(level);
}
