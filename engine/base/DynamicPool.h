#pragma once
// Per-class object pool: objects are created on demand, returned to a free list and reused
// last-returned-first; only Destroy deletes them. The pool neither clears nor checks what is
// freed: each pooled class's own Delete clears the object before returning it.
#include <cstddef>
#include <cstdint>
#include <vector>

template <typename T>
class CDynamicPool {
public:
    CDynamicPool() = default;
    // Objects not destroyed by then are left to process exit.
    virtual ~CDynamicPool() = default;
    CDynamicPool(const CDynamicPool&) = delete;
    CDynamicPool& operator=(const CDynamicPool&) = delete;

    void Create(uint32_t capacity) {
        m_initCapacity = capacity;
        m_all.reserve(capacity);
        m_free.reserve(capacity);
    }

    T* Alloc() {
        if (!m_free.empty()) {
            T* object = m_free.back();
            m_free.pop_back();
            return object;
        }
        T* object = new T;
        m_all.push_back(object);
        ++m_created;
        return object;
    }

    void Free(T* object) { m_free.push_back(object); }

    void Destroy() {
        for (T* object : m_all) delete object;
        m_all.clear();
        m_free.clear();
    }

    uint32_t GetCreatedCount() const { return m_created; }
    // The room Create reserved.
    uint32_t GetReservedCount() const { return m_initCapacity; }
    size_t GetFreeCount() const { return m_free.size(); }
    size_t GetObjectCount() const { return m_all.size(); }

private:
    std::vector<T*> m_all;
    std::vector<T*> m_free;
    uint32_t m_initCapacity = 0;
    uint32_t m_created = 0;
};
