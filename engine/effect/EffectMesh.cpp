/*
 * Loads an effect mesh file into pooled per-mesh records. An 11-byte header names one of two
 * formats, and mesh and frame counts follow. Each mesh then has a name, a texture file name, and
 * per frame the positions, two index arrays and texture coordinates, expanded into one vertex per
 * index. In the first format the three array counts are read once per mesh and shared by its
 * frames; in the second, each frame carries a visibility byte and its own counts. After each mesh
 * is read, its images are fetched from the resource manager, either a single file or each line of
 * a list file.
 */
#include "engine/effect/EffectMesh.h"

#include <cstring>

#include "engine/base/FilePath.h"
#include "engine/base/Log.h"
#include "engine/base/MappedFile.h"
#include "engine/base/MemoryTextFileLoader.h"
#include "engine/base/ResourceManager.h"
#include "engine/base/VaskPackManager.h"
#include "engine/graphics/GraphicImage.h"
#include "platform/os/ByteReader.h"

CDynamicPool<CEffectMesh::SEffectMeshData> CEffectMesh::ms_meshDataPool;
// Counts pool destructions, so a mesh can tell whether its records still belong to the live pool.
uint32_t CEffectMesh::ms_poolGeneration = 0;

namespace {

// Both header strings are ten characters, so with their terminating zero they fill the 11 bytes
// read.
constexpr size_t kHeaderLength = 11;
constexpr char kVersion1Header[] = "EffectData";
constexpr char kVersion2Header[] = "MDEData002";

// A position is three 4-byte floats, a texture coordinate two, and an index one 4-byte value.
constexpr size_t kPositionBytes = 12;
constexpr size_t kCoordinateBytes = 8;
constexpr size_t kIndexBytes = 4;

// The text of a fixed field up to its first zero (the whole field when it has none).
std::string FixedText(const uint8_t* bytes, size_t length) {
    const void* end = std::memchr(bytes, 0, length);
    return std::string(reinterpret_cast<const char*>(bytes),
                       end ? static_cast<const uint8_t*>(end) - bytes : static_cast<ptrdiff_t>(length));
}

// Reads one frame's four arrays for counts V, I and T and expands them into the frame's drawing
// vertices. False when an array runs past the end or an index is outside its array.
bool ReadFrameArrays(CByteReader& reader, int32_t v, int32_t i, int32_t t, CEffectMesh::SEffectMeshFrame& frame) {
    // Negative counts from the file are rejected before the casts, which would turn them into huge
    // sizes.
    if (v < 0 || i < 0 || t < 0) return false;
    const size_t vertexCount = static_cast<size_t>(v);
    const size_t indexCount = static_cast<size_t>(i);
    const size_t coordinateCount = static_cast<size_t>(t);
    // Each count is below 2^31, so these products cannot overflow a 64-bit size.
    const size_t needed =
        vertexCount * kPositionBytes + indexCount * kIndexBytes * 2 + coordinateCount * kCoordinateBytes;
    if (reader.Remaining() < needed) return false;
    const uint8_t* start = reader.Current();
    const uint8_t* positions = start;
    const uint8_t* vertexIndices = positions + vertexCount * kPositionBytes;
    const uint8_t* coordinates = vertexIndices + indexCount * kIndexBytes;
    const uint8_t* coordinateIndices = coordinates + coordinateCount * kCoordinateBytes;

    // There is one drawing vertex per index, not per position. Vertex n copies the position at
    // vertex index n and the coordinate at coordinate index n, so shared positions are duplicated.
    frame.vertices.resize(indexCount);
    for (size_t n = 0; n < indexCount; ++n) {
        const uint32_t vertexIndex = LoadLE32(vertexIndices + n * kIndexBytes);
        const uint32_t coordinateIndex = LoadLE32(coordinateIndices + n * kIndexBytes);
        // Each index is checked against its own array before anything is read, so every read stays
        // inside the bytes counted in `needed`. A failure here leaves the frame partly filled, and
        // OnLoad then clears the whole mesh.
        if (vertexIndex >= vertexCount || coordinateIndex >= coordinateCount) return false;
        CByteReader position(positions + vertexIndex * kPositionBytes, kPositionBytes);
        CByteReader coordinate(coordinates + coordinateIndex * kCoordinateBytes, kCoordinateBytes);
        SPTVertex& out = frame.vertices[n];
        position.ReadF32(out.position.x);
        position.ReadF32(out.position.y);
        position.ReadF32(out.position.z);
        coordinate.ReadF32(out.texCoord.x);
        coordinate.ReadF32(out.texCoord.y);
        out.texCoord.y = -out.texCoord.y;
    }
    frame.vertexCount = v;
    frame.indexCount = i;
    frame.textureCoordinateCount = t;
    // The reader moves past the frame only after every index has been accepted.
    reader.Skip(needed);
    return true;
}

}  // namespace

