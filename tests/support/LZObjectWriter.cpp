#include "tests/support/LZObjectWriter.h"

#include <cstring>
#include <memory>

#include "engine/base/LZObject.h"
#include "engine/base/XTEA.h"

namespace testsupport {

std::vector<uint8_t> WriteLZObject(std::span<const uint8_t> bytes, const uint8_t* key) {
    std::unique_ptr<CLZO> local;
    if (!CLZO::InstancePtr()) local = std::make_unique<CLZO>();
    const auto size = static_cast<uint32_t>(bytes.size());

    // "TCOZ" and the stream, padded to whole cipher blocks when enciphered.
    std::vector<uint8_t> payload(4 + CLZO::GetMaxCompressedSize(size) + 8);
    std::memcpy(payload.data(), "TCOZ", 4);
    uint32_t compressedSize = static_cast<uint32_t>(payload.size() - 4 - 8);
    if (!CLZO::Instance().Compress(bytes.data(), size, payload.data() + 4, compressedSize)) return {};
    const uint32_t encipheredSize = key ? (4 + compressedSize + 7) / 8 * 8 : 0;
    payload.resize(key ? encipheredSize : 4 + compressedSize);

    std::vector<uint8_t> block(16 + payload.size());
    std::memcpy(block.data(), "TCOZ", 4);
    SetLZObjectField(block, 4, encipheredSize);
    SetLZObjectField(block, 8, compressedSize);
    SetLZObjectField(block, 12, size);
    if (key) {
        XTEAEncipher({block.data() + 16, encipheredSize}, payload, key, encipheredSize);
    } else {
        std::memcpy(block.data() + 16, payload.data(), payload.size());
    }
    return block;
}

void SetLZObjectField(std::vector<uint8_t>& block, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) block.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLZObjectField(const std::vector<uint8_t>& block, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(block.at(offset + i)) << (8 * i);
    return value;
}

}  // namespace testsupport
