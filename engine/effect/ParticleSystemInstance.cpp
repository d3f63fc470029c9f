/*
 * Binding an element sizes the particle lists and wraps each of its textures in an image instance;
 * each update ages the particles, sorts moved ones into staging, emits new ones and then merges
 * staging back; rendering sets the element's blend states once and draws list by list. The first
 * half of m_lists holds particles by frame and the second half stages them, and m_liveCount must
 * stay equal to the particles in both halves, since emission room is computed from it. Fractions
 * of a particle owed by the emission rate are carried between updates in m_emissionRemainder.
 */
#include "engine/effect/ParticleSystemInstance.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Random.h"
#include "engine/effect/EffectUpdateDecorator.h"
#include "engine/effect/EmitterProperty.h"
#include "engine/effect/ParticleInstance.h"
#include "engine/effect/ParticleProperty.h"
#include "engine/effect/ParticleSystemData.h"
#include "engine/graphics/GraphicBase.h"
#include "engine/graphics/GraphicImageInstance.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/StateManager.h"

CDynamicPool<CParticleSystemInstance> CParticleSystemInstance::ms_pool;

namespace {

constexpr uint8_t kBillboardGround = 3;
constexpr uint8_t kBillboardCrossTwo = 4;
constexpr uint8_t kBillboardCrossThree = 5;
constexpr float kTiltTwo = 0.5235988f;    // 30 degrees
constexpr float kTiltThree = 1.0471976f;  // 60 degrees
// Frames are bytes: lists beyond this many are never reached.
constexpr uint32_t kMaxFrameLists = 255;

// Spread of the random shape directions and starting velocities.
constexpr float kShapeSpread = 500.0f;
constexpr float kOuterSpeed = 100.0f;
constexpr float kDirectionSpreadFactor = 1000.0f;

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// The walk over the particles is bound by memory: each particle and each link of its chain lie
// elsewhere. Ahead of the particle being updated, the one after next is asked for, and the first
// link of the next one (read from the particle asked for one step earlier).
void PrefetchAhead(const std::vector<CParticleInstance*>& list, size_t i) {
    const size_t count = list.size();
    if (i + 2 < count) __builtin_prefetch(list[i + 2]);
    if (i + 1 < count) __builtin_prefetch(list[i + 1]->chainHead);
}

// A table's first value, or the value a particle starts from when the table is empty.
float FirstValue(const TTimeKeyList& table, float fallback) { return table.empty() ? fallback : table.front().value; }

}  // namespace

CParticleSystemInstance* CParticleSystemInstance::New() { return ms_pool.Alloc(); }

// A null instance is ignored; Destroy runs before the pool takes it back, so its particles and
// image instances are returned first.
void CParticleSystemInstance::Delete(CParticleSystemInstance* instance) {
    if (!instance) return;
    instance->Destroy();
    ms_pool.Free(instance);
}

void CParticleSystemInstance::DestroySystem() { ms_pool.Destroy(); }

uint32_t CParticleSystemInstance::GetPoolCreatedCount() { return ms_pool.GetCreatedCount(); }

CParticleSystemInstance::~CParticleSystemInstance() { ReleaseAll(); }

const std::vector<CParticleInstance*>* CParticleSystemInstance::GetParticlesOfFrame(uint32_t frame) const {
    // Indices of staging lists are past FrameListCount and give null, like any index past the end,
    // so a caller can walk frames from 0 until it gets null.
    return frame < FrameListCount() ? &m_lists[frame] : nullptr;
}

