#pragma once
// Storage for the small objects a frame walks one character after another (model instances,
// their controllers, poses and little lists): blocks of one size class, a whole number of cache
// lines each, carved from 64 KB chunks, and a freed block handed out again lowest address
// first. So objects made one after another lie one after another in memory, whatever was made
// and freed before: a crowd built after other crowds were freed is as compact as the first, and
// walking it reads memory in order. Blocks above 16 KB come from the heap. Main thread only;
// chunks are kept for the process's life. Under the address sanitiser every block comes from
// the heap, so overruns are still caught.
#include <cstddef>

namespace os {

// False under the address sanitiser, where every block comes from the heap.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kBlocksPacked = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kBlocksPacked = false;
#else
inline constexpr bool kBlocksPacked = true;
#endif
#else
inline constexpr bool kBlocksPacked = true;
#endif

// At least `bytes` (0 counts as 1) on a cache-line boundary; FreePackedBlock takes the same
// byte count back.
void* AllocatePackedBlock(size_t bytes);
void FreePackedBlock(void* block, size_t bytes) noexcept;

// For standard containers whose buffers a frame reads.
template <typename T>
struct PackedAllocator {
    using value_type = T;
    static_assert(alignof(T) <= 64, "blocks are aligned to a cache line");
    PackedAllocator() = default;
    template <typename U>
    PackedAllocator(const PackedAllocator<U>& /*other*/) noexcept {}
    // Containers keep `count` below their max_size, so the product does not overflow.
    T* allocate(size_t count) { return static_cast<T*>(AllocatePackedBlock(count * sizeof(T))); }
    void deallocate(T* pointer, size_t count) noexcept { FreePackedBlock(pointer, count * sizeof(T)); }
    template <typename U>
    bool operator==(const PackedAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

}  // namespace os

// Class-level operator new and delete through the packed blocks, for a class (and what derives
// from it) whose objects a frame walks.
#define OS_PACKED_BLOCK_OPERATORS                                                      \
    static void* operator new(size_t bytes) { return os::AllocatePackedBlock(bytes); } \
    static void operator delete(void* block, size_t bytes) noexcept { os::FreePackedBlock(block, bytes); }
