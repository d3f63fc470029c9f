#pragma once
// The update chain of a particle: a short list of small steps built at the particle's birth
// from its system's particle property, holding only what this kind of particle needs (tables
// that drive its colour, scale, rotation speed, gravity and air resistance over its life, the
// texture-frame animation, the physics). The particle runs its chain once a frame. A table
// step whose table has run out unlinks and deletes itself; the rest stay until the particle
// dies. Every link comes from its class's pool (PooledObject.h) and `delete` returns it there.
//
// Chains start with a CHeaderDecorator and end with a CNullDecorator, so the head never
// leaves and every removed link has neighbours on both sides.
#include <cstdint>

#include "engine/effect/EffectElementBase.h"
#include "engine/effect/ParticleInstance.h"
#include "engine/effect/PooledObject.h"

namespace NEffectUpdateDecorator {

// What one step sees: the particle's age as a fraction of its lifetime (0 to 1), the seconds of
// this frame, and the particle.
struct SUpdateContext {
    float ageFraction = 0.0f;
    float elapsedTime = 0.0f;
    CParticleInstance* particle = nullptr;
};

class CBaseDecorator {
public:
    CBaseDecorator() = default;
    virtual ~CBaseDecorator() = default;
    CBaseDecorator(const CBaseDecorator&) = delete;
    CBaseDecorator& operator=(const CBaseDecorator&) = delete;

    virtual void ApplyStep(const SUpdateContext& context) = 0;
    // A link of the same class from its pool with the same state, aimed at the new particle.
    virtual CBaseDecorator* CloneForParticle(CParticleInstance* oldParticle, CParticleInstance* newParticle) const = 0;

    CBaseDecorator* GetNext() const { return m_next; }
    CBaseDecorator* GetPrev() const { return m_prev; }
    // Puts this link in front of the chain that starts at `head`; answers this link.
    CBaseDecorator* PushFront(CBaseDecorator* head);
    // Appends a link after this one, which must be the last.
    void Append(CBaseDecorator* link);

protected:
    // Joins the neighbours and deletes this link (back to its pool). Nothing of it may be
    // touched afterwards.
    void RemoveAndDelete();

private:
    CBaseDecorator* m_next = nullptr;
    CBaseDecorator* m_prev = nullptr;
};

// Runs the chain from its head. Each link's successor is taken before its step, so a step may
// delete its own link.
void RunChain(CBaseDecorator* head, const SUpdateContext& context);
// Deletes every link, the last first.
void DeleteChain(CBaseDecorator* head);
// A copy of the whole chain, link by link in order, for another particle; null for null.
CBaseDecorator* CloneChain(const CBaseDecorator* head, CParticleInstance* oldParticle, CParticleInstance* newParticle);

class CHeaderDecorator final : public CBaseDecorator, public CPooledObject<CHeaderDecorator> {
public:
    void ApplyStep(const SUpdateContext&) override {}
    CBaseDecorator* CloneForParticle(CParticleInstance*, CParticleInstance*) const override;
};

class CNullDecorator final : public CBaseDecorator, public CPooledObject<CNullDecorator> {
public:
    void ApplyStep(const SUpdateContext&) override {}
    CBaseDecorator* CloneForParticle(CParticleInstance*, CParticleInstance*) const override;
};

// Drives one field of a particle from a table by the age fraction: floats blended linearly,
// colours per channel with 8-bit weights. The table belongs to the particle property and must
// outlive the chain. Over an empty table the field is set to 0 at once and the link leaves at
// its first step.
template <typename T>
class CTimeEventDecorator final : public CBaseDecorator, public CPooledObject<CTimeEventDecorator<T>> {
public:
    using TTable = std::vector<STimeKey<T>>;

    // The target is a field of the particle whose chain this link joins.
    CTimeEventDecorator(const TTable& table, T* target);

    void ApplyStep(const SUpdateContext& context) override;
    // The copy drives the same field of the new particle.
    CBaseDecorator* CloneForParticle(CParticleInstance* oldParticle, CParticleInstance* newParticle) const override;

private:
    // The other's place in its table, driving another field.
    CTimeEventDecorator(const CTimeEventDecorator& other, T* target);

    const STimeKey<T>* m_begin;
    const STimeKey<T>* m_end;
    const STimeKey<T>* m_current;
    const STimeKey<T>* m_next;
    T* m_target;
};

// The frames of the particle's texture list, one every `delay` seconds: forward and backward
// wrap around, random draws a frame whenever one is due. The count is the property's texture
// count, at most 255 (the frame is a byte); frames stay below it.
class CTextureAnimationDecorator : public CBaseDecorator {
public:
    CTextureAnimationDecorator(uint8_t frameCount, float delay)
        : m_frameCount(frameCount), m_timeLeft(delay), m_delay(delay) {}

protected:
    // Counts the time of this frame off; answers how many frame steps are due (the time left
    // is then back at or above 0). The steps are counted, not walked, so a long pause costs
    // nothing more than a short one.
    double ConsumeTime(float elapsed);

    uint8_t m_frameCount;
    float m_timeLeft;
    float m_delay;
};

class CTextureAnimationCWDecorator final : public CTextureAnimationDecorator,
                                           public CPooledObject<CTextureAnimationCWDecorator> {
public:
    using CTextureAnimationDecorator::CTextureAnimationDecorator;
    void ApplyStep(const SUpdateContext& context) override;
    CBaseDecorator* CloneForParticle(CParticleInstance*, CParticleInstance*) const override;
};

class CTextureAnimationCCWDecorator final : public CTextureAnimationDecorator,
                                            public CPooledObject<CTextureAnimationCCWDecorator> {
public:
    using CTextureAnimationDecorator::CTextureAnimationDecorator;
    void ApplyStep(const SUpdateContext& context) override;
    CBaseDecorator* CloneForParticle(CParticleInstance*, CParticleInstance*) const override;
};

class CTextureAnimationRandomDecorator final : public CTextureAnimationDecorator,
                                               public CPooledObject<CTextureAnimationRandomDecorator> {
public:
    using CTextureAnimationDecorator::CTextureAnimationDecorator;
    void ApplyStep(const SUpdateContext& context) override;
    CBaseDecorator* CloneForParticle(CParticleInstance*, CParticleInstance*) const override;
};

// Velocity times (1 - air resistance) once a step, whatever the frame's length.
class CAirResistanceDecorator final : public CBaseDecorator, public CPooledObject<CAirResistanceDecorator> {
public:
    void ApplyStep(const SUpdateContext& context) override;
    CBaseDecorator* CloneForParticle(CParticleInstance* oldParticle, CParticleInstance* newParticle) const override;
};

// Velocity z falls by gravity times the frame's seconds.
class CGravityDecorator final : public CBaseDecorator, public CPooledObject<CGravityDecorator> {
public:
    void ApplyStep(const SUpdateContext& context) override;
    CBaseDecorator* CloneForParticle(CParticleInstance* oldParticle, CParticleInstance* newParticle) const override;
};

// The quad turns by the rotation speed (degrees per second).
class CRotationDecorator final : public CBaseDecorator, public CPooledObject<CRotationDecorator> {
public:
    void ApplyStep(const SUpdateContext& context) override;
    CBaseDecorator* CloneForParticle(CParticleInstance* oldParticle, CParticleInstance* newParticle) const override;
};

extern template class CTimeEventDecorator<float>;
extern template class CTimeEventDecorator<DWORDCOLOR>;

}  // namespace NEffectUpdateDecorator