void CParticleSystemInstance::OnBindData(const CEffectElementBase* data) {
    // Rebinding first returns the particles and images of the element bound before.
    ReleaseAll();
    m_data = static_cast<const CParticleSystemData*>(data);
    m_particleProperty = m_data ? m_data->GetParticleData() : nullptr;
    m_emitterProperty = m_data ? m_data->GetEmitterData() : nullptr;
    m_liveCount = 0;
    // loopCount is copied here because OnUpdate counts it down.
    m_loopsLeft = m_emitterProperty ? m_emitterProperty->loopCount : 0;
    if (!m_particleProperty) return;

    const auto& textures = m_particleProperty->GetTextures();
    // At least one list, so particles of an element without textures still age and die.
    const uint32_t frameLists = std::clamp<uint32_t>(
        static_cast<uint32_t>(std::min<size_t>(textures.size(), kMaxFrameLists)), 1, kMaxFrameLists);
    // Example: four textures give eight lists, 0 to 3 by frame and 4 to 7 for staging; no textures
    // give two.
    m_lists.assign(2 * frameLists, TParticleList());
    for (CGraphicImage* texture : textures) {
        CGraphicImageInstance* image = CGraphicImageInstance::New();
        image->SetImagePointer(texture);
        m_textures.push_back(image);
    }
}

void CParticleSystemInstance::OnInitialize() {
    m_liveCount = 0;
    m_loopsLeft = 0;
    m_emissionRemainder = 0.0f;
}

void CParticleSystemInstance::OnDestroy() { ReleaseAll(); }

// With m_lists cleared, FrameListCount is 0 and OnUpdate answers false until data is bound again.
void CParticleSystemInstance::ReleaseAll() {
    for (TParticleList& list : m_lists)
        for (CParticleInstance* particle : list) particle->ReturnToPool();
    m_lists.clear();
    for (CGraphicImageInstance* image : m_textures) CGraphicImageInstance::Delete(image);
    m_textures.clear();
    m_liveCount = 0;
}

bool CParticleSystemInstance::OnUpdate(float elapsedSeconds) {
    if (!m_emitterProperty || m_lists.empty()) return false;
    // A stopped system, looping or not, has ended once its last particle is gone.
    if (!m_active && m_liveCount == 0) return false;
    const CEmitterProperty& emitter = *m_emitterProperty;

    bool emissionAllowed = true;
    // The cycle check comes before any particle moves. Example with loopCount 3: the first cycle
    // end takes the count to 2, the second to 1, and the third stops emission; a count of 0 never
    // reaches 1, so it repeats forever.
    if (m_localTime >= emitter.cycleLength) {
        if (emitter.cycleLoopEnable && m_loopsLeft != 1) {
            // A count that would fall below 0 stays 0, which loops without end.
            if (m_loopsLeft > 0) --m_loopsLeft;
            m_localTime -= emitter.cycleLength;
        } else {
            emissionAllowed = false;
            // Holding the count at 1 keeps later updates in the stopping branch even after a loop
            // would otherwise be counted.
            m_loopsLeft = 1;
            if (m_liveCount == 0) return false;
        }
    }
    const float t = m_localTime;

    const float angle = emitter.GetEmittingAngularVelocity(t);
    D3DXVECTOR3 axis(0.0f, 0.0f, 1.0f);
    // The spin axis is z in effect space; unattached particles live in world space, so the axis is
    // carried there too.
    if (angle != 0.0f && !m_particleProperty->attachEnable && m_globalMatrix) {
        D3DXVec3TransformNormal(&axis, &axis, m_globalMatrix);
        D3DXVec3Normalize(&axis, &axis);
    }

    const uint32_t frameLists = FrameListCount();
    for (uint32_t f = 0; f < frameLists; ++f) {
        TParticleList& list = m_lists[f];
        size_t kept = 0;
        const size_t count = list.size();
        // Survivors are compacted in place: kept counts the particles that stay, and the list is
        // cut to that length after the walk.
        for (size_t i = 0; i < count; ++i) {
            CParticleInstance* particle = list[i];
            PrefetchAhead(list, i);
            if (!particle->Update(elapsedSeconds, angle, axis)) {
                particle->ReturnToPool();
                --m_liveCount;
            } else if (particle->frame != f && particle->frame < frameLists) {
                m_lists[frameLists + particle->frame].push_back(particle);
            } else {
                list[kept++] = particle;
            }
        }
        list.resize(kept);
    }

    // Births go straight into the frame lists after the walk, so a new particle is not moved in
    // the update that made it.
    if (m_active && emissionAllowed) EmitParticles(elapsedSeconds);

    for (uint32_t f = 0; f < frameLists; ++f) {
        TParticleList& staging = m_lists[frameLists + f];
        if (staging.empty()) continue;
        m_lists[f].insert(m_lists[f].end(), staging.begin(), staging.end());
        staging.clear();
    }
    return true;
}

