#pragma once
// A texture filled from an image file, or made empty at a given size and format. Compressed
// DDS files (DXT1, DXT3, DXT5) go up level by level as they are; every other image is decoded
// by the D3DX loader. A machine short of texture memory gets 16-bit textures, compressed files
// without their top level and, where the device says so, half-size pictures; a device without
// compressed textures gets compressed files decoded into 16-bit textures.
#include <cstdint>
#include <string>

#include "engine/graphics/GraphicTexture.h"

class CDXTCImage;

class CGraphicImageTexture : public CGraphicTexture {
public:
    CGraphicImageTexture() = default;
    ~CGraphicImageTexture() override;

    // An empty managed texture of one level (font pages); remembered so a reset makes it again.
    bool Create(uint32_t width, uint32_t height, D3DFORMAT format, DWORD filter);
    void Destroy();

    // The pack name the texture is read again from after a device reset.
    void SetFileName(const char* fileName);
    const std::string& GetFileName() const { return m_fileName; }

    // Without a file name an empty texture of the kept size and format; with one, the file is
    // read from the packs and loaded. False when the device refuses or the file is missing.
    bool CreateDeviceObjects();
    // Loads an image file held in memory; D3DFMT_UNKNOWN keeps the file's own format.
    bool CreateFromMemoryFile(uint32_t size, const void* data, D3DFORMAT format, DWORD filter);
    // Uploads the levels the reader located (see CreateFromMemoryFile).
    bool CreateDDSTexture(const CDXTCImage& image);
    // Shares another texture's device texture (one more reference) and takes its size.
    bool CreateFromTexturePointer(const CGraphicTexture* source);

    D3DFORMAT GetFormat() const { return m_format; }
    DWORD GetFilter() const { return m_filter; }

protected:
    void Initialize();

private:
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    DWORD m_filter = 0;
    std::string m_fileName;
};
