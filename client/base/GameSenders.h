#pragma once
// The game connection's requests as the layers below the protocol reach them: the player's,
// the features' and the characters' code sends through this singleton, which the game stream
// implements. Each sender is declared here by the work that first places a call to it; until
// then a call waits at its place under a comment naming the sender.
#include "engine/base/Singleton.h"

class IGameSenders : public TAbstractSingleton<IGameSenders> {
public:
    ~IGameSenders() override = default;
};