uint32_t CParticleSystemInstance::EmitParticles(float elapsed) {
    if (!m_emitterProperty || !m_data || m_lists.empty()) return 0;
    const CEmitterProperty& emitter = *m_emitterProperty;
    const float t = m_localTime;

    // Example: 200 a second over 1/60 s with nothing carried gives 3.33 due, so 3 are born and
    // 0.33 is kept for the next update.
    const float due = elapsed * emitter.GetEmissionCountPerSecond(t) + m_emissionRemainder;
    const float whole = std::trunc(due);
    m_emissionRemainder = due - whole;
    // A rate of no number, or so large that no fraction is left, carries nothing.
    if (!std::isfinite(m_emissionRemainder)) m_emissionRemainder = 0.0f;
    // The births are clamped to the free room before they become an integer, so a huge rate
    // from a script neither overflows nor makes more particles than the element allows.
    const int64_t room = std::max<int64_t>(0, static_cast<int64_t>(emitter.maxEmissionCount) - m_liveCount);
    // A NaN due fails the greater-than test, so it gives no births as well.
    if (!(whole > 0.0f) || room == 0) return 0;
    // Example: maximum 400 with 390 alive leaves room 10, so a due of 25 makes 10.
    const int64_t toMake = whole >= static_cast<float>(room) ? room : static_cast<int64_t>(whole);

    const float life = emitter.GetLifeTime(t);
    // The remainder was already updated, so births owed while the life is zero or NaN are dropped,
    // not saved.
    if (life == 0.0f || std::isnan(life)) return 0;
    const float emittingSize = emitter.GetEmittingSize(t);
    const D3DXVECTOR3 direction(emitter.GetEmittingDirectionX(t), emitter.GetEmittingDirectionY(t),
                                emitter.GetEmittingDirectionZ(t));
    const float velocityFactor = emitter.GetEmittingVelocity(t);
    const D3DXVECTOR2 size(emitter.GetSizeX(t), emitter.GetSizeY(t));
    D3DXVECTOR3 elementPosition;
    m_data->GetPosition(t, elementPosition);

    float yaw = 0.0f;
    if (m_particleProperty->billboardType == kBillboardGround && m_globalMatrix) {
        const D3DXMATRIX& m = *m_globalMatrix;
        // The yaw, in degrees, is taken only while _32 is not near 1 in size; BirthOne adds it to
        // the rotation of ground billboards.
        if (std::sqrt(1.0f - m._32 * m._32) >= 0.00001f) yaw = D3DXToDegree(std::atan2(-m._12, m._22));
    }

    CParticleInstance* first = nullptr;
    for (int64_t i = 0; i < toMake; ++i) {
        CParticleInstance* particle = CParticleInstance::New();
        BirthOne(particle, elapsed, life, emittingSize, direction, velocityFactor, size, elementPosition, yaw);
        // Only the first birth of a call builds a chain from the element; the rest get a clone of
        // that first particle's chain for themselves.
        if (!first) {
            first = particle;
            m_data->BuildUpdateChain(particle);
        } else {
            particle->chainHead = NEffectUpdateDecorator::CloneChain(first->chainHead, first, particle);
        }
        // After the chain: a link over an empty table zeroes its field when it is made, and an
        // empty table is to leave the value a reset particle has.
        const CParticleProperty& property = *m_particleProperty;
        particle->scale.x = FirstValue(property.scaleXTable, 1.0f);
        particle->scale.y = FirstValue(property.scaleYTable, 1.0f);
        // With no colour keys a particle starts opaque white.
        particle->color = property.colorTable.empty() ? 0xFFFFFFFFu : property.colorTable.front().value;
        m_lists[particle->frame].push_back(particle);
        ++m_liveCount;
    }
    return static_cast<uint32_t>(toMake);
}

