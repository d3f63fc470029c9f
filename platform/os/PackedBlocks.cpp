/*
 * Serves blocks of up to 16 KB from 256 size classes, each a multiple of 64 bytes, and larger
 * requests, or all requests under the sanitiser, from the aligned heap. A class keeps its chunks
 * sorted by address, with a free bit per block and an index below which every chunk is full.
 * Allocate takes the lowest free block of the lowest chunk that has one, and Free finds the owning
 * chunk by binary search on the block's address.
 */
#include "platform/os/PackedBlocks.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>
#include <vector>

namespace os {
namespace {

constexpr size_t kLineBytes = 64;
constexpr size_t kLargestBlock = 16 * 1024;
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kClassCount = kLargestBlock / kLineBytes;
constexpr std::align_val_t kAlignment{kLineBytes};

// The blocks of one size: chunks in address order, a bit per block set while it is free.
class CSizeClass {
public:
    explicit CSizeClass(size_t blockBytes) : m_blockBytes(blockBytes), m_blocksPerChunk(kChunkBytes / blockBytes) {}

    void* Allocate() {
        while (m_firstWithFree < m_chunks.size() && m_chunks[m_firstWithFree].freeCount == 0) ++m_firstWithFree;
        if (m_firstWithFree == m_chunks.size()) AddChunk();
        SChunk& chunk = m_chunks[m_firstWithFree];
        // The chunk has at least one free bit, so the scan ends; the lowest set bit is the lowest
        // free address, and x &= x - 1 clears it.
        for (size_t word = 0;; ++word) {
            if (chunk.freeBits[word] == 0) continue;
            const size_t bit = static_cast<size_t>(std::countr_zero(chunk.freeBits[word]));
            chunk.freeBits[word] &= chunk.freeBits[word] - 1;
            --chunk.freeCount;
            return chunk.base + (word * 64 + bit) * m_blockBytes;
        }
    }

    void Free(void* block) {
        char* const address = static_cast<char*>(block);
        // The last chunk starting at or before the block.
        const auto after = std::upper_bound(m_chunks.begin(), m_chunks.end(), address,
                                            [](const char* a, const SChunk& chunk) { return a < chunk.base; });
        const size_t index = static_cast<size_t>(after - m_chunks.begin()) - 1;
        SChunk& chunk = m_chunks[index];
        const size_t slot = static_cast<size_t>(address - chunk.base) / m_blockBytes;
        chunk.freeBits[slot / 64] |= uint64_t{1} << (slot % 64);
        ++chunk.freeCount;
        m_firstWithFree = std::min(m_firstWithFree, index);
    }

private:
    struct SChunk {
        char* base = nullptr;
        size_t freeCount = 0;
        std::vector<uint64_t> freeBits;
    };

    void AddChunk() {
        SChunk chunk;
        chunk.base = static_cast<char*>(::operator new(m_blocksPerChunk* m_blockBytes, kAlignment));
        chunk.freeCount = m_blocksPerChunk;
        chunk.freeBits.assign((m_blocksPerChunk + 63) / 64, ~uint64_t{0});
        // Bits past the last block stay clear: 192-byte blocks give 341 per chunk, six words, and
        // a last word with 21 set bits.
        if (m_blocksPerChunk % 64 != 0) chunk.freeBits.back() = (uint64_t{1} << (m_blocksPerChunk % 64)) - 1;
        const auto place = std::upper_bound(m_chunks.begin(), m_chunks.end(), chunk.base,
                                            [](const char* a, const SChunk& other) { return a < other.base; });
        const size_t index = static_cast<size_t>(place - m_chunks.begin());
        m_chunks.insert(place, std::move(chunk));
        // A chunk is added only when every other one is full.
        m_firstWithFree = index;
    }

    size_t m_blockBytes;
    size_t m_blocksPerChunk;
    std::vector<SChunk> m_chunks;
    size_t m_firstWithFree = 0;
};

// Never destroyed: objects freed by static destructors at exit still find their class.
CSizeClass& SizeClass(size_t index) {
    static CSizeClass** classes = new CSizeClass*[kClassCount]();
    if (!classes[index]) classes[index] = new CSizeClass((index + 1) * kLineBytes);
    return *classes[index];
}

// 1 to 64 bytes go to class 0 (64-byte blocks), 65 to 128 to class 1 (128-byte blocks), and 0
// bytes to class 0.
size_t ClassIndex(size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kLineBytes; }

}  // namespace

void* AllocatePackedBlock(size_t bytes) {
    if (!kBlocksPacked || bytes > kLargestBlock) return ::operator new(std::max<size_t>(bytes, 1), kAlignment);
    return SizeClass(ClassIndex(bytes)).Allocate();
}

void FreePackedBlock(void* block, size_t bytes) noexcept {
    if (!block) return;
    // The byte count must match the allocation, so the block goes back to the class or heap it
    // came from.
    if (!kBlocksPacked || bytes > kLargestBlock) {
        ::operator delete(block, kAlignment);
        return;
    }
    SizeClass(ClassIndex(bytes)).Free(block);
}

}  // namespace os
