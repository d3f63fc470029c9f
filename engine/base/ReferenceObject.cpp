/*
 * AddReference runs OnConstruct only when the count goes from 0 to 1; AddReferenceOnly just
 * counts. Release at a count of 1 or below sets it to 0 and runs OnSelfDestruct.
 */
#include "engine/base/ReferenceObject.h"

void CReferenceObject::AddReference() {
    if (m_refCount == 0) OnConstruct();
    ++m_refCount;
}

void CReferenceObject::AddReferenceOnly() { ++m_refCount; }

void CReferenceObject::Release() {
    if (m_refCount > 1) {
        --m_refCount;
        return;
    }
    m_refCount = 0;
    OnSelfDestruct();
}

void CReferenceObject::OnConstruct() { m_destroyed = false; }

void CReferenceObject::OnSelfDestruct() {
    m_destroyed = true;
    delete this;
}
