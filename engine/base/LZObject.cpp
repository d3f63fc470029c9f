/*
 * Decodes "TCOZ" blocks into per-object output buffers and compresses data with LZO1X-999.
 * TakeBlock checks the header against the block length and the real-size bound, then takes an
 * output buffer. Decompress checks the fit again now that the key is known, deciphers into a
 * scratch buffer when needed, and decodes into the output buffer, accepting only the exact real
 * size. Output buffers under 64 KiB come from a process-wide free list of 64 KiB blocks, and Clear
 * gives them back to it. CLZO owns the library start-up and the compressor's work memory, and
 * DecodeLZObjectBlock checks a block without logging before handing it to the same decode path.
 */
#include "engine/base/LZObject.h"

#include <lzo/lzo1x.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/XTEA.h"
#include "platform/os/ByteReader.h"

// The constructor allocates kWorkMemorySize bytes and hands them to lzo1x_999_compress, so a
// header constant that differs from the library's need stops the build here.
static_assert(CLZO::kWorkMemorySize == LZO1X_999_MEM_COMPRESS, "the work memory is what LZO1X-999 needs");

namespace {

constexpr char kFourCC[4] = {'T', 'C', 'O', 'Z'};
// The enciphered area starts 4 bytes before the plain stream's offset of 20, so its first 4
// deciphered bytes are the fourcc, which serves as the key test.
constexpr uint32_t kCipherOffset = 16;
// Deciphered areas smaller than this use a stack array in Decompress; areas of this size and
// larger use the heap.
constexpr uint32_t kStackCipherSize = 8192;

// Output buffers below this size are 64 KiB blocks of the shared pool.
constexpr uint32_t kPoolBlockSize = 65536;

// The free blocks; they are freed at exit. Buffers given back after that are freed at once.
bool g_poolGone = false;

// A function-local static owns the free list. Its destructor runs at exit, frees the pooled blocks
// and raises g_poolGone, so TakeBuffer and GiveBuffer stop touching the destroyed vector.
struct BufferPool {
    std::vector<uint8_t*> free;
    ~BufferPool() {
        for (uint8_t* block : free) delete[] block;
        g_poolGone = true;
    }
};

std::vector<uint8_t*>& FreeBlocks() {
    static BufferPool pool;
    return pool.free;
}

// Sizes of 64 KiB and up get an exact allocation. Smaller sizes get a whole 64 KiB block, reused
// from the free list when one is there, so a 100-byte request still holds 65536 bytes. Returns
// null when allocation fails.
uint8_t* TakeBuffer(uint32_t size) {
    if (size >= kPoolBlockSize) return new (std::nothrow) uint8_t[size];
    if (!g_poolGone && !FreeBlocks().empty()) {
        uint8_t* block = FreeBlocks().back();
        FreeBlocks().pop_back();
        return block;
    }
    return new (std::nothrow) uint8_t[kPoolBlockSize];
}

// The size must be the one passed to TakeBuffer, because only the size decides whether the buffer
// is a pool block or an exact allocation.
void GiveBuffer(uint8_t* buffer, uint32_t size) {
    if (size < kPoolBlockSize && !g_poolGone) {
        FreeBlocks().push_back(buffer);
    } else {
        delete[] buffer;
    }
}

// The sizes as stored in the header, in order, at offsets 4, 8 and 12.
struct Header {
    uint32_t encipheredSize;
    uint32_t compressedSize;
    uint32_t realSize;
};

// A block of at least the header's length that starts with the fourcc.
bool ReadHeader(const uint8_t* block, uint32_t length, Header& header) {
    // Null, short and wrong-fourcc blocks are refused before any field is read.
    if (!block || length < LZObject::kHeaderSize || std::memcmp(block, kFourCC, sizeof(kFourCC)) != 0) return false;
    header = {LoadLE32(block + 4), LoadLE32(block + 8), LoadLE32(block + 12)};
    return true;
}

// Whether the stream the header names lies inside a block of this length (length >= 20);
// every comparison is unsigned and none can wrap.
bool StreamFitsBlock(const Header& header, uint32_t length) {
    // A zero compressed size or an oversized real size is refused for both layouts.
    if (header.compressedSize == 0 || header.realSize > LZObject::kMaxSize) return false;
    // Plain layout: the stream starts at offset 20, and length is at least 20, so the subtraction
    // cannot wrap.
    if (header.encipheredSize == 0) return length - LZObject::kHeaderSize >= header.compressedSize;
    // Enciphered layout: a whole number of 8-byte blocks from offset 16, at least 4 bytes so that
    // removing the fourcc cannot wrap, with the stream fitting after the fourcc. Example: length
    // 40 allows enciphered 24, which allows compressed up to 20.
    return header.encipheredSize % 8 == 0 && header.encipheredSize >= 4 &&
           length - kCipherOffset >= header.encipheredSize && header.encipheredSize - 4 >= header.compressedSize;
}

bool FitsBlock(const Header& header, uint32_t length, bool hasKey) {
    return StreamFitsBlock(header, length) && (header.encipheredSize == 0 || hasKey);
}

// Whether the compressed bytes can give the real size: no LZO1X instruction gives more than
// 255 bytes per byte it takes (a long match: opcode, 255 per zero byte, last length byte, two
// offset bytes), so a header that asks for more is refused before its buffer is allocated.
bool RealSizeIsReachable(const Header& header) {
    // The product is widened to 64 bits so a compressed size near 2^32 cannot overflow. A
    // compressed size of 4 allows a real size of up to 1020.
    return header.realSize <= uint64_t{header.compressedSize} * LZObject::kMaxExpansion;
}

}  // namespace

