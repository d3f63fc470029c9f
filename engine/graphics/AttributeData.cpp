/*
 * Reads the binary attribute format: a magic string, the record and mesh counts, the collision
 * records, then the height meshes, each a name, a vertex count and that many positions. The counts
 * are checked against the bytes left before any list is sized. A failure partway through empties
 * both lists and puts the radius back. While the vertices are read, the radius grows to cover each
 * one.
 */
#include "engine/graphics/AttributeData.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "platform/os/ByteReader.h"

namespace {

// Compared together with its terminating zero, so the file's first 14 bytes must be the 13 letters
// followed by a zero byte.
constexpr char kMagic[] = "AttributeData";  // read with its terminating zero
constexpr size_t kMagicLength = sizeof kMagic;
// A record without dimensions: type, name, position and rotation.
constexpr uint64_t kMinimumRecordSize = 4 + SCollisionShapeData::kNameLength + 12 + 16;
// A mesh without vertices: name and vertex count.
constexpr uint64_t kMinimumMeshSize = SHeightMesh::kNameLength + 4;
constexpr uint64_t kVertexSize = 12;

// Reads the 32-bit word and takes its bits as a float unchanged, so the value keeps whatever byte
// order ReadU32 gives.
bool ReadFloat(CByteReader& reader, float& value) {
    uint32_t bits;
    if (!reader.ReadU32(bits)) return false;
    value = std::bit_cast<float>(bits);
    return true;
}

bool ReadVector(CByteReader& reader, D3DXVECTOR3& vector) {
    return ReadFloat(reader, vector.x) && ReadFloat(reader, vector.y) && ReadFloat(reader, vector.z);
}

template <size_t N>
bool ReadName(CByteReader& reader, char (&name)[N]) {
    if (!reader.ReadBytes(name, N)) return false;
    name[N - 1] = '\0';
    return true;
}

// How many dimensions a record of the type stores.
uint32_t DimensionCount(uint32_t type) {
    switch (type) {
        case SCollisionShapeData::TYPE_PLANE:
        case SCollisionShapeData::TYPE_CYLINDER:
            return 2;
        case SCollisionShapeData::TYPE_SPHERE:
            return 1;
        case SCollisionShapeData::TYPE_BOX:
        case SCollisionShapeData::TYPE_AABB:
        case SCollisionShapeData::TYPE_OBB:
            return 3;
        default:
            return 0;
    }
}

bool ReadRecord(CByteReader& reader, SCollisionShapeData& record) {
    if (!reader.ReadU32(record.type) || !ReadName(reader, record.name) || !ReadVector(reader, record.position))
        return false;
    // Zeroed first, so the components a type does not store read as 0; a sphere keeps only x.
    record.dimensions = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    float* dimensions[3] = {&record.dimensions.x, &record.dimensions.y, &record.dimensions.z};
    for (uint32_t i = 0; i < DimensionCount(record.type); ++i)
        if (!ReadFloat(reader, *dimensions[i])) return false;
    return ReadFloat(reader, record.rotation.x) && ReadFloat(reader, record.rotation.y) &&
           ReadFloat(reader, record.rotation.z) && ReadFloat(reader, record.rotation.w);
}

}  // namespace

CAttributeData::CAttributeData(const char* fileName) : CResource(fileName) {}

CAttributeData::~CAttributeData() = default;

CResource::TType CAttributeData::Type() {
    static const TType type = StringToType("CAttributeData");
    return type;
}

bool CAttributeData::OnIsType(TType type) const { return type == Type() || CResource::OnIsType(type); }

// Returns the count after the append, which is one more than the new record's index.
size_t CAttributeData::AddCollisionData(const SCollisionShapeData& data) {
    m_collisionData.push_back(data);
    return m_collisionData.size();
}

bool CAttributeData::GetHeightDataPointer(uint32_t index, const SHeightMesh** mesh) const {
    if (index >= m_heightData.size()) return false;
    *mesh = &m_heightData[index];
    return true;
}

void CAttributeData::OnSelfDestruct() { Clear(); }

void CAttributeData::OnClear() {
    m_collisionData.clear();
    m_heightData.clear();
}

bool CAttributeData::OnIsEmpty() const { return m_collisionData.empty() && m_heightData.empty(); }

bool CAttributeData::OnLoad(uint32_t size, const void* data) {
    // Emptied before anything is checked, so a failed or empty load never leaves the previous
    // file's data behind.
    m_collisionData.clear();
    m_heightData.clear();
    if (!data || size == 0) return true;

    CByteReader reader(data, size);
    char magic[kMagicLength];
    if (!reader.ReadBytes(magic, kMagicLength) || std::memcmp(magic, kMagic, kMagicLength) != 0) {
        TraceError("CAttributeData::OnLoad: not attribute data [%s]", GetFileName());
        return false;
    }
    uint32_t recordCount = 0;
    uint32_t meshCount = 0;
    if (!reader.ReadU32(recordCount) || !reader.ReadU32(meshCount) ||
        recordCount * kMinimumRecordSize + meshCount * kMinimumMeshSize > reader.Remaining()) {
        TraceError("CAttributeData::OnLoad: %u records and %u height meshes run past the end [%s]", recordCount,
                   meshCount, GetFileName());
        return false;
    }

    // The radius is saved so that refuse can undo the growth from meshes read before the failure.
    const float radius = m_radius;
    const auto refuse = [&](const char* what, uint32_t index) {
        TraceError("CAttributeData::OnLoad: %s %u runs past the end [%s]", what, index, GetFileName());
        m_collisionData.clear();
        m_heightData.clear();
        m_radius = radius;
        return false;
    };

    m_collisionData.resize(recordCount);
    for (uint32_t i = 0; i < recordCount; ++i)
        if (!ReadRecord(reader, m_collisionData[i])) return refuse("record", i);

    m_heightData.resize(meshCount);
    for (uint32_t i = 0; i < meshCount; ++i) {
        SHeightMesh& mesh = m_heightData[i];
        uint32_t vertexCount = 0;
        if (!ReadName(reader, mesh.name) || !reader.ReadU32(vertexCount) ||
            vertexCount * kVertexSize > reader.Remaining())
            return refuse("height mesh", i);
        mesh.positions.resize(vertexCount);
        for (D3DXVECTOR3& position : mesh.positions) {
            ReadVector(reader, position);
            // Each coordinate of each vertex, z included, can raise the radius: the vertex (−120,
            // 30, 5) lifts it to at least 170.
            for (float coordinate : {position.x, position.y, position.z})
                m_radius = std::max(m_radius, std::fabs(coordinate) + 50.0f);
        }
    }
    return true;
}
