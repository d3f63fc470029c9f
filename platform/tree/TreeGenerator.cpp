// The procedural tree: the file's hash picks the kind of tree (its parameters, within fixed
// bounds), the hash mixed with the seed places every branch, frond and leaf. docs/trees.md
// describes the result for the people who ship tree files.
#include <algorithm>
#include <cmath>

#include "platform/tree/TreeData.h"

// The negated test also sends a NaN length to the fallback, since NaN > 1e-6 is false; an infinite
// length falls back too. Example: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8), while (0, 0,
// 0) returns the fallback.
SVec3 Normalized(SVec3 v, SVec3 fallback) {
    const float length = std::sqrt(Dot(v, v));
    if (!(length > 1e-6f) || !std::isfinite(length)) return fallback;
    return v * (1.0f / length);
}

// Each byte is xored in and then multiplied, so byte order matters: the same bytes in another
// order give another hash. With count 0, the starting value comes back unchanged.
uint64_t HashTreeBytes(const uint8_t* bytes, uint32_t count) {
    uint64_t hash = 14695981039346656037ull;
    for (uint32_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

namespace {

constexpr float kPi = 3.14159265358979f;
// In radians. Adding it once per branch spreads branches around the trunk so that neighbours in
// height never line up.
constexpr float kGoldenAngle = 2.39996323f;
// The largest vertex count whose indices still fit the 16-bit strip indices. AddTube and
// AddFrondQuad refuse any piece that would go past it.
constexpr uint32_t kMaxVertices = 65535;
constexpr float kMinHeight = 1.0f;
// The bounds for a height set through the recipe's size and variance.
constexpr float kMaxHeight = 100000.0f;
// Leaf cards grow at lower levels so fewer leaves still fill the crown.
constexpr float kLevelCardScales[CSpeedTreeRT::kLodLevelCount] = {1.0f, 1.4f, 2.0f};

// splitmix64: small, fast and the same on every machine.
class CRandom {
public:
    explicit CRandom(uint64_t seed) : m_state(seed) {}
    // The state moves by a fixed step on each call, so one seed always gives the same sequence on
    // every machine.
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 24 bits of Next and scales them by 2^-24, giving [0, 1) without ever reaching
    // 1. Example: 8388608 becomes 0.5.
    float Unit() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }
    // Returns values in [low, high); high itself never comes back.
    float Range(float low, float high) { return low + (high - low) * Unit(); }
    // Both ends are included, because the modulus is the span plus one. Example: Int(6, 10) is 6 +
    // Next() % 5, so 6 to 10.
    int32_t Int(int32_t low, int32_t high) {
        return low + static_cast<int32_t>(Next() % static_cast<uint64_t>(high - low + 1));
    }

private:
    uint64_t m_state;
};

// The kind of tree; every value within the bounds docs/trees.md lists.
struct SParameters {
    float height;           // units
    float trunkRadius;      // of the height
    int32_t trunkSides;     // around the trunk at full detail
    int32_t trunkSegments;  // along it
    float crownBase;        // of the height: where branches, fronds and leaves begin
    float crownRadius;      // of the height
    int32_t branchLevels;   // 1 trunk only, 2 with branches, 3 with twigs on the branches
    int32_t branchCount;
    int32_t twigCount;      // per branch
    float branchElevation;  // radians above the horizontal
    float branchCurve;      // upward bend of branches, of their length
    bool fronds;
    int32_t frondsPerHost;
    int32_t leafCount;  // at full detail
    float leafSize;     // of the height
    float cardScales[kCardShapes];
    float trunkBend;    // of the height
    float leafShading;  // how much darker a leaf may be than its neighbours
};

// Every draw comes from the generator seeded by the file hash alone, so the seed never changes the
// kind of tree. The order of the draws decides which hash gives which parameters: inserting or
// reordering a draw changes the tree of every existing file.
SParameters DrawParameters(CRandom& kind) {
    SParameters p;
    p.height = kind.Range(500.0f, 1800.0f);
    p.trunkRadius = kind.Range(0.02f, 0.045f);
    p.trunkSides = kind.Int(6, 10);
    p.trunkSegments = kind.Int(6, 10);
    p.crownBase = kind.Range(0.25f, 0.55f);
    p.crownRadius = kind.Range(0.18f, 0.35f);
    p.branchLevels = kind.Int(1, 3);
    p.branchCount = kind.Int(4, 9);
    p.twigCount = kind.Int(2, 4);
    p.branchElevation = kind.Range(15.0f, 60.0f) * kPi / 180.0f;
    p.branchCurve = kind.Range(-0.05f, 0.2f);
    // Only draws below 0.4 give the kind fronds.
    p.fronds = kind.Unit() < 0.4f;
    p.frondsPerHost = kind.Int(1, 3);
    p.leafCount = kind.Int(120, static_cast<int32_t>(CSpeedTreeRT::kMaxLeaves));
    p.leafSize = kind.Range(0.025f, 0.05f);
    for (float& scale : p.cardScales) scale = kind.Range(0.8f, 1.2f);
    p.trunkBend = kind.Range(0.0f, 0.04f);
    p.leafShading = kind.Range(0.1f, 0.3f);
    return p;
}

// Light 0 as the colours are baked: colour = material ambient x light ambient + material
// diffuse x light diffuse x max(0, normal . direction to the light), times a shade factor.
struct SShade {
    bool lit = false;
    SVec3 toLight;
    float diffuse[3] = {};
    float ambient[3] = {};
    const float* material = nullptr;

    // When unlit, returns opaque white. Material[c] is diffuse and material[3 + c] is ambient, as
    // in the material layout. Each channel is clamped to 0..1, rounded to 0..255 and shifted into
    // ARGB (red 16, green 8, blue 0). Example: ambient 0.8 x 0.5 plus diffuse 1 x 1 x facing 0.5
    // gives 0.9, which becomes 230.
    uint32_t Color(SVec3 normal, float factor) const {
        if (!lit) return 0xFFFFFFFFu;
        const float facing = std::max(0.0f, Dot(normal, toLight));
        uint32_t color = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            const float value = (material[3 + c] * ambient[c] + material[c] * diffuse[c] * facing) * factor;
            const auto byte = static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
            color |= byte << (16 - 8 * c);
        }
        return color;
    }
};

// A branch (or the trunk) as a curve with a radius along it, s from 0 at the base to 1.
struct SLimb {
    SVec3 base;
    SVec3 direction;
    float length = 0.0f;
    float radius = 0.0f;
    float curve = 0.0f;  // upward bend, of the length
    float taper = 0.8f;  // how much thinner the tip is
    SVec3 bend;          // sideways bend at the tip (the trunk's)

    // A straight line, plus the sideways bend and the upward curve, both growing with s squared.
    // Example: length 10, curve 0.2, s 0.5 adds 0.5 to z.
    SVec3 At(float s) const {
        return base + direction * (s * length) + bend * (s * s) + SVec3{0.0f, 0.0f, curve * s * s * length};
    }
    // The radius falls linearly to (1 - taper) at the tip: taper 0.8 leaves 20 percent of the
    // radius.
    float RadiusAt(float s) const { return radius * (1.0f - taper * s); }
};

// One builder makes one tree. Build fills the parameters, places the limbs, then appends branches,
// fronds and leaves to the data's parts and finishes the tables. Vertices are appended, so strip
// indices count from whatever the parts already hold.
class CTreeBuilder {
public:
    CTreeBuilder(const STreeRecipe& recipe, STreeData& data) : m_recipe(recipe), m_data(data) {}
    bool Build(std::string& error);

private:
    // Every texture v passes through here. Without the flip, v becomes 1 - v (V(0.25) is 0.75);
    // with the flip, the image v is kept as it is.
    float V(float imageV) const { return m_recipe.flipTexCoords ? imageV : 1.0f - imageV; }
    SShade MakeShade(bool lit, const float* material) const;
    void KeepBelowTop(SLimb& limb) const;
    void PlaceLimbs(CRandom& place);
    void AddTube(SIndexedPart& part, std::vector<uint16_t>& strip, const SLimb& limb, int32_t sides, int32_t segments,
                 const SShade& shade);
    void AddFrondQuad(std::vector<uint16_t>& strip, SVec3 base, SVec3 direction, SVec3 side, const SShade& shade);
    void BuildBranches();
    void BuildFronds(CRandom& place);
    void BuildLeaves(CRandom& place);
    void Finish();

    const STreeRecipe& m_recipe;
    STreeData& m_data;
    SParameters m_p{};
    float m_height = 0.0f;
    float m_crownBottom = 0.0f;
    float m_crownRadius = 0.0f;
    float m_crownHalfHeight = 0.0f;
    SLimb m_trunk;
    std::vector<SLimb> m_branches;
    std::vector<SLimb> m_twigs;
    // Set by AddTube or AddFrondQuad when a piece would pass kMaxVertices. The piece is skipped,
    // and Build fails only after every part has been built.
    bool m_overflow = false;
};

// Pieces join into one strip through repeated indices (degenerate triangles); a piece starts at
// an even position so its triangles keep the winding they were made with.
void JoinStrip(std::vector<uint16_t>& strip, const std::vector<uint16_t>& piece) {
    // Example: strip [0,1,2] and piece [3,4,5,6]. Pushing 2 and 3 gives size 5, which is odd, so 3
    // is pushed again; the piece then starts at position 6, an even one.
    if (piece.empty()) return;
    if (!strip.empty()) {
        strip.push_back(strip.back());
        strip.push_back(piece.front());
        if (strip.size() % 2 != 0) strip.push_back(piece.front());
    }
    strip.insert(strip.end(), piece.begin(), piece.end());
}

// Attributes 0..2 are the direction, 3..5 diffuse and 6..8 ambient; specular is not read. A zero
// direction falls back to straight up. The material pointer leads into m_data.materials, so Build
// copies the materials before any shade is made.
SShade CTreeBuilder::MakeShade(bool lit, const float* material) const {
    SShade shade;
    shade.lit = lit;
    shade.material = material;
    const float* light = m_recipe.light;
    shade.toLight = Normalized({light[0], light[1], light[2]}, {0.0f, 0.0f, 1.0f});
    for (int c = 0; c < 3; ++c) {
        shade.diffuse[c] = light[3 + c];
        shade.ambient[c] = light[6 + c];
    }
    return shade;
}

// Shortens a limb whose tip would rise above the tree's top.
void CTreeBuilder::KeepBelowTop(SLimb& limb) const {
    // Branches and twigs have no bend, so the tip's height is linear in length and the scaled tip
    // lands on the limit unless the 5 percent floor applies. Example: base 600, tip 1100, height
    // 1000 gives a limit of 970 and a factor of 370/500 = 0.74. The second test skips limbs whose
    // tip is not above their base, which avoids a zero or negative divisor.
    const float limit = 0.97f * m_height;
    const float tipZ = limb.At(1.0f).z;
    if (tipZ > limit && tipZ > limb.base.z)
        limb.length *= std::max(0.05f, (limit - limb.base.z) / (tipZ - limb.base.z));
}

// The draws from place come in a fixed order (bend, start azimuth, then per branch and per twig),
// and BuildFronds and BuildLeaves continue the same sequence, so changing any count here moves
// every later leaf.
void CTreeBuilder::PlaceLimbs(CRandom& place) {
    m_trunk.base = {0.0f, 0.0f, 0.0f};
    m_trunk.direction = {0.0f, 0.0f, 1.0f};
    m_trunk.length = 0.9f * m_height;
    m_trunk.radius = m_p.trunkRadius * m_height;
    m_trunk.taper = 0.75f;
    const float bendAngle = place.Range(0.0f, 2.0f * kPi);
    m_trunk.bend = SVec3{std::cos(bendAngle), std::sin(bendAngle), 0.0f} * (m_p.trunkBend * m_height);

    if (m_p.branchLevels < 2) return;
    // The trunk is 0.9 of the height and the crown base at most 0.55, so firstT is at most about
    // 0.61 and the band of branches up to 0.95 is never empty.
    const float firstT = m_crownBottom / m_trunk.length;
    const float startAzimuth = place.Range(0.0f, 2.0f * kPi);
    for (int32_t k = 0; k < m_p.branchCount; ++k) {
        // Branch k sits in the k-th of branchCount equal slots, jittered inside it. Example:
        // firstT 0.4 and 4 branches give slots of 0.1375, so k 1 with jitter 0.5 lands at t 0.606.
        const float t = firstT + (0.95f - firstT) * (static_cast<float>(k) + place.Range(0.2f, 0.8f)) /
                                     static_cast<float>(m_p.branchCount);
        SLimb branch;
        branch.base = m_trunk.At(t);
        const float up = std::clamp((branch.base.z - m_crownBottom) / (m_height - m_crownBottom), 0.0f, 1.0f);
        // Higher branches rise up to 0.3 radians steeper, capped at 1.4 radians so none points
        // straight up.
        const float elevation = std::min(1.4f, m_p.branchElevation + place.Range(-0.15f, 0.15f) + 0.3f * up);
        const float azimuth = startAzimuth + static_cast<float>(k) * kGoldenAngle + place.Range(-0.3f, 0.3f);
        branch.direction = {std::cos(azimuth) * std::cos(elevation), std::sin(azimuth) * std::cos(elevation),
                            std::sin(elevation)};
        // Branches shrink with height, from 1.15 of the crown radius at the crown base to 0.75 at
        // the top, before jitter.
        branch.length = m_crownRadius * place.Range(0.85f, 1.1f) * (1.15f - 0.4f * up);
        branch.radius = m_trunk.RadiusAt(t) * 0.55f;
        branch.curve = m_p.branchCurve + place.Range(-0.05f, 0.05f);
        KeepBelowTop(branch);
        m_branches.push_back(branch);
    }

    if (m_p.branchLevels < 3) return;
    for (const SLimb& branch : m_branches) {
        // A horizontal direction across the branch. Twigs alternate to either side of the branch
        // with j's parity.
        const SVec3 side = Normalized(Cross(branch.direction, {0.0f, 0.0f, 1.0f}), {1.0f, 0.0f, 0.0f});
        for (int32_t j = 0; j < m_p.twigCount; ++j) {
            const float s =
                0.35f + 0.55f * (static_cast<float>(j) + place.Range(0.2f, 0.8f)) / static_cast<float>(m_p.twigCount);
            SLimb twig;
            twig.base = branch.At(s);
            const float sideSign = (j % 2 == 0) ? 1.0f : -1.0f;
            twig.direction = Normalized(
                branch.direction * 0.6f + side * (0.8f * sideSign) + SVec3{0.0f, 0.0f, 0.3f + place.Range(-0.2f, 0.2f)},
                branch.direction);
            twig.length = branch.length * place.Range(0.25f, 0.4f);
            twig.radius = branch.RadiusAt(s) * 0.6f;
            twig.curve = 0.1f;
            KeepBelowTop(twig);
            m_twigs.push_back(twig);
        }
    }
}

// Rings of sides + 1 vertices (the last repeats the first with u = 1) along the limb; each pair
// of rings is a strip piece whose triangles face outwards counter-clockwise.
void CTreeBuilder::AddTube(SIndexedPart& part, std::vector<uint16_t>& strip, const SLimb& limb, int32_t sides,
                           int32_t segments, const SShade& shade) {
    const uint32_t first = part.VertexCount();
    const uint32_t ringSize = static_cast<uint32_t>(sides) + 1;
    // The check comes before anything is appended, so a refused tube leaves the part unchanged.
    // Example: 8 sides and 6 segments need 9 x 7 = 63 vertices.
    if (first + ringSize * static_cast<uint32_t>(segments + 1) > kMaxVertices) {
        m_overflow = true;
        return;
    }
    const SVec3 axis = Normalized(limb.At(1.0f) - limb.base, {0.0f, 0.0f, 1.0f});
    // The reference is chosen so it is never nearly parallel to the axis, which keeps the cross
    // product giving n1 usable.
    const SVec3 reference = std::fabs(axis.z) < 0.9f ? SVec3{0.0f, 0.0f, 1.0f} : SVec3{1.0f, 0.0f, 0.0f};
    // The floor keeps a zero radius from dividing by zero.
    const float circumference = 2.0f * kPi * std::max(limb.radius, 1e-3f);
    float travelled = 0.0f;
    SVec3 previous = limb.base;
    for (int32_t i = 0; i <= segments; ++i) {
        const float s = static_cast<float>(i) / static_cast<float>(segments);
        const SVec3 centre = limb.At(s);
        const float ds = 0.5f / static_cast<float>(segments);
        // A central difference over half a segment, clamped at both ends of the limb.
        const SVec3 tangent = Normalized(limb.At(std::min(1.0f, s + ds)) - limb.At(std::max(0.0f, s - ds)), axis);
        const SVec3 n1 = Normalized(Cross(tangent, reference), {1.0f, 0.0f, 0.0f});
        const SVec3 n2 = Cross(tangent, n1);
        // v follows the arc length in units of the circumference, so the bark repeats once per
        // circumference of height. Example: radius 10 gives 62.8, so after 31.4 units v reaches
        // 0.5, before V is applied.
        travelled += std::sqrt(Dot(centre - previous, centre - previous));
        previous = centre;
        const float radius = limb.RadiusAt(s);
        for (int32_t j = 0; j <= sides; ++j) {
            const float angle = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(sides);
            const SVec3 normal = n1 * std::cos(angle) + n2 * std::sin(angle);
            const SVec3 position = centre + normal * radius;
            part.coords.insert(part.coords.end(), {position.x, position.y, position.z});
            part.colors.push_back(shade.Color(normal, 1.0f));
            part.texCoords0.insert(part.texCoords0.end(),
                                   {static_cast<float>(j) / static_cast<float>(sides), V(travelled / circumference)});
        }
    }
    std::vector<uint16_t> piece;
    // Each segment becomes one piece that alternates the upper ring's vertex with the lower ring's
    // vertex. texCoords1 is filled later, by Finish.
    for (int32_t i = 0; i < segments; ++i) {
        piece.clear();
        const uint32_t lower = first + static_cast<uint32_t>(i) * ringSize;
        for (uint32_t j = 0; j < ringSize; ++j) {
            piece.push_back(static_cast<uint16_t>(lower + ringSize + j));
            piece.push_back(static_cast<uint16_t>(lower + j));
        }
        JoinStrip(strip, piece);
    }
}

// All three levels append to the same vertex arrays, and each level's strip indexes only its own
// vertices. Level 0 holds the trunk, the branches and the twigs; level 1 the trunk and the
// branches; level 2 a three-sided trunk and the first half of the branches, rounded up (7 branches
// keep 4).
void CTreeBuilder::BuildBranches() {
    SIndexedPart& part = m_data.branches;
    const SShade shade = MakeShade(m_recipe.lightBranches, m_data.materials[0]);
    const int32_t trunkSides = m_p.trunkSides;
    // Example: trunk sides 10 give 8 branch sides, and 6 give 4.
    const int32_t branchSides = std::clamp(trunkSides - 2, 4, 8);
    // Each level has its own vertices and fewer sides, segments and limbs than the one before.
    AddTube(part, part.strips[0], m_trunk, trunkSides, m_p.trunkSegments, shade);
    for (const SLimb& branch : m_branches) AddTube(part, part.strips[0], branch, branchSides, 4, shade);
    for (const SLimb& twig : m_twigs) AddTube(part, part.strips[0], twig, 4, 2, shade);

    // Example: 10 trunk sides and 6 segments give 6 sides and 3 segments here.
    AddTube(part, part.strips[1], m_trunk, std::max(4, trunkSides / 2 + 1), std::max(3, m_p.trunkSegments / 2), shade);
    for (const SLimb& branch : m_branches)
        AddTube(part, part.strips[1], branch, std::max(3, branchSides - 2), 2, shade);

    AddTube(part, part.strips[2], m_trunk, 3, 2, shade);
    const size_t kept = (m_branches.size() + 1) / 2;
    for (size_t k = 0; k < kept; ++k) AddTube(part, part.strips[2], m_branches[k], 3, 1, shade);
}

// One quad of a frond: base edge and drooping tip edge, texture from the composite's frond
// region; lit from whichever face the light reaches (fronds are drawn from both sides).
void CTreeBuilder::AddFrondQuad(std::vector<uint16_t>& strip, SVec3 base, SVec3 direction, SVec3 side,
                                const SShade& shade) {
    SIndexedPart& part = m_data.fronds;
    const uint32_t first = part.VertexCount();
    if (first + 4 > kMaxVertices) {
        m_overflow = true;
        return;
    }
    // A frond is five leaf sizes long, or 1.5 times that on a trunk-only tree, and 35 percent of
    // its length wide. The tip drops by 15 percent of the length.
    const float length = m_p.leafSize * m_height * 5.0f * (m_p.branchLevels == 1 ? 1.5f : 1.0f);
    const SVec3 halfWidth = side * (0.175f * length);
    const SVec3 tip = base + direction * length + SVec3{0.0f, 0.0f, -0.15f * length};
    SVec3 normal = Normalized(Cross(side, tip - base), {0.0f, 0.0f, 1.0f});
    // The quad has one colour for both faces. Turning the normal towards the light keeps the
    // facing term positive.
    if (shade.lit && Dot(normal, shade.toLight) < 0.0f) normal = normal * -1.0f;
    const SVec3 corners[4] = {base - halfWidth, base + halfWidth, tip - halfWidth, tip + halfWidth};
    // Corners run base left, base right, tip left, tip right, so four indices make one
    // two-triangle strip. u spans 0.5..1 and image v spans 0..0.5 of the composite.
    const float imageCoords[4][2] = {{0.5f, 0.5f}, {1.0f, 0.5f}, {0.5f, 0.0f}, {1.0f, 0.0f}};
    std::vector<uint16_t> piece;
    for (int c = 0; c < 4; ++c) {
        part.coords.insert(part.coords.end(), {corners[c].x, corners[c].y, corners[c].z});
        part.colors.push_back(shade.Color(normal, 1.0f));
        part.texCoords0.insert(part.texCoords0.end(), {imageCoords[c][0], V(imageCoords[c][1])});
        piece.push_back(static_cast<uint16_t>(first + static_cast<uint32_t>(c)));
    }
    JoinStrip(strip, piece);
}

// Fronds hang from the outer part of the branches, or spread from the trunk's top on a tree
// without branches. Full detail has two crossed quads a frond, the next level one, the lowest
// every other frond.
void CTreeBuilder::BuildFronds(CRandom& place) {
    if (!m_p.fronds) return;
    struct SFrond {
        SVec3 base;
        SVec3 direction;
    };
    std::vector<SFrond> fronds;
    // m_branches is empty exactly when branchLevels is 1, since branchCount is at least 4.
    // Example: frondsPerHost 2 gives 9 fronds, 40 degrees apart, at the trunk's top.
    if (m_branches.empty()) {
        const int32_t count = 3 * m_p.frondsPerHost + 3;
        const float startAzimuth = place.Range(0.0f, 2.0f * kPi);
        for (int32_t i = 0; i < count; ++i) {
            const float azimuth = startAzimuth + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(count) +
                                  place.Range(-0.2f, 0.2f);
            const float elevation = place.Range(-0.1f, 0.5f);
            fronds.push_back({m_trunk.At(1.0f),
                              {std::cos(azimuth) * std::cos(elevation), std::sin(azimuth) * std::cos(elevation),
                               std::sin(elevation)}});
        }
    } else {
        for (const SLimb& branch : m_branches) {
            const SVec3 side = Normalized(Cross(branch.direction, {0.0f, 0.0f, 1.0f}), {1.0f, 0.0f, 0.0f});
            for (int32_t f = 0; f < m_p.frondsPerHost; ++f) {
                // Fronds sit between 55 and 95 percent of the branch's length, tilted slightly
                // down.
                const float s = 0.55f + 0.4f * (static_cast<float>(f) + place.Range(0.2f, 0.8f)) /
                                            static_cast<float>(m_p.frondsPerHost);
                const SVec3 direction = Normalized(
                    branch.direction + side * place.Range(-0.4f, 0.4f) + SVec3{0.0f, 0.0f, -0.15f}, branch.direction);
                fronds.push_back({branch.At(s), direction});
            }
        }
    }
    // Every place is drawn before any geometry, so all three levels use the same fronds.
    const SShade shade = MakeShade(m_recipe.lightFronds, m_data.materials[1]);
    for (int32_t level = 0; level < CSpeedTreeRT::kLodLevelCount; ++level) {
        for (size_t i = 0; i < fronds.size(); ++i) {
            // Example: 9 fronds keep indices 0, 2, 4, 6 and 8 at level 2.
            if (level == 2 && i % 2 != 0) continue;
            const SFrond& frond = fronds[i];
            const SVec3 flat = Normalized(Cross(frond.direction, {0.0f, 0.0f, 1.0f}), {1.0f, 0.0f, 0.0f});
            AddFrondQuad(m_data.fronds.strips[level], frond.base, frond.direction, flat, shade);
            if (level == 0) {
                const SVec3 upright = Normalized(Cross(frond.direction, flat), {0.0f, 0.0f, 1.0f});
                AddFrondQuad(m_data.fronds.strips[level], frond.base, frond.direction, upright, shade);
            }
        }
    }
}

// Leaves fill the shell of the crown, an ellipsoid from the crown base to the top. Lower levels
// keep the first half and the first quarter of them, on larger cards.
void CTreeBuilder::BuildLeaves(CRandom& place) {
    // Example: a full count of 5 gives 3 and 2 leaves at the lower levels. A full count of 1 gives
    // 1 at each level, and 0 gives none at any level.
    const int32_t fullCount =
        m_recipe.forcedLeafCount >= 0 ? std::min(m_recipe.forcedLeafCount, kMaxForcedLeaves) : m_p.leafCount;
    const uint32_t full = static_cast<uint32_t>(fullCount);
    const uint32_t counts[CSpeedTreeRT::kLodLevelCount] = {full, full == 0 ? 0 : std::max(1u, (full + 1) / 2),
                                                           full == 0 ? 0 : std::max(1u, (full + 3) / 4)};
    const uint32_t groups = m_data.rockingGroups;

    // The largest half-diagonal (half side times the square root of 2) of any card at any level.
    // It keeps every card clear of the ground and the top.
    float largestCorner = 0.0f;
    for (int32_t level = 0; level < CSpeedTreeRT::kLodLevelCount; ++level) {
        for (uint32_t shape = 0; shape < kCardShapes; ++shape) {
            // Example: leaf size 0.04, height 1000, shape scale 1 at level 2 give 0.5 x 40 x 2 =
            // 40.
            const float half = 0.5f * m_p.leafSize * m_height * m_p.cardScales[shape] * kLevelCardScales[level];
            m_data.cardHalfSizes[level][shape] = half;
            largestCorner = std::max(largestCorner, half * std::sqrt(2.0f));
        }
    }
    // Four square regions of the composite's top-left quarter, one a shape.
    m_data.cardTexCoords.clear();
    // The coordinates depend only on the shape (card % 4), so they repeat for each rocking group.
    // Example: shape 3 uses u0 = 0.25 and v0 = 0.25. The corner order matches the header's card
    // corners.
    for (uint32_t card = 0; card < kCardShapes * groups; ++card) {
        const uint32_t shape = card % kCardShapes;
        const float u0 = 0.25f * static_cast<float>(shape % 2);
        const float v0 = 0.25f * static_cast<float>(shape / 2);
        const float coords[8] = {u0 + 0.25f, V(v0), u0, V(v0), u0, V(v0 + 0.25f), u0 + 0.25f, V(v0 + 0.25f)};
        m_data.cardTexCoords.insert(m_data.cardTexCoords.end(), coords, coords + 8);
    }

    const SShade shade = MakeShade(m_recipe.lightLeaves, m_data.materials[2]);
    const float centreZ = m_crownBottom + m_crownHalfHeight;
    SLeafLevel& all = m_data.leaves[0];
    for (uint32_t i = 0; i < full; ++i) {
        // Each leaf draws shape, group, z, azimuth, depth and then a shade, six draws in a fixed
        // order. The card follows the rule card = shape + kCardShapes x group.
        const uint16_t card = static_cast<uint16_t>(static_cast<uint32_t>(place.Int(0, kCardShapes - 1)) +
                                                    kCardShapes * static_cast<uint32_t>(place.Int(0, groups - 1)));
        const float z = place.Range(-1.0f, 1.0f);
        const float azimuth = place.Range(0.0f, 2.0f * kPi);
        const float depth = place.Range(0.55f, 1.0f);
        // A uniform z and azimuth spread points evenly over a sphere. Depth then pulls them into a
        // shell, which is scaled to the crown's radius and half height.
        const float across = std::sqrt(std::max(0.0f, 1.0f - z * z)) * depth;
        SVec3 centre{m_crownRadius * across * std::cos(azimuth), m_crownRadius * across * std::sin(azimuth),
                     centreZ + m_crownHalfHeight * depth * z};
        // When the tree is too small for the clamp (2 x corner >= height), every leaf sits at mid
        // height.
        centre.z = 2.0f * largestCorner < m_height ? std::clamp(centre.z, largestCorner, m_height - largestCorner)
                                                   : 0.5f * m_height;
        const SVec3 normal =
            Normalized({centre.x / m_crownRadius, centre.y / m_crownRadius, (centre.z - centreZ) / m_crownHalfHeight},
                       {0.0f, 0.0f, 1.0f});
        const float lift = std::clamp((centre.z - m_crownBottom) / (m_height - m_crownBottom), 0.0f, 1.0f);
        // Leaves brighten from 0.7 at the crown base to 1.0 at the top, minus up to leafShading at
        // random. Example: lift 0.5, shading 0.2 and a draw of 0.5 give 0.85 x 0.9 = 0.765.
        const float factor = (0.7f + 0.3f * lift) * (1.0f - m_p.leafShading * place.Unit());
        all.centers.insert(all.centers.end(), {centre.x, centre.y, centre.z});
        all.colors.push_back(shade.Color(normal, factor));
        all.cards.push_back(card);
    }
    for (int32_t level = 1; level < CSpeedTreeRT::kLodLevelCount; ++level) {
        SLeafLevel& leaves = m_data.leaves[level];
        // Lower levels take prefixes, so leaf i is the same leaf at every level that has it, which
        // lets the two layers blend.
        leaves.centers.assign(all.centers.begin(), all.centers.begin() + 3 * counts[level]);
        leaves.colors.assign(all.colors.begin(), all.colors.begin() + counts[level]);
        leaves.cards.assign(all.cards.begin(), all.cards.begin() + counts[level]);
    }
}

// Bounds, self-shadow coordinates, billboards, collision shapes and the strip tables.
void CTreeBuilder::Finish() {
    // z is clamped to 0..height so the box's z bounds hold. The radius becomes the largest
    // horizontal distance of any vertex, or of any leaf centre plus its level's largest
    // half-diagonal.
    float radius = m_trunk.radius;
    for (SIndexedPart* part : {&m_data.branches, &m_data.fronds}) {
        for (size_t i = 0; i < part->coords.size(); i += 3) {
            float& z = part->coords[i + 2];
            z = std::clamp(z, 0.0f, m_height);
            radius = std::max(radius, std::hypot(part->coords[i], part->coords[i + 1]));
        }
    }
    for (int32_t level = 0; level < CSpeedTreeRT::kLodLevelCount; ++level) {
        float corner = 0.0f;
        for (float half : m_data.cardHalfSizes[level]) corner = std::max(corner, half * std::sqrt(2.0f));
        const std::vector<float>& centers = m_data.leaves[level].centers;
        for (size_t i = 0; i < centers.size(); i += 3)
            radius = std::max(radius, std::hypot(centers[i], centers[i + 1]) + corner);
    }
    // Square around the trunk. Example: radius 300 and height 1000 give -300, -300, 0, 300, 300,
    // 1000.
    const float box[6] = {-radius, -radius, 0.0f, radius, radius, m_height};
    std::copy(box, box + 6, m_data.box);

    // The self-shadow coordinates map the box seen from above onto the whole texture.
    for (SIndexedPart* part : {&m_data.branches, &m_data.fronds}) {
        part->texCoords1.clear();
        for (size_t i = 0; i < part->coords.size(); i += 3) {
            // x from -radius to radius maps to u 0..1, with y likewise into v through V. Example:
            // x 150 with radius 300 gives u 0.75.
            part->texCoords1.push_back(0.5f + 0.5f * part->coords[i] / radius);
            part->texCoords1.push_back(V(0.5f - 0.5f * part->coords[i + 1] / radius));
        }
        for (int32_t level = 0; level < CSpeedTreeRT::kLodLevelCount; ++level) {
            part->stripLengths[level] = static_cast<uint32_t>(part->strips[level].size());
            // These point into the strip vectors, so the STreeData must stay where it is and its
            // strips must stay unchanged after Finish.
            part->stripStarts[level] = part->strips[level].data();
        }
    }

    // Billboard 0 (upright, facing the camera) shows the composite's bottom-left quarter;
    // billboard 1 (the tree from above) its bottom-right quarter, north at the top.
    const float side[8] = {0.0f, V(1.0f), 0.5f, V(1.0f), 0.5f, V(0.5f), 0.0f, V(0.5f)};
    const float top[8] = {0.5f, V(1.0f), 1.0f, V(1.0f), 1.0f, V(0.5f), 0.5f, V(0.5f)};
    std::copy(side, side + 8, m_data.billboardTexCoords[0]);
    std::copy(top, top + 8, m_data.billboardTexCoords[1]);
    m_data.crownCenterZ = m_crownBottom + m_crownHalfHeight;

    // The trunk is a cylinder at the origin with the trunk's base radius and length, which is 0.9
    // of the height. The crown is a sphere on the axis at the crown's centre.
    SCollisionShape& trunk = m_data.collision[0];
    trunk.type = CSpeedTreeRT::CollisionCylinder;
    trunk.dimensions[0] = m_trunk.radius;
    trunk.dimensions[1] = m_trunk.length;
    SCollisionShape& crown = m_data.collision[1];
    crown.type = CSpeedTreeRT::CollisionSphere;
    crown.position[2] = m_data.crownCenterZ;
    // Example: crown radius 250 and half height 300 give a radius of 150.
    crown.dimensions[0] = 0.6f * std::min(m_crownRadius, m_crownHalfHeight);
}

bool CTreeBuilder::Build(std::string& error) {
    // The seed is mixed through one step, so neighbouring seeds give unrelated placements. kind
    // depends on the hash alone; place depends on the hash and the seed.
    const uint64_t seedMix = CRandom(0x5EED000000000000ull ^ m_recipe.seed).Next();
    CRandom kind(m_recipe.fileHash);
    CRandom place(m_recipe.fileHash ^ seedMix);
    m_p = DrawParameters(kind);
    // Always drawn, even when no size is set, so the placements do not depend on whether a size
    // was given.
    const float sizeDraw = place.Range(-1.0f, 1.0f);
    m_height = m_p.height;
    // Example: size 1000, variance 100 and a draw of -0.5 give 950, clamped to 1..100000.
    if (m_recipe.size >= 0.0f && m_recipe.variance >= 0.0f)
        m_height = std::clamp(m_recipe.size + m_recipe.variance * sizeDraw, kMinHeight, kMaxHeight);
    m_crownBottom = m_p.crownBase * m_height;
    // The crown ellipsoid spans from its bottom to the top of the tree.
    m_crownHalfHeight = 0.5f * (m_height - m_crownBottom);
    m_crownRadius = m_p.crownRadius * m_height;
    // Clamped to 1..16 whatever the caller set.
    m_data.rockingGroups = static_cast<uint32_t>(std::clamp(m_recipe.rockingGroups, 1, kMaxRockingGroups));

    // Bark: diffuse white, ambient 0.8, no specular or emissive, shininess 5; fronds use the same
    // values. Foliage has ambient 1. Both are copied before building because each shade keeps a
    // pointer into them.
    const float bark[13] = {1.0f, 1.0f, 1.0f, 0.8f, 0.8f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f};
    const float foliage[13] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f};
    std::copy(bark, bark + 13, m_data.materials[0]);
    std::copy(bark, bark + 13, m_data.materials[1]);
    std::copy(foliage, foliage + 13, m_data.materials[2]);

    PlaceLimbs(place);
    BuildBranches();
    BuildFronds(place);
    BuildLeaves(place);
    // On failure the data is left partly filled and Finish is not run.
    if (m_overflow) {
        error = "CSpeedTreeRT::Compute: the tree has more than 65535 branch or frond vertices";
        return false;
    }
    Finish();
    return true;
}

}  // namespace

// The builder lives only for this call; it writes the tree into data, or writes the reason into
// error and returns false.
bool GenerateTree(const STreeRecipe& recipe, STreeData& data, std::string& error) {
    return CTreeBuilder(recipe, data).Build(error);
}