CEffectMesh::SEffectMeshData* CEffectMesh::SEffectMeshData::New() { return ms_meshDataPool.Alloc(); }

// The strings, frames and texture pointers are emptied before Free, so the pooled record holds
// none of them.
void CEffectMesh::SEffectMeshData::Delete(SEffectMeshData* data) {
    if (!data) return;
    data->name.clear();
    data->textureFileName.clear();
    data->frames.clear();
    data->textures.clear();
    ms_meshDataPool.Free(data);
}

void CEffectMesh::SEffectMeshData::DestroySystem() {
    // Every pooled record goes away here, including those still listed by loaded meshes.
    ms_meshDataPool.Destroy();
    // Meshes still loaded now hold records that are gone: they drop them without returning.
    ++ms_poolGeneration;
}

uint32_t CEffectMesh::SEffectMeshData::GetPoolCreatedCount() { return ms_meshDataPool.GetCreatedCount(); }

CEffectMesh::CEffectMesh(const char* fileName) : CResource(fileName) {}

// Clearing in the destructor returns the records, unless the pool was destroyed since the load.
CEffectMesh::~CEffectMesh() { OnClear(); }

CResource::TType CEffectMesh::Type() {
    static const TType type = StringToType("CEffectMesh");
    return type;
}

bool CEffectMesh::OnIsType(TType type) const { return type == Type() || CResource::OnIsType(type); }

const CEffectMesh::SEffectMeshData* CEffectMesh::GetMeshDataPointer(uint32_t index) const {
    return index < m_meshes.size() ? m_meshes[index] : nullptr;
}

const std::vector<CGraphicImage*>* CEffectMesh::GetTextureVectorPointer(uint32_t index) const {
    return index < m_meshes.size() ? &m_meshes[index]->textures : nullptr;
}

void CEffectMesh::OnClear() {
    // Records go back only when the mesh was loaded under the current pool generation. Otherwise
    // the pointers are just dropped, since their pool is gone.
    if (m_poolGeneration == ms_poolGeneration) {
        for (SEffectMeshData* mesh : m_meshes) SEffectMeshData::Delete(mesh);
    }
    m_meshes.clear();
    m_meshCount = 0;
    m_frameCount = 0;
    m_loaded = false;
}

