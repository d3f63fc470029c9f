#pragma once
// The tree runtime: trees made from the bytes of a tree file, their instances, geometry, levels
// of detail, leaf wind and lighting, with the calls and records the forest uses.
// Keeps: class-wide light, camera, time, texture flip and drop to billboard; per tree a load from
// memory, a compute, branch and frond vertices with one triangle strip per level of detail, two
// leaf layers (to blend between levels), two billboards, texture names, materials, bounds,
// collision shapes, instances sharing one computed tree; an error text for the last failure.
// Drops: the file format. The bytes are only hashed; the hash and the seed pick a tree within
// fixed bounds (docs/trees.md), so any non-empty file makes a tree and equal inputs make the same
// tree. No file is opened by name, no transform is applied while computing, no self-shadow
// texture is named and no wind runs on the graphics card: everything is computed on the CPU, on
// the calling thread. Class-wide settings are process-wide and not guarded by any lock.
// Geometry is tree-local: trunk base at the origin, z up, the box's minimum z 0. The tree
// position only chooses the level of detail; whoever draws the tree adds it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct STreeData;

class CSpeedTreeRT {
public:
    // Parts of GetGeometry's mask.
    static constexpr uint32_t kBranchGeometry = 1;
    static constexpr uint32_t kFrondGeometry = 2;
    static constexpr uint32_t kLeafGeometry = 4;
    static constexpr uint32_t kBillboardGeometry = 8;
    static constexpr uint32_t kAllGeometry = 15;

    // Lighting methods: 1 bakes light 0 into the vertex colours; any other leaves them white.
    static constexpr int32_t kLightingBaked = 1;
    // Wind methods: 2 rocks the leaves on the CPU; branches and fronds never move, whatever
    // their method.
    static constexpr int32_t kWindCpu = 2;

    enum ECollisionType : int32_t { CollisionSphere = 0, CollisionCylinder = 1, CollisionBox = 2 };

    // Levels of detail of branches, fronds and leaves alike (0 is full detail).
    static constexpr int32_t kLodLevelCount = 3;
    // Leaves one layer may hold, unless the test switch forces more.
    static constexpr uint32_t kMaxLeaves = 1000;
    // A material: diffuse, ambient, specular and emissive colours (r, g, b each), then shininess.
    static constexpr uint32_t kMaterialFloatCount = 13;
    // Light attributes: the direction towards the light (x, y, z), diffuse (r, g, b), ambient
    // (r, g, b), specular (r, g, b) and four values kept but not used.
    static constexpr uint32_t kLightAttributeCount = 16;

    // Texture names: stems the caller completes with its folder and file type; empty = none.
    struct STextures {
        std::string branch;
        std::string selfShadow;
        std::string composite;  // one image holding the leaves, the fronds and the billboards
    };

    // What GetGeometry fills. The pointers lead into the tree's data or into this object's
    // animated copies, and stay valid until the next GetGeometry or Compute of the object that
    // filled them, or its destruction. Parts left out of the mask are not touched.
    struct SGeometry {
        // Branches or fronds: every vertex of every level, and the strips of one level.
        struct SIndexed {
            uint32_t vertexCount = 0;           // below 65,536: strips hold 16-bit indices
            const float* coords = nullptr;      // x, y, z per vertex
            const uint32_t* colors = nullptr;   // ARGB per vertex
            const float* texCoords0 = nullptr;  // u, v per vertex (branch or composite texture)
            const float* texCoords1 = nullptr;  // u, v per vertex (self-shadow texture)
            int32_t lodLevel = -1;              // the level whose strips these are
            float alphaTestValue = 0.0f;        // 1..255 while shown; 0: the part is not drawn
            uint32_t stripCount = 0;            // 1, or 0 when the level has no geometry
            const uint32_t* stripLengths = nullptr;
            const uint16_t* const* strips = nullptr;  // each at least 3 indices long
        };
        // One leaf layer: leaf i is a card around its centre; its four corners are
        // cardCorners[12 * cards[i] ...] (x, y, z offsets from the centre, facing the camera,
        // rocked by the wind) with cardTexCoords[8 * cards[i] ...]. Corners run top right,
        // top left, bottom left, bottom right as the camera sees them.
        struct SLeaf {
            bool isActive = false;
            float alphaTestValue = 0.0f;
            int32_t lodLevel = -1;  // which level's leaves these are
            uint32_t leafCount = 0;
            const float* centers = nullptr;    // x, y, z per leaf
            const uint32_t* colors = nullptr;  // ARGB per leaf
            const uint16_t* cards = nullptr;   // per leaf, below cardCount
            uint32_t cardCount = 0;
            const float* cardCorners = nullptr;
            const float* cardTexCoords = nullptr;
        };
        // Four corners for a triangle fan, counter-clockwise as the camera sees them.
        struct SBillboard {
            bool isActive = false;
            float alphaTestValue = 0.0f;
            float coords[12] = {};
            float texCoords[8] = {};
        };
        SIndexed branches;
        SIndexed fronds;
        SLeaf leaves[2];  // layer 1 fades in the next level while layer 0 fades out
        SBillboard billboards[2];
    };

    // For the tests of callers: which call the test switch fails.
    enum class ETestCall { LoadTree, Compute, MakeInstance };

    CSpeedTreeRT();
    ~CSpeedTreeRT();
    CSpeedTreeRT(const CSpeedTreeRT&) = delete;
    CSpeedTreeRT& operator=(const CSpeedTreeRT&) = delete;

