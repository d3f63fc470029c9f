/*
 * Reads and writes the flags one bit at a time, refusing and logging positions past the last flag;
 * CopyData and GetWords convert between the bytes and packet-style 32-bit words.
 */
#include "client/character/AffectFlagContainer.h"

#include "engine/base/Log.h"

void CAffectFlagContainer::Set(uint32_t position, bool isSet) {
    if (position >= kFlagCount) {
        TraceError("CAffectFlagContainer::Set(uPos=%u>%u, isSet=%d", position, kFlagCount, isSet ? 1 : 0);
        return;
    }
    // Example: position 11 uses byte 1 and mask 0x08.
    const uint8_t bit = static_cast<uint8_t>(1u << (position % 8));
    if (isSet)
        m_bytes[position / 8] |= bit;
    else
        m_bytes[position / 8] &= static_cast<uint8_t>(~bit);
}

bool CAffectFlagContainer::IsSet(uint32_t position) const {
    if (position >= kFlagCount) {
        TraceError("CAffectFlagContainer::IsSet(uPos=%u>%u", position, kFlagCount);
        return false;
    }
    return (m_bytes[position / 8] >> (position % 8)) & 1;
}

void CAffectFlagContainer::CopyData(uint32_t position, size_t, const void* bytes) {
    // Source bit i lands on flag position+i.
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    // A position near the end fills only the flags that exist, as Set does.
    for (uint32_t i = 0; i < 32 && position + i < kFlagCount; ++i) Set(position + i, (source[i / 8] >> (i % 8)) & 1);
}

void CAffectFlagContainer::GetWords(uint32_t* low, uint32_t* high) const {
    uint32_t words[2] = {};
    // Byte i goes to word i/4 at shift 8*(i%4): byte 5 becomes bits 8-15 of the high word.
    for (uint32_t i = 0; i < kFlagCount / 8; ++i) words[i / 4] |= static_cast<uint32_t>(m_bytes[i]) << (8 * (i % 4));
    *low = words[0];
    *high = words[1];
}
