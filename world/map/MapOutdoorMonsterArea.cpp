// The outdoor map's monster-area records: a list in use and a free list.
#include "world/map/MapOutdoor.h"

// Reuses a record from the free list when one exists and resets it in either case. The returned
// pointer stays owned by m_monsterAreas.
CMonsterAreaInfo* CMapOutdoor::AddMonsterAreaInfo() {
    std::unique_ptr<CMonsterAreaInfo> info;
    if (m_freeMonsterAreas.empty()) {
        info = std::make_unique<CMonsterAreaInfo>();
    } else {
        info = std::move(m_freeMonsterAreas.back());
        m_freeMonsterAreas.pop_back();
    }
    info->Reset();
    m_monsterAreas.push_back(std::move(info));
    return m_monsterAreas.back().get();
}

void CMapOutdoor::DestroyMonsterAreas() {
    for (std::unique_ptr<CMonsterAreaInfo>& info : m_monsterAreas) {
        info->Reset();
        m_freeMonsterAreas.push_back(std::move(info));
    }
    m_monsterAreas.clear();
    m_freeMonsterAreas.clear();
}
