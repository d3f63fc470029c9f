// The runtime's objects: class-wide settings, loading and computing, levels of detail, the
// geometry record and the leaf wind. The tree itself is made in TreeGenerator.cpp.
#include "platform/tree/SpeedTreeRT.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/tree/TreeData.h"

namespace {

// A full turn in radians. It sets the sine's period in RockingAngle and, halved, the bound on the
// rocking angle.
constexpr double kTwoPi = 6.28318530717958647692;
// Wind matrices rock out of step with each other by the golden angle.
constexpr double kMatrixPhase = 2.39996322972865332;
// The alpha-test value of a part at full visibility; 255 hides it (the test is "greater").
constexpr float kAlphaTestShown = 80.0f;
// With a "greater" alpha test, nothing passes at 255, so a leaf layer at this value draws nothing.
// Fading moves a layer's value between 80 and 255.
constexpr float kAlphaTestHidden = 255.0f;
// Leaves cross-fade to the next level over the last quarter of each level's range.
constexpr float kFadeStart = 0.75f;
// Used when SetWindStrength received a negative or non-finite leaf angle or frequency, both of
// which it stores as -1.
constexpr float kDefaultRockingAngle = 0.12f;     // radians at strength 1
constexpr float kDefaultRockingFrequency = 0.4f;  // cycles a second
// The camera's view looks down steeply enough for the top billboard below this z.
constexpr float kTopViewZ = -0.7f;

// Settings shared by every CSpeedTreeRT and read by Compute, the level-of-detail code and the
// animation. The state also holds the last error text and the one-shot test switches armed by
// FailNextCall.
struct SClassState {
    int32_t windMatrices = 1;
    // Light 0's attributes. SetLightAttributes replaces them only as a whole, and Compute copies
    // them into each recipe, so a later change reaches a tree only when it is computed again.
    float light[CSpeedTreeRT::kLightAttributeCount] = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.5f,
                                                       0.5f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bool lightOn = false;
    SVec3 eye;
    // The camera direction starts along +y. SetCamera stores a normalised direction and passes the
    // previous one as Normalized's second argument.
    SVec3 direction{0.0f, 1.0f, 0.0f};
    double time = 0.0;
    bool flip = false;
    bool dropToBillboard = false;
    std::string error;
    bool failLoad = false;
    bool failCompute = false;
    bool failInstance = false;
    // -1 means the leaf count is not forced. ForceLeafCount stores -1 for any negative count and
    // caps every other count at kMaxForcedLeaves.
    int32_t forcedLeafCount = -1;
};

// A function-local static, built on first use, so every tree and instance in the process shares
// one state.
SClassState& ClassState() {
    static SClassState state;
    return state;
}

// Stores the text as the current error and returns false, so callers can write "return Fail(...)".
// The text is copied into the std::string, so a stack buffer such as the one in LoadTree(const
// char*) may be passed. A later success does not clear the error.
bool Fail(const char* text) {
    ClassState().error = text;
    return false;
}

// Takes a pending test failure of one call.
bool TakeTestFailure(bool& pending) {
    // Returns the armed flag and disarms it, so each FailNextCall fails exactly one later call of
    // its kind. Every guarded method checks this before anything else.
    const bool fail = pending;
    pending = false;
    return fail;
}

// True when count is 0. False as soon as any value is NaN or infinite.
bool AllFinite(const float* values, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// The camera's right and up, for cards and billboards that face it.
void CameraAxes(SVec3& right, SVec3& up) {
    // Right is the direction crossed with +z, and up is right crossed with the direction. For
    // direction (0,1,0), right is (1,0,0) and up is (0,0,1). When the camera looks straight up or
    // down the cross product is zero, and the fallbacks +x and +z are passed to Normalized.
    const SVec3 direction = ClassState().direction;
    right = Normalized(Cross(direction, {0.0f, 0.0f, 1.0f}), {1.0f, 0.0f, 0.0f});
    up = Normalized(Cross(right, direction), {0.0f, 0.0f, 1.0f});
}

}  // namespace

// Where the level of detail stands: a level, the billboard stage, and how far the leaves have
// faded towards the next level (0 none).
struct CSpeedTreeRT::SLodState {
    // The level runs from 0 to kLodLevelCount - 1. When billboard is set, CurrentLod has put the
    // level on the last one.
    int32_t level = 0;
    bool billboard = false;
    float fade = 0.0f;
};

// Both limits start infinite. Until SetLodLimits is called, any finite distance is at most the
// near limit, so ComputeLodLevel gives 1.0, full detail.
CSpeedTreeRT::CSpeedTreeRT()
    : m_lodNear(std::numeric_limits<float>::infinity()), m_lodFar(std::numeric_limits<float>::infinity()) {}

CSpeedTreeRT::~CSpeedTreeRT() = default;

void CSpeedTreeRT::SetNumWindMatrices(int32_t count) {
    // Counts outside 1..kMaxWindMatrices record an error and leave the shared count unchanged.
    if (count < 1 || count > kMaxWindMatrices) {
        Fail("CSpeedTreeRT::SetNumWindMatrices: the count must be 1 to 16");
        return;
    }
    ClassState().windMatrices = count;
}

void CSpeedTreeRT::SetLightAttributes(uint32_t light, const float* attributes) {
    // Lights other than 0 are ignored without an error. Light 0's attributes are copied only when
    // all kLightAttributeCount values are present and finite.
    if (light != 0) return;  // only light 0 lights trees
    if (!attributes || !AllFinite(attributes, kLightAttributeCount)) {
        Fail("CSpeedTreeRT::SetLightAttributes: missing or not finite attributes");
        return;
    }
    std::copy(attributes, attributes + kLightAttributeCount, ClassState().light);
}

void CSpeedTreeRT::SetLightState(uint32_t light, bool on) {
    if (light == 0) ClassState().lightOn = on;
}

void CSpeedTreeRT::SetCamera(const float* position, const float* direction) {
    // Both pointers must supply three finite floats. On failure neither the eye nor the direction
    // changes.
    if (!position || !direction || !AllFinite(position, 3) || !AllFinite(direction, 3)) {
        Fail("CSpeedTreeRT::SetCamera: missing or not finite values");
        return;
    }
    SClassState& state = ClassState();
    state.eye = {position[0], position[1], position[2]};
    state.direction = Normalized({direction[0], direction[1], direction[2]}, state.direction);
}

void CSpeedTreeRT::SetTime(float seconds) {
    // A non-finite time is ignored without an error. The time is kept as a double so that
    // frequency times time stays precise over long runs.
    if (std::isfinite(seconds)) ClassState().time = seconds;
}

void CSpeedTreeRT::SetTextureFlip(bool flip) { ClassState().flip = flip; }

void CSpeedTreeRT::SetDropToBillboard(bool drop) { ClassState().dropToBillboard = drop; }

const char* CSpeedTreeRT::GetCurrentError() { return ClassState().error.c_str(); }

// Each case arms one failure for the next LoadTree, Compute or MakeInstance respectively.
// TakeTestFailure consumes it.
void CSpeedTreeRT::FailNextCall(ETestCall call) {
    SClassState& state = ClassState();
    switch (call) {
        case ETestCall::LoadTree:
            state.failLoad = true;
            break;
        case ETestCall::Compute:
            state.failCompute = true;
            break;
        case ETestCall::MakeInstance:
            state.failInstance = true;
            break;
    }
}

void CSpeedTreeRT::ForceLeafCount(int32_t count) {
    ClassState().forcedLeafCount = count < 0 ? -1 : std::min(count, kMaxForcedLeaves);
}

void CSpeedTreeRT::SetWindStrength(float strength, float leafAngle, float leafFrequency) {
    // A non-finite strength becomes 0, which turns leaf rocking off in RockingAngle. A non-finite
    // angle or frequency becomes -1, which selects the defaults.
    m_windStrength = std::isfinite(strength) ? strength : 0.0f;
    m_leafAngle = std::isfinite(leafAngle) ? leafAngle : -1.0f;
    m_leafFrequency = std::isfinite(leafFrequency) ? leafFrequency : -1.0f;
}

void CSpeedTreeRT::SetLocalMatrices(uint32_t start, uint32_t count) {
    m_localStart = start;
    // The count is kept at least 1 because RockingAngle computes group % m_localCount.
    m_localCount = std::max(1u, count);
}

bool CSpeedTreeRT::LoadTree(const uint8_t* bytes, uint32_t count) {
    // Checks run in order: the test switch, then instances, then empty input. Only a hash of the
    // bytes is kept, and Compute builds the tree from it later. Resetting m_data drops this
    // object's share of any earlier tree, while instances keep theirs.
    if (TakeTestFailure(ClassState().failLoad)) return Fail("CSpeedTreeRT::LoadTree: failed by the test switch");
    if (m_isInstance) return Fail("CSpeedTreeRT::LoadTree: an instance cannot load a tree");
    if (!bytes || count == 0) return Fail("CSpeedTreeRT::LoadTree: the tree file is empty");
    m_fileHash = HashTreeBytes(bytes, count);
    m_loaded = true;
    m_data.reset();
    return true;
}

// Always fails. The name is cut to 256 characters so the whole message fits the 320-byte buffer.
bool CSpeedTreeRT::LoadTree(const char* fileName) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "CSpeedTreeRT::LoadTree: trees are loaded from memory, never read from a file [%.256s]",
                  fileName ? fileName : "");
    return Fail(text);
}

