// A tree's loading, its buffers, instances, placement, bounds and collision shapes. Drawing is
// in SpeedTreeWrapperRender.cpp.
#include "world/map/SpeedTreeWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/ResourceManager.h"
#include "engine/graphics/GraphicImage.h"

namespace {

// The tree file's folder, with its last separator ("" without one).
std::string FolderOf(const char* fileName) {
    // A null name is read as an empty one. Either separator counts, so "maps\\trees/oak.spt" finds
    // the '/' and gives "maps\\trees/", while "oak.spt" has no separator and gives "".
    const std::string name(fileName ? fileName : "");
    const size_t separator = name.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
}

// The texture's file: the tree's folder, the runtime's name without its extension, ".dds".
std::string TextureFileName(const std::string& folder, const std::string& runtimeName) {
    // Example: folder "trees/" and name "bark.tga" give "trees/bark.dds". A dot followed by a
    // separator is part of a folder and is kept, so "v1.2/bark" gives "trees/v1.2/bark.dds".
    std::string stem = runtimeName;
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && stem.find_first_of("/\\", dot) == std::string::npos) stem.erase(dot);
    return folder + stem + ".dds";
}

}  // namespace

// A main tree's constructor: it owns a fresh runtime, has no main tree, and keeps m_shared null
// until LoadTree succeeds.
CSpeedTreeWrapper::CSpeedTreeWrapper() : m_speedTree(std::make_unique<CSpeedTreeRT>()) {
    m_speedTree->SetWindStrength(1.0f, -1.0f, -1.0f);
    m_speedTree->SetLocalMatrices(0, 4);
}

// Only MakeInstance calls this, always with a non-null main tree. The instance reads the main
// tree's SShared through m_shared without owning it and copies its runtime box, so its placement
// and bounds match at once.
CSpeedTreeWrapper::CSpeedTreeWrapper(std::unique_ptr<CSpeedTreeRT> runtime, CSpeedTreeWrapper* mainTree)
    : m_speedTree(std::move(runtime)), m_mainTree(mainTree), m_shared(mainTree->m_shared), m_box(mainTree->m_box) {
    m_branchImage.SetImagePointer(mainTree->m_branchImage.GetGraphicImagePointer());
    m_compositeImage.SetImagePointer(mainTree->m_compositeImage.GetGraphicImagePointer());
    // Branch and composite pointers are copied even when null; the self-shadow image is only taken
    // when the main tree has one.
    if (CGraphicImage* selfShadow = mainTree->m_selfShadowImage.GetGraphicImagePointer())
        m_selfShadowImage.SetImagePointer(selfShadow);
    // Runs after every member is initialised, so CalculateBBox inside SetPosition already sees the
    // copied box.
    SetPosition(mainTree->m_position.x, mainTree->m_position.y, mainTree->m_position.z);
}

// Frees the runtime and, on a main tree, the SShared its instances read through m_shared. The
// instance pointers in m_instances are not deleted.
CSpeedTreeWrapper::~CSpeedTreeWrapper() = default;

