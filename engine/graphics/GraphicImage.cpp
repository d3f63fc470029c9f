/*
 * Loads an image file's bytes into its texture and sets the rectangle to the whole texture.
 * Clearing drops both, while device loss drops and rebuilds only the texture.
 */
#include "engine/graphics/GraphicImage.h"

#include "engine/base/ResourceManager.h"

CGraphicImage::CGraphicImage(const char* fileName, DWORD filter) : CResource(fileName), m_filter(filter) {}

CGraphicImage::~CGraphicImage() = default;

CResource::TType CGraphicImage::Type() {
    static const TType type = StringToType("CGraphicImage");
    return type;
}

CGraphicImage* CGraphicImage::Find(const char* fileName) {
    CResourceManager* resources = CResourceManager::InstancePtr();
    // Null when there is no manager, no resource of that name, or one of another type; the IsType
    // check keeps the cast from misreading another resource.
    CResource* resource = resources ? resources->GetResourcePointer(fileName) : nullptr;
    if (!resource || !resource->IsType(Type())) return nullptr;
    return static_cast<CGraphicImage*>(resource);
}

bool CGraphicImage::OnCreateDeviceObjects() {
    // Only a loaded image has a texture to make again; the others load when first used.
    if (GetState() != STATE_EXIST) return true;
    return m_imageTexture.CreateDeviceObjects();
}

void CGraphicImage::OnDestroyDeviceObjects() { m_imageTexture.DestroyDeviceObjects(); }

bool CGraphicImage::OnLoad(uint32_t size, const void* data) {
    if (!data) return false;
    // The content decides how the file is read, whatever its extension says.
    m_imageTexture.SetFileName(GetFileName());
    if (!m_imageTexture.CreateFromMemoryFile(size, data, D3DFMT_UNKNOWN, m_filter)) return false;
    // For example, a 128x64 file gives the rectangle (0, 0, 128, 64).
    m_rect = RECT{0, 0, m_imageTexture.GetWidth(), m_imageTexture.GetHeight()};
    return true;
}

void CGraphicImage::OnClear() {
    m_imageTexture.Destroy();
    m_rect = RECT{0, 0, 0, 0};
}

bool CGraphicImage::OnIsEmpty() const { return m_imageTexture.IsEmpty(); }

bool CGraphicImage::OnIsType(TType type) const { return type == Type() || CResource::OnIsType(type); }