// Gives the buffer back with the size it was taken at, then resets every field so Decompress
// refuses until a new block is taken.
void LZObject::Clear() {
    if (m_buffer) GiveBuffer(m_buffer, m_bufferSize);
    m_buffer = nullptr;
    m_bufferSize = 0;
    m_block = nullptr;
    m_blockLength = 0;
    m_encipheredSize = 0;
    m_compressedSize = 0;
    m_realSize = 0;
}

// Clear runs first, so the old buffer is returned before the new one is taken. Clear also forgets
// the block, which is why TakeBlock records the block only after this call.
bool LZObject::AllocBuffer(uint32_t size) {
    Clear();
    m_buffer = TakeBuffer(size);
    if (!m_buffer) {
        TraceError("LZObject::AllocBuffer: out of memory [%u]", size);
        return false;
    }
    m_bufferSize = size;
    return true;
}

bool LZObject::BeginDecompress(const void* block, uint32_t length) {
    if (!TakeBlock(block, length)) return false;
    // Only the real size is cleared; in a pooled block, the bytes past it keep whatever the
    // previous user left.
    std::memset(m_buffer, 0, m_realSize);
    return true;
}

bool LZObject::DecompressBlock(const void* block, uint32_t length, const uint8_t* key) {
    if (!TakeBlock(block, length)) return false;
    if (Decompress(key)) return true;
    // Leaves the same state BeginDecompress would, so a partial decode is never exposed.
    std::memset(m_buffer, 0, m_realSize);
    return false;
}

bool LZObject::TakeBlock(const void* block, uint32_t length) {
    Clear();
    const auto* bytes = static_cast<const uint8_t*>(block);
    Header header;
    if (!ReadHeader(bytes, length, header)) {
        TraceError("LZObject: not a valid data");
        return false;
    }
    // A real or enciphered size above 256 MiB is refused here without a log line.
    if (header.realSize > kMaxSize || header.encipheredSize > kMaxSize) return false;
    if (!StreamFitsBlock(header, length)) {
        TraceError("LZObject: the stream does not fit the block [length %u, enciphered %u, compressed %u]", length,
                   header.encipheredSize, header.compressedSize);
        return false;
    }
    if (!RealSizeIsReachable(header)) {
        TraceError("LZObject: %u compressed bytes cannot give %u bytes", header.compressedSize, header.realSize);
        return false;
    }
    // The decoder writes every byte of the buffer or fails, so it is not cleared first.
    if (!AllocBuffer(header.realSize)) return false;
    // Recorded after AllocBuffer, because its Clear would otherwise erase these fields.
    m_block = bytes;
    m_blockLength = length;
    m_encipheredSize = header.encipheredSize;
    m_compressedSize = header.compressedSize;
    m_realSize = header.realSize;
    return true;
}

