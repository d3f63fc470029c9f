/*
 * Answers the actors' block test from the map and keeps the newest background in a static pointer,
 * through which character code reaches the map.
 */
#include "client/character/ActorInstanceBackground.h"

#include "world/map/MapManager.h"

namespace {
constexpr uint8_t kAttributeBlock = 1;
}  // namespace

CActorInstanceBackground::CActorInstanceBackground(CMapManager& map) : m_map(map) { ms_instance = this; }

CActorInstanceBackground::~CActorInstanceBackground() {
    // A background replaced by a newer one leaves the newer one registered.
    if (ms_instance == this) ms_instance = nullptr;
}

bool CActorInstanceBackground::IsBlock(int x, int y) {
    if (!m_map.IsMapReady()) return false;
    return m_map.isAttrOn(static_cast<int32_t>(x), static_cast<int32_t>(y), kAttributeBlock);
}

CMapManager* CActorInstanceBackground::GetMapManager() { return ms_instance ? &ms_instance->m_map : nullptr; }
