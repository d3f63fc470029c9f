#pragma once
// The ground textures of a map: entry i is the tile texture that a terrain's tile byte i names,
// with its tiling, offset and the texture matrix the renderer projects it with. Entry 0 is a
// default entry without texture; an index past the end answers the error entry. One set is
// shared by every terrain (CTerrainImpl::SetTextureSet).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/GraphicImageInstance.h"
#include "platform/d3d8/D3DX8Math.h"

class CGraphicTexture;

// Gives a pooled image instance back to its pool.
struct SImageInstanceDeleter {
    void operator()(CGraphicImageInstance* instance) const { CGraphicImageInstance::Delete(instance); }
};
using TImageInstancePtr = std::unique_ptr<CGraphicImageInstance, SImageInstanceDeleter>;

struct STerrainTexture {
    std::string fileName;
    // The image's texture object (the image the instance holds owns it); null without image.
    CGraphicTexture* texture = nullptr;
    TImageInstancePtr imageInstance;
    float uScale = 4.0f;
    float vScale = 4.0f;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    bool splat = true;
    uint16_t beginHeight = 0;
    uint16_t endHeight = 0;
    D3DXMATRIX transform;

    STerrainTexture();
    // The device texture of the image; null without one.
    IDirect3DTexture8* GetD3DTexture() const;
};

class CTextureSet {
public:
    // A tile byte names 0..255, so a set never has more entries than this.
    static constexpr uint32_t kMaxTextureCount = 256;
    static constexpr const char* kErrorTextureName = "d:/dorn work/special/error.tga";

    CTextureSet();
    virtual ~CTextureSet();
    CTextureSet(const CTextureSet&) = delete;
    CTextureSet& operator=(const CTextureSet&) = delete;

    // Clears, then reads the file; patchTextureScale scales every entry's matrix. A negative
    // texture count fails; a count above 255 loads textures 1-255 and logs the rest.
    bool Load(const char* fileName, float patchTextureScale);
    // Releases the error entry's image and removes every entry.
    void Clear();

    // Fills one entry; false for an index not below the entry count or a file that is no image.
    bool SetTexture(uint32_t index, const char* fileName, float uScale, float vScale, float uOffset, float vOffset,
                    bool splat, uint16_t begin, uint16_t end, float patchTextureScale);
    // The entry, or the error entry for an index not below the count.
    const STerrainTexture& GetTexture(uint32_t index) const;
    uint32_t GetTextureCount() const { return static_cast<uint32_t>(m_textures.size()); }
    const std::string& GetFileName() const { return m_fileName; }

private:
    std::vector<STerrainTexture> m_textures;
    STerrainTexture m_errorTexture;
    std::string m_fileName;
};