void CSpeedTreeRT::SetBranchLightingMethod(int32_t method) { m_branchLighting = method; }
void CSpeedTreeRT::SetLeafLightingMethod(int32_t method) { m_leafLighting = method; }
void CSpeedTreeRT::SetFrondLightingMethod(int32_t method) { m_frondLighting = method; }
// The branch and frond wind methods are accepted and have no effect.
void CSpeedTreeRT::SetBranchWindMethod(int32_t) {}
void CSpeedTreeRT::SetLeafWindMethod(int32_t method) { m_leafWind = method; }
void CSpeedTreeRT::SetFrondWindMethod(int32_t) {}

// Clamped to 1..kMaxRockingGroups.
void CSpeedTreeRT::SetNumLeafRockingGroups(int32_t count) { m_rockingGroups = std::clamp(count, 1, kMaxRockingGroups); }

void CSpeedTreeRT::SetTreeSize(float size, float variance) {
    if (!std::isfinite(size) || !std::isfinite(variance)) {
        Fail("CSpeedTreeRT::SetTreeSize: not finite");
        return;
    }
    m_treeSize = size;
    m_sizeVariance = variance;
}

// Checks run in order: the test switch, instance, loaded, then a null transform and composited
// strips are both required. The recipe captures the shared state as it is now. Lighting is baked
// in only while light 0 is on and the part's method is kLightingBaked.
bool CSpeedTreeRT::Compute(const float* transform, uint32_t seed, bool compositeStrips) {
    SClassState& state = ClassState();
    if (TakeTestFailure(state.failCompute)) return Fail("CSpeedTreeRT::Compute: failed by the test switch");
    if (m_isInstance) return Fail("CSpeedTreeRT::Compute: an instance shares its tree and cannot compute");
    if (!m_loaded) return Fail("CSpeedTreeRT::Compute: no tree loaded");
    if (transform) return Fail("CSpeedTreeRT::Compute: a transform is not supported");
    if (!compositeStrips) return Fail("CSpeedTreeRT::Compute: strips are always composited");

    STreeRecipe recipe;
    recipe.fileHash = m_fileHash;
    recipe.seed = seed;
    recipe.size = m_treeSize;
    recipe.variance = m_sizeVariance;
    recipe.forcedLeafCount = state.forcedLeafCount;
    recipe.rockingGroups = m_rockingGroups;
    recipe.flipTexCoords = state.flip;
    recipe.lightBranches = state.lightOn && m_branchLighting == kLightingBaked;
    recipe.lightFronds = state.lightOn && m_frondLighting == kLightingBaked;
    recipe.lightLeaves = state.lightOn && m_leafLighting == kLightingBaked;
    std::copy(state.light, state.light + kLightAttributeCount, recipe.light);

    // Built in place: the strip tables point into the data, which never moves afterwards.
    auto data = std::make_shared<STreeData>();
    std::string error;
    // On failure the previous tree stays in m_data, and the generator's message becomes the
    // current error.
    if (!GenerateTree(recipe, *data, error)) return Fail(error.c_str());
    m_data = std::move(data);
    // The cached card corners are cleared so that AnimateCards rebuilds them at the new tree's
    // card count.
    for (std::vector<float>& corners : m_cardCorners) corners.clear();
    return true;
}

