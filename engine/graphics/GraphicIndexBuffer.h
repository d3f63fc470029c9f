#pragma once
// A device index buffer (write-only, managed pool) with its size, format and index count.
#include <cstdint>

#include "engine/graphics/GraphicBase.h"

class CGraphicIndexBuffer : public CGraphicBase {
public:
    CGraphicIndexBuffer() = default;
    ~CGraphicIndexBuffer() override;

    // Replaces the buffer: two bytes per index (four for 32-bit indices).
    bool Create(int32_t indexCount, D3DFORMAT format);
    bool Lock(void** data);
    bool Unlock();
    void Destroy();

    bool IsEmpty() const { return m_buffer == nullptr; }
    IDirect3DIndexBuffer8* GetD3DIndexBuffer() const { return m_buffer; }
    uint32_t GetIndexCount() const { return m_indexCount; }

private:
    IDirect3DIndexBuffer8* m_buffer = nullptr;
    uint32_t m_bufferSize = 0;
    D3DFORMAT m_format = D3DFMT_INDEX16;
    uint32_t m_indexCount = 0;
};
