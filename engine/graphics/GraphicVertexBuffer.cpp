/*
 * Creates and locks one device vertex buffer. Create takes the stride from the FVF and hands over
 * to CreateWithStride, which releases any earlier buffer, checks that the byte size fits in 32
 * bits, records the format and picks the lock flags, and then asks the device. Lock and LockRange
 * both map from offset 0 with those recorded flags, and each successful lock is paired with
 * Unlock.
 */
#include "engine/graphics/GraphicVertexBuffer.h"

CGraphicVertexBuffer::~CGraphicVertexBuffer() { Destroy(); }

bool CGraphicVertexBuffer::Create(int32_t vertexCount, DWORD fvf, DWORD usage, D3DPOOL pool) {
    return CreateWithStride(vertexCount, D3DXGetFVFVertexSize(fvf), fvf, usage, pool);
}

bool CGraphicVertexBuffer::CreateWithStride(int32_t vertexCount, uint32_t stride, DWORD fvf, DWORD usage,
                                            D3DPOOL pool) {
    Destroy();
    if (!Device || vertexCount <= 0) return false;
    // The size is computed in 64 bits, so 200,000 vertices of 40,000 bytes (8e9 bytes) is refused
    // rather than wrapping. A zero stride gives size 0 and is refused too.
    const uint64_t size = static_cast<uint64_t>(vertexCount) * stride;
    if (size == 0 || size > UINT32_MAX) return false;

    m_bufferSize = static_cast<uint32_t>(size);
    m_stride = stride;
    m_fvf = fvf;
    m_usage = usage;
    m_pool = pool;
    m_vertexCount = static_cast<uint32_t>(vertexCount);
    m_lockFlags = (usage == D3DUSAGE_WRITEONLY || usage == D3DUSAGE_DYNAMIC) ? 0 : D3DLOCK_READONLY;
    if (FAILED(Device->CreateVertexBuffer(m_bufferSize, usage, fvf, pool, &m_buffer))) {
        // Cleared so IsEmpty reports no buffer after a failed create, even though the other fields
        // are already set.
        m_buffer = nullptr;
        return false;
    }
    return true;
}

bool CGraphicVertexBuffer::Lock(void** data) {
    if (!m_buffer || !data) return false;
    BYTE* bytes = nullptr;
    // A size of 0 asks the device to lock the whole buffer.
    if (FAILED(m_buffer->Lock(0, 0, &bytes, m_lockFlags))) return false;
    *data = bytes;
    return true;
}

bool CGraphicVertexBuffer::LockRange(uint32_t vertexCount, void** data) {
    if (!m_buffer || !data) return false;
    BYTE* bytes = nullptr;
    if (FAILED(m_buffer->Lock(0, vertexCount * GetVertexStride(), &bytes, m_lockFlags))) return false;
    *data = bytes;
    return true;
}

bool CGraphicVertexBuffer::Unlock() { return m_buffer && SUCCEEDED(m_buffer->Unlock()); }

void CGraphicVertexBuffer::Destroy() {
    // Only the buffer is released. The size, stride, format and count keep their last values.
    if (m_buffer) m_buffer->Release();
    m_buffer = nullptr;
}