void CSpeedTreeRT::GetBoundingBox(float* box) const {
    if (!box) return;
    // Writes six floats, all zero until a tree has been computed.
    for (int i = 0; i < 6; ++i) box[i] = m_data ? m_data->box[i] : 0.0f;
}

void CSpeedTreeRT::SetLeafRockingState(bool on) { m_rocking = on; }

void CSpeedTreeRT::SetLodLimits(float nearDistance, float farDistance) {
    // Written as a negated condition so that a NaN limit also fails. Near may equal far;
    // ComputeLodLevel then takes one of its first two branches and never divides by zero.
    if (!(nearDistance >= 0.0f && farDistance >= nearDistance) || !std::isfinite(farDistance)) {
        Fail("CSpeedTreeRT::SetLodLimits: the limits must be finite with 0 <= near <= far");
        return;
    }
    m_lodNear = nearDistance;
    m_lodFar = farDistance;
}

// The names are fixed. There is no self-shadow texture.
void CSpeedTreeRT::GetTextures(STextures& textures) const {
    textures.branch = "branch";
    textures.selfShadow.clear();
    textures.composite = "composite";
}

// Materials 0, 1 and 2 belong to branches, fronds and leaves. Each getter returns null before
// Compute.
const float* CSpeedTreeRT::GetBranchMaterial() const { return m_data ? m_data->materials[0] : nullptr; }
const float* CSpeedTreeRT::GetFrondMaterial() const { return m_data ? m_data->materials[1] : nullptr; }
const float* CSpeedTreeRT::GetLeafMaterial() const { return m_data ? m_data->materials[2] : nullptr; }