bool CSpeedTreeWrapper::LoadTree(const char* fileName, const uint8_t* bytes, uint32_t byteCount, uint32_t seed,
                                 float size, float sizeVariance) {
    // A reload replaces m_ownShared below, which would free the SShared that instances still point
    // at, so instances and main trees with instances are refused.
    if (IsInstance() || !m_instances.empty()) {
        TraceError("CSpeedTreeWrapper::LoadTree: the tree is shared with instances [%s]", fileName ? fileName : "");
        return false;
    }
    // A process-wide runtime setting, made before either load attempt.
    CSpeedTreeRT::SetTextureFlip(true);
    if (!m_speedTree->LoadTree(bytes, byteCount)) {
        // The runtime's reason for refusing the bytes says more than the name's refusal.
        const std::string reason = CSpeedTreeRT::GetCurrentError();
        // The file name is tried only when the bytes are refused. When this fails too, nothing of
        // the wrapper has changed yet.
        if (!m_speedTree->LoadTree(fileName ? fileName : "")) {
            TraceError("SpeedTreeRT Error: %s", reason.c_str());
            return false;
        }
    }

    // Lighting, wind and leaf-rocking settings are all made before the Compute call below.
    m_speedTree->SetBranchLightingMethod(CSpeedTreeRT::kLightingBaked);
    m_speedTree->SetLeafLightingMethod(CSpeedTreeRT::kLightingBaked);
    m_speedTree->SetFrondLightingMethod(CSpeedTreeRT::kLightingBaked);
    m_speedTree->SetBranchWindMethod(CSpeedTreeRT::kWindCpu);
    m_speedTree->SetLeafWindMethod(CSpeedTreeRT::kWindCpu);
    m_speedTree->SetFrondWindMethod(CSpeedTreeRT::kWindCpu);
    m_speedTree->SetNumLeafRockingGroups(1);
    // A negative size or variance, such as the default -1, leaves the runtime's own size. Size 10
    // with variance -1 is skipped.
    if (size >= 0.0f && sizeVariance >= 0.0f) m_speedTree->SetTreeSize(size, sizeVariance);

    // The seed picks this tree's computed shape. On failure m_shared and the box keep their
    // earlier values.
    if (!m_speedTree->Compute(nullptr, seed, true)) {
        TraceError("\nFatal Error, cannot compute tree [%s]\n\n", CSpeedTreeRT::GetCurrentError());
        return false;
    }

    // Fills min x, y, z, then max x, y, z, the layout that CalculateBBox and GetBoundingSphere
    // index.
    m_speedTree->GetBoundingBox(m_box.data());
    m_speedTree->SetLeafRockingState(true);
    CSpeedTreeRT::SetDropToBillboard(true);
    // A non-null m_shared is what MakeInstance takes as "loaded"; any earlier SShared is freed
    // here.
    m_ownShared = std::make_unique<SShared>();
    m_shared = m_ownShared.get();
    // Slot 0 is branches, 1 fronds, 2 leaves. A null material leaves its slot all zero from the
    // array's value-initialisation.
    const float* materials[] = {m_speedTree->GetBranchMaterial(), m_speedTree->GetFrondMaterial(),
                                m_speedTree->GetLeafMaterial()};
    for (size_t i = 0; i < 3; ++i)
        if (materials[i]) std::copy_n(materials[i], CSpeedTreeRT::kMaterialFloatCount, m_shared->materials[i].begin());
    // The height is max z minus min z. A tree 10 high gets limits of 20 and 90.
    const float height = m_box[5] - m_box[2];
    m_speedTree->SetLodLimits(height * 2.0f, height * 9.0f);

    // Both steps need m_shared, set above. LoadTree returns true even when a part's buffers fail;
    // that part is then left undrawn.
    LoadTextures(fileName);
    BuildBuffers();
    return true;
}

void CSpeedTreeWrapper::LoadTextures(const char* fileName) {
    CSpeedTreeRT::STextures names;
    m_speedTree->GetTextures(names);
    // Each non-empty name is looked up in the tree's folder with a ".dds" extension. An empty name
    // leaves that image as it was.
    const std::string folder = FolderOf(fileName);
    if (!names.branch.empty())
        m_branchImage.SetImagePointer(CGraphicImage::Find(TextureFileName(folder, names.branch).c_str()));
    if (!names.selfShadow.empty())
        m_selfShadowImage.SetImagePointer(CGraphicImage::Find(TextureFileName(folder, names.selfShadow).c_str()));
    if (!names.composite.empty())
        m_compositeImage.SetImagePointer(CGraphicImage::Find(TextureFileName(folder, names.composite).c_str()));
}

