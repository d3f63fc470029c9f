#pragma once
// One device texture and the logical size of the picture it holds. The size is the image's,
// which can differ from the device texture's (a texture converted for a small card keeps the
// size the file gave). The object owns one reference to its device texture.
#include <cstdint>

#include "engine/graphics/GraphicBase.h"
#include "platform/d3d8/D3D8.h"

class CGraphicTexture : public CGraphicBase {
public:
    CGraphicTexture() = default;
    ~CGraphicTexture() override;
    CGraphicTexture(const CGraphicTexture&) = delete;
    CGraphicTexture& operator=(const CGraphicTexture&) = delete;

    // Drops the device texture; the size and the empty flag stay (a device reset makes it again).
    void DestroyDeviceObjects();
    // Drops the device texture and forgets the size.
    void Destroy();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    IDirect3DTexture8* GetD3DTexture() const { return m_d3dTexture; }
    // True while no device texture was made.
    virtual bool IsEmpty() const { return m_empty; }

    // Binds the texture to a stage through the state manager.
    void SetTextureStage(uint32_t stage) const;
    // Locks a whole level for writing; false (pitch and bits untouched) when it cannot be locked.
    bool Lock(int32_t* pitch, void** bits, uint32_t level = 0);
    void Unlock(uint32_t level = 0);

protected:
    void Initialize();
    // Takes one reference to the texture (null allowed), releasing the one held before.
    void SetD3DTexture(IDirect3DTexture8* texture);

    bool m_empty = true;
    int32_t m_width = 0;
    int32_t m_height = 0;
    IDirect3DTexture8* m_d3dTexture = nullptr;
};
