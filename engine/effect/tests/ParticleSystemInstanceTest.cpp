// Running particle systems over a recording device: seeded emission (rates carried over,
// limits, shapes, starting velocities, frames), particle steps and turning, quads per billboard
// type against a fixed camera, and what a draw sends to the device.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/base/Random.h"
#include "engine/effect/EffectUpdateDecorator.h"
#include "engine/effect/ParticleInstance.h"
#include "engine/effect/ParticleSystemData.h"
#include "engine/effect/ParticleSystemInstance.h"
#include "engine/effect/tests/EffectScene.h"

namespace {

// A particle element filled by hand: a point emitter at the origin with a long cycle, births
// of one second's life and quads of half-size 5.
class ParticleElement {
public:
    // Clear runs first so every field not set here starts from the cleared defaults. The rate of
    // zero means nothing is born until a test calls Rate. Each table here holds a single entry
    // keyed at 0.
    ParticleElement() {
        m_data->Clear();
        Emitter().maxEmissionCount = 1000;
        Emitter().cycleLength = 100.0f;
        Rate(0.0f);
        Emitter().lifeTimeTable = {{0.0f, 1.0f}};
        Emitter().sizeXTable = {{0.0f, 5.0f}};
        Emitter().sizeYTable = {{0.0f, 5.0f}};
        Emitter().emittingVelocityTable = {{0.0f, 1.0f}};
    }
    // Pairs with the New in m_data's initializer, so each element owns exactly one data object.
    ~ParticleElement() { CParticleSystemData::Delete(m_data); }

    CEmitterProperty& Emitter() { return *m_data->GetEmitterData(); }
    CParticleProperty& Particle() { return *m_data->GetParticleData(); }
    void Rate(float perSecond) { Emitter().emissionCountPerSecondTable = {{0.0f, perSecond}}; }
    const CParticleSystemData* Data() const { return m_data; }

private:
    // Created by the default member initializer, so the object already exists when the constructor
    // body calls Clear on it.
    CParticleSystemData* m_data = CParticleSystemData::New();
};

class ParticleSystemInstanceTest : public effecttest::EffectScene {
protected:
    // A fixed seed makes random birth positions, directions and start frames repeat from run to
    // run, so exact counts and sets can be asserted.
    void SetUp() override {
        EffectScene::SetUp();
        SetRandomSeed(1234);
    }
    // The system is deleted before the scene is torn down, so its particles and images go back
    // while the scene still exists.
    void TearDown() override {
        CParticleSystemInstance::Delete(m_system);
        m_system = nullptr;
        EffectScene::TearDown();
    }

    // Any previous system is deleted first, so tests that rebind in a loop keep only one alive.
    // Initialize runs before the matrix pointer and the data are set. A null matrix leaves the
    // system at the origin. The returned reference stays valid until the next Bind or TearDown.
    CParticleSystemInstance& Bind(const ParticleElement& element, const D3DXMATRIX* matrix = nullptr) {
        CParticleSystemInstance::Delete(m_system);
        m_system = CParticleSystemInstance::New();
        m_system->Initialize();
        m_system->SetGlobalMatrixPointer(matrix);
        m_system->BindData(element.Data());
        return *m_system;
    }
    // Texture i is named by TextureName(i), so a frame index can later be matched to its texture
    // with TextureOf.
    void AddTextures(ParticleElement& element, int count) {
        for (int i = 0; i < count; ++i) element.Particle().textures.push_back(ImageResource(TextureName(i)));
    }
    static std::string TextureName(int i) { return "fx/" + std::to_string(i) + ".tga"; }

    // Every live particle, list by list.
    std::vector<CParticleInstance*> Particles() const {
        std::vector<CParticleInstance*> all;
        // The frame count is not passed in; the loop walks frame indices until GetParticlesOfFrame
        // returns null.
        for (uint32_t f = 0; const std::vector<CParticleInstance*>* list = m_system->GetParticlesOfFrame(f); ++f)
            all.insert(all.end(), list->begin(), list->end());
        return all;
    }