int32_t CSpeedTreeRT::GetNumBranchLodLevels() const { return m_data ? kLodLevelCount : 0; }
int32_t CSpeedTreeRT::GetNumFrondLodLevels() const { return m_data ? kLodLevelCount : 0; }
int32_t CSpeedTreeRT::GetNumLeafLodLevels() const { return m_data ? kLodLevelCount : 0; }

// Returns a new object the caller owns. It shares this tree's data through the shared_ptr and
// copies the per-tree settings, position and level of detail. Card corners are not copied; each
// instance animates its own. The test switch is checked first, and a tree must already be
// computed.
CSpeedTreeRT* CSpeedTreeRT::MakeInstance() {
    if (TakeTestFailure(ClassState().failInstance)) {
        Fail("CSpeedTreeRT::MakeInstance: failed by the test switch");
        return nullptr;
    }
    if (!m_data) {
        Fail("CSpeedTreeRT::MakeInstance: no computed tree");
        return nullptr;
    }
    auto* instance = new CSpeedTreeRT();
    instance->m_data = m_data;
    instance->m_isInstance = true;
    instance->m_loaded = m_loaded;
    instance->m_fileHash = m_fileHash;
    instance->m_treeSize = m_treeSize;
    instance->m_sizeVariance = m_sizeVariance;
    instance->m_branchLighting = m_branchLighting;
    instance->m_leafLighting = m_leafLighting;
    instance->m_frondLighting = m_frondLighting;
    instance->m_leafWind = m_leafWind;
    instance->m_rockingGroups = m_rockingGroups;
    instance->m_rocking = m_rocking;
    instance->m_windStrength = m_windStrength;
    instance->m_leafAngle = m_leafAngle;
    instance->m_leafFrequency = m_leafFrequency;
    instance->m_localStart = m_localStart;
    instance->m_localCount = m_localCount;
    std::copy(m_position, m_position + 3, instance->m_position);
    instance->m_lodLevel = m_lodLevel;
    instance->m_lodNear = m_lodNear;
    instance->m_lodFar = m_lodFar;
    return instance;
}

