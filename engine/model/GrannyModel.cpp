/*
 * Builds a drawable model from a runtime model in three steps that must run in order. LoadMeshes
 * creates the meshes, gives each its vertex and index base, and scans their vertex members into
 * format bits. Only after that can LoadVertices and LoadIndices size and fill the static vertex
 * buffer and the 16-bit index buffer, because the stride depends on those bits. Rigid and
 * deforming meshes count from separate vertex bases, while indices run on across every mesh. The
 * written bytes are kept, so CreateDeviceObjects can refill the buffers after
 * DestroyDeviceObjects; Destroy returns everything to the empty state a new build starts from.
 */
#include "engine/model/GrannyModel.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "engine/base/Log.h"

namespace {

// The FVF bit a vertex member of the given name stands for; 0 for other names.
uint32_t FormatBitOfMember(std::string_view name) {
    if (name == "Position") return CGrannyModel::kFormatPosition;
    if (name == "Normal") return CGrannyModel::kFormatNormal;
    if (name == "TextureCoordinates0") return CGrannyModel::kFormatTextureCoordinates0;
    if (name == "TextureCoordinates1") return CGrannyModel::kFormatTextureCoordinates1;
    return 0;
}

// Maps the pair to one of the four list slots; for example, deforming with material type 1 gives 1
// x 2 + 1 = 3, and rigid with type 0 gives 0.
int32_t ListIndex(bool deforming, int32_t materialType) { return (deforming ? 1 : 0) * 2 + materialType; }

// Held as 64-bit so the sums checked against it cannot themselves overflow before the comparison.
constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

}  // namespace

CGrannyModel::CGrannyModel() = default;

CGrannyModel::~CGrannyModel() { Destroy(); }

bool CGrannyModel::CreateFromGrannyModelPointer(const gr::Model* model) {
    // Clearing first lets a model be rebuilt onto another runtime model without leaking its
    // earlier meshes, nodes or buffers.
    Destroy();
    m_pgrnModel = model;
    if (!LoadMeshes() || !LoadVertices() || !LoadIndices()) return false;
    // Only a build where every step succeeded takes the reference; a failed build returns without
    // one.
    AddReference();
    return true;
}

