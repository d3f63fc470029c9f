#pragma once
// Which races fight as bosses: wider weapon reach, hits placed on the sphere that was met, no
// knock-back. The monster table sits above the actors, so it registers how a race's rank is
// read; with nothing registered no race is a boss.
#include <cstdint>
#include <functional>

namespace ActorWorld {
// The query answers false when the table has no record of the race, else true with its rank.
// An empty function unregisters.
using TMonsterRankQuery = std::function<bool(uint32_t race, uint8_t* rank)>;
void SetMonsterRankQuery(TMonsterRankQuery query);
}  // namespace ActorWorld

// A race of the monster table whose rank is 4 or more, and race 2493.
bool IsBossRace(uint32_t race);