void CParticleSystemInstance::BirthOne(CParticleInstance* particle, float elapsed, float life, float emittingSize,
                                       const D3DXVECTOR3& direction, float velocityFactor, const D3DXVECTOR2& size,
                                       const D3DXVECTOR3& elementPosition, float yaw) {
    const CEmitterProperty& emitter = *m_emitterProperty;
    const CParticleProperty& property = *m_particleProperty;
    particle->particleProperty = m_particleProperty;
    particle->emitterProperty = m_emitterProperty;
    particle->lifeTime = particle->lifeLeft = life;

    // Shapes other than these four give birth at the origin, like the point.
    D3DXVECTOR3 offset(0.0f, 0.0f, 0.0f);
    // The sphere and ellipse pick a random direction from a cube of side 2 × kShapeSpread,
    // normalised (the ellipse keeping z at 0), then place the birth at the full reach on the edge
    // or at a random distance up to it.
    switch (emitter.emitterShape) {
        case EMITTER_SHAPE_ELLIPSE:
        case EMITTER_SHAPE_SPHERE: {
            offset.x = RandomFloat(-kShapeSpread, kShapeSpread);
            offset.y = RandomFloat(-kShapeSpread, kShapeSpread);
            if (emitter.emitterShape == EMITTER_SHAPE_SPHERE) offset.z = RandomFloat(-kShapeSpread, kShapeSpread);
            D3DXVec3Normalize(&offset, &offset);
            const float reach = emitter.emittingRadius + emittingSize;
            offset *= emitter.emitFromEdge ? reach : RandomFloat(0.0f, reach);
            break;
        }
        case EMITTER_SHAPE_SQUARE:
            // Example: a square of width 100 and an emitting size of 5 give x anywhere from -45 to
            // 55.
            offset.x = RandomFloat(-emitter.emittingSize.x / 2.0f, emitter.emittingSize.x / 2.0f) + emittingSize;
            offset.y = RandomFloat(-emitter.emittingSize.y / 2.0f, emitter.emittingSize.y / 2.0f) + emittingSize;
            offset.z = RandomFloat(-emitter.emittingSize.z / 2.0f, emitter.emittingSize.z / 2.0f) + emittingSize;
            break;
        default:
            break;
    }

    // Unattached particles live in world space; attached ones stay in the effect's space.
    const D3DXMATRIX* world = property.attachEnable ? nullptr : m_globalMatrix;
    particle->position = offset + elementPosition;
    particle->origin = elementPosition;
    if (world) {
        D3DXVec3TransformCoord(&particle->position, &particle->position, world);
        D3DXVec3TransformCoord(&particle->origin, &particle->origin, world);
    }

    D3DXVECTOR3 velocity(0.0f, 0.0f, 0.0f);
    // Inner particles head toward the origin at kOuterSpeed and outer ones away from it; a point
    // emitter has no offset to normalise, so its outer particles get a random velocity from a cube
    // instead.
    if (emitter.emitterAdvancedType == EMITTER_ADVANCED_TYPE_INNER) {
        velocity = Normalized(particle->position - particle->origin) * -kOuterSpeed;
    } else if (emitter.emitterAdvancedType == EMITTER_ADVANCED_TYPE_OUTER) {
        if (emitter.emitterShape == EMITTER_SHAPE_POINT) {
            velocity.x = RandomFloat(-kOuterSpeed, kOuterSpeed);
            velocity.y = RandomFloat(-kOuterSpeed, kOuterSpeed);
            velocity.z = RandomFloat(-kOuterSpeed, kOuterSpeed);
        } else {
            velocity = Normalized(particle->position - particle->origin) * kOuterSpeed;
        }
    }
    D3DXVECTOR3 push = direction;
    if (world) D3DXVec3TransformNormal(&push, &push, world);
    velocity += push;
    for (int axis = 0; axis < 3; ++axis) {
        // The x, y and z of emittingDirection are read as three spreads. Example: a spread of 0.1
        // adds a random value between -50 and 50 on that axis.
        const float spread = (&emitter.emittingDirection.x)[axis];
        if (spread > 0.0f) (&velocity.x)[axis] += RandomFloat(-spread / 2.0f, spread / 2.0f) * kDirectionSpreadFactor;
    }
    // The emitting velocity scales the sum of the shape speed, the push and the spread.
    particle->velocity = velocity * velocityFactor;

    particle->size = size;
    particle->rotation = RandomFloat(static_cast<float>(property.rotationRandomStartingBegin),
                                     static_cast<float>(property.rotationRandomStartingEnd));
    if (property.billboardType == kBillboardGround && m_globalMatrix) particle->rotation += yaw;

    particle->frame = 0;
    particle->textureAnimationType = property.textureAnimationType;
    const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(m_textures.size(), kMaxFrameLists));
    // One texture or none leaves every particle on frame 0.
    if (frames >= 2) {
        if (particle->textureAnimationType == TEXTURE_ANIMATION_TYPE_RANDOM_DIRECTION) {
            if (GenerateRandom() & 1) {
                particle->textureAnimationType = TEXTURE_ANIMATION_TYPE_CW;
            } else {
                particle->textureAnimationType = TEXTURE_ANIMATION_TYPE_CCW;
                // Counter-clockwise animation starts from the last frame; a random start frame set
                // afterwards overrides either start.
                particle->frame = static_cast<uint8_t>(frames - 1);
            }
        }
        if (property.randomStartFrame) particle->frame = static_cast<uint8_t>(GetRandom(0, frames - 1));
    }

    // The previous position is set one step back along the velocity, so it differs from the
    // position from the first update on.
    particle->lastPosition = particle->position - particle->velocity * elapsed;
}