bool CGrannyModel::LoadMeshes() {
    // A null model or one without mesh bindings counts as built, with no meshes, buffers or lists.
    if (!m_pgrnModel || m_pgrnModel->meshBindings.empty()) return true;
    const gr::Model& model = *m_pgrnModel;
    m_meshCount = static_cast<int32_t>(model.meshBindings.size());
    m_meshes = std::make_unique<CGrannyMesh[]>(model.meshBindings.size());
    m_vertexFormatBits = 0;

    // The rigid and deform bases number vertices within their own buffers, while vertexCount is
    // the total of both.
    int64_t rigidBase = 0, deformBase = 0, indexBase = 0, vertexCount = 0;
    int32_t typeListCounts[CGrannyMesh::kMaterialTypeCount] = {0, 0};
    for (int32_t i = 0; i < m_meshCount; ++i) {
        const gr::Mesh& mesh = *model.meshBindings[i].mesh;
        const int64_t meshVertices = gr::GetMeshVertexCount(mesh);
        const int64_t meshIndices = gr::GetMeshIndexCount(mesh);
        // The reference picks which base this mesh advances; for example, rigid meshes of 10 and
        // 20 vertices get bases 0 and 10, whatever deforming meshes lie between them.
        int64_t& vertexBase = gr::MeshIsRigid(mesh) ? rigidBase : deformBase;
        // Bases and counts are 32-bit, as the buffers and draws take them.
        if (vertexBase + meshVertices > kMaxCount || vertexCount + meshVertices > kMaxCount ||
            indexBase + meshIndices > kMaxCount) {
            TraceError("CGrannyModel::LoadMeshes: model %s has too many vertices or indices", model.name.c_str());
            return false;
        }
        CGrannyMesh& grannyMesh = m_meshes[i];
        // The mesh is created at the bases as they stood before this mesh, and only afterwards are
        // they advanced past its counts.
        if (!grannyMesh.CreateFromGrannyMeshPointer(model.skeleton, &mesh, static_cast<int32_t>(vertexBase),
                                                    static_cast<int32_t>(indexBase), m_materialPalette))
            return false;
        vertexBase += meshVertices;
        if (grannyMesh.CanDeform()) m_canDeform = true;
        if (grannyMesh.HasBlend()) m_hasBlend = true;
        // The bits are the union over all meshes, so the layout is known only once every mesh has
        // been scanned.
        for (std::string_view member : gr::GetMeshVertexType(mesh)) m_vertexFormatBits |= FormatBitOfMember(member);
        vertexCount += meshVertices;
        indexBase += meshIndices;
        // The first pass only counts the tri-group lists, so the node array can be sized exactly
        // before any node pointer is taken into it.
        for (int32_t type = 0; type < CGrannyMesh::kMaterialTypeCount; ++type)
            if (grannyMesh.GetTriGroupNodeList(type)) ++typeListCounts[type];
    }

    // The array is not resized afterwards, so the list pointers into it stay valid until Destroy.
    m_meshNodeCapacity = typeListCounts[0] + typeListCounts[1];
    m_meshNodes = std::make_unique<SMeshNode[]>(static_cast<size_t>(m_meshNodeCapacity));
    m_meshNodeSize = 0;
    for (int32_t j = 0; j < m_meshCount; ++j) {
        const CGrannyMesh& mesh = m_meshes[j];
        for (int32_t type = 0; type < CGrannyMesh::kMaterialTypeCount; ++type) {
            if (!mesh.GetTriGroupNodeList(type)) continue;
            SMeshNode& node = m_meshNodes[m_meshNodeSize++];
            node.iMesh = j;
            node.pMesh = &mesh;
            // Each node is pushed at the head, so a list runs in reverse mesh order: meshes 0 and
            // 1, both rigid with type 0, give the list 1 then 0. The list is chosen by CanDeform.
            SMeshNode*& head = m_meshNodeLists[ListIndex(mesh.CanDeform(), type)];
            node.pNextMeshNode = head;
            head = &node;
        }
    }

    // Runs after both passes, because a single mesh's members can turn the whole model into PNT2;
    // for example, 0x112 from one mesh plus 0x200 from another gives 0x312.
    if (IsPNT2Model())
        for (int32_t i = 0; i < m_meshCount; ++i) m_meshes[i].SetPNT2Mesh();

    m_deformVertexCount = static_cast<int32_t>(deformBase);
    m_rigidVertexCount = static_cast<int32_t>(rigidBase);
    m_vertexCount = static_cast<int32_t>(vertexCount);
    m_indexCount = static_cast<int32_t>(indexBase);
    return true;
}

bool CGrannyModel::LoadVertices() {
    if (m_rigidVertexCount < 1) return true;
    // Only rigid vertices live in the static buffer, and each mesh writes at its own base. For
    // example, 100 rigid vertices take 3200 bytes at stride 32, or 4000 bytes at stride 40.
    m_vertexBytes.assign(static_cast<size_t>(m_rigidVertexCount) * GetVertexStride(), 0);
    for (int32_t i = 0; i < m_meshCount; ++i)
        if (!m_meshes[i].LoadPNTVertices(m_vertexBytes.data(), m_vertexBytes.size())) return false;
    return FillVertexBuffer();
}

bool CGrannyModel::LoadIndices() {
    if (m_indexCount <= 0) return true;
    // Two bytes per index, to match the D3DFMT_INDEX16 buffer; each mesh writes at its index base.
    m_indexBytes.assign(static_cast<size_t>(m_indexCount) * sizeof(uint16_t), 0);
    for (int32_t i = 0; i < m_meshCount; ++i)
        if (!m_meshes[i].LoadIndices(m_indexBytes.data(), m_indexBytes.size())) return false;
    return FillIndexBuffer();
}

