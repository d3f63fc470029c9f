#pragma once
// The 64 affect flags of a character, held as 8 bytes: flag n is bit (n mod 8) of byte (n div 8).
// The network layer fills them from the two 32-bit words of a character packet.
#include <array>
#include <cstddef>
#include <cstdint>

class CAffectFlagContainer {
public:
    static constexpr uint32_t kFlagCount = 64;

    CAffectFlagContainer() { Clear(); }

    void Clear() { m_bytes.fill(0); }
    // Positions of 64 and above change nothing and are logged.
    void Set(uint32_t position, bool isSet);
    // False, with a line, for positions of 64 and above.
    bool IsSet(uint32_t position) const;
    // Sets the 32 flags from the position on from packed bytes, bit 0 of the first byte first.
    // The size is not used: four bytes are always read. Flags past 63 are left alone.
    void CopyData(uint32_t position, size_t size, const void* bytes);
    // Flags 0-31 and 32-63.
    void GetWords(uint32_t* low, uint32_t* high) const;

    bool operator==(const CAffectFlagContainer&) const = default;

private:
    std::array<uint8_t, kFlagCount / 8> m_bytes;
};
