// Particle update chains: which links a particle gets and in what order, what each step does,
// links leaving when their table runs out, clones for other particles, and the pools.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/effect/EffectUpdateDecorator.h"
#include "engine/effect/ParticleInstance.h"
#include "engine/effect/ParticleSystemData.h"

namespace {

using namespace NEffectUpdateDecorator;

// A float time table from (time, value) pairs, kept in the order given.
TTimeKeyList Keys(std::initializer_list<std::pair<float, float>> pairs) {
    TTimeKeyList table;
    for (const auto& [time, value] : pairs) table.push_back({time, value});
    return table;
}

// Names a link by its dynamic type, "?" for any other kind; "table" is a float time-event link and
// "colour" a DWORDCOLOR one, the words the expected chain strings use.
std::string LinkName(const CBaseDecorator* link) {
    if (dynamic_cast<const CHeaderDecorator*>(link)) return "header";
    if (dynamic_cast<const CNullDecorator*>(link)) return "null";
    if (dynamic_cast<const CTimeEventDecorator<float>*>(link)) return "table";
    if (dynamic_cast<const CTimeEventDecorator<DWORDCOLOR>*>(link)) return "colour";
    if (dynamic_cast<const CTextureAnimationCWDecorator*>(link)) return "forward";
    if (dynamic_cast<const CTextureAnimationCCWDecorator*>(link)) return "backward";
    if (dynamic_cast<const CTextureAnimationRandomDecorator*>(link)) return "random";
    if (dynamic_cast<const CAirResistanceDecorator*>(link)) return "air";
    if (dynamic_cast<const CGravityDecorator*>(link)) return "gravity";
    if (dynamic_cast<const CRotationDecorator*>(link)) return "rotation";
    return "?";
}

// The chain's links in run order, checking the back links on the way.
std::string Links(const CBaseDecorator* head) {
    std::string names;
    const CBaseDecorator* previous = nullptr;
    // Walks the next pointers from the head, expecting each link's previous pointer to be the link
    // before it, and null for the head.
    for (const CBaseDecorator* link = head; link; link = link->GetNext()) {
        EXPECT_EQ(link->GetPrev(), previous) << LinkName(link);
        previous = link;
        names += (names.empty() ? "" : " ") + LinkName(link);
    }
    return names;
}

// Each test works on one particle-system data made from its pool and cleared in SetUp; seed 7
// makes random draws repeat between runs, and tests that need particular draws reseed.
class DecoratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetRandomSeed(7);
        data->Clear();
    }
    void TearDown() override {
        // Both particles' chains go back before the data is returned and its pool destroyed.
        for (CParticleInstance* particle : {&particle, &other}) DeleteChain(particle->chainHead);
        CParticleSystemData::Delete(data);
        CParticleSystemData::DestroyPool();
    }

    // A property that needs every kind of link.
    void FillEverything() {
        // Two-key tables keep a table link per field; four textures with a 0.1 s delay and a
        // forward type add a forward link; time-event rotation with a table adds a rotation link
        // and its table.
        CParticleProperty& p = Property();
        p.airResistanceTable = Keys({{0.0f, 0.1f}, {1.0f, 0.5f}});
        p.gravityTable = Keys({{0.0f, 1.0f}, {1.0f, 3.0f}});
        p.colorTable = {{0.0f, 0xFF000000u}, {1.0f, 0x00FFFFFFu}};
        p.scaleXTable = Keys({{0.0f, 1.0f}, {1.0f, 2.0f}});
        p.scaleYTable = Keys({{0.0f, 1.0f}, {1.0f, 4.0f}});
        p.textures.assign(4, nullptr);
        p.textureAnimationFrameDelay = 0.1f;
        p.rotationType = ROTATION_TYPE_TIME_EVENT;
        p.rotationTable = Keys({{0.0f, 0.0f}, {1.0f, 100.0f}});
        particle.textureAnimationType = TEXTURE_ANIMATION_TYPE_CW;
    }
    CParticleProperty& Property() { return *data->GetParticleData(); }
    std::string Build() {
        // Builds into particle.chainHead; a test that builds twice deletes the old chain first, as
        // Reset or the loops do.
        data->BuildUpdateChain(&particle);
        return Links(particle.chainHead);
    }
    // A fresh particle without a chain.
    void Reset() {
        // The chain is deleted before the particle is overwritten, since the assignment replaces
        // chainHead.
        DeleteChain(particle.chainHead);
        particle = CParticleInstance();
    }
    void Run(float age, float elapsed) { RunChain(particle.chainHead, {age, elapsed, &particle}); }

    CParticleSystemData* data = CParticleSystemData::New();
    CParticleInstance particle;
    CParticleInstance other;
};

