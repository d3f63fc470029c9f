#pragma once
// A tree placed in the world: one tree runtime object with its position, bounds and collision
// shapes, drawn from the vertex and index buffers and the textures of its type. The first tree
// of a type (the main tree) reads the file, computes the tree, loads its textures and builds
// the buffers; it owns them and is never drawn itself. Its instances share all of that and own
// only their runtime object and their placement. The forest (SpeedTreeForest.h) makes and
// deletes both kinds; the forest's renderer binds a type's buffers once and then draws each of
// its instances with the Render* operations below.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/GraphicIndexBuffer.h"
#include "engine/graphics/GraphicObjectInstance.h"
#include "engine/graphics/GraphicVertexBuffer.h"
#include "platform/tree/SpeedTreeRT.h"

class CSpeedTreeWrapper : public CGraphicObjectInstance {
public:
    static constexpr uint32_t kType = 0x8AC9F7A6;
    static constexpr DWORD kBranchVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;  // also fronds
    static constexpr DWORD kLeafVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    static constexpr DWORD kBillboardVertexFormat = D3DFVF_XYZ | D3DFVF_TEX1;
    static constexpr uint32_t kVerticesPerLeaf = 6;
    // The card corner of each of a leaf's vertices: two triangles, 0, 1, 2 and 0, 2, 3.
    static constexpr uint32_t kLeafCorners[kVerticesPerLeaf] = {0, 1, 2, 0, 2, 3};
    // The most leaves one layer may draw (8190 vertices); a larger layer hides the instance's
    // leaves for the frame.
    static constexpr uint32_t kMaxDrawnLeaves = 1365;
    // Vertex-shader constant register of the tree position (x, y, z, 0).
    static constexpr DWORD kPositionRegister = 52;

    struct SBranchVertex {
        float x, y, z;
        DWORD color;
        float u0, v0;  // branch or composite texture
        float u1, v1;  // self-shadow texture
    };
    struct SLeafVertex {
        float x, y, z;
        DWORD color;
        float u, v;
    };
    struct SBillboardVertex {
        float x, y, z;
        float u, v;
    };

    CSpeedTreeWrapper();
    ~CSpeedTreeWrapper() override;
    CSpeedTreeWrapper(const CSpeedTreeWrapper&) = delete;
    CSpeedTreeWrapper& operator=(const CSpeedTreeWrapper&) = delete;

    uint32_t GetType() const override { return kType; }
    // Centred half the box's height above the tree's base; 0.9 of half the box's diagonal.
    void GetBoundingSphere(D3DXVECTOR3& centre, float& radius) override;

    // Makes this a main tree from the file's bytes: the runtime computes the tree with the seed
    // (and the size when size and variance are both 0 or more), then the textures of the file's
    // folder are loaded and the buffers built. False, with a log line, when the runtime cannot
    // read or compute it.
    bool LoadTree(const char* fileName, const uint8_t* bytes, uint32_t byteCount, uint32_t seed = 1, float size = -1.0f,
                  float sizeVariance = -1.0f);
    // A new instance of this main tree (which keeps it in its instance list), or null with a
    // log line when the runtime cannot make one or this is not a loaded main tree.
    CSpeedTreeWrapper* MakeInstance();
    // Takes every occurrence of the instance out of the instance list; deletes nothing.
    void RemoveInstance(const CSpeedTreeWrapper* instance);

    bool IsInstance() const { return m_mainTree != nullptr; }
    // The main tree of an instance; null for a main tree.
    CSpeedTreeWrapper* GetMainTree() const { return m_mainTree; }
    const std::vector<CSpeedTreeWrapper*>& GetInstances() const { return m_instances; }

    // Places the tree: the runtime (for its level of detail), the object's position, world
    // matrix (a translation: trees are never turned or scaled) and box follow.
    void SetPosition(float x, float y, float z);
    // The object's box: the runtime box's width and depth centred on the tree's base, from
    // height 0 to the box's height, through the world matrix.
    void CalculateBBox();
    // The object's box in world space (CalculateBBox's result).
    void GetBoundBox(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum) const {
        *minimum = m_worldBoxMin;
        *maximum = m_worldBoxMax;
    }
    // Minimum x, y, z, then maximum x, y, z, in the tree's own space.
    const float* GetTreeBoundingBox() const { return m_box.data(); }
    CSpeedTreeRT& GetSpeedTree() { return *m_speedTree; }

    // One runtime collision object as a collision record: spheres and cylinders keep the
    // runtime's position and dimensions; false for a box, which the map does not use.
    static bool ConvertCollisionObject(CSpeedTreeRT::ECollisionType type, const float* position,
                                       const float* dimensions, SCollisionShapeData& record);

