/*
 * Keeps one process-wide pool of skinning vertex buffers in idle lists by size class of 500
 * vertices. Acquire takes the last idle buffer of the request's class or makes a new one. Release
 * puts a buffer back under the class of its own vertex count, or deletes it.
 * CreateDeformVertexBufferPool fills some classes ahead and clears the destroyed flag;
 * DestroyDeformVertexBufferPool deletes the idle buffers and sets the flag, after which every
 * release deletes.
 */
#include "engine/model/DeformVertexBufferPool.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/graphics/GraphicVertexBuffer.h"
#include "engine/model/GrannyModel.h"
#include "platform/os/Clock.h"

namespace {

constexpr uint32_t kClassCount = 9;
constexpr uint32_t kClassVertices = 500;
constexpr uint32_t kPoolVertexSize = 32;

// The single pool state; firstCreationSeconds only times the failure log from the first buffer
// made.
struct SDeformBufferPool {
    std::vector<CGraphicVertexBuffer*> idle[kClassCount];
    CGraphicVertexBuffer empty;  // never has a device buffer
    int64_t firstCreationSeconds = 0;
    bool created = false;  // a buffer was made at least once
    bool destroyed = false;
};

// Never destroyed: instances deleted by other static objects at exit still find it.
SDeformBufferPool& Pool() {
    static SDeformBufferPool* pool = new SDeformBufferPool;
    return *pool;
}

// Class of a nonzero count: 500 is class 0, 501 class 1, 4500 class 8 and 4501 class 9, outside
// the lists; zero would wrap, so both callers rule it out first.
uint32_t ClassOf(uint32_t vertexCount) { return (vertexCount - 1) / kClassVertices; }

CGraphicVertexBuffer* NewBuffer(uint32_t capacity, uint32_t requested) {
    SDeformBufferPool& pool = Pool();
    if (!pool.created) {
        pool.created = true;
        pool.firstCreationSeconds = os::GetCalendarSeconds();
    }
    auto* buffer = new CGraphicVertexBuffer;
    // A failed Create is logged with the seconds since the first buffer, the capacity and the
    // request, and the buffer is still returned, without a device buffer.
    if (!buffer->Create(static_cast<int32_t>(capacity), CGrannyModel::kPNTVertexFormat, D3DUSAGE_WRITEONLY,
                        D3DPOOL_MANAGED))
        TraceError("NEW_ERROR %8d: %d(%d)", static_cast<int>(os::GetCalendarSeconds() - pool.firstCreationSeconds),
                   static_cast<int>(capacity), static_cast<int>(requested));
    return buffer;
}

}  // namespace

CGraphicVertexBuffer* AcquireDeformVertexBuffer(uint32_t vertexCount) {
    SDeformBufferPool& pool = Pool();
    if (vertexCount == 0) return &pool.empty;
    const uint32_t sizeClass = ClassOf(vertexCount);
    if (sizeClass < kClassCount && !pool.idle[sizeClass].empty()) {
        CGraphicVertexBuffer* buffer = pool.idle[sizeClass].back();
        pool.idle[sizeClass].pop_back();
        return buffer;
    }
    // Past 4,500 vertices the class still rounds the size up to 500s (at most 65536 x 64k).
    const uint64_t capacity = (uint64_t{sizeClass} + 1) * kClassVertices;
    return NewBuffer(static_cast<uint32_t>(capacity), vertexCount);
}

void ReleaseDeformVertexBuffer(CGraphicVertexBuffer* buffer) {
    SDeformBufferPool& pool = Pool();
    if (!buffer || buffer == &pool.empty) return;
    // The class comes from the buffer's own capacity, so a 1500-vertex buffer goes back to class 2
    // whatever was asked for it.
    const uint32_t capacity = buffer->GetVertexCount();
    // A buffer whose creation failed would fail every holder it is lent to again.
    if (pool.destroyed || buffer->IsEmpty() || capacity == 0 || ClassOf(capacity) >= kClassCount) {
        delete buffer;
        return;
    }
    pool.idle[ClassOf(capacity)].push_back(buffer);
}

void PreallocateDeformVertexBuffers(uint32_t sizeClass, uint32_t count) {
    if (sizeClass >= kClassCount) return;
    const uint32_t capacity = (sizeClass + 1) * kClassVertices;
    // Stops at the first buffer that cannot be made, deleting it, and does not try the rest of the
    // count.
    for (uint32_t i = 0; i < count; ++i) {
        CGraphicVertexBuffer* buffer = NewBuffer(capacity, capacity);
        if (buffer->IsEmpty()) {
            delete buffer;
            return;
        }
        Pool().idle[sizeClass].push_back(buffer);
    }
}

void CreateDeformVertexBufferPool() {
    // Cleared so that releases are kept again after a destroy.
    Pool().destroyed = false;
    PreallocateDeformVertexBuffers(0, 40);
    PreallocateDeformVertexBuffers(1, 20);
    PreallocateDeformVertexBuffers(2, 20);
    PreallocateDeformVertexBuffers(3, 40);
    PreallocateDeformVertexBuffers(5, 20);
}

void DestroyDeformVertexBufferPool() {
    SDeformBufferPool& pool = Pool();
    for (std::vector<CGraphicVertexBuffer*>& list : pool.idle) {
        for (CGraphicVertexBuffer* buffer : list) delete buffer;
        list.clear();
    }
    // Controllers deleted after this (with the thing instances) give their buffers back here.
    pool.destroyed = true;
}

uint32_t GetIdleDeformVertexBufferCount(uint32_t sizeClass) {
    return sizeClass < kClassCount ? static_cast<uint32_t>(Pool().idle[sizeClass].size()) : 0;
}

uint32_t DeformBufferVertexCount(const CGrannyModel& model) {
    const uint64_t bytes = static_cast<uint64_t>(model.GetDeformVertexCount()) * model.GetVertexStride();
    // Bytes are rounded up to whole 32-byte vertices: 100 vertices of 40 bytes are 4000 bytes, or
    // 125 pool vertices.
    return static_cast<uint32_t>((bytes + kPoolVertexSize - 1) / kPoolVertexSize);
}