TEST_F(DecoratorTest, AChainRunsInTheReverseOfItsBuildingOrder) {
    FillEverything();
    // The names run head to tail, each table sitting just before the step that reads its field:
    // gravity's table before gravity, air's before air.
    EXPECT_EQ(Build(), "header table rotation forward table table colour table gravity table air null");
    // Each table drives its field before the step that reads it: gravity 2 and air resistance
    // 0.3 at half the life.
    particle.velocity = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
    Run(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(particle.gravity, 2.0f);
    EXPECT_FLOAT_EQ(particle.airResistance, 0.3f);
    // Gravity runs before air: z gets -2 × 0.25 = -0.5, then air keeps 1 - 0.3 of it, -0.35; x is
    // 10 × 0.7 = 7.
    EXPECT_FLOAT_EQ(particle.velocity.z, -2.0f * 0.25f * 0.7f);
    EXPECT_FLOAT_EQ(particle.velocity.x, 7.0f);
    EXPECT_FLOAT_EQ(particle.rotationSpeed, 50.0f);
    // Rotation speed 0 + 0.5 × 100 = 50 from its table, turning 50 × 0.25 = 12.5 in the step.
    EXPECT_FLOAT_EQ(particle.rotation, 12.5f);
    EXPECT_FLOAT_EQ(particle.scale.x, 1.5f);
    EXPECT_FLOAT_EQ(particle.scale.y, 2.5f);
    // 0.25 s at 0.1 s a frame is two steps from frame 0.
    EXPECT_EQ(particle.frame, 2);
}

TEST_F(DecoratorTest, OnlyTheLinksAParticleNeedsAreBuilt) {
    // Each case changes the cleared property and a fresh particle; every chain keeps the header,
    // the two scale tables, the colour link and the null end.
    struct Case {
        const char* what;
        std::function<void(CParticleProperty&, CParticleInstance&)> change;
        const char* links;
    } cases[] = {
        {"nothing", [](auto&, auto&) {}, "header table table colour null"},
        {"one gravity key",
         [](auto& p, auto&) {
             // A single gravity key gives the gravity link but no table link for it.
             p.gravityTable = Keys({{0.0f, 9.8f}});
         },
         "header table table colour gravity null"},
        {"two air keys",
         [](auto& p, auto&) {
             p.airResistanceTable = Keys({{0.0f, 0.1f}, {1.0f, 0.2f}});
         },
         "header table table colour table air null"},
        {"one texture", [](auto& p, auto& i) { p.textures.assign(1, nullptr), i.textureAnimationType = 1; },
         "header table table colour null"},
        {"frames too short",
         [](auto& p, auto& i) {
             // Two textures with a delay of a millionth of a second get no animation link.
             p.textures.assign(2, nullptr), p.textureAnimationFrameDelay = 0.000001f, i.textureAnimationType = 1;
         },
         "header table table colour null"},
        {"backward", [](auto& p, auto& i) { p.textures.assign(2, nullptr), i.textureAnimationType = 2; },
         "header backward table table colour null"},
        {"random frames", [](auto& p, auto& i) { p.textures.assign(2, nullptr), i.textureAnimationType = 3; },
         "header random table table colour null"},
        {"unresolved direction", [](auto& p, auto& i) { p.textures.assign(2, nullptr), i.textureAnimationType = 4; },
         "header table table colour null"},
        {"rotation table at speed 0", [](auto& p, auto&) { p.rotationType = 1; },
         "header table rotation table table colour null"},
        {"constant rotation at speed 0", [](auto& p, auto&) { p.rotationType = 2; }, "header table table colour null"},
        {"constant rotation", [](auto& p, auto&) { p.rotationType = 3, p.rotationSpeed = 30.0f; },
         "header rotation table table colour null"},
        {"unknown rotation type", [](auto& p, auto&) { p.rotationType = 9, p.rotationSpeed = 30.0f; },
         "header table table colour null"},
    };
    for (const Case& c : cases) {
        // Clearing the data and resetting the particle keeps one case's changes out of the next.
        data->Clear();
        Reset();
        c.change(Property(), particle);
        EXPECT_EQ(Build(), c.links) << c.what;
    }

    Property().gravityTable = Keys({{0.0f, 9.8f}});
    Property().rotationType = ROTATION_TYPE_CCW;
    Property().rotationSpeed = 30.0f;
    Build();
    // The single gravity key is written to the particle when the chain is built, and the
    // counter-clockwise constant rotation stores its speed negated.
    EXPECT_FLOAT_EQ(particle.gravity, 9.8f);
    EXPECT_FLOAT_EQ(particle.rotationSpeed, -30.0f);
}

TEST_F(DecoratorTest, ARandomRotationDirectionTakesTheLowestBitOfOneDraw) {
    Property().rotationType = ROTATION_TYPE_RANDOM_DIRECTION;
    Property().rotationSpeed = 30.0f;
    bool seen[2] = {false, false};
    for (uint32_t seed = 1; seed < 20; ++seed) {
        SetRandomSeed(seed);
        // The parity of the first draw from each seed is read, then the seed is set again so that
        // Build makes that same draw: odd gives +30, even -30.
        const bool odd = (GenerateRandom() & 1) != 0;
        SetRandomSeed(seed);
        EXPECT_EQ(Build(), "header rotation table table colour null");
        EXPECT_FLOAT_EQ(particle.rotationSpeed, odd ? 30.0f : -30.0f) << seed;
        seen[odd] = true;
    }
    // Seeds 1 to 19 must produce both directions.
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(DecoratorTest, TableStepsFollowTheAgeAndLeaveAfterTheirLastKey) {
    // The x table starts at 0.2 and ends at 1.0; the single y key and the colour table ending at 1
    // take their own paths out of the chain.
    Property().scaleXTable = Keys({{0.2f, 2.0f}, {0.6f, 4.0f}, {1.0f, 0.0f}});
    Property().scaleYTable = Keys({{0.0f, 5.0f}});
    Property().colorTable = {{0.0f, 0xFF102030u}, {1.0f, 0x00FFFFFFu}};
    Build();
    struct Step {
        float age;
        float scaleX;
        const char* links;
    } steps[] = {
        {0.1f, 2.0f, "header table colour null"},  // before the first key; one key leaves at once
        {0.4f, 3.0f, "header table colour null"},
        {0.6f, 4.0f, "header table colour null"},  // a key's own time gives its value
        {0.8f, 2.0f, "header table colour null"},
        {1.5f, 0.0f, "header null"},  // past the last key: its value, then the link leaves
        {0.3f, 0.0f, "header null"},  // and the value stays
    };
    // Ages go up and then back to 0.3, so only the last step checks that a departed link no longer
    // drives its field.
    for (const Step& s : steps) {
        Run(s.age, 0.016f);
        EXPECT_FLOAT_EQ(particle.scale.x, s.scaleX) << s.age;
        EXPECT_FLOAT_EQ(particle.scale.y, 5.0f) << s.age;
        EXPECT_EQ(Links(particle.chainHead), s.links) << s.age;
    }
}

TEST_F(DecoratorTest, ColoursBlendPerChannelWithEightBitWeights) {
    struct Case {
        DWORDCOLOR from;
        DWORDCOLOR to;
        float age;
        DWORDCOLOR expected;
    } cases[] = {
        {0xFF000000u, 0x00000000u, 0.5f, 0x7F000000u},  // 128 × 255 >> 8 = 127
        {0x00FF00FFu, 0xFF00FF00u, 0.5f, 0x7F7F7F7Fu},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0.25f, 0xFEFEFEFEu},  // 192 × 255 >> 8 + 64 × 255 >> 8 = 191 + 63
        {0x80402010u, 0x00000000u, 0.0f, 0x80402010u},
        {0x00000000u, 0xFFFFFFFFu, 0.999f, 0xFEFEFEFEu},
    };
    for (const Case& c : cases) {
        data->Clear();
        Property().colorTable = {{0.0f, c.from}, {1.0f, c.to}};
        Build();
        Run(c.age, 0.0f);
        EXPECT_EQ(particle.color, c.expected) << std::hex << c.from << " " << c.to << " " << c.age;
        // The chain is deleted and the head nulled so the next case builds from nothing.
        DeleteChain(particle.chainHead);
        particle.chainHead = nullptr;
    }

    // One key sets the colour on the first step and leaves; an empty table sets 0 at once.
    data->Clear();
    Property().colorTable = {{0.0f, 0x11223344u}};
    Property().scaleXTable = Keys({{0.0f, 1.0f}, {1.0f, 1.0f}});
    Property().scaleYTable = Property().scaleXTable;
    Build();
    Run(0.0f, 0.0f);
    EXPECT_EQ(particle.color, 0x11223344u);
    // The one-key colour link leaves after its first step while the two-key scale tables stay at
    // age 0.
    EXPECT_EQ(Links(particle.chainHead), "header table table null");
    data->Clear();
    particle.color = 0xFFFFFFFFu;
    Build();
    // With every table empty after Clear, the colour is set to 0 by the build itself, and the
    // first run takes all the table links out.
    EXPECT_EQ(particle.color, 0u);
    Run(0.0f, 0.0f);
    EXPECT_EQ(Links(particle.chainHead), "header null");
}

TEST_F(DecoratorTest, TextureFramesStepByTheFrameDelay) {
    Property().textures.assign(4, nullptr);
    Property().textureAnimationFrameDelay = 0.1f;
    struct Case {
        uint8_t type;
        uint8_t startFrame;
        std::vector<float> elapsed;
        uint8_t frame;
    } cases[] = {
        {TEXTURE_ANIMATION_TYPE_CW, 0, {0.05f}, 0},
        {TEXTURE_ANIMATION_TYPE_CW, 0, {0.1f, 0.1f, 0.05f}, 2},  // 0.25 s
        {TEXTURE_ANIMATION_TYPE_CW, 0, {0.35f}, 3},              // three frames in one step
        {TEXTURE_ANIMATION_TYPE_CW, 3, {0.11f}, 0},
        {TEXTURE_ANIMATION_TYPE_CW, 9, {0.11f}, 0},  // outside the list: to 0 with the first step
        {TEXTURE_ANIMATION_TYPE_CW, 9, {0.25f}, 1},
        {TEXTURE_ANIMATION_TYPE_CCW, 0, {0.11f}, 3},
        {TEXTURE_ANIMATION_TYPE_CCW, 0, {0.35f}, 1},
        {TEXTURE_ANIMATION_TYPE_CCW, 9, {0.11f}, 3},  // outside the list: to the last with the first step
        {TEXTURE_ANIMATION_TYPE_CCW, 4, {0.25f}, 2},
    };
    for (const Case& c : cases) {
        Reset();
        particle.textureAnimationType = c.type;
        particle.frame = c.startFrame;
        Build();
        for (float e : c.elapsed) Run(0.0f, e);
        EXPECT_EQ(particle.frame, c.frame)
            << int(c.type) << " from " << int(c.startFrame) << " after " << c.elapsed.size() << " steps";
    }
}

TEST_F(DecoratorTest, ALongPauseCountsItsFramesWithoutWalkingThem) {
    Property().textures.assign(7, nullptr);
    Property().textureAnimationFrameDelay = 0.1f;
    for (uint8_t type : {TEXTURE_ANIMATION_TYPE_CW, TEXTURE_ANIMATION_TYPE_CCW}) {
        Reset();
        particle.textureAnimationType = type;
        Build();
        // 0.1 - 100.03 s owes 99.93 s: 1000 frame steps, 1000 = 7 × 142 + 6, and 0.07 s left.
        Run(0.0f, 100.03f);
        // 1000 steps forward from 0 end at 6; backward they end at 0 - 6, which is 1 in seven
        // frames.
        EXPECT_EQ(particle.frame, type == TEXTURE_ANIMATION_TYPE_CW ? 6 : 1);
        Run(0.0f, 0.05f);
        // 0.05 s is less than the 0.07 s still owed, so nothing changes; the next 0.03 s reaches
        // it, forward 6 wraps to 0 and backward 1 steps to 0.
        EXPECT_EQ(particle.frame, type == TEXTURE_ANIMATION_TYPE_CW ? 6 : 1);
        Run(0.0f, 0.03f);
        EXPECT_EQ(particle.frame, 0);

        // A pause of days comes back at once, on a frame of the list, with the next frame due
        // within one delay.
        Run(0.0f, 1.0e9f);
        EXPECT_LT(particle.frame, 7);
        const uint8_t frame = particle.frame;
        Run(0.0f, 0.0f);
        EXPECT_EQ(particle.frame, frame);
        Run(0.0f, 0.1f);
        // One delay later exactly one frame has passed, forward +1 or backward -1 (+6 in seven).
        EXPECT_EQ(particle.frame, type == TEXTURE_ANIMATION_TYPE_CW ? (frame + 1) % 7 : (frame + 6) % 7);
        DeleteChain(particle.chainHead);
        particle.chainHead = nullptr;
    }
}

TEST_F(DecoratorTest, RandomFramesDrawOnceWhenAFrameIsDue) {
    Property().textures.assign(5, nullptr);
    Property().textureAnimationFrameDelay = 0.1f;
    particle.textureAnimationType = TEXTURE_ANIMATION_TYPE_RANDOM_FRAME;
    // Frame 200 lies outside the five textures and stays until a frame falls due.
    particle.frame = 200;
    Build();
    Run(0.0f, 0.05f);
    EXPECT_EQ(particle.frame, 200);  // no frame due yet

    // Two draws from seed 11 predict the frames, then the seed is set again so the chain draws the
    // same values.
    SetRandomSeed(11);
    const uint32_t drawn = GetRandom(0, 4);
    const uint32_t next = GetRandom(0, 4);
    SetRandomSeed(11);
    Run(0.0f, 0.52f);  // five frames due, one draw
    EXPECT_EQ(particle.frame, drawn);
    Run(0.0f, 0.01f);  // 0.02 s left: nothing due
    EXPECT_EQ(particle.frame, drawn);
    Run(0.0f, 0.1f);
    EXPECT_EQ(particle.frame, next);
}

// Single keys set gravity and air at build time, so only the gravity, air and rotation steps run
// on them.
TEST_F(DecoratorTest, PhysicsStepsMoveTheParticle) {
    Property().airResistanceTable = Keys({{0.0f, 0.25f}});
    Property().gravityTable = Keys({{0.0f, 10.0f}});
    Property().rotationType = ROTATION_TYPE_CW;
    Property().rotationSpeed = 90.0f;
    Build();
    particle.velocity = D3DXVECTOR3(8.0f, -4.0f, 0.0f);
    // Air resistance damps once a step whatever its length; gravity and rotation scale by it.
    Run(0.0f, 0.5f);
    // z gets -10 × 0.5 = -5, then air keeps 0.75 of every component: (6, -3, -3.75); rotation is
    // 90 × 0.5 = 45.
    EXPECT_EQ(particle.velocity, D3DXVECTOR3(6.0f, -3.0f, -3.75f));
    EXPECT_FLOAT_EQ(particle.rotation, 45.0f);
    Run(0.0f, 2.0f);
    // With a 2 s step: z is (-3.75 - 20) × 0.75 = -17.8125, x and y shrink by 0.75 once more, and
    // rotation adds 90 × 2 = 180.
    EXPECT_EQ(particle.velocity, D3DXVECTOR3(4.5f, -2.25f, -17.8125f));
    EXPECT_FLOAT_EQ(particle.rotation, 225.0f);
}

TEST_F(DecoratorTest, ClonesDriveTheSameFieldsOfTheNewParticle) {
    FillEverything();
    Property().scaleYTable = Keys({{0.0f, 1.0f}, {0.5f, 4.0f}});
    Build();
    // At age 0.5 the second y key is reached and its link leaves; the frame time stands at 0.25 of
    // the 0.3 s to the third frame.
    Run(0.5f, 0.25f);  // the scale y table has reached its end and left
    const std::string links = Links(particle.chainHead);
    EXPECT_EQ(links, "header table rotation forward table colour table gravity table air null");

    // The clone copies the chain's links onto the other particle and, for the physics links, the
    // values they read.
    other.chainHead = CloneChain(particle.chainHead, &particle, &other);
    EXPECT_EQ(Links(other.chainHead), links);
    // The physics links bring the values they read.
    EXPECT_FLOAT_EQ(other.gravity, particle.gravity);
    EXPECT_FLOAT_EQ(other.airResistance, particle.airResistance);
    EXPECT_FLOAT_EQ(other.rotationSpeed, particle.rotationSpeed);

    const D3DXVECTOR2 scale = particle.scale;
    const DWORDCOLOR color = particle.color;
    const uint8_t frame = particle.frame;
    const D3DXVECTOR3 velocity = particle.velocity;
    other.velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    RunChain(other.chainHead, {0.75f, 0.1f, &other});
    // Only the new particle moved, on from the place in the tables and the frame time that the
    // old chain had reached.
    EXPECT_FLOAT_EQ(other.scale.x, 1.75f);
    EXPECT_EQ(other.color, 0x3FBFBFBFu);
    EXPECT_FLOAT_EQ(other.rotationSpeed, 75.0f);
    EXPECT_FLOAT_EQ(other.gravity, 2.5f);
    EXPECT_FLOAT_EQ(other.velocity.z, -0.25f * 0.6f);
    EXPECT_FLOAT_EQ(other.rotation, 7.5f);
    // The 0.1 s step covers the 0.05 s the old chain still owed, so one frame step.
    EXPECT_EQ(other.frame, 1);  // 0.05 s were left of the old frame
    EXPECT_EQ(particle.scale, scale);
    EXPECT_EQ(particle.color, color);
    EXPECT_EQ(particle.frame, frame);
    EXPECT_EQ(particle.velocity, velocity);

    // A clone over an empty table sets the new particle's field to 0.
    DeleteChain(other.chainHead);
    data->Clear();
    Build();
    other.scale = D3DXVECTOR2(3.0f, 3.0f);
    other.chainHead = CloneChain(particle.chainHead, &particle, &other);
    // Over the cleared, empty tables the cloned links set the new particle's scale and colour to 0
    // at once.
    EXPECT_EQ(other.scale, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_EQ(other.color, 0u);
}

TEST_F(DecoratorTest, DeletedLinksGoBackToTheirPools) {
    FillEverything();
    Build();
    DeleteChain(particle.chainHead);
    particle.chainHead = nullptr;
    const size_t tablesMade = CPooledObject<CTimeEventDecorator<float>>::GetPool().GetCreatedCount();
    const size_t tablesFree = CPooledObject<CTimeEventDecorator<float>>::GetPool().GetFreeCount();
    const size_t headersFree = CPooledObject<CHeaderDecorator>::GetPool().GetFreeCount();
    // Five float tables are in play: scale x and y, gravity, air resistance and rotation.
    ASSERT_GE(tablesFree, 5u);

    Build();
    // Rebuilding takes its five tables and one header from the free lists.
    EXPECT_EQ(CPooledObject<CTimeEventDecorator<float>>::GetPool().GetFreeCount(), tablesFree - 5);
    EXPECT_EQ(CPooledObject<CHeaderDecorator>::GetPool().GetFreeCount(), headersFree - 1);
    Run(2.0f, 0.0f);  // every table past its end leaves
    // At age 2 every table is past its last key, so all five float table links leave and go back
    // to their pool.
    EXPECT_EQ(CPooledObject<CTimeEventDecorator<float>>::GetPool().GetFreeCount(), tablesFree);
    DeleteChain(particle.chainHead);
    particle.chainHead = nullptr;
    EXPECT_EQ(CPooledObject<CHeaderDecorator>::GetPool().GetFreeCount(), headersFree);
    // The created count has not moved: every link came back from the pool rather than being made
    // anew.
    EXPECT_EQ(CPooledObject<CTimeEventDecorator<float>>::GetPool().GetCreatedCount(), tablesMade);
}

}  // namespace