void CSpeedTreeWrapper::BuildBuffers() {
    // The geometry must be fetched at full detail (1.0) first. The shared geometry then holds
    // every part before the buffers are built from it.
    m_speedTree->SetLodLevel(1.0f);
    m_speedTree->GetGeometry(m_shared->geometry, CSpeedTreeRT::kAllGeometry);
    // The results are ignored: a failed part keeps empty buffers, which RenderIndexed and the
    // set-up calls check and skip.
    BuildIndexedBuffers(true, m_shared->branches);
    BuildIndexedBuffers(false, m_shared->fronds);
    BuildLeafBuffers();
}

// Every vertex of the part, and the strip of the first level of detail; nothing for a part of
// at most one vertex.
bool CSpeedTreeWrapper::BuildIndexedBuffers(bool branches, SIndexedBuffers& buffers) {
    // Only the chosen part's level argument is given; the other part's level is passed as -1.
    const uint32_t mask = branches ? CSpeedTreeRT::kBranchGeometry : CSpeedTreeRT::kFrondGeometry;
    const int32_t levelCount = branches ? m_speedTree->GetNumBranchLodLevels() : m_speedTree->GetNumFrondLodLevels();
    // The returned reference points into the caller's geometry, so each call keeps its own
    // SGeometry alive while it reads the part.
    auto levelPart = [&](CSpeedTreeRT::SGeometry& geometry, int32_t level) -> const CSpeedTreeRT::SGeometry::SIndexed& {
        m_speedTree->GetGeometry(geometry, mask, branches ? level : -1, branches ? -1 : level);
        return branches ? geometry.branches : geometry.fronds;
    };

    CSpeedTreeRT::SGeometry geometry;
    const CSpeedTreeRT::SGeometry::SIndexed& part = levelPart(geometry, 0);
    // A part needs at least two vertices and all four vertex arrays, or it is left without
    // buffers.
    if (part.vertexCount <= 1 || !part.coords || !part.colors || !part.texCoords0 || !part.texCoords1) return false;
    const char* partName = branches ? "branch" : "frond";
    // 16-bit indices reach vertices 0 to 65535, so 0x10000 vertices is the most. A part of 65537
    // vertices is refused.
    if (part.vertexCount > 0x10000) {
        TraceError("CSpeedTreeWrapper::BuildIndexedBuffers: %u %s vertices are more than 16-bit strips reach",
                   part.vertexCount, partName);
        return false;
    }

    if (!buffers.vertices.Create(static_cast<int32_t>(part.vertexCount), kBranchVertexFormat, D3DUSAGE_WRITEONLY,
                                 D3DPOOL_MANAGED)) {
        TraceError("CSpeedTreeWrapper::BuildIndexedBuffers: cannot create the %s vertex buffer [%u vertices]", partName,
                   part.vertexCount);
        return false;
    }
    void* lockedVertices = nullptr;
    // The vertex buffer is destroyed so IsEmpty is true and the part is skipped when drawing.
    if (!buffers.vertices.Lock(&lockedVertices)) {
        buffers.vertices.Destroy();
        return false;
    }
    auto* vertices = static_cast<SBranchVertex*>(lockedVertices);
    for (uint32_t i = 0; i < part.vertexCount; ++i) {
        // Positions are three floats a vertex and texture coordinates two, so vertex 2 reads
        // coords[6..8] and texCoords0[4..5].
        vertices[i] = SBranchVertex{part.coords[3 * i],     part.coords[3 * i + 1],    part.coords[3 * i + 2],
                                    part.colors[i],         part.texCoords0[2 * i],    part.texCoords0[2 * i + 1],
                                    part.texCoords1[2 * i], part.texCoords1[2 * i + 1]};
    }
    buffers.vertices.Unlock();
    // Set only once every vertex is written; RenderIndexed passes it as the vertex range.
    buffers.vertexCount = part.vertexCount;

    // One length per level, zero by default; a negative level count gives an empty vector, so
    // RenderIndexed draws nothing.
    buffers.stripLengths.assign(static_cast<size_t>(std::max(levelCount, 0)), 0);
    for (int32_t level = 0; level < levelCount; ++level) {
        CSpeedTreeRT::SGeometry levelGeometry;
        // Only each level's first strip length is kept. The draw takes that many indices from the
        // one level-0 strip in the index buffer, capped at its size.
        const CSpeedTreeRT::SGeometry::SIndexed& levelStrips = levelPart(levelGeometry, level);
        if (levelStrips.stripCount > 0 && levelStrips.stripLengths && levelStrips.strips)
            buffers.stripLengths[static_cast<size_t>(level)] = levelStrips.stripLengths[0];
    }

    const uint32_t length = part.stripCount > 0 && part.stripLengths && part.strips ? part.stripLengths[0] : 0;
    // With no strip the vertices stay built, but the index buffer stays empty, so RenderIndexed
    // skips the part.
    if (length == 0) return true;
    const uint16_t* strip = part.strips[0];
    // Every index is checked against the vertex count before any copy. One index of 300 in a
    // 300-vertex part refuses the whole strip.
    if (!strip || std::any_of(strip, strip + length, [&](uint16_t index) { return index >= part.vertexCount; })) {
        TraceError("CSpeedTreeWrapper::BuildIndexedBuffers: the %s strip names a vertex the tree does not have",
                   partName);
        return false;
    }
    void* lockedIndices = nullptr;
    // A failure in either the creation or the lock destroys the index buffer; the vertex buffer
    // stays, but the part is not drawn.
    if (!buffers.indices.Create(static_cast<int32_t>(length), D3DFMT_INDEX16) ||
        !buffers.indices.Lock(&lockedIndices)) {
        TraceError("CSpeedTreeWrapper::BuildIndexedBuffers: cannot create the %s index buffer [%u indices]", partName,
                   length);
        buffers.indices.Destroy();
        return false;
    }
    // Two bytes per index: a strip of 500 copies 1000 bytes.
    std::memcpy(lockedIndices, strip, length * sizeof(uint16_t));
    buffers.indices.Unlock();
    return true;
}