void CSpeedTreeRT::SetTreePosition(float x, float y, float z) {
    // The position changes only when all three coordinates are finite.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        Fail("CSpeedTreeRT::SetTreePosition: not finite");
        return;
    }
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
}

const float* CSpeedTreeRT::GetTreePosition() const { return m_position; }

// The level falls linearly from 1 at the near limit to 0 at the far limit. With near 10, far 50
// and a distance of 30: (50 - 30) / 40 = 0.5.
void CSpeedTreeRT::ComputeLodLevel() {
    const SVec3 offset = ClassState().eye - SVec3{m_position[0], m_position[1], m_position[2]};
    const float distance = std::sqrt(Dot(offset, offset));
    if (distance <= m_lodNear)
        m_lodLevel = 1.0f;
    else if (distance >= m_lodFar)
        m_lodLevel = 0.0f;
    else
        m_lodLevel = (m_lodFar - distance) / (m_lodFar - m_lodNear);
}

// NaN selects full detail (1.0). Every other value is clamped to 0..1.
void CSpeedTreeRT::SetLodLevel(float level) { m_lodLevel = std::isnan(level) ? 1.0f : std::clamp(level, 0.0f, 1.0f); }

uint32_t CSpeedTreeRT::GetCollisionObjectCount() const { return m_data ? 2u : 0u; }

// Returns false, leaving the outputs untouched, when there is no tree, the index is 2 or more, or
// an output pointer is null.
bool CSpeedTreeRT::GetCollisionObject(uint32_t index, ECollisionType& type, float* position, float* dimensions) const {
    if (!m_data || index >= 2 || !position || !dimensions) return false;
    const SCollisionShape& shape = m_data->collision[index];
    type = shape.type;
    std::copy(shape.position, shape.position + 3, position);
    std::copy(shape.dimensions, shape.dimensions + 3, dimensions);
    return true;
}

// The range 1.0 .. 0.0 falls into three equal bands, levels 0, 1 and 2; with drop to billboard,
// 0.0 itself shows the billboards alone.
CSpeedTreeRT::SLodState CSpeedTreeRT::CurrentLod() const {
    SLodState lod;
    if (ClassState().dropToBillboard && m_lodLevel <= 0.0f) {
        lod.level = kLodLevelCount - 1;
        lod.billboard = true;
        return lod;
    }
    // With three levels, a level of 0.4 gives position 1.8. That is level 1 with 0.8 of the band
    // behind it, past 0.75, so the fade is (0.8 - 0.75) / 0.25 = 0.2. A level of 0 gives position
    // 3, which is held to level 2, and the last level never fades.
    const float position = (1.0f - m_lodLevel) * static_cast<float>(kLodLevelCount);
    lod.level = std::min(static_cast<int32_t>(position), kLodLevelCount - 1);
    const float within = position - static_cast<float>(lod.level);
    if (lod.level < kLodLevelCount - 1 && within > kFadeStart) lod.fade = (within - kFadeStart) / (1.0f - kFadeStart);
    return lod;
}

// Only parts selected by the mask are rebuilt; each Fill resets its own record first. A level
// override of 0 or more chooses the level directly, and a negative one follows CurrentLod.
void CSpeedTreeRT::GetGeometry(SGeometry& geometry, uint32_t mask, int32_t branchLod, int32_t frondLod,
                               int32_t leafLod) {
    if (mask & kBranchGeometry) FillIndexed(geometry.branches, true, branchLod);
    if (mask & kFrondGeometry) FillIndexed(geometry.fronds, false, frondLod);
    if (mask & kLeafGeometry) FillLeaves(geometry, leafLod);
    if (mask & kBillboardGeometry) FillBillboards(geometry);
}

