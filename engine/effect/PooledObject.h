#pragma once
// Raw-memory pools for tiny objects made and freed many times a second (the particles' update
// links). A class T that derives from CPooledObject<T> is created with plain `new` and freed
// with plain `delete`: its memory comes from and goes back to the free list of T's own pool,
// so nothing reaches the heap once the pool has warmed up. Each pool lives until program exit,
// when it frees every block it ever handed out; no pooled object may outlive it.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

template <typename T>
class CDynamicPoolEx {
public:
    CDynamicPoolEx() = default;
    ~CDynamicPoolEx() {
        for (void* block : m_blocks) ::operator delete(block);
    }
    CDynamicPoolEx(const CDynamicPoolEx&) = delete;
    CDynamicPoolEx& operator=(const CDynamicPoolEx&) = delete;

    // Room for one T: the last block returned, else a new one.
    void* Alloc() {
        if (!m_free.empty()) {
            void* block = m_free.back();
            m_free.pop_back();
            return block;
        }
        void* block = ::operator new(sizeof(T));
        m_blocks.push_back(block);
        return block;
    }
    void Free(void* block) {
        if (block) m_free.push_back(block);
    }

    // Blocks ever allocated, and those waiting in the free list.
    size_t GetCreatedCount() const { return m_blocks.size(); }
    size_t GetFreeCount() const { return m_free.size(); }

private:
    std::vector<void*> m_blocks;
    std::vector<void*> m_free;
};

template <typename T>
class CPooledObject {
public:
    // Only T's own size is pooled (a class derived from T would get the heap both ways).
    static void* operator new(size_t size) { return size == sizeof(T) ? GetPool().Alloc() : ::operator new(size); }
    // A virtual destructor reaches this through the dynamic type with its size, so deleting
    // through a base pointer returns the block to the right pool.
    static void operator delete(void* block, size_t size) {
        if (size == sizeof(T))
            GetPool().Free(block);
        else
            ::operator delete(block);
    }

    static CDynamicPoolEx<T>& GetPool() {
        static CDynamicPoolEx<T> pool;
        return pool;
    }
};