    // Class-wide settings. Wind matrices are the phases leaves rock with (1 to 16). Only light 0
    // is used; attributes are read when a tree is computed. The camera direction need not be of
    // unit length. Time is in seconds. The flip (v becomes 1 - v in every texture coordinate)
    // applies to trees computed after it. Drop to billboard makes the lowest detail (0.0) show
    // the billboards alone.
    static void SetNumWindMatrices(int32_t count);
    static void SetLightAttributes(uint32_t light, const float* attributes);
    static void SetLightState(uint32_t light, bool on);
    static void SetCamera(const float* position, const float* direction);
    static void SetTime(float seconds);
    static void SetTextureFlip(bool flip);
    static void SetDropToBillboard(bool drop);
    // The text of the last failure, or refused value, of any tree.
    static const char* GetCurrentError();

    // Wind: the strength scales the rocking; leafAngle is the rocking angle in radians at
    // strength 1 and leafFrequency its cycles a second (negative: the runtime's own).
    void SetWindStrength(float strength, float leafAngle = -1.0f, float leafFrequency = -1.0f);
    // The wind matrices this tree's rocking groups use, from start on.
    void SetLocalMatrices(uint32_t start, uint32_t count);
    // The tree's bytes (at least one). Only their hash is kept.
    bool LoadTree(const uint8_t* bytes, uint32_t count);
    // Always fails: trees are read by the caller, through its packs, and loaded from memory.
    bool LoadTree(const char* fileName);
    void SetBranchLightingMethod(int32_t method);
    void SetLeafLightingMethod(int32_t method);
    void SetFrondLightingMethod(int32_t method);
    void SetBranchWindMethod(int32_t method);
    void SetLeafWindMethod(int32_t method);
    void SetFrondWindMethod(int32_t method);
    // Rocking groups (1 to 16) are read when the tree is computed.
    void SetNumLeafRockingGroups(int32_t count);
    // The height of trees computed from now on: size plus up to variance either way (both 0 or
    // more; otherwise the tree keeps the height its bytes give).
    void SetTreeSize(float size, float variance);
    // Makes the geometry of the loaded bytes with the seed. The transform must be null and the
    // strips composited (one per level).
    bool Compute(const float* transform, uint32_t seed = 1, bool compositeStrips = true);
    // Minimum x, y, z, then maximum x, y, z; zeros before Compute.
    void GetBoundingBox(float* box) const;
    void SetLeafRockingState(bool on);
    // Full detail up to the near distance, the lowest at the far one (0 <= near <= far).
    void SetLodLimits(float nearDistance, float farDistance);
    void GetTextures(STextures& textures) const;
    // kMaterialFloatCount values each; null before Compute.
    const float* GetBranchMaterial() const;
    const float* GetFrondMaterial() const;
    const float* GetLeafMaterial() const;
    // The parts of the mask at the current level of detail, or at the level given for branches,
    // fronds or leaves (-1: current). A leaf level given puts that level in layer 0, at full
    // visibility, and leaves layer 1 inactive.
    void GetGeometry(SGeometry& geometry, uint32_t mask = kAllGeometry, int32_t branchLod = -1, int32_t frondLod = -1,
                     int32_t leafLod = -1);
    // kLodLevelCount once computed, 0 before.
    int32_t GetNumBranchLodLevels() const;
    int32_t GetNumFrondLodLevels() const;
    int32_t GetNumLeafLodLevels() const;
    // A new object sharing the computed tree (it outlives this one if need be), with its own
    // position, level of detail and wind, starting from this object's; the caller deletes it.
    CSpeedTreeRT* MakeInstance();
    void SetTreePosition(float x, float y, float z);
    const float* GetTreePosition() const;
    // The level of detail from the camera's distance to the tree position and the limits.
    void ComputeLodLevel();
    // 1.0 is full detail (level 0), 0.0 the lowest.
    void SetLodLevel(float level);
    uint32_t GetCollisionObjectCount() const;
    // Sphere: centre; radius, 0, 0. Cylinder: base centre; radius, height, 0 (upright).
    bool GetCollisionObject(uint32_t index, ECollisionType& type, float* position, float* dimensions) const;

    // Tests of callers: the next call of the kind fails (once), and trees computed from now on
    // have this many leaves at full detail (negative: their own count; at most 10,000).
    static void FailNextCall(ETestCall call);
    static void ForceLeafCount(int32_t count);

private:
    struct SLodState;
    SLodState CurrentLod() const;
    void FillIndexed(SGeometry::SIndexed& record, bool branches, int32_t lodOverride) const;
    void FillLeaves(SGeometry& geometry, int32_t lodOverride);
    void FillBillboards(SGeometry& geometry) const;
    void AnimateCards(int32_t level);
    float RockingAngle(uint32_t group) const;

    std::shared_ptr<const STreeData> m_data;
    bool m_isInstance = false;
    bool m_loaded = false;
    uint64_t m_fileHash = 0;
    float m_treeSize = -1.0f;
    float m_sizeVariance = -1.0f;
    int32_t m_branchLighting = 0;
    int32_t m_leafLighting = 0;
    int32_t m_frondLighting = 0;
    int32_t m_leafWind = 0;
    int32_t m_rockingGroups = 1;
    bool m_rocking = false;
    float m_windStrength = 0.0f;
    float m_leafAngle = -1.0f;
    float m_leafFrequency = -1.0f;
    uint32_t m_localStart = 0;
    uint32_t m_localCount = 1;
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    float m_lodLevel = 1.0f;
    float m_lodNear;
    float m_lodFar;
    std::vector<float> m_cardCorners[kLodLevelCount];
};