    // The vertex formats of branches and leaves every wrapper draws with (0 until the forest
    // has a device; nothing is drawn before).
    static void SetVertexFormats(DWORD branchFormat, DWORD leafFormat);
    // Whether stage 1 carries the self-shadow texture. Process-wide and on from the start; the
    // terrain renderers switch it on as they begin to draw.
    static void SetSelfShadowStage(bool on) { ms_selfShadowStage = on; }
    static bool IsSelfShadowStage() { return ms_selfShadowStage; }
    // Gives the runtime the current camera's eye and viewing direction and answers the
    // transposed view x projection for the vertex-shader constants; false without a camera.
    static bool SetRuntimeCamera(D3DXMATRIX* transposedViewProjection);

    // The runtime works out its level of detail, which is then set to full detail: the map
    // always draws its trees whole.
    void UpdateLevelOfDetail();
    void SetWindStrength(float strength) { m_speedTree->SetWindStrength(strength, -1.0f, -1.0f); }

    // Per type (on a main tree or any of its instances): the textures and buffers of a part;
    // without stageOne, stage 1's texture is left to the caller.
    void SetupBranchForTreeType(bool stageOne = true) const;
    void SetupFrondForTreeType(bool stageOne = true) const;
    void SetupLeafForTreeType(bool stageOne = true) const;
    void SetupBillboardForTreeType(bool stageOne = true) const;
    // Per instance, after its type's set-up: its parts at its runtime's level of detail. A part
    // whose alpha-test value is 0 is not drawn, nor a strip of fewer than three indices.
    void RenderBranches();
    void RenderFronds();
    // Moves the leaf cards (wind, camera) into the type's leaf buffers and draws them; nothing
    // that frame when a layer holds more than kMaxDrawnLeaves leaves or more than its buffer.
    void RenderLeaves();
    void RenderBillboards();

protected:
    // The tree alone, with its own states (every one it changes is put back).
    void OnRender() override;
    bool OnBlendRender() override { return false; }
    void OnRenderToShadowMap() override {}
    bool OnRenderShadow() override { return false; }
    // The tree in the pass that shows what stands between the camera and the player: stage 1
    // (the caller's mask) multiplies the alpha, which blends.
    void OnRenderPCBlocker() override;
    // The runtime's collision objects (the list given is not used), placed at the tree.
    void OnUpdateCollisionData(const TCollisionShapeDataVector* data) override;
    void OnUpdateHeightInstance(CAttributeInstance*) override {}
    bool OnGetObjectHeight(float, float, float*) override { return false; }

private:
    // Branches or fronds: every vertex of the tree and the strip of the first level of detail.
    struct SIndexedBuffers {
        CGraphicVertexBuffer vertices;
        uint32_t vertexCount = 0;
        CGraphicIndexBuffer indices;
        std::vector<uint32_t> stripLengths;  // per level of detail; 0 without a strip
    };
    // The leaves of one level of detail, six vertices a leaf.
    struct SLeafBuffer {
        CGraphicVertexBuffer vertices;
        uint32_t leafCount = 0;
    };
    // What a main tree owns and its instances use.
    struct SShared {
        CSpeedTreeRT::SGeometry geometry;
        std::array<std::array<float, CSpeedTreeRT::kMaterialFloatCount>, 3> materials{};  // kept, never applied
        SIndexedBuffers branches;
        SIndexedBuffers fronds;
        std::vector<std::unique_ptr<SLeafBuffer>> leaves;  // by leaf level of detail
    };

    CSpeedTreeWrapper(std::unique_ptr<CSpeedTreeRT> runtime, CSpeedTreeWrapper* mainTree);

    void LoadTextures(const char* fileName);
    void BuildBuffers();
    bool BuildIndexedBuffers(bool branches, SIndexedBuffers& buffers);
    void BuildLeafBuffers();
    void RenderIndexed(const SIndexedBuffers& buffers, const CSpeedTreeRT::SGeometry::SIndexed& part);
    bool WriteLeafPositions(const CSpeedTreeRT::SGeometry::SLeaf& layer, SLeafBuffer& buffer);
    void PositionTransform() const;
    // The common part of the two single-tree passes.
    void RenderAlone(bool pcBlocker);

    std::unique_ptr<CSpeedTreeRT> m_speedTree;
    CSpeedTreeWrapper* m_mainTree = nullptr;
    std::vector<CSpeedTreeWrapper*> m_instances;
    std::unique_ptr<SShared> m_ownShared;  // a main tree's
    SShared* m_shared = nullptr;           // the main tree's, for both kinds
    std::array<float, 6> m_box{};
    CGraphicImageInstance m_branchImage;
    CGraphicImageInstance m_selfShadowImage;
    CGraphicImageInstance m_compositeImage;

    static inline DWORD ms_branchVertexFormat = 0;
    static inline DWORD ms_leafVertexFormat = 0;
    static inline bool ms_selfShadowStage = true;
};