void CSpeedTreeRT::FillIndexed(SGeometry::SIndexed& record, bool branches, int32_t lodOverride) const {
    // The vertex arrays are exposed whenever the part has vertices. One strip is exposed only when
    // the chosen level's strip length is non-zero. The alpha value is 0 only at the billboard
    // stage without an override.
    record = SGeometry::SIndexed();
    if (!m_data) return;
    const SIndexedPart& part = branches ? m_data->branches : m_data->fronds;
    const SLodState lod = CurrentLod();
    const int32_t level = lodOverride >= 0 ? std::min(lodOverride, kLodLevelCount - 1) : lod.level;
    record.vertexCount = part.VertexCount();
    if (record.vertexCount > 0) {
        record.coords = part.coords.data();
        record.colors = part.colors.data();
        record.texCoords0 = part.texCoords0.data();
        record.texCoords1 = part.texCoords1.data();
    }
    record.lodLevel = level;
    if (part.stripLengths[level] == 0) return;
    record.stripCount = 1;
    record.stripLengths = &part.stripLengths[level];
    record.strips = &part.stripStarts[level];
    record.alphaTestValue = (lodOverride < 0 && lod.billboard) ? 0.0f : kAlphaTestShown;
}

// Two leaf layers cross-fade. The current level's alpha value rises from 80 towards 255 as the
// fade grows, while the next level's falls from 255. With fade 0.2 and a span of 175, the values
// are 115 and 220, and the two meet at a fade of 0.5. An override gives a single fully shown
// layer. At the billboard stage no leaves are drawn.
void CSpeedTreeRT::FillLeaves(SGeometry& geometry, int32_t lodOverride) {
    struct SLayer {
        int32_t level;
        float alphaTest;
    };
    SLayer layers[2] = {{-1, 0.0f}, {-1, 0.0f}};
    if (m_data) {
        const SLodState lod = CurrentLod();
        if (lodOverride >= 0) {
            layers[0] = {std::min(lodOverride, kLodLevelCount - 1), kAlphaTestShown};
        } else if (!lod.billboard) {
            const float span = kAlphaTestHidden - kAlphaTestShown;
            layers[0] = {lod.level, kAlphaTestShown + span * lod.fade};
            if (lod.fade > 0.0f) layers[1] = {lod.level + 1, kAlphaTestHidden - span * lod.fade};
        }
    }
    for (int i = 0; i < 2; ++i) {
        SGeometry::SLeaf& record = geometry.leaves[i];
        record = SGeometry::SLeaf();
        // lodLevel is set even for a level with no cards, but such a record stays inactive.
        if (layers[i].level < 0) continue;
        const SLeafLevel& leaves = m_data->leaves[layers[i].level];
        record.lodLevel = layers[i].level;
        if (leaves.cards.empty()) continue;
        // The record points into m_cardCorners[level], so it shows the corners from this call's
        // animation.
        AnimateCards(layers[i].level);
        record.isActive = true;
        record.alphaTestValue = layers[i].alphaTest;
        record.leafCount = static_cast<uint32_t>(leaves.cards.size());
        record.centers = leaves.centers.data();
        record.colors = leaves.colors.data();
        record.cards = leaves.cards.data();
        record.cardCount = m_data->CardCount();
        record.cardCorners = m_cardCorners[layers[i].level].data();
        record.cardTexCoords = m_data->cardTexCoords.data();
    }
}

// The angle the leaves of a rocking group lean by now: each group follows one of the tree's
// wind matrices, each matrix its own phase.
float CSpeedTreeRT::RockingAngle(uint32_t group) const {
    // Leaves stay still when rocking is off, when the leaf wind method is not kWindCpu, or when
    // the strength is 0.
    if (!m_rocking || m_leafWind != kWindCpu || m_windStrength == 0.0f) return 0.0f;
    const SClassState& state = ClassState();
    const auto matrices = static_cast<uint32_t>(state.windMatrices);
    // The matrix is the local start plus the group taken modulo the local count, wrapped to the
    // matrix count. With 4 matrices, start 6, count 3 and group 5: (2 + 2) % 4 = 0. Reducing the
    // start first keeps the sum from overflowing.
    const uint32_t matrix = (m_localStart % matrices + group % m_localCount) % matrices;
    // Beyond half a turn either way rocking means nothing; the bound also keeps huge values finite.
    const double angle =
        std::clamp(static_cast<double>(m_leafAngle >= 0.0f ? m_leafAngle : kDefaultRockingAngle) * m_windStrength,
                   -kTwoPi / 2, kTwoPi / 2);
    const double frequency = m_leafFrequency >= 0.0f ? m_leafFrequency : kDefaultRockingFrequency;
    // Keeping only the fraction of a cycle keeps the sine's argument small at large times. The
    // sine repeats each cycle, so only rounding changes.
    const double cycles = std::fmod(frequency * state.time, 1.0);
    return static_cast<float>(angle * std::sin(kTwoPi * cycles + kMatrixPhase * matrix));
}

