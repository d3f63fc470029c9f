#pragma once
// The dynamic vertex buffers that skinned model instances write their vertices into, recycled in
// nine size classes of 500 vertices (class c holds (c + 1) x 500 vertices of 32 bytes), so that
// level-of-detail switches and respawns reuse buffers instead of creating device buffers. Every
// buffer of the pool is FVF 0x112, write-only and managed; a model of 40-byte vertices asks for
// as many 32-byte vertices as its bytes fill (DeformBufferVertexCount) and binds the buffer at its
// own stride. Main thread only.
#include <cstdint>

class CGraphicVertexBuffer;
class CGrannyModel;

// A buffer of at least `vertexCount` vertices: an idle one of the request's class, or a new one.
// 0 vertices gives the one shared empty buffer; requests above 4,500 always make a new buffer.
// A buffer that cannot be made is logged and returned without a device buffer (it never locks).
CGraphicVertexBuffer* AcquireDeformVertexBuffer(uint32_t vertexCount);
// Back to the idle list of its class; buffers above 4,500 vertices, buffers without a device
// buffer and, once the pool is destroyed, every buffer are deleted instead. Null and the empty
// buffer are ignored.
void ReleaseDeformVertexBuffer(CGraphicVertexBuffer* buffer);
// Makes `count` idle buffers of class `sizeClass` (0-8; others are ignored).
void PreallocateDeformVertexBuffers(uint32_t sizeClass, uint32_t count);
// After the device is made: 40 buffers of class 0, 20 of 1, 20 of 2, 40 of 3 and 20 of 5.
void CreateDeformVertexBufferPool();
// At shutdown: every idle buffer deleted; buffers released later are deleted, not kept.
void DestroyDeformVertexBufferPool();
// Idle buffers of the class (0 for classes outside 0-8).
uint32_t GetIdleDeformVertexBufferCount(uint32_t sizeClass);

// The 32-byte vertices of a pool buffer that the model's skinned vertices fill in its own
// layout (its deforming vertex count when its vertices are 32 bytes).
uint32_t DeformBufferVertexCount(const CGrannyModel& model);