    CParticleSystemInstance* m_system = nullptr;
};

// 10 per second at 1/60 s per update gives 1/6 of a birth each update, so a birth lands about
// every sixth update once the carried fractions add up to one. Over 600 updates, 10 s, that is 100
// births; 99 is allowed for float rounding of the remainder. A 50 s lifetime keeps every particle
// alive, so a rise in the live count equals the births.
TEST_F(ParticleSystemInstanceTest, ARateOfTenAtSixtyUpdatesASecondEmitsEverySixthUpdateCarryingTheRemainder) {
    ParticleElement element;
    element.Rate(10.0f);
    element.Emitter().lifeTimeTable = {{0.0f, 50.0f}};
    CParticleSystemInstance& system = Bind(element);
    std::vector<int> birthUpdates;
    for (int update = 0; update < 600; ++update) {
        const int before = system.GetLiveCount();
        ASSERT_TRUE(system.Update(1.0f / 60.0f));
        const int born = system.GetLiveCount() - before;
        ASSERT_LE(born, 1) << update;
        if (born == 1) birthUpdates.push_back(update);
    }
    ASSERT_GE(birthUpdates.size(), 99u);
    ASSERT_LE(birthUpdates.size(), 100u);
    for (size_t i = 1; i < birthUpdates.size(); ++i) {
        EXPECT_GE(birthUpdates[i] - birthUpdates[i - 1], 5);
        EXPECT_LE(birthUpdates[i] - birthUpdates[i - 1], 7);
    }
}

// A rate of 1000 over 0.125 s asks for 125 births, which the maximum of 5 cuts to 5. The rates
// 3e9, 1e30 and infinity lie beyond a 32-bit integer, and must still give exactly 5.
TEST_F(ParticleSystemInstanceTest, BirthsStopAtTheMaximumUntilOneDiesAndAHugeRateOnlyFillsTheRoom) {
    ParticleElement element;
    element.Emitter().maxEmissionCount = 5;
    element.Emitter().lifeTimeTable = {{0.0f, 0.2f}};
    for (float rate : {1000.0f, 3.0e9f, 1.0e30f, INFINITY}) {
        element.Rate(rate);
        CParticleSystemInstance& system = Bind(element);
        ASSERT_TRUE(system.Update(0.125f));
        EXPECT_EQ(system.GetLiveCount(), 5) << rate;
        // With the room full, a direct EmitParticles call reports zero births.
        EXPECT_EQ(system.EmitParticles(1.0f), 0u) << rate;
        EXPECT_TRUE(system.Update(0.125f));
        EXPECT_EQ(system.GetLiveCount(), 5) << rate;
        // The first five die in this update, and five more take their room.
        EXPECT_TRUE(system.Update(0.125f));
        EXPECT_EQ(system.GetLiveCount(), 5) << rate;
        // A pool count of 5 shows the dead particles went back to the pool, and so did those of
        // the system replaced by the previous rebind.
        EXPECT_EQ(CParticleInstance::GetPoolUsedCount(), 5u) << rate;
    }
}

// A rate of 100 over 0.125 s asks for births, but a zero lifetime leaves none alive after any
// update. Three updates reach 0.375 s, short of the 0.5 s cycle, so each returns true.
TEST_F(ParticleSystemInstanceTest, ALifetimeOfZeroStopsBirthsWithoutEndingTheCycle) {
    ParticleElement element;
    element.Rate(100.0f);
    element.Emitter().lifeTimeTable = {{0.0f, 0.0f}};
    element.Emitter().cycleLength = 0.5f;
    CParticleSystemInstance& system = Bind(element);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(system.Update(0.125f));
        EXPECT_EQ(system.GetLiveCount(), 0);
    }
    // Not looping: the update that reaches the cycle length with nothing alive ends it.
    EXPECT_FALSE(system.Update(0.125f));
}

// At 8 per second and 0.125 s per update, one particle is born each update, two per 0.25 s cycle.
// The update loop counts only updates that return true.
TEST_F(ParticleSystemInstanceTest, LoopingCyclesCountDownAndEmissionStopsAfterTheLast) {
    ParticleElement element;
    element.Rate(8.0f);
    element.Emitter().cycleLength = 0.25f;
    element.Emitter().cycleLoopEnable = true;
    element.Emitter().loopCount = 3;
    element.Emitter().lifeTimeTable = {{0.0f, 0.3f}};
    CParticleSystemInstance& system = Bind(element);
    int updates = 0;
    while (system.Update(0.125f)) ASSERT_LT(++updates, 100);
    // Three cycles of two updates, then the particles of the last live out their 0.3 s.
    EXPECT_EQ(updates, 8);
    // After the last cycle, the loop counter is left at 1, not 0.
    EXPECT_EQ(system.GetLoopsLeft(), 1);
}

