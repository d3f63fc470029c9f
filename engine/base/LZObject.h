#pragma once
// LZO objects: one LZO1X stream behind a 20-byte "TCOZ" header, optionally enciphered with the
// program's XTEA. Header (unsigned 32-bit little-endian): fourcc "TCOZ", enciphered size
// (0 = plain), compressed size, real size. Plain: 4 skipped bytes, then the stream from offset
// 20. Enciphered: from offset 16, enciphered-size bytes that decipher to "TCOZ", the stream and
// filler. Every decode is checked against the length of the block it reads.
#include <cstdint>

#include "engine/base/Singleton.h"

// One object being decoded, with its output buffer. Output buffers below 64 KiB come from a
// pool of 64 KiB blocks that every object shares (main thread only).
class LZObject {
public:
    static constexpr uint32_t kHeaderSize = 20;
    static constexpr uint32_t kMaxSize = 0x10000000;  // 256 MiB, for real and enciphered sizes
    // The most bytes one compressed byte can give; a larger real size is refused.
    static constexpr uint32_t kMaxExpansion = 255;

    LZObject() = default;
    ~LZObject() { Clear(); }
    LZObject(const LZObject&) = delete;
    LZObject& operator=(const LZObject&) = delete;

    // Gives the buffer back to the pool and forgets the block.
    void Clear();
    // A fresh buffer of size bytes (not cleared), for decoders that write it themselves.
    bool AllocBuffer(uint32_t size);
    // Reads the header of the block and takes a buffer of the real size (not cleared: a
    // successful Decompress fills it). Refused, with a line, when the stream does not lie inside
    // the block or its compressed size cannot give the real size. The block must stay alive
    // until Decompress returns.
    bool BeginDecompress(const void* block, uint32_t length);
    // Deciphers (key: 16 bytes, or null for a plain block) and decompresses into the buffer.
    bool Decompress(const uint8_t* key);
    // BeginDecompress and Decompress in one, without clearing the buffer first: a decompress
    // that succeeds has written every byte of it. When Decompress fails the buffer is cleared
    // then, so the object is left as the two steps would leave it.
    bool DecompressBlock(const void* block, uint32_t length, const uint8_t* key);

    // The real size named by the header (0 without one).
    uint32_t GetSize() const { return m_realSize; }
    uint8_t* GetBuffer() { return m_buffer; }
    const uint8_t* GetBuffer() const { return m_buffer; }
    // The size the buffer was asked for.
    uint32_t GetBufferSize() const { return m_bufferSize; }

private:
    // BeginDecompress without clearing the buffer.
    bool TakeBlock(const void* block, uint32_t length);

    uint8_t* m_buffer = nullptr;
    uint32_t m_bufferSize = 0;
    const uint8_t* m_block = nullptr;
    uint32_t m_blockLength = 0;
    uint32_t m_encipheredSize = 0;
    uint32_t m_compressedSize = 0;
    uint32_t m_realSize = 0;
};

// Holds the LZO library's start-up and the work memory that LZO1X-999 compression needs.
class CLZO : public CSingleton<CLZO> {
public:
    static constexpr uint32_t kWorkMemorySize = 0x70000;

    // Never fails; without the library or the memory, Compress answers false.
    CLZO();
    ~CLZO() override;

    void* GetWorkMemory() const { return m_workMemory; }

    // The largest LZO1X output for size input bytes.
    static uint64_t GetMaxCompressedSize(uint32_t size);
    // LZO1X-999 of size bytes. destinationSize: in, the room at destination, which must be at
    // least GetMaxCompressedSize(size); out, the bytes written.
    bool Compress(const void* source, uint32_t size, void* destination, uint32_t& destinationSize);

    // A bare LZO1X stream of size bytes, decoded with every read and write checked.
    // destinationSize: in, the room at destination; out, the bytes written. False (nothing
    // logged) when the stream is damaged, needs more room or leaves input over.
    static bool DecompressRaw(const void* source, uint32_t size, void* destination, uint32_t& destinationSize);

    // BeginDecompress and Decompress of the object, with the same checks as DecodeLZObjectBlock.
    static bool Decompress(LZObject& object, const void* block, uint32_t length, const uint8_t* key);

private:
    void* m_workMemory = nullptr;
};

// The decode for pack data: a block that does not fit its length, a real size its compressed
// size cannot give, or an enciphered block without a key, is refused without a log line before
// anything is allocated.
bool DecodeLZObjectBlock(LZObject& object, const void* block, uint32_t length, const uint8_t* key);