bool CEffectMesh::OnLoad(uint32_t size, const void* data) {
    // Clearing first makes a reload start empty, and a failed load leaves the mesh with nothing.
    OnClear();
    CByteReader reader(data, size);
    uint8_t header[kHeaderLength];
    if (!reader.ReadBytes(header, sizeof header)) {
        TraceError("CEffectMesh::OnLoad: no header [%s]", GetFileName());
        return false;
    }
    const std::string version = FixedText(header, sizeof header);
    const bool version2 = version == kVersion2Header;
    if (!version2 && version != kVersion1Header) {
        TraceError("CEffectMesh::OnLoad: not an effect mesh [%s]", GetFileName());
        return false;
    }

    int32_t meshCount = 0;
    int32_t frameCount = 0;
    // The mesh count is bounded by kMaxMeshCount. The frame count has no upper bound, but the
    // frame loop stops at the first frame that is missing.
    if (!reader.ReadI32(meshCount) || !reader.ReadI32(frameCount) || meshCount < 0 || meshCount > kMaxMeshCount ||
        frameCount < 0) {
        TraceError("CEffectMesh::OnLoad: bad mesh or frame count [%s]", GetFileName());
        return false;
    }

    // The generation is stamped before the first record is taken, so the OnClear on any failure
    // below returns these records to the pool.
    m_poolGeneration = ms_poolGeneration;
    for (int32_t m = 0; m < meshCount; ++m) {
        SEffectMeshData* mesh = SEffectMeshData::New();
        // The record is listed before it is filled, so a failure part-way is still returned by
        // OnClear.
        m_meshes.push_back(mesh);
        uint8_t name[kNameLength];
        uint8_t textureName[kTextureNameLength];
        bool ok = reader.ReadBytes(name, sizeof name) && reader.ReadBytes(textureName, sizeof textureName);
        int32_t v = 0;
        int32_t i = 0;
        int32_t t = 0;
        // In the first format the counts are read once per mesh and reused by every frame.
        if (ok && !version2) ok = reader.ReadI32(v) && reader.ReadI32(i) && reader.ReadI32(t);
        // Every frame takes at least its value from the file, so a count past the end stops at
        // the first frame that is not there.
        for (int32_t f = 0; ok && f < frameCount; ++f) {
            SEffectMeshFrame& frame = mesh->frames.emplace_back();
            if (version2) ok = reader.ReadU8(frame.visibility);
            ok = ok && reader.ReadF32(frame.frameValue);
            if (version2) ok = ok && reader.ReadI32(v) && reader.ReadI32(i) && reader.ReadI32(t);
            ok = ok && ReadFrameArrays(reader, v, i, t, frame);
        }
        if (!ok) {
            TraceError("CEffectMesh::OnLoad: mesh %d runs past the end or has a bad count or index [%s]", m,
                       GetFileName());
            OnClear();
            return false;
        }
        // The names are stored, and the textures fetched, only once all frames of the mesh have
        // been read.
        mesh->name = FixedText(name, sizeof name);
        mesh->textureFileName = FixedText(textureName, sizeof textureName);
        LoadTextures(*mesh);
    }
    m_meshCount = meshCount;
    m_frameCount = frameCount;
    m_loaded = true;
    return true;
}

// Every image name adds one slot, null when the resource is missing or is not an image, so a
// failed image keeps its place. With no resource manager, the mesh gets no textures.
void CEffectMesh::LoadTextures(SEffectMeshData& mesh) {
    CResourceManager* manager = CResourceManager::InstancePtr();
    if (!manager) return;
    auto append = [&](const std::string& fileName) {
        CResource* resource = manager->GetResourcePointer(fileName.c_str());
        if (resource && !resource->IsType(CGraphicImage::Type())) {
            TraceError("CEffectMesh::LoadTextures: not an image [%s]", fileName.c_str());
            resource = nullptr;
        }
        mesh.textures.push_back(static_cast<CGraphicImage*>(resource));
    };

    std::string extension;
    GetFileExtension(mesh.textureFileName, extension);
    ToLowerString(extension);
    // The extension is lowered first, so any capitalisation of the list extension is treated as a
    // list file.
    if (extension != "ifl") {
        append(mesh.textureFileName);
        return;
    }

    CVaskPackManager* packs = CVaskPackManager::InstancePtr();
    CMappedFile file;
    const void* bytes = nullptr;
    // When the pack manager is missing or the list file cannot be read, the mesh keeps no
    // textures.
    if (!packs || !packs->Get(file, mesh.textureFileName, &bytes)) return;
    CMemoryTextFileLoader lines;
    lines.Bind(file.Size(), bytes);
    std::string folder;
    GetFileFolder(mesh.textureFileName, folder);
    for (size_t n = 0; n < lines.GetLineCount(); ++n) {
        const std::string& line = lines.GetLineString(n);
        // Empty lines are skipped. Each other line is joined to the list file's folder to make the
        // image name.
        if (!line.empty()) append(folder + line);
    }
}