// Each case runs 80 per second for 0.125 s, 10 births. Edge ellipses sit at exactly 120 in the x-y
// plane, the emitting radius 100 plus emittingSize 20. Filled shapes stay within 120. Point and
// the unknown shape 7 put every particle at the origin.
TEST_F(ParticleSystemInstanceTest, BirthShapesPlaceParticlesAndAnUnknownShapeUsesTheOrigin) {
    struct Case {
        uint8_t shape;
        bool edge;
        float radius;  // expected distance in the x-y plane; negative: at most -radius
        bool flat;
    };
    const Case cases[] = {
        {EMITTER_SHAPE_ELLIPSE, true, 120.0f, true},
        {EMITTER_SHAPE_ELLIPSE, false, -120.0f, true},
        {EMITTER_SHAPE_SPHERE, false, -120.0f, false},
        {EMITTER_SHAPE_POINT, false, 0.0f, true},
        {7, false, 0.0f, true},
    };
    for (const Case& c : cases) {
        ParticleElement element;
        element.Rate(80.0f);
        element.Emitter().emitterShape = c.shape;
        element.Emitter().emitFromEdge = c.edge;
        element.Emitter().emittingRadius = 100.0f;
        element.Emitter().emittingSizeTable = {{0.0f, 20.0f}};
        CParticleSystemInstance& system = Bind(element);
        ASSERT_TRUE(system.Update(0.125f));
        ASSERT_EQ(system.GetLiveCount(), 10);
        for (const CParticleInstance* particle : Particles()) {
            const float planar = std::hypot(particle->position.x, particle->position.y);
            const float distance = D3DXVec3Length(&particle->position);
            if (c.radius >= 0.0f) {
                EXPECT_NEAR(planar, c.radius, 1e-3f) << int(c.shape);
            } else {
                EXPECT_LE(distance, -c.radius + 1e-3f) << int(c.shape);
            }
            if (c.flat) {
                EXPECT_EQ(particle->position.z, 0.0f) << int(c.shape);
            }
            // With no matrix bound, every particle's origin is zero whatever the shape.
            EXPECT_EQ(particle->origin, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        }
    }
}

// 40 per second for 0.125 s gives 5 births from a 200-unit square with the inner advanced type.
TEST_F(ParticleSystemInstanceTest, AdvancedTypeTwoStartsTowardTheOriginAtAHundredUnitsASecond) {
    ParticleElement element;
    element.Rate(40.0f);
    element.Emitter().emitterShape = EMITTER_SHAPE_SQUARE;
    element.Emitter().emittingSize = D3DXVECTOR3(200.0f, 200.0f, 200.0f);
    element.Emitter().emitterAdvancedType = EMITTER_ADVANCED_TYPE_INNER;
    element.Emitter().emittingVelocityTable = {{0.0f, 2.0f}};
    element.Emitter().emittingDirectionZTable = {{0.0f, 30.0f}};
    CParticleSystemInstance& system = Bind(element);
    ASSERT_TRUE(system.Update(0.125f));
    ASSERT_EQ(system.GetLiveCount(), 5);
    for (const CParticleInstance* particle : Particles()) {
        // Before the direction (0, 0, 30) and the factor 2 are applied, 100 toward the origin.
        const D3DXVECTOR3 inward = particle->velocity / 2.0f - D3DXVECTOR3(0.0f, 0.0f, 30.0f);
        EXPECT_NEAR(D3DXVec3Length(&inward), 100.0f, 1e-3f);
        D3DXVECTOR3 toOrigin = -particle->position;
        D3DXVec3Normalize(&toOrigin, &toOrigin);
        // A dot product of 100 with the unit vector to the origin, on a vector of length 100,
        // means the inward part points straight at the origin.
        EXPECT_NEAR(D3DXVec3Dot(&inward, &toOrigin), 100.0f, 1e-2f);
        // The first update moves a newborn onto its birth position.
        const D3DXVECTOR3 step = particle->position - particle->lastPosition - particle->velocity * 0.125f;
        EXPECT_NEAR(D3DXVec3Length(&step), 0.0f, 1e-3f);
    }
}

// At 8 per second each 0.125 s EmitParticles call gives one particle, 24 in all. RANDOM_DIRECTION
// resolves per particle into CW starting on frame 0 or CCW starting on frame 3, the last of four.
TEST_F(ParticleSystemInstanceTest, RandomDirectionFramesStartForwardOnTheFirstOrBackwardOnTheLast) {
    ParticleElement element;
    element.Rate(8.0f);
    element.Particle().textureAnimationType = TEXTURE_ANIMATION_TYPE_RANDOM_DIRECTION;
    element.Particle().textureAnimationFrameDelay = 0.5f;
    AddTextures(element, 4);
    CParticleSystemInstance& system = Bind(element);
    std::set<uint8_t> starts;
    for (int i = 0; i < 24; ++i) {
        ASSERT_EQ(system.EmitParticles(0.125f), 1u);
        // Each particle must sit in the list of the frame it shows, and its direction must match
        // that frame.
        for (uint32_t f = 0; f < 4; ++f)
            for (const CParticleInstance* particle : *system.GetParticlesOfFrame(f)) {
                EXPECT_EQ(particle->frame, f);
                EXPECT_EQ(particle->textureAnimationType,
                          f == 0 ? TEXTURE_ANIMATION_TYPE_CW : TEXTURE_ANIMATION_TYPE_CCW);
                starts.insert(particle->frame);
            }
    }
    // The seed must yield both starts; no middle frame may appear.
    EXPECT_EQ(starts, (std::set<uint8_t>{0, 3}));
    // Running backward from the last frame, a particle moves to frame 2 and to that frame's list.
    system.Update(0.75f);
    EXPECT_FALSE(system.GetParticlesOfFrame(2)->empty());
}

// 24 per second gives 3 births per 0.125 s update. The second update both births and ages, and
// neither changes scale or colour while their tables are empty.
TEST_F(ParticleSystemInstanceTest, EmptyScaleAndColourTablesStartAtTheResetValues) {
    ParticleElement element;
    element.Rate(24.0f);
    CParticleSystemInstance& system = Bind(element);
    ASSERT_TRUE(system.Update(0.125f));
    ASSERT_EQ(system.GetLiveCount(), 3);
    ASSERT_TRUE(system.Update(0.125f));
    for (const CParticleInstance* particle : Particles()) {
        EXPECT_EQ(particle->scale, D3DXVECTOR2(1.0f, 1.0f));
        EXPECT_EQ(particle->color, 0xFFFFFFFFu);
    }
}

// 80 per second gives 10 births per update, over a 0.25 s cycle of two updates. Without textures
// Render sends no draw, yet updates keep aging the particles. The counter starts at 1 for the
// update already made. The run ends when the last particle dies, on the sixth update that returns
// true.
TEST_F(ParticleSystemInstanceTest, AnElementWithoutTexturesKeepsItsParticlesAgingAndEndsDrawingNothing) {
    ParticleElement element;
    element.Rate(80.0f);
    element.Emitter().cycleLength = 0.25f;
    element.Emitter().lifeTimeTable = {{0.0f, 0.5f}};
    CParticleSystemInstance& system = Bind(element);
    ASSERT_TRUE(system.Update(0.125f));
    EXPECT_EQ(system.GetLiveCount(), 10);
    system.Render();
    EXPECT_TRUE(Draws().empty());
    int updates = 1;
    while (system.Update(0.125f)) ASSERT_LT(++updates, 100);
    EXPECT_EQ(system.GetLiveCount(), 0);
    EXPECT_EQ(updates, 6);
}

// Each case turns the particle about its origin (10, 0, 0). With a z axis, the offset (10, 0, 5)
// becomes (0, -10, 5), giving (10, -10, 5). With an x axis, (0, 10, 0) becomes (0, 0, -10), giving
// (10, 0, -10). A zero axis leaves the particle where it was.
TEST_F(ParticleSystemInstanceTest, AttachedParticlesTurnInThePlaneAndWorldParticlesAboutTheirAxis) {
    ParticleElement element;
    struct Case {
        bool attached;
        D3DXVECTOR3 axis;
        D3DXVECTOR3 position;
        D3DXVECTOR3 expected;
    };
    const Case cases[] = {
        {true, {0, 0, 1}, {20, 0, 5}, {10, -10, 5}},
        {false, {0, 0, 1}, {20, 0, 5}, {10, -10, 5}},
        {false, {1, 0, 0}, {10, 10, 0}, {10, 0, -10}},
        {false, {0, 0, 0}, {20, 0, 0}, {20, 0, 0}},
    };
    for (const Case& c : cases) {
        element.Particle().attachEnable = c.attached;
        // These particles are built by hand, not by a system, so each is returned to the pool by
        // hand at the end of its case.
        CParticleInstance* particle = CParticleInstance::New();
        particle->particleProperty = &element.Particle();
        particle->lifeTime = particle->lifeLeft = 1.0f;
        particle->origin = D3DXVECTOR3(10.0f, 0.0f, 0.0f);
        particle->position = c.position;
        ASSERT_TRUE(particle->Update(0.25f, 90.0f, c.axis));
        EXPECT_NEAR(particle->position.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(particle->position.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(particle->position.z, c.expected.z, 1e-4f);
        // lastPosition keeps the position from before the step.
        EXPECT_EQ(particle->lastPosition, c.position);
        // The 0.75 s of life left run out in a 1 s step, so Update reports the particle dead.
        EXPECT_FALSE(particle->Update(1.0f, 0.0f, c.axis));
        particle->ReturnToPool();
    }
}

// Size (2, 3) times scale (1, 2) gives 6 along a and 2 along b. b is scaled by -size.x, so right
// is b × -2.
TEST_F(ParticleSystemInstanceTest, QuadAxesFollowTheBillboardTypeAndRotationAgainstTheCamera) {
    // The camera looks along +y with z up: view (0, 1, 0), cross (-1, 0, 0), up (0, 0, 1).
    struct Case {
        uint8_t billboard;
        bool stretch;
        float rotation;
        D3DXVECTOR3 a;  // the axis scaled by size.y
        D3DXVECTOR3 b;  // the axis scaled by -size.x
    };
    const Case cases[] = {
        {0, false, 0.0f, {1, 0, 0}, {0, 0, 1}},   {0, false, 90.0f, {0, 0, -1}, {1, 0, 0}},
        {1, false, 0.0f, {1, 0, 0}, {0, 0, 1}},   {2, false, 0.0f, {0, 0, 1}, {-1, 0, 0}},
        {2, false, 90.0f, {0, 0, -1}, {1, 0, 0}}, {3, false, 0.0f, {1, 0, 0}, {0, 1, 0}},
        {3, false, 90.0f, {0, -1, 0}, {1, 0, 0}}, {0, true, 45.0f, {0, 0, 1}, {-1, 0, 0}},
    };
    ParticleElement element;
    for (const Case& c : cases) {
        element.Particle().billboardType = c.billboard;
        element.Particle().stretchEnable = c.stretch;
        CParticleInstance* particle = CParticleInstance::New();
        particle->particleProperty = &element.Particle();
        particle->position = particle->lastPosition = D3DXVECTOR3(1.0f, 2.0f, 3.0f);
        particle->size = D3DXVECTOR2(2.0f, 3.0f);
        particle->scale = D3DXVECTOR2(1.0f, 2.0f);
        particle->rotation = c.rotation;
        particle->color = 0x80FF0000u;
        particle->BuildQuad(nullptr);
        const D3DXVECTOR3 up = c.a * 6.0f;
        const D3DXVECTOR3 right = c.b * -2.0f;
        const D3DXVECTOR3 centre = particle->position;
        // Corner order: 0 is centre − up + right, 1 is − up − right, 2 is + up + right, 3 is + up
        // − right. That is the vertex order of a triangle strip.
        const D3DXVECTOR3 expected[4] = {centre - up + right, centre - up - right, centre + up + right,
                                         centre + up - right};
        for (int v = 0; v < 4; ++v) {
            const D3DXVECTOR3 offset = particle->quad[v].position - expected[v];
            EXPECT_NEAR(D3DXVec3Length(&offset), 0.0f, 1e-4f) << int(c.billboard) << " " << c.rotation << " " << v;
        }
        // BuildQuad puts the particle's colour into the texture factor render state.
        EXPECT_EQ(CStateManager::Instance().GetRenderState(D3DRS_TEXTUREFACTOR), 0x80FF0000u);
        particle->ReturnToPool();
    }
}

// The step (3, 0, 4) has length 5. The top edge's centre sits 1 + ln(5 + 1) from the centre, along
// the motion.
TEST_F(ParticleSystemInstanceTest, AStretchedParticleLiesAlongItsMotionGrowingWithTheLogOfItsStep) {
    ParticleElement element;
    element.Particle().stretchEnable = true;
    CParticleInstance* particle = CParticleInstance::New();
    particle->particleProperty = &element.Particle();
    particle->lastPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    particle->position = D3DXVECTOR3(3.0f, 0.0f, 4.0f);
    particle->size = D3DXVECTOR2(1.0f, 1.0f);
    particle->BuildQuad(nullptr);
    // The top edge's centre lies along (3, 0, 4) at 1 + ln 6 from the centre.
    const D3DXVECTOR3 top = (particle->quad[2].position + particle->quad[3].position) / 2.0f - particle->position;
    EXPECT_NEAR(D3DXVec3Length(&top), 1.0f + std::log(6.0f), 1e-4f);
    // x·4 − z·3 is zero only when the offset is parallel to (3, 0, 4).
    EXPECT_NEAR(top.x * 4.0f - top.z * 3.0f, 0.0f, 1e-4f);
    particle->ReturnToPool();
}

// Type 4 is turned by π/2 about z. The first axis (0, 0, 1) lies along z and is unchanged. The
// second becomes (0, -1, 0), so right = (0, 1, 0), and corner 0 = −(0, 0, 1) + (0, 1, 0) = (0, 1,
// −1).
TEST_F(ParticleSystemInstanceTest, TiltedQuadsTurnBothAxesAboutZ) {
    ParticleElement element;
    element.Particle().billboardType = 4;
    CParticleInstance* particle = CParticleInstance::New();
    particle->particleProperty = &element.Particle();
    particle->size = D3DXVECTOR2(1.0f, 1.0f);
    particle->BuildQuadTilted(nullptr, D3DX_PI / 2.0f);
    // Upright axes (0, 0, 1) and (-1, 0, 0); the second turns to (0, -1, 0).
    EXPECT_NEAR(particle->quad[0].position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(particle->quad[0].position.z, -1.0f, 1e-5f);
    EXPECT_NEAR(particle->quad[0].position.x, 0.0f, 1e-5f);
    particle->ReturnToPool();
}

// 16 per second for 0.25 s gives 4 particles spread over two frames by randomStartFrame. Types 4
// and 5 draw two and three quads per particle. Type 6 draws none.
TEST_F(ParticleSystemInstanceTest, DrawsSetTheStatesOnceAndOneTexturePerFrameListWithStripsPerBillboard) {
    struct Case {
        uint8_t billboard;
        size_t quadsPerParticle;
    };
    for (const Case& c : {Case{0, 1}, Case{3, 1}, Case{4, 2}, Case{5, 3}, Case{6, 0}}) {
        ParticleElement element;
        element.Rate(16.0f);
        element.Particle().billboardType = c.billboard;
        element.Particle().srcBlendType = D3DBLEND_ONE;
        element.Particle().destBlendType = D3DBLEND_INVSRCALPHA;
        element.Particle().colorOperationType = D3DTOP_ADD;
        element.Particle().randomStartFrame = true;
        AddTextures(element, 2);
        CParticleSystemInstance& system = Bind(element);
        ASSERT_TRUE(system.Update(0.25f));
        ASSERT_EQ(system.GetLiveCount(), 4);
        // Stage 0 starts empty and the log is cleared, so the SetTexture count at the end covers
        // only this Render.
        CStateManager::Instance().SetTexture(0, nullptr);
        Device().ClearCalls();
        system.Render();

        const auto draws = Draws();
        ASSERT_EQ(draws.size(), 4 * c.quadsPerParticle) << int(c.billboard);
        std::vector<IDirect3DBaseTexture8*> textures;
        for (const RecordedCall* draw : draws) {
            // Each quad is one strip of two triangles, four vertices of 20 bytes: a 12-byte
            // position and an 8-byte texture coordinate.
            EXPECT_EQ(draw->Arg(0), static_cast<DWORD>(D3DPT_TRIANGLESTRIP));
            EXPECT_EQ(draw->Arg(1), 2u);
            EXPECT_EQ(draw->stride, 20u);
            EXPECT_EQ(draw->vertices.size(), 4u * 20u);
            EXPECT_EQ(draw->state->renderStates[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_ONE));
            EXPECT_EQ(draw->state->renderStates[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
            EXPECT_EQ(draw->state->stageStates[0][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_ADD));
            // No matrix is bound, so the world transform at every draw is the identity.
            D3DXMATRIX world(draw->state->GetTransform(D3DTS_WORLD));
            EXPECT_TRUE(D3DXMatrixIsIdentity(&world));
            // Only changes of texture are kept, so the list shows the order in which textures were
            // switched between draws.
            if (textures.empty() || textures.back() != draw->state->textures[0])
                textures.push_back(draw->state->textures[0]);
        }
        // Type 6 issues no draws, so there is no texture order to check.
        if (c.quadsPerParticle == 0) continue;
        // Each frame's texture once, in frame order, for the frames that hold particles.
        std::vector<IDirect3DBaseTexture8*> expected;
        for (uint32_t f = 0; f < 2; ++f)
            if (!system.GetParticlesOfFrame(f)->empty()) expected.push_back(TextureOf(TextureName(f)));
        EXPECT_EQ(textures, expected);
        // One SetTexture per non-empty frame list proves textures are set per list, not per
        // particle.
        EXPECT_EQ(Device().Count(D3DCall::SetTexture), expected.size());
    }
}

// 24 per second gives 3 particles. The camera looks along +y, so y = −1000 is behind it and x =
// 5000 is outside the view.
TEST_F(ParticleSystemInstanceTest, AParticleOutsideTheViewIsSkippedWhileTheOthersAreDrawn) {
    ParticleElement element;
    element.Rate(24.0f);
    AddTextures(element, 1);
    CParticleSystemInstance& system = Bind(element);
    ASSERT_TRUE(system.Update(0.125f));
    ASSERT_EQ(system.GetLiveCount(), 3);
    // One behind the camera, one far to the side; the third stays at the origin.
    Particles()[0]->position = D3DXVECTOR3(0.0f, -1000.0f, 0.0f);
    Particles()[1]->position = D3DXVECTOR3(5000.0f, 0.0f, 0.0f);
    system.Render();
    ASSERT_EQ(Draws().size(), 1u);
    const auto vertices = Draws()[0]->Vertices<SPTVertex>();
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_NEAR(vertices[0].position.y, 0.0f, 1e-5f);
    // The texture runs from (0, 1) at corner 0 to (1, 0) at the opposite corner 3.
    EXPECT_EQ(vertices[0].texCoord, D3DXVECTOR2(0.0f, 1.0f));
    EXPECT_EQ(vertices[3].texCoord, D3DXVECTOR2(1.0f, 0.0f));
}

// The effect stands at x = 100. A world particle stores that place at birth. An attached one stays
// at 0 and gets the place from the matrix when drawn.
TEST_F(ParticleSystemInstanceTest, WorldParticlesAreBornWhereTheEffectStandsAndAttachedOnesMoveWithIt) {
    D3DXMATRIX placement;
    D3DXMatrixTranslation(&placement, 100.0f, 0.0f, 0.0f);
    for (bool attached : {false, true}) {
        ParticleElement element;
        element.Rate(8.0f);
        element.Particle().attachEnable = attached;
        AddTextures(element, 1);
        CParticleSystemInstance& system = Bind(element, &placement);
        ASSERT_TRUE(system.Update(0.125f));
        ASSERT_EQ(system.GetLiveCount(), 1);
        EXPECT_EQ(Particles()[0]->position.x, attached ? 0.0f : 100.0f);
        system.Render();
        ASSERT_EQ(Draws().size(), 1u);
        // Either way the quad is drawn around the effect's place.
        const auto vertices = Draws()[0]->Vertices<SPTVertex>();
        // Corners 0 and 3 are opposite, so their midpoint is the quad's centre.
        EXPECT_NEAR((vertices[0].position.x + vertices[3].position.x) / 2.0f, 100.0f, 1e-4f);
        // Clearing the log keeps the next case's Draws to its own calls.
        Device().ClearCalls();
    }
}

// 80 per second gives 10 rotating particles over two textures, so Destroy has live particles and
// images to release.
TEST_F(ParticleSystemInstanceTest, DestroyGivesEveryParticleAndImageBackToItsPool) {
    ParticleElement element;
    element.Rate(80.0f);
    element.Particle().rotationType = ROTATION_TYPE_CW;
    element.Particle().rotationSpeed = 90.0f;
    AddTextures(element, 2);
    CParticleSystemInstance& system = Bind(element);
    ASSERT_TRUE(system.Update(0.125f));
    ASSERT_EQ(system.GetLiveCount(), 10);
    CGraphicImage* image = ImageResource(TextureName(0));
    EXPECT_EQ(image->GetReferenceCount(), 1);
    system.Destroy();
    EXPECT_EQ(CParticleInstance::GetPoolUsedCount(), 0u);
    // Destroy takes the image's reference count from 1 to 0.
    EXPECT_EQ(image->GetReferenceCount(), 0);
}

}  // namespace
