/*
 * Implements the links of a particle's update chain and the functions that run, free and copy a
 * whole chain. The list operations keep each pair of next and previous pointers matched, so a link
 * can leave from the middle of a run. Table links keep a cursor into their key table that only
 * moves forward, and they write the blended value into a particle field. Texture links share one
 * time counter that answers how many frames are due. Physics links read their factors from the
 * particle, so cloning copies those fields along with each link's own state.
 */
#include "engine/effect/EffectUpdateDecorator.h"

#include <cmath>
#include <cstddef>

#include "engine/base/Random.h"

namespace NEffectUpdateDecorator {

namespace {

// Weights of 0 to 256 per colour, summing to 256 at most, so no channel carries into the next:
// red and blue are blended in one word, alpha and green in another.
DWORDCOLOR BlendColor(DWORDCOLOR from, DWORDCOLOR to, float fraction) {
    // A NaN fraction fails the first test and becomes 0, so it yields the start colour.
    if (!(fraction > 0.0f)) fraction = 0.0f;
    if (fraction > 1.0f) fraction = 1.0f;
    // Fraction 0.5 gives weights 128 and 128; fraction 0 gives 256 and 0, so the ends give exactly
    // `from` or `to`.
    const uint32_t w0 = static_cast<uint32_t>((1.0f - fraction) * 256.0f);
    const uint32_t w1 = static_cast<uint32_t>(fraction * 256.0f);
    // Red and blue each sit in their own 16-bit lane, and 255 times 256 still fits in it, so
    // shifting down by 8 and masking leaves each blended channel in place.
    const uint32_t redBlue =
        ((((from & 0x00FF00FFu) * w0) >> 8) & 0x00FF00FFu) + ((((to & 0x00FF00FFu) * w1) >> 8) & 0x00FF00FFu);
    // Shifting `from` down by 8 puts green and alpha in the low byte of each lane, and the high
    // byte of each product is already the blended value back in its place, so masking with
    // 0xFF00FF00 needs no shift back.
    const uint32_t alphaGreen =
        ((((from >> 8) & 0x00FF00FFu) * w0) & 0xFF00FF00u) + ((((to >> 8) & 0x00FF00FFu) * w1) & 0xFF00FF00u);
    return redBlue | alphaGreen;
}

float Blend(float from, float to, float fraction) { return (1.0f - fraction) * from + fraction * to; }
DWORDCOLOR Blend(DWORDCOLOR from, DWORDCOLOR to, float fraction) { return BlendColor(from, to, fraction); }

// A step count (a whole, finite, non-negative number) modulo the frame count.
uint32_t StepsModulo(double steps, uint32_t frameCount) {
    // The count is reduced while it is still a double, so a count too large for 32 bits is never
    // cast.
    return static_cast<uint32_t>(std::fmod(steps, static_cast<double>(frameCount)));
}

// Frame steps walked one addition at a time, as a frame of normal length needs; only longer
// pauses are counted with division.
constexpr int kWalkedSteps = 64;

}  // namespace

CBaseDecorator* CBaseDecorator::PushFront(CBaseDecorator* head) {
    m_next = head;
    if (head) head->m_prev = this;
    return this;
}

// The link must not be null, and any link after this one is cut off from the chain.
void CBaseDecorator::Append(CBaseDecorator* link) {
    m_next = link;
    link->m_prev = this;
}

void CBaseDecorator::RemoveAndDelete() {
    if (m_prev) m_prev->m_next = m_next;
    if (m_next) m_next->m_prev = m_prev;
    m_prev = nullptr;
    m_next = nullptr;
    delete this;
}

void RunChain(CBaseDecorator* head, const SUpdateContext& context) {
    for (CBaseDecorator* link = head; link;) {
        CBaseDecorator* next = link->GetNext();
        link->ApplyStep(context);
        link = next;
    }
}

void DeleteChain(CBaseDecorator* head) {
    if (!head) return;
    CBaseDecorator* link = head;
    while (link->GetNext()) link = link->GetNext();
    while (link) {
        // The predecessor is read before the delete, because the link's fields are gone
        // afterwards.
        CBaseDecorator* previous = link->GetPrev();
        delete link;
        link = previous;
    }
}

CBaseDecorator* CloneChain(const CBaseDecorator* head, CParticleInstance* oldParticle, CParticleInstance* newParticle) {
    if (!head) return nullptr;
    CBaseDecorator* newHead = head->CloneForParticle(oldParticle, newParticle);
    CBaseDecorator* last = newHead;
    // Copies are appended in the original order, so the new chain also starts with its header and
    // ends with its null link.
    for (const CBaseDecorator* link = head->GetNext(); link; link = link->GetNext()) {
        CBaseDecorator* copy = link->CloneForParticle(oldParticle, newParticle);
        last->Append(copy);
        last = copy;
    }
    return newHead;
}

CBaseDecorator* CHeaderDecorator::CloneForParticle(CParticleInstance*, CParticleInstance*) const {
    return new CHeaderDecorator;
}

CBaseDecorator* CNullDecorator::CloneForParticle(CParticleInstance*, CParticleInstance*) const {
    return new CNullDecorator;
}

template <typename T>
CTimeEventDecorator<T>::CTimeEventDecorator(const TTable& table, T* target)
    : m_begin(table.data()),
      m_end(table.data() + table.size()),
      m_current(m_begin),
      m_next(table.empty() ? m_end : m_begin + 1),
      m_target(target) {
    if (table.empty()) *m_target = T{};
}

template <typename T>
CTimeEventDecorator<T>::CTimeEventDecorator(const CTimeEventDecorator& other, T* target)
    : m_begin(other.m_begin), m_end(other.m_end), m_current(other.m_current), m_next(other.m_next), m_target(target) {
    // A copy over an empty table zeroes the new particle's field, because its link leaves without
    // writing.
    if (m_begin == m_end) *m_target = T{};
}

template <typename T>
void CTimeEventDecorator<T>::ApplyStep(const SUpdateContext& context) {
    if (m_begin == m_end) {
        RemoveAndDelete();
        return;
    }
    T& target = *m_target;
    const float t = context.ageFraction;
    // Before the first key's time, the field holds the first value and the link stays.
    if (m_current->time > t) {
        target = m_current->value;
        return;
    }
    // The pair only moves forward, so an age lower than an earlier one still uses the later pair.
    while (m_next != m_end && !(t < m_next->time)) {
        ++m_current;
        ++m_next;
    }
    if (m_next != m_end) {
        // After the loop the current key's time is at or below t, and t is below the next key's
        // time, so the divisor is positive for ascending keys. Example: keys 0→1.0 and 0.5→3.0
        // with t 0.25 give fraction 0.5, which yields 2.0.
        const float fraction = (t - m_current->time) / (m_next->time - m_current->time);
        target = Blend(m_current->value, m_next->value, fraction);
        return;
    }
    // Past the last key, the field keeps the last value and the link leaves.
    target = m_current->value;
    RemoveAndDelete();
}

template <typename T>
CBaseDecorator* CTimeEventDecorator<T>::CloneForParticle(CParticleInstance* oldParticle,
                                                         CParticleInstance* newParticle) const {
    // The same field at the same place in the new particle.
    const std::ptrdiff_t offset = reinterpret_cast<const char*>(m_target) - reinterpret_cast<const char*>(oldParticle);
    // This is valid only when m_target lies inside oldParticle.
    T* target = reinterpret_cast<T*>(reinterpret_cast<char*>(newParticle) + offset);
    return new CTimeEventDecorator(*this, target);
}

// The two types that the header declares extern are instantiated here, so the template bodies stay
// in this file.
template class CTimeEventDecorator<float>;
template class CTimeEventDecorator<DWORDCOLOR>;

double CTextureAnimationDecorator::ConsumeTime(float elapsed) {
    m_timeLeft -= elapsed;
    if (!(m_timeLeft < 0.0f)) return 0.0;
    if (!(m_delay > 0.0f) || !std::isfinite(m_timeLeft)) {
        // No frame length to count with, or no finite time to count: start a fresh frame.
        m_timeLeft = m_delay > 0.0f ? m_delay : 0.0f;
        return 0.0;
    }
    // Example: delay 0.1, time left 0.05 and elapsed 0.12 give -0.07; the first addition brings it
    // to 0.03, so one step is due.
    for (int step = 1; step <= kWalkedSteps; ++step) {
        m_timeLeft += m_delay;
        if (!(m_timeLeft < 0.0f)) return step;
    }
    // Example: if 0.25 is still owed after 64 additions with delay 0.1, the rest is 0.05 and the
    // floor is 2. That gives 3 more steps and 0.05 time left, so the answer is 67.
    const double owed = -static_cast<double>(m_timeLeft);
    const double delay = m_delay;
    const double rest = std::fmod(owed, delay);
    double steps = std::floor(owed / delay);
    if (rest > 0.0) {
        steps += 1.0;
        m_timeLeft = static_cast<float>(delay - rest);
    } else {
        m_timeLeft = 0.0f;
    }
    return kWalkedSteps + steps;
}

void CTextureAnimationCWDecorator::ApplyStep(const SUpdateContext& context) {
    double steps = ConsumeTime(context.elapsedTime);
    if (steps == 0.0) return;
    uint8_t& frame = context.particle->frame;
    if (m_frameCount == 0) {
        frame = 0;
        return;
    }
    // A frame outside the list starts over at 0 with its first step.
    if (frame >= m_frameCount) {
        frame = 0;
        steps -= 1.0;
    }
    // Example: count 4, frame 3 and 6 steps give 6 mod 4 = 2, so the frame becomes (3+2)%4 = 1.
    frame = static_cast<uint8_t>((frame + StepsModulo(steps, m_frameCount)) % m_frameCount);
}

CBaseDecorator* CTextureAnimationCWDecorator::CloneForParticle(CParticleInstance*, CParticleInstance*) const {
    CTextureAnimationCWDecorator* copy = new CTextureAnimationCWDecorator(m_frameCount, m_delay);
    // The copy keeps the time left, so the new particle changes frames in step with the old one.
    copy->m_timeLeft = m_timeLeft;
    return copy;
}

void CTextureAnimationCCWDecorator::ApplyStep(const SUpdateContext& context) {
    double steps = ConsumeTime(context.elapsedTime);
    if (steps == 0.0) return;
    uint8_t& frame = context.particle->frame;
    if (m_frameCount == 0) {
        frame = 0;
        return;
    }
    // A frame outside the list goes to the last frame with its first step.
    if (frame >= m_frameCount) {
        frame = static_cast<uint8_t>(m_frameCount - 1);
        steps -= 1.0;
    }
    const uint32_t back = StepsModulo(steps, m_frameCount);
    // The count is added before `back` is subtracted so the unsigned sum never goes below 0.
    // Example: count 4, frame 1 and 3 steps give (1+4-3)%4 = 2.
    frame = static_cast<uint8_t>((frame + m_frameCount - back) % m_frameCount);
}

CBaseDecorator* CTextureAnimationCCWDecorator::CloneForParticle(CParticleInstance*, CParticleInstance*) const {
    CTextureAnimationCCWDecorator* copy = new CTextureAnimationCCWDecorator(m_frameCount, m_delay);
    copy->m_timeLeft = m_timeLeft;
    return copy;
}

void CTextureAnimationRandomDecorator::ApplyStep(const SUpdateContext& context) {
    m_timeLeft -= context.elapsedTime;
    if (!(m_timeLeft < 0.0f)) return;
    // With no frames nothing is drawn, but the time is still counted below.
    if (m_frameCount != 0) context.particle->frame = static_cast<uint8_t>(GetRandom(0, m_frameCount - 1u));
    // The time is counted back to a new frame; the steps themselves choose nothing more.
    ConsumeTime(0.0f);
}

CBaseDecorator* CTextureAnimationRandomDecorator::CloneForParticle(CParticleInstance*, CParticleInstance*) const {
    CTextureAnimationRandomDecorator* copy = new CTextureAnimationRandomDecorator(m_frameCount, m_delay);
    copy->m_timeLeft = m_timeLeft;
    return copy;
}

void CAirResistanceDecorator::ApplyStep(const SUpdateContext& context) {
    CParticleInstance& particle = *context.particle;
    // Example: air resistance 0.1 keeps 90% of the velocity each step, so two steps leave 81%.
    particle.velocity *= 1.0f - particle.airResistance;
}

CBaseDecorator* CAirResistanceDecorator::CloneForParticle(CParticleInstance* oldParticle,
                                                          CParticleInstance* newParticle) const {
    // The step reads the factor from the particle, so the clone copies it into the new particle;
    // the link itself holds no state.
    newParticle->airResistance = oldParticle->airResistance;
    return new CAirResistanceDecorator;
}

void CGravityDecorator::ApplyStep(const SUpdateContext& context) {
    CParticleInstance& particle = *context.particle;
    particle.velocity.z -= particle.gravity * context.elapsedTime;
}

CBaseDecorator* CGravityDecorator::CloneForParticle(CParticleInstance* oldParticle,
                                                    CParticleInstance* newParticle) const {
    newParticle->gravity = oldParticle->gravity;
    return new CGravityDecorator;
}

void CRotationDecorator::ApplyStep(const SUpdateContext& context) {
    CParticleInstance& particle = *context.particle;
    particle.rotation += particle.rotationSpeed * context.elapsedTime;
}

CBaseDecorator* CRotationDecorator::CloneForParticle(CParticleInstance* oldParticle,
                                                     CParticleInstance* newParticle) const {
    newParticle->rotationSpeed = oldParticle->rotationSpeed;
    return new CRotationDecorator;
}

}  // namespace NEffectUpdateDecorator
