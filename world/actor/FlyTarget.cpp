/*
 * Keeps each target and the object it aims at linked both ways. Join adds the target to the
 * object's set and Leave removes it. Copying, assignment, Clear and destruction all go through
 * this pair, so an object's set tracks exactly the targets currently naming it. When an object
 * dies, each target is released and keeps the position it last cached.
 */
#include "world/actor/FlyTarget.h"

#include <utility>

IFlyTargetableObject::~IFlyTargetableObject() { ReleaseFlyTargets(); }

void IFlyTargetableObject::ReleaseFlyTargets() {
    // Taken out first: releasing a target would otherwise erase from the set being walked.
    std::set<CFlyTarget*> targets;
    targets.swap(m_targets);
    for (CFlyTarget* target : targets) target->ReleaseObject();
}

CFlyTarget::CFlyTarget(const D3DXVECTOR3& position) : m_type(TYPE_POSITION), m_position(position) {}

CFlyTarget::CFlyTarget(IFlyTargetableObject* object) {
    if (object) {
        m_type = TYPE_OBJECT;
        Join(object);
    }
}

CFlyTarget::CFlyTarget(const CFlyTarget& other) : m_type(other.m_type), m_position(other.m_position) {
    Join(other.m_object);
}

CFlyTarget& CFlyTarget::operator=(const CFlyTarget& other) {
    // Without this guard, Leave would null m_object before Join read it back from the same object,
    // and the target would lose its object.
    if (this == &other) return *this;
    Leave();
    m_type = other.m_type;
    m_position = other.m_position;
    Join(other.m_object);
    return *this;
}

CFlyTarget::~CFlyTarget() { Leave(); }

void CFlyTarget::Clear() {
    Leave();
    m_type = TYPE_NONE;
}

const D3DXVECTOR3& CFlyTarget::GetFlyTargetPosition() {
    // The answer is stored in m_position, so a released target keeps the last point it was given.
    if (m_type == TYPE_OBJECT && m_object) m_object->GetFlyTargetPosition(m_position);
    return m_position;
}

void CFlyTarget::ReleaseObject() {
    Leave();  // a no-op from ReleaseFlyTargets, which has emptied the set already
    m_type = TYPE_POSITION;
}

void CFlyTarget::Leave() {
    if (m_object) m_object->RemoveFlyTarget(this);
    m_object = nullptr;
}

void CFlyTarget::Join(IFlyTargetableObject* object) {
    m_object = object;
    if (m_object) m_object->AddFlyTarget(this);
}