// Each card's four corners: a square of its shape's size, turned in its plane by its group's
// rocking angle, facing the camera.
void CSpeedTreeRT::AnimateCards(int32_t level) {
    const uint32_t cardCount = m_data->CardCount();
    std::vector<float>& corners = m_cardCorners[level];
    corners.resize(12u * cardCount);
    SVec3 right, up;
    CameraAxes(right, up);
    static constexpr float kCornerSigns[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    for (uint32_t group = 0; group < m_data->rockingGroups; ++group) {
        const float angle = RockingAngle(group);
        const float cosine = std::cos(angle);
        const float sine = std::sin(angle);
        for (uint32_t shape = 0; shape < kCardShapes; ++shape) {
            const float half = m_data->cardHalfSizes[level][shape];
            float* out = &corners[12u * (shape + kCardShapes * group)];
            for (const auto& sign : kCornerSigns) {
                const float a = half * (sign[0] * cosine - sign[1] * sine);
                const float b = half * (sign[0] * sine + sign[1] * cosine);
                const SVec3 offset = right * a + up * b;
                *out++ = offset.x;
                *out++ = offset.y;
                *out++ = offset.z;
            }
        }
    }
}

// Billboard 0 stands on the ground facing the camera, as wide as the box; billboard 1 lies at
// the crown's middle, seen when the camera looks down steeply. Only at the billboard stage.
void CSpeedTreeRT::FillBillboards(SGeometry& geometry) const {
    // Both billboards are reset, and neither is shown outside the billboard stage.
    for (SGeometry::SBillboard& billboard : geometry.billboards) billboard = SGeometry::SBillboard();
    if (!m_data || !CurrentLod().billboard) return;
    const float* box = m_data->box;
    const float radius = box[3];
    SVec3 right, up;
    CameraAxes(right, up);
    // Across is the camera's right flattened onto the ground, so the side billboard stays upright.
    // Its quad runs from -across to +across at z 0 and up to box[5].
    const SVec3 across = Normalized({right.x, right.y, 0.0f}, {1.0f, 0.0f, 0.0f}) * radius;
    const SVec3 height{0.0f, 0.0f, box[5]};
    const SVec3 upright[4] = {across * -1.0f, across, across + height, height - across};
    SGeometry::SBillboard& side = geometry.billboards[0];
    side.isActive = true;
    side.alphaTestValue = kAlphaTestShown;
    for (int c = 0; c < 4; ++c) {
        side.coords[3 * c] = upright[c].x;
        side.coords[3 * c + 1] = upright[c].y;
        side.coords[3 * c + 2] = upright[c].z;
    }
    std::copy(m_data->billboardTexCoords[0], m_data->billboardTexCoords[0] + 8, side.texCoords);

    // The top billboard appears only when the camera looks down below z -0.7. It is a square 2 *
    // radius wide at the crown's middle height, in the tree's own coordinates.
    if (ClassState().direction.z >= kTopViewZ) return;
    SGeometry::SBillboard& top = geometry.billboards[1];
    top.isActive = true;
    top.alphaTestValue = kAlphaTestShown;
    const float flat[4][2] = {{-radius, -radius}, {radius, -radius}, {radius, radius}, {-radius, radius}};
    for (int c = 0; c < 4; ++c) {
        top.coords[3 * c] = flat[c][0];
        top.coords[3 * c + 1] = flat[c][1];
        top.coords[3 * c + 2] = m_data->crownCenterZ;
    }
    std::copy(m_data->billboardTexCoords[1], m_data->billboardTexCoords[1] + 8, top.texCoords);
}
