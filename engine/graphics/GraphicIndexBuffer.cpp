/*
 * Wraps one write-only index buffer in the managed pool. Create replaces any earlier buffer and
 * records its byte size, format and count; Lock and Unlock bracket the caller's writes, and
 * Destroy releases the buffer.
 */
#include "engine/graphics/GraphicIndexBuffer.h"

CGraphicIndexBuffer::~CGraphicIndexBuffer() { Destroy(); }

bool CGraphicIndexBuffer::Create(int32_t indexCount, D3DFORMAT format) {
    Destroy();
    // The upper bound keeps indexCount times four within 32 bits: 1073741823 indices give
    // 4294967292 bytes.
    if (!Device || indexCount <= 0 || indexCount > static_cast<int32_t>(UINT32_MAX / 4)) return false;
    // Four bytes per index for 32-bit indices, so a caller filling the count never writes past it.
    m_bufferSize = static_cast<uint32_t>(indexCount) * (format == D3DFMT_INDEX32 ? 4 : 2);
    m_format = format;
    m_indexCount = static_cast<uint32_t>(indexCount);
    if (FAILED(Device->CreateIndexBuffer(m_bufferSize, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED, &m_buffer))) {
        m_buffer = nullptr;
        return false;
    }
    return true;
}

bool CGraphicIndexBuffer::Lock(void** data) {
    if (!m_buffer || !data) return false;
    BYTE* bytes = nullptr;
    // An offset and size of 0 lock the whole buffer.
    if (FAILED(m_buffer->Lock(0, 0, &bytes, 0))) return false;
    *data = bytes;
    return true;
}

bool CGraphicIndexBuffer::Unlock() { return m_buffer && SUCCEEDED(m_buffer->Unlock()); }

void CGraphicIndexBuffer::Destroy() {
    if (m_buffer) m_buffer->Release();
    m_buffer = nullptr;
}
