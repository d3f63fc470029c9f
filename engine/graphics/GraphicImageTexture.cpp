/*
 * Builds device textures for CGraphicImageTexture from three sources: an empty texture of a given
 * size and format, an image file read from the packs or held in memory, or another texture's
 * device texture. CreateDeviceObjects checks whether a file name is kept and takes either the
 * empty path or the pack path, so either kind can be made again. Files the DXTC reader accepts go
 * to CreateDDSTexture, which locks and fills each level, and other files go through the D3DX
 * loader. Either path may make a second texture, smaller or 16-bit, and fill it through
 * CopyLevels; SetD3DTexture receives only the final texture.
 */
#include "engine/graphics/GraphicImageTexture.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/DXTCImage.h"
#include "platform/d3d8/D3DX8Tex.h"

namespace {

// Pixels of the key colour (opaque magenta) become transparent.
constexpr D3DCOLOR kColorKey = 0xFFFF00FF;

// Picks a 16-bit format for low-memory machines. 24- and 32-bit colour without alpha become
// A1R5G5B5, whose one alpha bit still holds the colour-key transparency, and A8R8G8B8 becomes
// A4R4G4B4. Any other format comes back unchanged, compressed ones included, so the caller sees no
// difference and skips the copy.
D3DFORMAT GetLowMemoryFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R8G8B8:
        case D3DFMT_X8R8G8B8:
            return D3DFMT_A1R5G5B5;
        case D3DFMT_A8R8G8B8:
            return D3DFMT_A4R4G4B4;
        default:
            return format;
    }
}

// Copies level by level from one texture into another with the filter; a level whose
// surfaces cannot be had is skipped.
void CopyLevels(IDirect3DTexture8* source, IDirect3DTexture8* destination, DWORD filter) {
    // Only the levels both textures have are copied. D3DXLoadSurfaceFromSurface converts the
    // format and rescales each pair, so a destination half as large gets each source level shrunk
    // by the filter.
    const DWORD levels = std::min(source->GetLevelCount(), destination->GetLevelCount());
    for (DWORD level = 0; level < levels; ++level) {
        D3DPtr<IDirect3DSurface8> from, to;
        if (FAILED(source->GetSurfaceLevel(level, from.Receive())) ||
            FAILED(destination->GetSurfaceLevel(level, to.Receive()))) {
            continue;
        }
        D3DXLoadSurfaceFromSurface(to.Get(), nullptr, nullptr, from.Get(), nullptr, nullptr, filter, 0);
    }
}

}  // namespace

CGraphicImageTexture::~CGraphicImageTexture() { Destroy(); }

void CGraphicImageTexture::Initialize() {
    CGraphicTexture::Initialize();
    m_fileName.clear();
    m_format = D3DFMT_UNKNOWN;
    m_filter = 0;
}

void CGraphicImageTexture::Destroy() {
    CGraphicTexture::Destroy();
    // Initialize after the base Destroy also clears the file name, format and filter.
    Initialize();
}

bool CGraphicImageTexture::Create(uint32_t width, uint32_t height, D3DFORMAT format, DWORD filter) {
    // Destroy empties the file name, so CreateDeviceObjects below takes the empty-texture path
    // with the size, format and filter stored here.
    Destroy();
    m_width = static_cast<int32_t>(width);
    m_height = static_cast<int32_t>(height);
    m_format = format;
    m_filter = filter;
    return CreateDeviceObjects();
}

void CGraphicImageTexture::SetFileName(const char* fileName) { m_fileName = fileName ? fileName : ""; }

bool CGraphicImageTexture::CreateDeviceObjects() {
    if (m_fileName.empty()) {
        if (!Device) return false;
        D3DPtr<IDirect3DTexture8> texture;
        // One level, no usage flags, in the managed pool.
        const HRESULT result = Device->CreateTexture(static_cast<UINT>(m_width), static_cast<UINT>(m_height), 1, 0,
                                                     m_format, D3DPOOL_MANAGED, texture.Receive());
        if (FAILED(result) || !texture) {
            TraceError("CGraphicImageTexture::CreateDeviceObjects: cannot create a %dx%d texture of format %u [%08x]",
                       m_width, m_height, static_cast<unsigned>(m_format), static_cast<unsigned>(result));
            return false;
        }
        SetD3DTexture(texture.Get());
        m_empty = false;
        return true;
    }

    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    CMappedFile file;
    const void* data = nullptr;
    // The pack manager fills the mapped file and the data pointer; the file stays in scope until
    // the load below returns.
    if (!packs || !packs->Get(file, m_fileName, &data)) return false;
    return CreateFromMemoryFile(file.Size(), data, m_format, m_filter);
}

