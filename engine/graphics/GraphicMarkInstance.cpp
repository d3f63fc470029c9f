/*
 * Instances come from a shared pool through New and go back through Delete, which resets them
 * first. Load looks the file name up in the resource manager and attaches it only if it is an
 * image. Render then draws one 16 x 12 cell of that image as a screen-space quad: the index picks
 * the cell, and the scale, colour and position setters size, tint and place it.
 */
#include "engine/graphics/GraphicMarkInstance.h"

#include "engine/base/Hash.h"
#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/ImageQuad.h"

CDynamicPool<CGraphicMarkInstance> CGraphicMarkInstance::ms_pool;

CGraphicMarkInstance::TType CGraphicMarkInstance::Type() {
    // The CRC of the class name is computed once, on the first call, and every later call shares
    // it.
    static const TType type = GetStringCRC32("CGraphicMarkInstance");
    return type;
}

CGraphicMarkInstance* CGraphicMarkInstance::New() { return ms_pool.Alloc(); }

void CGraphicMarkInstance::Delete(CGraphicMarkInstance* instance) {
    if (!instance) return;
    instance->Destroy();
    ms_pool.Free(instance);
}

void CGraphicMarkInstance::DestroySystem() { ms_pool.Destroy(); }

// Everything the pool has allocated minus what sits free: 40 objects with 33 free means 7 in use.
size_t CGraphicMarkInstance::GetTakenCount() { return ms_pool.GetObjectCount() - ms_pool.GetFreeCount(); }

CGraphicMarkInstance::~CGraphicMarkInstance() = default;

void CGraphicMarkInstance::Destroy() {
    m_image.Release();
    m_diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    m_position = D3DXVECTOR2(0.0f, 0.0f);
    m_index = 0;
    m_scale = 1.0f;
}

void CGraphicMarkInstance::SetImageFileName(const char* fileName) { m_fileName = fileName ? fileName : ""; }

void CGraphicMarkInstance::Load() {
    if (m_fileName.empty()) return;
    CResourceManager* manager = CResourceManager::InstancePtr();
    CResource* resource = manager ? manager->GetResourcePointer(m_fileName.c_str()) : nullptr;
    if (!resource) {
        TraceError("CGraphicMarkinstance::Load - [%s] NOT EXIST", m_fileName.c_str());
        return;
    }
    // A resource of another type is ignored without a message, and any earlier image stays
    // attached.
    if (resource->IsType(CGraphicImage::Type())) SetImagePointer(static_cast<CGraphicImage*>(resource));
}

void CGraphicMarkInstance::SetImagePointer(CGraphicImage* image) {
    m_image.SetPointer(image);
    OnSetImagePointer();
}

bool CGraphicMarkInstance::IsEmpty() const { return m_image.IsNull() || m_image->IsEmpty(); }

void CGraphicMarkInstance::Render() {
    // This check ensures OnRender has an attached, non-empty image.
    if (!IsEmpty()) OnRender();
}

void CGraphicMarkInstance::SetIndex(uint32_t index) { m_index = index; }

void CGraphicMarkInstance::SetScale(float scale) { m_scale = scale; }

void CGraphicMarkInstance::SetDiffuseColor(float r, float g, float b, float a) { m_diffuse = D3DXCOLOR(r, g, b, a); }

void CGraphicMarkInstance::SetPosition(float x, float y) { m_position = D3DXVECTOR2(x, y); }

int32_t CGraphicMarkInstance::GetWidth() const { return IsEmpty() ? 0 : MARK_WIDTH; }

int32_t CGraphicMarkInstance::GetHeight() const { return IsEmpty() ? 0 : MARK_HEIGHT; }

bool CGraphicMarkInstance::OnIsType(TType type) const { return type == Type(); }

void CGraphicMarkInstance::OnRender() {
    const int32_t imageWidth = m_image->GetWidth();
    // The number of cells per row comes from the image width. A 64-wide sheet holds 4, so index 6
    // is column 2, row 1, and a sheet narrower than 16 draws nothing.
    const uint32_t columns = imageWidth > 0 ? static_cast<uint32_t>(imageWidth / MARK_WIDTH) : 0;
    if (columns == 0) return;
    const uint32_t column = m_index % columns;
    const uint32_t row = m_index / columns;

    const CGraphicTexture& texture = *m_image->GetTexturePointer();
    const float textureWidth = static_cast<float>(texture.GetWidth());
    const float textureHeight = static_cast<float>(texture.GetHeight());
    const float left = static_cast<float>(column * MARK_WIDTH);
    const float top = static_cast<float>(row) * static_cast<float>(MARK_HEIGHT);
    // The UVs divide by the texture size, which may be larger than the image. With a 64 x 64
    // texture, column 2, row 1 spans u 0.5 to 0.75 and v 0.1875 to 0.375.
    const float su = left / textureWidth;
    const float eu = (left + MARK_WIDTH) / textureWidth;
    const float sv = top / textureHeight;
    const float ev = (top + MARK_HEIGHT) / textureHeight;

    // The half-pixel shift lines texel centres up with pixel centres under Direct3D's
    // rasterisation rules. Scale enlarges the quad but not the cell it samples.
    const float x0 = m_position.x - 0.5f;
    const float y0 = m_position.y - 0.5f;
    const float x1 = m_position.x + MARK_WIDTH * m_scale - 0.5f;
    const float y1 = m_position.y + MARK_HEIGHT * m_scale - 0.5f;
    const DWORD diffuse = PackDiffuseColor(m_diffuse);
    // The corners run top-left, top-right, bottom-left, bottom-right.
    const SPDTVertex vertices[4] = {
        {{x0, y0, 0.0f}, diffuse, {su, sv}},
        {{x1, y0, 0.0f}, diffuse, {eu, sv}},
        {{x0, y1, 0.0f}, diffuse, {su, ev}},
        {{x1, y1, 0.0f}, diffuse, {eu, ev}},
    };
    DrawImageQuad(texture.GetD3DTexture(), vertices);
}
