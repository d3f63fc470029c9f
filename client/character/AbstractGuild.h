#pragma once
// The guild names as the characters' layer sees them: the features' guild data implements it,
// and the name labels (and the player) read the name of a guild id through the singleton; the
// player's guild skills ask whether the own guild is at war.
#include <cstdint>
#include <string>

#include "engine/base/Singleton.h"

class IAbstractGuild : public TAbstractSingleton<IAbstractGuild> {
public:
    // True and the name when the server has named the guild.
    virtual bool GetGuildName(uint32_t guildID, std::string* name) const = 0;
    // Whether the player's guild has an enemy guild at the moment.
    virtual bool HasEnemyGuild() const = 0;
};