bool CGrannyModel::FillVertexBuffer() {
    if (!m_vertexBuffer.CreateWithStride(m_rigidVertexCount, GetVertexStride(), GetVertexFormat(), D3DUSAGE_WRITEONLY,
                                         D3DPOOL_MANAGED))
        return false;
    void* data = nullptr;
    if (!m_vertexBuffer.Lock(&data)) return false;
    // Copies the whole kept byte array, which matches the buffer's size of rigid count x stride.
    std::memcpy(data, m_vertexBytes.data(), m_vertexBytes.size());
    m_vertexBuffer.Unlock();
    return true;
}

bool CGrannyModel::FillIndexBuffer() {
    if (!m_indexBuffer.Create(m_indexCount, D3DFMT_INDEX16)) return false;
    void* data = nullptr;
    if (!m_indexBuffer.Lock(&data)) return false;
    std::memcpy(data, m_indexBytes.data(), m_indexBytes.size());
    m_indexBuffer.Unlock();
    return true;
}

bool CGrannyModel::CreateDeviceObjects() {
    bool created = true;
    if (m_rigidVertexCount > 0 && !m_vertexBytes.empty()) created = FillVertexBuffer();
    // FillIndexBuffer is evaluated before the && so the index buffer is attempted even when the
    // vertex buffer failed.
    if (m_indexCount > 0 && !m_indexBytes.empty()) created = FillIndexBuffer() && created;
    return created;
}

// The kept byte arrays stay, so CreateDeviceObjects can rebuild from them.
void CGrannyModel::DestroyDeviceObjects() {
    m_vertexBuffer.Destroy();
    m_indexBuffer.Destroy();
}

void CGrannyModel::DeformPNTVertices(void* destination, size_t capacity, const gr::WorldPose& pose,
                                     const std::vector<std::unique_ptr<gr::MeshBinding>>& bindings) const {
    for (int32_t i = 0; i < m_meshCount; ++i) {
        const CGrannyMesh& mesh = m_meshes[i];
        // Rigid meshes are skipped here; their vertices live in the static buffer.
        if (!mesh.CanDeform() || static_cast<size_t>(i) >= bindings.size() || !bindings[i]) continue;
        mesh.DeformPNTVertices(destination, capacity, pose, *bindings[i]);
    }
}

const CGrannyMesh* CGrannyModel::GetMeshPointer(int32_t index) const {
    if (!m_meshes || index < 0 || index >= m_meshCount) return nullptr;
    return &m_meshes[index];
}

const CGrannyModel::SMeshNode* CGrannyModel::GetMeshNodeList(int32_t deforming, int32_t materialType) const {
    // Only 0 and 1 are accepted for deforming; any other value gives null rather than being
    // treated as true.
    if (deforming < 0 || deforming > 1 || materialType < 0 || materialType >= CGrannyMesh::kMaterialTypeCount)
        return nullptr;
    return m_meshNodeLists[ListIndex(deforming == 1, materialType)];
}

gr::VertexLayout CGrannyModel::GetVertexLayout() const {
    return IsPNT2Model() ? gr::VertexLayout::PNT2 : gr::VertexLayout::PNT332;
}

uint32_t CGrannyModel::GetVertexStride() const {
    return static_cast<uint32_t>(gr::GetVertexLayoutSize(GetVertexLayout()));
}

DWORD CGrannyModel::GetVertexFormat() const { return IsPNT2Model() ? kPNT2FormatBits : kPNTVertexFormat; }

void CGrannyModel::Destroy() {
    m_materialPalette.Clear();
    m_meshNodes.reset();
    // The list heads are cleared together with the node array they point into, and before the
    // meshes the nodes refer to.
    for (SMeshNode*& head : m_meshNodeLists) head = nullptr;
    m_meshes.reset();
    m_meshCount = 0;
    m_vertexBuffer.Destroy();
    m_indexBuffer.Destroy();
    m_vertexBytes.clear();
    m_vertexBytes.shrink_to_fit();
    m_indexBytes.clear();
    m_indexBytes.shrink_to_fit();
    m_pgrnModel = nullptr;
    m_deformVertexCount = m_rigidVertexCount = m_vertexCount = m_indexCount = 0;
    m_meshNodeSize = m_meshNodeCapacity = 0;
    m_canDeform = false;
    m_hasBlend = false;
    m_vertexFormatBits = 0;
}
