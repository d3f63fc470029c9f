/*
 * Builds the bytes of an .mdatr attribute file in memory, so tests can hand a reader exact
 * layouts. Record and Mesh append encoded bytes to two separate buffers and count them. Bytes then
 * writes the 14-byte magic with its terminator, the two counts, all records and then all meshes.
 * Calls may therefore be mixed in any order, since records always come first in the output, and
 * Bytes can be taken more than once.
 */
#pragma once
// Writes ".mdatr" attribute files for tests: the header, then records and height meshes in
// the order they are added (the counts are filled in when the bytes are taken).
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/BaseCollisionInstance.h"
#include "platform/os/ByteReader.h"

namespace graphicstest {

class AttributeFileWriter {
public:
    // The dimensions a record of the type stores in the file.
    static uint32_t DimensionCount(uint32_t type) {
        // Types 0 and 3 store two floats, type 2 one, types 1, 4 and 5 three, and any other type
        // none. Dimensions beyond that count are dropped, matching the zeros the reader returns.
        if (type == 0 || type == 3) return 2;
        if (type == 2) return 1;
        if (type == 1 || type == 4 || type == 5) return 3;
        return 0;
    }

    AttributeFileWriter& Record(uint32_t type, const char* name, D3DXVECTOR3 position, D3DXVECTOR3 dimensions,
                                D3DXQUATERNION rotation) {
        U32(m_records, type);
        Name(m_records, name);
        Vector(m_records, position);
        // A record is type, 32-byte name, position, then DimensionCount floats taken from x, y and
        // z in order, then the rotation: 64 bytes plus 4 per dimension.
        const float all[3] = {dimensions.x, dimensions.y, dimensions.z};
        for (uint32_t i = 0; i < DimensionCount(type); ++i) F32(m_records, all[i]);
        F32(m_records, rotation.x);
        F32(m_records, rotation.y);
        F32(m_records, rotation.z);
        F32(m_records, rotation.w);
        ++m_recordCount;
        return *this;
    }

    AttributeFileWriter& Mesh(const char* name, const std::vector<D3DXVECTOR3>& positions) {
        Name(m_meshes, name);
        U32(m_meshes, static_cast<uint32_t>(positions.size()));
        for (const D3DXVECTOR3& position : positions) Vector(m_meshes, position);
        ++m_meshCount;
        return *this;
    }

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> bytes(kMagic, kMagic + sizeof kMagic);
        U32(bytes, m_recordCount);
        U32(bytes, m_meshCount);
        bytes.insert(bytes.end(), m_records.begin(), m_records.end());
        bytes.insert(bytes.end(), m_meshes.begin(), m_meshes.end());
        return bytes;
    }

private:
    static constexpr char kMagic[] = "AttributeData";

    static void U32(std::vector<uint8_t>& out, uint32_t value) {
        uint8_t bytes[4];
        StoreLE32(bytes, value);
        out.insert(out.end(), bytes, bytes + 4);
    }
    // Floats are written as their exact bit pattern, so a value like 0.1 reads back equal, not
    // merely close.
    static void F32(std::vector<uint8_t>& out, float value) { U32(out, std::bit_cast<uint32_t>(value)); }
    static void Vector(std::vector<uint8_t>& out, const D3DXVECTOR3& v) {
        F32(out, v.x);
        F32(out, v.y);
        F32(out, v.z);
    }
    static void Name(std::vector<uint8_t>& out, const char* name) {
        // The field starts zeroed, so a short name is padded with zeros. A name of 32 or more
        // characters is cut to 32 bytes and left without a terminator.
        char field[32] = {};
        std::memcpy(field, name, std::min<size_t>(std::strlen(name), sizeof field));
        out.insert(out.end(), field, field + sizeof field);
    }

    std::vector<uint8_t> m_records;
    std::vector<uint8_t> m_meshes;
    uint32_t m_recordCount = 0;
    uint32_t m_meshCount = 0;
};

}  // namespace graphicstest