bool CGraphicImageTexture::CreateFromMemoryFile(uint32_t size, const void* data, D3DFORMAT format, DWORD filter) {
    if (!Device || !data) {
        TraceError("CreateFromMemoryFile: Cannot create texture");
        return false;
    }

    CDXTCImage image;
    // The DXTC reader is tried first. A file whose header it accepts goes to CreateDDSTexture, and
    // the format and filter arguments play no part for it.
    if (image.LoadHeaderFromMemory(data, size)) return CreateDDSTexture(image);
    // A compressed file the reader refused is damaged: it is not handed on.
    if (CDXTCImage::HasCompressedFourCC(data, size)) {
        TraceError("CreateFromMemoryFile: Cannot create texture");
        return false;
    }

    D3DXIMAGE_INFO info{};
    D3DPtr<IDirect3DTexture8> texture;
    // D3DX_DEFAULT takes the width, height and full mip chain from the file, D3DFMT_UNKNOWN keeps
    // the file's format, and filter serves for both the image and its mip levels.
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(Device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   format, D3DPOOL_MANAGED, filter, filter, kColorKey, &info, nullptr,
                                                   texture.Receive()))) {
        TraceError("CreateFromMemoryFile: Cannot create texture");
        return false;
    }
    // The size kept is the file's, from info, even when the texture is halved below.
    m_width = static_cast<int32_t>(info.Width);
    m_height = static_cast<int32_t>(info.Height);

    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    // The level-0 format is the one the loader actually made, which may differ from the one asked
    // for.
    const D3DFORMAT target = IsLowTextureMemory ? GetLowMemoryFormat(desc.Format) : desc.Format;
    if (IsHalfSizeTexture || target != desc.Format) {
        // A shift of 1 halves both sides: a 256 x 128 image gives a 128 x 64 texture, asked for
        // with the same level count.
        const UINT shift = IsHalfSizeTexture ? 1 : 0;
        D3DPtr<IDirect3DTexture8> converted;
        // When the smaller texture cannot be made, the first one stays.
        if (SUCCEEDED(D3DXCreateTexture(Device, info.Width >> shift, info.Height >> shift, info.MipLevels, 0, target,
                                        D3DPOOL_MANAGED, converted.Receive()))) {
            // Linear filtering smooths the halving and the format change; converted then replaces
            // texture.
            CopyLevels(texture.Get(), converted.Get(), D3DX_FILTER_LINEAR);
            texture = converted;
        }
    }

    SetD3DTexture(texture.Get());
    m_empty = false;
    return true;
}

bool CGraphicImageTexture::CreateDDSTexture(const CDXTCImage& image) {
    if (!Device) return false;
    const uint32_t format = image.GetFormat();
    // DXT5 and DXT3 map to their own formats; any other format the reader reports is loaded as
    // DXT1.
    const D3DFORMAT compressed = format == CDXTCImage::FORMAT_DXT5   ? D3DFMT_DXT5
                                 : format == CDXTCImage::FORMAT_DXT3 ? D3DFMT_DXT3
                                                                     : D3DFMT_DXT1;
    // Without compressed-texture support the blocks go into a scratch-pool texture, which is only
    // locked and filled here and is decoded further down.
    const D3DPOOL pool = IsDXTSupported ? D3DPOOL_MANAGED : D3DPOOL_SCRATCH;

    UINT width = image.GetWidth();
    UINT height = image.GetHeight();
    UINT levels = image.GetLevelCount();
    uint32_t firstLevel = 0;
    // Short of texture memory: the top level is dropped, the next one becomes the top.
    if (IsLowTextureMemory && levels > 1) {
        // Example: a 512 x 256 image with 10 levels becomes 256 x 128 with 9, and texture level 0
        // is filled from image level 1. The max keeps a side of 1 from reaching 0.
        width = std::max<UINT>(1, width >> 1);
        height = std::max<UINT>(1, height >> 1);
        --levels;
        firstLevel = 1;
    }

    D3DPtr<IDirect3DTexture8> texture;
    if (FAILED(D3DXCreateTexture(Device, width, height, levels, 0, compressed, pool, texture.Receive()))) {
        TraceError("CreateDDSTexture: Cannot creatre texture");
        return false;
    }

    // The level count is read back from the texture rather than taken from levels, since
    // D3DXCreateTexture may make fewer than asked.
    const DWORD textureLevels = texture->GetLevelCount();
    for (DWORD level = 0; level < textureLevels; ++level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (FAILED(texture->GetLevelDesc(level, &desc)) || FAILED(texture->LockRect(level, &locked, nullptr, 0))) {
            TraceError("CreateDDSTexture: Cannot lock texture");
            // A level that cannot be locked is logged and left unfilled; the other levels still
            // load.
            continue;
        }
        // firstLevel moves the source down by one when the top level was dropped.
        image.CopyLevel(level + firstLevel, locked.pBits, locked.Pitch, desc.Width, desc.Height);
        texture->UnlockRect(level);
    }

    if (!IsDXTSupported) {
        // No compressed textures on this device: the blocks are decoded into 16 bits.
        const D3DFORMAT decoded = compressed == D3DFMT_DXT1 ? D3DFMT_A1R5G5B5 : D3DFMT_A4R4G4B4;
        D3DPtr<IDirect3DTexture8> converted;
        if (FAILED(
                D3DXCreateTexture(Device, width, height, levels, 0, decoded, D3DPOOL_MANAGED, converted.Receive()))) {
            TraceError("CreateDDSTexture: Cannot creatre texture");
            return false;
        }
        // The sizes match level for level, so no filter is needed and the copy only decodes.
        CopyLevels(texture.Get(), converted.Get(), D3DX_FILTER_NONE);
        texture = converted;
    }

    SetD3DTexture(texture.Get());
    // Unlike the file path, the size kept here is the uploaded one, halved when the top level was
    // dropped.
    m_width = static_cast<int32_t>(width);
    m_height = static_cast<int32_t>(height);
    m_empty = false;
    return true;
}

bool CGraphicImageTexture::CreateFromTexturePointer(const CGraphicTexture* source) {
    if (!source) return false;
    // Only the device texture and the size are taken; format, filter and file name are left as
    // they were.
    SetD3DTexture(source->GetD3DTexture());
    m_width = source->GetWidth();
    m_height = source->GetHeight();
    m_empty = false;
    return true;
}
