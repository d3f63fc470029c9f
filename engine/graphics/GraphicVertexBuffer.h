#pragma once
// A device vertex buffer with its size, vertex format, usage, pool and the flags it is
// locked with.
#include <cstdint>

#include "engine/graphics/GraphicBase.h"

class CGraphicVertexBuffer : public CGraphicBase {
public:
    CGraphicVertexBuffer() = default;
    ~CGraphicVertexBuffer() override;

    // Replaces the buffer, sized by the FVF's vertex size. Buffers made with usage exactly
    // write-only or exactly dynamic lock with no flags, every other usage locks read-only.
    virtual bool Create(int32_t vertexCount, DWORD fvf, DWORD usage, D3DPOOL pool);
    // The same with a stride of the caller's: for vertices whose layout the FVF does not size
    // (a model's two texture-coordinate pairs are written as 40 bytes under FVF 0x312).
    bool CreateWithStride(int32_t vertexCount, uint32_t stride, DWORD fvf, DWORD usage, D3DPOOL pool);
    // The whole buffer.
    virtual bool Lock(void** data);
    // The first vertexCount vertices.
    bool LockRange(uint32_t vertexCount, void** data);
    bool Unlock();
    void Destroy();

    bool IsEmpty() const { return m_buffer == nullptr; }
    IDirect3DVertexBuffer8* GetD3DVertexBuffer() const { return m_buffer; }
    uint32_t GetVertexStride() const { return m_stride; }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    DWORD GetFlexibleVertexFormat() const { return m_fvf; }
    DWORD GetLockFlags() const { return m_lockFlags; }

private:
    IDirect3DVertexBuffer8* m_buffer = nullptr;
    uint32_t m_bufferSize = 0;
    DWORD m_fvf = 0;
    DWORD m_usage = 0;
    D3DPOOL m_pool = D3DPOOL_DEFAULT;
    uint32_t m_vertexCount = 0;
    uint32_t m_stride = 0;
    DWORD m_lockFlags = 0;
};