// One buffer per leaf level, sized by that level's own leaves; colours and texture coordinates
// stay, the positions are written again each time the leaves are drawn.
void CSpeedTreeWrapper::BuildLeafBuffers() {
    const int32_t levelCount = m_speedTree->GetNumLeafLodLevels();
    // Earlier leaf buffers are freed, so a rebuild does not pile up levels.
    m_shared->leaves.clear();
    for (int32_t level = 0; level < levelCount; ++level) {
        // A buffer is pushed for each level, empty or not, so leaves[n] always belongs to leaf
        // level n, which RenderLeaves indexes by the layer's lodLevel.
        auto buffer = std::make_unique<SLeafBuffer>();
        CSpeedTreeRT::SGeometry geometry;
        // The leaf level goes in the fifth argument, and the level's leaves come back in layer 0.
        m_speedTree->GetGeometry(geometry, CSpeedTreeRT::kLeafGeometry, -1, -1, level);
        const CSpeedTreeRT::SGeometry::SLeaf& layer = geometry.leaves[0];
        const bool complete = layer.centers && layer.colors && layer.cards && layer.cardCorners && layer.cardTexCoords;
        // An inactive or empty layer, or one missing an array, leaves an empty buffer with
        // leafCount 0, which RenderLeaves skips.
        if (layer.isActive && layer.leafCount > 0 && complete) {
            // Each leaf's card is checked before it is used as an offset into the card arrays.
            if (std::any_of(layer.cards, layer.cards + layer.leafCount,
                            [&](uint16_t card) { return card >= layer.cardCount; })) {
                TraceError(
                    "CSpeedTreeWrapper::BuildLeafBuffers: a leaf of level %d names a card the tree does not have",
                    level);
            } else if (!buffer->vertices.Create(static_cast<int32_t>(layer.leafCount * kVerticesPerLeaf),
                                                kLeafVertexFormat, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                D3DPOOL_SYSTEMMEM)) {
                TraceError("CSpeedTreeWrapper::BuildLeafBuffers: cannot create the leaf buffer of level %d [%u leaves]",
                           level, layer.leafCount);
            } else {
                BYTE* bytes = nullptr;
                if (SUCCEEDED(buffer->vertices.GetD3DVertexBuffer()->Lock(0, 0, &bytes, 0))) {
                    auto* vertices = reinterpret_cast<SLeafVertex*>(bytes);
                    for (uint32_t leaf = 0; leaf < layer.leafCount; ++leaf) {
                        const float* centre = layer.centers + 3 * leaf;
                        // A card has four corners of three floats (12) and four texture pairs (8),
                        // so card 2 starts at corner float 24 and texture float 16.
                        const float* corners = layer.cardCorners + 12 * layer.cards[leaf];
                        const float* texCoords = layer.cardTexCoords + 8 * layer.cards[leaf];
                        for (uint32_t v = 0; v < kVerticesPerLeaf; ++v) {
                            // Vertex v takes corner kLeafCorners[v]: vertex 4 uses corner 2 of the
                            // card.
                            const uint32_t corner = kLeafCorners[v];
                            vertices[kVerticesPerLeaf * leaf + v] = SLeafVertex{centre[0] + corners[3 * corner],
                                                                                centre[1] + corners[3 * corner + 1],
                                                                                centre[2] + corners[3 * corner + 2],
                                                                                layer.colors[leaf],
                                                                                texCoords[2 * corner],
                                                                                texCoords[2 * corner + 1]};
                        }
                    }
                    buffer->vertices.Unlock();
                    // Set only after a full write. RenderLeaves refuses a layer with more leaves
                    // than this.
                    buffer->leafCount = layer.leafCount;
                } else {
                    // A lock failure leaves the level's buffer empty but keeps its place in the
                    // list.
                    buffer->vertices.Destroy();
                }
            }
        }
        m_shared->leaves.push_back(std::move(buffer));
    }
}

