#include "world/actor/BossRace.h"

#include <utility>

namespace {
constexpr uint8_t kBossRank = 4;
// A boss whatever its rank says.
constexpr uint32_t kBossRaceByNumber = 2493;

ActorWorld::TMonsterRankQuery& MonsterRankQuery() {
    static ActorWorld::TMonsterRankQuery query;
    return query;
}
}  // namespace

void ActorWorld::SetMonsterRankQuery(TMonsterRankQuery query) { MonsterRankQuery() = std::move(query); }

bool IsBossRace(uint32_t race) {
    const ActorWorld::TMonsterRankQuery& query = MonsterRankQuery();
    // The monster table (CPythonNonPlayer) registers the query while it lives.
    uint8_t rank = 0;
    if (!query || !query(race, &rank)) return false;
    return rank >= kBossRank || race == kBossRaceByNumber;
}