bool LZObject::Decompress(const uint8_t* key) {
    // Without a successful TakeBlock there is nothing to decode.
    if (!m_block) return false;
    // Checked again now that the key is known; an enciphered block with a null key is refused
    // here.
    if (!FitsBlock({m_encipheredSize, m_compressedSize, m_realSize}, m_blockLength, key != nullptr)) {
        TraceError("LZObject: the stream does not fit the block [length %u, enciphered %u, compressed %u, key %s]",
                   m_blockLength, m_encipheredSize, m_compressedSize, key ? "given" : "none");
        return false;
    }
    // On entry, the room in the buffer; on return, the bytes the decoder wrote.
    lzo_uint decodedLength = m_realSize;
    if (m_encipheredSize == 0) {
        const int result =
            lzo1x_decompress_safe(m_block + kHeaderSize, m_compressedSize, m_buffer, &decodedLength, nullptr);
        if (result != LZO_E_OK) {
            TraceError("LZObject: Decompress failed : ret %d, CompressedSize %d", result,
                       static_cast<int>(m_compressedSize));
            return false;
        }
    } else {
        // Scratch room for the deciphered bytes, which the decoder then reads instead of the
        // block.
        uint8_t stackBuffer[kStackCipherSize];
        std::unique_ptr<uint8_t[]> heapBuffer;
        uint8_t* plain = stackBuffer;
        if (m_encipheredSize >= kStackCipherSize) {
            heapBuffer.reset(new (std::nothrow) uint8_t[m_encipheredSize]);
            if (!heapBuffer) {
                TraceError("LZObject: out of memory [%u]", m_encipheredSize);
                return false;
            }
            plain = heapBuffer.get();
        }
        XTEADecipher({plain, m_encipheredSize}, {m_block + kCipherOffset, m_encipheredSize}, key, m_encipheredSize);
        // A wrong key deciphers the leading fourcc into other bytes, so it is caught before the
        // decoder reads the stream.
        if (std::memcmp(plain, kFourCC, sizeof(kFourCC)) != 0) {
            TraceError("LZObject: key incorrect");
            return false;
        }
        const int result = lzo1x_decompress_safe(plain + 4, m_compressedSize, m_buffer, &decodedLength, nullptr);
        if (result != LZO_E_OK) {
            TraceError("LZObject: Decompress failed(decrypt) ret %d", result);
            return false;
        }
    }
    // A shorter stream would leave the buffer's tail unwritten. Only an exact match counts as
    // success, which is what lets callers skip clearing the buffer.
    if (decodedLength != m_realSize) {
        TraceError("LZObject: Size differs");
        return false;
    }
    return true;
}

// On either failure the constructor still returns; m_workMemory stays null, and Compress then
// refuses every call.
CLZO::CLZO() {
    if (lzo_init() != LZO_E_OK) {
        TraceError("LZO: cannot initialize");
        return;
    }
    m_workMemory = std::malloc(kWorkMemorySize);
    if (!m_workMemory) TraceError("LZO: cannot alloc memory");
}

CLZO::~CLZO() { std::free(m_workMemory); }

// Widened to 64 bits so a size near 2^32 cannot overflow. For 1024 input bytes the bound is 1024 +
// 64 + 67 = 1155.
uint64_t CLZO::GetMaxCompressedSize(uint32_t size) { return uint64_t{size} + size / 16 + 64 + 3; }

bool CLZO::Compress(const void* source, uint32_t size, void* destination, uint32_t& destinationSize) {
    if (!m_workMemory) {
        TraceError("CLZO::Compress: no work memory");
        return false;
    }
    if (destinationSize < GetMaxCompressedSize(size)) {
        TraceError("CLZO::Compress: output room too small [%u for %u bytes]", destinationSize, size);
        return false;
    }
    lzo_uint written = destinationSize;
    const int result = lzo1x_999_compress(static_cast<const uint8_t*>(source), size, static_cast<uint8_t*>(destination),
                                          &written, m_workMemory);
    if (result != LZO_E_OK) {
        TraceError("CLZO::Compress: LZO error %d", result);
        return false;
    }
    destinationSize = static_cast<uint32_t>(written);
    return true;
}

bool CLZO::DecompressRaw(const void* source, uint32_t size, void* destination, uint32_t& destinationSize) {
    // destinationSize is written back even when decoding fails, holding whatever count the decoder
    // left.
    lzo_uint written = destinationSize;
    const int result = lzo1x_decompress_safe(static_cast<const uint8_t*>(source), size,
                                             static_cast<uint8_t*>(destination), &written, nullptr);
    destinationSize = static_cast<uint32_t>(written);
    return result == LZO_E_OK;
}

// The object logs its own errors. With a null key, an enciphered block is refused when Decompress
// checks the fit again.
bool CLZO::Decompress(LZObject& object, const void* block, uint32_t length, const uint8_t* key) {
    return object.DecompressBlock(block, length, key);
}

bool DecodeLZObjectBlock(LZObject& object, const void* block, uint32_t length, const uint8_t* key) {
    Header header;
    // The same header checks TakeBlock makes, plus the key check, run here without log lines and
    // before any buffer is taken; CLZO::Decompress then repeats them.
    if (!ReadHeader(static_cast<const uint8_t*>(block), length, header)) return false;
    if (!FitsBlock(header, length, key != nullptr) || !RealSizeIsReachable(header)) return false;
    return CLZO::Decompress(object, block, length, key);
}