CSpeedTreeWrapper* CSpeedTreeWrapper::MakeInstance() {
    // An instance of an instance is refused, so every instance's main tree is itself a main tree.
    if (IsInstance() || !m_shared) {
        TraceError("CSpeedTreeWrapper::MakeInstance: only a loaded main tree makes instances");
        return nullptr;
    }
    // The runtime's own copy becomes the instance's runtime, owned through its unique_ptr.
    CSpeedTreeRT* runtime = m_speedTree->MakeInstance();
    if (!runtime) {
        TraceError("SpeedTreeRT Error: %s", CSpeedTreeRT::GetCurrentError());
        return nullptr;
    }
    // The main tree keeps only a raw pointer; whoever deletes the instance must also take it out
    // of the list with RemoveInstance.
    auto* instance = new CSpeedTreeWrapper(std::unique_ptr<CSpeedTreeRT>(runtime), this);
    m_instances.push_back(instance);
    return instance;
}

// Compares pointers only; a pointer not in the list changes nothing.
void CSpeedTreeWrapper::RemoveInstance(const CSpeedTreeWrapper* instance) { std::erase(m_instances, instance); }

// The order matters: CalculateBBox reads m_worldMatrix, so it has to follow Transform, which the
// header says rebuilds it.
void CSpeedTreeWrapper::SetPosition(float x, float y, float z) {
    m_speedTree->SetTreePosition(x, y, z);
    CGraphicObjectInstance::SetPosition(x, y, z);
    Transform();
    CalculateBBox();
}

void CSpeedTreeWrapper::GetBoundingSphere(D3DXVECTOR3& centre, float& radius) {
    const D3DXVECTOR3 minimum(m_box[0], m_box[1], m_box[2]), maximum(m_box[3], m_box[4], m_box[5]);
    const D3DXVECTOR3 diagonal = maximum - minimum;
    // Example: box (-2, -2, 0) to (2, 2, 10) gives the diagonal (4, 4, 10), a centre 5 above the
    // position, and a radius of 0.5 × 0.9 × √132 ≈ 5.17.
    centre = m_position + D3DXVECTOR3(0.0f, 0.0f, diagonal.z * 0.5f);
    radius = D3DXVec3Length(&diagonal) * 0.5f * 0.9f;
}