void CParticleSystemInstance::OnRender() {
    CStateManager* states = CStateManager::InstancePtr();
    if (!states || !m_particleProperty || m_textures.empty()) return;
    const CParticleProperty& property = *m_particleProperty;

    CScreen::Identity();
    states->SetRenderState(D3DRS_SRCBLEND, property.srcBlendType);
    states->SetRenderState(D3DRS_DESTBLEND, property.destBlendType);
    states->SetTextureStageState(0, D3DTSS_COLOROP, property.colorOperationType);

    // Attached particles are kept in effect space, so the quad builders are given the effect's
    // matrix; unattached ones are already in world space.
    const D3DXMATRIX* matrix = property.attachEnable ? m_globalMatrix : nullptr;
    // Lists past the texture count, or textures past the list count, are skipped.
    const uint32_t frames = std::min(GetTextureCount(), FrameListCount());
    for (uint32_t f = 0; f < frames; ++f) {
        if (m_lists[f].empty()) continue;
        CGraphicTexture* texture = m_textures[f]->GetTexturePointer();
        states->SetTexture(0, texture ? texture->GetD3DTexture() : nullptr);
        for (CParticleInstance* particle : m_lists[f]) DrawParticle(particle, matrix);
    }
}

void CParticleSystemInstance::DrawParticle(CParticleInstance* particle, const D3DXMATRIX* matrix) {
    D3DXVECTOR3 centre = particle->position;
    // For the frustum test only the matrix's translation row is added to the centre.
    if (matrix) centre += D3DXVECTOR3(matrix->_41, matrix->_42, matrix->_43);
    if (CGraphicBase::ViewFrustum.TestSphere(centre, particle->GetCullRadius()) == Frustum::VS_OUTSIDE) return;

    CStateManager& states = CStateManager::Instance();
    auto draw = [&] { states.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, particle->quad, sizeof(SPTVertex)); };
    const uint8_t billboard = m_particleProperty->billboardType;
    // Types 0 to 3 draw one quad, 4 two quads tilted either way by 30 degrees, 5 a flat quad and
    // two tilted by 60 degrees; other types draw nothing. Each quad is drawn before the next is
    // built into the same vertices.
    if (billboard <= kBillboardGround) {
        particle->BuildQuad(matrix);
        draw();
    } else if (billboard == kBillboardCrossTwo) {
        particle->BuildQuadTilted(matrix, -kTiltTwo);
        draw();
        particle->BuildQuadTilted(matrix, kTiltTwo);
        draw();
    } else if (billboard == kBillboardCrossThree) {
        particle->BuildQuad(matrix);
        draw();
        particle->BuildQuadTilted(matrix, -kTiltThree);
        draw();
        particle->BuildQuadTilted(matrix, kTiltThree);
        draw();
    }
}