void CSpeedTreeWrapper::CalculateBBox() {
    // The box is rebuilt round the tree's base: z runs from 0 to the height, whatever min z the
    // runtime gave.
    const float halfWidth = (m_box[3] - m_box[0]) * 0.5f;
    const float halfDepth = (m_box[4] - m_box[1]) * 0.5f;
    const float height = m_box[5] - m_box[2];
    for (uint32_t i = 0; i < 8; ++i) {
        // Bit 0 picks x, bit 1 y, bit 2 z: corner 5 (binary 101) is (+halfWidth, -halfDepth,
        // height).
        const D3DXVECTOR3 corner((i & 1) ? halfWidth : -halfWidth, (i & 2) ? halfDepth : -halfDepth,
                                 (i & 4) ? height : 0.0f);
        // The transform gives a four-part vector; the eight stay in m_transformedBoundBoxCorners
        // and their x, y, z feed the min and max.
        D3DXVec3Transform(&m_transformedBoundBoxCorners[i], &corner, &m_worldMatrix);
        const D3DXVECTOR3 placed(m_transformedBoundBoxCorners[i].x, m_transformedBoundBoxCorners[i].y,
                                 m_transformedBoundBoxCorners[i].z);
        // The first corner seeds both the minimum and the maximum, so the others only widen them.
        if (i == 0) {
            m_worldBoxMin = m_worldBoxMax = placed;
            continue;
        }
        D3DXVec3Minimize(&m_worldBoxMin, &m_worldBoxMin, &placed);
        D3DXVec3Maximize(&m_worldBoxMax, &m_worldBoxMax, &placed);
    }
}

bool CSpeedTreeWrapper::ConvertCollisionObject(CSpeedTreeRT::ECollisionType type, const float* position,
                                               const float* dimensions, SCollisionShapeData& record) {
    // Any other type returns false and leaves the record untouched. Both pointers must reach three
    // floats each.
    switch (type) {
        case CSpeedTreeRT::CollisionSphere:
            record.type = SCollisionShapeData::TYPE_SPHERE;
            break;
        case CSpeedTreeRT::CollisionCylinder:
            record.type = SCollisionShapeData::TYPE_CYLINDER;
            break;
        default:
            return false;
    }
    record.position = D3DXVECTOR3(position[0], position[1], position[2]);
    record.dimensions = D3DXVECTOR3(dimensions[0], dimensions[1], dimensions[2]);
    // The identity quaternion: the runtime's shapes are not turned.
    record.rotation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return true;
}

void CSpeedTreeWrapper::OnUpdateCollisionData(const TCollisionShapeDataVector*) {
    D3DXMATRIX placement;
    // Only a translation, matching SetPosition's world matrix.
    D3DXMatrixTranslation(&placement, m_position.x, m_position.y, m_position.z);
    const uint32_t count = m_speedTree->GetCollisionObjectCount();
    for (uint32_t i = 0; i < count; ++i) {
        CSpeedTreeRT::ECollisionType type = CSpeedTreeRT::CollisionSphere;
        // The defaults hold in case the runtime fills only part of them; an object it cannot give
        // is skipped.
        float position[3] = {}, dimensions[3] = {};
        if (!m_speedTree->GetCollisionObject(i, type, position, dimensions)) continue;
        SCollisionShapeData record;
        if (ConvertCollisionObject(type, position, dimensions, record)) AddCollision(&record, placement);
    }
}

void CSpeedTreeWrapper::UpdateLevelOfDetail() {
    m_speedTree->ComputeLodLevel();
    // The computed level is overridden at once, so this call only refreshes the runtime's own
    // level state.
    m_speedTree->SetLodLevel(1.0f);
}

void CSpeedTreeWrapper::SetVertexFormats(DWORD branchFormat, DWORD leafFormat) {
    // RenderAlone draws nothing while either format is still 0.
    ms_branchVertexFormat = branchFormat;
    ms_leafVertexFormat = leafFormat;
}
